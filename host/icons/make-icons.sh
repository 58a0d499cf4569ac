#!/usr/bin/env bash
# Regenerates icon.png (256 px) and icon.ico (16 to 256 px) from the window
# icon's pixels in host/src/icon.cpp, scaled without smoothing.
set -euo pipefail
cd "$(dirname "$0")"
build=../../build
cmake --build "$build" --target virelka-icon-rgba >/dev/null
rgba=$(mktemp)
trap 'rm -f "$rgba"' EXIT
"$build/host/virelka-icon-rgba" >"$rgba"
convert=/usr/bin/convert
"$convert" -size 16x16 -depth 8 "rgba:$rgba" -filter point -resize 256x256 -strip png32:icon.png
"$convert" -size 16x16 -depth 8 "rgba:$rgba" -filter point \
  \( -clone 0 -resize 16x16 \) \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 48x48 \) \
  \( -clone 0 -resize 64x64 \) \( -clone 0 -resize 128x128 \) \( -clone 0 -resize 256x256 \) \
  -delete 0 icon.ico
