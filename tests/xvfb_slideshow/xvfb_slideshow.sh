#!/usr/bin/env bash
# `pivora /s` over the sample pictures with DelayTime 1 on its own Xvfb:
# screenshots taken a few seconds apart differ, and a mouse move of 30
# pixels ends the show with status 0. Exit 77 (skip) without the tools.
set -u
# In the sanitizer build the SDL window pulls in D-Bus, whose process-lifetime
# allocations LeakSanitizer cannot attribute (their stacks stop in the
# sanitizer runtime), and a leak report would change the exit status this test
# checks. Leaks of our own code are checked by the headless golden runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
SAMPLES=$(readlink -f "$2")
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-slideshow-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/run"
ln -s "$SAMPLES" "$WORK/run/samples"
printf '[Pivora]\r\nRootDirectory=samples\r\nDelayTime=1\r\nAutoScale=1\r\n' >"$PIVORA_HOME/Pivora.INI"
# The one-time legacy import would blank RootDirectory and DelayTime.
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
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 77; }

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
shot() { import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d" " -f1; }

xdotool mousemove 320 240
PATH=$WORK/run "$PIVORA" --backend=sdl /s &
SAVER=$!
sleep 3
FIRST=$(shot)
sleep 3
SECOND=$(shot)
kill -0 "$SAVER" 2>/dev/null || fail "the show ended without input"
[ "$FIRST" != "$SECOND" ] || fail "the screen did not change in 3 seconds with DelayTime 1"

xdotool mousemove 350 240
ENDED=0
for _ in $(seq 100); do  # a hang guard, not a speed check
  if ! kill -0 "$SAVER" 2>/dev/null; then
    wait "$SAVER"; rc=$?; SAVER=""; ENDED=1
    [ "$rc" -eq 0 ] || fail "exit status $rc"
    break
  fi
  sleep 0.1
done
[ "$ENDED" -eq 1 ] || fail "a 30-pixel mouse move did not end the show"

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
