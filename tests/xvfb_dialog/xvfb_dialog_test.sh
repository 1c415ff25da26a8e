#!/usr/bin/env bash
# Opens `pivora /c` on a private Xvfb display, compares a screenshot of
# the settings dialog with the golden picture (a small tolerance for caret and
# anti-aliasing), then drives it as a user would:
#  1. types a 60-character folder and a delay, tabs on to "Full resolution",
#     ticks it with Space and presses Enter: Pivora.INI holds all of it;
#  2. types a folder that does not exist and presses Enter: the dialog stays
#     open with a message and the file is untouched; its Cancel button then
#     ends the program, again without a write;
#  3. a changed delay and Escape store nothing;
#  4. Browse opens the folder chooser; a folder picked there is stored by OK
#     as the plain path (/home/...);
#  5. with the headless backend chosen, no window appears at all.
# Rebuild the golden: PIVORA_UPDATE_GOLDEN=1 ctest -R xvfb_dialog
# Keep the screenshots to look at: PIVORA_SCREENSHOT_DIR=/some/folder
set -u
PIVORA=$(realpath "$1")
GOLDEN=$(realpath "$2")
MAX_DIFFERENT_PIXELS=1500   # of about 185,000 in the dialog
# Only matters in the sanitizer build: the toolkit's own caches outlive us.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/toolkit_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

