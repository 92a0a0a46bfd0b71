#!/usr/bin/env bash
# Starts the application from a fresh HOME on a screen of the given size and checks the size its editor comes
# up at: the stored zoom (1 when none), lowered in steps until it fits the screen. The zoom the
# fit chose is not stored. Optionally a zoom is stored beforehand, or the application's own
# settings file (JUCE's) is cut off, holds a state and a device setup that are no such thing, or
# cannot be read; none of that may keep the editor from coming up.
#   app_window_fits.sh <app> <screen WxH> <editor width> <editor height> [stored zoom] [cut|garbage|unreadable]
set -u
here=$(dirname "$0")
. "$here/app_support.sh"

app=$1 screen=$2 want_w=$3 want_h=$4 stored=${5:-} settings=${6:-}

fresh_home_and_screen "$screen"
mkdir -p "$HOME/.config/pelkaudio"

if [ -n "$stored" ]; then
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="zoom.Tarvik" val="%s"/>\n</PROPERTIES>\n' \
        "$stored" >"$(window_settings)"
fi

case "$settings" in
    cut) printf '<?xml version="1.0"?>\n<PROPERTIES><VALUE name="filterState" val="12.%%%%' >"$HOME/.config/Tarvik.settings" ;;
    garbage) printf '<?xml version="1.0"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="4000.Zm9vYmFy+++"/>\n  <VALUE name="audioSetup" val="nonsense"/>\n  <VALUE name="windowX" val="-99999"/>\n  <VALUE name="windowY" val="99999"/>\n</PROPERTIES>\n' >"$HOME/.config/Tarvik.settings" ;;
    unreadable) mkdir -p "$HOME/.config/Tarvik.settings" ;;
esac

start_app "$app"
echo "screen $(xdpyinfo | sed -n 's/.*dimensions: *\([0-9x]*\).*/\1/p'), window ${window_w}x${window_h}, editor ${editor_w}x${editor_h}"

[ "$editor_w" -eq "$want_w" ] && [ "$editor_h" -eq "$want_h" ] \
    || fail "the editor is ${editor_w}x${editor_h}, not ${want_w}x${want_h}"

quit_app

# Only a zoom the user chose is stored: a start stores none, and leaves a stored one as it was.
now=$(property "$(window_settings)" zoom.Tarvik)
[ "$now" = "$stored" ] || fail "zoom.Tarvik is '$now' after the run, not '$stored'"

echo "the editor came up at ${editor_w}x${editor_h}"
