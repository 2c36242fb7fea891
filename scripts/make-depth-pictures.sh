#!/usr/bin/env bash
# Draws the depth panel's two pictures (ImageMagick): nodrip.JPG, the string
# standing off bottom, and drip.gif, six frames of the turning string drilling
# with cuttings rising. Writes them to src/res/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=src/res/pictures
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
base() { convert -size 170x150 xc:'#9cc3e0' -fill '#6b4a2b' -draw "rectangle 0,60 170,150" -fill '#4a3320' -draw "rectangle 70,60 100,150" "$@"; }
base -fill '#808080' -draw "rectangle 80,0 90,100" -fill '#c0c0c0' -draw "polygon 74,100 96,100 85,118" "$tmp/nodrip.png"
convert "$tmp/nodrip.png" -quality 90 "$out/nodrip.JPG"
frames=()
for i in 0 1 2 3 4 5; do
  s=$((i * 4)); y1=$((110 - (i * 12) % 48)); y2=$((130 - (i * 17) % 60)); y3=$((140 - (i * 9) % 70))
  stripes=()
  for k in 0 24 48 72 96; do stripes+=(-draw "rectangle 80,$((s + k)) 90,$((s + k + 3))"); done
  base -fill '#808080' -draw "rectangle 80,0 90,132" -fill '#505050' "${stripes[@]}" \
    -fill '#c0c0c0' -draw "polygon 74,132 96,132 85,148" \
    -fill '#e0c080' -draw "circle 75,$y1 77,$y1" -draw "circle 95,$y2 97,$y2" -draw "circle 73,$y3 75,$y3" "$tmp/f$i.png"
  frames+=("$tmp/f$i.png")
done
convert -delay 15 -loop 0 "${frames[@]}" "$out/drip.gif"
