#!/usr/bin/env bash
# Smoke test of the real host on its own virtual display: the window "main"
# opens with its title, size, size limits and icon, and paints the page; then
# the probe (the same start-up with an observer) shows that the page came
# through the application scheme and its script ran.
# Usage: smoke.sh <virelka> <virelka-probe> <screenshot folder>
set -euo pipefail

if [ "${1:-}" != --inner ]; then
  exec node "$(dirname "$0")/../../tools/virtual-display.mjs" bash "$0" --inner "$@"
fi
shift
host=$1 probe=$2 shots=$3

tmp=$(mktemp -d)
export HOME=$tmp XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
check() {  # check <what> <actual> <expected>
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); fi
}

"$host" >"$tmp/host.out" 2>&1 &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Virelka - Quillane$' | head -1)
[ -n "$win" ] || { echo "FAIL: no window"; cat "$tmp/host.out"; exit 1; }

info=$(xwininfo -id "$win")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
check "width" "$(field Width)" 1440
check "height" "$(field Height)" 900
x=$(field 'Absolute upper-left X') y=$(field 'Absolute upper-left Y')
check "not centred" "$([ "$x" -eq 240 ] && [ "$y" -eq 90 ] && echo centred || echo placed)" placed

props=$(xprop -id "$win" WM_NAME _NET_WM_NAME WM_NORMAL_HINTS _NET_WM_ICON _NET_WM_STATE)
has() { grep -qF -- "$1" <<<"$props" && echo yes || echo no; }
check "title" "$(has '_NET_WM_NAME(UTF8_STRING) = "Virelka - Quillane"')" yes
check "minimum size" "$(has 'program specified minimum size: 1050 by 720')" yes
check "no maximum size" "$(has 'maximum size')" no
check "no position asked" "$(has 'specified location')" no
check "16 x 16 icon" "$(has 'Icon (16 x 16)')" yes
check "not full screen" "$(has '_NET_WM_STATE_FULLSCREEN')" no
check "not above others" "$(has '_NET_WM_STATE_ABOVE')" no

# The page has painted once the window is no longer one flat colour.
mkdir -p "$shots"
shot=$shots/virelka-window.png
painted=no
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  /usr/bin/import -window "$win" "$shot" 2>/dev/null || true
  spread=$(/usr/bin/convert "$shot" -format '%[fx:standard_deviation > 0.02 ? 1 : 0]' info: 2>/dev/null || echo 0)
  if [ "$spread" = 1 ]; then painted=yes; break; fi
  sleep 0.5
done
check "page painted" "$painted" yes
echo "screenshot: $shot"

# Start-up sets no environment variable: the web view's processes, started
# after it, inherit exactly the environment the host started with.
# A child that has ended meanwhile (its environment reads empty, or not at
# all) has nothing left to compare, but at least one must have been compared.
names() { { tr '\0' '\n' <"/proc/$1/environ"; } 2>/dev/null | cut -d= -f1 | sort || true; }
compared=0 runtime_folder=0
for child in $(pgrep -P "$pid"); do
  child_names=$(names "$child")
  [ -n "$child_names" ] || continue
  compared=$((compared + 1))
  check "environment of $(cat "/proc/$child/comm" 2>/dev/null)" "$(comm -3 <(echo "$child_names") <(names "$pid") | tr -d '\t' | paste -sd' ')" ""
  runtime_folder=$((runtime_folder + $(grep -c '^WEBVIEW2_BROWSER_EXECUTABLE_FOLDER$' <<<"$child_names" || true)))
done
check "children whose environment was compared" "$([ "$compared" -ge 1 ] && echo some || echo none)" some
check "no runtime folder variable" "$runtime_folder" 0

# No GTK application identifier is registered: a second start opens a second
# window of its own instead of handing over to the first.
"$host" >"$tmp/second.out" 2>&1 &
second=$!
count=0
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
  # A search that meets a window as it goes away ends with an error: that
  # look counts what it found, and the next one looks again.
  count=$({ xdotool search --onlyvisible --name '^Virelka - Quillane$' 2>/dev/null || true; } | wc -l)
  [ "$count" -ge 2 ] && break
  sleep 0.25
done
check "second start opens a second window" "$count" 2
check "first window still open" "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)" yes
kill "$second"; wait "$second" 2>/dev/null || true
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

# The web view keeps its browsing data in the application's own cache and
# data folders; the only other thing under the home folder is the GL
# driver's shader cache, when the driver has written one yet.
id=io.quillane.virelka.laboratory.supervisedml
check "written to the home folder" \
  "$(cd "$tmp" && find . -mindepth 2 -maxdepth 2 ! -path ./cache/mesa_shader_cache | sort | paste -sd' ')" "./cache/$id ./data/$id"

rc=0; out=$(timeout 60 "$probe" --exit 2>"$tmp/probe.err") || rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: probe ended with $rc"; echo "$out"; cat "$tmp/probe.err"; exit 1; }
echo "$out"
line() { sed -n "s/^$1 //p" <<<"$out"; }
check "page address" "$(line uri)" "orven://localhost/index.html"
check "page state" "$(line page)" '{"progress":"3 / 5","origin":"orven://localhost","secure":true,"globalInterface":"function"}'
check "bridge answers" "$(line bridge)" "{\"title\":\"Virelka - Quillane\",\"unkeyed\":\"refused: not the application's page\"}"

[ "$failures" -eq 0 ]
