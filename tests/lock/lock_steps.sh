# Sourced by the lock tests and benchmarks, after tests/support/sway_session.sh:
# the programs and pictures of a run, PAM through pam_wrapper and pam_matrix
# (the password of the session user is in $PASSWORD), and the checks of what
# the screen shows.
MAGENTA='#FF00FF' GREEN='#00C000' YELLOW='#FFFF00' RED='#FF0000' PLAIN='#1E2A36' WRONG_TEXT='#FF8080'
PASSWORD='Right Horse 7'
PAM_DIR=/usr/lib/x86_64-linux-gnu/pam_wrapper
[ -d "$PAM_DIR" ] || PAM_DIR=$(dirname "$(find /usr/lib* -name pam_matrix.so 2>/dev/null | head -1)")
FAILED=0
LOCK_COMMAND=()
fail() { echo "FAIL: $*"; FAILED=1; }
# Types with wtype: it waits for its new keyboard to reach the lock, and
# waits again before it goes, since sway may drop the last key of a virtual
# keyboard that goes at once.
type_keys() { in_session wtype -s 300 "$@" -s 300; }
sway_msg() { in_session swaymsg "$@" >/dev/null || fail "swaymsg $*"; }

lock_tools_present() {
  local tool
  local tools=(swaymsg grim wtype convert swaybg pgrep)
  [ "$(id -u)" -eq 0 ] && tools+=(useradd userdel runuser)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; return 1; }
  done
  [ -f "$PAM_DIR/pam_matrix.so" ] && ldconfig -p | grep -q libpam_wrapper.so ||
    { echo "SKIP: pam_wrapper (libpam-wrapper) is not installed"; return 1; }
}

# The start of a lock test: the tools, sway 1.8.1 from BUILD_SWAY (in
# SWAY_BIN) and the run's session (session_init NAME); the status to exit
# with (77 skip, 1) when one is missing.
lock_test_start() {
  lock_tools_present || return 77
  SWAY_BIN=$("$BUILD_SWAY") || { echo "SKIP: sway 1.8.1 could not be built"; return 77; }
  session_init "$1" || return 1
}

# A settings home showing the pictures of a folder.
make_home() {
  mkdir -p "$1" "$2"
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\nFullResolution=0\r\n' "$2" >"$1/Pivora.INI"
  printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$1/REG.DAT"
}

# lock_setup PIVORA LOCK [PICTURE_PROGRAM]: the programs, readable by the
# user, a green picture for the lock, a yellow one for the test client.
lock_setup() {
  mkdir -p "$WORK/bin" "$WORK/client" "$WORK/pam"
  cp "$1" "$WORK/bin/pivora"
  cp "$2" "$WORK/bin/pivora-lock"
  cp "$1" "$WORK/client/show"
  make_home "$WORK/home/lock" "$WORK/pictures"
  make_home "$WORK/home/client" "$WORK/client-pictures"
  convert -size 160x90 "xc:$GREEN" "BMP3:$WORK/pictures/green.bmp"
  convert -size 160x90 "xc:$YELLOW" "BMP3:$WORK/client-pictures/yellow.bmp"
  PIVORA_HOME=$WORK/home/lock
  printf '%s:%s:pivora\n' "$SESSION_USER" "$PASSWORD" >"$WORK/pam/passdb"
  printf 'auth required %s/pam_matrix.so passdb=%s\naccount required %s/pam_matrix.so passdb=%s\n' \
    "$PAM_DIR" "$WORK/pam/passdb" "$PAM_DIR" "$WORK/pam/passdb" >"$WORK/pam/pivora"
  # pam_wrapper loads libpam with RTLD_DEEPBIND unless told not to, which the
  # sanitizers cannot run beside (pam_wrapper 1.1.4 reads the UID_ name).
  LOCK_ENV="PAM_WRAPPER=1 PAM_WRAPPER_SERVICE_DIR=$WORK/pam PAM_WRAPPER_DISABLE_DEEPBIND=1 UID_WRAPPER_DISABLE_DEEPBIND=1 LD_PRELOAD=libpam_wrapper.so"
  printf 'xwayland disable\nexec swaybg -c "%s"\n' "$MAGENTA" >"$WORK/sway.conf"
  chmod -R a+rX "$WORK"
  [ -n "$USER_NAME" ] && chown -R "$USER_NAME" "$WORK/home"
  : >"$WORK/saw-desktop"
  : >"$WORK/saw-client"
}

