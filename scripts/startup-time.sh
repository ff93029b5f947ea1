#!/usr/bin/env bash
# Prints the start-up time of the calculator window (from exec to the first map of its
# top-level window, median of the runs) and its resident memory (VmRSS, and the anonymous
# part of it, at that map and one second after the start), beside a bare Tk keypad of 20
# buttons run by wish of the same Tk version as the floor. On a private Xvfb.
#
#   scripts/startup-time.sh [CALCULATOR[:WISH]...]     (default: build/calculator)
#
# Several calculators, e.g. one built on Tk 9.0 and one on Tk 8.6, are measured in the same
# run, their runs interleaved with their floors', so that all are compared under the same
# conditions. A calculator's wish is the one of the Tk it is linked with unless given after
# a colon.
#
# Environment: CALC_STARTUP_RUNS=N (default 9); CALC_STARTUP_CPU=N pins the X server and
# the programs to one processor (default: not pinned, as a desktop runs them);
# CALC_BENCH_BUILD=DIR where the measuring tool is built (default build-bench).
set -euo pipefail

source "$(dirname "$0")/bench-build.sh"
pin_to_cpu _CALC_STARTUP_PINNED "${CALC_STARTUP_CPU:-}" "$@"

runs=${CALC_STARTUP_RUNS:-9}

build_bench_tool startup_time
start_bench_display

# Each entry: a name for the table, then the command.
# Builds are numbered in the table when more than one is given; the legend names them.
names=()
commands=()
legend=()
for argument in "${@:-$root/build/calculator}"; do
    calculator=$(realpath "${argument%%:*}")
    wish=${argument#*:}
    [ "$wish" != "$argument" ] || wish=$(wish_for "$calculator")
    version=$("$wish" <<<'puts [package provide Tk]; exit')
    number=
    [ $# -le 1 ] || number=" $((${#legend[@]} + 1))"
    names+=("calculator$number, Tk $version" "bare keypad, Tk $version")
    commands+=("$calculator" "$wish $root/bench/bare_keypad.tcl")
    legend+=("  calculator$number: $calculator")
done

for run in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        # shellcheck disable=SC2086 # the command is split into its words on purpose
        "$tool" --runs 1 -- ${commands[i]} >>"$work/$i.tsv"
    done
done

median() { # column file
    cut -f "$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

echo "start-up (exec to first map) and resident memory, median of $runs runs" \
    "(CPU ${_CALC_STARTUP_PINNED:-not pinned})"
printf '%s\n' "${legend[@]}"
printf '  %-28s %10s %12s %12s %12s %12s\n' "" "start ms" "RSS map MB" "anon map MB" \
    "RSS 1 s MB" "anon 1 s MB"
for i in "${!commands[@]}"; do
    printf '  %-28s %10s %12s %12s %12s %12s\n' "${names[i]}" "$(median 1 "$work/$i.tsv")" \
        "$(mb "$(median 2 "$work/$i.tsv")")" "$(mb "$(median 3 "$work/$i.tsv")")" \
        "$(mb "$(median 4 "$work/$i.tsv")")" "$(mb "$(median 5 "$work/$i.tsv")")"
done
echo "  the calculator's start-up and RSS at 1 s as a multiple of its floor's:"
for ((i = 0; i < ${#commands[@]}; i += 2)); do
    awk -v name="${names[i]}" \
        -v t="$(median 1 "$work/$i.tsv")" -v tb="$(median 1 "$work/$((i + 1)).tsv")" \
        -v r="$(median 4 "$work/$i.tsv")" -v rb="$(median 4 "$work/$((i + 1)).tsv")" \
        'BEGIN { printf "  %-28s %10.2fx %38.2fx\n", name, t / tb, r / rb }'
done
