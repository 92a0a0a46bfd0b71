# Shared by the application's window tests: start the built application in a fresh HOME on an X
# server of the test's own, find its window, quit it as a user would, and read what it saved.
# Every wait polls for what it waits for, within a bound.

# JUCE's standalone window around the editor: a 4 px resizable border on every side, its own
# 26 px title bar, and under it the 30 px notice that the audio input is muted (shown while it
# is, as it is on a first start).
frame_side=4
frame_top=$((4 + 26 + 30))

fail() { echo "FAIL: $*"; [ -n "${app_log:-}" ] && [ -s "$app_log" ] && { echo "--- application output"; cat "$app_log"; }; exit 1; }

# Waits until the command succeeds, trying every 0.1 s for at most the given seconds.
poll() {
    local seconds=$1; shift
    local tries=$((seconds * 10))
    while [ "$tries" -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# A fresh HOME, and an X server of the test's own with a screen of the given size (WxH): Xvfb
# picks a free display number itself and says which once it takes connections.
fresh_home_and_screen() {
    export HOME=$(mktemp -d)
    app_log=$(mktemp)
    trap 'stop_app; stop_display; rm -rf "$HOME" "$app_log"' EXIT

    local number_file="$HOME/display"
    # The server goes with this script even when it is killed (CTest's time limit) before its trap runs.
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number_file" 2>"$HOME/xvfb.log" &
    xvfb_pid=$!
    poll 30 test -s "$number_file" || { cat "$HOME/xvfb.log"; fail "the X server did not start"; }
    export DISPLAY=":$(head -n 1 "$number_file")"
}

stop_display() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}

start_app() {
    "$1" >"$app_log" 2>&1 &
    app_pid=$!
    poll 30 find_window || fail "no window named Tarvik appeared"
}

stop_app() {
    if [ -n "${app_pid:-}" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
    fi
}

find_window() {
    kill -0 "$app_pid" 2>/dev/null || fail "the application exited early"
    window=$(xdotool search --onlyvisible --name '^Tarvik$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || return 1
    read_geometry
}

# The first shown window whose name matches the pattern, or nothing; and whether there is one.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }

# A window's screen position and size, as geometry_x, geometry_y, geometry_w and geometry_h.
geometry_of() {
    local info
    info=$(xwininfo -id "$1") || return 1
    geometry_x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    geometry_y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    geometry_w=$(echo "$info" | sed -n 's/.*Width: *//p')
    geometry_h=$(echo "$info" | sed -n 's/.*Height: *//p')
}

# The window's screen position and size, and from them the editor's place on the screen.
read_geometry() {
    geometry_of "$window" || return 1
    window_x=$geometry_x window_y=$geometry_y window_w=$geometry_w window_h=$geometry_h
    editor_x=$((window_x + frame_side))
    editor_y=$((window_y + frame_top))
    editor_w=$((window_w - 2 * frame_side))
    editor_h=$((window_h - frame_top - frame_side))
}

# Moves the real pointer to a point of the editor, in the editor's own pixels (at zoom 1), and
# waits until it is there. (xdotool's --sync would wait for ever when the pointer is there already.)
pointer_to() {
    local x=$((editor_x + $1)) y=$((editor_y + $2))
    xdotool mousemove "$x" "$y" || fail "could not move the pointer"
    poll 5 pointer_is_at "$x" "$y" || fail "the pointer did not reach $x,$y"
}

pointer_is_at() { [ "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')" = "$1 $2 " ]; }

# Clicks the close button at the right end of the title bar, which saves the state and quits,
# and waits for the application to end.
quit_app() {
    xdotool mousemove $((window_x + window_w - frame_side - 15)) $((window_y + frame_side + 13)) click 1 \
        || fail "could not click the close button"
    poll 30 app_has_ended || fail "the application did not quit"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "the application quit with status $status"
}

app_has_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

window_settings() { echo "$HOME/.config/pelkaudio/Window.settings"; }

# The value of a key in one of JUCE's XML properties files, or nothing.
property() {
    [ -f "$1" ] && sed -n "s/.*<VALUE name=\"$2\" val=\"\([^\"]*\)\".*/\1/p" "$1"
}

# The processor state the application saved on quitting, as the XML text inside JUCE's binary
# wrapper. JUCE writes it in its own base-64 form: the byte count, a dot, then six bits per
# character from the table below, least significant bits first.
saved_state_xml() {
    property "$HOME/.config/Tarvik.settings" filterState | awk '
        BEGIN { table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+" }
        {
            text = substr($0, index($0, ".") + 1)
            bits = 0; value = 0; out = ""
            for (i = 1; i <= length(text); ++i) {
                value += (index(table, substr(text, i, 1)) - 1) * 2 ^ bits
                bits += 6
                while (bits >= 8) {
                    byte = value % 256
                    value = int(value / 256)
                    bits -= 8
                    out = out (byte >= 32 && byte < 127 ? sprintf("%c", byte) : "\n")
                }
            }
            print out
        }'
}
