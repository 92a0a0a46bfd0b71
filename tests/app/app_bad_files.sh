#!/usr/bin/env bash
# The application started from a fresh HOME on a 1920 x 1080 screen over one bad settings file:
# its own (JUCE's "Tarvik.settings"), the shared "Window.settings" or the help strip's
# "Settings.settings". The editor must come up within a few seconds at the size given, a save must
# then write a sound file, and what the bad file held must be kept whole beside it when it is set
# aside (as "<name>.unreadable").
#   app_bad_files.sh <app> app|window|help <case> [editor width] [editor height]
# Cases: empty, binary, deep (200,000 nested elements), keys (200,000 keys, 6 MB), huge (12 MB),
# entities (nested entity definitions), device (a device setup of nonsense), pipe, folder, or hand-edited values: <key>=<value>[&<key>=<value>...],
# the values as they stand in the file (XML escapes included).
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1 which=$2 case=$3 want_w=${4:-1488} want_h=${5:-632}

fresh_home_and_screen 1920x1080
case "$which" in
    app) file="$HOME/.config/Tarvik.settings" ;;
    window) file=$(window_settings) ;;
    help) file="$HOME/.config/pelkaudio/Settings.settings" ;;
    *) fail "no such settings file: $which" ;;
esac
mkdir -p "$(dirname "$file")"

header='<?xml version="1.0" encoding="UTF-8"?>'
case "$case" in
    empty) : >"$file" ;;
    binary) for _ in $(seq 2048); do printf '\211PNG\r\n\032\n\000\377\376\375<?\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020'; done >"$file" ;;
    deep) { printf '%s\n<PROPERTIES><VALUE name="deep">' "$header"; yes '<a>' | head -n 200000 | tr -d '\n'; } >"$file" ;;
    keys) { printf '%s\n<PROPERTIES>\n' "$header"; seq 200000 | sed 's/.*/  <VALUE name="k&" val="v"\/>/'; printf '</PROPERTIES>\n'; } >"$file" ;;
    huge) { printf '%s\n<PROPERTIES>\n  <VALUE name="huge" val="' "$header"; head -c 12000000 /dev/zero | tr '\0' x; printf '"/>\n</PROPERTIES>\n'; } >"$file" ;;
    entities)
        {
            printf '%s\n<!DOCTYPE PROPERTIES [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">' "$header"
            previous=a
            for level in b c d e f g h i; do
                printf '<!ENTITY %s "%s">' "$level" "$(printf "&$previous;%.0s" $(seq 10))"
                previous=$level
            done
            printf ']>\n<PROPERTIES>\n  <VALUE name="zoom.Tarvik" val="&i;"/>\n  <VALUE name="windowX" val="&i;"/>\n</PROPERTIES>\n'
        } >"$file" ;;
    device)
        # A device setup of the wrong kind everywhere, held as JUCE holds an XML value.
        printf '%s\n\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="-1e308"/>\n  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="nonsense" audioOutputDeviceName="&lt;" audioDeviceRate="nan" audioDeviceBufferSize="-1" audioDeviceInChans="1e999" audioDeviceOutChans="-5"/>\n  </VALUE>\n</PROPERTIES>\n' "$header" >"$file" ;;
    pipe) mkfifo "$file" ;;
    folder) mkdir "$file" ;;
    *=*)
        {
            printf '%s\n\n<PROPERTIES>\n' "$header"
            IFS='&' read -r -a pairs <<<"$case"
            for pair in "${pairs[@]}"; do printf '  <VALUE name="%s" val="%s"/>\n' "${pair%%=*}" "${pair#*=}"; done
            printf '</PROPERTIES>\n'
        } >"$file" ;;
    *) fail "no such case: $case" ;;
esac

original=
[ -f "$file" ] && original=$(cksum <"$file")

# Up within a few seconds: a file that stalls the start shows as no window in time.
"$app" >"$app_log" 2>&1 &
app_pid=$!
poll 15 find_window || fail "no window named Tarvik appeared within 15 s over the $which settings file ($case)"
editor_is() { read_geometry && [ "$editor_w" -eq "$1" ] && [ "$editor_h" -eq "$2" ]; }
editor_is "$want_w" "$want_h" || fail "the editor is ${editor_w}x${editor_h}, not ${want_w}x${want_h}"

