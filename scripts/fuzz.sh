#!/usr/bin/env bash
# Builds the evaluator's fuzz target (clang, libFuzzer, ASan+UBSan) in build-fuzz and runs it.
#
#   scripts/fuzz.sh [SECONDS]     run for SECONDS (default 60); exits non-zero on a finding
#
# The fuzzer works on a copy of fuzz/corpus in a scratch directory, so the checkout stays
# clean. On a finding that directory is kept and its path printed: the crash-*, timeout-*
# or oom-* file in it is the input, which `calc-eval` or the fuzz binary can replay.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${CALC_BUILD_JOBS:-2}

cmake -S "$root" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCALC_FUZZ=ON -DCALC_SANITIZE=ON -DCALC_GUI=OFF -DCALC_TESTS=OFF >/dev/null
cmake --build "$build" --target comp_input_fuzz -j "$jobs"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/calc-fuzz.XXXXXX")
mkdir "$scratch/corpus"
cp "$root"/fuzz/corpus/* "$scratch/corpus/"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
"$build/fuzz/comp_input_fuzz" \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -dict="$root/fuzz/comp_input.dict" \
    -artifact_prefix="$scratch/" \
    -print_final_stats=1 \
    "$scratch/corpus" || status=$?

if [ "$status" -ne 0 ]; then
    echo "fuzz: finding after at most ${seconds} s; input and corpus kept in $scratch" >&2
    ls -l "$scratch" >&2
    exit "$status"
fi
rm -rf "$scratch"
echo "fuzz: ${seconds} s without a finding"
