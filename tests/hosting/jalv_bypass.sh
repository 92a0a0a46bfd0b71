#!/bin/sh
# One LV2 plug-in in jalv against a private JACK server on the dummy driver, on the X server it is
# given (CTest runs it under own_x_server.sh, on a server of its own), with a probe feeding it noise and listening to its output (jack_probe). Both hosts below
# start it on its first factory preset and the noise has a level the plug-in acts on, so that its
# processing shows (at its defaults the EQ passes any sound on untouched; the expander acts only
# on quiet sound, the limiter and de-esser only on loud).
#
# With the plug-in's own editor in jalv's GTK host, which prints everything that passes between
# the plug-in and the host (-d):
# - once started, the host has heard every parameter's value, and then nothing more while nothing
#   is touched;
# - a real click on BYPASS tells the host "bypass" = 1, for good, and the output becomes the input
#   delayed by the latency; a second click tells it 0 and the processed sound comes back.
# Then in jalv's console host, through the host's own enable port (lv2:enabled): disabled, the
# output is the delayed input; enabled again, the processed sound comes back.
#
# Usage: jalv_bypass.sh <folder holding the .lv2 bundle> <plug-in URI> <window title> <width> <height>
#                       <latency in samples> <jack_probe program> <peak of the noise>
set -u

if [ $# -ne 8 ]; then
    echo "usage: $0 <lv2-folder> <plug-in-uri> <title> <width> <height> <latency> <jack_probe> <peak>" >&2
    exit 2
fi

lv2_folder=$(cd "$1" && pwd -P) || exit 2
uri=$2
title=$3
width=$4
height=$5
latency=$6
probe=$7
peak=$8
client=tarvik-bypass

JACK_NO_AUDIO_RESERVATION=1
JACK_NO_START_SERVER=1
JACK_DEFAULT_SERVER="tarvik-bypass-$$"
LV2_PATH="$lv2_folder"
export JACK_NO_AUDIO_RESERVATION JACK_NO_START_SERVER JACK_DEFAULT_SERVER LV2_PATH

work=$(mktemp -d)
jackd_pid=
jalv_pid=
probe_pid=

stop()
{
    eval "pid=\$$1"

    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        eval "$1="
    fi
}

cleanup()
{
    exec 3>&- 2>/dev/null
    stop probe_pid
    stop jalv_pid
    stop jackd_pid
    rm -rf "$work"
}

trap cleanup EXIT
trap 'exit 1' HUP INT PIPE TERM

fail()
{
    echo "FAILED: $*"
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 60 "$log"; }
    done
    exit 1
}

# Polls a condition (a shell command) every 0.1 s for up to the given number of seconds.
wait_for()
{
    seconds=$1
    shift
    tries=0

    until eval "$*"; do
        tries=$((tries + 1))
        [ "$tries" -lt $((seconds * 10)) ] || return 1
        sleep 0.1
    done
}

# The editor stores its zoom under the user's home: a fresh one, so it opens at 100 %.
HOME="$work/home"
mkdir -p "$HOME"
export HOME

# The parameters the bundle declares, in the plug-in's order.
dsp_ttl=$(ls "$lv2_folder"/*.lv2/dsp.ttl 2>/dev/null | while read -r ttl; do
    grep -q "<$uri>" "$ttl" && echo "$ttl"
done | head -n 1)
[ -n "$dsp_ttl" ] || fail "no dsp.ttl in $lv2_folder describes $uri"
parameters=$(awk 'previous ~ /^plug:/ && /a lv2:Parameter/ { sub(/^plug:/, "", previous); print previous } { previous = $0 }' "$dsp_ttl")
[ -n "$parameters" ] || fail "$dsp_ttl declares no parameters"

# What the plug-in told the host, one "parameter value" line per message, from jalv's dump.
heard()
{
    awk -v prefix="<$uri:" '
        /^## / { fromPlugin = ($0 ~ /^## Plugin => UI/); property = "" }
        fromPlugin && /patch:property/ { property = $2; sub(prefix, "", property); sub(/>$/, "", property) }
        fromPlugin && /patch:value/ && property != "" { value = $2; gsub(/"|\^\^.*/, "", value); print property, value; property = "" }
    ' "$work/jalv.log"
}

heard_count() { heard | awk -v name="$1" '$1 == name' | wc -l; }
last_heard() { heard | awk -v name="$1" '$1 == name { value = $2 } END { print value }'; }
verdict_number() { tail -n 1 "$work/verdicts.log" 2>/dev/null | cut -d' ' -f1; }
verdict() { tail -n 1 "$work/verdicts.log" 2>/dev/null | cut -d' ' -f2-; }
verdict_since() { [ "$(verdict_number)" -ge "$1" ] 2>/dev/null && [ "$(verdict)" = "$2" ]; }

