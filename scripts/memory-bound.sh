#!/usr/bin/env bash
# Prints the calculator's resident memory while the heaviest use it meets repeats: a display
# of 1.2 million digits (three pastes of 399,000 from another client), then Return and Ctrl+Z
# over and over, each "=" a history entry and each undo a step that holds the text.
# The history in memory and undo with redo each keep within a budget of bytes, so the
# figure levels off instead of growing with every repeat.
#
#   scripts/memory-bound.sh [CALCULATOR] [REPEATS]     (default: build/calculator 240)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calculator=${1:-$root/build/calculator}
repeats=${2:-240}

source "$root/scripts/xvfb.sh"
start_xvfb
work=$(mktemp -d)
export XDG_STATE_HOME="$work/state"
"$calculator" 2>"$work/stderr" &
pid=$!
clip_pid=
cleanup() {
    for p in $pid $clip_pid; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Calculator$' | head -n 1)
xdotool windowfocus --sync "$window"
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }

head -c 399000 /dev/zero | tr '\0' '7' >"$work/digits"
xclip -selection clipboard -i "$work/digits" &
clip_pid=$!
sleep 0.3
for _ in 1 2 3; do
    xdotool key ctrl+v
    sleep 0.5
done
echo "after three pastes: $(rss_mb) MB"
for ((round = 1; round <= repeats; round++)); do
    xdotool key Return ctrl+z
    if ((round % 60 == 0)); then
        sleep 0.5
        echo "after $round × (Return, Ctrl+Z): $(rss_mb) MB"
    fi
done
