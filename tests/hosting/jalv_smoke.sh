#!/bin/sh
# Runs one LV2 plug-in for a couple of seconds in jalv, a console LV2 host, against a private JACK
# server on the dummy driver. Fails if jalv cannot find or instantiate the plug-in, if the
# plug-in's ports never appear in JACK, if jalv does not exit cleanly, or, when a latency is given,
# if jalv never reads that latency from the plug-in's latency port. jalv hands what that port says
# on to JACK as the latency of its own ports, which is where it shows.
#
# JACK runs at most eight servers per machine, and servers started side by side now and then refuse
# a client. A run that fails because JACK did, never because of the plug-in, is retried.
#
# Usage: jalv_smoke.sh <folder holding the .lv2 bundle> <plug-in URI> [latency in samples]
set -u

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <lv2-folder> <plug-in-uri> [latency]" >&2
    exit 2
fi

lv2_folder=$(cd "$1" && pwd -P) || exit 2
uri=$2
latency=${3:-}
seconds=${TARVIK_JALV_SECONDS:-2}
attempts=5
client=tarvik-smoke

# No D-Bus device reservation in a headless run; no client may start a server of its own.
JACK_NO_AUDIO_RESERVATION=1
JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION JACK_NO_START_SERVER

work=$(mktemp -d)
jackd_pid=

stop_jackd()
{
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null
        wait "$jackd_pid" 2>/dev/null
        jackd_pid=
    fi
}

trap 'stop_jackd; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT PIPE TERM

show_logs()
{
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
}

# One run on a fresh server. Status 0: passed; 1: the plug-in failed; 2: JACK failed.
attempt()
{
    rm -f "$work"/*.log "$work/stdin"

    # A server of our own, so parallel runs and a user's JACK are left alone.
    JACK_DEFAULT_SERVER="tarvik-smoke-$$-$1"
    export JACK_DEFAULT_SERVER

    jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!

    tries=0
    until jack_lsp >/dev/null 2>&1; do
        kill -0 "$jackd_pid" 2>/dev/null || { echo "jackd exited" >"$work/result.log"; return 2; }
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "jackd did not answer within 10 s" >"$work/result.log"; return 2; }
        sleep 0.1
    done

    # jalv's console reads commands from stdin and quits when it closes: the pipe is held open
    # until the plug-in's ports have been seen in JACK for the run time.
    mkfifo "$work/stdin"
    LV2_PATH="$lv2_folder" jalv -x -n "$client" "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
    jalv_pid=$!
    exec 3>"$work/stdin"

    tries=0
    until jack_lsp >"$work/ports.log" 2>&1 && grep -qx "$client:audio_out_2" "$work/ports.log"; do
        kill -0 "$jalv_pid" 2>/dev/null || break
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || break
        sleep 0.1
    done

    # Nothing is connected to the ports, so their latency is the plug-in's alone.
    latency_seen=no

    if [ -n "$latency" ]; then
        tries=0
        while kill -0 "$jalv_pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
            jack_lsp -l "$client:" >"$work/latency.log" 2>&1
            grep -q "latency = \[ $latency $latency \]" "$work/latency.log" && { latency_seen=yes; break; }
            tries=$((tries + 1))
            sleep 0.1
        done
    fi

    kill -0 "$jalv_pid" 2>/dev/null && sleep "$seconds"
    exec 3>&-
    wait "$jalv_pid"
    status=$?
    stop_jackd

    if grep -q -e "Failed to connect to audio system" -e "Cannot open $client client" "$work/jalv.log"; then
        echo "jalv could not connect to JACK" >"$work/result.log"
        return 2
    fi

    if [ "$status" -ne 0 ] || grep -q "Failed" "$work/jalv.log"; then
        echo "jalv failed with status $status" >"$work/result.log"
        return 1
    fi

    if ! grep -q "^system:" "$work/ports.log"; then
        echo "jack_lsp could not list the ports" >"$work/result.log"
        return 2
    fi

    for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
        if ! grep -qx "$client:$port" "$work/ports.log"; then
            echo "no JACK port $client:$port within 10 s" >"$work/result.log"
            return 1
        fi
    done

    if [ -n "$latency" ] && [ "$latency_seen" = no ]; then
        echo "jalv never showed a latency of $latency samples on the JACK ports" >"$work/result.log"
        return 1
    fi

    return 0
}

run=1
while :; do
    attempt "$run"
    result=$?

    if [ "$result" -eq 0 ]; then
        echo "jalv ran $uri for $seconds s${latency:+ with a latency of $latency samples}"
        exit 0
    fi

    if [ "$result" -eq 1 ] || [ "$run" -ge "$attempts" ]; then
        echo "FAILED (run $run): $(cat "$work/result.log")"
        show_logs
        exit 1
    fi

    echo "JACK failed (run $run): $(cat "$work/result.log"); retrying"
    run=$((run + 1))
    # Most often the machine already runs JACK's maximum of eight servers; give them time to end.
    sleep 2
done
