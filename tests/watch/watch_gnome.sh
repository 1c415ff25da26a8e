#!/usr/bin/env bash
# pivora --watch on GNOME's idle source, org.gnome.Mutter.IdleMonitor on the
# session bus. mutter itself is not installed here (nor kwin_wayland), so
# bus_peer stands in for its IdleMonitor on a private session bus, with
# WAYLAND_DISPLAY naming no compositor: the watcher finds no Wayland idle
# protocol and takes the IdleMonitor. Its shows cannot open a display and
# end at once, which is the crashing-show case too:
#   1. the watcher adds an idle watch of its idle time; WatchFired starts
#      a show; the show's failure is logged and the watcher lives on;
#   2. no new show until the user-active watch fires and idle comes again;
#   3. the IdleMonitor leaving the bus ends the watcher with status 1.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
PEER=$(readlink -f "$2")
for tool in dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d /tmp/pivora-watch-gnome-XXXXXX)
mkdir -p "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
BUS_PID="" WATCHER="" PEER_PID=""
cleanup() {
  exec 8>&- 2>/dev/null
  # The jobs are subshells: what they run goes with them.
  for pid in $WATCHER $PEER_PID $BUS_PID; do pkill -TERM -P "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
session() {
  env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" \
    WAYLAND_DISPLAY=no-compositor-0 DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/run/bus" ASAN_OPTIONS="$ASAN_OPTIONS" "$@"
}
until_true() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
# At least N lines of the peer's or the watcher's say so.
peer_said() { [ "$(grep -c "^$2" "$WORK/peer.out")" -ge "$1" ]; }
shows_logged() { grep -c "the show ended with status" "$WORK/watch.log"; }
shows_at_least() { [ "$(shows_logged)" -ge "$1" ]; }

session dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/run/bus" >"$WORK/bus.log" 2>&1 &
BUS_PID=$!
until_true 50 test -S "$WORK/run/bus" || { echo "FAIL: no session bus"; exit 1; }
mkfifo "$WORK/peer.in"
session "$PEER" mutter <"$WORK/peer.in" >"$WORK/peer.out" 2>&1 &
PEER_PID=$!
exec 8>"$WORK/peer.in"
until_true 50 grep -q ready "$WORK/peer.out" || { echo "FAIL: bus_peer: $(cat "$WORK/peer.out")"; exit 1; }

# Without the peer's fifo: the peer must see its end when the test closes it.
session "$PIVORA" --watch --idle-seconds=7 >"$WORK/watch.log" 2>&1 8>&- &
WATCHER=$!
until_true 50 grep -q "watching (org.gnome.Mutter.IdleMonitor)" "$WORK/watch.log" ||
  fail "the watcher did not take the IdleMonitor: $(cat "$WORK/watch.log")"
until_true 50 grep -qx "idlewatch 7000" "$WORK/peer.out" || fail "no idle watch of 7 s: $(cat "$WORK/peer.out")"

# 1. Idle: a show, which fails and is logged.
echo idle >&8
until_true 50 grep -qx activewatch "$WORK/peer.out" || fail "idle: no user-active watch was added"
until_true 100 shows_at_least 1 || fail "idle: no show was started and logged"
kill -0 "$WATCHER" 2>/dev/null || fail "idle: the failing show ended the watcher"
# 2. Idle again without input: no second show.
echo idle >&8
until_true 50 peer_said 2 "done idle"
echo active >&8
echo idle >&8
until_true 100 shows_at_least 2 || fail "active: no show after input and idle again"
[ "$(shows_logged)" -eq 2 ] || fail "idle repeated: $(shows_logged) shows, not 2"

# 3. The IdleMonitor goes away.
exec 8>&-
wait "$PEER_PID"
PEER_PID=""
until_true 20 eval '! kill -0 "$WATCHER" 2>/dev/null' || { fail "the IdleMonitor left, the watcher stayed"; kill "$WATCHER"; }
wait "$WATCHER"
STATUS=$?
WATCHER=""
[ "$STATUS" -eq 1 ] || fail "the IdleMonitor left: status $STATUS, not 1"

if [ "$FAILED" -ne 0 ]; then
  echo "--- watcher's log"; cat "$WORK/watch.log"; echo "--- peer"; cat "$WORK/peer.out"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
