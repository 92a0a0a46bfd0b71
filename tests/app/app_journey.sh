#!/usr/bin/env bash
# One user's session with the application, from a fresh HOME, with the real mouse and keyboard; each
# step is read back from what the user would see: the screen, the window sizes, and the files the
# application writes. The screen is 4000 x 1200, so that the stage view opens beside the editor and
# STAGE stays in reach to close it.
#   start; a factory preset from the preset menu; a knob dragged; saved as the user preset
#   "Journey Take"; quit; start again: the preset is listed and the editor shows what it showed;
#   a stage dragged to the front; a stage soloed and unsoloed; SLIM, a tile's pop-up opened and
#   closed, FULL; the stage view opened and closed; zoom 75 %; quit; the next start opens at 75 %.
#   app_journey.sh <app> <screen_digest>
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1 digest=$2
preset_file() { echo "$HOME/.config/Quorvel/Tarvik/Presets/$1.vppreset"; }

# Parts of the editor, in its pixels at zoom 1: the card of stage panels, the preset bar's name
# button, the first slot of the movable stages, and the INPUT TRIM knob.
card="10 58 1468 542" name="579 16 242 26" first_slot="216 64 168 530" trim_knob="48 145 60 60"

# Pictures of the screen are kept in files and compared level by level: a knob that has just been
# touched or changed glows and fades over a second or two, and knobs drawn from restored values may
# round a level apart, so pictures count as the same when no pixel differs by more than a few levels.
pixels() { local file=$1 x=$2 y=$3 w=$4 h=$5; "$digest" $((editor_x + x)) $((editor_y + y)) "$w" "$h" --save "$file" >/dev/null; }
differing() { local file=$1 x=$2 y=$3 w=$4 h=$5; "$digest" $((editor_x + x)) $((editor_y + y)) "$w" "$h" --compare "$file"; }
# Keeps the part of the screen as the picture named, once it stands still (the same 0.2 s later).
steady() { local name=$1; shift; pixels "$HOME/$name.pixels" "$@" && sleep 0.2 && [ "$(differing "$HOME/$name.pixels" "$@")" -eq 0 ]; }
keep() { poll 10 steady "$@" || fail "the editor at ${*:2} never stood still"; }
# The part of the screen, once steady, is (or is not) the picture kept under the name.
shows() { local name=$1; shift; steady now "$@" && [ "$(differing "$HOME/$name.pixels" "$@")" -eq 0 ]; }
shows_other_than() { local name=$1; shift; steady now "$@" && [ "$(differing "$HOME/$name.pixels" "$@")" -gt 0 ]; }

# The pointer out of the way, on the desktop, so that nothing in the editor shows it hovering.
park() { xdotool mousemove 5 5 || fail "could not move the pointer"; poll 5 pointer_is_at 5 5 || fail "the pointer did not reach the desktop"; }

editor_is() { read_geometry && [ "$editor_w" -eq "$1" ] && [ "$editor_h" -eq "$2" ]; }

# JUCE's menus are windows named "menu"; the newest is listed last.
menus() { xdotool search --onlyvisible --name '^menu$' 2>/dev/null; }
menu_count_is() { [ "$(menus | wc -l)" -eq "$1" ]; }
# The geometry of the menu window opened last, as menu_x, menu_y, menu_w and menu_h.
newest_menu() {
    local id
    id=$(menus | tail -n 1)
    [ -n "$id" ] && geometry_of "$id" || return 1
    menu_x=$geometry_x menu_y=$geometry_y menu_w=$geometry_w menu_h=$geometry_h
}
# The menus draw 22 px lines inside a 2 px border: the centre of line n (from 0), after `skip` px of
# separators and section headers above it.
menu_line() { echo $((menu_y + 2 + ${2:-0} + 22 * $1 + 11)); }
# Points at a menu line and waits until the menu shows it highlighted (a menu takes no click on a
# line it has not highlighted yet).
line_lit() { [ "$("$digest" $(($1 - 20)) $(($2 - 8)) 80 16)" != "$3" ]; }
hover_line() {
    local before
    before=$("$digest" $(($1 - 20)) $(($2 - 8)) 80 16)
    xdotool mousemove "$1" "$2" || fail "could not move the pointer"
    poll 5 line_lit "$1" "$2" "$before" || fail "the menu line at $1,$2 did not light up"
}
# A click on a lit line, or elsewhere in the window, closes every menu. A menu takes no click in the
# first 250 ms after it opened: a click it ignored is given again.
click_until_menus_close() {
    local _
    for _ in 1 2 3 4 5; do
        xdotool click 1 || fail "could not click"
        poll 1 menu_count_is 0 && return 0
    done
    return 1
}
choose_line() {
    hover_line "$1" "$2"
    click_until_menus_close || fail "the menu stayed open after its line at $1,$2 was clicked"
}

switches="inputOn deEsserOn expanderOn compressorOn eqOn limiterOn outputOn loudnessOn"
value_in() { echo "$1" | sed -n "s/.*<PARAM id=\"$2\" value=\"\([^\"]*\)\".*/\1/p"; }

