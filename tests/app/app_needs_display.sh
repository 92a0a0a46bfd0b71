#!/usr/bin/env bash
# Starts the application with no X display, as over SSH, and checks that it says in one line that it
# needs a display and exits with an error, instead of crashing.
set -u
app=$1

output=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$app" 2>&1)
status=$?

echo "exit status $status, output:"
echo "$output"

if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
    echo "expected an error exit, not a success, a crash or a hang"; exit 1
fi
if [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] || ! grep -q "needs an X display" <<<"$output"; then
    echo "expected one line saying that it needs an X display"; exit 1
fi
