#!/bin/sh
# Runs a command on a virtual display of its own, with a private session bus and a home of its
# own (what the bus starts, such as the accessibility bus, writes below it, never in the
# developer's home):
#   with_display.sh COMMAND [ARGS...]
# Xvfb picks a free display number itself (-displayfd) and claims it atomically, so test runs
# side by side (two checkouts, two CI jobs) never race for one; the command starts once a client
# has connected to it. Exits with the command's status.
set -u
dir=$(mktemp -d) || exit 1
mkdir -m 700 "$dir/home" "$dir/run" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
# Runs the command given after the message until it succeeds, while Xvfb lives, for 30 s at most
# (a busy machine); otherwise says the message, shows Xvfb's log and ends the run.
wait_for() {
  message=$1
  shift
  tries=0
  until "$@"; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 600 ]; then
      echo "with_display.sh: $message" >&2
      cat "$dir/xvfb.log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
}
# Xvfb writes the number once it accepts clients.
wait_for "Xvfb did not start" test -s "$dir/display"
display=":$(head -n 1 "$dir/display")"
# The number can come before the server takes a client on a loaded machine: hand the display on
# only once a client has connected to it.
connects() { DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; }
wait_for "no client could connect to Xvfb's display $display" connects
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" DISPLAY="$display" dbus-run-session -- "$@"
