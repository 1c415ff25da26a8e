#!/usr/bin/env bash
# The watcher's lock under a headless sway 1.8.1 with a magenta desktop, PAM
# through pam_wrapper, and a stand-in logind (tests/watch/bus_peer) on a
# private bus that serves as the system bus. A screenshot is checked after
# each step:
#   1. logind's Lock signal locks: the picture covers the output, no magenta,
#      with the clock on it (white) by default, and the watcher tells logind
#      SetLockedHint(true);
#   2. logind's Unlock signal leaves it locked;
#   3. the lock killed (SIGKILL): the watcher starts a new one that takes the
#      abandoned lock over; the session stays locked;
#   4. the right password unlocks: SetLockedHint(false), the desktop is back;
#   5. PrepareForSleep: the watcher holds a sleep delay inhibitor, locks, and
#      lets the inhibitor go only once the lock is up; waking takes it again;
#   6. --lock-seconds: the show starts after the idle time and the lock comes
#      over it, without the clock the user turned off; the password ends it;
#   7. a pivora --lock started by hand sets LockedHint itself (through
#      busctl), true once locked and false after the password.
# Exit 77 (skip) when a tool is missing.
set -u
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/../support/sway_session.sh"
. "$HERE/lock_steps.sh"
PIVORA=$(readlink -f "$1") LOCK=$(readlink -f "$2") PEER=$(readlink -f "$3") BUILD_SWAY=$4
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"
WHITE='#FFFFFF'
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
lock_test_start pivora-lockwatch || exit
WATCHER=""
stop_watcher() {
  [ -z "$WATCHER" ] && return
  pkill -TERM -f "^$WORK/bin/pivora --watch" 2>/dev/null
  wait "$WATCHER" 2>/dev/null
  WATCHER=""
}
cleanup() {
  stop_watcher
  pkill -KILL -f "^$WORK/bin/" 2>/dev/null
  exec 8>&- 2>/dev/null
  # runuser passes no signal on: the bus itself is its child.
  [ -n "${SYSTEM_BUS:-}" ] && { pkill -TERM -P "$SYSTEM_BUS"; kill "$SYSTEM_BUS"; } 2>/dev/null
  session_cleanup
}
trap cleanup EXIT
lock_setup "$PIVORA" "$LOCK"
cp "$(dirname "$PIVORA")/pivora-watch" "$PEER" "$WORK/bin/"
printf 'LockOnSleep=1\r\n' >>"$PIVORA_HOME/Pivora.INI"
sway_start "$SWAY_BIN" "$WORK/sway.conf" || { echo "SKIP: sway did not start"; exit 77; }
sway_msg output HEADLESS-1 mode 1280x720 position 0 0
until_true shows_colour HEADLESS-1 "$MAGENTA" || fail "the desktop never turned magenta"

# The stand-in system bus and logind on it.
SYSTEM=unix:path=$RUNTIME/system
in_session dbus-daemon --session --nofork --nopidfile --address="$SYSTEM" >"$WORK/system.log" 2>&1 &
SYSTEM_BUS=$!
until_true test -S "$RUNTIME/system" || { echo "FAIL: no stand-in system bus"; exit 1; }
mkfifo "$WORK/peer.in"
chmod a+rw "$WORK/peer.in"
EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$SYSTEM" in_session "$WORK/bin/bus_peer" login1 <"$WORK/peer.in" >"$WORK/peer.out" 2>&1 &
exec 8>"$WORK/peer.in"
until_true grep -q ready "$WORK/peer.out" || { echo "FAIL: bus_peer: $(cat "$WORK/peer.out")"; exit 1; }
peer() { echo "$1" >&8; until_true grep -qx "done $1" "$WORK/peer.out"; }
said() { [ "$(grep -cx "$1" "$WORK/peer.out")" -ge "${2:-1}" ]; }
logged() { [ "$(grep -c "$1" "$WORK/watch.log")" -ge "${2:-1}" ]; }
lock_pid() { pgrep -f "^$WORK/bin/pivora-lock" | head -1; }

# The watcher with the lock's environment (PAM through pam_wrapper), which
# its locks inherit.
start_watcher() {
  ( EXTRA_ENV="$LOCK_ENV DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM" in_session "$WORK/bin/pivora" --watch "$@" \
      >>"$WORK/watch.log" 2>&1 ) &
  WATCHER=$!
  until_true grep -q "watching" "$WORK/watch.log" || fail "the watcher did not start: $(cat "$WORK/watch.log")"
}
unlock() {
  type_keys "$PASSWORD" -k Return
  until_true eval '[ -z "$(lock_pid)" ]' || fail "$1: the right password did not end the lock"
  LOCK_UP=""
  until_true said "lockedhint 0" "$2" || fail "$1: no SetLockedHint(false) after the unlock"
  until_true logged "unlocked" "$2" || fail "$1: the watcher did not see the unlock"
  # With a short idle time the next show may come at once.
  [ -n "${3:-}" ] || until_true desktop_back HEADLESS-1 || fail "$1: the desktop is not back after the unlock"
}

