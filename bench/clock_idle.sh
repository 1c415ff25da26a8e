#!/usr/bin/env bash
# A waiting show with the clock: processor time over 125 s (two minute
# changes at least) of a headless show of one photo that stays on the
# screen (DelayTime 30, so four delays end too), against the same show
# without the clock, in the same run. Then the first frame of a
# 100,000-file tree with the catalogue filling beside the show, against a
# folder of one picture (medians of RUNS).
# Usage: [START_ONLY=1] bench/clock_idle.sh [path/to/pivora] [RUNS]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
RUNS=${2:-5}
MEASURED=125
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/pivora-clock-XXXXXX)
PID=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/pictures" "$WORK/run" "$WORK/one" "$WORK/tree"
convert -size 4000x3000 plasma:fractal -quality 90 "$WORK/pictures/photo.jpg"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$WORK/home/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"
HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }

idle() {  # label, then launcher options
  local label=$1
  shift
  (cd "$WORK/run" && PIVORA_HOME=$WORK/home XDG_CACHE_HOME=$WORK/cache exec "$PIVORA" --backend=headless \
    --size=1920x1080 "$@" /s) &
  PID=$!
  sleep 3
  local t0 t1
  t0=$(ticks)
  sleep "$MEASURED"
  t1=$(ticks)
  kill $PID
  wait $PID 2>/dev/null || true
  PID=""
  awk -v l="$label" -v t=$((t1 - t0)) -v hz="$HZ" -v s="$MEASURED" \
    'BEGIN { printf "%-10s %.2f s of processor time in %d s = %.3f%% of one core\n", l, t / hz, s, 100 * t / hz / s }'
}

if [ -z "${START_ONLY:-}" ]; then
  idle "no clock"
  idle "clock" --clock=2
fi

# 1,000 folders of 100 hard links to a picture (a file takes 65,000 links
# at most: one copy for each 500 folders).
cp "$SOURCE/samples/dusk_comment.jpg" "$WORK/one/"
for ((f = 0; f < 1000; f++)); do
  [ $((f % 500)) -eq 0 ] && cp "$SOURCE/samples/dusk_comment.jpg" "$WORK/source$((f / 500)).jpg"
  mkdir -p "$WORK/tree/f$f"
  for ((p = 0; p < 100; p++)); do ln "$WORK/source$((f / 500)).jpg" "$WORK/tree/f$f/p$p.jpg"; done
done

first_frame() {  # root, then launcher options
  local root=$1
  shift
  rm -rf "$WORK/frames" "$WORK/cache"
  mkdir "$WORK/frames"
  local start end
  start=$(date +%s%N)
  (cd "$WORK/run" && PIVORA_HOME=$WORK/home XDG_CACHE_HOME=$WORK/cache exec "$PIVORA" --backend=headless \
    --size=1280x720 --frames="$WORK/frames" --quit-after=1 --no-resume --delay=0 --root-directory="$root" "$@" /s) &
  PID=$!
  while [ ! -e "$WORK/frames/0001.png" ] && kill -0 $PID 2>/dev/null; do sleep 0.001; done
  end=$(date +%s%N)
  wait $PID || true
  PID=""
  echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
one="" tree=""
for ((r = 0; r < RUNS; r++)); do
  one+=" $(first_frame "$WORK/one" --random)"
  tree+=" $(first_frame "$WORK/tree" --random)"
done
o=$(echo $one | median)
t=$(echo $tree | median)
echo "first frame: one picture ${o} ms; 100,000 files with the catalogue filling ${t} ms" \
  "(ratio $(awk "BEGIN {printf \"%.2f\", $t / $o}"))"
