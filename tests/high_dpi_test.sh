#!/usr/bin/env bash
# Runs the window tests once more on a private X server at 192 dots per inch, where a
# point is twice as many pixels as at 96: every result must still show whole there.
#
#   tests/high_dpi_test.sh path/to/gui_cal_test
set -euo pipefail

tests=${1:?usage: $0 path/to/gui_cal_test}
report=$(mktemp)
Xvfb -displayfd 3 -dpi 192 -screen 0 1280x800x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$report"' EXIT
for _ in $(seq 200); do
    [ -s "$report" ] && break
    sleep 0.05
done
[ -s "$report" ] || { echo "high_dpi: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$report")"
export DISPLAY

[[ $(xdpyinfo) == *"resolution:    192x192 dots per inch"* ]] ||
    { echo "high_dpi: the X server is not at 192 dpi" >&2; exit 1; }
"$tests"
