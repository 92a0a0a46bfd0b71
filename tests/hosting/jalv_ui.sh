#!/bin/sh
# Opens one LV2 plug-in with its own user interface in jalv's GTK host, against a private JACK
# server on the dummy driver, and checks that a window at least as large as the plug-in's editor
# appears. Needs an X display (the tests run under xvfb-run).
#
# Usage: jalv_ui.sh <folder holding the .lv2 bundle> <plug-in URI> <window title> <width> <height>
set -u

if [ $# -ne 5 ]; then
    echo "usage: $0 <lv2-folder> <plug-in-uri> <title> <width> <height>" >&2
    exit 2
fi

lv2_folder=$(cd "$1" && pwd -P) || exit 2
uri=$2
title=$3
width=$4
height=$5

JACK_NO_AUDIO_RESERVATION=1
JACK_NO_START_SERVER=1
JACK_DEFAULT_SERVER="tarvik-ui-$$"
export JACK_NO_AUDIO_RESERVATION JACK_NO_START_SERVER JACK_DEFAULT_SERVER

work=$(mktemp -d)
jackd_pid=
jalv_pid=

cleanup()
{
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}

trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

fail()
{
    echo "FAILED: $*"
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
    exit 1
}

# The editor stores its zoom under the user's home: a fresh one, so it opens at 100 %.
HOME="$work/home"
mkdir -p "$HOME"
export HOME

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!

tries=0
until jack_lsp >/dev/null 2>&1; do
    kill -0 "$jackd_pid" 2>/dev/null || fail "jackd exited"
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "jackd did not answer within 10 s"
    sleep 0.1
done

LV2_PATH="$lv2_folder" jalv.gtk3 -n tarvik-ui "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

# jalv names its window after the plug-in.
window=
tries=0
while [ -z "$window" ]; do
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited"
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || fail "no window named \"$title\" within 15 s"
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
    [ -n "$window" ] || sleep 0.1
done

# The plug-in's editor is a child of jalv's window; wait until the window has grown around it.
tries=0
while :; do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -ge "$width" ] && [ "$HEIGHT" -ge "$height" ] && break
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "window is ${WIDTH}x${HEIGHT}, smaller than the editor's ${width}x${height}"
    sleep 0.1
done

kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited while its window was open"
echo "jalv shows \"$title\" in a ${WIDTH}x${HEIGHT} window"
