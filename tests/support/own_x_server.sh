#!/usr/bin/env bash
# Runs a command on an X server of its own: own_x_server.sh <command> [arguments...]
#
# Every test that opens a window or sends real input (xdotool) runs on a server of its own, so that
# tests run side by side cannot see, cover or take input meant for one another. The server (Xvfb)
# takes connections before the command starts, DISPLAY names it, and it stops when the command
# ends, however it ends: the command takes this script's place (and its exit status is the
# script's), and the server is told to stop when its parent, now the command, is gone.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [arguments...]" >&2
    exit 2
fi

work=$(mktemp -d)
mkfifo "$work/ready"

# GLX is left out: nothing here draws with OpenGL, and it takes most of the start-up time.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 -extension GLX \
    3>"$work/ready" >"$work/xvfb.log" 2>&1 &
server=$!

# Xvfb writes the display number once it takes connections, and closes the pipe if it fails.
number=
read -r -t 30 number <"$work/ready"

if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$work"
    exit 1
fi

rm -rf "$work"
DISPLAY=":$number" exec "$@"
