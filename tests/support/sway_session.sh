# Sourced by the tests that run a headless sway: a work folder, an ordinary
# user for the run when we are root (sway refuses root), commands run as
# that user in the session, and sways with a runtime folder of their own so
# that runs side by side never meet.
#
# session_init PREFIX: makes WORK (mode 755) and WORK/home, and the user;
#   sets USER_NAME ("" when not root), SESSION_USER (who runs the session)
#   and AS_USER. session_cleanup undoes it (call it from an EXIT trap).
# sway_start BINARY CONFIG [PARENT_SOCKET]: headless (or, given the socket
#   of a running sway, with outputs that are its windows); sets RUNTIME,
#   WAYLAND, SWAYSOCK, SWAY (the started process) and SWAY_PID (sway itself).
# in_session CMD...: as the user, with PATH=SESSION_PATH, HOME, PIVORA_HOME,
#   the session's variables, the sanitizers' settings and EXTRA_ENV.
# shot [OUTPUT]: the output's (else the layout's) pixels as a PNG on stdout.
# colours [OUTPUT]: the colours on it, one #RRGGBB a line.
SESSION_PATH=/usr/bin:/bin
USER_NAME="" AS_USER=() SWAY="" SWAY_PID="" RUNTIME="" WAYLAND="" SWAYSOCK=""

session_init() {
  WORK=$(mktemp -d "/tmp/$1-XXXXXX")
  chmod 755 "$WORK"
  mkdir -p "$WORK/home"
  PIVORA_HOME=$WORK/home
  SESSION_USER=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    USER_NAME=$1-$$
    useradd --no-create-home --home-dir "$WORK/home" --shell /bin/sh "$USER_NAME" ||
      { echo "FAIL: cannot make the user $USER_NAME"; USER_NAME=""; return 1; }
    AS_USER=(runuser -u "$USER_NAME" --)
    SESSION_USER=$USER_NAME
    chown "$USER_NAME" "$WORK/home"
  fi
}

session_cleanup() {
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null
  [ -n "$SWAY" ] && kill "$SWAY" 2>/dev/null
  wait 2>/dev/null
  # pam_wrapper's folders (one of 62 /tmp/pam.? names each) that the user's
  # killed processes left: no other user may take them back.
  [ -n "$USER_NAME" ] && find /tmp -maxdepth 1 -name 'pam.?' -user "$USER_NAME" -exec rm -rf {} + 2>/dev/null
  [ -n "$USER_NAME" ] && userdel "$USER_NAME" 2>/dev/null
  rm -rf "$WORK"
}

in_session() {
  "${AS_USER[@]}" env -i PATH="$SESSION_PATH" HOME="$WORK/home" PIVORA_HOME="$PIVORA_HOME" \
    XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$WAYLAND" SWAYSOCK="$SWAYSOCK" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${EXTRA_ENV:-} "$@"
}

sway_start() {
  local binary=$1 config=$2 backend=(WLR_BACKENDS=headless)
  [ -n "${3:-}" ] && backend=(WLR_BACKENDS=wayland WAYLAND_DISPLAY="$3")
  RUNTIME=$(mktemp -d "$WORK/run-XXXXXX")
  chmod 700 "$RUNTIME"
  [ -n "$USER_NAME" ] && chown "$USER_NAME" "$RUNTIME"
  "${AS_USER[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$RUNTIME" "${backend[@]}" \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "$binary" -c "$config" >"$RUNTIME.log" 2>&1 &
  SWAY=$!
  WAYLAND="" SWAYSOCK=""
  for _ in $(seq 100); do
    WAYLAND=$(cd "$RUNTIME" && ls wayland-? 2>/dev/null | head -1)
    SWAYSOCK=$(ls "$RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -1)
    if [ -n "$WAYLAND" ] && [ -n "$SWAYSOCK" ] && in_session swaymsg -t get_outputs >/dev/null 2>&1; then
      # sway itself (SWAY may be runuser): its IPC socket is named for it.
      SWAY_PID=${SWAYSOCK%.sock} SWAY_PID=${SWAY_PID##*.}
      return 0
    fi
    sleep 0.1
  done
  cat "$RUNTIME.log"
  return 1
}

shot() { in_session grim ${1:+-o "$1"} - 2>/dev/null; }
colours() {
  shot "$@" | convert png:- -format %c histogram:info:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | sort -u
}
