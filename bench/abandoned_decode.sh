#!/usr/bin/env bash
# An sdl show on a private Xvfb (1024x768) of one 8000x6000 picture, a
# red-blue gradient: HEIC (heif-enc -q 60, decoded on a worker) and, as the
# yardstick, the same picture as JPEG (a reader that polls between rows).
# 0.7 s after the window maps, four mouse moves, or a SIGTERM; the figures
# are the times from then until the window is gone and until the process has
# ended, and the time the HEIC decode takes alone (headless). Medians of 5.
# Usage: bench/abandoned_decode.sh [path/to/pivora]
set -eu
PIVORA=$(readlink -f "${1:-build/src/pivora}")
HERE=$(dirname "$(readlink -f "$0")")
WORK=$(mktemp -d /tmp/pivora-abandon-XXXXXX)
PID=""
XVFB=""
trap '[ -n "$PID" ] && kill -KILL $PID 2>/dev/null; [ -n "$XVFB" ] && kill $XVFB 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home" "$WORK/heic" "$WORK/jpeg" "$WORK/run"
convert -size 8000x6000 gradient:red-blue "$WORK/gradient.png"
heif-enc -q 60 "$WORK/gradient.png" -o "$WORK/heic/gradient.heic" >/dev/null
convert "$WORK/gradient.png" -quality 90 "$WORK/jpeg/gradient.jpg"
cd "$WORK/run"
export PIVORA_HOME=$WORK/home

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "decode alone (headless, HEIC): $(for _ in 1 2 3 4 5; do
  t0=$(now); "$PIVORA" --backend=headless --quit-after=1 --root-directory="$WORK/heic" /s 2>/dev/null; ms "$t0" "$(now)"
done | median) ms"

. "$HERE/../tests/support/x_server.sh"
start_x_server "$WORK/xvfb.log" Xvfb -screen 0 1024x768x24 -nolisten tcp
XVFB=$X_SERVER_PID
export DISPLAY=$X_SERVER_DISPLAY
wait_for_x_input "$WORK/xvfb.log"

# One show of folder $1 ended by $2 (move or TERM): "window-gone process-gone" in ms.
trial() {
  xdotool mousemove 500 400
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$1" >"$PIVORA_HOME/Pivora.INI"
  "$PIVORA" --backend=sdl /s 2>/dev/null &
  PID=$!
  until xdotool search --onlyvisible --name '^Pivora$' >/dev/null 2>&1; do sleep 0.01; done
  sleep 0.7
  local t0 gone=""
  t0=$(now)
  if [ "$2" = move ]; then
    for i in 1 2 3 4; do xdotool mousemove $((500 + 20 * i)) 400; done
  else
    kill -TERM "$PID"
  fi
  while kill -0 "$PID" 2>/dev/null; do
    [ -z "$gone" ] && ! xdotool search --onlyvisible --name '^Pivora$' >/dev/null 2>&1 && gone=$(now)
    sleep 0.005
  done
  local ended
  ended=$(now)
  wait "$PID" || true
  PID=""
  echo "$(ms "$t0" "${gone:-$ended}") $(ms "$t0" "$ended")"
}

for folder in heic jpeg; do
  for how in move TERM; do
    results=$(for _ in 1 2 3 4 5; do trial "$WORK/$folder" "$how"; done)
    echo "$folder, $how: window gone $(echo "$results" | cut -d' ' -f1 | median) ms," \
      "process ended $(echo "$results" | cut -d' ' -f2 | median) ms"
  done
done
