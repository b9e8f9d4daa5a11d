#!/bin/bash
# Regenerates logo.png (229x80 word mark) and icon.png (100x100 mark) for PalvoWinExport with ImageMagick 6.
# The PNGs are committed to the repository, so building the program does not need ImageMagick.
set -euo pipefail

cd "$(dirname "$0")"

FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
FONT_BOOK=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$FONT_BOLD" "$FONT_BOOK"; do
    [ -r "$f" ] || { echo "missing font: $f (Debian package fonts-dejavu-core)" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "ImageMagick 'convert' not found" >&2; exit 1; }

NAVY='#0B2E6F'
BLUE='#0D47A1'
TEAL='#0E9C9C'

PNG_OUT=(-strip -define png:exclude-chunks=date,time,tIME,bKGD
         -define png:color-type=6 -define png:bit-depth=8 -interlace none)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mark: a rounded speech bubble (blue to teal) carrying a white padlock.
# Drawn at 400x400 and scaled down, which gives clean anti-aliased edges.
convert -size 400x400 xc:black -fill white \
    -draw "roundrectangle 20,20 380,316 86,86" \
    -draw "path 'M 96,290 C 100,336 88,366 58,392 C 122,386 172,360 206,310 Z'" \
    "$tmp/shape.png"

# Padlock: the shackle is a filled ring segment (outer radius 60, inner 34).
convert -size 400x400 xc:none -stroke none -fill white \
    -draw "path 'M 140,160 L 140,134 A 60,60 0 0 1 260,134 L 260,160 L 234,160 L 234,134 A 34,34 0 0 0 166,134 L 166,160 Z'" \
    -draw "roundrectangle 122,150 278,262 22,22" \
    -fill "$NAVY" \
    -draw "circle 200,196 200,215" \
    -draw "path 'M 189,202 L 211,202 L 216,240 L 184,240 Z'" \
    "$tmp/lock.png"

# A soft light sheen over the upper part of the bubble adds a little depth.
convert -size 400x400 -define gradient:angle=135 "gradient:${BLUE}-${TEAL}" \
    \( -size 400x400 gradient:'rgba(255,255,255,0.10)'-'rgba(255,255,255,0)' \) -compose Over -composite \
    "$tmp/shape.png" -alpha off -compose CopyOpacity -composite \
    "$tmp/lock.png" -compose Over -composite \
    "$tmp/mark400.png"

convert "$tmp/mark400.png" -filter Lanczos -resize 100x100 "${PNG_OUT[@]}" "PNG32:icon.png"

# The logo: mark on the left, "Palvo" large, "KVX EKSPORT" tracked out underneath
# to the same width. Built at 4x (916x320) and scaled to 229x80.
label() { # font pointsize kerning colour text output
    convert -background none -font "$1" -pointsize "$2" -kerning "$3" -fill "$4" \
        label:"$5" -trim +repage "$6"
}
label "$FONT_BOLD" 188 0  "$NAVY" 'Palvo'   "$tmp/t_palvo.png"
label "$FONT_BOLD" 56  18 "$TEAL" 'KVX'     "$tmp/t_kvx.png"
label "$FONT_BOOK" 56  18 "$NAVY" 'EKSPORT' "$tmp/t_eksport.png"

convert -size 916x320 xc:none \
    \( "$tmp/mark400.png" -filter Lanczos -resize 312x312 \) -geometry +0+4 -compose Over -composite \
    "$tmp/t_palvo.png"   -geometry +348+40  -compose Over -composite \
    "$tmp/t_kvx.png"     -geometry +350+226 -compose Over -composite \
    "$tmp/t_eksport.png" -geometry +543+225 -compose Over -composite \
    -filter Lanczos -resize 229x80! "${PNG_OUT[@]}" "PNG32:logo.png"
