#!/usr/bin/env bash
# The slim view as a user meets it, on a 1920 x 1080 screen from a fresh HOME: SLIM turns the
# editor into the 1420 x 150 strip at zoom 1 and stores the view; a click on the COMPRESSOR tile's
# title lends the compressor's panel to a pop-up, which the press that opened it keeps open, held
# or released, and a press on the desktop closes while it is still held; back in the full view the
# compressor's panel is in its row and can be dragged again; the next start opens in the slim view.
#   app_slim_view.sh <app>
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1

# The compressor's panel at zoom 1 (168 x 524) with the pop-up's 6 px of shadow room on every side.
popup_w=180 popup_h=536

editor_is() { read_geometry && [ "$editor_w" -eq "$1" ] && [ "$editor_h" -eq "$2" ]; }

popup_window() { xdotool search --onlyvisible --name '^COMPRESSOR .* Tarvik$' 2>/dev/null | head -n 1; }
popup_shown() { [ -n "$(popup_window)" ]; }
popup_gone() { [ -z "$(popup_window)" ]; }

# The pop-up must stay for a while: at least 15 turns of its 33 ms timer.
popup_stays() {
    local i
    for i in $(seq 10); do
        popup_shown || return 1
        sleep 0.05
    done
}

fresh_home_and_screen 1920x1080
start_app "$app"
[ "$editor_w" -eq 1488 ] && [ "$editor_h" -eq 632 ] || fail "the editor is ${editor_w}x${editor_h}, not 1488x632"

# SLIM, in the bottom row of the full view (1302 to 1354, 600 to 624).
pointer_to 1328 612
xdotool click 1 || fail "could not click SLIM"
poll 10 editor_is 1420 150 || fail "SLIM gave an editor of ${editor_w}x${editor_h}, not 1420x150"
[ "$(property "$(window_settings)" slimView.Tarvik)" = 1 ] || fail "the slim view was not stored"
[ -z "$(property "$(window_settings)" 'zoom.Tarvik Slim')" ] || fail "the fitted zoom of the slim view was stored"

# A point of the desktop outside both windows: the editor's window sits lower and further right,
# the pop-up hangs under or over the COMPRESSOR tile.
desktop_x=5 desktop_y=5
[ "$window_x" -gt "$desktop_x" ] && [ "$window_y" -gt "$desktop_y" ] || fail "the window covers the screen's corner"

# The COMPRESSOR tile spans 702 to 880 of the strip; its title row is 16 to 37 high, from x 724 on.
# Pressed there and, still held, taken straight out onto the desktop: the press that opened the
# pop-up is no new press, held or released.
pointer_to 742 26
xdotool mousedown 1 mousemove "$desktop_x" "$desktop_y" || fail "could not press the title"
poll 10 popup_shown || fail "no pop-up came up for the COMPRESSOR tile, or it closed at once"
popup=$(popup_window)
size=$(xwininfo -id "$popup" | sed -n 's/.*Width: *//p;s/.*Height: *//p' | tr '\n' x)
[ "$size" = "${popup_w}x${popup_h}x" ] || fail "the pop-up is ${size%x}, not ${popup_w}x${popup_h}"
popup_stays || fail "the press that opened the pop-up closed it"
xdotool mouseup 1
popup_stays || fail "releasing the press that opened the pop-up closed it"

# A new press on the desktop closes it, before it is let go.
xdotool mousedown 1 || fail "could not press on the desktop"
poll 5 popup_gone || { xdotool mouseup 1; fail "a press on the desktop left the pop-up open"; }
xdotool mouseup 1

# FULL, in the strip's left column (78 to 120, 116 to 142): the compressor's panel is back in its
# row at 560 to 728 and its header drags it to the first slot.
pointer_to 99 129
xdotool click 1 || fail "could not click FULL"
poll 10 editor_is 1488 632 || fail "FULL gave an editor of ${editor_w}x${editor_h}, not 1488x632"
pointer_to 590 90
xdotool mousedown 1 || fail "could not press the compressor's header"
for x in 500 400 300 246 200; do pointer_to "$x" 92; done
xdotool mouseup 1

# Back to the slim view, which the next start opens in.
pointer_to 1328 612
xdotool click 1 || fail "could not click SLIM again"
poll 10 editor_is 1420 150 || fail "the second SLIM gave an editor of ${editor_w}x${editor_h}"
quit_app

order=$(saved_state_xml | sed -n 's/.*stageOrder="\([0-9,]*\)".*/\1/p')
[ "$order" = "2,0,1,3,4" ] || fail "the saved stage order is '$order', not 2,0,1,3,4: the panel given back did not move"

start_app "$app"
editor_is 1420 150 || fail "the second start opened an editor of ${editor_w}x${editor_h}, not the slim 1420x150"
quit_app

echo "the slim view came up at 1420x150, its pop-up opened and closed as it should, and the panel came back movable"
