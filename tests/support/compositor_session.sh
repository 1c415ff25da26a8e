# Sourced by the tests that start a compositor: a work folder, an ordinary
# user for the run when the test runs as root (sway refuses root), a
# runtime folder per compositor so that runs side by side never meet, and a
# private session bus. The caller sets TOOLS (checked, 77 when missing)
# before sourcing and may set CLEANUP_EXTRA to a command run at exit; the
# helpers it started in the background are ended here, with what runuser
# started for them.
set -u
[ "$(id -u)" -eq 0 ] && TOOLS+=(useradd userdel runuser)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-session-XXXXXX)
chmod 755 "$WORK"
mkdir -p "$WORK/bin" "$WORK/home"
# sway_start, shared with the other compositor tests.
. "$(dirname "${BASH_SOURCE[0]}")/sway_session.sh"
USER_NAME="" AS_USER=() SWAY="" SWAY_PID="" BUS_PID=""
RUNTIME="" WAYLAND="" SWAYSOCK="" BUS="" PIVORA_HOME=$WORK/home
session_cleanup() {
  [ -n "${CLEANUP_EXTRA:-}" ] && eval "$CLEANUP_EXTRA"
  [ -n "$SWAY" ] && kill "$SWAY" 2>/dev/null
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null
  # Every helper still running, and what runuser started for it (runuser
  # does not pass a signal on): one still reading a fifo of the test would
  # keep the wait for ever.
  local helper
  for helper in $BUS_PID $(jobs -p); do
    pkill -TERM -P "$helper" 2>/dev/null
    kill "$helper" 2>/dev/null
  done
  wait 2>/dev/null
  pam_wrapper_cleanup "${USER_NAME:-$(id -un)}"
  [ -n "$USER_NAME" ] && userdel "$USER_NAME" 2>/dev/null
  rm -rf "$WORK"
}
trap session_cleanup EXIT
if [ "$(id -u)" -eq 0 ]; then
  USER_NAME=pivora-t$$
  useradd --no-create-home --home-dir "$WORK/home" --shell /bin/sh "$USER_NAME" ||
    { echo "FAIL: cannot make the user $USER_NAME"; USER_NAME=""; exit 1; }
  AS_USER=(runuser -u "$USER_NAME" --)
  chown "$USER_NAME" "$WORK/home"
fi
# Files the user must own (a home of settings, a fifo).
give_user() { [ -n "$USER_NAME" ] && chown -R "$USER_NAME" "$@"; return 0; }

# Runs a command as the user in the session, with no DISPLAY unless EXTRA_ENV
# says otherwise. The sanitizer build's settings go along.
in_session() {
  "${AS_USER[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$PIVORA_HOME" \
    XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$WAYLAND" SWAYSOCK="$SWAYSOCK" \
    ${BUS:+DBUS_SESSION_BUS_ADDRESS="$BUS"} ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} ${EXTRA_ENV:-} "$@"
}

# start_sway SWAY CONFIG [PARENT_WAYLAND]: headless, or with outputs that are
# windows of a running sway. Sets RUNTIME, WAYLAND, SWAYSOCK, SWAY (the
# starter) and SWAY_PID (sway itself).
start_sway() { sway_start "$@"; }

# A session bus of the run's own, in the runtime folder; sets BUS.
start_session_bus() {
  local address=unix:path=$RUNTIME/bus
  in_session dbus-daemon --session --nofork --nopidfile --address="$address" >"$RUNTIME.bus.log" 2>&1 &
  BUS_PID=$!
  for _ in $(seq 50); do
    [ -S "$RUNTIME/bus" ] && { BUS=$address; return 0; }
    sleep 0.1
  done
  return 1
}

# until_true TENTHS COMMAND...: true once the command succeeds, tried every
# tenth of a second (a hang guard, not a pace).
until_true() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
