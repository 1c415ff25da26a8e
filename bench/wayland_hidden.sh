#!/usr/bin/env bash
# A Wayland show that is not presented: under the 1.8.1 sway built for tests
# (headless, as an ordinary user made here when run as root), a show of two
# pictures with DelayTime 1 is measured for 10 s while seen and for 10 s
# under swaylock (ext-session-lock: the compositor sends the show no
# frames): processor time of the output's show and its surface commits.
# Usage: bench/wayland_hidden.sh path/to/pivora path/to/virtual_pointer
set -u
PIVORA=$(readlink -f "$1")
POINTER=$(readlink -f "$2")
TOOLS=(swaymsg swaylock)
PROGRAMS=("$PIVORA" "$POINTER") SWAY_KIND=built
# shellcheck source=../tests/wayland/session.sh
. "$(dirname "$0")/../tests/wayland/session.sh"
MEASURED=10
cp "$(dirname "$0")/../samples/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
cp "$(dirname "$0")/../samples/wheel_8bit.bmp" "$WORK/pictures/b.bmp"
chmod a+r "$WORK/pictures/"*
start_sway || { echo "sway did not start"; exit 1; }
new_home hidden
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=1\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
HZ=$(getconf CLK_TCK)
commits() { grep -c "wl_surface@[0-9]*\.commit" "$WORK/show.log"; }
measure() {
  local pid c0 t0
  pid=$(pgrep -f "^$WORK/bin/pivora" | sort -n | tail -1)
  c0=$(commits) t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$MEASURED"
  awk -v l="$1" -v t=$(($(awk '{print $14 + $15}' "/proc/$pid/stat") - t0)) -v hz="$HZ" -v s="$MEASURED" \
    -v c=$(($(commits) - c0)) \
    'BEGIN { printf "%-8s %.2f s of processor time in %d s = %.2f%% of one core, %d commits\n", l, t / hz, s, 100 * t / hz / s, c }'
}
EXTRA_ENV=WAYLAND_DEBUG=1 start_show /s
sleep 3
measure seen
in_session swaylock -c 000000 >/dev/null 2>&1 &
sleep 2
measure locked
