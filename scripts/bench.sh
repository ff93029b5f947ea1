#!/usr/bin/env bash
# Builds the evaluator benchmark and calc-eval (Release) in build-bench and runs them.
#
#   scripts/bench.sh [benchmark options]   e.g. --benchmark_filter=ones
#
# 1. Google Benchmark's table of the evaluator in process, then a summary per shape: MB/s by
#    size and how the time per byte at 10^7 terms compares with that at 10^6 (1.0 is
#    perfectly linear).
# 2. calc-eval as a whole process beside `bc -l` on the same texts of 10^6 terms, each one's
#    start-up (the time for the one-line text "1") subtracted, and how many times as fast
#    calc-eval is; then calc-eval's time per byte at 10^7 terms against 10^6.
#
# Wall-clock times are the fastest of CALC_BENCH_RUNS runs (default 9; CALC_BENCH_LONG_RUNS,
# default 5, for bc and the 10^7-term texts): on a shared machine interference only ever adds
# time, and the fastest run moves least from one invocation to the next.
set -euo pipefail

source "$(dirname "$0")/bench-build.sh"
runs=${CALC_BENCH_RUNS:-9}
long_runs=${CALC_BENCH_LONG_RUNS:-5}

build_bench_tools comp_input_bench calc-eval
build=$bench_build

bench=$build/bench/comp_input_bench
calc_eval=$build/calc-eval
scratch=$(mktemp -d "${TMPDIR:-/tmp}/calc-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$scratch/gbench.csv" --benchmark_out_format=csv "$@"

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
        printf "%-20s", "shape"
        for (t = 1000; t <= 10000000; t *= 10) printf " %9s", sprintf("1e%d MB/s", log(t) / log(10) + 0.5)
        printf " %12s\n", "t/B 1e7:1e6"
        for (i = 1; i <= count; ++i) {
            s = order[i]
            printf "%-20s", s
            for (t = 1000; t <= 10000000; t *= 10) {
                if ((s, t) in bps) printf " %9.1f", bps[s, t] / 1e6
                else printf " %9s", "-"
            }
            if ((s, 1000000) in bps && (s, 10000000) in bps)
                printf " %12.2f\n", bps[s, 1000000] / bps[s, 10000000]
            else printf " %12s\n", "-"
        }
    }' "$scratch/gbench.csv"

# ------------------------------------------------- whole processes beside bc -l ----

# Wall time of one run of a command with stdin from a file, in microseconds.
run_once() {
    local input=$1
    shift
    local start=$EPOCHREALTIME
    "$@" <"$input" >/dev/null
    local stop=$EPOCHREALTIME
    echo $((${stop//[.,]/} - ${start//[.,]/}))
}

# The fastest wall time of n runs, in microseconds.
fastest_time() {
    local n=$1 input=$2
    shift 2
    for ((i = 0; i < n; ++i)); do
        run_once "$input" "$@"
    done | sort -n | head -n 1
}

echo 1 >"$scratch/start-up.txt"
calc_start=$(fastest_time "$runs" "$scratch/start-up.txt" "$calc_eval")
bc_start=$(fastest_time "$runs" "$scratch/start-up.txt" bc -l)

echo
echo "Whole processes, 10^6 terms, fastest of $runs runs (bc: $long_runs), start-up subtracted"
echo "(calc-eval $((calc_start / 1000)).$(((calc_start % 1000) / 100)) ms, bc -l $((bc_start / 1000)).$(((bc_start % 1000) / 100)) ms); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %10s %12s %12s %12s %10s\n' shape MB "calc-eval ms" "bc -l ms" "calc MB/s" "bc / calc"
for shape in ones products mixed; do
    text=$scratch/$shape.1e6.txt
    "$bench" --print "$shape" 1000000 >"$text"
    result=$("$calc_eval" <"$text")
    if [[ ! $result =~ ^[0-9.]+$ ]]; then
        echo "bench: calc-eval gave '$result' for the $shape text" >&2
        exit 1
    fi
    bytes=$(stat -c %s "$text")
    calc=$(($(fastest_time "$runs" "$text" "$calc_eval") - calc_start))
    bc=$(($(fastest_time "$long_runs" "$text" bc -l) - bc_start))
    awk -v s="$shape" -v b="$bytes" -v c="$calc" -v d="$bc" 'BEGIN {
        printf "%-10s %10.2f %12.2f %12.2f %12.1f %10.1f\n", s, b / 1e6, c / 1e3, d / 1e3, b / c, d / c
    }'
done

echo
echo "calc-eval, time per byte at 10^7 terms against 10^6 (start-up subtracted)"
printf '%-10s %12s %12s %12s\n' shape "1e6 ns/B" "1e7 ns/B" "1e7 : 1e6"
for shape in ones products mixed; do
    small=$scratch/$shape.1e6.txt
    large=$scratch/$shape.1e7.txt
    "$bench" --print "$shape" 10000000 >"$large"
    small_time=$(($(fastest_time "$runs" "$small" "$calc_eval") - calc_start))
    large_time=$(($(fastest_time "$long_runs" "$large" "$calc_eval") - calc_start))
    awk -v s="$shape" -v b1="$(stat -c %s "$small")" -v b2="$(stat -c %s "$large")" \
        -v t1="$small_time" -v t2="$large_time" 'BEGIN {
        printf "%-10s %12.2f %12.2f %12.2f\n", s, t1 * 1e3 / b1, t2 * 1e3 / b2, (t2 / b2) / (t1 / b1)
    }'
    rm -f "$large"
done
