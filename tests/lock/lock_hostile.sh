#!/usr/bin/env bash
# The lock against hostile input, under a headless sway 1.8.1 as in
# lock_session.sh. Each time the lock must live on, keep the desktop
# covered, and still open for the right password:
#   1. picture children that claim more pixels than their memory file holds,
#      send a file that may shrink, two files, or random records: each is
#      stopped and started again, and the output keeps its plain colour;
#   2. a password of 10,000 characters: "Wrong password";
#   3. a flood of 100,000 key events, then Escape;
#   3b. a keymap whose names are not UTF-8, whose keys reach the field;
#   4. Escape and the right password unlock (status 0);
#   5. a child that never sends a frame: plain colour, and the right
#      password unlocks;
#   6. a lock that the compositor drops in a flood leaves the session
#      locked, takes it back, and unlocks.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"
PIVORA=$(readlink -f "$1")
LOCK=$(readlink -f "$2")
HOSTILE=$(readlink -f "$3")
BUILD_SWAY=$4
KEYBOARD=${5:+$(readlink -f "$5")}
[ -n "$KEYBOARD" ] || { echo "SKIP: no virtual keyboard helper (the wlroots sources were not found)"; exit 77; }
HERE=$(dirname "$(readlink -f "$0")")
. "$HERE/../support/sway_session.sh"
. "$HERE/lock_steps.sh"

lock_tools_present || exit 77
SWAY_BIN=$("$BUILD_SWAY") || { echo "SKIP: sway 1.8.1 could not be built"; exit 77; }
session_init pivora-hostile || exit 1
trap session_cleanup EXIT
lock_setup "$PIVORA" "$LOCK"
cp "$HOSTILE" "$WORK/bin/hostile_child"
cp "$KEYBOARD" "$WORK/keyboard"
chmod a+rx "$WORK/bin/hostile_child" "$WORK/keyboard"
sway_start "$SWAY_BIN" "$WORK/sway.conf" || { echo "SKIP: sway did not start"; exit 77; }
sway_msg output HEADLESS-1 mode 1280x720 position 0 0
until_true shows_colour HEADLESS-1 "$MAGENTA" || fail "the desktop never turned magenta"
LOCK_COMMAND=("$WORK/bin/pivora-lock" --picture-program="$WORK/bin/hostile_child")
faults() { grep -c "the picture child sent" "$WORK/lock.log"; }
covered() { shows_plain HEADLESS-1 && ! has "$MAGENTA" && LOCK_UP=1; }
DOT="#F0F0F0"  # a dot of the password field

# 1. Broken frames, one kind per lock run, each unlocked again.
KIND=0
for mode in beyond unsealed files garbage; do
  LOCK_EXTRA_ENV=PIVORA_HOSTILE=$mode start_lock
  until_true covered || fail "1 $mode: the lock does not cover the output with its plain colour"
  # Seen twice: stopped, and the one started after it too.
  until_true eval '[ "$(faults)" -ge $((KIND + 2)) ]' || fail "1 $mode: the fault was not seen twice: $(faults)"
  KIND=$(faults)
  lock_alive || fail "1 $mode: the lock ended"
  shows_plain HEADLESS-1 || fail "1 $mode: the output lost its plain colour"
  [ "$mode" = garbage ] && break  # this lock goes on with the steps below
  type_keys "$PASSWORD" -k Return
  STATUS=$(lock_status)
  LOCK_UP=""
  [ "$STATUS" = 0 ] || fail "1 $mode: the right password did not unlock: $STATUS"
  until_true desktop_back HEADLESS-1 || fail "1 $mode: the desktop is not back"
done

# 2. A password of 10,000 characters ('z' pressed and let go 10,000 times).
in_session "$WORK/keyboard" flood 20000 || fail "2: the virtual keyboard failed"
type_keys -k Return
until_true shows_colour HEADLESS-1 "$WRONG_TEXT" || fail "2: no 'Wrong password' after 10,000 characters"
lock_alive || fail "2: the lock ended after 10,000 characters"

# 3. 100,000 key events, then Escape. (The field also forgets its text when
# it fades, 10 s after the last key; either way no dot is left.)
in_session "$WORK/keyboard" flood 100000 || fail "3: the virtual keyboard failed"
type_keys -k Escape
lock_alive || fail "3: the lock ended in a flood of keys"
no_desktop HEADLESS-1 || fail "3: the desktop shows after the flood"
until_true eval 'look HEADLESS-1 && ! has "$DOT"' || fail "3: the field still shows dots after Escape"