start_watcher --idle-seconds=3600
until_true said "inhibit sleep Pivora delay" || fail "no sleep delay inhibitor taken at the start"
# 1. logind's Lock.
peer ask-lock
until_true locked_with_picture HEADLESS-1 || fail "1: the Lock signal did not lock"
with_clock() { locked_with_picture HEADLESS-1 && has "$WHITE"; }
until_true with_clock || fail "1: no clock on the lock"
until_true said "lockedhint 1" || fail "1: no SetLockedHint(true)"
# 2. logind's Unlock changes nothing.
peer ask-unlock
until_true logged "only the password unlocks" || fail "2: the watcher did not hear the Unlock signal"
locked_with_picture HEADLESS-1 || fail "2: the Unlock signal unlocked"
[ -n "$(lock_pid)" ] || fail "2: the lock ended on the Unlock signal"
said "lockedhint 0" && fail "2: SetLockedHint(false) on the Unlock signal"
# 3. The lock killed: replaced, still locked.
FIRST=$(lock_pid)
kill -KILL "$FIRST"
until_true eval '[ -n "$(lock_pid)" ] && [ "$(lock_pid)" != "$FIRST" ]' || fail "3: the watcher did not start a new lock"
until_true logged "the lock was killed by signal 9" || fail "3: the watcher did not say the lock died"
until_true locked_with_picture HEADLESS-1 || fail "3: the new lock does not show the picture"
until_true said "lockedhint 1" 2 || fail "3: the new lock did not report locked"
no_desktop HEADLESS-1 || fail "3: the desktop shows after the lock was killed"
# 4. The password.
unlock 4 1

# 5. Sleep: the inhibitor goes once the lock is up, and comes back on waking.
said "released sleep" && fail "5: the inhibitor was let go before sleep"
peer sleep
until_true said "released sleep" || fail "5: the sleep inhibitor was never let go"
# Locked may still mean the plain colour, before the first picture.
no_desktop HEADLESS-1 || fail "5: the inhibitor was let go before the lock was up"
until_true locked_with_picture HEADLESS-1 || fail "5: the lock before sleep does not show the picture"
until_true said "lockedhint 1" 3 || fail "5: no SetLockedHint(true) before sleep"
peer wake
until_true said "inhibit sleep Pivora delay" 2 || fail "5: waking did not take the inhibitor again"
locked_with_picture HEADLESS-1 || fail "5: waking unlocked"
unlock 5 2
stop_watcher

# 6. The lock a while after the show's start, the clock turned off.
printf 'Clock=0\r\n' >>"$PIVORA_HOME/Pivora.INI"
start_watcher --idle-seconds=1 --lock-seconds=3
shows_running() { [ -n "$(pgrep -f "^$WORK/bin/pivora /s")" ]; }
until_true shows_running || fail "6: no show after the idle time"
until_true eval '[ -n "$(lock_pid)" ]' || fail "6: no lock after the show's time"
until_true locked_with_picture HEADLESS-1 || fail "6: the lock does not show the picture"
has "$WHITE" && fail "6: the clock shows on the lock although Clock=0"
until_true said "lockedhint 1" 4 || fail "6: no SetLockedHint(true)"
until_true eval '! shows_running' || fail "6: the show goes on under the lock"
unlock 6 3 show-may-follow
stop_watcher

# 7. By hand.
if command -v busctl >/dev/null; then
  LOCK_EXTRA_ENV="DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM"
  start_lock
  until_true locked_with_picture HEADLESS-1 || fail "7: pivora --lock did not lock"
  until_true said "lockedhint 1" 5 || fail "7: pivora --lock did not set LockedHint"
  type_keys "$PASSWORD" -k Return
  STATUS=$(lock_status)
  LOCK_UP=""
  [ "$STATUS" = 0 ] || fail "7: the right password did not end the lock with status 0: $STATUS"
  until_true said "lockedhint 0" 4 || fail "7: pivora --lock did not clear LockedHint"
else
  echo "busctl is not installed: step 7 left out"
fi

grep -q "Sanitizer\|runtime error:" "$WORK/watch.log" && fail "a sanitizer reported on the watcher's side"
[ -s "$WORK/saw-desktop" ] && fail "the desktop showed while locked: $(cat "$WORK/saw-desktop")"
if [ "$FAILED" -ne 0 ]; then
  echo "--- watcher's log"; cat "$WORK/watch.log"; echo "--- logind"; cat "$WORK/peer.out"
fi
lock_finish
