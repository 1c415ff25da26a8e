#!/usr/bin/env bash
# Opens `pivora /c` on a private Xvfb display :92, compares a screenshot of
# the settings dialog with the golden picture (a small tolerance for caret and
# anti-aliasing), then types a folder and a delay, presses Enter and checks
# that Pivora.INI holds them and that the program has ended; a second run
# ended by Escape must store nothing. With the headless backend chosen, the
# dialog runs on its in-memory controls and no window appears at all.
# Rebuild the golden: PIVORA_UPDATE_GOLDEN=1 ctest -R xvfb_dialog
set -u
PIVORA=$(realpath "$1")
GOLDEN=$(realpath "$2")
DISPLAY_NUMBER=:92
MAX_DIFFERENT_PIXELS=1500   # of about 185,000 in the dialog
# Only matters in the sanitizer build: the toolkit's own caches outlive us.
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/toolkit_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

for tool in Xvfb xdotool xdpyinfo import compare; do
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

Xvfb "$DISPLAY_NUMBER" -screen 0 800x600x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=$DISPLAY_NUMBER
for _ in $(seq 50); do
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended: $(cat "$WORK/xvfb.log")"
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $DISPLAY_NUMBER"

# A fresh Windows directory, and a working directory without an INI file.
export PIVORA_HOME="$WORK/home"
mkdir -p "$PIVORA_HOME" "$WORK/cwd"
cd "$WORK/cwd" || fail "no working directory"
"$PIVORA" /c >"$WORK/pivora.log" 2>&1 &
PIVORA_PID=$!

WINDOW=$(timeout 20 xdotool search --sync --name "^Pivora Settings$" | head -1)
[ -n "$WINDOW" ] || fail "the settings window did not appear"
sleep 1   # let GTK finish drawing

import -window "$WINDOW" "$WORK/dialog.png" || fail "screenshot failed"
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

# Without a window manager the focus must be given by hand. The focus starts
# in the root directory field; Tab moves on to the delay.
xdotool windowfocus --sync "$WINDOW"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "/media/photos"
xdotool key Tab ctrl+a
xdotool type --delay 30 "12"
xdotool key Return

for _ in $(seq 100); do kill -0 "$PIVORA_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PIVORA_PID" 2>/dev/null && fail "pivora still runs after Enter"
wait "$PIVORA_PID"
STATUS=$?
PIVORA_PID=""
[ "$STATUS" = 0 ] || fail "pivora ended with status $STATUS: $(cat "$WORK/pivora.log")"

INI="$PIVORA_HOME/Pivora.INI"
[ -f "$INI" ] || fail "no Pivora.INI written"
grep -qx "RootDirectory=/media/photos" "$INI" || fail "root directory not stored: $(cat "$INI")"
grep -qx "DelayTime=12" "$INI" || fail "delay not stored: $(cat "$INI")"
grep -qx "EnableRND=0" "$INI" || fail "random order not stored: $(cat "$INI")"

# Second run: the stored folder is shown again; a changed delay and Escape
# leave the INI file as it was and end the program.
cp "$INI" "$WORK/before.ini"
"$PIVORA" /c >"$WORK/pivora.log" 2>&1 &
PIVORA_PID=$!
WINDOW=$(timeout 20 xdotool search --sync --name "^Pivora Settings$" | head -1)
[ -n "$WINDOW" ] || fail "the settings window did not appear again"
xdotool windowfocus --sync "$WINDOW"
xdotool key Tab ctrl+a
xdotool type --delay 30 "25"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$PIVORA_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PIVORA_PID" 2>/dev/null && fail "pivora still runs after Escape"
PIVORA_PID=""
cmp -s "$INI" "$WORK/before.ini" || fail "Escape changed Pivora.INI: $(cat "$INI")"

# Third run: the headless backend opens no window although a display is there.
"$PIVORA" --backend=headless /c >"$WORK/pivora.log" 2>&1 &
PIVORA_PID=$!
sleep 2
kill -0 "$PIVORA_PID" 2>/dev/null || fail "the headless dialog ended by itself: $(cat "$WORK/pivora.log")"
[ -z "$(xdotool search --name "^Pivora Settings$" 2>/dev/null)" ] || fail "the headless backend opened a window"
kill "$PIVORA_PID"
wait "$PIVORA_PID" 2>/dev/null
PIVORA_PID=""
echo "PASS"
