#!/usr/bin/env bash
# Installs what building, running and testing need, and nothing when it is
# all there already: Debian packages first, then the npm packages pinned by
# package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config libpng-dev binutils-mingw-w64-x86-64
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri libbrotli-dev libgtest-dev
  xvfb xauth x11-utils xdotool openbox imagemagick fonts-noto-color-emoji
  chromium
  clang-format
  # what the exported Python script runs on; a page test runs it
  python3-sklearn python3-pandas
  # the window read as a screen reader reads it: a session bus, the
  # accessibility bus and its registry, and a reader of it
  dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree does not match the lock file.
if ! cmp -s package-lock.json node_modules/.virelka-lock 2>/dev/null; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.virelka-lock
fi
