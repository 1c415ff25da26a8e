#!/usr/bin/env bash
# Host calls stay in the platform layer: no file outside src/platform/ opens,
# reads at an offset, renames or removes a file itself, or includes the POSIX
# headers that do. Comments do not count.
set -u
SRC=$1
calls='(^|[^A-Za-z0-9_.>:])(fopen|open|pread|rename|unlink)[[:space:]]*\(|std::(fopen|rename|remove)[[:space:]]*\('
headers='#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|strings)\.h>'
bad=0
while IFS= read -r file; do
  rel=${file#"$SRC"/}
  case "$rel" in platform/*) continue ;; esac
  found=$(sed -e 's://.*$::' "$file" | grep -nE "$calls|$headers")
  if [ -n "$found" ]; then
    echo "$rel makes a host call outside the platform layer:"
    echo "$found"
    bad=1
  fi
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ $bad = 0 ] && echo "PASS: host calls only in src/platform/"
exit $bad
