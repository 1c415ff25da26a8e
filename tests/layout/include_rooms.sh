#!/usr/bin/env bash
# Rooms of one floor stay apart: a file in a room includes its own room, the
# floor's top level and the rooms its rule names, never another room; the
# floor's top level includes none of its rooms. A library's headers are
# included only in the rooms that own it.
# Arguments: the source folder, then rules, each ROOM=ALLOWED,ALLOWED (rooms
# under src/, ALLOWED may be empty) or <header>=ROOM,ROOM.
set -u
SRC=$1
shift
declare -A allowed owners
rooms=()
for rule in "$@"; do
  key=${rule%%=*}
  if [[ $key == \<*\> ]]; then owners[$key]=${rule#*=}; else rooms+=("$key"); allowed[$key]=${rule#*=}; fi
done

room_of() {  # path under src/ -> its room, or empty
  local r
  for r in "${rooms[@]}"; do
    case "$1" in "$r"/*) echo "$r"; return ;; esac
  done
}

bad=0
while IFS= read -r file; do
  rel=${file#"$SRC"/}
  from=$(room_of "$rel")
  while IFS= read -r inc; do
    to=$(room_of "$inc")
    [ -z "$to" ] || [ "$to" = "$from" ] && continue
    if [ -z "$from" ]; then
      floor=${to%/*}
      case "$rel" in "$floor"/*) echo "$rel, on the floor of $to, includes $inc from one of its rooms"; bad=1 ;; esac
      continue
    fi
    case ",${allowed[$from]}," in *",$to,"*) continue ;; esac
    echo "$rel ($from) includes $inc from the room $to"
    bad=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  for header in "${!owners[@]}"; do
    grep -q "^[[:space:]]*#[[:space:]]*include[[:space:]]*$header" "$file" || continue
    case ",${owners[$header]}," in *",$from,"*) continue ;; esac
    echo "$rel includes $header, which only ${owners[$header]} may"
    bad=1
  done
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ $bad = 0 ] && echo "PASS: every room keeps to its own and the rooms it names"
exit $bad
