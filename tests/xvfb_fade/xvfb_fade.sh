#!/usr/bin/env bash
# `pivora /s` with Transition=1 on its own Xvfb server (a free display): a
# red and a blue picture fade into each other over 3 s each; the middle of
# the screen, grabbed again and again, shows each picture whole and a
# mix of red and blue between them; a mouse move ends the saver.
# Exit 77 (skip) without Xvfb, xdotool or ImageMagick.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-xvfb-fade-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/run"
convert -size 64x48 xc:'#ff0000' -type truecolor BMP3:"$WORK/pictures/a.bmp"
convert -size 64x48 xc:'#0000ff' -type truecolor BMP3:"$WORK/pictures/b.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=1\r\nAutoScale=1\r\nTransition=1\r\nTransitionTime=3000\r\n' \
  "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
cd "$WORK/run"

. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 640x480x24 -nolisten tcp
XVFB=$X_SERVER_PID
SAVER=""
cleanup() {
  [ -n "$SAVER" ] && kill "$SAVER" 2>/dev/null
  kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
[ -n "$X_SERVER_DISPLAY" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

xdotool mousemove 320 240
"$PIVORA" --backend=sdl /s &
SAVER=$!
# The middle pixel, "R G B", every grab until a picture standing whole and a
# mix of the two have both been seen: a loaded machine grabs seldom, so no
# fixed time would do. The bound of 90 s, many fades, only keeps a show that
# never fades from holding the test for ever.
: >"$WORK/grabs"
# The ends: red or blue standing whole.
whole() { awk '($1 > 250 && $3 < 5) || ($3 > 250 && $1 < 5) { found = 1 } END { exit !found }' "$WORK/grabs"; }
# Red and blue mixed, each well inside its range.
mixed() { awk '$1 > 40 && $1 < 215 && $3 > 40 && $3 < 215 && $2 < 10 { found = 1 } END { exit !found }' "$WORK/grabs"; }
END=$((SECONDS + 90))
while [ $SECONDS -lt $END ] && ! { whole && mixed; }; do
  import -window root -crop 1x1+320+240 -depth 8 rgb:- 2>/dev/null | od -An -tu1 | awk 'NF == 3' >>"$WORK/grabs"
done
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
echo "$(wc -l <"$WORK/grabs") grabs"
whole || fail "no grab caught a picture standing whole"
mixed || fail "no grab caught the mix of red and blue"
kill -0 "$SAVER" 2>/dev/null || fail "the saver ended by itself"
xdotool mousemove 360 280
for _ in $(seq 50); do kill -0 "$SAVER" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$SAVER" 2>/dev/null; then fail "a mouse move during the show did not end it"; else wait "$SAVER"; SAVER=""; fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
