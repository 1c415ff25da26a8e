#!/usr/bin/env bash
# Makes the sample pictures in samples/ with ImageMagick: BMPs at 1, 4, 8 and
# 24 bits and one RLE8, GIFs (interlaced, with a comment, two images with a
# transparent colour), JPEGs (three-line comment, greyscale, progressive).
# Nothing random and no metadata, so the files come out the same each run.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "make-samples: ImageMagick's convert is missing (scripts/install-deps.sh)"; exit 1; }
OUT=samples
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"
FONT=Liberation-Sans-Bold
IM() { convert -define png:exclude-chunks=date,time "$@"; }

# A dusk sky over hills with a sun: the base of several samples.
IM -size 320x240 gradient:'#1b2a6b'-'#f29a4a' \
  -fill '#ffd76a' -draw 'circle 230,150 230,118' \
  -fill '#2e5a3a' -draw 'ellipse 80,250 180,70 0,360' \
  -fill '#1f4029' -draw 'ellipse 260,265 170,60 0,360' \
  "$TMP/dusk.png"

# 1 bit: a black-and-white poster.
IM -size 320x240 xc:white -fill black \
  -draw 'rectangle 0,0 319,40' -draw 'circle 160,140 160,70' \
  -fill white -draw 'circle 160,140 160,100' \
  -fill black -font "$FONT" -pointsize 28 -gravity north -annotate +0+210 'ONE BIT' \
  -fill white -pointsize 24 -annotate +0+6 'Pivora' \
  -monochrome -type bilevel BMP3:"$OUT/poster_1bit.bmp"

# 4 bits: sixteen coloured bars under a caption box, drawn without
# smoothing so that the sixteen colours stay exact.
IM -size 20x240 xc:'#000000' xc:'#800000' xc:'#008000' xc:'#808000' xc:'#000080' xc:'#800080' \
  xc:'#008080' xc:'#c0c0c0' xc:'#808080' xc:'#ff0000' xc:'#00ff00' xc:'#ffff00' xc:'#0000ff' \
  xc:'#ff00ff' xc:'#00ffff' xc:'#ffffff' +append +repage +antialias \
  -fill black -draw 'rectangle 60,95 259,145' -fill white -draw 'rectangle 64,99 255,141' \
  -fill black -font "$FONT" -pointsize 30 -gravity center -annotate +0+0 '16 colours' \
  +dither -colors 16 -type palette -compress None BMP3:"$OUT/bars_4bit.bmp"

# 8 bits: three translucent discs over a grey ramp.
IM -size 256x192 gradient:'#303030'-'#e8e8e8' \
  -fill 'rgba(224,64,64,0.7)' -draw 'circle 100,80 100,30' \
  -fill 'rgba(64,192,64,0.7)' -draw 'circle 156,80 156,30' \
  -fill 'rgba(64,96,224,0.7)' -draw 'circle 128,124 128,74' \
  +dither -colors 236 -type palette -compress None BMP3:"$OUT/wheel_8bit.bmp"

# RLE8: flat shapes compress well.
IM -size 256x192 xc:'#f4efe1' -fill '#d9482b' -draw 'rectangle 20,20 120,120' \
  -fill '#2b7bd9' -draw 'circle 170,110 170,50' -fill '#f2c12e' -draw 'polygon 40,180 130,130 220,180' \
  -fill '#333333' -font "$FONT" -pointsize 18 -gravity south -annotate +0+4 'run-length' \
  +dither -colors 16 -type palette -compress RLE BMP3:"$OUT/shapes_rle8.bmp"

# 24 bits: the dusk scene, small.
IM "$TMP/dusk.png" -resize 160x120 -type truecolor BMP3:"$OUT/dusk_24bit.bmp"

# GIF, interlaced: a checker under a title.
IM -size 320x240 pattern:checkerboard -fill '#3050a0' -colorize 60 \
  -fill white -stroke '#102040' -strokewidth 2 -font "$FONT" -pointsize 36 -gravity center \
  -annotate +0+0 'interlaced' -interlace GIF -strip "$OUT/checker_interlaced.gif"

# GIF with a comment.
IM "$TMP/dusk.png" -fill white -font "$FONT" -pointsize 20 -gravity northeast -annotate +8+8 'GIF' \
  -strip -colors 128 -set comment 'Dusk over the hills, drawn for Pivora' "$OUT/dusk_comment.gif"

# GIF of two images: a full background, then a smaller image placed over it
# whose transparent colour lets the background show through.
IM -size 240x180 gradient:'#0a3d62'-'#60a3bc' -fill '#f8c291' -draw 'rectangle 0,140 239,179' \
  +dither -strip -colors 64 "$TMP/sea.gif"
IM -size 120x90 xc:'#ff00ff' +antialias -fill '#e55039' -draw 'polygon 10,70 110,70 95,85 25,85' \
  -fill white -draw 'polygon 60,5 60,65 15,65' -fill '#f6b93b' -draw 'polygon 64,15 64,65 100,65' \
  -transparent '#ff00ff' -strip "$TMP/boat.gif"
IM "$TMP/sea.gif" \( "$TMP/boat.gif" -repage 240x180+60+60 \) -set dispose none -loop 0 \
  "$OUT/boat_transparent.gif"

# JPEG with a comment of three lines.
IM "$TMP/dusk.png" -strip -quality 85 -set comment $'Evening walk\nHills west of town\nCamera: none, drawn' \
  "$OUT/dusk_comment.jpg"

# JPEG, greyscale: soft rings.
IM -size 320x240 radial-gradient:white-black \
  -fill none -stroke '#404040' -strokewidth 6 -draw 'circle 160,120 160,40' -draw 'circle 160,120 160,80' \
  -fill black -stroke none -font "$FONT" -pointsize 26 -gravity south -annotate +0+10 'greyscale' \
  -colorspace Gray -strip -quality 85 "$OUT/rings_grey.jpg"

# JPEG, progressive: a rainbow sweep.
IM -size 240x320 gradient:black-white -rotate 90 \( -size 320x240 xc:'gray(80%)' \) \
  \( -size 320x240 xc:'gray(55%)' \) -set colorspace HSL -combine -colorspace sRGB \
  -fill white -stroke black -font "$FONT" -pointsize 30 -gravity center -annotate +0+0 'progressive' \
  -strip -quality 85 -interlace JPEG "$OUT/rainbow_progressive.jpg"

ls -l "$OUT"