# What a save of each file writes. A folder in the file's place takes nothing, nor does a pipe in
# the place of a file of the family's own, and the program carries on without them.
left_alone=0
case "$which,$case" in app,folder|window,folder|window,pipe|help,folder|help,pipe) left_alone=1 ;; esac
still_there() { { [ "$case" = folder ] && [ -d "$file" ]; } || { [ "$case" = pipe ] && [ -p "$file" ]; }; }
# A point of the full view given at zoom 1, at the zoom the editor came up at.
point_at() { pointer_to $(($1 * editor_w / 1488)) $(($2 * editor_h / 632)); }
sound() { [ -f "$file" ] && [ -n "$(property "$file" "$1")" ] && grep -q '</PROPERTIES>' "$file"; }
case "$which" in
    app)
        quit_app
        if [ "$left_alone" -eq 0 ]; then
            sound filterState || fail "the settings file written on quitting holds no state: $(head -c 300 "$file")"
            saved_state_xml | grep -q '<PARAMETERS' || fail "the state written on quitting is not the processor's"
        fi ;;
    window)
        # SLIM (1302 to 1354, 600 to 624 in the full view) stores the view at once.
        point_at 1328 612
        xdotool click 1 || fail "could not click SLIM"
        poll 10 editor_is 1420 150 || fail "SLIM gave an editor of ${editor_w}x${editor_h}, not 1420x150"
        # Wider than the full view at a small zoom, the window is kept on the screen, its close
        # button in reach.
        on_screen() { read_geometry && [ "$window_x" -ge 0 ] && [ $((window_x + window_w)) -le 1920 ]; }
        poll 5 on_screen || fail "the slim view's window reaches off the screen, at $window_x,$window_y ${window_w}x${window_h}"
        if [ "$left_alone" -eq 0 ]; then
            stored() { sound slimView.Tarvik && [ "$(property "$file" slimView.Tarvik)" = 1 ]; }
            poll 5 stored || fail "Window.settings does not hold the slim view after SLIM: $(head -c 300 "$file")"
        fi
        # FULL (78 to 120, 116 to 142 in the strip) goes back to the full view at its zoom.
        pointer_to 99 129
        xdotool click 1 || fail "could not click FULL"
        poll 10 editor_is "$want_w" "$want_h" || fail "FULL gave an editor of ${editor_w}x${editor_h}, not ${want_w}x${want_h}"
        quit_app ;;
    help)
        # The help button at the left end of the help strip (20 to 42, 601 to 623) switches it.
        point_at 31 612
        xdotool click 1 || fail "could not click the help button"
        if [ "$left_alone" -eq 0 ]; then
            poll 5 sound infoStrip || fail "Settings.settings does not hold the help strip's flag after the click: $(head -c 300 "$file")"
        fi
        quit_app ;;
esac
[ "$left_alone" -eq 0 ] || still_there || fail "what was in the settings file's place is gone"

# Nothing of the bad file is lost: set aside, it is kept as it was; read, its keys are kept.
aside="$file.unreadable"
case "$case" in
    binary|deep|huge|entities)
        [ "$(cksum <"$aside" 2>/dev/null)" = "$original" ] || fail "the bad file was not kept whole as $(basename "$aside")" ;;
    pipe)
        [ "$which" != app ] || [ -p "$aside" ] || fail "the pipe was not set aside as $(basename "$aside")" ;;
    keys)
        if [ "$which" = app ]; then
            [ "$(cksum <"$aside" 2>/dev/null)" = "$original" ] || fail "the file of many keys was not kept whole as $(basename "$aside")"
        else
            [ "$(grep -c '<VALUE name="k' "$file")" -eq 200000 ] || fail "the 200,000 keys of other programs were not all kept"
        fi ;;
esac

echo "over the $which settings file ($case) the editor came up at ${want_w}x${want_h} and the next save wrote a sound file"
