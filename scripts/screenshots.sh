#!/usr/bin/env bash
# Takes the README's screenshots of the calculator on a private Xvfb: basic, advanced,
# and a long result, shown whole in a smaller size (docs/screenshot-basic.png,
# docs/screenshot-advanced.png, docs/screenshot-long-result.png), and the window on a
# desktop at 200 % (docs/screenshot-hidpi.png). A developer tool: needs xvfb, xdotool,
# xrdb and ImageMagick's import.
#
#   scripts/screenshots.sh [path/to/calculator]      (default: build/calculator)
set -euo pipefail

cd "$(dirname "$0")/.."
calculator=$(realpath "${1:-build/calculator}")
command -v import >/dev/null || { echo "screenshots: needs ImageMagick (import)" >&2; exit 1; }

source scripts/xvfb.sh
# A history and window state of their own: the developer's would show, and change.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
remove_on_exit "$XDG_STATE_HOME"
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

# A desktop at 200 % publishes Xft.dpi 192 in the X resources of an ordinary 96-dpi server.
# Without -noreset the server would reset, and forget the resource, when xrdb disconnects.
start_xvfb -screen 0 1600x1200x24 -dpi 96 -noreset
printf 'Xft.dpi:\t192\n' >"$XDG_STATE_HOME/resources"
xrdb -nocpp -load "$XDG_STATE_HOME/resources"
"$calculator" &
end_on_exit $!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Calculator$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 500 44 click 1
xdotool key --delay 30 1 2 period 5 plus 7 asterisk 6
settle
import -window "$window" docs/screenshot-hidpi.png
echo "screenshots: docs/screenshot-basic.png docs/screenshot-advanced.png" \
    "docs/screenshot-long-result.png docs/screenshot-hidpi.png"
