#!/usr/bin/env bash
# Runs the window tests once more on a private X server at 192 dots per inch, where a
# point is twice as many pixels as at 96: every result must still show whole there.
#
#   tests/high_dpi_test.sh path/to/gui_cal_test
set -euo pipefail

tests=${1:?usage: $0 path/to/gui_cal_test}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
start_xvfb -dpi 192

[[ $(xdpyinfo) == *"resolution:    192x192 dots per inch"* ]] ||
    { echo "high_dpi: the X server is not at 192 dpi" >&2; exit 1; }
"$tests"