# Waits (a hang guard of 20 s) until the command succeeds.
until_true() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The colours of an output now, in LOOK; while a lock runs, every look that
# shows the desktop or the test client is written down.
look() {
  LOOK=$(colours "$1")
  if [ -n "${LOCK_UP:-}" ]; then
    grep -qx "$MAGENTA" <<<"$LOOK" && echo "$1 magenta while locked" >>"$WORK/saw-desktop"
    grep -qx "$YELLOW" <<<"$LOOK" && echo "$1 yellow while locked" >>"$WORK/saw-client"
  fi
  [ -n "$LOOK" ]
}
has() { grep -qx "$1" <<<"$LOOK"; }
shows_colour() { look "$1" && has "$2"; }
# The plain colour and no picture (the field may be over it).
shows_plain() { look "$1" && has "$PLAIN" && ! has "$GREEN"; }
no_desktop() { look "$1" && ! has "$MAGENTA" && ! has "$YELLOW"; }
# Once the lock was seen up, every look is watched for the desktop.
locked_with_picture() {
  look "$1" && has "$GREEN" && ! has "$MAGENTA" && ! has "$YELLOW" && LOCK_UP=1
}
desktop_back() { look "$1" && ! has "$GREEN" && ! has "$PLAIN" && { has "$MAGENTA" || has "$YELLOW"; }; }
output_gone() { ! in_session swaymsg -t get_outputs | grep -q "\"$1\""; }

# The lock as LOCK_COMMAND says (default: pivora --lock), in the background.
start_lock() {
  rm -f "$WORK/lock.status"
  [ ${#LOCK_COMMAND[@]} -eq 0 ] && LOCK_COMMAND=("$WORK/bin/pivora" --lock)
  ( EXTRA_ENV="$LOCK_ENV ${LOCK_EXTRA_ENV:-}" in_session "${LOCK_COMMAND[@]}" >>"$WORK/lock.log" 2>&1
    echo $? >"$WORK/lock.status" ) &
}
lock_ended() { [ -s "$WORK/lock.status" ]; }
lock_alive() { ! lock_ended && pgrep -f "^$WORK/bin/pivora-lock" >/dev/null; }
# The lock's exit status, "hung" after LOCK_WAIT tenths of a second (20 s).
lock_status() {
  local _
  for _ in $(seq "${LOCK_WAIT:-200}"); do lock_ended && { cat "$WORK/lock.status"; return; }; sleep 0.1; done
  echo hung
}
none_left() { until_true eval '[ -z "$(pgrep -f "^$WORK/bin/pivora")" ]'; }

# A show of the yellow picture in fullscreen windows, which any key ends.
# (Not on the overlay layer: sway 1.8.1 hands the keyboard to an overlay
# surface with exclusive keyboard mapped while locked, whatever the locker.)
start_client() {
  ( PIVORA_HOME=$WORK/home/client in_session "$WORK/client/show" --backend=wayland --no-layer-shell /s \
      >"$WORK/client.log" 2>&1
    echo $? >"$WORK/client.status" ) &
  CLIENT=$!
  until_true eval '[ "$(pgrep -f "^$WORK/client/show" | wc -l)" -ge 2 ]' || fail "the test client did not start"
}
client_alive() { [ ! -s "$WORK/client.status" ] && pgrep -f "^$WORK/client/show" >/dev/null; }

lock_finish() {
  pkill -KILL -f "^$WORK/client/show" 2>/dev/null
  # The sanitizer build's reports, of the lock or of its children.
  grep -q "Sanitizer\|runtime error:" "$WORK/lock.log" 2>/dev/null && fail "a sanitizer reported on the lock's side"
  if [ "$FAILED" -ne 0 ]; then
    echo "--- lock log"; cat "$WORK/lock.log" 2>/dev/null
    [ -s "$WORK/client.log" ] && { echo "--- test client log"; cat "$WORK/client.log"; }
    echo "--- sway log"; tail -20 "$RUNTIME.log" 2>/dev/null
  fi
  [ "$FAILED" -eq 0 ] && echo "PASS"
  exit "$FAILED"
}
