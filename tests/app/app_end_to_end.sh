#!/usr/bin/env bash
# The application as a user meets it, on a 1920 x 1080 screen from a fresh HOME: its editor comes
# up at its natural size; the EQ panel dragged by its header to the first slot moves the EQ to the
# front of the chain; an Alt-click on the limiter's LED leaves the limiter alone on; closing the
# window quits cleanly, and the state the application saved holds both.
#   app_end_to_end.sh <app>
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1

fresh_home_and_screen 1920x1080
start_app "$app"
[ "$editor_w" -eq 1488 ] && [ "$editor_h" -eq 632 ] || fail "the editor is ${editor_w}x${editor_h}, not 1488x632"

# The EQ panel spans 732 to 996 of the editor, its header 64 to 110 (the LED at its right end).
# Taken 30 px into its header, it goes to the first slot at 216 (and on past it, where it stops).
pointer_to 762 90
xdotool mousedown 1 || fail "could not press the mouse button"
for x in 700 600 450 300 246 200; do pointer_to "$x" 92; done
xdotool mouseup 1

# The limiter stays at 1000 whatever the EQ does; its LED sits at the right end of its header.
pointer_to 1148 90
xdotool keydown alt click 1 keyup alt || fail "could not Alt-click"

quit_app

state=$(saved_state_xml)
[ -n "$state" ] || fail "the application saved no state"

order=$(echo "$state" | sed -n 's/.*stageOrder="\([0-9,]*\)".*/\1/p')
[ "$order" = "3,0,1,2,4" ] || fail "the saved stage order is '$order', not 3,0,1,2,4"

for id in inputOn deEsserOn expanderOn compressorOn eqOn limiterOn outputOn loudnessOn; do
    value=$(echo "$state" | sed -n "s/.*<PARAM id=\"$id\" value=\"\([^\"]*\)\".*/\1/p")
    want=0.0
    [ "$id" = limiterOn ] && want=1.0
    [ "$value" = "$want" ] || fail "$id is saved as '$value', not $want"
done

echo "the drag and the solo reached the saved state: order $order, the limiter alone on"
