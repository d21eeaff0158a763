#!/usr/bin/env bash
# Draws the application mark (a rounded tile with three control sliders) and writes every icon size.
# Run by hand after changing the artwork; the outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 1024x1024 gradient:'#3b63f0'-'#1b2a7a' -alpha set \
  \( -size 1024x1024 xc:none -fill white -draw 'roundrectangle 64,64 959,959 220,220' \) \
  -compose DstIn -composite "$tmp/tile.png"
convert "$tmp/tile.png" -stroke white -strokewidth 56 -fill none -draw "stroke-linecap round" \
  -draw 'line 272,352 752,352' -draw 'line 272,512 752,512' -draw 'line 272,672 752,672' \
  -stroke none -fill white \
  -draw 'circle 612,352 612,432' -draw 'circle 412,512 412,592' -draw 'circle 572,672 572,752' \
  -fill '#2a45c0' \
  -draw 'circle 612,352 612,392' -draw 'circle 412,512 412,552' -draw 'circle 572,672 572,712' \
  "$tmp/mark.png"

for size in 16 32 48 64 128 256 512; do
  convert "$tmp/mark.png" -filter Lanczos -resize ${size}x${size} -strip PNG32:"$tmp/$size.png"
done
cp "$tmp/32.png" 32x32.png
cp "$tmp/64.png" 32x32@2x.png
cp "$tmp/128.png" 128x128.png
cp "$tmp/256.png" 128x128@2x.png
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/256.png" icon.ico

# Apple icon container: "icns", total length, then (type, length, PNG) entries; all lengths big-endian.
be32() { printf '%08x' "$1" | xxd -r -p; }
{
  for pair in ic07:128 ic08:256 ic09:512; do
    type=${pair%%:*}; size=${pair##*:}
    printf '%s' "$type"; be32 $(( $(stat -c %s "$tmp/$size.png") + 8 )); cat "$tmp/$size.png"
  done
} > "$tmp/entries"
{ printf 'icns'; be32 $(( $(stat -c %s "$tmp/entries") + 8 )); cat "$tmp/entries"; } > icon.icns
