#!/usr/bin/env bash
# Where Pivora cannot lock, it says so and never pretends:
#   1. under Debian's sway 1.7 (no ext-session-lock-v1) pivora --lock names
#      the missing protocol, asks the desktop's own locker (loginctl
#      lock-session, a stand-in here that notes the call) and exits 3; the
#      magenta desktop was never covered;
#   2. on an X11 session it leaves locking to xscreensaver or xsecurelock
#      and exits 3.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"
PIVORA=$(readlink -f "$1")
LOCK=$(readlink -f "$2")
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/../support/sway_session.sh"
. "$HERE/lock_steps.sh"

lock_tools_present || exit 77
OLD_SWAY=/usr/bin/sway
[ -x "$OLD_SWAY" ] || { echo "SKIP: Debian's sway is not installed"; exit 77; }
session_init pivora-refusal || exit 1
trap session_cleanup EXIT
lock_setup "$PIVORA" "$LOCK"
mkdir -p "$WORK/fakebin"
printf '#!/bin/sh\necho "$@" >>"%s/loginctl.calls"\n' "$WORK/home" >"$WORK/fakebin/loginctl"
chmod -R a+rx "$WORK/fakebin"
SESSION_PATH=$WORK/fakebin:/usr/bin:/bin
sway_start "$OLD_SWAY" "$WORK/sway.conf" || { echo "SKIP: sway 1.7 did not start"; exit 77; }
in_session swaymsg -t get_version | grep -q '1\.7' || echo "note: this sway is not 1.7: $(in_session swaymsg -t get_version)"
until_true shows_colour HEADLESS-1 "$MAGENTA" || fail "the desktop never turned magenta"

# 1. No session lock: exit 3, the protocol named, loginctl asked.
(
  EXTRA_ENV=$LOCK_ENV in_session "$WORK/bin/pivora" --lock >"$WORK/old.log" 2>&1
  echo $? >"$WORK/old.status"
) &
OLD=$!
# Watched while it runs: the desktop stays in sight.
while [ ! -s "$WORK/old.status" ]; do
  look HEADLESS-1 && { has "$MAGENTA" || echo "covered: $LOOK" >>"$WORK/saw-desktop"; }
done
wait "$OLD"
[ "$(cat "$WORK/old.status")" = 3 ] || fail "1: status $(cat "$WORK/old.status"), not 3"
grep -q "ext-session-lock-v1" "$WORK/old.log" || fail "1: the missing protocol is not named: $(cat "$WORK/old.log")"
grep -qx "lock-session" "$WORK/home/loginctl.calls" 2>/dev/null || fail "1: loginctl lock-session was not asked"
[ -s "$WORK/saw-desktop" ] && fail "1: the desktop was covered: $(head -3 "$WORK/saw-desktop")"
shows_colour HEADLESS-1 "$MAGENTA" || fail "1: the desktop is not in sight afterwards"
[ -z "$(pgrep -f "^$WORK/bin/pivora")" ] || fail "1: a Pivora process is left"

# 2. X11 only.
in_session env -u WAYLAND_DISPLAY DISPLAY=:97 "$WORK/bin/pivora" --lock >"$WORK/x11.log" 2>&1
X11=$?
[ "$X11" = 3 ] || fail "2: status $X11 on X11, not 3"
grep -q "xscreensaver" "$WORK/x11.log" || fail "2: no word of the X11 lockers: $(cat "$WORK/x11.log")"

lock_finish
