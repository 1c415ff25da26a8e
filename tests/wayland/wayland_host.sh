#!/usr/bin/env bash
# The wayland host under a headless sway started here (pixman renderer, no
# input devices, no XWayland, a runtime folder of its own so that runs side
# by side never meet), with DISPLAY unset unless a case says otherwise:
#   1. two outputs, DISPLAY naming no server: each output shows the first
#      picture exactly as a headless show of its size draws it, each keeps
#      its own place; a pointer move ends both, status 0, none left;
#   1b. an output of scale 2 shows the picture in its own pixels;
#   1c. --backend=sdl without X11 fails with a message;
#   2. --no-layer-shell: fullscreen toplevels cover the outputs too;
#   3. a password: moves, a click, the wheel and wrong keys do not end the
#      show, the password typed with wtype does;
#   4. an output added during the show gets its picture, and a new size
#      its picture laid out again;
#   4b. SIGTERM to the program ends every show with status 0;
#   4c. an output removed (a sway inside this one, whose outputs are
#      windows that can be closed) ends only its own show;
#   5. the settings dialog opens on the session (screenshot kept as
#      wayland_dialog.png in the test's folder);
#   6. the compositor killed during a show: status 0, none left.
# sway refuses to run as root: then an ordinary user is made for the run.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
POINTER=$(readlink -f "$2")
STORE_PASSWORD=$(readlink -f "$3")
SAMPLES=$(readlink -f "$4")
KEEP_DIR=$(pwd)
. "$(dirname "$(readlink -f "$0")")/../support/sway_session.sh"
TOOLS=(sway swaymsg grim wtype convert)
[ "$(id -u)" -eq 0 ] && TOOLS+=(useradd userdel runuser)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-wayland-XXXXXX)
chmod 755 "$WORK"
USER_NAME=""
AS_USER=()
SWAY=""
cleanup() {
  [ -n "${SHOW:-}" ] && kill "$SHOW" 2>/dev/null
  [ -n "$SWAY" ] && kill "$SWAY" 2>/dev/null
  [ -n "${SWAY_PID:-}" ] && kill "$SWAY_PID" 2>/dev/null
  [ -n "${OUTER_SWAY:-}" ] && kill "$OUTER_SWAY" 2>/dev/null
  wait 2>/dev/null
  [ -n "$USER_NAME" ] && userdel "$USER_NAME" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The programs, readable by the user.
mkdir -p "$WORK/bin" "$WORK/pictures" "$WORK/home"
cp "$PIVORA" "$POINTER" "$STORE_PASSWORD" "$WORK/bin/"
PIVORA=$WORK/bin/pivora POINTER=$WORK/bin/virtual_pointer STORE_PASSWORD=$WORK/bin/store_password
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
cp "$SAMPLES/wheel_8bit.bmp" "$WORK/pictures/b.bmp"
# Outputs of a sway inside this one float, so that one closing leaves the
# other's size alone.
printf 'xwayland disable\noutput * bg #203040 solid_color\nfor_window [app_id="wlroots"] floating enable\n' \
  >"$WORK/sway.conf"
if [ "$(id -u)" -eq 0 ]; then
  USER_NAME=pivora-wl-$$
  useradd --no-create-home --home-dir "$WORK/home" --shell /bin/sh "$USER_NAME" ||
    { echo "FAIL: cannot make the user $USER_NAME"; USER_NAME=""; exit 1; }
  AS_USER=(runuser -u "$USER_NAME" --)
fi
chmod -R a+rX "$WORK"
[ -n "$USER_NAME" ] && chown -R "$USER_NAME" "$WORK/home"

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

RUNTIME="" WAYLAND="" SWAYSOCK="" PIVORA_HOME=$WORK/home
# in_session runs a command as the user in the session, with no DISPLAY
# and the sanitizer build's settings (tests/support/sway_session.sh).
# Starts a sway and points the session at it: headless, or, given the
# socket of a running sway, one whose outputs are windows of that one.
start_sway() { sway_start sway "$WORK/sway.conf" "${1:-}"; }
sway_msg() { in_session swaymsg "$@" >/dev/null || fail "swaymsg $*"; }

# The pivora processes of this test.
running() { pgrep -f "^$WORK/bin/pivora" | wc -l; }
none_left() {
  for _ in $(seq 50); do [ "$(running)" -eq 0 ] && return 0; sleep 0.1; done
  return 1
}
# Checksum of the RGB bytes of a headless show of WxH, first picture.
expected() {
  local frames=$WORK/home/frames-$1
  in_session "$PIVORA" --backend=headless --size="$1" --frames="$frames" --quit-after=1 --no-resume /s
  convert "$frames/0001.png" -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
# Checksum of an output's pixels ("": the whole layout).
shot() { in_session grim ${1:+-o "$1"} - 2>/dev/null | convert png:- -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# True once the output shows the checksum (a hang guard of 20 s).
output_shows() {
  for _ in $(seq 100); do
    [ "$(shot "$1")" = "$2" ] && return 0
    sleep 0.2
  done
  return 1
}
start_show() {
  ( in_session "$PIVORA" "$@" >"$WORK/show.log" 2>&1; echo $? >"$WORK/show.status" ) &
  SHOW=$!
  rm -f "$WORK/show.status"
}
# Waits for the show to end; its status on stdout, "hung" after 10 s.
show_status() {
  for _ in $(seq 100); do
    [ -s "$WORK/show.status" ] && { wait "$SHOW" 2>/dev/null; SHOW=""; cat "$WORK/show.status"; return; }
    sleep 0.1
  done
  echo hung
}
# SIGTERM to the supervisor (the first pivora started) ends every show, status 0.
end_by_signal() {
  kill -TERM "$(pgrep -f "^$WORK/bin/pivora /s" | sort -n | head -1)"
  [ "$(show_status)" = 0 ] || fail "$1: SIGTERM did not end the show with status 0"
  none_left || fail "$1: a Pivora is left"
}
still_running() { sleep 1; [ ! -s "$WORK/show.status" ]; }
new_home() {
  PIVORA_HOME=$WORK/home/$1
  mkdir -p "$PIVORA_HOME"
  # FullResolution given: the store's default size differs between versions.
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\nFullResolution=0\r\n' "$WORK/pictures" \
    >"$PIVORA_HOME/Pivora.INI"
  # The one-time legacy import would blank RootDirectory and DelayTime.
  printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
  [ -n "$USER_NAME" ] && chown -R "$USER_NAME" "$PIVORA_HOME"
}
# The pointer device stays for the whole session, as a mouse would: the
# shows find it when they start. Its actions are written to fd 7.
start_pointer() {
  mkfifo "$RUNTIME.pointer"
  chmod a+r "$RUNTIME.pointer"
  in_session "$POINTER" <"$RUNTIME.pointer" &
  exec 7>"$RUNTIME.pointer"
}
pointer() { echo "$*" >&7; }
# A pointer move of 20 pixels; entering and the first motion only place
# the pointer.
pointer_move() { pointer move 2 0 wait 200 move 20 0 wait 200 move 20 0; }

start_sway || { echo "SKIP: sway did not start"; exit 77; }
start_pointer
new_home expected
sway_msg output HEADLESS-1 mode 640x480 position 0 0
sway_msg create_output
sway_msg output HEADLESS-2 mode 480x360 position 640 0
BIG=$(expected 640x480)
SMALL=$(expected 480x360)

# 1. Two outputs; a DISPLAY that names no server changes nothing.
new_home two
EXTRA_ENV=DISPLAY=:999 start_show /s
output_shows HEADLESS-1 "$BIG" || fail "two outputs: HEADLESS-1 does not show the first picture at 640x480"
output_shows HEADLESS-2 "$SMALL" || fail "two outputs: HEADLESS-2 does not show the first picture at 480x360"
[ "$(running)" -eq 3 ] || fail "two outputs: $(running) Pivora processes, not 3 (supervisor and one per output)"
# The surface under the pointer was entered when it appeared: the first
# motion only places the pointer, the next one moves it.
pointer move 20 0
still_running || fail "two outputs: the first motion after entering ended the show"
pointer move 20 0
[ "$(show_status)" = 0 ] || fail "two outputs: the move did not end the show with status 0"
none_left || fail "two outputs: a Pivora is left after the move"
[ -f "$PIVORA_HOME/Pivora-640x480+0+0.place" ] && [ -f "$PIVORA_HOME/Pivora-480x360+640+0.place" ] ||
  fail "two outputs: not one place file per output: $(ls "$PIVORA_HOME")"

# 1b. An output of scale 2 is drawn in its own pixels, not enlarged.
new_home scale
sway_msg output HEADLESS-2 scale 2
start_show /s
output_shows HEADLESS-2 "$SMALL" || fail "scale 2: HEADLESS-2 does not show the first picture at 480x360 pixels"
output_shows HEADLESS-1 "$BIG" || fail "scale 2: HEADLESS-1 does not show the first picture"
pointer_move
[ "$(show_status)" = 0 ] || fail "scale 2: the move did not end the show with status 0"
none_left || fail "scale 2: a Pivora is left after the move"
sway_msg output HEADLESS-2 scale 1

# 1c. The sdl host needs X11: without it, a message and a failure, never an
# unseen show.
new_home sdl
in_session "$PIVORA" --backend=sdl /s >"$WORK/sdl.log" 2>&1
SDL_STATUS=$?
[ "$SDL_STATUS" -ne 0 ] || fail "sdl without X11: status 0"
grep -q "^pivora: .*X11" "$WORK/sdl.log" || fail "sdl without X11: no message of ours: $(cat "$WORK/sdl.log")"

# 2. Fullscreen toplevels instead of the overlay layer.
new_home toplevel
start_show --no-layer-shell /s
output_shows HEADLESS-1 "$BIG" || fail "--no-layer-shell: HEADLESS-1 does not show the first picture"
output_shows HEADLESS-2 "$SMALL" || fail "--no-layer-shell: HEADLESS-2 does not show the first picture"
pointer_move
[ "$(show_status)" = 0 ] || fail "--no-layer-shell: the move did not end the show with status 0"
none_left || fail "--no-layer-shell: a Pivora is left after the move"

# 3. A password: only the password ends the show. wtype waits a moment
# before typing, so that its new keyboard has reached the show.
new_home password
in_session "$STORE_PASSWORD" 'Open Sesame' || fail "could not store the password"
start_show /s
output_shows HEADLESS-1 "$BIG" || fail "password: HEADLESS-1 does not show the first picture"
pointer move 2 0 wait 150 move 40 0 wait 150 move 40 40 wait 100 click wait 100 scroll
in_session wtype -s 300 x -k Escape
still_running || fail "password: the pointer, a click, the wheel or keys ended the show"
in_session wtype -s 300 'open sesame' -k Return
still_running || fail "password: the password in the wrong case ended the show"
in_session wtype -s 300 'Open Sesame' -k Return
[ "$(show_status)" = 0 ] || fail "password: typing it did not end the show with status 0"
none_left || fail "password: a Pivora is left"

# 4. Outputs that come and go during the show.
new_home outputs
start_show /s
output_shows HEADLESS-1 "$BIG" || fail "outputs: HEADLESS-1 does not show the first picture"
sway_msg create_output
sway_msg output HEADLESS-3 mode 320x240 position 1120 0
output_shows HEADLESS-3 "$(expected 320x240)" || fail "outputs: the output added does not show the first picture"
# A new size: the show lays the picture out again for it.
sway_msg output HEADLESS-3 mode 400x300
output_shows HEADLESS-3 "$(expected 400x300)" || fail "outputs: the output resized does not show the picture at 400x300"
output_shows HEADLESS-1 "$BIG" || fail "outputs: HEADLESS-1 lost its picture when another output came"
pointer_move
[ "$(show_status)" = 0 ] || fail "outputs: the move did not end the show with status 0"
none_left || fail "outputs: a Pivora is left"

# 4b. An ending signal to the program ends every show, status 0.
new_home signal
start_show /s
output_shows HEADLESS-1 "$BIG" || fail "signal: HEADLESS-1 does not show the first picture"
end_by_signal signal

# 4c. An output taken away during the show. The headless backend cannot
# remove one, so a second sway runs inside this one, with two outputs that
# are windows here: closing a window removes its output.
new_home removed
OUTER=("$RUNTIME" "$WAYLAND" "$SWAYSOCK" "$SWAY" "$SWAY_PID")
OUTER_SWAY=$SWAY_PID
if start_sway "${OUTER[0]}/${OUTER[1]}"; then
  sway_msg create_output
  BEFORE=$(shot WL-1)
  start_show /s
  for _ in $(seq 50); do [ "$(running)" -eq 3 ] && break; sleep 0.1; done
  [ "$(running)" -eq 3 ] || fail "removed: $(running) Pivora processes on two outputs, not 3"
  sleep 1
  SHOWN=$(shot WL-1)
  [ "$SHOWN" != "$BEFORE" ] || fail "removed: WL-1 shows no picture"
  RUNTIME=${OUTER[0]} WAYLAND=${OUTER[1]} SWAYSOCK=${OUTER[2]} sway_msg '[title="wlroots - WL-2"] kill'
  for _ in $(seq 50); do [ "$(running)" -eq 2 ] && break; sleep 0.1; done
  [ "$(running)" -eq 2 ] || fail "removed: $(running) Pivora processes after one of two outputs went, not 2"
  in_session swaymsg -t get_outputs | grep -q '"WL-2"' && fail "removed: the window closed but WL-2 stayed"
  still_running || fail "removed: removing an output ended the show"
  [ "$(shot WL-1)" = "$SHOWN" ] || fail "removed: WL-1 changed when WL-2 went"
  end_by_signal removed
  kill "$SWAY_PID" 2>/dev/null
  wait "$SWAY" 2>/dev/null
else
  fail "removed: a sway inside the test's sway did not start"
fi
RUNTIME=${OUTER[0]} WAYLAND=${OUTER[1]} SWAYSOCK=${OUTER[2]} SWAY=${OUTER[3]} SWAY_PID=${OUTER[4]} OUTER_SWAY=""

# 5. The settings dialog, through GTK's own Wayland backend.
new_home dialog
BACKGROUND=$(shot "")
( in_session "$PIVORA" /c >"$WORK/dialog.log" 2>&1 ) &
DIALOG=$!
for _ in $(seq 100); do
  in_session swaymsg -t get_tree 2>/dev/null | grep -q '"shell": "xdg_shell"' && break
  sleep 0.1
done
sleep 1
in_session swaymsg -t get_tree | grep -q '"shell": "xdg_shell"' || fail "dialog: no Wayland window appeared"
[ "$(shot "")" != "$BACKGROUND" ] || fail "dialog: the screen still shows only the background"
in_session grim - >"$KEEP_DIR/wayland_dialog.png" 2>/dev/null
for pid in $(pgrep -f "^$WORK/bin/pivora /c"); do kill "$pid"; done
wait "$DIALOG" 2>/dev/null
grep -i "x11\|display" "$WORK/dialog.log" && fail "dialog: complained about a display"

# 6. The compositor goes away during a show.
new_home killed
start_show /s
output_shows HEADLESS-1 "$BIG" || fail "compositor killed: HEADLESS-1 does not show the first picture"
exec 7>&-
kill -KILL "$SWAY_PID"
wait "$SWAY" 2>/dev/null
SWAY="" SWAY_PID=""
[ "$(show_status)" = 0 ] || fail "compositor killed: the show did not end with status 0"
none_left || fail "compositor killed: a Pivora is left"

if [ "$FAILED" -ne 0 ]; then
  echo "--- last show's log"; cat "$WORK/show.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
