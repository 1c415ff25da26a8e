#!/usr/bin/env bash
# The screen lock under a headless sway 1.8.1 (ext-session-lock-v1) with a
# magenta desktop (swaybg) and PAM through pam_wrapper and pam_matrix, as an
# ordinary user. A screenshot is checked after each step:
#   0. without the PAM service file the lock refuses, and nothing is covered;
#   1. pivora --lock: every output shows the picture (green), no magenta;
#   2. a wrong password typed with wtype: "Wrong password", still locked;
#   3. an output created while locked shows the picture, never the desktop;
#   4. that output unplugged: still locked;
#   5. the picture child killed: a plain colour, then the picture again;
#   6. every Pivora process killed: still locked (sway paints red), no magenta;
#   7. a new pivora --lock takes the abandoned lock over;
#   8. the right password: the desktop is back, the lock exits 0, no Pivora
#      process is left;
#   9. a test client mapped while locked (a show of a yellow picture in
#      fullscreen windows; sway lists its window) is never seen before the
#      unlock;
#  10. no key reaches it while locked: it lives through all the typing, and
#      after the unlock it shows, or ends on the Return that unlocked (a key
#      held as it gets the keyboard is input to a show).
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"
PIVORA=$(readlink -f "$1")
LOCK=$(readlink -f "$2")
BUILD_SWAY=$3
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/../support/sway_session.sh"
. "$HERE/lock_steps.sh"

lock_test_start pivora-lock || exit
trap session_cleanup EXIT
lock_setup "$PIVORA" "$LOCK"
sway_start "$SWAY_BIN" "$WORK/sway.conf" || { echo "SKIP: sway did not start"; exit 77; }
sway_msg output HEADLESS-1 mode 1280x720 position 0 0
until_true shows_colour HEADLESS-1 "$MAGENTA" || fail "the desktop never turned magenta"

# 0. No PAM service file: no lock.
mkdir -p "$WORK/nowhere"
EXTRA_ENV="PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=$WORK/nowhere LD_PRELOAD=libpam_wrapper.so" \
  in_session "$WORK/bin/pivora" --lock >"$WORK/nopam.log" 2>&1
NOPAM=$?
[ "$NOPAM" -eq 1 ] || fail "no PAM file: status $NOPAM, not 1"
grep -q "$WORK/nowhere/pivora is missing" "$WORK/nopam.log" || fail "no PAM file: no message naming it: $(cat "$WORK/nopam.log")"
shows_colour HEADLESS-1 "$MAGENTA" || fail "no PAM file: the desktop was covered"

# 1. The lock: the picture on every output, no magenta.
start_lock
until_true locked_with_picture HEADLESS-1 || fail "1: HEADLESS-1 does not show the picture under the lock"
start_client
until_true eval 'in_session swaymsg -t get_tree | grep -q "\"app_id\": \"pivora\""' ||
  fail "9: sway lists no window of the test client"
# 2. A wrong password.
type_keys 'wrong horse' -k Return
until_true shows_colour HEADLESS-1 "$WRONG_TEXT" || fail "2: no 'Wrong password' after a wrong password"
lock_alive || fail "2: the lock ended after a wrong password"
no_desktop HEADLESS-1 || fail "2: the desktop shows after a wrong password"

# 3. An output made while locked: the picture, never the desktop.
sway_msg create_output
sway_msg output HEADLESS-2 mode 640x480 position 1280 0
until_true locked_with_picture HEADLESS-2 || fail "3: the new output does not show the picture"
[ -s "$WORK/saw-desktop" ] && fail "3: the new output showed the desktop: $(cat "$WORK/saw-desktop")"
no_desktop HEADLESS-1 || fail "3: HEADLESS-1 shows the desktop"

# 4. Unplugged again.
sway_msg output HEADLESS-2 unplug
until_true output_gone HEADLESS-2 || fail "4: HEADLESS-2 is still there"
lock_alive || fail "4: the lock ended when an output went"
locked_with_picture HEADLESS-1 || fail "4: HEADLESS-1 lost the picture"

# 5. The picture child killed: plain colour, then the picture again.
CHILD=$(pgrep -f "^$WORK/bin/pivora --lock-child" | head -1)
[ -n "$CHILD" ] || fail "5: no picture child runs"
kill -KILL "$CHILD"
until_true shows_plain HEADLESS-1 || fail "5: no plain colour after the child was killed"
until_true locked_with_picture HEADLESS-1 || fail "5: the picture did not come back"
lock_alive || fail "5: the lock ended with its child"

# 6. Every Pivora process killed: sway keeps the session locked.
pkill -KILL -f "^$WORK/bin/pivora"
until_true lock_ended || fail "6: the lock does not end on SIGKILL"
until_true shows_colour HEADLESS-1 "$RED" || fail "6: sway does not paint the abandoned lock red"
no_desktop HEADLESS-1 || fail "6: the desktop shows once the lock was killed"

# 7. A new lock takes the abandoned one over.
start_lock
until_true locked_with_picture HEADLESS-1 || fail "7: the new lock does not show the picture"
shows_colour HEADLESS-1 "$RED" && fail "7: red is left under the new lock"

# 9, 10. The client never showed, and no key reached it.
client_alive || fail "10: the test client ended: a key reached it"
# 8. The right password.
type_keys "$PASSWORD" -k Return
STATUS=$(lock_status)
LOCK_UP=""
[ "$STATUS" = 0 ] || fail "8: the right password did not end the lock with status 0: $STATUS"
until_true desktop_back HEADLESS-1 || fail "8: the desktop is not back after the unlock"
none_left || fail "8: a Pivora process is left: $(pgrep -af "^$WORK/bin/pivora")"
[ -s "$WORK/saw-client" ] && fail "9: the test client showed while locked: $(cat "$WORK/saw-client")"
client_shown_or_ended() { shows_colour HEADLESS-1 "$YELLOW" || [ "$(cat "$WORK/client.status" 2>/dev/null)" = 0 ]; }
until_true client_shown_or_ended || fail "10: after the unlock the test client neither shows nor ended with status 0"

lock_finish
