# The session of a Wayland test, sourced by each: a folder of its own with
# the programs copied in (readable by an ordinary user, made here when run
# as root, since sway refuses root), a headless sway in a runtime folder of
# its own, and the helpers that run the show in it and look at its pixels.
# Before sourcing: TOOLS (the commands the test needs; a missing one skips
# it), PROGRAMS (paths to copy into $WORK/bin) and SWAY_KIND: the sway to
# run, Debian's ("debian", the default) or "built", the 1.8.1 that the
# shared compositors' build-sway.sh prints (skip when it cannot be had).
# sway_start, shared with the other compositor tests.
. "$(dirname "${BASH_SOURCE[0]}")/../support/sway_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
[ "$(id -u)" -eq 0 ] && TOOLS+=(useradd userdel runuser)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
SWAY_BIN=sway
if [ "${SWAY_KIND:-debian}" = built ]; then
  # The shared folder lies beside the checkout (or beside a worktrees' folder).
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  BUILDER=${PIVORA_SWAY_BUILDER:-$repo/../shared/compositors/build-sway.sh}
  [ -x "$BUILDER" ] || BUILDER=$repo/../../shared/compositors/build-sway.sh
  [ -x "$BUILDER" ] || { echo "SKIP: no sway 1.8 builder at $BUILDER"; exit 77; }
  SWAY_BIN=$("$BUILDER") || { echo "SKIP: sway 1.8 could not be built"; exit 77; }
fi
command -v "$SWAY_BIN" >/dev/null || { echo "SKIP: $SWAY_BIN is not installed"; exit 77; }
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
cp "${PROGRAMS[@]}" "$WORK/bin/"
PIVORA=$WORK/bin/pivora POINTER=$WORK/bin/virtual_pointer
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
# Runs a command as the user in the session, with no DISPLAY.
# The sanitizer build's settings go along.
in_session() {
  "${AS_USER[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$PIVORA_HOME" \
    XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$WAYLAND" SWAYSOCK="$SWAYSOCK" ASAN_OPTIONS="$ASAN_OPTIONS" \
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${EXTRA_ENV:-} "$@"
}
# Starts a sway and points the session at it: headless, or, given the
# socket of a running sway, one whose outputs are windows of that one.
start_sway() { sway_start "$SWAY_BIN" "$WORK/sway.conf" "${1:-}"; }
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
