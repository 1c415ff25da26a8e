#!/usr/bin/env bash
# The installed settings page in Debian's xscreensaver-settings, run as an
# ordinary user (made here when the test runs as root) on its own Xvfb. The
# tool reads pages only from its own folder, so the test runs it in a mount
# namespace where that folder holds its pages and ours.
# Opened on a programs line with a folder, "--delay 10" and "--random", the
# Pivora page reads all three back: Random order cleared and saved drops
# exactly " --random"; ticked again and saved, the entry has the same words
# as before (the tool lays the whole file out anew on Save; Cancel leaves it
# byte for byte). Keep the screenshots: PIVORA_SCREENSHOT_DIR=/some/folder.
# Exit 77 (skip) when a tool is missing or the test cannot bind-mount.
set -u
BUILD=$(readlink -f "$1")
CONFIG=/usr/share/xscreensaver/config
for tool in Xvfb xdpyinfo xdotool import xscreensaver-settings unshare mount useradd userdel runuser; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for the mount namespace and the test user"; exit 77; }
[ -d "$CONFIG" ] || { echo "SKIP: no $CONFIG"; exit 77; }

WORK=$(mktemp -d /tmp/pivora-settings-XXXXXX)
chmod 755 "$WORK"
SAVER_USER=""
XVFB=""
TOOL=""
cleanup() {
  [ -n "$TOOL" ] && kill "$TOOL" 2>/dev/null
  [ -n "$SAVER_USER" ] && pkill -u "$SAVER_USER" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  [ -n "$SAVER_USER" ] && userdel "$SAVER_USER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
shot() {
  import -window root "$WORK/$1.png"
  [ -n "${PIVORA_SCREENSHOT_DIR:-}" ] && cp "$WORK/$1.png" "$PIVORA_SCREENSHOT_DIR/"
}

DESTDIR=$WORK/dest cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; echo "FAIL: cmake --install"; exit 1; }
mkdir -p "$WORK/config" "$WORK/home/Pictures/Holidays"
cp "$CONFIG"/*.xml "$WORK/config/"
cp "$WORK/dest/usr/share/xscreensaver/config/pivora.xml" "$WORK/config/"
chmod -R a+rX "$WORK/dest" "$WORK/config"

LINE="pivora --root --root-directory $WORK/home/Pictures/Holidays --delay 10 --random"
XS=$WORK/home/.xscreensaver
printf 'mode: one\nselected: 0\nprograms: %s \\n\\\n\tmaze -root \\n\n' "$LINE" >"$XS"
SAVER_USER=pivora-page-$$
useradd --no-create-home --home-dir "$WORK/home" --shell /bin/sh "$SAVER_USER" ||
  { SAVER_USER=""; echo "FAIL: cannot make a user"; exit 1; }
chown -R "$SAVER_USER" "$WORK/home"

. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 1280x1024x24 -nolisten tcp -ac
XVFB=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start"; exit 77; }

cat >"$WORK/tool.sh" <<EOF
mount --bind "$WORK/config" "$CONFIG" || exit 77
cd "$WORK/home" || exit 1
exec runuser -u "$SAVER_USER" -- env HOME="$WORK/home" DISPLAY="$DISPLAY" PIVORA_HOME="$WORK/home/pivora" \
  PATH="$WORK/dest/usr/bin:/usr/bin:/bin" xscreensaver-settings
EOF
unshare -m sh "$WORK/tool.sh" >"$WORK/tool.log" 2>&1 &
TOOL=$!

window_named() {  # the window of that title that is neither tiny nor the main one
  for _ in $(seq 100); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$WIDTH" -gt 100 ] && [ "$WIDTH" -lt 1000 ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
MAIN=""
for _ in $(seq 150); do
  MAIN=$(xdotool search --name '^XScreenSaver: ' 2>/dev/null | head -1) && [ -n "$MAIN" ] && break
  kill -0 "$TOOL" 2>/dev/null || break
  sleep 0.2
done
[ -n "$MAIN" ] || { cat "$WORK/tool.log"; [ "$(wait "$TOOL"; echo $?)" = 77 ] && exit 77; echo "FAIL: no settings window"; exit 1; }
sleep 2

# Opens the Pivora page at the screen's top left; its Random order box sits
# at a fixed place there (Xvfb, no window manager).
open_page() {
  xdotool mousemove 982 630 click 1   # "Settings..." of the main window
  sleep 1
  # The tool warns once that no daemon runs; Escape dismisses it.
  local warning
  warning=$(xdotool search --name '^Warning$' 2>/dev/null | head -1)
  [ -n "$warning" ] && xdotool windowfocus --sync "$warning" key Escape && sleep 0.5
  PAGE=$(window_named 'Pivora Settings') || { shot no-page; fail "the Pivora page did not open"; return 1; }
  xdotool windowmove "$PAGE" 0 0
  sleep 1
  # Cancel and Save sit at the page's bottom right, however tall it is.
  eval "$(xdotool getwindowgeometry --shell "$PAGE")"
  BUTTON_Y=$((HEIGHT - 20)) SAVE_X=$((WIDTH - 58)) CANCEL_X=$((WIDTH - 147))
}
toggle_random_and_save() {
  xdotool mousemove 38 139 click 1
  sleep 0.5
  xdotool mousemove "$SAVE_X" "$BUTTON_Y" click 1
  for _ in $(seq 50); do xdotool getwindowname "$PAGE" >/dev/null 2>&1 || break; sleep 0.1; done
  sleep 0.5
}
# The Pivora entry of the programs resource, its words joined by single
# blanks: the tool rewrites the whole file in its own layout, wrapping long
# entries over continued lines.
programs_line() {
  awk '/^programs:/ { p = 1; sub(/^programs:/, "") }
       p { cont = /\\$/; if (cont) sub(/\\$/, ""); all = all $0; if (!cont) exit }
       END { n = split(all, e, /\\n/); for (i = 1; i <= n; i++) print e[i] }' "$XS" |
    tr -s ' \t' '  ' | sed -E 's/^ +//; s/ +$//' | grep '^pivora '
}

if open_page; then
  shot page
  # Nothing changed: Cancel, and the file is as it was.
  cp "$XS" "$WORK/before"
  xdotool mousemove "$CANCEL_X" "$BUTTON_Y" click 1
  sleep 1
  cmp -s "$XS" "$WORK/before" || fail "opening the page and Cancel changed .xscreensaver"
  open_page || true
  toggle_random_and_save
  [ "$(programs_line)" = "${LINE% --random}" ] ||
    fail "with Random order cleared the line is \"$(programs_line)\", not \"${LINE% --random}\""
  open_page && toggle_random_and_save
  [ "$(programs_line)" = "$LINE" ] || fail "ticked again, the line is \"$(programs_line)\", not \"$LINE\""
fi

if [ "$FAILED" -ne 0 ]; then
  echo "--- .xscreensaver"; cat "$XS"
  echo "--- tool log"; cat "$WORK/tool.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
