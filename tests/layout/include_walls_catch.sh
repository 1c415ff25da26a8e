#!/usr/bin/env bash
# include_walls.sh against a tree made here: clean, it passes; each file
# that breaks one wall is reported, and only those.
set -u
CHECK=$1
shift
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/show/list "$tree"/show/effects "$tree"/picture "$tree"/decode
printf '#include "show/list/path_table.h"\n#include <vector>\n' > "$tree"/show/list/ok.cpp
printf '#include "picture/blur.h"\n' > "$tree"/decode/ok.cpp
"$CHECK" "$tree" "$@" || { echo "FAIL: a clean tree was refused"; exit 1; }
printf '#include "show/saver_window.h"\n' > "$tree"/show/list/window.cpp
printf '  #  include "show/effects/caption.h"\n' > "$tree"/show/list/effect.h
printf '#include "show/list/picture_list.h"\n' > "$tree"/picture/list.cpp
printf '#include "show/list/show_place.h"\n' > "$tree"/decode/place.cpp
out=$("$CHECK" "$tree" "$@") && { echo "FAIL: the broken tree passed"; exit 1; }
bad=0
for f in show/list/window.cpp show/list/effect.h picture/list.cpp decode/place.cpp; do
  grep -q "^$f includes" <<<"$out" || { echo "FAIL: $f was not reported"; bad=1; }
done
if grep -q "ok.cpp" <<<"$out"; then echo "FAIL: a clean file was reported"; bad=1; fi
[ $bad = 0 ] && echo "PASS: every broken wall was reported"
exit $bad
