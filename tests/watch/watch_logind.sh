#!/usr/bin/env bash
# pivora --watch with logind and the ScreenSaver service, under Debian's
# headless sway (org_kde_kwin_idle), as an ordinary user with a private
# session bus. logind itself cannot run in a container: a second private bus
# stands in for the system bus (DBUS_SYSTEM_BUS_ADDRESS), and bus_peer offers
# there the org.freedesktop.login1 calls the watcher uses.
#   1. SetIdleHint follows the show; GetActive answers it; SetActive(false)
#      ends it and SetActive(true) starts it, with ActiveChanged;
#   2. LockedHint: no show while locked; a lock during the show ends it;
#   3. an idle inhibitor lock (BlockInhibited "idle"): no show until it ends;
#   4. Lock, Unlock and PrepareForSleep reach the watcher;
#   5. where another owns org.freedesktop.ScreenSaver, the watcher leaves it.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
PEER=$(readlink -f "$2")
SAMPLES=$(readlink -f "$3")
TOOLS=(sway swaymsg dbus-daemon gdbus)
CLEANUP_EXTRA='stop_watcher'
. "$(dirname "$0")/../support/compositor_session.sh"

cp "$PIVORA" "$(dirname "$PIVORA")/pivora-watch" "$PEER" "$WORK/bin/"
PIVORA=$WORK/bin/pivora PEER=$WORK/bin/bus_peer
mkdir -p "$WORK/pictures"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
printf 'xwayland disable\n' >"$WORK/sway.conf"
chmod -R a+rX "$WORK"
PIVORA_HOME=$WORK/home/h
mkdir -p "$PIVORA_HOME"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
give_user "$WORK/home"

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
WATCHER=""
start_watcher() {
  ( in_session "$PIVORA" --watch --idle-seconds=2 >"$WORK/watch.log" 2>&1; echo $? >"$WORK/watch.status" ) &
  WATCHER=$!
  until_true 50 grep -q "watching" "$WORK/watch.log" || fail "the watcher did not start: $(cat "$WORK/watch.log")"
}
stop_watcher() {
  [ -z "$WATCHER" ] && return
  pkill -TERM -f "^$PIVORA --watch" 2>/dev/null
  wait "$WATCHER" 2>/dev/null
  WATCHER=""
}
shows() { pgrep -f "^$PIVORA /s" | wc -l; }
show_on() { [ "$(shows)" -ge 2 ]; }
no_show() { [ "$(shows)" -eq 0 ]; }
saver() {
  in_session gdbus call --session --dest org.freedesktop.ScreenSaver --object-path /org/freedesktop/ScreenSaver \
    --method "org.freedesktop.ScreenSaver.$1" "${@:2}" 2>&1
}
watcher_saw_idle() { [ "$(saver GetSessionIdleTime)" != "(uint32 0,)" ]; }
peer() { echo "$1" >&8; until_true 50 grep -qx "done $1" "$WORK/peer.out"; }
peer_said() { grep -qx "$1" "$WORK/peer.out"; }
logged() { grep -q "$1" "$WORK/watch.log"; }

start_sway sway "$WORK/sway.conf" || { echo "SKIP: sway did not start"; exit 77; }
start_session_bus || { echo "FAIL: no session bus"; exit 1; }
SYSTEM=unix:path=$RUNTIME/system
in_session dbus-daemon --session --nofork --nopidfile --address="$SYSTEM" >"$RUNTIME.system.log" 2>&1 &
SYSTEM_BUS_PID=$!
until_true 50 test -S "$RUNTIME/system" || { echo "FAIL: no stand-in system bus"; exit 1; }
mkfifo "$WORK/peer.in"
chmod a+rw "$WORK/peer.in"
BUS=$SYSTEM in_session "$PEER" login1 <"$WORK/peer.in" >"$WORK/peer.out" 2>&1 &
exec 8>"$WORK/peer.in"
until_true 50 grep -q ready "$WORK/peer.out" || { echo "FAIL: bus_peer: $(cat "$WORK/peer.out")"; exit 1; }
export EXTRA_ENV="DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM"

# 1. The idle hint and the ScreenSaver calls follow the show.
start_watcher
logged "without logind" && fail "logind: the watcher did not find the stand-in: $(cat "$WORK/watch.log")"
until_true 100 show_on || fail "hint: no show after the idle time"
until_true 50 peer_said "idlehint 1" || fail "hint: SetIdleHint(true) did not come with the show"
[ "$(saver GetActive)" = "(true,)" ] || fail "GetActive during the show: $(saver GetActive)"
saver SetActive false >/dev/null
until_true 50 no_show || fail "SetActive(false) did not end the show"
until_true 50 peer_said "idlehint 0" || fail "hint: SetIdleHint(false) did not come after the show"
[ "$(saver GetActive)" = "(false,)" ] || fail "GetActive after the show: $(saver GetActive)"
in_session gdbus monitor --session --dest org.freedesktop.ScreenSaver >"$WORK/monitor.log" 2>&1 &
until_true 50 grep -q "Monitoring" "$WORK/monitor.log"
[ "$(saver SetActive true)" = "(true,)" ] || fail "SetActive(true) did not answer true"
until_true 50 show_on || fail "SetActive(true) did not start the show"
until_true 50 grep -q "ActiveChanged (true,)" "$WORK/monitor.log" || fail "no ActiveChanged(true): $(cat "$WORK/monitor.log")"

# 2. A lock during the show ends it; no show while locked; after it, one.
peer lock
until_true 50 no_show || fail "locked: the lock did not end the show"
saver SimulateUserActivity >/dev/null
until_true 100 watcher_saw_idle || fail "locked: the watcher never saw the idle time pass"
until_true 50 logged "locked: no show" || fail "locked: the watcher did not say why no show came"
no_show || fail "locked: a show started under the lock"
peer unlock
until_true 100 show_on || fail "unlocked: no show after the idle time"
saver SetActive false >/dev/null
until_true 50 no_show || fail "unlocked: SetActive(false) did not end the show"

# 3. An idle inhibitor lock held in logind.
peer block
saver SimulateUserActivity >/dev/null
until_true 100 logged "idle inhibitor is held in logind" || fail "blocked: the watcher did not ask logind"
no_show || fail "blocked: a show started while logind held an idle inhibitor"
peer unblock
until_true 100 show_on || fail "unblocked: no show after the idle time"

# 4. logind's requests reach the watcher; sleep ends the show.
peer ask-lock
until_true 50 logged "logind asks for a lock" || fail "Lock did not reach the watcher"
peer sleep
until_true 50 no_show || fail "sleep: PrepareForSleep did not end the show"
peer wake
until_true 100 show_on || fail "wake: no show after the idle time"
stop_watcher
until_true 50 no_show || fail "stopped: the watcher's show did not end with it"

# 5. A desktop that owns org.freedesktop.ScreenSaver keeps it.
mkfifo "$WORK/owner.in"
chmod a+rw "$WORK/owner.in"
in_session "$PEER" own org.freedesktop.ScreenSaver <"$WORK/owner.in" >"$WORK/owner.out" 2>&1 &
exec 9>"$WORK/owner.in"
until_true 50 grep -q ready "$WORK/owner.out" || fail "owner: $(cat "$WORK/owner.out")"
start_watcher
logged "the desktop owns org.freedesktop.ScreenSaver" || fail "owner: the watcher did not leave the name: $(cat "$WORK/watch.log")"
stop_watcher
exec 9>&-

if [ "$FAILED" -ne 0 ]; then
  echo "--- watcher's log"; cat "$WORK/watch.log"; echo "--- peer"; cat "$WORK/peer.out"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