fresh_home_and_screen 4000x1200
start_app "$app"
editor_is 1488 632 || fail "the editor is ${editor_w}x${editor_h}, not 1488x632"
park
keep card.default $card
keep name.default $name

# The preset menu, from the name button: "Default", a separator, then the eleven categories.
# Podcast opens its submenu on hover; its third line is "Podcast Bright & Close".
pointer_to 700 29
xdotool click 1 || fail "could not click the preset name"
poll 5 menu_count_is 1 || fail "the preset menu did not open"
newest_menu
first_menu_w=$menu_w first_menu_h=$menu_h
hover_line $((menu_x + 60)) "$(menu_line 1 10)"
poll 5 menu_count_is 2 || fail "the Podcast submenu did not open"
newest_menu
choose_line $((menu_x + 60)) "$(menu_line 2)"
park
poll 5 shows_other_than card.default $card || fail "picking a factory preset left the stage panels as they were"
poll 5 shows_other_than name.default $name || fail "the preset bar still shows the name it showed before"
keep name.factory $name
echo "picked a factory preset from a menu of ${first_menu_w}x${first_menu_h}: the panels and the preset name changed"

# INPUT TRIM, dragged 40 px up: the knob turns and the name gains its modified marker.
keep trim.factory $trim_knob
pointer_to 78 175
xdotool mousedown 1 || fail "could not press on the knob"
for dy in 5 10 20 30 40; do pointer_to 78 $((175 - dy)); done
xdotool mouseup 1
park
poll 5 shows_other_than trim.factory $trim_knob || fail "dragging INPUT TRIM left the knob as it was"
poll 5 shows_other_than name.factory $name || fail "the preset name shows no change after the knob moved"
keep name.changed $name
echo "dragged INPUT TRIM: the knob turned and the preset name marks the change"

# Save: the disk at the bar's right end asks for a name, offering the preset's, selected; typing
# replaces it.
pointer_to 893 29
xdotool click 1 || fail "could not click the save button"
poll 5 window_shown '^Save Preset$' || fail "no Save Preset dialog appeared"
xdotool type --delay 30 'Journey Take' || fail "could not type the name"
xdotool key Return || fail "could not press Return"
presets=$(dirname "$(preset_file x)")
poll 10 test -s "$(preset_file 'Journey Take')" || fail "no preset file 'Journey Take' was written: $(ls "$presets" 2>&1)"
[ "$(ls "$presets" | wc -l)" -eq 1 ] || fail "the save wrote more than one preset: $(ls "$presets")"
poll 5 window_gone '^Save Preset$' || fail "the dialog stayed open after Return"
trim=$(value_in "$(cat "$(preset_file 'Journey Take')")" inputTrim)
awk -v t="$trim" 'BEGIN { exit !(t > 3) }' || fail "the preset file holds inputTrim '$trim', not the dragged value"
park
poll 5 shows_other_than name.changed $name || fail "the preset bar did not change to the saved preset"
keep name.saved $name
keep card.saved $card
echo "saved 'Journey Take' with INPUT TRIM at $trim dB"

quit_app
state=$(saved_state_xml)
[ -n "$state" ] || fail "the application saved no state"
echo "$state" | grep -q 'userPreset="Journey Take"' || fail "the saved state does not name the user preset"
[ "$(value_in "$state" inputTrim)" = "$trim" ] || fail "the saved state holds inputTrim '$(value_in "$state" inputTrim)', not $trim"
first_switches=$(for id in $switches; do echo "$id=$(value_in "$state" "$id")"; done)

# The second start: at the same place, showing the same panels and preset name, and the menu lists
# the user preset under "My Presets" (a section header and one line more).
old_x=$window_x old_y=$window_y
start_app "$app"
[ "$window_x,$window_y" = "$old_x,$old_y" ] || fail "the window came back at $window_x,$window_y, not $old_x,$old_y"
editor_is 1488 632 || fail "the editor came back at ${editor_w}x${editor_h}"
park
poll 5 shows card.saved $card || fail "the stage panels do not show what they showed at quitting"
poll 5 shows name.saved $name || fail "the preset bar does not show the user preset's name again"
pointer_to 700 29
xdotool click 1 || fail "could not click the preset name"
poll 5 menu_count_is 1 || fail "the preset menu did not open after the restart"
newest_menu
[ "$menu_h" -eq $((first_menu_h + 55)) ] || fail "the preset menu is $menu_h px high, not $first_menu_h + 55 with the user preset listed"
# A click on an empty part of the header, between the preset bar and BYPASS, closes it.
pointer_to 1100 29
click_until_menus_close || fail "a click elsewhere in the window left the menu open"
echo "started again: the same panels and preset name, and the user preset listed"

# The EQ panel (732 to 996, its header 64 to 110) dragged by its header to the first slot at 216.
park
keep slot.before $first_slot
pointer_to 762 90
xdotool mousedown 1 || fail "could not press the EQ's header"
for x in 700 600 450 300 246 200; do pointer_to "$x" 92; done
xdotool mouseup 1
park
poll 5 shows_other_than slot.before $first_slot || fail "the first slot shows what it showed before the EQ was dragged there"
echo "dragged the EQ to the front"

