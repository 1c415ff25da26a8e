#!/usr/bin/env bash
# Every #include "..." in src/ goes to the includer's own floor or one below.
# Arguments: the source folder, then the floors from the ground up; a floor
# is a folder under src/ (several on one floor joined by '|'). A file belongs
# to the longest floor folder that holds it.
set -u
SRC=$1
shift
floors=("$@")

floor_of() {  # path under src/ -> floor index, or -1
  local path=$1 best=-1 bestlen=0 i f dir
  for i in "${!floors[@]}"; do
    IFS='|' read -ra dirs <<<"${floors[$i]}"
    for dir in "${dirs[@]}"; do
      case "$path" in
        "$dir"/*) if [ ${#dir} -gt $bestlen ]; then best=$i; bestlen=${#dir}; fi ;;
      esac
    done
  done
  echo "$best"
}

bad=0
while IFS= read -r file; do
  rel=${file#"$SRC"/}
  from=$(floor_of "$rel")
  if [ "$from" -lt 0 ]; then echo "no floor for $rel"; bad=1; continue; fi
  while IFS= read -r inc; do
    [ -e "$SRC/$inc" ] || continue  # system and library headers
    to=$(floor_of "$inc")
    if [ "$to" -gt "$from" ]; then
      echo "$rel (${floors[$from]}) includes $inc (${floors[$to]}), a higher floor"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) | sort)
[ $bad = 0 ] && echo "PASS: every include goes to its own floor or below"
exit $bad
