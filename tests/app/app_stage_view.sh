#!/usr/bin/env bash
# The stage view in the application, from a fresh HOME on a screen of the given size: STAGE opens
# "Tarvik · Stage View" at its default place, beside the editor's window when the screen has
# room for it there, else over the window's lower right, kept on the screen. With "drag", the
# mid EQ dot is then dragged up and to the right in the stage view: the editor's EQ curve changes
# with it, and the state the application saves on quitting holds the new mid frequency and gain.
#   app_stage_view.sh <app> <screen_digest> <screen WxH> beside|over [drag]
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1 digest=$2 screen=$3 place=$4 drag=${5:-}
screen_w=${screen%x*} screen_h=${screen#*x}

fresh_home_and_screen "$screen"
start_app "$app"
[ "$editor_w" -eq 1488 ] && [ "$editor_h" -eq 632 ] || fail "the editor is ${editor_w}x${editor_h}, not 1488x632"

# The editor's EQ curve (742 to 986 across, 122 to 262 down, in the editor), as the screen shows it.
curve() { "$digest" $((editor_x + 742)) $((editor_y + 122)) 244 140; }
# The same twice, 0.2 s apart: nothing moving in it.
curve_settled() { local a b; a=$(curve) && sleep 0.2 && b=$(curve) && [ "$a" = "$b" ] && settled_curve=$a; }
poll 10 curve_settled || fail "the editor's EQ curve never stood still"
before=$settled_curve

# STAGE sits at 1354 to 1406 across, 600 to 624 down, in the editor's bottom row.
pointer_to 1380 612
xdotool click 1 || fail "could not click STAGE"

find_stage() {
    stage=$(xdotool search --onlyvisible --name 'Stage View$' 2>/dev/null | head -n 1)
    [ -n "$stage" ] && geometry_of "$stage" || return 1
    stage_x=$geometry_x stage_y=$geometry_y stage_w=$geometry_w stage_h=$geometry_h
}
poll 10 find_stage || fail "no stage-view window appeared"
[ "$(xdotool getwindowname "$stage")" = "Tarvik · Stage View" ] || fail "the stage view is named '$(xdotool getwindowname "$stage")'"

# Where it belongs, the editor's window being the rectangle it is placed against.
clamp() { local v=$1 low=$2 high=$3; [ "$v" -lt "$low" ] && v=$low; [ "$v" -gt "$high" ] && v=$high; echo "$v"; }
case "$place" in
    beside) want_x=$((window_x + window_w + 12)) want_y=$window_y ;;
    over) want_x=$((window_x + window_w - 1030)) want_y=$((window_y + window_h / 2)) ;;
    *) fail "no such placement: $place" ;;
esac
want_x=$(clamp "$want_x" 0 $((screen_w > 1090 ? screen_w - 1090 : 0)))
want_y=$(clamp "$want_y" 0 $((screen_h > 540 ? screen_h - 540 : 0)))
[ "$stage_x,$stage_y,$stage_w,$stage_h" = "$want_x,$want_y,1090,540" ] \
    || fail "the stage view is at $stage_x,$stage_y ${stage_w}x${stage_h}, not $want_x,$want_y 1090x540 (editor window at $window_x,$window_y ${window_w}x${window_h})"
echo "the stage view opened at $stage_x,$stage_y, $place the editor's window at $window_x,$window_y ${window_w}x${window_h}"

if [ "$drag" = drag ]; then
    # The graph spans 12 to 958 across and 42 to 396 down in the window; the mid dot (1 kHz, 0 dB)
    # sits 535.6 px into it, 6 + 140.6 px down. Taken 100 px right and 60 px up: 2.07 kHz, +7.6 dB.
    dot_x=$((stage_x + 12 + 536)) dot_y=$((stage_y + 42 + 147))
    stage_pointer() { xdotool mousemove "$1" "$2" || fail "could not move the pointer"; poll 5 pointer_is_at "$1" "$2" || fail "the pointer did not reach $1,$2"; }
    stage_pointer "$dot_x" "$dot_y"
    xdotool mousedown 1 || fail "could not press the mouse button"
    for step in 1 2 3 4 5; do stage_pointer $((dot_x + 20 * step)) $((dot_y - 12 * step)); done
    xdotool mouseup 1

    curve_changed() { [ "$(curve)" != "$before" ]; }
    poll 5 curve_changed || fail "the editor's EQ curve did not change"
    echo "the editor's EQ curve followed the drag"
fi

quit_app

if [ "$drag" = drag ]; then
    state=$(saved_state_xml)
    [ -n "$state" ] || fail "the application saved no state"
    value() { echo "$state" | sed -n "s/.*<PARAM id=\"$1\" value=\"\([^\"]*\)\".*/\1/p"; }
    frequency=$(value eqMidFrequency) gain=$(value eqMidGain)
    awk -v f="$frequency" 'BEGIN { exit !(f > 2000 && f < 2140) }' || fail "eqMidFrequency is saved as '$frequency', not about 2070"
    awk -v g="$gain" 'BEGIN { exit !(g > 7.2 && g < 8.0) }' || fail "eqMidGain is saved as '$gain', not about 7.6"
    echo "the saved state holds the dragged band: $frequency Hz, $gain dB"
fi
