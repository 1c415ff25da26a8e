#!/usr/bin/env bash
# Rebuilds pivora-32.png and pivora-128.png (the same pixels, each four times
# as large) from icon 100 of src/resources/pivora_rc.inc. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
# The icon's PALETTE and PIXELS lines as ImageMagick's pixel enumeration.
awk '
  function byte(hex,   i, v) {
    v = 0
    for (i = 1; i <= 2; ++i) v = v * 16 + index("0123456789abcdef", tolower(substr(hex, i, 1))) - 1
    return v
  }
  /^ICON 100 / { inIcon = 1; width = $3; height = $4; next }
  inIcon && /^PALETTE/ { colour[$2] = $3; next }
  inIcon && /^PIXELS/ {
    printf "# ImageMagick pixel enumeration: %d,%d,255,srgba\n", width, height
    inPixels = 1
    next
  }
  inPixels && y < height {
    for (x = 0; x < width; ++x) {
      c = colour[substr($0, x + 1, 1)]
      if (c == "none") printf "%d,%d: (0,0,0,0)\n", x, y
      else printf "%d,%d: (%d,%d,%d,255)\n", x, y, byte(substr(c, 1, 2)), byte(substr(c, 3, 2)), byte(substr(c, 5, 2))
    }
    if (++y == height) exit
  }' ../src/resources/pivora_rc.inc >icon.txt
convert txt:icon.txt -strip pivora-32.png
convert txt:icon.txt -filter point -resize 400% -strip pivora-128.png
rm icon.txt
