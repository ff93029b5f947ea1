#!/usr/bin/env bash
# Runs the window tests on a private X server set up for one scale, beside a reference X
# server at 96 dpi, as a desktop at 150 % or 200 % would have it: either the desktop's
# Xft.dpi in the X resources of a 96-dpi server, or the server's own resolution.
#
#   tests/window/high_dpi_test.sh path/to/gui_cal_test xft|server DPI
#
# At a scale other than 1 the tests that hold the window's sizes at 96 dpi are left out;
# the Scaled tests hold them at the scale, against the reference window.
set -euo pipefail

tests=${1:?usage: $0 path/to/gui_cal_test xft|server DPI}
source=${2:?usage: $0 path/to/gui_cal_test xft|server DPI}
dpi=${3:?usage: $0 path/to/gui_cal_test xft|server DPI}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"

# Tall enough for the window at 200 %, 1000 pixels high.
screen=(-screen 0 1600x1200x24)
start_xvfb "${screen[@]}" -dpi 96
export CALC_TEST_REFERENCE_DISPLAY=$DISPLAY

case $source in
    xft)
        # Without -noreset the server resets, and forgets the resources, when xrdb, its
        # only client, disconnects.
        start_xvfb "${screen[@]}" -dpi 96 -noreset
        resources=$(mktemp)
        remove_on_exit "$resources"
        printf 'Xft.dpi:\t%s\n' "$dpi" >"$resources"
        xrdb -nocpp -load "$resources"
        [[ $(xrdb -query) == *"Xft.dpi:"*"$dpi"* ]] ||
            { echo "high_dpi: Xft.dpi did not reach the X server" >&2; exit 1; }
        ;;
    server)
        start_xvfb "${screen[@]}" -dpi "$dpi"
        [[ $(xdpyinfo) == *"resolution:    ${dpi}x${dpi} dots per inch"* ]] ||
            { echo "high_dpi: the X server is not at $dpi dpi" >&2; exit 1; }
        ;;
    *) echo "high_dpi: $source is neither xft nor server" >&2; exit 2 ;;
esac

CALC_TEST_SCALE=$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')
export CALC_TEST_SCALE
filter=*
if [ "$CALC_TEST_SCALE" != 1 ]; then
    filter=-Window.StartsSmallDarkAndEmptyWithThePanelHidden:Window.BuildsTheWidgetTreeWithItsPackingAndGrid:Window.PlacesAndColoursAllTwentyTwoKeys:Window.TogglesThePanelAndTwoTogglesRestoreTheStart
fi
"$tests" --gtest_filter="$filter"
