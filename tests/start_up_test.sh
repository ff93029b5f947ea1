#!/usr/bin/env bash
# Starts the built calculator under strace on a private X server whose desktop is at
# 200 % (Xft.dpi 192), waits for its window, closes it as a window manager would, and
# fails if the calculator started any program of its own: Tk 9.0 would run ps and xrdb
# while it starts, to find what the calculator reads from the X resources itself. It fails
# too if Xlib read the locale's Compose table more than once: Tk's start opens the input
# method three times, and the program has the later two left out.
#
#   tests/start_up_test.sh path/to/calculator path/to/close_window
set -euo pipefail

calculator=${1:?usage: $0 path/to/calculator path/to/close_window}
close_window=${2:?usage: $0 path/to/calculator path/to/close_window}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"

start_xvfb -screen 0 1600x1200x24 -dpi 96 -noreset
work=$(mktemp -d)
remove_on_exit "$work"
printf 'Xft.dpi:\t192\n' >"$work/resources"
xrdb -nocpp -load "$work/resources"

fail() {
    echo "start_up: $*" >&2
    cat "$work/trace" >&2 || true
    exit 1
}

strace -f -qq -e trace=execve,openat -e signal=none -o "$work/trace" "$calculator" &
traced=$!
end_on_exit "$traced"
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Calculator$' | head -n 1) ||
    true
[ -n "$window" ] || fail "the window titled Calculator did not appear"
# At 200 % the window is twice 320 by 500 pixels.
geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$geometry" = 640x1000 ] || fail "the window is $geometry at 200 %, not 640x1000"
"$close_window" "$window"
status=0
timeout 10 tail --pid="$traced" -f /dev/null || fail "the calculator did not exit after its window closed"
wait "$traced" || status=$?
[ "$status" -eq 0 ] || fail "the calculator (under strace) exited with status $status"

programs=$(grep -c 'execve(' "$work/trace" || true)
[ "$programs" -eq 1 ] || fail "the calculator started $((programs - 1)) programs"
# Each opening of the input method opens the table twice: once to see that the locale has
# one, once to read it (or, where Xlib keeps a cache, only the first).
compose_opens=$(grep -cE 'openat\(.*/Compose", .*\) = [0-9]+$' "$work/trace" || true)
[ "$compose_opens" -le 2 ] ||
    fail "the Compose table was opened $compose_opens times: the input method more than once"
echo "start_up: ok, no child process, the Compose table read once"
