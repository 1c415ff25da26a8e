#!/usr/bin/env bash
# Two monitors: Xephyr with two screens joined by Xinerama, inside a private
# Xvfb. Each monitor must show its own whole picture (a square, so border
# shows on both sides of the seam), and a mouse move on the right monitor
# must end the show on both.
set -u
PIVORA=$(realpath "$1")
OUTER=:94
INNER=:95

for tool in Xvfb Xephyr xdotool xdpyinfo import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-monitors-XXXXXX)
PIDS=()
cleanup() {
  pkill -TERM -f "^$PIVORA --backend=sdl" 2>/dev/null
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null && wait "${PIDS[$i]}" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
wait_for_display() {
  for _ in $(seq 50); do DISPLAY=$1 xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

Xvfb "$OUTER" -screen 0 1400x600x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
wait_for_display "$OUTER" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY=$OUTER Xephyr "$INNER" -screen 640x480 -screen 640x480 +xinerama -nolisten tcp >"$WORK/xephyr.log" 2>&1 &
PIDS+=($!)
wait_for_display "$INNER" || fail "Xephyr did not start: $(cat "$WORK/xephyr.log")"
export DISPLAY=$INNER

export PIVORA_HOME="$WORK/home"
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/run"
convert -size 200x200 xc:red BMP3:"$WORK/pictures/red.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
# The one-time legacy import would blank RootDirectory; mark it done.
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
cd "$WORK/run" || fail "no working directory"
"$PIVORA" --backend=sdl /s >"$WORK/pivora.log" 2>&1 &
PIVORA_PID=$!

# Both windows up and drawn.
for _ in $(seq 100); do
  [ "$(xdotool search --name '^Pivora$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(xdotool search --name '^Pivora$' 2>/dev/null | wc -l)" -ge 2 ] || fail "not one window per monitor"
pixel() { convert "$WORK/screen.png" -format "%[pixel:p{$1,$2}]" info:; }
for _ in $(seq 50); do
  import -window root "$WORK/screen.png" 2>/dev/null
  [ "$(pixel 320 240)" = "srgb(255,0,0)" ] && [ "$(pixel 960 240)" = "srgb(255,0,0)" ] && break
  sleep 0.2
done
cp "$WORK/screen.png" "${PIVORA_SCREENSHOT:-/dev/null}" 2>/dev/null
for x in 320 960; do
  [ "$(pixel $x 240)" = "srgb(255,0,0)" ] || fail "monitor at x=$x shows $(pixel $x 240), not the picture"
done
# Each 640x480 monitor fits the square to 480x480 in its middle: border on
# both sides of the seam, picture up to 80 pixels from it.
for x in 570 630 639 640 650 710; do
  [ "$(pixel $x 240)" = "srgb(0,0,0)" ] || fail "x=$x next to the seam shows $(pixel $x 240), not the border"
done
for x in 559 720; do
  [ "$(pixel $x 240)" = "srgb(255,0,0)" ] || fail "x=$x shows $(pixel $x 240): the picture is not fitted to its monitor"
done

xdotool mousemove 900 200
sleep 0.3
xdotool mousemove 1000 300
for _ in $(seq 50); do kill -0 "$PIVORA_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PIVORA_PID" 2>/dev/null && fail "a mouse move on the right monitor did not end the show"
wait "$PIVORA_PID"
STATUS=$?
[ "$STATUS" = 0 ] || fail "ended with status $STATUS: $(cat "$WORK/pivora.log")"
pgrep -f "^$PIVORA --backend=sdl" >/dev/null && fail "a monitor's show is still running"
echo "PASS"