# Alt-click on the limiter's LED (its panel stays at 1000 to 1168): the other stages go dark; a
# second Alt-click puts back what was on screen.
keep card.unsoloed $card
pointer_to 1148 90
xdotool keydown alt click 1 keyup alt || fail "could not Alt-click"
park
poll 5 shows_other_than card.unsoloed $card || fail "soloing the limiter changed nothing on screen"
pointer_to 1148 90
xdotool keydown alt click 1 keyup alt || fail "could not Alt-click again"
park
poll 5 shows card.unsoloed $card || fail "unsoloing did not bring back what the panels showed before"
echo "soloed and unsoloed the limiter"

# SLIM (1302 to 1354, 600 to 624); the INPUT tile's title (from 288, 16 to 37 high) opens its pop-up
# and a second click there closes it; FULL (78 to 120, 116 to 142 in the strip) goes back.
pointer_to 1328 612
xdotool click 1 || fail "could not click SLIM"
poll 10 editor_is 1420 150 || fail "SLIM gave an editor of ${editor_w}x${editor_h}, not 1420x150"
[ "$(property "$(window_settings)" slimView.Tarvik)" = 1 ] || fail "the slim view was not stored"
popup='^INPUT .* Tarvik$'
pointer_to 300 26
xdotool click 1 || fail "could not click the INPUT title"
poll 5 window_shown "$popup" || fail "no pop-up came up for the INPUT tile"
geometry_of "$(window_named "$popup")"
[ "$geometry_y" -ge $((editor_y + editor_h)) ] || [ $((geometry_y + geometry_h)) -le "$window_y" ] \
    || fail "the pop-up at $geometry_y..$((geometry_y + geometry_h)) covers the strip"
xdotool click 1 || fail "could not click the INPUT title again"
poll 5 window_gone "$popup" || fail "a second click on the INPUT title left its pop-up open"
pointer_to 99 129
xdotool click 1 || fail "could not click FULL"
poll 10 editor_is 1488 632 || fail "FULL gave an editor of ${editor_w}x${editor_h}, not 1488x632"
[ "$(property "$(window_settings)" slimView.Tarvik)" = 0 ] || fail "the full view was not stored"
echo "SLIM, the INPUT pop-up opened and closed, FULL"

# STAGE (1354 to 1406, 600 to 624) opens the stage view beside the editor and closes it again.
stage='Stage View$'
pointer_to 1380 612
xdotool click 1 || fail "could not click STAGE"
poll 10 window_shown "$stage" || fail "no stage-view window appeared"
geometry_of "$(window_named "$stage")"
stage_bounds="$geometry_x $geometry_y $geometry_w $geometry_h"
[ "$stage_bounds" = "$((window_x + window_w + 12)) $window_y 1090 540" ] \
    || fail "the stage view is at $stage_bounds, not beside the editor's window at $window_x,$window_y ${window_w}x${window_h}"
pointer_to 1380 612
xdotool click 1 || fail "could not click STAGE again"
poll 5 window_gone "$stage" || fail "STAGE left the stage view open"
stored_bounds() { [ "$(property "$(window_settings)" stageView.bounds.Tarvik)" = "$stage_bounds" ]; }
poll 5 stored_bounds || fail "the stage view's bounds are stored as '$(property "$(window_settings)" stageView.bounds.Tarvik)', not '$stage_bounds'"
echo "the stage view opened at $stage_bounds and closed"

# The zoom button (1412 to 1468, 600 to 624) offers 50, 75, 90, 100, 125, 150 and 200 %.
pointer_to 1440 612
xdotool click 1 || fail "could not click the zoom button"
poll 5 menu_count_is 1 || fail "the zoom menu did not open"
newest_menu
choose_line $((menu_x + 30)) "$(menu_line 1)"
poll 10 editor_is 1116 474 || fail "75 % gave an editor of ${editor_w}x${editor_h}, not 1116x474"
[ "$(property "$(window_settings)" zoom.Tarvik)" = 0.75 ] || fail "zoom.Tarvik is '$(property "$(window_settings)" zoom.Tarvik)', not 0.75"
echo "zoomed to 75 %: the window is ${window_w}x${window_h}"

quit_app
state=$(saved_state_xml)
[ -n "$state" ] || fail "the application saved no state at the second quit"
order=$(echo "$state" | sed -n 's/.*stageOrder="\([0-9,]*\)".*/\1/p')
[ "$order" = "3,0,1,2,4" ] || fail "the saved stage order is '$order', not 3,0,1,2,4"
[ "$(value_in "$state" inputTrim)" = "$trim" ] || fail "inputTrim is saved as '$(value_in "$state" inputTrim)', not $trim"
now_switches=$(for id in $switches; do echo "$id=$(value_in "$state" "$id")"; done)
[ "$now_switches" = "$first_switches" ] || fail "the stage switches are saved as $(echo $now_switches), not $(echo $first_switches) as before the solo"

start_app "$app"
editor_is 1116 474 || fail "the third start opened an editor of ${editor_w}x${editor_h}, not 1116x474"
quit_app
echo "the journey ended with order $order, the switches as before the solo, and the next start at 75 %"
