#!/usr/bin/env bash
# The photo frame from outside, as a user would try it: photos made and
# dated with ImageMagick and exiftool, the headless program at 1280 x 720.
# Two portraits in pairs show red in one half and blue in the other in the
# first frame; photos of today's month and day in 2015 and 2019 come before
# one of a month away; the clock draws in a corner of a black screen.
# Exit 77 (skip) without the tools.
set -u
PIVORA=$(readlink -f "$1")
for tool in convert exiftool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
WORK=$(mktemp -d /tmp/pivora-frame-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# show NAME OPTIONS...: a show of $WORK/NAME into $WORK/NAME.frames.
show() {
  local name=$1
  shift
  mkdir -p "$WORK/$name.home" "$WORK/$name.frames"
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=0\r\n' "$WORK/$name" >"$WORK/$name.home/Pivora.INI"
  printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/$name.home/REG.DAT"
  PIVORA_HOME=$WORK/$name.home XDG_CACHE_HOME=$WORK/$name.cache timeout 60 "$PIVORA" --backend=headless \
    --size=1280x720 --frames="$WORK/$name.frames" "$@" /s 2>"$WORK/$name.err" || fail "$name: exit status $?"
}
# The colour of a pixel: red, blue, or r,g,b for anything else (JPEG moves
# a channel by a step or two).
pixel() {
  local rgb
  rgb=$(convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:)
  awk -F, -v c="$rgb" '{ if ($1 > 230 && $2 < 25 && $3 < 25) print "red"; else if ($1 < 25 && $2 < 25 && $3 > 230) print "blue";
                         else print c }' <<<"$rgb"
}

mkdir -p "$WORK/pairs"
convert -size 480x640 xc:red "$WORK/pairs/red.jpg"
convert -size 480x640 xc:blue "$WORK/pairs/blue.jpg"
show pairs --portrait-pairs --quit-after=1
left=$(pixel "$WORK/pairs.frames/0001.png" 320 360)
right=$(pixel "$WORK/pairs.frames/0001.png" 960 360)
case "$left/$right" in
  red/blue | blue/red) ;;
  *) fail "portrait pairs: the halves show $left and $right" ;;
esac

mkdir -p "$WORK/days"
today=$(date +%m:%d)
away=$(date -d '+1 month' +%m:%d)
convert -size 640x480 xc:red "$WORK/days/a.jpg"
convert -size 640x480 xc:lime "$WORK/days/b.jpg"
convert -size 640x480 xc:blue "$WORK/days/c.jpg"
exiftool -q -overwrite_original "-DateTimeOriginal=2015:$today 10:00:00" "$WORK/days/a.jpg"
exiftool -q -overwrite_original "-DateTimeOriginal=2019:$away 10:00:00" "$WORK/days/b.jpg"
exiftool -q -overwrite_original "-DateTimeOriginal=2019:$today 10:00:00" "$WORK/days/c.jpg"
show days --order=on-this-day --quit-after=2
first=$(pixel "$WORK/days.frames/0001.png" 640 360)
second=$(pixel "$WORK/days.frames/0002.png" 640 360)
case "$first/$second" in
  red/blue | blue/red) ;;
  *) fail "on this day: the first two show $first and $second" ;;
esac

mkdir -p "$WORK/clock"
convert -size 1280x720 xc:black "$WORK/clock/black.jpg"
show clock --clock --quit-after=1
corner=$(convert "$WORK/clock.frames/0001.png" -crop 320x180+960+0 -format "%[fx:maxima.r]" info:)
rest=$(convert "$WORK/clock.frames/0001.png" -crop 960x720+0+0 -format "%[fx:maxima.r]" info:)
[ "$corner" = 1 ] || fail "the clock drew nothing in the top right corner"
[ "$rest" = 0 ] || fail "the clock drew outside its corner"

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
