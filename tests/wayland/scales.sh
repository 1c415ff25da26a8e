#!/usr/bin/env bash
# The wayland host on scaled outputs, under a headless sway started here:
# Debian's (1.7), or with "built" the 1.8.1 that the shared compositors'
# build-sway.sh prints (skip when it cannot be had). A 1920x1080 picture of
# alternating one-pixel black and white columns, made here, is shown on a
# 1920x1080 output at scales 1.25, 1.5, 1.75 and 2: the screenshot of the
# output is 1920x1080 (at 1.75 grim's own 1920x1079, as of the desktop) and
# every pixel of its middle row is within 16 of its column's black or
# white; the place file is named in real pixels; no protocol is said to be
# missing; a pointer move ends the show, none left.
# Exit 77 (skip) when a tool is missing.
set -u
PIVORA=$(readlink -f "$1")
POINTER=$(readlink -f "$2")
SWAY_KIND=${3:-debian}
TOOLS=(swaymsg grim convert od)
PROGRAMS=("$PIVORA" "$POINTER")
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"
# Column 0 black, column 1 white, and so on.
convert -size 2x1 xc:black -fill white -draw 'point 1,0' -write mpr:pair +delete \
  -size 1920x1080 tile:mpr:pair PNG24:"$WORK/pictures/columns.png"
chmod a+r "$WORK/pictures/columns.png"

# True when the output's screenshot is SIZE and its row 540 is the columns
# (the last screenshot's size and first wrong column in SEEN).
columns_exact() {
  in_session grim -o "$1" "$WORK/home/shot.png" 2>/dev/null || { SEEN="no screenshot"; return 1; }
  SEEN="$(convert "$WORK/home/shot.png" -format %wx%h info:)"
  [ "$SEEN" = "$SIZE" ] || return 1
  local wrong
  wrong=$(convert "$WORK/home/shot.png" -crop 1920x1+0+540 -colorspace gray -depth 8 gray:- |
    od -An -v -tu1 | tr -s ' ' '\n' | awk 'NF { c = n++ % 2; if ((c == 0 && $1 > 16) || (c == 1 && $1 < 239)) { print n - 1 ": " $1; exit } }')
  [ -z "$wrong" ] && return 0
  SEEN="$SEEN, column $wrong"
  return 1
}
# A hang guard of 20 s: the picture may still be coming in.
shows_columns() {
  for _ in $(seq 100); do
    columns_exact "$1" && return 0
    sleep 0.2
  done
  return 1
}

start_sway || { echo "SKIP: $SWAY_BIN did not start"; exit 77; }
start_pointer
sway_msg output HEADLESS-1 mode 1920x1080 position 0 0
for scale in 1.25 1.5 1.75 2; do
  new_home "scale-$scale"
  # The defaults' layout, where a picture the size of the output is shown as it is.
  printf '[Pivora]\r\nRootDirectory=%s\r\nDelayTime=30\r\n' "$WORK/pictures" >"$PIVORA_HOME/Pivora.INI"
  sway_msg output HEADLESS-1 scale "$scale"
  # grim sizes its picture from the logical size: at 1.75, 1097x617 units
  # make 1920x1079 of the output's 1920x1080, the desktop's shot as well.
  SIZE=1920x1080
  in_session grim -o HEADLESS-1 "$WORK/home/shot.png" 2>/dev/null &&
    [ "$(convert "$WORK/home/shot.png" -format %wx%h info:)" = 1920x1079 ] && [ "$scale" = 1.75 ] && SIZE=1920x1079
  start_show /s
  shows_columns HEADLESS-1 || fail "scale $scale: the columns are not shown 1:1 ($SEEN)"
  pointer_move
  [ "$(show_status)" = 0 ] || fail "scale $scale: the move did not end the show with status 0"
  none_left || fail "scale $scale: a Pivora is left after the move"
  [ -f "$PIVORA_HOME/Pivora-1920x1080+0+0.place" ] ||
    fail "scale $scale: no place file named in real pixels: $(ls "$PIVORA_HOME")"
  # sway offers the viewporter, xdg-output and the layer shell: nothing to say.
  grep "offers no" "$WORK/show.log" && fail "scale $scale: a protocol named missing"
done

if [ "$FAILED" -ne 0 ]; then
  echo "--- last show's log"; cat "$WORK/show.log"
fi
exec 7>&-
[ "$FAILED" -eq 0 ] && echo "PASS"
exit "$FAILED"
