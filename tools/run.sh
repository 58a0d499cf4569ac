#!/usr/bin/env bash
# Opens the laboratory. With a display the host simply runs. Without one it
# runs on a virtual display, waits until the page has painted, saves a
# screenshot under build/screenshots/ and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/virelka

if [ "${1:-}" != --virtual-display ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$host"
  fi
  echo "no display: running the window on a virtual display"
  exec node tools/virtual-display.mjs bash "$0" --virtual-display
fi

"$host" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Virelka - Quillane$' | head -1)
[ -n "$win" ] || { echo "the window did not open" >&2; exit 1; }

# The page has painted once the window is no longer one flat colour.
mkdir -p build/screenshots
shot=build/screenshots/virelka-window.png
for _ in $(seq 1 60); do
  /usr/bin/import -window "$win" "$shot" 2>/dev/null || true
  if [ "$(/usr/bin/convert "$shot" -format '%[fx:standard_deviation > 0.02 ? 1 : 0]' info: 2>/dev/null)" = 1 ]; then
    sleep 1  # let the first layout settle
    /usr/bin/import -window "$win" "$shot"
    echo "the laboratory window opened; screenshot: $shot"
    exit 0
  fi
  sleep 0.5
done
echo "the page did not paint within 30 s; last screenshot: $shot" >&2
exit 1