# Waits for the probe's verdict on a window that began after the call.
expect_verdict()
{
    since=$(($(verdict_number) + 3))
    wait_for 10 verdict_since "$since" "'$1'" || fail "$2: the probe finds the output \"$(verdict)\" instead of \"$1\""
}

start_probe()
{
    "$probe" "$client" "$work/verdicts.log" "$peak" >"$work/probe.log" 2>&1 &
    probe_pid=$!
    wait_for 20 "[ -s \"$work/verdicts.log\" ]" || fail "the probe never started"
}

jackd --no-realtime --sync -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_for 10 "jack_lsp >/dev/null 2>&1" || fail "jackd did not answer within 10 s"

# Program 1, the first of the plug-in's own presets (program 0 is "Default").
preset="$uri:preset2"

# The editor, in jalv's GTK host without its menu, so that the editor fills the window from its top left.
stdbuf -oL jalv.gtk3 --no-menu -n "$client" -p "$preset" -d "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

window=
WIDTH=0
HEIGHT=0
# jalv names its window after the plug-in, and adds the preset's name.
find_window() { window=$(xdotool search --onlyvisible --name "^$title" 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for 15 "kill -0 $jalv_pid 2>/dev/null && find_window" || fail "no window named \"$title\" within 15 s"
window_is_editor()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -eq "$width" ] && [ "$HEIGHT" -eq "$height" ]
}
wait_for 5 window_is_editor || fail "the window is ${WIDTH}x${HEIGHT}, not the editor's ${width}x${height}"
wait_for 10 "jack_lsp | grep -qx '$client:audio_out_2'" || fail "jalv's ports never appeared"

start_probe

# Every parameter's value, without a control being moved.
all_heard()
{
    for parameter in $parameters; do
        [ "$(heard_count "$parameter")" -ge 1 ] || return 1
    done
}
wait_for 10 all_heard || fail "after start the host has not heard: $(for p in $parameters; do [ "$(heard_count "$p")" -ge 1 ] || printf '%s ' "$p"; done)"
[ "$(last_heard bypass)" = "0.0" ] || fail "the host heard \"bypass\" = $(last_heard bypass) at start"

# Nothing is touched: nothing more is heard.
settled=$(heard | wc -l)
expect_verdict wet "before BYPASS"
expect_verdict wet "before BYPASS, later"
[ "$(heard | wc -l)" -eq "$settled" ] || fail "with nothing touched the host heard: $(heard | tail -n +$((settled + 1)) | tr '\n' ' ')"

# BYPASS sits at the left of the editor's bottom row: (30, height - 32, 58, 24).
click_bypass() { xdotool mousemove --window "$window" 59 $((height - 20)) click 1; }

click_bypass
wait_for 5 "[ \"\$(last_heard bypass)\" = 1.0 ]" || fail "after a click on BYPASS the host heard \"bypass\" = $(last_heard bypass)"
expect_verdict "dry $latency" "BYPASS on"
[ "$(last_heard bypass)" = "1.0" ] || fail "\"bypass\" went back to $(last_heard bypass) while BYPASS was on"
[ "$(heard | wc -l)" -eq $((settled + 1)) ] || fail "for one click the host heard: $(heard | tail -n +$((settled + 1)) | tr '\n' ' ')"

click_bypass
wait_for 5 "[ \"\$(last_heard bypass)\" = 0.0 ]" || fail "after a second click on BYPASS the host heard \"bypass\" = $(last_heard bypass)"
expect_verdict wet "BYPASS off again"

stop probe_pid
stop jalv_pid
rm -f "$work/verdicts.log"

# The host's own switch, from jalv's console; its prompt reads commands from the pipe.
mkfifo "$work/commands"
jalv -n "$client" "$uri" <"$work/commands" >"$work/console.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"
wait_for 10 "jack_lsp | grep -qx '$client:audio_out_2'" || fail "jalv's console host never showed its ports"

echo "preset $preset" >&3
start_probe
expect_verdict wet "enabled"
echo "set enabled 0" >&3
expect_verdict "dry $latency" "disabled through lv2:enabled"
echo "set enabled 1" >&3
expect_verdict wet "enabled again"

echo "jalv: \"$title\" told its host all $(echo "$parameters" | wc -l) values; BYPASS and lv2:enabled each gave the input delayed by $latency samples and back"
