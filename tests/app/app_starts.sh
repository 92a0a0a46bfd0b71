#!/usr/bin/env bash
# Starts the application under the current X display, with no sound card, and checks that it
# puts up its window and stays up.
set -u
app=$1

log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$app" >"$log" 2>&1 &
pid=$!

found=0
for _ in $(seq 1 40); do
    sleep 0.25
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application exited early"; cat "$log"; exit 1
    fi
    if xwininfo -root -tree | grep -q '"Tarvik"'; then
        found=1; break
    fi
done

sleep 2
alive=0
kill -0 "$pid" 2>/dev/null && alive=1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

if [ "$found" -ne 1 ]; then echo "no window named Tarvik appeared"; xwininfo -root -tree; exit 1; fi
if [ "$alive" -ne 1 ]; then echo "the application did not stay up"; cat "$log"; exit 1; fi
echo "Tarvik started and showed its window"
