#!/usr/bin/env bash
# A waiting show: processor time and wake-ups over 30 s after a settle, for
# the headless backend, for the sdl backend under a private Xvfb (1920x1080)
# and for the x11 backend on that Xvfb's root window, with the default
# DelayTime (3 s, so that ten delays end within the time measured) and one
# 4000x3000 photo, which stays on the screen; then, under Xvfb, the time from
# a mouse move to the program's exit and the peak memory.
# Usage: bench/idle_cpu.sh [path/to/pivora]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
MEASURED=30
WORK=$(mktemp -d /tmp/pivora-idle-XXXXXX)
PID=""
XVFB=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; [ -n "$XVFB" ] && kill $XVFB 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/pictures" "$WORK/run"
convert -size 4000x3000 plasma:fractal -quality 90 "$WORK/pictures/photo.jpg"
printf '[Pivora]\r\nRootDirectory=%s\r\n' "$WORK/pictures" >"$WORK/home/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"
cd "$WORK/run"
HZ=$(getconf CLK_TCK)

# Processor ticks and times the process was put on a processor.
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
switches() { awk '{n += $3} END {print n}' /proc/$PID/task/*/schedstat; }

measure() {  # label, then the command
  local label=$1
  shift
  PIVORA_HOME=$WORK/home "$@" /s &
  PID=$!
  sleep 3
  local t0 s0 t1 s1
  t0=$(ticks) s0=$(switches)
  sleep "$MEASURED"
  t1=$(ticks) s1=$(switches)
  awk -v l="$label" -v t=$((t1 - t0)) -v hz="$HZ" -v s="$MEASURED" -v w=$((s1 - s0)) \
    'BEGIN { printf "%-9s %.2f s of processor time in %d s = %.2f%% of one core, %.2f wake-ups a second\n", l, t / hz, s, 100 * t / hz / s, w / s }'
}

measure headless "$PIVORA" --backend=headless --size=1920x1080
kill $PID; wait $PID 2>/dev/null || true; PID=""

. "$(dirname "$(readlink -f "$0")")/../tests/support/x_server.sh"
start_x_server /dev/null Xvfb -screen 0 1920x1080x24 -nolisten tcp
XVFB=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
measure sdl "$PIVORA" --backend=sdl
echo "sdl       peak memory $(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' /proc/$PID/status)"

# Mouse move to exit: from xdotool's return (the move has been made) to the
# process's end, seen by waiting on it; with xdotool's own run in brackets.
START=$(date +%s%N)
xdotool mousemove 100 100
MOVED=$(date +%s%N)
wait $PID || true
END=$(date +%s%N)
PID=""
echo "sdl       mouse move to exit: $(( (END - MOVED) / 1000000 )) ms ($(( (END - START) / 1000000 )) ms with xdotool's start)"

# The x11 backend on the bare root window: the same wait, then a key ends it.
measure x11 "$PIVORA" --backend=x11
echo "x11       peak memory $(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' /proc/$PID/status)"
xdotool key a
wait $PID || true
PID=""
