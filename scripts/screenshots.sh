#!/usr/bin/env bash
# Takes the README's screenshots of the calculator on a private Xvfb: basic, advanced,
# and a long result, shown whole in a smaller size (docs/screenshot-basic.png,
# docs/screenshot-advanced.png, docs/screenshot-long-result.png). A developer tool:
# needs xvfb, xdotool and ImageMagick's import.
#
#   scripts/screenshots.sh [path/to/calculator]      (default: build/calculator)
set -euo pipefail

cd "$(dirname "$0")/.."
calculator=$(realpath "${1:-build/calculator}")
command -v import >/dev/null || { echo "screenshots: needs ImageMagick (import)" >&2; exit 1; }

source scripts/xvfb.sh
start_xvfb

"$calculator" &
end_on_exit $!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Calculator$' | head -n 1)
xdotool windowfocus --sync "$window"

settle() { sleep 0.5; }

xdotool key --delay 30 1 2 period 5 plus 7 asterisk 6
settle
import -window "$window" docs/screenshot-basic.png

# The mode button sits at the right end of the tool strip, 8 px in from the edges.
xdotool key Escape
xdotool mousemove --window "$window" 250 22 click 1
settle
xdotool key --delay 30 5 C 2 minus 3 exclam
settle
import -window "$window" docs/screenshot-advanced.png

xdotool mousemove --window "$window" 350 22 click 1
xdotool key --delay 30 Escape 1 7 0 exclam Return
settle
import -window "$window" docs/screenshot-long-result.png
echo "screenshots: docs/screenshot-basic.png docs/screenshot-advanced.png" \
    "docs/screenshot-long-result.png"
