#!/usr/bin/env bash
# The Windows resource script compiles with mingw-w64's windres, and reading
# the object back shows the version resource, the six PNG icon images and
# the common-controls manifest.
# Usage: resources.sh <folder of virelka.rc and virelka.manifest> <folder of virelka.ico>
set -euo pipefail
src=$1 made=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failures=0
check() {  # check <what> <actual> <expected>
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); fi
}

windres=x86_64-w64-mingw32-windres
$windres --preprocessor=cpp -I "$src" -I "$made" -O coff -i "$src/virelka.rc" -o "$tmp/res.o"
$windres -i "$tmp/res.o" -O rc -o "$tmp/back.rc"

rc=$(tr -d '\r' <"$tmp/back.rc")
has() { grep -qF -- "$1" <<<"$rc" && echo yes || echo no; }
check "file version" "$(has 'FILEVERSION 1, 0, 0, 0')" yes
check "product version" "$(has 'PRODUCTVERSION 1, 0, 0, 0')" yes
check "NT 32-bit" "$(has 'FILEOS 0x40004')" yes
check "application" "$(has 'FILETYPE 0x1')" yes
check "neutral Unicode table" "$(has 'BLOCK "000004b0"')" yes
for v in 'CompanyName", "Quillane' 'FileDescription", "Virelka - Quillane' 'FileVersion", "1.0.0' \
         'ProductName", "Virelka - Quillane' 'ProductVersion", "1.0.0' 'LegalCopyright", "Copyright Quillane'; do
  check "string $v" "$(has "VALUE \"$v\"")" yes
done
check "translation" "$(has 'VALUE "Translation", 0x0, 1200')" yes

# Each icon image is a resource of its own, written back as 32-bit words
# (little-endian): the PNG signature (0x474e5089), the IHDR width and height
# (big-endian inside the PNG, so 16 reads 0x10000000) and bit depth 8 with
# colour type 6, RGBA (0x608).
images=$(awk '/RT_ICON/ { getline; getline; gsub(/[ ,]+/, " "); print $1, $5, $6, $7 }' <<<"$rc")
check "six PNG icon images, 16 to 256 px, 8-bit RGBA" "$(paste -sd'|' <<<"$images")" \
  "0x474e5089L 0x10000000L 0x10000000L 0x608L|0x474e5089L 0x20000000L 0x20000000L 0x608L|\
0x474e5089L 0x30000000L 0x30000000L 0x608L|0x474e5089L 0x40000000L 0x40000000L 0x608L|\
0x474e5089L 0x80000000L 0x80000000L 0x608L|0x474e5089L 0x10000L 0x10000L 0x608L"
check "icon group of six 32-bit entries" \
  "$(sed -n '/RT_GROUP_ICON/,/^END/p' <<<"$rc" | grep -c ', 1, 32, ')$(has 'Has 6 elements')" 6yes
check "common controls 6.0.0.0, any processor and language" \
  "$(has 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""')$(has 'processorArchitecture=""*""')$(has 'language=""*""')" \
  yesyesyes
[ "$failures" -eq 0 ]
