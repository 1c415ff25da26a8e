#!/usr/bin/env bash
# The speed and memory table of bench/README.md, in one run:
#  1. the first screen of a one-picture JPEG show (640 x 400, and a
#     4000 x 3000 photo), headless at 1920 x 1080, --quit-after=1: wall time
#     less processor time, median of RUNS starts;
#  2. AVIF at 12 and 48 megapixels (avifenc's files): our reader's processor
#     time against plain libavif to RGB (photo_bench);
#  3. a waiting sdl show of one 4000 x 3000 photo on a private 1920 x 1080
#     Xvfb, DelayTime 30: peak memory (VmHWM), where it lies (smaps_rollup
#     and the largest mappings), processor time over 20 s after a 5 s settle;
#  4. Ken Burns frames against one plain frame copy (effects_bench).
# Usage: bench/speed_table.sh [build-dir] [RUNS]   (build-dir: a Release build
# with PIVORA_BENCH=ON, default build-bench)
set -eu
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(readlink -f "${1:-$SOURCE/build-bench}")
RUNS=${2:-5}
PIVORA=${PIVORA:-$BUILD/src/pivora}
WORK=$(mktemp -d /tmp/pivora-speed-XXXXXX)
PID=""
XVFB=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; [ -n "$XVFB" ] && kill $XVFB 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/small" "$WORK/photo"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"
printf '[Pivora]\r\nDelayTime=30\r\n' >"$WORK/home/Pivora.INI"
convert -size 640x400 -seed 3 plasma:fractal -quality 90 "$WORK/small/a.jpg"
convert -size 4000x3000 -seed 7 plasma:fractal -quality 90 "$WORK/photo/photo.jpg"

# Wall and processor milliseconds of one run, from the kernel's accounting.
first_screen() {  # folder
  python3 - "$PIVORA" "$1" "$WORK/home" "$RUNS" <<'EOF'
import os, subprocess, sys, time, statistics
pivora, folder, home, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
idle = []
walls = []
for _ in range(runs):
    env = dict(os.environ, PIVORA_HOME=home)
    start = time.perf_counter()
    p = subprocess.Popen([pivora, "--backend=headless", "--size=1920x1080", "--quit-after=1",
                          "--root-directory=" + folder, "--no-resume", "/s"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(p.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    cpu = (usage.ru_utime + usage.ru_stime) * 1000
    walls.append(wall)
    idle.append(wall - cpu)
print("wall %.1f ms, wall less processor %.1f ms (median of %d)" % (statistics.median(walls), statistics.median(idle), runs))
EOF
}
echo "== first screen, 640x400 JPEG: $(first_screen "$WORK/small")"
echo "== first screen, 4000x3000 JPEG: $(first_screen "$WORK/photo")"

echo "== AVIF against plain libavif (processor time of the process, medians of $RUNS)"
"$BUILD/bench/photo_bench" --benchmark_filter='Libavif|Avifenc' --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ {print "   ", $1, $4, $5}'

echo "== waiting sdl show, one 4000x3000 JPEG, DelayTime 30, Xvfb 1920x1080"
. "$SOURCE/tests/support/x_server.sh"
start_x_server /dev/null Xvfb -screen 0 1920x1080x24 -nolisten tcp
XVFB=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
PIVORA_HOME=$WORK/home "$PIVORA" --backend=sdl --root-directory="$WORK/photo" --no-resume /s &
PID=$!
sleep 5
t0=$(awk '{print $14 + $15}' "/proc/$PID/stat")
sleep 20
t1=$(awk '{print $14 + $15}' "/proc/$PID/stat")
awk -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "    processor time %.2f s in 20 s = %.2f%% of one core\n", t / hz, 100 * t / hz / 20 }'
grep -E "VmHWM|VmRSS|RssAnon|RssFile|RssShmem" "/proc/$PID/status" | sed 's/^/    /'
grep -E "^(Private_Dirty|Shared_Clean|Shared_Dirty|Anonymous)" "/proc/$PID/smaps_rollup" | sed 's/^/    /'
echo "    largest mappings (kB resident, name):"
awk '/^[0-9a-f]+-/ {name = $6} /^Rss:/ {if ($2 >= 400) print "     ", $2, (name == "" ? "[anonymous]" : name)}' \
  "/proc/$PID/smaps" | sort -k1,1nr | head -12
kill $PID
wait $PID 2>/dev/null || true
PID=""

echo "== Ken Burns frames against one frame copy (medians of $RUNS)"
"$BUILD/bench/effects_bench" --benchmark_filter='KenBurns|CopyFrame' --benchmark_repetitions="$RUNS" \
  --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ {print "   ", $1, $2, $3, $4, $5}'
