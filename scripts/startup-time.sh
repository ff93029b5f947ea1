#!/usr/bin/env bash
# Prints the start-up time of the calculator window: from exec to the first map of
# its top-level window, median of 5 runs, on a private Xvfb. Needs xvfb, x11-utils.
#
#   scripts/startup-time.sh [path/to/calculator]     (default: build/calculator)
set -euo pipefail

calculator=$(realpath "${1:-build/calculator}")
runs=5
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb
work=$(mktemp -d)
remove_on_exit "$work"

now_ns() { date +%s%N; }

times=()
for run in $(seq "$runs"); do
    mkfifo "$work/events$run"
    # Reports every window mapped on the root: the calculator's is the only one.
    stdbuf -oL xev -root -event substructure >"$work/events$run" &
    watch_pid=$!
    end_on_exit "$watch_pid"
    exec 4<"$work/events$run"
    sleep 0.2 # lets xev select its events before the program starts
    start=$(now_ns)
    "$calculator" 2>/dev/null &
    app_pid=$!
    end_on_exit "$app_pid"
    mapped=
    while IFS= read -r -t 20 line <&4; do
        if [[ $line == MapNotify* ]]; then
            mapped=yes
            break
        fi
    done
    end=$(now_ns)
    [ -n "$mapped" ] || { echo "startup-time: the window never mapped" >&2; exit 1; }
    exec 4<&-
    kill "$app_pid" "$watch_pid" 2>/dev/null || true
    wait "$app_pid" "$watch_pid" 2>/dev/null || true
    times+=($(((end - start) / 1000000)))
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "runs (ms): ${times[*]}"
echo "start-up, exec to first map, median of $runs: ${sorted[$((runs / 2))]} ms"
