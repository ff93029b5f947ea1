#!/usr/bin/env bash
# Builds the evaluator benchmark (Release) in build-bench and runs it.
#
#   scripts/bench.sh [benchmark options]   e.g. --benchmark_filter=ones
#
# Prints Google Benchmark's table, then a summary per shape: MB/s by size and how the
# time per byte at 10^6 terms compares with that at 10^4 (1.0 is perfectly linear).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
jobs=${CALC_BUILD_JOBS:-2}

# The flags of the default build (-O2); -g changes no code and lets callgrind name lines.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
    -DCALC_BENCH=ON -DCALC_GUI=OFF -DCALC_TESTS=OFF -DCALC_FUZZ=OFF -DCALC_SANITIZE=OFF >/dev/null
cmake --build "$build" --target comp_input_bench -j "$jobs"

csv=$(mktemp "${TMPDIR:-/tmp}/calc-bench.XXXXXX.csv")
trap 'rm -f "$csv"' EXIT

"$build/bench/comp_input_bench" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$csv" --benchmark_out_format=csv "$@"

# The medians of the repetitions (or the single runs when repetitions were turned off).
echo
awk -F, '
    /^"BM_/ {
        name = $1; gsub(/"/, "", name)
        if (name ~ /_(mean|stddev|cv)$/) next
        sub(/_median$/, "", name)
        split(name, part, "/")
        shape = part[1]; sub(/^BM_/, "", shape); terms = part[2]
        if ($6 == "") next
        bps[shape, terms] = $6
        if (!(shape in seen)) { seen[shape] = 1; order[++count] = shape }
    }
    END {
        printf "%-18s %10s %10s %10s %10s %14s\n", "shape", "1e3 MB/s", "1e4 MB/s", "1e5 MB/s",
               "1e6 MB/s", "t/B 1e6:1e4"
        for (i = 1; i <= count; ++i) {
            s = order[i]
            printf "%-18s", s
            for (t = 1000; t <= 1000000; t *= 10) {
                if ((s, t) in bps) printf " %10.1f", bps[s, t] / 1e6
                else printf " %10s", "-"
            }
            if ((s, 10000) in bps && (s, 1000000) in bps)
                printf " %14.2f\n", bps[s, 10000] / bps[s, 1000000]
            else printf " %14s\n", "-"
        }
    }' "$csv"
