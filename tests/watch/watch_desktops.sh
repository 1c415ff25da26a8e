#!/usr/bin/env bash
# pivora --watch under the desktops' own compositors, where they are
# installed, each as an ordinary user with a private session bus:
#   kwin_wayland --virtual (KWin 5.27: ext-idle-notify-v1);
#   mutter --headless --virtual-monitor (GNOME: org.gnome.Mutter.IdleMonitor
#   on the session bus, no Wayland idle protocol).
# In each the show must start after the idle time. Exit 77 (skip), naming
# why, when neither compositor is installed or none could start; a
# compositor missing beside one that ran is named in the output.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PIVORA=$(readlink -f "$1")
TOOLS=(dbus-daemon)
KWIN=$(command -v kwin_wayland || true)
MUTTER=$(command -v mutter || true)
if [ -z "$KWIN" ] && [ -z "$MUTTER" ]; then
  echo "SKIP: neither kwin_wayland nor mutter is installed (the project does not install them)"
  exit 77
fi
CLEANUP_EXTRA='pkill -TERM -f "^$WORK/bin/pivora" 2>/dev/null'
. "$(dirname "$0")/../support/compositor_session.sh"
cp "$PIVORA" "$(dirname "$PIVORA")/pivora-watch" "$WORK/bin/"
PIVORA=$WORK/bin/pivora
chmod -R a+rX "$WORK"
FAILED=0 RAN=0
fail() { echo "FAIL: $*"; FAILED=1; }
shows() { pgrep -f "^$PIVORA /s" | wc -l; }
show_on() { [ "$(shows)" -ge 1 ]; }

# run_under NAME SOURCE COMMAND...: the compositor's socket is wayland-pivora.
run_under() {
  local name=$1 source=$2
  shift 2
  RUNTIME=$(mktemp -d "$WORK/run-XXXXXX")
  chmod 700 "$RUNTIME"
  give_user "$RUNTIME"
  WAYLAND="" SWAYSOCK=""
  start_session_bus || { fail "$name: no session bus"; return; }
  in_session "$@" >"$RUNTIME.log" 2>&1 &
  if ! until_true 100 test -S "$RUNTIME/wayland-pivora"; then
    echo "$name could not start here: $(tail -3 "$RUNTIME.log")"
    return
  fi
  RAN=1
  WAYLAND=wayland-pivora
  ( in_session "$PIVORA" --watch --idle-seconds=2 >"$RUNTIME.watch" 2>&1 ) &
  until_true 50 grep -q "watching ($source)" "$RUNTIME.watch" || fail "$name: not $source: $(cat "$RUNTIME.watch")"
  until_true 100 show_on || fail "$name: no show after the idle time"
  pkill -TERM -f "^$PIVORA --watch"
  until_true 50 eval '[ "$(shows)" -eq 0 ]' || fail "$name: the show outlived the watcher"
}

if [ -n "$KWIN" ]; then
  run_under kwin_wayland ext-idle-notify-v1 "$KWIN" --virtual --no-lockscreen --socket wayland-pivora --width 640 --height 480
else
  echo "kwin_wayland is not installed"
fi
if [ -n "$MUTTER" ]; then
  run_under mutter org.gnome.Mutter.IdleMonitor "$MUTTER" --headless --wayland --no-x11 \
    --virtual-monitor 640x480 --wayland-display wayland-pivora
else
  echo "mutter is not installed"
fi
[ "$RAN" -eq 0 ] && { echo "SKIP: no desktop compositor could start here"; exit 77; }
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
