#!/usr/bin/env bash
# Renders the committed PNG icons from the two SVG drawings. Run it by hand
# after changing a drawing (needs ImageMagick's convert); the build only
# copies the PNGs, so building needs no image tools.
#
# 16 and 32 pixels come from the simplified drawing, the larger sizes from the
# full one. Each is drawn at 1024 pixels and scaled down, which smooths the
# edges far better than drawing at the small size directly. The PNGs carry no
# time stamps, so rendering again without a change gives the same files.
set -euo pipefail
cd "$(dirname "$0")"
name=quendal-adress-etiketten-verwaltung
for size in 16 32 48 64 128 256; do
  source_svg=$name.svg
  if [ "$size" -le 32 ]; then source_svg=$name-small.svg; fi
  convert -background none -density 384 "$source_svg" -resize "${size}x${size}!" \
    -strip -define png:exclude-chunks=date,time "PNG32:$name-$size.png"
done
