#!/usr/bin/env bash
# Prints how long the calculator window takes from a key press to the end of the redraw
# it causes (median and slowest of many presses, and the median processor time the
# calculator itself spent), with display texts of up to a million
# characters, and how long a paste of a megabyte takes, from another program (wish, which
# hands it over in pieces) and from the calculator's own copy. Runs on a private Xvfb;
# needs xvfb, xclip and wish.
#
#   scripts/keypress-latency.sh [path/to/keypress_latency]
#                                      (default: build/tests/keypress_latency, built with the tests)
set -euo pipefail

# The program and its X server share one processor: on a virtual machine an idle second
# processor takes tenths of a millisecond to wake for every round trip between them,
# which measures the hypervisor, not the calculator.
# CALC_LATENCY_ANY_CPU=1 lets them run anywhere.
if [ -z "${CALC_LATENCY_ANY_CPU:-}" ] && [ -z "${_CALC_LATENCY_PINNED:-}" ] &&
    command -v taskset >/dev/null; then
    _CALC_LATENCY_PINNED=1 exec taskset -c "$(taskset -cp $$ | sed 's/.*: *//; s/[,-].*//')" \
        bash "$0" "$@"
fi

cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/tests/keypress_latency}")

source scripts/xvfb.sh
start_xvfb
owner=$(mktemp)
remove_on_exit "$owner"

cat >"$owner" <<'TCL'
wm withdraw .
clipboard clear
clipboard append [string repeat 7 1000000]
TCL
wish "$owner" &
end_on_exit $!
for _ in $(seq 100); do
    [ "$(xclip -selection clipboard -o 2>/dev/null | wc -c)" -eq 1000000 ] && break
    sleep 0.1
done

"$program"
