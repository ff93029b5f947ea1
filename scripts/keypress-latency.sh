#!/usr/bin/env bash
# Prints how long a key press takes to the end of the redraw it causes, as a user meets it:
# the calculator runs as a program of its own on a private Xvfb, real key events come from
# outside through XTEST, and the redraw's end is the window's last damage (XDamage) before
# a quiet period. Beside it, the same presses on a bare Tk keypad run by wish of the same
# Tk version, as the floor. Up to a display of a million characters, and paste times.
#
#   scripts/keypress-latency.sh [CALCULATOR...]      (default: build/calculator)
#
# Each calculator is measured beside bench/bare_keypad.tcl under the wish of the Tk it is
# linked with (wish8.6 or wish9.0). Figures in microseconds: median, slowest, damage
# rectangles per press (median), processor time of the program and of the X server per press
# (median).
#
# Environment:
#   CALC_LATENCY_CPU=N          the processor the X server, the program and the tool share
#                               (default: the first one this script may use); "any" lets them
#                               run anywhere
#   CALC_LATENCY_PRESSES=N      presses per case (default 50; 10 for those that need a paste)
#   CALC_LATENCY_QUIET_MS=N     quiet period that ends a redraw (default 40)
#   CALC_LATENCY_EACH=DIR       also writes every press, in order, to DIR/N-calculator.tsv and
#                               DIR/N-bare.tsv (N counts the calculators given)
#   CALC_BENCH_BUILD=DIR        where the tool is built (default build-bench; elsewhere
#                               when the source tree is read-only)
set -euo pipefail

source "$(dirname "$0")/bench-build.sh"

# The program and its X server share one processor: on a virtual machine an idle second
# processor takes tenths of a millisecond to wake for every round trip between them,
# which measures the hypervisor, not the calculator.
cpu=${CALC_LATENCY_CPU:-}
if [ "$cpu" != any ] && command -v taskset >/dev/null; then
    [ -n "$cpu" ] || cpu=$(taskset -cp $$ | sed 's/.*: *//; s/[,-].*//')
    pin_to_cpu _CALC_LATENCY_PINNED "$cpu" "$@"
fi

calculators=()
for path in "${@:-$root/build/calculator}"; do
    calculators+=("$(realpath "$path")")
done
presses=${CALC_LATENCY_PRESSES:-50}
quiet=${CALC_LATENCY_QUIET_MS:-40}

build_bench_tool keypress_latency
start_bench_display

# Another program owns the CLIPBOARD with a million characters when a run starts; the
# program measured takes it over with its own Ctrl+C near the end.
cat >"$work/owner.tcl" <<'TCL'
wm withdraw .
clipboard clear
clipboard append [string repeat 7 1000000]
puts ready
flush stdout
TCL

measure() { # output-file each-file program arguments...
    local out=$1 each=() owner
    [ -z "${CALC_LATENCY_EACH:-}" ] || each=(--each "$CALC_LATENCY_EACH/$2.tsv")
    shift 2
    "$wish" "$work/owner.tcl" >"$work/owner.out" &
    owner=$!
    for _ in $(seq 200); do
        grep -q ready "$work/owner.out" 2>/dev/null && break
        sleep 0.05
    done
    "$tool" --presses "$presses" --quiet "$quiet" --server-pid "$XVFB_PID" "${each[@]}" -- "$@" >"$out"
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
}

echo "key press to end of redraw, microseconds (median, slowest), damage rectangles per press,"
echo "processor time per press of the program and of the X server (median);"
echo "CPU ${_CALC_LATENCY_PINNED:-any}, quiet period $quiet ms, $presses presses a case (10 with a paste)"
[ -z "${CALC_LATENCY_EACH:-}" ] || mkdir -p "$CALC_LATENCY_EACH"
for n in "${!calculators[@]}"; do
    calculator=${calculators[n]}
    wish=$(wish_for "$calculator")
    measure "$work/calculator.tsv" "$((n + 1))-calculator" "$calculator"
    measure "$work/bare.tsv" "$((n + 1))-bare" "$wish" "$root/bench/bare_keypad.tcl"
    echo
    echo "$calculator beside $wish bench/bare_keypad.tcl:"
    printf '  %-52s | %-34s | %s\n' "" "calculator" "bare keypad"
    printf '  %-52s | %6s %6s %4s %6s %6s | %6s %6s %4s %6s %6s\n' "" \
        median slow rect cpu X median slow rect cpu X
    paste "$work/calculator.tsv" "$work/bare.tsv" | awk -F'\t' '{
        printf "  %-52s | %6s %6s %4s %6s %6s | %6s %6s %4s %6s %6s\n",
            $1, $2, $3, $4, $5, $6, $9, $10, $11, $12, $13 }'
done
