#!/usr/bin/env bash
# `pivora --backend=x11 /s` on the bare root window (no saver host to watch
# input): a move, a click and a key each end it; with a password only the
# password with Enter does. Once on Xvfb (one monitor), once on Xephyr with
# two monitors joined by Xinerama (one show per monitor; all must end), both
# on free display numbers. Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # see xvfb_show.sh
PIVORA=$(readlink -f "$1")
STORE_PASSWORD=$(readlink -f "$2")
SAMPLES=$(readlink -f "$3")
for tool in Xvfb Xephyr xdotool xdpyinfo pgrep; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-rootinput-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/run"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
# The one-time legacy import would blank RootDirectory; mark it done.
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
cd "$WORK/run" || exit 1
SERVERS=()
SAVER=""
cleanup() {
  [ -n "$SAVER" ] && kill "$SAVER" 2>/dev/null
  for ((i = ${#SERVERS[@]} - 1; i >= 0; i--)); do kill "${SERVERS[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
FAILED=0
fail() { echo "FAIL [$WHERE]: $*"; FAILED=1; }

# Starts a server that writes its display number to fd 3 and makes it the
# DISPLAY (in this shell, so that cleanup knows the server).
. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_server() {  # name, command...
  shift
  start_x_server "$WORK/server.log" "$@"
  SERVERS+=("$X_SERVER_PID")
  [ -n "$X_SERVER_DISPLAY" ] || return 1
  export DISPLAY=$X_SERVER_DISPLAY
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# Our shows only (other tests may run the same program): their arguments
# name this test's folder.
# The server now and then turns a new client away right after another ended;
# a moment later it takes it.
xdo() { for _ in 1 2 3 4 5; do xdotool "$@" 2>/dev/null && return 0; sleep 0.2; done; xdotool "$@"; }
shows() { pgrep -f -- "--root-directory $WORK/pictures" | wc -l; }
start_saver() {  # the number of shows to wait for
  xdo mousemove 100 100
  "$PIVORA" --backend=x11 --root-directory "$WORK/pictures" /s >>"$WORK/saver.log" 2>&1 &
  SAVER=$!
  for _ in $(seq 100); do [ "$(shows)" -ge "$1" ] && break; sleep 0.1; done
  sleep 1.5  # the grabs are taken and the first picture is drawn
}
# True when every show has ended, the launcher with status 0 (a hang guard).
ended_cleanly() {
  for _ in $(seq 100); do
    if ! kill -0 "$SAVER" 2>/dev/null; then
      wait "$SAVER"; local rc=$?; SAVER=""
      [ "$rc" -eq 0 ] || { echo "exit status $rc"; return 1; }
      for _ in $(seq 50); do [ "$(shows)" -eq 0 ] && return 0; sleep 0.1; done
      echo "a show is left"
      return 1
    fi
    sleep 0.1
  done
  return 1
}
still_running() { sleep 1; kill -0 "$SAVER" 2>/dev/null; }

run_cases() {  # number of shows
  "$STORE_PASSWORD" '' || fail "could not clear the password"
  local how
  for how in "mousemove 160 100" "click 1" "key a"; do
    start_saver "$1"
    still_running || fail "ended without input before: $how"
    # shellcheck disable=SC2086
    xdo $how
    ended_cleanly || fail "xdotool $how did not end the show"
    [ -n "$SAVER" ] && kill "$SAVER" 2>/dev/null && wait "$SAVER" 2>/dev/null
    SAVER=""
  done
  "$STORE_PASSWORD" 'Open Sesame' || fail "could not store the password"
  start_saver "$1"
  xdo mousemove 300 200
  xdo click 1
  xdo key x Escape
  still_running || fail "mouse or keys ended a show with a password"
  xdo type --delay 20 'open sesame'
  xdo key Return
  still_running || fail "the password in the wrong case ended the show"
  xdo type --delay 20 'Open Sesame'
  xdo key Return
  ended_cleanly || fail "typing the password with Enter did not end the show"
  [ -n "$SAVER" ] && kill "$SAVER" 2>/dev/null && wait "$SAVER" 2>/dev/null
  SAVER=""
}

WHERE="Xvfb, one monitor"
start_server xvfb Xvfb -screen 0 1100x600x24 -nolisten tcp -ac || { echo "SKIP: Xvfb did not start"; exit 77; }
run_cases 1

WHERE="Xephyr, two monitors"
start_server xephyr Xephyr -screen 400x300 -screen 400x300 +xinerama -nolisten tcp -ac ||
  { echo "SKIP: Xephyr did not start"; exit 77; }
run_cases 2

if [ "$FAILED" -ne 0 ]; then echo "--- saver log"; cat "$WORK/saver.log"; fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
