#!/usr/bin/env bash
# `pivora /s` on its own Xvfb server: the window covers the screen; a mouse
# move of 20 pixels ends it; with a password, mouse and keys do not, and
# typing the password with Enter does. Exit 77 (skip) without Xvfb/xdotool.
set -u
# In the sanitizer build the SDL window pulls in D-Bus, whose process-lifetime
# allocations LeakSanitizer cannot attribute (their stacks stop in the
# sanitizer runtime), and a leak report would change the exit status this test
# checks. Leaks of our own code are checked by the headless golden runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
STORE_PASSWORD=$(readlink -f "$2")
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-xvfb-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/run"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
cd "$WORK/run"

. "$(dirname "$(readlink -f "$0")")/../support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 800x600x24 -nolisten tcp
XVFB=$X_SERVER_PID
SAVER=""
STARTED=()  # every saver started, so a failed step cannot leave one running
cleanup() {
  for pid in "${STARTED[@]}"; do kill "$pid" 2>/dev/null; done
  kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 77; }

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# Starts the saver and waits for its window; prints nothing.
start_saver() {
  xdotool mousemove 400 300
  "$PIVORA" /s &
  SAVER=$!
  STARTED+=("$SAVER")
  for _ in $(seq 300); do
    WIN=$(xdotool search --onlyvisible --name '^Pivora$' 2>/dev/null | tail -1)
    [ -n "$WIN" ] && break
    sleep 0.1
  done
  sleep 1.5  # let the first events settle (the renderer may remake the window; slow under load)
  WIN=$(xdotool search --onlyvisible --name '^Pivora$' 2>/dev/null | tail -1)
}

# True when the saver has ended with status 0 within the bound (a hang guard,
# not a speed check).
ended_cleanly() {
  for _ in $(seq 100); do
    if ! kill -0 "$SAVER" 2>/dev/null; then
      wait "$SAVER"; local rc=$?; SAVER=""
      [ "$rc" -eq 0 ] || { echo "exit status $rc"; return 1; }
      return 0
    fi
    sleep 0.1
  done
  return 1
}

still_running() { sleep 1; kill -0 "$SAVER" 2>/dev/null; }

# 1. Covers the screen; a move of 20 pixels ends it.
start_saver
[ -n "${WIN:-}" ] || fail "no saver window appeared"
if [ -n "${WIN:-}" ]; then
  GEOMETRY=$(xwininfo -id "$WIN")
  echo "$GEOMETRY" | grep -q "Absolute upper-left X:  0" || fail "window not at x 0"
  echo "$GEOMETRY" | grep -q "Absolute upper-left Y:  0" || fail "window not at y 0"
  echo "$GEOMETRY" | grep -q "Width: 800" || fail "window not 800 wide"
  echo "$GEOMETRY" | grep -q "Height: 600" || fail "window not 600 high"
fi
still_running || fail "saver ended without input"
xdotool mousemove 420 300
ended_cleanly || fail "a 20-pixel move did not end the saver"

# 2. With a password only the password ends it.
"$STORE_PASSWORD" 'Open Sesame' || fail "could not store the password"
start_saver
xdotool mousemove 470 350
xdotool click 1
xdotool key x Escape
still_running || fail "mouse or keys ended a saver with a password"
xdotool type --delay 20 'open sesame'
xdotool key Return
still_running || fail "the password in the wrong case ended the saver"
xdotool type --delay 20 'Open Sesame'
xdotool key Return
ended_cleanly || fail "typing the password with Enter did not end the saver"

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
