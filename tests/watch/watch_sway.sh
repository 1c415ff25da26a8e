#!/usr/bin/env bash
# pivora --watch under a headless sway that the test starts itself, as an
# ordinary user with a private session bus (tests/support/compositor_session.sh):
#   sway-1.8.1 (ext-idle-notify-v1, from ../shared/compositors/build-sway.sh):
#     1. the show starts after the idle time on both outputs; its own
#        frames do not reset the idle time (a second idle notification
#        fires during the show); a pointer move ends the show, not the
#        watcher; it starts again after the idle time;
#     2. an org.freedesktop.ScreenSaver inhibit held by another process
#        keeps it off; it comes after UnInhibit, and after the holder exits;
#     3. a surface holding zwp_idle_inhibitor_v1 keeps it off; it comes
#        after the surface goes, also after SimulateUserActivity during
#        the inhibitor;
#     4. a second watcher and a second show say so and exit 0;
#     5. wrong idle times, no session, an unreachable compositor: one line
#        and status 2;
#     6. swaylock holds the lock (its password checked by pam_wrapper's
#        pam_matrix): a show started under it takes no key, so the first
#        password typed unlocks swaylock; and so does a lock that comes
#        over a show on screen;
#     7. the compositor killed: the watcher ends within a second.
#   sway-1.7 (Debian's, org_kde_kwin_idle): 1 and 7, with the watcher in
#   pivora's own process (no pivora-watch beside it).
# Exit 77 (skip) when a tool is missing.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
COMPOSITOR=$1
PIVORA=$(readlink -f "$2")
POINTER=$(readlink -f "$3")
CLIENT=$(readlink -f "$4")
SAMPLES=$(readlink -f "$5")
TOOLS=(swaymsg grim convert dbus-daemon gdbus swaylock wtype)
if [ "$COMPOSITOR" = sway-1.8.1 ]; then
  # The shared folder beside the checkout (or beside its worktrees' folder).
  ROOT=$(cd "$(dirname "$0")/../.." && pwd)
  BUILD_SWAY=""
  for shared in "$ROOT/../shared" "$ROOT/../../shared"; do
    [ -x "$shared/compositors/build-sway.sh" ] && BUILD_SWAY=$shared/compositors/build-sway.sh && break
  done
  SWAY_BINARY=$([ -n "$BUILD_SWAY" ] && "$BUILD_SWAY" 2>/dev/null) ||
    { echo "SKIP: sway 1.8.1 cannot be built here (no shared/compositors/build-sway.sh)"; exit 77; }
else
  SWAY_BINARY=$(command -v sway) || { echo "SKIP: sway is not installed"; exit 77; }
fi
CLEANUP_EXTRA='stop_watcher'
. "$(dirname "$0")/../support/compositor_session.sh"

cp "$PIVORA" "$POINTER" "$CLIENT" "$WORK/bin/"
# Under sway 1.8.1 pivora --watch execs pivora-watch, found beside it; under
# sway 1.7 there is none, and it watches in its own process.
[ "$COMPOSITOR" = sway-1.8.1 ] && cp "$(dirname "$PIVORA")/pivora-watch" "$WORK/bin/"
PIVORA=$WORK/bin/pivora POINTER=$WORK/bin/virtual_pointer CLIENT=$WORK/bin/idle_client
mkdir -p "$WORK/pictures"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
printf 'xwayland disable\noutput * bg #203040 solid_color\n' >"$WORK/sway.conf"
chmod -R a+rX "$WORK"
IDLE=2

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
new_home() {
  PIVORA_HOME=$WORK/home/$1
  mkdir -p "$PIVORA_HOME"
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\nFullResolution=0\r\n' "$WORK/pictures" \
    >"$PIVORA_HOME/Pivora.INI"
  printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"
  give_user "$PIVORA_HOME"
}

