#!/usr/bin/env bash
# Clips in the show, side by side with their yardsticks in one run:
# - processor time of a 1080p H.264 clip at 30 fps (10 s) shown on a
#   1920x1080 headless screen, against `ffmpeg -i clip -vf scale=1920:1080
#   -f null -` on the same clip (the median of three runs each);
# - peak memory of a 4K HEVC clip shown on a 3840x2160 headless screen (one
#   without B-frames, as phones record, and one with them), against the show
#   of two 4K photos on it, with ffmpeg's own decode of each for scale;
# - under a private Xvfb of 3840x2160, the time from a mouse move during the
#   4K clip to the program's exit (three times), and during a 4K photo's show.
# Usage: bench/clip_show.sh [path/to/pivora]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
HERE=$(dirname "$(readlink -f "$0")")
WORK=$(mktemp -d /tmp/pivora-clip-bench-XXXXXX)
PID=""
XVFB=""
trap '[ -n "$PID" ] && kill $PID 2>/dev/null; [ -n "$XVFB" ] && kill $XVFB 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/hd" "$WORK/uhd" "$WORK/photos" "$WORK/run"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/REG.DAT"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=s=1920x1080:r=30:d=10 -c:v libx264 -preset veryfast \
  -pix_fmt yuv420p "$WORK/hd/clip.mp4"
mkdir -p "$WORK/uhd-b"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=s=3840x2160:r=30:d=6 -c:v libx265 -preset ultrafast \
  -x265-params log-level=none:bframes=0 -pix_fmt yuv420p -tag:v hvc1 "$WORK/uhd/clip.mov"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=s=3840x2160:r=30:d=6 -c:v libx265 -preset ultrafast \
  -x265-params log-level=none -pix_fmt yuv420p -tag:v hvc1 "$WORK/uhd-b/clip.mov"
convert -size 3840x2160 plasma:fractal -quality 90 "$WORK/photos/a.jpg"
convert -size 3840x2160 gradient:red-blue -quality 90 "$WORK/photos/b.jpg"
cd "$WORK/run"

show() {  # folder, then launcher options: runs the show there, prints "user+sys peak-KB"
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=0\r\n' "$1" >"$WORK/home/Pivora.INI"
  shift
  PIVORA_HOME=$WORK/home /usr/bin/time -f '%U %S %M' -o "$WORK/time" "$PIVORA" --backend=headless "$@" /s
  awk '{printf "%.2f %d\n", $1 + $2, $3}' "$WORK/time"
}
median() { sort -n | sed -n 2p; }

for _ in 1 2 3; do
  /usr/bin/time -f '%U %S' -o "$WORK/time" ffmpeg -hide_banner -loglevel error -i "$WORK/hd/clip.mp4" \
    -vf scale=1920:1080 -f null -
  awk '{printf "%.2f\n", $1 + $2}' "$WORK/time"
done | median >"$WORK/ffmpeg"
for _ in 1 2 3; do show "$WORK/hd" --size=1920x1080 --videos --quit-after=1 | cut -d' ' -f1; done | median >"$WORK/ours"
awk -v f="$(cat "$WORK/ffmpeg")" -v o="$(cat "$WORK/ours")" \
  'BEGIN { printf "1080p H.264 30 fps, 10 s: show %.2f s of processor time, ffmpeg %.2f s: %.2fx\n", o, f, o / f }'

still=$(show "$WORK/photos" --size=3840x2160 --quit-after=2 | cut -d' ' -f2)
for kind in uhd uhd-b; do
  clip=$(show "$WORK/$kind" --size=3840x2160 --videos --quit-after=1 | cut -d' ' -f2)
  /usr/bin/time -f '%M' -o "$WORK/time" ffmpeg -hide_banner -loglevel error -threads 2 -i "$WORK/$kind/clip.mov" -f null -
  awk -v k="$kind" -v s="$still" -v c="$clip" -v f="$(cat "$WORK/time")" \
    'BEGIN { printf "4K HEVC clip (%s) on a 4K screen: peak %.0f MB; two 4K photos: %.0f MB; %+.0f MB (ffmpeg -f null: %.0f MB)\n", k == "uhd" ? "no B-frames" : "B-frames", c / 1024, s / 1024, (c - s) / 1024, f / 1024 }'
done

. "$HERE/../tests/support/x_server.sh"
start_x_server /dev/null Xvfb -screen 0 3840x2160x24 -nolisten tcp
XVFB=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
x=2000
for run in clip clip clip photos; do
  folder=$WORK/uhd
  [ "$run" = photos ] && folder=$WORK/photos
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=0\r\n' "$folder" >"$WORK/home/Pivora.INI"
  PIVORA_HOME=$WORK/home "$PIVORA" --backend=sdl --videos /s &
  PID=$!
  # The window is up (a move before it would only be its starting point),
  # then the clip plays a while.
  timeout 30 xdotool search --sync --onlyvisible --name '' >/dev/null
  sleep 2
  START=$(date +%s%N)
  # Far from the last run's move, which left the pointer where it is.
  xdotool mousemove $((x = x == 200 ? 2000 : 200)) 300
  MOVED=$(date +%s%N)
  wait $PID || true
  END=$(date +%s%N)
  PID=""
  echo "4K $run under Xvfb: mouse move to exit $(( (END - MOVED) / 1000000 )) ms ($(( (END - START) / 1000000 )) ms with xdotool's start)"
done
