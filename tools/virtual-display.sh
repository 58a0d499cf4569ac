#!/usr/bin/env bash
# Runs a command on a virtual display of its own and ends with its exit code.
#
#   virtual-display.sh [--wm] [--note FILE] COMMAND [ARGS...]
#
# The X server (Xvfb, 1920x1080 at 24 bits) takes a free display number
# itself and reports it once it listens, so displays started at the same
# moment never share a number; each has an authority cookie of its own, in
# a private folder. COMMAND runs with DISPLAY and XAUTHORITY naming it.
# --wm starts openbox first and waits until it manages the display, so that
# windows can be activated, focused and resized as on a desktop. --note
# writes the display's name and authority file, one a line, to FILE as soon
# as the server listens.
#
# When COMMAND ends (or this script is stopped), openbox and the server are
# stopped and awaited, and the server removes its socket on the way out; the
# private folder is removed. Xvfb makes no lock file for a number it picked
# itself. What Xvfb prints goes to standard error only when it fails to
# start; what openbox prints goes to standard error.
set -euo pipefail

# How long the server, and openbox when asked for, may take to start.
START_SECONDS=30

wm=false note=
while [ $# -gt 0 ]; do
  case $1 in
    --wm) wm=true; shift ;;
    --note) note=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '4p' "$0" >&2; exit 2; }

dir=$(mktemp -d -t virelka-display-XXXXXX)
xvfb= openbox= command=
# The command first, then openbox, then the server they talk to.
stop() {
  for pid in $command $openbox $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "virtual display: $1" >&2
  exit 1
}

# The server reads its cookies from the authority file at start; it takes
# every cookie there, whatever display the entry names. The entry for the
# number it picks is added for the clients once the number is known.
cookie=$(mcookie)
export XAUTHORITY=$dir/authority
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

# The server writes its number to the pipe once it accepts connections,
# and the pipe closes without one when it ends first.
mkfifo "$dir/ready"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1920x1080x24 3>"$dir/ready" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
number=
read -r -t "$START_SECONDS" number <"$dir/ready" || true
if ! [[ $number =~ ^[0-9]+$ ]]; then
  cat "$dir/xvfb.log" >&2
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended before it reported a display number"
  fail "Xvfb reported no display number within $START_SECONDS s"
fi
export DISPLAY=:$number
xauth -q add "$DISPLAY" . "$cookie"
if [ -n "$note" ]; then
  printf '%s\n%s\n' "$DISPLAY" "$XAUTHORITY" >"$note.part"
  mv "$note.part" "$note"
fi

# openbox has taken the display once the root window names its check
# window; until then xprop says the root has no such property, or that no
# window has the atom at all.
if $wm; then
  openbox --sm-disable >&2 &
  openbox=$!
  end=$((SECONDS + START_SECONDS))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id #"; do
    if ! kill -0 "$openbox" 2>/dev/null; then
      rc=0
      wait "$openbox" || rc=$?
      openbox=
      fail "openbox ended (exit $rc) before it managed display $DISPLAY"
    fi
    [ $SECONDS -lt $end ] || fail "openbox did not manage display $DISPLAY within $START_SECONDS s (no _NET_SUPPORTING_WM_CHECK window on its root)"
    sleep 0.05
  done
fi

# In the background, so that a signal to this script stops it at once; it
# keeps this script's standard input.
"$@" <&0 &
command=$!
rc=0
wait "$command" || rc=$?
command=
exit "$rc"
