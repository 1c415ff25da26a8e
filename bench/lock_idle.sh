#!/usr/bin/env bash
# The screen lock under a headless sway 1.8.1 with one 1280x720 output (as an
# ordinary user made here when run as root), PAM through pam_wrapper:
#   - processor time over 20 s of the locked session with one waiting
#     picture (DelayTime 30), pivora-lock and its picture child together,
#     beside Debian's swaylock idling on the same sway as the yardstick;
#   - key to dot: from the key's arrival at the lock to its field's commit
#     (WAYLAND_DEBUG timestamps), against one frame at 60 Hz (16.7 ms);
#   - password to unlocked: from Return's arrival to unlock_and_destroy.
# Usage: bench/lock_idle.sh path/to/pivora path/to/pivora-lock
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
. "$HERE/tests/support/sway_session.sh"
. "$HERE/tests/lock/lock_steps.sh"
MEASURED=${MEASURED:-20}
lock_tools_present || exit 77
command -v swaylock >/dev/null || { echo "swaylock is missing"; exit 77; }
SWAY_BIN=$("$HERE/../shared/compositors/build-sway.sh" 2>/dev/null || "$HERE/../../shared/compositors/build-sway.sh") || exit 77
session_init pivora-lockbench || exit 1
trap session_cleanup EXIT
lock_setup "$1" "$2"
sway_start "$SWAY_BIN" "$WORK/sway.conf" || exit 1
sway_msg output HEADLESS-1 mode 1280x720 position 0 0
HZ=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
measure() {
  local label=$1 pids=$2 t0=0 t1=0 p
  for p in $pids; do t0=$((t0 + $(ticks "$p"))); done
  sleep "$MEASURED"
  for p in $pids; do t1=$((t1 + $(ticks "$p"))); done
  awk -v l="$label" -v t=$((t1 - t0)) -v hz="$HZ" -v s="$MEASURED" \
    'BEGIN { printf "%-28s %.2f s of processor time in %d s = %.2f%% of one core\n", l, t / hz, s, 100 * t / hz / s }'
}

# The yardstick: swaylock, idle on the same sway; killed, it leaves the
# session locked for ours to take over.
( EXTRA_ENV=$LOCK_ENV in_session swaylock -c 203040 >/dev/null 2>&1 ) &
until_true eval 'pgrep -x swaylock >/dev/null'
sleep 3
measure "swaylock (yardstick)" "$(pgrep -x swaylock | tr "\n" " ")"
pkill -KILL -x swaylock

LOCK_EXTRA_ENV=WAYLAND_DEBUG=1 start_lock
until_true locked_with_picture HEADLESS-1 || { echo "the lock did not come up"; exit 1; }
sleep 3
measure "pivora-lock + child" "$(pgrep -f "^$WORK/bin/pivora")"
measure "pivora-lock alone" "$(pgrep -f "^$WORK/bin/pivora-lock")"

# Key to dot: ten keys, then the right password.
type_keys -d 50 abcdefghij -k Escape
type_keys "$PASSWORD" -k Return
[ "$(lock_status)" = 0 ] || echo "the lock did not end with status 0"
# The debug log: "[ms] event" lines; each key press, then our next commit
# of the field's surface (the subsurface is the second surface made). The
# last press is Return, which ends in unlock_and_destroy.
awk '
  /wl_compositor@[0-9]+\.create_surface/ { n++; if (n == 2) { match($0, /wl_surface@[0-9]+/); field = substr($0, RSTART, RLENGTH) } }
  match($0, /^\[ *[0-9.]+\]/) { t = substr($0, RSTART + 1, RLENGTH - 2) + 0 }
  /wl_keyboard@[0-9]+\.key\(/ && /, 1\)$/ { pressed = t; last = t }
  field != "" && index($0, field ".commit()") && pressed > 0 { d[k++] = t - pressed; pressed = 0 }
  /unlock_and_destroy/ { unlock = t }
  END {
    for (i = 0; i < k - 1; i++) { sum += d[i]; if (d[i] > worst) worst = d[i] }
    if (k > 1) printf "key to dot: %d keys, mean %.2f ms, worst %.2f ms; against 16.7 ms: %.3f\n", k - 1, sum / (k - 1), worst, sum / (k - 1) / 16.7
    if (unlock) printf "Return to unlock_and_destroy (PAM included): %.2f ms\n", unlock - last
  }' "$WORK/lock.log"
