#!/usr/bin/env bash
# Walls the floors alone do not spell out: no file under a folder includes a
# header matching a pattern. Arguments: the source folder, then rules
# FOLDER=REGEX (FOLDER under src/, REGEX an extended regular expression on
# the included path as written, e.g. show/list=^show/effects/).
set -u
SRC=$1
shift
bad=0
for rule in "$@"; do
  from=${rule%%=*}
  pattern=${rule#*=}
  [ -d "$SRC/$from" ] || { echo "no folder $from"; bad=1; continue; }
  while IFS= read -r file; do
    while IFS= read -r inc; do
      if [[ $inc =~ $pattern ]]; then
        echo "${file#"$SRC"/} includes $inc, behind the wall $rule"
        bad=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$SRC/$from" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
done
[ $bad = 0 ] && echo "PASS: no include crosses a wall"
exit $bad
