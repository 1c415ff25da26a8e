#!/usr/bin/env bash
# The wayland host waiting, under a headless sway with one 1920x1080 output
# (as an ordinary user made here when run as root): a show of one 4000x3000
# photo with DelayTime 30; processor time and wake-ups over 20 s after a
# settle, for the supervisor and the output's show, beside the headless
# backend's show of the same size measured in the same run as the yardstick;
# the peak memory; the time from a pointer move to the show's end; then
# wayland_bench (a frame presented) in the same session. SCALE=1.5 gives the
# output that scale (the buffers stay at its 1920x1080 pixels).
# Usage: [SCALE=N] bench/wayland_idle.sh path/to/pivora path/to/virtual_pointer [path/to/wayland_bench]
set -eu
PIVORA=$(readlink -f "$1")
POINTER=$(readlink -f "$2")
BENCH=${3:+$(readlink -f "$3")}
MEASURED=20
WORK=$(mktemp -d /tmp/pivora-wlidle-XXXXXX)
chmod 755 "$WORK"
USER_NAME="" AS_USER=() SWAY_PID="" SHOW="" POINTER_PID=""
cleanup() {
  exec 7>&- 2>/dev/null || true
  [ -n "$SHOW" ] && kill "$SHOW" 2>/dev/null
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "$USER_NAME" ] && userdel "$USER_NAME" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/home/pivora" "$WORK/pictures" "$WORK/run" "$WORK/bin"
cp "$PIVORA" "$POINTER" ${BENCH:+"$BENCH"} "$WORK/bin/"
convert -size 4000x3000 plasma:fractal -quality 90 "$WORK/pictures/photo.jpg"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nFullResolution=%s\r\n' "$WORK/pictures" \
  "${FULL_RESOLUTION:-0}" >"$WORK/home/pivora/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$WORK/home/pivora/REG.DAT"
printf 'xwayland disable\noutput HEADLESS-1 mode 1920x1080 scale %s\n' "${SCALE:-1}" >"$WORK/sway.conf"
if [ "$(id -u)" -eq 0 ]; then
  USER_NAME=pivora-bench-$$
  useradd --no-create-home --home-dir "$WORK/home" --shell /bin/sh "$USER_NAME"
  AS_USER=(runuser -u "$USER_NAME" --)
fi
chmod -R a+rX "$WORK"
chmod 700 "$WORK/run"
[ -n "$USER_NAME" ] && chown -R "$USER_NAME" "$WORK/home" "$WORK/run"
"${AS_USER[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
for _ in $(seq 100); do
  SOCK=$(ls "$WORK"/run/sway-ipc.*.sock 2>/dev/null | head -1) && [ -n "$SOCK" ] && break
  sleep 0.1
done
SWAY_PID=${SOCK%.sock} SWAY_PID=${SWAY_PID##*.}
sleep 0.5
WAYLAND=$(cd "$WORK/run" && ls wayland-? | head -1)
session() {
  "${AS_USER[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" PIVORA_HOME="$WORK/home/pivora" \
    XDG_RUNTIME_DIR="$WORK/run" WAYLAND_DISPLAY="$WAYLAND" "$@"
}
mkfifo "$WORK/run/pointer"
[ -n "$USER_NAME" ] && chown "$USER_NAME" "$WORK/run/pointer"
session "$WORK/bin/virtual_pointer" <"$WORK/run/pointer" &
exec 7>"$WORK/run/pointer"
HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { awk '{n += $3} END {print n}' /proc/$1/task/*/schedstat; }
# Processor ticks and switches of the given processes over the measured time.
measure() {
  local label=$1 pids=$2 t0=0 s0=0 t1=0 s1=0 p
  for p in $pids; do t0=$((t0 + $(ticks "$p"))) s0=$((s0 + $(switches "$p"))); done
  sleep "$MEASURED"
  for p in $pids; do t1=$((t1 + $(ticks "$p"))) s1=$((s1 + $(switches "$p"))); done
  awk -v l="$label" -v t=$((t1 - t0)) -v hz="$HZ" -v s="$MEASURED" -v w=$((s1 - s0)) \
    'BEGIN { printf "%-22s %.2f s of processor time in %d s = %.2f%% of one core, %.2f wake-ups a second\n", l, t / hz, s, 100 * t / hz / s, w / s }'
}
shows() { pgrep -f "^$WORK/bin/pivora" | sort -n; }

# The yardstick: the headless backend's waiting show of the same size.
session "$WORK/bin/pivora" --backend=headless --size=1920x1080 /s &
SHOW=$!
sleep 3
measure "headless (yardstick)" "$(shows)"
for p in $(shows); do kill "$p"; done
wait "$SHOW" 2>/dev/null || true

session "$WORK/bin/pivora" /s &
SHOW=$!
sleep 3
PIDS=$(shows)
SUPERVISOR=$(echo "$PIDS" | head -1) CHILD=$(echo "$PIDS" | tail -1)
measure "wayland, supervisor" "$SUPERVISOR" &
measure "wayland, output's show" "$CHILD"
wait %% 2>/dev/null || true
echo "wayland peak memory (VmHWM): show $(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' /proc/$CHILD/status)," \
  "supervisor $(awk '/VmHWM/ {printf "%.1f MB", $2 / 1024}' /proc/$SUPERVISOR/status)"
# Pointer move to exit, three shows: the pointer placed first, then a move
# written to the helper; from then to the end of the supervisor (its parent
# waits).
LATENCIES=""
for round in 1 2 3; do
  if [ "$round" -gt 1 ]; then
    session "$WORK/bin/pivora" /s &
    SHOW=$!
    sleep 3
  fi
  echo "move 2 0" >&7
  sleep 1
  START=$(date +%s%N)
  echo "move 20 0" >&7
  wait "$SHOW" || true
  END=$(date +%s%N)
  SHOW=""
  LATENCIES="$LATENCIES $(( (END - START) / 1000000 ))"
done
echo "wayland pointer move to exit (ms):$LATENCIES; load average $(cut -d' ' -f1 /proc/loadavg)"
if [ -n "$BENCH" ]; then
  session "$WORK/bin/wayland_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
