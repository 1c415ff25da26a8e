#!/usr/bin/env bash
# The installed program under real saver hosts on its own Xvfb.
# xscreensaver (which refuses to run savers as root, so as an ordinary user,
# made here when the test runs as root) with the programs line
# "pivora --root /s": activated, the screen shows the first picture exactly
# as a headless show of the screen's size draws it, one Pivora runs, and
# deactivating leaves none; activated again, the screen shows the second
# picture (the show went on after the first). xsecurelock with Pivora as
# its saver: the first picture again, and none left when it ends. Exit 77
# (skip) when a tool is missing.
#   xvfb_saver_hosts.sh BUILD-FOLDER SAMPLES     installs the build into a folder of its own
#   xvfb_saver_hosts.sh PREFIX/bin/pivora SAMPLES  an installed program, as from the package
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # see tests/xvfb_show
BUILD=$(readlink -f "$1")  # or the installed program
SAMPLES=$(readlink -f "$2")
TOOLS=(Xvfb xdpyinfo import convert xscreensaver xscreensaver-command xsecurelock)
[ "$(id -u)" -eq 0 ] && TOOLS+=(useradd userdel runuser)
for tool in "${TOOLS[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-hosts-XXXXXX)
chmod 755 "$WORK"
SAVER_USER=""      # the account made for xscreensaver, removed at the end
AS_SAVER=()        # runs a command as the saver's user
XVFB=""
cleanup() {
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  [ -n "$SAVER_USER" ] && userdel "$SAVER_USER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -d "$BUILD" ]; then
  DESTDIR=$WORK/dest cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 || {
    cat "$WORK/install.log"
    echo "FAIL: cmake --install"
    exit 1
  }
  PREFIX=$WORK/dest/usr
else
  PREFIX=$(dirname "$(dirname "$BUILD")")
fi
PIVORA=$PREFIX/bin/pivora
HACK=$PREFIX/libexec/xscreensaver/pivora
[ -x "$PIVORA" ] && [ -x "$HACK" ] || { echo "FAIL: no program at $PIVORA or $HACK"; exit 1; }

SAVER_HOME=$WORK/saver
mkdir -p "$SAVER_HOME/pivora" "$WORK/pictures"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
cp "$SAMPLES/wheel_8bit.bmp" "$WORK/pictures/b.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\n' "$WORK/pictures" >"$SAVER_HOME/pivora/Pivora.INI"
# The one-time legacy import would blank RootDirectory and DelayTime.
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$SAVER_HOME/pivora/REG.DAT"
cat >"$SAVER_HOME/.xscreensaver" <<XS
mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
timeout: 1:00:00
cycle: 0:00:00
programs: $PIVORA --root /s \\n
XS
if [ "$(id -u)" -eq 0 ]; then
  SAVER_USER=pivora-saver-$$
  useradd --no-create-home --home-dir "$SAVER_HOME" --shell /bin/sh "$SAVER_USER" ||
    { echo "FAIL: cannot make the user $SAVER_USER"; SAVER_USER=""; exit 1; }
  chown -R "$SAVER_USER" "$SAVER_HOME"
  AS_SAVER=(runuser -u "$SAVER_USER" --)
fi
export HOME=$SAVER_HOME PIVORA_HOME=$SAVER_HOME/pivora

# A display number of its own, so that tests run side by side never meet;
# open to the saver's user.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset -ac 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$WORK/display")
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start"; exit 77; }

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
running() { pgrep -f "^$PREFIX/(bin|libexec/xscreensaver)/pivora" | wc -l; }
# The screen a headless show of 800x600 draws for the picture at that place
# of the list (1: first), as a checksum of its RGB bytes.
expected() {
  local frames=$SAVER_HOME/frames
  "${AS_SAVER[@]}" env PIVORA_HOME="$PIVORA_HOME" "$PIVORA" --backend=headless --size=800x600 --frames="$frames" \
    --quit-after="$1" --no-resume /s
  convert "$frames/$(printf %04d "$1").png" -depth 8 rgb:- | md5sum | cut -d' ' -f1
}
# True once the screen equals the checksum (a hang guard of 30 s, not a speed check).
screen_shows() {
  for _ in $(seq 150); do
    [ "$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
none_left() {
  for _ in $(seq 50); do [ "$(running)" -eq 0 ] && return 0; sleep 0.1; done
  return 1
}
FIRST=$(expected 1)
SECOND=$(expected 2)

# 1. xscreensaver.
"${AS_SAVER[@]}" env HOME="$HOME" PIVORA_HOME="$PIVORA_HOME" DISPLAY="$DISPLAY" \
  xscreensaver -no-splash >"$WORK/xscreensaver.log" 2>&1 &
HOST_PID=$!
for _ in $(seq 100); do "${AS_SAVER[@]}" xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.2; done
for round in 1 2; do
  [ "$round" -eq 1 ] && want=$FIRST || want=$SECOND
  "${AS_SAVER[@]}" xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
  screen_shows "$want" || fail "xscreensaver round $round: the screen does not show picture $round"
  sleep 1
  [ "$(running)" -eq 1 ] || fail "xscreensaver round $round: $(running) Pivora processes, not 1"
  "${AS_SAVER[@]}" xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate failed"
  none_left || fail "xscreensaver round $round: a Pivora is left after deactivating"
  # The screen check waits long enough to see the next picture come (after
  # DelayTime, 30 s); the place kept says which one was shown last.
  grep -qx "shown=$((round - 1))" "$PIVORA_HOME"/Pivora*.place ||
    fail "xscreensaver round $round: the place kept is not picture $round: $(cat "$PIVORA_HOME"/Pivora*.place)"
done
grep -q "pivora:" "$WORK/xscreensaver.log" && fail "Pivora complained: $(grep "pivora:" "$WORK/xscreensaver.log")"
kill "$HOST_PID" 2>/dev/null
wait "$HOST_PID" 2>/dev/null
HOST_PID=""

# 2. xsecurelock, a fresh show: its own saver window (composition off, so
# that the screenshot sees it).
rm -f "$PIVORA_HOME"/*.place
"${AS_SAVER[@]}" env HOME="$HOME" PIVORA_HOME="$PIVORA_HOME" DISPLAY="$DISPLAY" XSECURELOCK_SAVER="$HACK" \
  XSECURELOCK_NO_COMPOSITE=1 xsecurelock >"$WORK/xsecurelock.log" 2>&1 &
HOST_PID=$!
screen_shows "$FIRST" || fail "xsecurelock: the screen does not show the first picture"
[ "$(running)" -eq 1 ] || fail "xsecurelock: $(running) Pivora processes, not 1"
kill -TERM "$HOST_PID"
wait "$HOST_PID" 2>/dev/null
HOST_PID=""
none_left || fail "xsecurelock: a Pivora is left after it ended"
grep -qx "shown=0" "$PIVORA_HOME"/Pivora*.place || fail "xsecurelock: the place kept is not the first picture"

if [ "$FAILED" -ne 0 ]; then
  echo "--- xscreensaver log"; cat "$WORK/xscreensaver.log"
  echo "--- xsecurelock log"; cat "$WORK/xsecurelock.log"
fi
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
