#!/usr/bin/env bash
# The saver-host window contract on its own Xvfb, with host_window as the
# host: the window id in hex, decimal and octal (option or XSCREENSAVER_WINDOW)
# is drawn into; a resize to a preview's 300x200 lays the picture out again
# exactly as a headless show of that size draws it; destroying the window
# ends the program with status 0 and nothing on stderr; SIGTERM in the middle
# of a large decode and SIGINT end it with status 0; previews of any size
# share one place file. The times printed are for
# reading beside a plain process's (the bounds checked are hang guards).
# Exit 77 (skip) without Xvfb or ImageMagick.
set -u
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # see tests/xvfb_show
PIVORA=$(readlink -f "$1")
HOST=$(readlink -f "$2")
SAMPLES=$(readlink -f "$3")
for tool in Xvfb convert xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d /tmp/pivora-contract-XXXXXX)
export PIVORA_HOME=$WORK/home
mkdir -p "$PIVORA_HOME" "$WORK/pictures" "$WORK/big"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/pictures/a.bmp"
cp "$SAMPLES/wheel_8bit.bmp" "$WORK/pictures/b.bmp"
printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\nAutoScale=1\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
# The one-time legacy import would blank RootDirectory and DelayTime.
printf 'PIVORA-REGISTRATION 1\nCorvanta\tCorvanta Settings\n' >"$PIVORA_HOME/REG.DAT"

# A display number of its own, so that tests run side by side never meet.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
cleanup() {
  kill "$XVFB" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$WORK/display")
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "SKIP: Xvfb did not start"; exit 77; }

FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
# host ACTIONS COMMAND...: runs COMMAND in a 640x480 host window; the answers
# land in $WORK/out, the command's stderr in $WORK/err.
host() {
  local actions=$1
  shift
  printf '%b' "$actions" | "$HOST" 640 480 "$@" >"$WORK/out" 2>"$WORK/err"
}
answers() { tr '\n' ' ' <"$WORK/out"; }
ended_zero() { grep -q '^ended 0 ' "$WORK/out"; }
took() { awk '/^ended/ {print $3 " ms"}' "$WORK/out"; }

# 1. The window id in every form a host uses is the window drawn into: it
# shows what a headless show of its size draws.
"$PIVORA" --backend=headless --size=640x480 --frames="$WORK/full" --quit-after=1 --no-resume /s
convert "$WORK/full/0001.png" "ppm:$WORK/full.ppm"
for way in "--window-id={hex}" "--window-id={dec}" "--window-id={oct}" "-window-id {oct}" "--root" "-root" "ENV"; do
  if [ "$way" = ENV ]; then
    host "match $WORK/full.ppm 20\nsignal TERM\n" env XSCREENSAVER_WINDOW={dec} "$PIVORA" --no-resume
  elif [ "$way" = --root ] || [ "$way" = -root ]; then
    host "match $WORK/full.ppm 20\nsignal TERM\n" env XSCREENSAVER_WINDOW={hex} "$PIVORA" --no-resume --backend=x11 "$way"
  else
    # shellcheck disable=SC2086  # "-window-id {oct}" is two arguments
    host "match $WORK/full.ppm 20\nsignal TERM\n" "$PIVORA" --no-resume $way
  fi
  grep -q '^match' "$WORK/out" || fail "$way: the window does not show the picture ($(answers))"
  ended_zero || fail "$way: did not end with status 0 on SIGTERM ($(answers))"
done

# 2. Zero and garbage are refused with a message and status 2.
for id in 0 0x0 12abc ""; do
  "$PIVORA" --window-id="$id" >/dev/null 2>"$WORK/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "--window-id=$id: exit status $rc, not 2"
  grep -q "window id" "$WORK/err" || fail "--window-id=$id: no message"
done

# 3. A resize to a preview's size: the same screen as a headless show of it.
"$PIVORA" --backend=headless --size=300x200 --frames="$WORK/small" --quit-after=1 --no-resume /s
convert "$WORK/small/0001.png" "ppm:$WORK/small.ppm"
host "drawn 20\nresize 300 200\nmatch $WORK/small.ppm 20\nsignal TERM\n" "$PIVORA" --no-resume --window-id={hex}
grep -q '^match' "$WORK/out" || fail "after a resize to 300x200 the window differs from the headless screen"

# 4. A destroyed window ends the program at once, quietly, with status 0.
host 'drawn 20\ndestroy\n' "$PIVORA" --window-id={hex}
ended_zero || fail "destroying the window: $(answers)"
[ -s "$WORK/err" ] && fail "destroying the window printed: $(cat "$WORK/err")"
echo "window destroyed: ended after $(took)"

# 5. SIGTERM while the second picture, a large progressive JPEG, is decoded:
# the record of the place shows the first picture as the last one drawn.
convert -size 6000x4000 gradient:red-blue -interlace Plane -quality 95 "$WORK/big/b.jpg"
cp "$SAMPLES/dusk_24bit.bmp" "$WORK/big/a.bmp"
rm -f "$PIVORA_HOME"/*.place
host 'drawn 20\nsleep 150\nsignal TERM\n' "$PIVORA" --root-directory="$WORK/big" --delay=0 --window-id={hex}
ended_zero || fail "SIGTERM during a decode: $(answers)"
grep -qx 'shown=0' "$PIVORA_HOME"/*.place || fail "the large picture was drawn before SIGTERM: $(cat "$PIVORA_HOME"/*.place)"
echo "SIGTERM during a decode: ended after $(took)"
host 'drawn 20\nsignal INT\n' "$PIVORA" --window-id={hex}
ended_zero || fail "SIGINT: $(answers)"
echo "SIGINT: ended after $(took)"
host 'sleep 200\nsignal TERM\n' sleep 30
echo "a plain process on SIGTERM: ended after $(took)"

# 6. Previews (windows smaller than the screen) of every size share one
# place; a window the size of the screen keeps its own.
rm -f "$PIVORA_HOME"/*.place
for size in "300 200" "400 300" "640 480" "800 600"; do
  # shellcheck disable=SC2086  # width and height are two arguments
  printf 'drawn 20\nsignal TERM\n' | "$HOST" $size "$PIVORA" --window-id={hex} >"$WORK/out" 2>"$WORK/err"
  ended_zero || fail "a window of $size: $(answers)"
done
places=$(cd "$PIVORA_HOME" && echo *.place)
[ "$places" = "Pivora-800x600+0+0.place Pivora-preview.place" ] || fail "places kept: $places"

[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
