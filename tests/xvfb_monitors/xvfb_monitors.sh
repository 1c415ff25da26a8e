#!/usr/bin/env bash
# Two monitors: Xephyr with two screens joined by Xinerama, inside a private
# Xvfb. Each monitor must show its own whole picture (a square, so border
# shows on both sides of the seam), and a mouse move on the right monitor
# must end the show on both. A supervisor killed outright (SIGKILL) takes
# its shows with it, for the sdl and the x11 host.
set -u
PIVORA=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/../support/x_server.sh"

for tool in Xvfb Xephyr xdotool xdpyinfo import convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-monitors-XXXXXX)
PIDS=()
# Our own shows only, by process id: tests beside this one run the same
# program, and a match by name would end or count theirs.
OWN=()
cleanup() {
  [ ${#OWN[@]} -gt 0 ] && kill -TERM "${OWN[@]}" 2>/dev/null
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null && wait "${PIDS[$i]}" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Gone means no such process or a zombie (a container's first process may
# not reap).
gone() {
  local stat=""
  read -r stat <"/proc/$1/stat" 2>/dev/null || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}
wait_for_display() {
  for _ in $(seq 50); do DISPLAY=$1 xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

start_x_server "$WORK/xvfb.log" Xvfb -screen 0 1400x600x24 -nolisten tcp
PIDS+=($X_SERVER_PID)
OUTER=$X_SERVER_DISPLAY
wait_for_display "$OUTER" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY=$OUTER start_x_server "$WORK/xephyr.log" Xephyr -screen 640x480 -screen 640x480 +xinerama -nolisten tcp
PIDS+=($X_SERVER_PID)
INNER=$X_SERVER_DISPLAY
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
OWN+=("$PIVORA_PID")

# Both windows up and drawn.
for _ in $(seq 300); do
  [ "$(xdotool search --name '^Pivora$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(xdotool search --name '^Pivora$' 2>/dev/null | wc -l)" -ge 2 ] || fail "not one window per monitor"
MONITOR_SHOWS=$(pgrep -P "$PIVORA_PID")
for show in $MONITOR_SHOWS; do OWN+=("$show"); done
[ "$(echo "$MONITOR_SHOWS" | wc -w)" = 2 ] || fail "not one show process per monitor: $MONITOR_SHOWS"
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
for _ in $(seq 300); do kill -0 "$PIVORA_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PIVORA_PID" 2>/dev/null && fail "a mouse move on the right monitor did not end the show within 30 s"
wait "$PIVORA_PID"
STATUS=$?
[ "$STATUS" = 0 ] || fail "ended with status $STATUS: $(cat "$WORK/pivora.log")"
for show in $MONITOR_SHOWS; do gone "$show" || fail "a monitor's show is still running"; done

# kill -9 of the supervisor: the shows of both monitors end with it, checked
# with shell builtins only, so the check itself costs no process starts. They are gone in about 30-60 ms here (the time is
# printed); the test waits for that event, and the bound of 30 s only keeps a
# show left running from holding the test for ever, so that a loaded machine
# passes while a show left running never does.
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
# A pause of 5 ms without a process start: a read that times out.
mkfifo "$WORK/never" && exec 9<>"$WORK/never"
pause() { read -r -t 0.005 -u 9 _; }
for backend in sdl x11; do
  "$PIVORA" --backend=$backend /s >"$WORK/killed-$backend.log" 2>&1 &
  SUPERVISOR=$!
  OWN+=("$SUPERVISOR")
  for _ in $(seq 100); do
    import -window root "$WORK/screen.png" 2>/dev/null
    [ "$(pgrep -P "$SUPERVISOR" | wc -l)" = 2 ] && [ "$(pixel 320 240)" = "srgb(255,0,0)" ] &&
      [ "$(pixel 960 240)" = "srgb(255,0,0)" ] && break
    sleep 0.1
  done
  SHOWS=$(pgrep -P "$SUPERVISOR")
  for show in $SHOWS; do OWN+=("$show"); done
  [ "$(echo "$SHOWS" | wc -w)" = 2 ] || fail "$backend: not one show per monitor: $SHOWS"
  [ "$(pixel 960 240)" = "srgb(255,0,0)" ] || fail "$backend: the shows did not draw"
  KILLED=$(now_ms)
  kill -9 "$SUPERVISOR"
  LEFT=$SHOWS
  while [ $(($(now_ms) - KILLED)) -lt 30000 ]; do
    LEFT=""
    for show in $SHOWS; do gone "$show" || LEFT="$LEFT $show"; done
    [ -z "$LEFT" ] && break
    pause
  done
  ENDED=$(now_ms)
  wait "$SUPERVISOR" 2>/dev/null
  [ -z "$LEFT" ] || fail "$backend: shows$LEFT still running 30 s after their supervisor was killed"
  echo "$backend: both shows gone $((ENDED - KILLED)) ms after the supervisor's kill"
done
echo "PASS"
