#!/usr/bin/env bash
# Processor time used by a waiting show: a headless `pivora /s` with a long
# DelayTime and no pictures, measured from /proc over ten seconds after a
# one-second settle. Usage: bench/idle_cpu.sh [path/to/pivora]
set -eu
PIVORA=${1:-build/release/src/pivora}
SECONDS_MEASURED=10
WORK=$(mktemp -d /tmp/pivora-idle-XXXXXX)
trap 'kill $PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/pictures" "$WORK/run"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$WORK/home/Pivora.INI"
PIVORA=$(readlink -f "$PIVORA")
cd "$WORK/run"
PIVORA_HOME=$WORK/home "$PIVORA" --backend=headless /s &
PID=$!
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
HZ=$(getconf CLK_TCK)
START=$(ticks)
sleep "$SECONDS_MEASURED"
END=$(ticks)
awk -v t=$((END - START)) -v hz="$HZ" -v s="$SECONDS_MEASURED" \
  'BEGIN { printf "idle show: %.2f s of processor time in %d s = %.2f%% of one core\n", t / hz, s, 100 * t / hz / s }'
