#!/usr/bin/env bash
# The lock process links no picture code: pivora-lock needs none of the
# decoder or toolkit libraries that pivora needs (the same pattern must find
# them in pivora, so that a renamed library cannot slip past), and holds no
# symbol of the picture, decoder or show code.
set -u
PIVORA=$1 LOCK=$2
command -v readelf >/dev/null && command -v nm >/dev/null || { echo "SKIP: binutils are missing"; exit 77; }
PATTERN='lib(jpeg|png|spng|heif|webp|jxl|exif|lcms2|gif|gtk|gdk|SDL2|sodium)'
needed() { readelf -d "$1" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'; }
bad=0
[ -n "$(needed "$PIVORA" | grep -E "$PATTERN")" ] || { echo "FAIL: the pattern finds no decoder in pivora"; bad=1; }
found=$(needed "$LOCK" | grep -E "$PATTERN")
[ -z "$found" ] || { echo "FAIL: pivora-lock needs $found"; bad=1; }
for lib in libpam libwayland-client libxkbcommon; do
  needed "$LOCK" | grep -q "^$lib" || { echo "FAIL: pivora-lock does not need $lib"; bad=1; }
done
# Symbols of the picture code that pivora holds.
SYMBOLS='PivoraMain|DecodeJpeg|ConfigureDisplay|PictureStore'
[ -n "$(nm -C "$PIVORA" | grep -E "$SYMBOLS")" ] || { echo "FAIL: none of the symbols is in pivora"; bad=1; }
found=$(nm -C "$LOCK" | grep -E "$SYMBOLS" | head -3)
[ -z "$found" ] || { echo "FAIL: pivora-lock holds $found"; bad=1; }
[ $bad = 0 ] && echo "PASS: pivora-lock links no picture code"
exit $bad
