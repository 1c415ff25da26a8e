#!/usr/bin/env bash
# A Wayland session whose compositor cannot be reached: the show says why
# (the runtime folder unset, no socket, a socket that does not answer), falls
# back to X11 only where DISPLAY is set, and names both causes when X11 fails
# too; with an X11 display of its own (Xvfb) the show runs there.
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
for tool in Xvfb xdpyinfo xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d /tmp/pivora-nocomp-XXXXXX)
XVFB=""
cleanup() {
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/run" "$WORK/home"
printf '[Pivora]\r\nRootDirectory=%s\r\n' "$WORK" >"$WORK/home/Pivora.INI"
# A socket nobody listens on.
python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$WORK/run/wayland-stale"

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
show() {
  env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$WORK/home" ASAN_OPTIONS="$ASAN_OPTIONS" "$@" \
    "$PIVORA" /s >"$WORK/log" 2>&1
}

# name | environment | what the message says
while IFS='|' read -r name environment said; do
  # shellcheck disable=SC2086  # the environment is words
  show $environment
  status=$?
  [ "$status" -ne 0 ] || fail "$name: status 0"
  grep -q "^pivora: .*$said" "$WORK/log" || fail "$name: no message saying \"$said\": $(cat "$WORK/log")"
done <<EOF
no socket|XDG_RUNTIME_DIR=$WORK/run WAYLAND_DISPLAY=wayland-gone|no socket at $WORK/run/wayland-gone; DISPLAY is not set
no runtime folder|WAYLAND_DISPLAY=wayland-0|XDG_RUNTIME_DIR is not set
socket not answering|XDG_RUNTIME_DIR=$WORK/run WAYLAND_DISPLAY=wayland-stale|$WORK/run/wayland-stale does not answer
X11 gone too|XDG_RUNTIME_DIR=$WORK/run WAYLAND_DISPLAY=wayland-gone DISPLAY=:$$|neither Wayland (no socket at $WORK/run/wayland-gone) nor X11 (DISPLAY=:$$)
EOF

# An X11 display of its own: the show runs there, and an ending signal ends it.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.1; done
X11=:$(head -1 "$WORK/display")
for _ in $(seq 200); do DISPLAY=$X11 xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
show XDG_RUNTIME_DIR="$WORK/run" WAYLAND_DISPLAY=wayland-gone DISPLAY="$X11" &
SHOW=$!
for _ in $(seq 100); do
  DISPLAY=$X11 xwininfo -root -children 2>/dev/null | grep -qi pivora && break
  sleep 0.1
done
DISPLAY=$X11 xwininfo -root -children 2>/dev/null | grep -qi pivora || fail "X11: no Pivora window on the X11 display"
pkill -TERM -P "$SHOW" 2>/dev/null
wait "$SHOW"
grep -q "^pivora: cannot connect to the Wayland compositor: no socket at .*; trying X11 (DISPLAY=$X11)" "$WORK/log" ||
  fail "X11: no message of the fallback: $(cat "$WORK/log")"

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
