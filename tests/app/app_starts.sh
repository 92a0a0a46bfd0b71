#!/usr/bin/env bash
# Starts the application on the X display it is given (CTest runs it on a server of its own), with
# no sound card and a fresh home, and checks that it shows its window and stays up.
set -u
app=$1

work=$(mktemp -d)
pid=

cleanup()
{
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}

trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

mkdir "$work/home"
HOME="$work/home" "$app" >"$work/log" 2>&1 &
pid=$!

# Until the window shows, or the application ends; the limit only ends a wait for neither.
window=
tries=0
while [ -z "$window" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application exited before it showed its window"; cat "$work/log"; pid=; exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "no window named Tarvik showed within 20 s"; xwininfo -root -tree; cat "$work/log"; exit 1
    fi
    window=$(xdotool search --onlyvisible --name '^Tarvik$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || sleep 0.1
done

# Staying up is a matter of time: a fault in what follows the window (the audio device giving up
# in its own time, the first timer callbacks) ends the application soon after it shows. This is
# the one fixed wait of the tests.
sleep 2

if ! kill -0 "$pid" 2>/dev/null; then
    echo "the application did not stay up"; cat "$work/log"; pid=; exit 1
fi

echo "Tarvik started and showed its window"
