#!/usr/bin/env bash
# A decode held inside a library must not hold the show: an sdl show on its
# own Xvfb decodes a HEIC (made here with heif-enc) through a preloaded
# libheif call that holds for a minute once it has left a mark. Once the
# mark is there, a mouse move, SIGTERM, SIGINT or SIGHUP must end the show
# with status 0 within 5 s (a hang guard; the abandoned decode alone would
# hold it for a minute, and exit handlers waiting for it 10 s), its place
# record written first. Exit 77 (skip) without Xvfb, xdotool, heif-enc or
# ImageMagick.
# Arguments: pivora, the preloaded library.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"
PIVORA=$(readlink -f "$1")
HELD=$(readlink -f "$2")
for tool in Xvfb xdotool heif-enc convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-held-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/run"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
cd "$WORK/run"
convert -size 640x480 gradient:red-blue "$WORK/gradient.png" &&
  heif-enc -q 60 "$WORK/gradient.png" -o "$WORK/pictures/gradient.heic" >/dev/null ||
  { echo "SKIP: could not make the HEIC"; rm -rf "$WORK"; exit 77; }

. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 800x600x24 -nolisten tcp
XVFB=$X_SERVER_PID
SAVER=""
cleanup() {
  [ -n "$SAVER" ] && kill -KILL "$SAVER" 2>/dev/null
  kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export DISPLAY=$X_SERVER_DISPLAY
wait_for_x_input "$WORK/xvfb.log"

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# One show, ended by $1 (move, or a signal's name) once its decode is held.
trial() {
  local how=$1 mark=$WORK/mark
  rm -f "$mark" "$PIVORA_HOME/Pivora.place"
  xdotool mousemove 400 300
  PIVORA_TEST_DECODE_MARK=$mark LD_PRELOAD=$HELD "$PIVORA" --backend=sdl /s &
  SAVER=$!
  for _ in $(seq 300); do [ -e "$mark" ] && break; kill -0 "$SAVER" 2>/dev/null || break; sleep 0.1; done
  [ -e "$mark" ] || { fail "$how: the decode never began"; kill -KILL "$SAVER"; wait "$SAVER"; SAVER=""; return; }
  [ "$how" = move ] || kill -"$how" "$SAVER"
  # Moves go on (the window takes input once it is mapped) until the show
  # has ended, 5 s from the first at most.
  local ended=0 until=$(($(date +%s%N) + 5000000000))
  while [ "$(date +%s%N)" -lt "$until" ]; do
    kill -0 "$SAVER" 2>/dev/null || { ended=1; break; }
    [ "$how" = move ] && { xdotool mousemove 430 330; xdotool mousemove 400 300; }
    sleep 0.05
  done
  if [ "$ended" = 0 ]; then
    fail "$how: the show was still up 5 s later"
    kill -KILL "$SAVER"
  fi
  wait "$SAVER"
  local rc=$?
  SAVER=""
  [ "$ended" = 1 ] && [ "$rc" != 0 ] && fail "$how: exit status $rc"
  grep -qF "$WORK/pictures" "$PIVORA_HOME/Pivora.place" 2>/dev/null || fail "$how: no place record written"
}

for how in move TERM INT HUP; do trial "$how"; done

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
