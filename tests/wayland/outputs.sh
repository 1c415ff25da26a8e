#!/usr/bin/env bash
# The wayland host's keys and outputs, under a headless sway started here
# (Debian's 1.7, or with "built" the 1.8.1 of the shared compositors):
#   1. three outputs: the first key typed ends the show (three rounds);
#   2. a key already down when the show's surface gets the keyboard, and
#      released after, ends the show;
#   3. every output gone: the show waits; the next output that comes gets
#      its show (under 1.8 its picture checked), and SIGTERM ends it all.
# Exit 77 (skip) when a tool is missing.
set -u
PIVORA=$(readlink -f "$1")
POINTER=$(readlink -f "$2")
SAMPLES=$(readlink -f "$3")
SWAY_KIND=${4:-debian}
TOOLS=(swaymsg grim wtype convert)
PROGRAMS=("$PIVORA" "$POINTER")
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
chmod a+r "$WORK/pictures/a.bmp"
# The processes of the show (supervisor and one per output) reach COUNT.
shows_reach() {
  for _ in $(seq 100); do [ "$(running)" -eq "$1" ] && return 0; sleep 0.1; done
  return 1
}

start_sway || { echo "SKIP: $SWAY_BIN did not start"; exit 77; }
start_pointer
new_home expected
sway_msg output HEADLESS-1 mode 640x480 position 0 0
sway_msg create_output
sway_msg output HEADLESS-2 mode 480x360 position 640 0
sway_msg create_output
sway_msg output HEADLESS-3 mode 320x240 position 1120 0
BIG=$(expected 640x480)
THIRD=$(expected 320x240)

# 1. The first key of a keyboard that comes during the show ends it: wtype's
# keyboard appears with its key already down, so the show's keyboard often
# enters with the key in its list (the key lost after "output disable" and
# "enable" on these headless sways, whose outputs stay on, was this one).
for round in 1 2 3; do
  new_home "first-key-$round"
  start_show /s
  output_shows HEADLESS-3 "$THIRD" || fail "first key $round: HEADLESS-3 does not show the first picture"
  shows_reach 4 || fail "first key $round: $(running) Pivora processes on three outputs, not 4"
  in_session wtype a
  [ "$(show_status)" = 0 ] || fail "first key $round: the first key did not end the show with status 0"
  none_left || fail "first key $round: a Pivora is left after the key"
done

# 2. A key held down before the show maps: the focus comes with it in the
# keyboard's list of keys down, and its release is the input. The hold is
# long enough for the picture to come first; that it did is checked.
new_home held
in_session wtype -P a -s 8000 -p a &
HOLDER=$!
sleep 0.5
start_show /s
output_shows HEADLESS-1 "$BIG" || fail "held: HEADLESS-1 does not show the first picture"
kill -0 "$HOLDER" 2>/dev/null || fail "held: the key was released before the picture came (a slow start)"
[ "$(show_status)" = 0 ] || fail "held: releasing the key held at the start did not end the show with status 0"
wait "$HOLDER" 2>/dev/null
none_left || fail "held: a Pivora is left after the key"

# 3. Every output gone, then one comes again: sway 1.8 unplugs a headless
# output; under 1.7 the outputs are windows of a sway inside this one, and
# closing the window removes the output.
new_home gone
if [ "$SWAY_KIND" = built ]; then
  remove_output() { sway_msg output "$1" unplug; }
  sway_msg output HEADLESS-2 unplug
  sway_msg output HEADLESS-3 unplug
  GONE=HEADLESS-1 NEXT=HEADLESS-4 NEXT_SHOWS=$BIG
  add_output() { sway_msg create_output; sway_msg output "$NEXT" mode 640x480; }
else
  OUTER=("$RUNTIME" "$WAYLAND" "$SWAYSOCK")
  OUTER_SWAY=$SWAY_PID
  start_sway "${OUTER[0]}/${OUTER[1]}" || fail "gone: a sway inside the test's sway did not start"
  remove_output() {
    RUNTIME=${OUTER[0]} WAYLAND=${OUTER[1]} SWAYSOCK=${OUTER[2]} sway_msg "[title=\"wlroots - $1\"] kill"
  }
  GONE=WL-1 NEXT=WL-2 NEXT_SHOWS=""
  add_output() { sway_msg create_output; }
fi
start_show /s
if [ -n "$NEXT_SHOWS" ]; then
  output_shows "$GONE" "$BIG" || fail "gone: $GONE does not show the first picture"
fi
shows_reach 2 || fail "gone: $(running) Pivora processes on one output, not 2"
remove_output "$GONE"
shows_reach 1 || fail "gone: $(running) Pivora processes without outputs, not the supervisor alone"
still_running || fail "gone: the show ended when every output went"
add_output
shows_reach 2 || fail "gone: $(running) Pivora processes once an output came again, not 2"
if [ -n "$NEXT_SHOWS" ]; then
  output_shows "$NEXT" "$NEXT_SHOWS" || fail "gone: the output that came does not show the picture"
fi
end_by_signal gone

exec 7>&-
if [ "$FAILED" -ne 0 ]; then
  echo "--- last show's log"; cat "$WORK/show.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