# 3b. A keymap with bytes that are not UTF-8 in its names: its keyboard types
# until its keys show as dots (keys sent before the lock took the new
# keyboard are lost, so one burst is not enough).
in_session "$WORK/keyboard" --dump | sed '0,/xkb_keycodes "[^"]*"/s//xkb_keycodes "\xff\xfe\xc3"/' >"$WORK/bad.xkb"
grep -q $'\xff\xfe' "$WORK/bad.xkb" || fail "3b: the keymap was not made"
chmod a+r "$WORK/bad.xkb"
coproc BAD_KEYS { in_session "$WORK/keyboard" --keymap="$WORK/bad.xkb" flood 2 --until-eof; }
BAD_KEYS_OF=$BAD_KEYS_PID  # bash forgets the name once the keyboard has gone
until_true shows_colour HEADLESS-1 "$DOT" || fail "3b: keys under a keymap that is not UTF-8 never reached the field"
exec {BAD_KEYS[1]}>&-
wait "$BAD_KEYS_OF" || fail "3b: the virtual keyboard failed"
lock_alive || fail "3b: the lock ended on a keymap that is not UTF-8"

# 4. Escape, and the right password still unlocks. The compositor may still
# be handing the flood on, so the wait for the lock's end is a minute.
type_keys -k Escape "$PASSWORD" -k Return
STATUS=$(LOCK_WAIT=600 lock_status)
LOCK_UP=""
[ "$STATUS" = 0 ] || fail "4: the right password did not unlock after the hostile input: $STATUS"
until_true desktop_back HEADLESS-1 || fail "4: the desktop is not back"

# 5. A child that sends nothing.
LOCK_EXTRA_ENV=PIVORA_HOSTILE=silent start_lock
until_true covered || fail "5: the lock does not cover the output with its plain colour"
lock_alive || fail "5: the lock ended"
# The pictures yield the processor to the lock that reads the keys.
until_true pgrep -f "^$WORK/bin/hostile_child" >/dev/null || fail "5: no picture child"
CHILD_NICE=$(ps -o ni= -p "$(pgrep -f "^$WORK/bin/hostile_child" | head -1)")
[ "${CHILD_NICE// /}" = 10 ] || fail "5: the picture child runs at nice '$CHILD_NICE', not 10"
type_keys "$PASSWORD" -k Return
STATUS=$(lock_status)
LOCK_UP=""
[ "$STATUS" = 0 ] || fail "5: the right password did not unlock beside a silent child: $STATUS"
until_true desktop_back HEADLESS-1 || fail "5: the desktop is not back"
none_left || fail "5: a process of the lock is left: $(pgrep -af "^$WORK/bin/")"

# 6. A lock that reads nothing (stopped) while 100,000 key events come: the
# compositor drops it, the session stays locked (no desktop), the lock takes
# it back as a new client and opens for the right password.
LOCK_EXTRA_ENV=PIVORA_HOSTILE=silent start_lock
until_true covered || fail "6: the lock does not cover the output with its plain colour"
# A keyboard that stays, so that the flood's keyboard reaches the lock's
# wl_keyboard while the lock is stopped.
coproc HELD_KEYS { in_session "$WORK/keyboard" flood 2 --until-eof; }
HELD_KEYS_OF=$HELD_KEYS_PID
until_true shows_colour HEADLESS-1 "$DOT" || fail "6: the held keyboard never reached the lock"
DROPPED=$(pgrep -f "^$WORK/bin/pivora-lock")
kill -STOP $DROPPED
in_session "$WORK/keyboard" flood 100000 || fail "6: the virtual keyboard failed"
no_desktop HEADLESS-1 || fail "6: the desktop shows beside the stopped lock"
# runuser stops itself beside its stopped child: both go on. The compositor
# drops the lock at its next request.
kill -CONT $DROPPED $(ps -o ppid= -p "$DROPPED")
until_true grep -q "taking the session back" "$WORK/lock.log" || fail "6: the dropped lock did not take the session back"
until_true covered || fail "6: the lock that took the session back does not cover the output"
lock_alive || fail "6: the dropped lock ended"
exec {HELD_KEYS[1]}>&-
wait "$HELD_KEYS_OF" || fail "6: the held keyboard failed"
type_keys -k Escape "$PASSWORD" -k Return
STATUS=$(lock_status)
LOCK_UP=""
[ "$STATUS" = 0 ] || fail "6: the right password did not unlock the lock that took the session back: $STATUS"
until_true desktop_back HEADLESS-1 || fail "6: the desktop is not back"
none_left || fail "6: a process of the lock is left: $(pgrep -af "^$WORK/bin/")"
[ -s "$WORK/saw-desktop" ] && fail "the desktop showed while locked: $(sort -u "$WORK/saw-desktop")"

lock_finish