for tool in Xvfb xdotool xdpyinfo import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-xvfb-XXXXXX)
XVFB_PID=""
PIVORA_PID=""
cleanup() {
  [ -n "$PIVORA_PID" ] && kill "$PIVORA_PID" 2>/dev/null
  # Wait for the server to go, so that the next run finds the display free.
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Large enough for the folder chooser, which sizes itself for a desktop.
. "$(dirname "$(realpath "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 1280x1024x24 -nolisten tcp
XVFB_PID=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 50); do
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended: $(cat "$WORK/xvfb.log")"
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY"

# A fresh Windows directory, a working directory without an INI file, and a
# home of our own, so the chooser shows the same places on every machine.
export PIVORA_HOME="$WORK/home" HOME="$WORK/user" GSETTINGS_BACKEND=memory
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_PICTURES_DIR PIVORA_DRIVES
mkdir -p "$PIVORA_HOME" "$WORK/cwd" "$HOME/Pictures/Holidays/Summer" "$HOME/Pictures/Birds"
cd "$WORK/cwd" || fail "no working directory"
INI="$PIVORA_HOME/Pivora.INI"

# C: is /, so a host folder's DOS path is "C:" and the path with backslashes.
dos_path() { echo "C:${1//\//\\}"; }
FOLDER60="$WORK/pictures-"
FOLDER60+=$(printf 'x%.0s' $(seq $((58 - ${#FOLDER60}))))
mkdir -p "$FOLDER60/Birds" "$FOLDER60/Holidays"
FOLDER60_DOS=$(dos_path "$FOLDER60")
[ ${#FOLDER60_DOS} = 60 ] || fail "test folder has ${#FOLDER60_DOS} characters"

WINDOW=""
start_dialog() {
  "$PIVORA" /c >"$WORK/pivora.log" 2>&1 &
  PIVORA_PID=$!
  WINDOW=$(timeout 20 xdotool search --sync --name "^Pivora Settings$" | head -1)
  [ -n "$WINDOW" ] || fail "the settings window did not appear"
  sleep 1   # let GTK finish drawing
  # Without a window manager the focus must be given by hand. It starts in
  # the root directory field.
  xdotool windowfocus --sync "$WINDOW"
}
expect_end() {  # what ended it
  for _ in $(seq 100); do kill -0 "$PIVORA_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PIVORA_PID" 2>/dev/null && fail "pivora still runs after $1"
  wait "$PIVORA_PID"
  local status=$?
  PIVORA_PID=""
  [ "$status" = 0 ] || fail "pivora ended with status $status after $1: $(cat "$WORK/pivora.log")"
}
shot() {  # window, name
  import -window "$1" "$WORK/$2.png" || fail "screenshot $2 failed"
  if [ -n "${PIVORA_SCREENSHOT_DIR:-}" ]; then cp "$WORK/$2.png" "$PIVORA_SCREENSHOT_DIR/"; fi
}
# Clicks a control at the centre of its template rectangle (dialog units).
# The window is the template's 316 x 292 units, so its size gives the scale.
click_control() {  # x y cx cy
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  xdotool mousemove --window "$WINDOW" $((($1 + $3 / 2) * WIDTH / 316)) $((($2 + $4 / 2) * HEIGHT / 292)) click 1
}
# The file was made with CRLF line ends, and keeps them.
store_ini() { tr -d '\r' <"$INI" | grep -qxF -- "$1" || fail "$1 not stored: $(cat "$INI")"; }
keeps_crlf() { ! grep -qv $'\r$' "$INI" || fail "the CRLF file got other line ends: $(od -c "$INI" | head)"; }

# 1. Layout, then a whole 60-character path, the delay and the tab order;
# "Full resolution" starts cleared, so that Space ticks it.
printf '[Pivora]\r\nFullResolution=0\r\n' >"$INI"
start_dialog
shot "$WINDOW" dialog
if [ "${PIVORA_UPDATE_GOLDEN:-0}" = 1 ]; then
  cp "$WORK/dialog.png" "$GOLDEN"
  echo "golden written to $GOLDEN"
fi
[ -f "$GOLDEN" ] || fail "no golden picture at $GOLDEN"
SIZE=$(identify -format "%wx%h" "$WORK/dialog.png")
GOLDEN_SIZE=$(identify -format "%wx%h" "$GOLDEN")
[ "$SIZE" = "$GOLDEN_SIZE" ] || fail "dialog is $SIZE, golden is $GOLDEN_SIZE"
DIFFERENT=$(compare -metric AE -fuzz 10% "$GOLDEN" "$WORK/dialog.png" null: 2>&1)
[ "${DIFFERENT%%.*}" -le "$MAX_DIFFERENT_PIXELS" ] 2>/dev/null ||
  fail "screenshot differs from the golden in $DIFFERENT pixels"

xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$FOLDER60_DOS"
xdotool key Tab ctrl+a
xdotool type --delay 30 "12"
# From the delay, twelve tab stops on in template order: "Full resolution".
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space Return
expect_end Enter
[ -f "$INI" ] || fail "no Pivora.INI written"
store_ini "RootDirectory=$FOLDER60_DOS"
store_ini "DelayTime=12"
store_ini "EnableRND=0"
store_ini "FullResolution=1"
store_ini "AutoOrient=1"
keeps_crlf

# 2. A folder that does not exist: OK says so and writes nothing; Cancel.
cp "$INI" "$WORK/before.ini"
start_dialog
shot "$WINDOW" before-refusal
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 'C:\home\someuser\Pictures\Holidays\2023\Summer'
xdotool key Tab ctrl+a
xdotool type --delay 30 "25"
xdotool key Return
sleep 1
kill -0 "$PIVORA_PID" 2>/dev/null || fail "OK closed the dialog on a missing folder"
shot "$WINDOW" refused
# The message (control 114 at 40,128, 260 x 12 units) has appeared.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
BAND="$((260 * WIDTH / 316))x$((12 * HEIGHT / 292))+$((40 * WIDTH / 316))+$((128 * HEIGHT / 292))"
convert "$WORK/before-refusal.png" -crop "$BAND" "$WORK/band-before.png"
convert "$WORK/refused.png" -crop "$BAND" "$WORK/band-after.png"
CHANGED=$(compare -metric AE -fuzz 10% "$WORK/band-before.png" "$WORK/band-after.png" null: 2>&1)
[ "${CHANGED%%.*}" -ge 100 ] 2>/dev/null || fail "no message shown ($CHANGED pixels changed)"
cmp -s "$INI" "$WORK/before.ini" || fail "a refused OK changed Pivora.INI: $(cat "$INI")"
click_control 182 216 32 16   # Cancel
expect_end Cancel
cmp -s "$INI" "$WORK/before.ini" || fail "Cancel changed Pivora.INI: $(cat "$INI")"

# 3. The stored folder is shown again; a changed delay and Escape store nothing.
start_dialog
xdotool key Tab ctrl+a
xdotool type --delay 30 "25"
xdotool key Escape
expect_end Escape
cmp -s "$INI" "$WORK/before.ini" || fail "Escape changed Pivora.INI: $(cat "$INI")"

# 4. Browse: a folder picked in the chooser (typed in its location field) is
# put in the field as the plain path it is and stored by OK.
start_dialog
click_control 160 163 48 14   # Browse
CHOOSER=$(timeout 20 xdotool search --sync --name "^Choose the picture folder$" | head -1)
[ -n "$CHOOSER" ] || fail "Browse opened no chooser"
sleep 1
shot "$CHOOSER" chooser
xdotool windowfocus --sync "$CHOOSER"
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$HOME/Pictures/Holidays/Summer"
xdotool key Return
for _ in $(seq 50); do [ -z "$(xdotool search --name "^Choose the picture folder$" 2>/dev/null)" ] && break; sleep 0.1; done
[ -z "$(xdotool search --name "^Choose the picture folder$" 2>/dev/null)" ] || fail "the chooser did not close"
sleep 0.5
shot "$WINDOW" chosen
# The focus is on Browse now, so Enter would press it again: click OK.
click_control 142 216 32 16
expect_end "OK after Browse"
store_ini "RootDirectory=$HOME/Pictures/Holidays/Summer"

# 5. The headless backend opens no window although a display is there.
"$PIVORA" --backend=headless /c >"$WORK/pivora.log" 2>&1 &
PIVORA_PID=$!
sleep 2
kill -0 "$PIVORA_PID" 2>/dev/null || fail "the headless dialog ended by itself: $(cat "$WORK/pivora.log")"
[ -z "$(xdotool search --name "^Pivora Settings$" 2>/dev/null)" ] || fail "the headless backend opened a window"
kill "$PIVORA_PID"
wait "$PIVORA_PID" 2>/dev/null
PIVORA_PID=""
echo "PASS"
