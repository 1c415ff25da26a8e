#!/usr/bin/env bash
# pivora --watch on an X11 session (Xvfb on a free display, no Wayland): the
# MIT-SCREEN-SAVER idle time starts the show, a mouse move ends it but not
# the watcher, and it comes again; where xscreensaver announces itself on
# the root window, the watcher says it is not needed and exits 0; the X
# server going away ends the watcher. Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
SAMPLES=$(readlink -f "$2")
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d /tmp/pivora-watch-x11-XXXXXX)
mkdir -p "$WORK/pictures" "$WORK/home" "$WORK/run" "$WORK/bin"
# A copy of its own, with the watcher's program beside it, so that shows of
# tests beside this one are neither counted nor taken for its own.
cp "$PIVORA" "$(dirname "$PIVORA")/pivora-watch" "$WORK/bin/"
PIVORA=$WORK/bin/pivora
chmod 700 "$WORK/run"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$WORK/home/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"

. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 640x480x24 -nolisten tcp
XVFB=$X_SERVER_PID
WATCHER=""
cleanup() {
  [ -n "$WATCHER" ] && kill "$WATCHER" 2>/dev/null
  kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
[ -n "$X_SERVER_DISPLAY" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
session() {
  env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$WORK/home" DISPLAY="$X_SERVER_DISPLAY" \
    XDG_RUNTIME_DIR="$WORK/run" ASAN_OPTIONS="$ASAN_OPTIONS" "$@"
}
until_true() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
shows() { pgrep -f "^$PIVORA /s" | wc -l; }
show_on() { [ "$(shows)" -ge 1 ]; }
no_show() { [ "$(shows)" -eq 0 ]; }
watcher_alive() { kill -0 "$WATCHER" 2>/dev/null; }
# The show's process is counted before its window takes input, so one move
# may come too early on a loaded machine: the hand goes on moving, as a
# user's does, until the show has gone.
STEP=0
moved_away() {
  STEP=$((STEP + 1))
  session xdotool mousemove $((100 + STEP % 2 * 200)) $((100 + STEP % 2 * 200))
  no_show
}
until_true 100 session xdotool getmouselocation >/dev/null 2>&1

session "$PIVORA" --watch --idle-seconds=2 >"$WORK/watch.log" 2>&1 &
WATCHER=$!
until_true 50 grep -q "watching (MIT-SCREEN-SAVER)" "$WORK/watch.log" ||
  fail "the watcher did not watch MIT-SCREEN-SAVER: $(cat "$WORK/watch.log")"
until_true 100 show_on || fail "no show after the idle time"
until_true 100 moved_away || fail "a mouse move did not end the show"
watcher_alive || fail "the mouse move ended the watcher"
until_true 100 show_on || fail "no show after the next idle time"
until_true 100 moved_away || fail "a mouse move did not end the second show"

# xscreensaver's mark on the root window, as it sets it when it runs.
session xprop -root -f _SCREENSAVER_VERSION 8s -set _SCREENSAVER_VERSION 6.06
# A runtime folder of its own: the first watcher's lock file is not met.
mkdir -m 700 "$WORK/run2"
session env XDG_RUNTIME_DIR="$WORK/run2" "$PIVORA" --watch --idle-seconds=2 >"$WORK/second.log" 2>&1
STATUS=$?
[ "$STATUS" -eq 0 ] || fail "under xscreensaver: status $STATUS, not 0"
grep -q "^pivora: .*not needed" "$WORK/second.log" || fail "under xscreensaver: $(cat "$WORK/second.log")"

kill -KILL "$XVFB"
until_true 20 eval '! watcher_alive' || fail "the X server went away, the watcher stayed"
wait "$WATCHER"
STATUS=$?
WATCHER=""
[ "$STATUS" -eq 1 ] || fail "the X server went away: status $STATUS, not 1"
[ "$(grep -c . "$WORK/watch.log")" -eq 4 ] || fail "the X server went away: not one line saying so"

if [ "$FAILED" -ne 0 ]; then
  echo "--- watcher's log"; cat "$WORK/watch.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
