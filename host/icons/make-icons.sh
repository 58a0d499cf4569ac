#!/usr/bin/env bash
# Regenerates icon.png (256 px) and icon.ico (16 to 256 px, each image a PNG)
# from the window icon's pixels in host/src/icon.cpp, scaled without smoothing.
set -euo pipefail
cd "$(dirname "$0")"
build=../../build
cmake --build "$build" --target virelka-icon-rgba virelka-icon-group >/dev/null
rgba=$(mktemp)
trap 'rm -f "$rgba"' EXIT
"$build/host/virelka-icon-rgba" >"$rgba"
convert=/usr/bin/convert
"$convert" -size 16x16 -depth 8 "rgba:$rgba" -filter point -resize 256x256 -strip png32:icon.png
"$build/host/virelka-icon-group" icon.ico
