#!/usr/bin/env bash
# Start-up time and memory of the host beside the same page in Chromium.
#
# For each of RUNS runs (default 5), on one virtual display:
# - the host: build/tests/host/virelka-probe, which is the host's own
#   start-up routine with an observer on the web view (the shipped host has
#   no option to say when its page has loaded). It prints the wall-clock time
#   at WebKit's load-finished; the figure is that time minus the time just
#   before the process was started.
# - Chromium in app mode (--app=file://.../build/index.html, a fresh
#   --user-data-dir, plus --remote-debugging-port=0 so that the load can be
#   observed): the figure is the page's own performance.timing.loadEventEnd
#   minus the time just before the process was started.
# Memory: the process tree of each (the host with WebKitWebProcess and
# WebKitNetworkProcess; Chromium with all its helpers) is sampled from /proc
# every 100 ms from start until 2 s after the load; the peak of the summed
# RSS and of the summed PSS are reported.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --virtual-display ]; then
  exec node tools/virtual-display.mjs bash "$0" --virtual-display
fi

runs=${RUNS:-5}
probe=build/tests/host/virelka-probe
page=$PWD/build/index.html
[ -x "$probe" ] || { echo "build first: $probe is missing" >&2; exit 1; }

now_ms() { date +%s%3N; }

# Every process of the tree below (and including) a process.
tree() {
  local root=$1 stat line rest pid ppid
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    pid=${line%% *}
    rest=${line##*) }  # after the command name, which may hold spaces
    read -r _ ppid _ <<<"$rest"
    echo "$pid $ppid"
  done | awk -v root="$root" '
    { kids[$2] = kids[$2] " " $1 }
    END {
      todo[1] = root; n = 1
      while (n > 0) {
        p = todo[n--]; print p
        k = split(kids[p], c, " ")
        for (i = 1; i <= k; i++) todo[++n] = c[i]
      }
    }'
}

# One "<name>: <n> kB" field of a /proc file; 0 once the process is gone.
kb() {
  local v
  v=$(awk -v f="$1:" '$1 == f { print $2; exit }' "$2" 2>/dev/null) || true
  echo "${v:-0}"
}

# Samples the tree's summed RSS and PSS (kB) until the stop file appears and
# writes the peaks to the result file.
sample() {  # sample <root pid> <stop file> <result file>
  local peak_rss=0 peak_pss=0 rss pss p
  while [ ! -e "$2" ]; do
    rss=0 pss=0
    for p in $(tree "$1"); do
      rss=$((rss + $(kb VmRSS "/proc/$p/status")))
      pss=$((pss + $(kb Pss "/proc/$p/smaps_rollup")))
    done
    [ "$rss" -gt "$peak_rss" ] && peak_rss=$rss
    [ "$pss" -gt "$peak_pss" ] && peak_pss=$pss
    sleep 0.1
  done
  echo "$peak_rss $peak_pss" >"$3"
}

stop_tree() {  # ends the tree below a process, children first
  local pids
  pids=$(tree "$1" | tac)
  kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run_host() {  # prints "load_ms rss_kb pss_kb"
  local dir=$tmp/host-$1 t0 pid loaded=
  mkdir -p "$dir"
  t0=$(now_ms)
  HOME=$dir XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache "$probe" >"$dir/out" 2>"$dir/err" &
  pid=$!
  sample "$pid" "$dir/stop" "$dir/mem" &
  for _ in $(seq 1 600); do
    loaded=$(sed -n 's/^load-finished //p' "$dir/out")
    [ -n "$loaded" ] && break
    sleep 0.05
  done
  sleep 2
  touch "$dir/stop"; wait $!
  stop_tree "$pid"
  [ -n "$loaded" ] || { echo "the host's page did not load" >&2; cat "$dir/err" >&2; exit 1; }
  echo "$((loaded - t0)) $(cat "$dir/mem")"
}

run_chromium() {  # prints "load_ms rss_kb pss_kb"
  local dir=$tmp/chromium-$1 t0 pid loaded
  mkdir -p "$dir/profile"
  t0=$(now_ms)
  HOME=$dir chromium --app="file://$page" --user-data-dir="$dir/profile" --no-sandbox --disable-gpu \
    --disable-background-networking --disable-component-update --disable-sync --no-first-run \
    --remote-debugging-port=0 >"$dir/out" 2>&1 &
  pid=$!
  sample "$pid" "$dir/stop" "$dir/mem" &
  loaded=$(node bench/startup-chromium.mjs "$dir/profile")
  sleep 2
  touch "$dir/stop"; wait $!
  stop_tree "$pid"
  echo "$((loaded - t0)) $(cat "$dir/mem")"
}

: >"$tmp/host" ; : >"$tmp/chromium"
for i in $(seq 1 "$runs"); do
  run_host "$i" >>"$tmp/host"
  run_chromium "$i" >>"$tmp/chromium"
done

peak() { cut -d' ' -f"$1" "$2" | sort -n | tail -1; }  # peak <field> <file>
report() {  # report <label> <file>
  local ms rss pss
  ms=$(cut -d' ' -f1 "$2" | median)
  rss=$(peak 2 "$2")
  pss=$(peak 3 "$2")
  printf '%-26s %6d ms   %5d MB RSS   %5d MB PSS   (runs: %s ms)\n' "$1" "$ms" $((rss / 1024)) $((pss / 1024)) \
    "$(cut -d' ' -f1 "$2" | paste -sd' ')"
}
echo "start-up to page loaded (median of $runs runs) and peak memory of the process tree (highest run)"
report "virelka (WebKitGTK)" "$tmp/host"
report "chromium --app" "$tmp/chromium"
awk -v h="$(peak 3 "$tmp/host")" -v c="$(peak 3 "$tmp/chromium")" -v hm="$(cut -d' ' -f1 "$tmp/host" | median)" \
  -v cm="$(cut -d' ' -f1 "$tmp/chromium" | median)" 'BEGIN {
  printf "virelka / chromium: %.2f of its proportional memory (%s), %.2f of its start-up time\n",
    h / c, h <= c ? "at or below" : "above", hm / cm }'
