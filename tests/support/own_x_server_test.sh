#!/usr/bin/env bash
# The wrapper that gives a test an X server of its own: the command runs with DISPLAY naming a
# server that is the command's own child, the command's exit status is the wrapper's, and the
# server is gone once the command has ended.
#
# Usage: own_x_server_test.sh <path of own_x_server.sh>
set -u
wrapper=$1

fail()
{
    echo "FAILED: $*"
    exit 1
}

# The command takes the wrapper's place, so the server is its child.
command='xdpyinfo >/dev/null || exit 1
server=
for stat in /proc/[0-9]*/stat; do
    read -r pid name state parent rest <"$stat" 2>/dev/null || continue
    [ "$parent" = "$$" ] && [ "$name" = "(Xvfb)" ] && server=$pid
done
echo "$DISPLAY $server"
exit 7'
out=$("$wrapper" sh -c "$command")
status=$?
read -r display server <<<"$out"

[ "$status" -eq 7 ] || fail "the wrapper ended with $status, not with the command's 7 (output: $out)"
[ -n "$display" ] || fail "the command saw no DISPLAY"
[ -n "$server" ] || fail "the server on $display is not the command's child"

# Told to stop as the command ended, the server goes in its own time; the limit only ends a wait
# for a server that never goes.
tries=0
while kill -0 "$server" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || fail "the server on $display (process $server) outlived the command by 10 s"
    sleep 0.1
done

echo "the command ran on $display, a server of its own, which went with it"
