#!/usr/bin/env bash
# The show's start on photo libraries of 100,000 and 1,000,000 files (hard
# links to a few small pictures, 100 to a folder, in a temporary folder that
# is deleted after): time to the first frame against a folder of a single
# picture, each the median of RUNS headless starts at 1280x720; peak memory
# of a show holding the whole 1,000,000-file list; and the first frame when
# every directory read waits 2 ms (strace fault injection), against `find`
# over the same tree with the same wait.
# Usage: bench/walk_start.sh [path/to/pivora] [RUNS]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
RUNS=${2:-5}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/pivora-walk-XXXXXX)
PID=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/run" "$WORK/one"
printf '[Pivora]\r\nFullResolution=0\r\n' >"$WORK/home/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"
PICTURES=(dusk_comment.jpg rings_grey.jpg wheel_8bit.bmp poster_1bit.bmp)
cp "$SOURCE/samples/${PICTURES[0]}" "$WORK/one/"

# YEARS x MONTHS folders of 100 files. A file may have 65,000 links at most,
# so each group of 20 years links to copies of its own.
build_tree() {  # dir years months
  local dir=$1 years=$2 months=$3 y m f group
  for ((y = 0; y < years; y++)); do
    group=$dir/.src$((y / 20))
    if [ $((y % 20)) -eq 0 ]; then
      mkdir -p "$group" "$dir/y$y/m0"
      for f in "${PICTURES[@]}"; do cp "$SOURCE/samples/$f" "$group/"; done
      for ((f = 0; f < 100; f++)); do
        local p=${PICTURES[$((f % 4))]}
        ln "$group/$p" "$dir/y$y/m0/p$(printf %03d $f).${p##*.}"
      done
      for ((m = 1; m < months; m++)); do cp -al "$dir/y$y/m0" "$dir/y$y/m$m"; done
    else
      cp -al "$dir/y$((y - y % 20))" "$dir/y$y"
    fi
  done
}

# Milliseconds from the start to the first frame's file.
first_frame() {  # root, then launcher options
  local root=$1
  shift
  rm -rf "$WORK/frames"
  mkdir "$WORK/frames"
  local start end
  start=$(date +%s%N)
  (cd "$WORK/run" && PIVORA_HOME=$WORK/home exec "$@" --backend=headless --size=1280x720 \
    --frames="$WORK/frames" --quit-after=1 --no-resume --delay=0 --root-directory="$root" /s) &
  PID=$!
  while [ ! -e "$WORK/frames/0001.png" ] && kill -0 $PID 2>/dev/null; do sleep 0.001; done
  end=$(date +%s%N)
  wait $PID || true
  PID=""
  echo $(((end - start) / 1000000))
}

median() { tr ' ' '\n' | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Medians of RUNS, the cases taking turns so that load falls on all alike.
compare() {  # label, then extra options
  local label=$1
  shift
  local one="" small="" large=""
  for ((r = 0; r < RUNS; r++)); do
    one+=" $(first_frame "$WORK/one" "$PIVORA" "$@")"
    small+=" $(first_frame "$WORK/t100k" "$PIVORA" "$@")"
    large+=" $(first_frame "$WORK/t1m" "$PIVORA" "$@")"
  done
  local o s l
  o=$(echo $one | median)
  s=$(echo $small | median)
  l=$(echo $large | median)
  echo "$label: one picture ${o} ms; 100,000 files ${s} ms (ratio $(awk "BEGIN {printf \"%.2f\", $s / $o}"));" \
    "1,000,000 files ${l} ms (ratio $(awk "BEGIN {printf \"%.2f\", $l / $o}"))"
}

echo "building the trees..."
build_tree "$WORK/t100k" 20 50
build_tree "$WORK/t1m" 100 100
echo "100,000 files: $(find "$WORK/t100k" -name 'p*' | wc -l); 1,000,000 files: $(find "$WORK/t1m" -name 'p*' | wc -l)"

echo "== time to the first frame (median of $RUNS)"
compare "in order" --no-random
compare "shuffled" --random

echo "== peak memory, a show of the 1,000,000-file list (8 s, the walk ends within)"
(cd "$WORK/run" && PIVORA_HOME=$WORK/home exec "$PIVORA" --backend=headless --size=1280x720 --no-resume --random \
  --delay=8 --quit-after=2 --root-directory="$WORK/t1m" /s) &
PID=$!
peak=0
while kill -0 $PID 2>/dev/null; do
  now=$(awk '/VmHWM/ {print $2}' /proc/$PID/status 2>/dev/null || echo 0)
  [ -n "$now" ] && [ "$now" -gt "$peak" ] && peak=$now
  sleep 0.05
done
wait $PID || true
PID=""
echo "peak RSS $((peak / 1024)) MB"

echo "== every directory read 2 ms late (strace fault injection)"
slow=(strace -f -qq --seccomp-bpf -o /dev/null -e trace=getdents64 -e inject=getdents64:delay_enter=2000)
for tree in t100k t1m; do
  start=$(date +%s%N)
  "${slow[@]}" find "$WORK/$tree" >/dev/null
  findMs=$((($(date +%s%N) - start) / 1000000))
  frame=$(first_frame "$WORK/$tree" "${slow[@]}" "$PIVORA" --random)
  one=$(first_frame "$WORK/one" "${slow[@]}" "$PIVORA" --random)
  echo "$tree: first frame ${frame} ms (one picture ${one} ms); find over the whole tree ${findMs} ms"
done