# The watcher, its shows (the supervisor and one per output) and helpers.
WATCHER=""
start_watcher() {
  ( in_session "$PIVORA" --watch --idle-seconds=$IDLE "$@" >"$WORK/watch.log" 2>&1; echo $? >"$WORK/watch.status" ) &
  WATCHER=$!
  rm -f "$WORK/watch.status"
  until_true 50 grep -q "watching" "$WORK/watch.log" || fail "the watcher did not start: $(cat "$WORK/watch.log")"
}
stop_watcher() {
  [ -z "$WATCHER" ] && return
  pkill -TERM -f "^$PIVORA --watch" 2>/dev/null
  wait "$WATCHER" 2>/dev/null
  WATCHER=""
}
watcher_alive() { [ ! -s "$WORK/watch.status" ]; }
shows() { pgrep -f "^$PIVORA /s" | wc -l; }
show_on() { [ "$(shows)" -eq 3 ]; }
no_show() { [ "$(shows)" -eq 0 ]; }
# Checksum of an output's pixels, and of a headless show of its size.
shot() { in_session grim -o "$1" - 2>/dev/null | convert png:- -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
expected() {
  in_session "$PIVORA" --backend=headless --size="$1" --frames="$PIVORA_HOME/frames-$1" --quit-after=1 --no-resume /s
  convert "$PIVORA_HOME/frames-$1/0001.png" -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
shows_picture() { [ "$(shot "$1")" = "$2" ]; }
# The pointer device stays for the session, as a mouse would.
start_pointer() {
  mkfifo "$RUNTIME.pointer"
  chmod a+r "$RUNTIME.pointer"
  in_session "$POINTER" <"$RUNTIME.pointer" &
  POINTER_PID=$!
  exec 7>"$RUNTIME.pointer"
}
# Three moves of 60 pixels (the first places the pointer on the surface),
# there and back, so that many rounds never pin the pointer to an edge.
pointer_moves() { echo "move 60 0 wait 150 move -60 0 wait 150 move 60 0 wait 150 move -60 0" >&7; }
end_show() {
  pointer_moves
  until_true 50 no_show || fail "$1: the pointer did not end the show"
  watcher_alive || fail "$1: the pointer ended the watcher"
}
# A helper client with its stdin on a fifo of its own; its output in FILE.
start_client() {
  local name=$1
  shift
  mkfifo "$WORK/$name.in"
  chmod a+rw "$WORK/$name.in"
  in_session "$CLIENT" "$@" <"$WORK/$name.in" >"$WORK/$name.out" 2>&1 &
  eval "exec {${name}_fd}>\"\$WORK/$name.in\""
  until_true 50 grep -q ready "$WORK/$name.out" || fail "$name did not start: $(cat "$WORK/$name.out")"
}
say_to() { local fd=${1}_fd; echo "$2" >&"${!fd}"; }
close_client() { local fd=${1}_fd; eval "exec ${!fd}>&-"; rm -f "$WORK/$1.in"; }
# The watcher has seen the idle time pass (it answers how long the session
# has been idle), so its choice of no show is made.
watcher_saw_idle() {
  local answer
  answer=$(in_session gdbus call --session --dest org.freedesktop.ScreenSaver --object-path /ScreenSaver \
    --method org.freedesktop.ScreenSaver.GetSessionIdleTime 2>/dev/null) || return 1
  [ "$answer" != "(uint32 0,)" ]
}

start_sway "$SWAY_BINARY" "$WORK/sway.conf" || { echo "SKIP: $COMPOSITOR did not start"; exit 77; }
start_session_bus || { echo "FAIL: no session bus"; exit 1; }
start_pointer
in_session swaymsg output HEADLESS-1 mode 640x480 position 0 0 >/dev/null
in_session swaymsg create_output >/dev/null
in_session swaymsg output HEADLESS-2 mode 480x360 position 640 0 >/dev/null
new_home watch
BIG=$(expected 640x480)
SMALL=$(expected 480x360)

# 1. Idle: the show on both outputs; its frames leave the idle time alone.
start_watcher
grep -q "$([ "$COMPOSITOR" = sway-1.7 ] && echo org_kde_kwin_idle || echo ext-idle-notify-v1)" "$WORK/watch.log" ||
  fail "idle: not the expected idle source: $(cat "$WORK/watch.log")"
until_true 100 show_on || fail "idle: no show on two outputs after $IDLE s: $(shows) processes"
until_true 100 shows_picture HEADLESS-1 "$BIG" || fail "idle: HEADLESS-1 does not show the first picture"
until_true 100 shows_picture HEADLESS-2 "$SMALL" || fail "idle: HEADLESS-2 does not show the first picture"
if [ "$COMPOSITOR" = sway-1.8.1 ]; then
  start_client second notify 1000
  until_true 50 grep -q idled "$WORK/second.out" || fail "frames: the show's frames reset the idle time"
  grep -q resumed "$WORK/second.out" && fail "frames: the show counted as input"
  close_client second
fi
end_show "idle"
until_true 100 show_on || fail "again: no show after the next idle time"
end_show "again"

if [ "$COMPOSITOR" = sway-1.8.1 ]; then
  # 2. A ScreenSaver inhibit, given back; then one whose holder leaves.
  start_client holder screensaver
  until_true 100 watcher_saw_idle || fail "inhibit: the watcher never saw the idle time pass"
  no_show || fail "inhibit: a show started while an inhibit was held"
  say_to holder uninhibit
  until_true 100 show_on || fail "inhibit: no show after UnInhibit"
  close_client holder
  end_show "uninhibit"
  start_client leaver screensaver
  until_true 100 watcher_saw_idle || fail "inhibit: the watcher never saw the idle time pass (2)"
  no_show || fail "inhibit: a show started while an inhibit was held (2)"
  close_client leaver
  until_true 100 show_on || fail "inhibit: no show after the holder left the bus"
  end_show "holder left"

  # 3. A video player's zwp_idle_inhibitor_v1: the compositor holds idle off.
  # The control notification of the idle time never fires meanwhile. It is
  # made before the inhibitor: sway 1.8.1 never fires a notification made
  # while an inhibitor is held (nor any other until that one goes).
  start_client control notify $((IDLE * 1000))
  start_client player inhibit
  sleep $((IDLE * 2))
  grep -q idled "$WORK/control.out" && fail "idle inhibitor: the compositor said idle"
  no_show || fail "idle inhibitor: a show started while a surface held the inhibitor"
  close_client player
  until_true 100 show_on || fail "idle inhibitor: no show after the surface went"
  close_client control
  end_show "idle inhibitor"
  # SimulateUserActivity while a surface holds the inhibitor: the idle time
  # counts anew, and the show still comes once the surface goes.
  start_client player inhibit
  in_session gdbus call --session --dest org.freedesktop.ScreenSaver --object-path /ScreenSaver \
    --method org.freedesktop.ScreenSaver.SimulateUserActivity >/dev/null || fail "SimulateUserActivity failed"
  close_client player
  until_true 100 show_on || fail "simulated activity: no show after the surface went"

  # 4. One of each per session.
  in_session "$PIVORA" --watch --idle-seconds=1 >"$WORK/second-watch.log" 2>&1
  STATUS=$?
  [ "$STATUS" -eq 0 ] && grep -q "already runs" "$WORK/second-watch.log" ||
    fail "second watcher: status $STATUS: $(cat "$WORK/second-watch.log")"
  until_true 100 show_on || fail "second show: no first show"
  # A guard: should the lock not hold, the second show must not stay.
  in_session timeout 10 "$PIVORA" /s >"$WORK/second-show.log" 2>&1
  STATUS=$?
  [ "$STATUS" -eq 0 ] && grep -q "already runs" "$WORK/second-show.log" ||
    fail "second show: status $STATUS: $(cat "$WORK/second-show.log")"
  show_on || fail "second show: the first show did not stay"
  end_show "second"

  # 5. Wrong input: one line of ours and status 2.
  check_refusal() {
    local what=$1
    shift
    "$@" >"$WORK/refused.log" 2>&1
    local status=$?
    [ "$status" -eq 2 ] || fail "$what: status $status, not 2"
    [ "$(wc -l <"$WORK/refused.log")" -eq 1 ] && grep -q "^pivora: " "$WORK/refused.log" ||
      fail "$what: not one line of ours: $(cat "$WORK/refused.log")"
  }
  check_refusal "idle -1" in_session "$PIVORA" --watch --idle-seconds=-1
  check_refusal "idle abc" in_session "$PIVORA" --watch --idle-seconds=abc
  printf '[Pivora]\r\nStartAfterMinutes=abc\r\n' >"$PIVORA_HOME/Pivora.INI"
  check_refusal "StartAfterMinutes abc" in_session "$PIVORA" --watch
  new_home watch
  check_refusal "no session" in_session env -u WAYLAND_DISPLAY "$PIVORA" --watch
  check_refusal "unreachable compositor" in_session env WAYLAND_DISPLAY=nowhere-0 "$PIVORA" --watch
fi

# 6. swaylock holds the lock while the watcher starts a show. The show is
# not drawn under the lock, so it never takes the keyboard.
PAM_MATRIX=$(ls /usr/lib/*/pam_wrapper/pam_matrix.so 2>/dev/null | head -1)
if [ "$COMPOSITOR" = sway-1.8.1 ] && [ -n "$PAM_MATRIX" ]; then
  mkdir -p "$WORK/pam"
  printf '%s:Open Sesame:swaylock\n' "${USER_NAME:-$(id -un)}" >"$WORK/pam/passdb"
  printf 'auth required %s passdb=%s\naccount required %s passdb=%s\n' \
    "$PAM_MATRIX" "$WORK/pam/passdb" "$PAM_MATRIX" "$WORK/pam/passdb" >"$WORK/pam/swaylock"
  chmod -R a+rX "$WORK/pam"
  lock_and_unlock() {
    rm -f "$WORK/swaylock.status"
    ( EXTRA_ENV="LD_PRELOAD=libpam_wrapper.so PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=$WORK/pam" \
        in_session swaylock -c 000000 >"$WORK/swaylock.log" 2>&1; echo $? >"$WORK/swaylock.status" ) &
    until_true 50 pgrep -u "${USER_NAME:-$(id -un)}" -x swaylock >/dev/null || fail "$1: swaylock did not start"
    until_true 100 show_on || fail "$1: no show"
    # swaylock has locked once its surface is drawn: the screen is black.
    until_true 50 eval '[ "$(shot HEADLESS-1)" = "$BLACK" ]' || fail "$1: swaylock does not cover HEADLESS-1"
    in_session wtype -s 300 'Open Sesame' -k Return
    until_true 50 test -s "$WORK/swaylock.status" || fail "$1: the first password typed did not unlock swaylock"
    [ "$(cat "$WORK/swaylock.status" 2>/dev/null)" = 0 ] || fail "$1: swaylock status $(cat "$WORK/swaylock.status")"
    end_show "$1"
  }
  BLACK=$(convert -size 640x480 xc:black -depth 8 rgb:- | md5sum | cut -d' ' -f1)
  lock_and_unlock "show under swaylock"
  until_true 100 show_on || fail "lock over a show: no show"
  until_true 100 shows_picture HEADLESS-1 "$BIG" || fail "lock over a show: no picture"
  lock_and_unlock "lock over a show"
elif [ "$COMPOSITOR" = sway-1.8.1 ]; then
  echo "swaylock case skipped: libpam-wrapper is not installed"
fi

# 7. The compositor goes away under the waiting watcher.
exec 7>&-
kill -KILL "$SWAY_PID"
wait "$SWAY" 2>/dev/null
SWAY="" SWAY_PID=""
until_true 10 test -s "$WORK/watch.status" || fail "compositor killed: the watcher did not end within 1 s"
until_true 50 test -s "$WORK/watch.status"
[ "$(cat "$WORK/watch.status" 2>/dev/null)" = 1 ] || fail "compositor killed: status $(cat "$WORK/watch.status" 2>/dev/null)"
grep -q "went away" "$WORK/watch.log" || fail "compositor killed: no line says why"
WATCHER=""

if [ "$FAILED" -ne 0 ]; then
  echo "--- watcher's log"; cat "$WORK/watch.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
