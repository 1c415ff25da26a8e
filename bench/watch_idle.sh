#!/usr/bin/env bash
# The idle watcher under a headless sway 1.8.1 (as an ordinary user with a
# private session bus, through tests/support/compositor_session.sh):
#   1. waiting: processor time, wake-ups and memory of `pivora --watch`
#      over MEASURED seconds (default 60) after a settle, beside the
#      yardstick of tests/watch/idle_client waiting on the same kind of idle
#      notification in the same run;
#   2. idle to first picture: from the moment a second idle notification of
#      the same time fires to the first grim shot of the show's picture, three
#      times, beside the yardstick of `pivora /s` started by hand (start to
#      first picture) in the same run.
# Usage: bench/watch_idle.sh path/to/pivora path/to/idle_client (pivora-watch beside pivora)
set -u
PIVORA=$(readlink -f "$1")
CLIENT=$(readlink -f "$2")
MEASURED=${MEASURED:-60}
TOOLS=(swaymsg grim convert dbus-daemon)
SWAY_BINARY=$("$(dirname "$0")/../../shared/compositors/build-sway.sh" 2>/dev/null ||
              "$(dirname "$0")/../../../shared/compositors/build-sway.sh") || { echo "no sway 1.8.1"; exit 1; }
CLEANUP_EXTRA='pkill -TERM -f "^$WORK/bin/pivora" 2>/dev/null'
. "$(dirname "$0")/../tests/support/compositor_session.sh"
cp "$PIVORA" "$(dirname "$PIVORA")/pivora-watch" "$CLIENT" "$WORK/bin/"
PIVORA=$WORK/bin/pivora CLIENT=$WORK/bin/idle_client
mkdir -p "$WORK/pictures"
convert -size 1920x1080 plasma:fractal -quality 90 "$WORK/pictures/photo.jpg"
printf 'xwayland disable\noutput HEADLESS-1 mode 1280x720\n' >"$WORK/sway.conf"
chmod -R a+rX "$WORK"
PIVORA_HOME=$WORK/home/h
mkdir -p "$PIVORA_HOME"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nFullResolution=0\r\nResumeShow=0\r\n' "$WORK/pictures" \
  >"$PIVORA_HOME/Pivora.INI"
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
give_user "$WORK/home"
start_sway "$SWAY_BINARY" "$WORK/sway.conf" || exit 1
start_session_bus || exit 1

HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
switches() { awk '{n += $3} END {print n}' /proc/$1/task/*/schedstat; }
measure() {  # LABEL PID
  local t0 s0 t1 s1
  t0=$(ticks "$2") s0=$(switches "$2")
  sleep "$MEASURED"
  t1=$(ticks "$2") s1=$(switches "$2")
  awk -v l="$1" -v t=$((t1 - t0)) -v hz="$HZ" -v s="$MEASURED" -v w=$((s1 - s0)) \
    'BEGIN { printf "%-28s %.2f s of processor time in %d s = %.3f%% of one core, %.3f wake-ups a second\n", l, t / hz, s, 100 * t / hz / s, w / s }'
  awk -v l="$1" '/VmRSS|VmHWM|RssAnon|RssFile/ { printf "%-28s %s %.1f MB\n", l, $1, $2 / 1024 }' "/proc/$2/status"
}

# 1. Waiting, beside a bare idle notification of the same time.
mkfifo "$WORK/yard.in"
chmod a+rw "$WORK/yard.in"
in_session "$CLIENT" notify 3600000 <"$WORK/yard.in" >"$WORK/yard.out" 2>&1 &
exec 8>"$WORK/yard.in"
in_session "$PIVORA" --watch --idle-seconds=3600 >"$WORK/watch.log" 2>&1 &
WATCHER=$!
sleep 3
WATCH_PID=$(pgrep -f "^$PIVORA --watch")
YARD_PID=$(pgrep -f "^$CLIENT notify")
measure "watcher, waiting" "$WATCH_PID" &
measure "idle_client (yardstick)" "$YARD_PID"
wait %% 2>/dev/null
kill "$WATCH_PID" 2>/dev/null
exec 8>&-
wait "$WATCHER" 2>/dev/null
WATCHER=""

# 2. Idle to first picture.
in_session grim - | convert png:- -depth 8 rgb:- | md5sum >"$WORK/background"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
first_picture_after() {  # prints the ms from $1 to the first shot that is not the background
  local start=$1 shot
  for _ in $(seq 400); do
    shot=$(in_session grim - 2>/dev/null | convert png:- -depth 8 rgb:- 2>/dev/null | md5sum)
    [ "$shot" != "$(cat "$WORK/background")" ] && { echo $(( $(now_ms) - start )); return; }
  done
  echo "never"
}
end_shows() { pkill -TERM -f "^$PIVORA /s"; for _ in $(seq 50); do pgrep -f "^$PIVORA /s" >/dev/null || break; sleep 0.1; done; }
HAND="" WATCHED=""
for round in 1 2 3; do
  START=$(now_ms)
  in_session "$PIVORA" /s >/dev/null 2>&1 &
  HAND="$HAND $(first_picture_after "$START")"
  end_shows
  mkfifo "$WORK/n$round.in"
  chmod a+rw "$WORK/n$round.in"
  # The second notification and the watcher are made together; the
  # moment it fires is the moment the watcher hears of the idle time.
  ( in_session "$CLIENT" notify 2000 <"$WORK/n$round.in" | while read -r line; do
      [ "$line" = idled ] && now_ms >"$WORK/idled$round"; done ) &
  exec 9>"$WORK/n$round.in"
  in_session "$PIVORA" --watch --idle-seconds=2 >>"$WORK/watch.log" 2>&1 &
  WATCHER=$!
  for _ in $(seq 500); do [ -s "$WORK/idled$round" ] && break; sleep 0.01; done
  WATCHED="$WATCHED $(first_picture_after "$(cat "$WORK/idled$round")")"
  pkill -TERM -f "^$PIVORA --watch"
  wait "$WATCHER" 2>/dev/null
  WATCHER=""
  exec 9>&-
  end_shows
done
echo "pivora /s by hand, start to first picture (ms):$HAND"
echo "pivora --watch, idle to first picture (ms):$WATCHED"
echo "load average $(cut -d' ' -f1 /proc/loadavg)"
