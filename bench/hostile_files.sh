#!/usr/bin/env bash
# The hostile files and settings, made here (bench/hostile_files.py; python3
# comes with meson from scripts/install-deps.sh) and shown headless on a
# 64 x 48 screen with --quit-after=1, each beside a yardstick shown the same
# way; medians of 5 runs, in ms:
#   - a progressive grey 18000 x 18000 JPEG with 1,500 empty AC scans, and a
#     HEIC grid of 140 x 140 references to one coded 64 x 64 tile: the time
#     until the program's line about the file, and until it has ended
#     (yardsticks: a small progressive JPEG of samples/, the tile alone);
#   - a 16 MB Pivora.INI (the program's section, then lines of a=1): the
#     start of a show of one picture to its end, and a SIGTERM sent as soon as
#     the program catches it (just before the file is read) to its end
#     (yardstick: a two-line Pivora.INI);
#   - --exclude='*a*a*a*a*a*a*a*a*b' over a folder of one picture whose name
#     is 200 characters of a's and .bmp (yardstick: no --exclude);
#   - a SIGTERM 0.7 s into the decode of an 8000 x 6000 HEIC (heif-enc -q 60
#     of a red-blue gradient) to the end (yardstick: the same as a JPEG).
# Usage: bench/hostile_files.sh [path/to/pivora]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
HERE=$(dirname "$(readlink -f "$0")")
MAKE="python3 $HERE/hostile_files.py"
WORK=$(mktemp -d /tmp/pivora-hostile-XXXXXX)
PID=""
trap '[ -n "$PID" ] && kill -KILL $PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir -p home run jpeg small-jpeg grid tile ini-large ini-small glob big-heic big-jpeg
export PIVORA_HOME=$WORK/home

$MAKE jpeg jpeg/SCANS18K.JPG
cp "$HERE/../samples/rainbow_progressive.jpg" small-jpeg/
convert -size 64x64 gradient:red-blue -depth 8 tile.png
heif-enc -q 60 tile.png -o tile/tile.heic >/dev/null
$MAKE grid tile/tile.heic grid/grid.heic 140
cp "$HERE/../samples/wheel_8bit.bmp" ini-large/wheel.bmp
cp "$HERE/../samples/wheel_8bit.bmp" ini-small/wheel.bmp
$MAKE ini ini-large.ini "$WORK/ini-large"
printf '[Pivora]\nRootDirectory=%s\n' "$WORK/ini-small" >ini-small.ini
cp "$HERE/../samples/wheel_8bit.bmp" "glob/$(printf 'a%.0s' $(seq 196)).bmp"
convert -size 8000x6000 gradient:red-blue big.png
heif-enc -q 60 big.png -o big-heic/big.heic >/dev/null
convert big.png -quality 90 big-jpeg/big.jpg
rm big.png

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
show() { "$PIVORA" --backend=headless --size=64x48 "$@" /s; }
settings() { if [ -n "$1" ]; then cp "$1" home/Pivora.INI; else rm -f home/Pivora.INI; fi; }

# One show of folder $1 (then its arguments): "line-ms end-ms line" where
# line is the program's first line on stderr (the line time is the end's
# when it says nothing).
lined() {
  local root=$1 t0 t1 said
  shift
  t0=$(now)
  said=$({ show --quit-after=1 --root-directory="$root" "$@" 2>&1 >/dev/null; } |
    { IFS= read -r l && echo "$(now) $l"; cat >/dev/null; })
  t1=$(now)
  if [ -n "$said" ]; then
    echo "$(ms "$t0" "${said%% *}") $(ms "$t0" "$t1") ${said#* }"
  else
    echo "$(ms "$t0" "$t1") $(ms "$t0" "$t1") (shown, nothing said)"
  fi
}

# Five shows as in `lined`: "median-line median-end | the first run's line".
five() {
  local results
  results=$(for _ in 1 2 3 4 5; do lined "$@"; done)
  echo "$(echo "$results" | cut -d' ' -f1 | median) $(echo "$results" | cut -d' ' -f2 | median) | $(echo "$results" | head -1 | cut -d' ' -f3-)"
}

report() {  # name, figures of the file, figures of its yardstick
  local line=${2%% *} rest=${2#* } yline=${3%% *} yrest=${3#* }
  local end=${rest%% *} yend=${yrest%% *}
  echo "$1: line $line ms, end $end ms; yardstick line $yline ms, end $yend ms;" \
    "ratio (end) $(awk -v a="$end" -v b="$yend" 'BEGIN {printf "%.1f", a / (b > 0 ? b : 1)}')"
  echo "  said: ${rest#*| }"
}

settings ""
report "JPEG 18000 x 18000, 1,500 empty scans" "$(five "$WORK/jpeg")" "$(five "$WORK/small-jpeg")"
report "HEIC grid of 140 x 140 tiles" "$(five "$WORK/grid")" "$(five "$WORK/tile")"
report "exclusion *a*a*a*a*a*a*a*a*b, 200-character name" \
  "$(five "$WORK/glob" --exclude='*a*a*a*a*a*a*a*a*b')" "$(five "$WORK/glob")"

# The start with each settings file: a show of one picture to its end.
start() {
  settings "$1"
  for _ in 1 2 3 4 5; do
    local t0
    t0=$(now)
    show --quit-after=1 2>/dev/null
    ms "$t0" "$(now)"
  done | median
}
large=$(start ini-large.ini)
small=$(start ini-small.ini)
echo "16 MB Pivora.INI, one picture: $large ms; two-line file $small ms;" \
  "ratio $(awk -v a="$large" -v b="$small" 'BEGIN {printf "%.1f", a / b}')"

# Whether process $1 catches SIGTERM (bit 15 of SigCgt).
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && [ $((0x$mask & 0x4000)) -ne 0 ]
}

# SIGTERM to the end: after the handlers are up ($1 = settings file), or
# $2 seconds into a show of folder $3.
terminated() {
  settings "$1"
  "$PIVORA" --backend=headless --size=64x48 --quit-after=1000 ${3:+--root-directory="$3"} /s 2>/dev/null &
  PID=$!
  if [ -z "$2" ]; then
    until catches_term "$PID"; do kill -0 "$PID" || return 1; done
  else
    sleep "$2"
  fi
  local t0
  t0=$(now)
  kill -TERM "$PID"
  wait "$PID" || true
  PID=""
  ms "$t0" "$(now)"
}
five_terms() { for _ in 1 2 3 4 5; do terminated "$@"; done | median; }
large=$(five_terms ini-large.ini "")
small=$(five_terms ini-small.ini "")
echo "SIGTERM as the 16 MB Pivora.INI is read, to the end: $large ms; two-line file $small ms"
heic=$(five_terms "" 0.7 "$WORK/big-heic")
jpeg=$(five_terms "" 0.7 "$WORK/big-jpeg")
echo "SIGTERM 0.7 s into an 8000 x 6000 decode, to the end: HEIC $heic ms; JPEG $jpeg ms;" \
  "ratio $(awk -v a="$heic" -v b="$jpeg" 'BEGIN {printf "%.1f", a / (b > 0 ? b : 1)}')"
