#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan) in build-fuzz and runs each in turn:
# the evaluator, the paste reader, the history file's reader and the window state file's reader.
#
#   scripts/fuzz.sh [SECONDS]     run each target for SECONDS (default 60); exits non-zero on a
#                                 finding
#
# Each target works on a copy of its corpus (fuzz/corpus for the evaluator, fuzz/corpus-NAME for
# the others) in a scratch directory, so the checkout stays clean. On a finding that directory is
# kept and its path printed: the TARGET-crash-*, -timeout-* or -oom-* file in it is the input,
# which the fuzz binary (or, for the evaluator, `calc-eval`) can replay.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
jobs=${CALC_BUILD_JOBS:-2}
# Target, seed corpus, longest input: a history file of a thousand short lines is longer than
# any text worth typing.
targets=(
    "comp_input_fuzz corpus 4096"
    "paste_reader_fuzz corpus-paste_reader 4096"
    "history_file_fuzz corpus-history_file 16384"
    "state_file_fuzz corpus-state_file 4096"
)

cmake -S "$root" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCALC_FUZZ=ON -DCALC_SANITIZE=ON -DCALC_GUI=OFF -DCALC_TESTS=OFF >/dev/null
names=()
for entry in "${targets[@]}"; do
    read -r target _ _ <<<"$entry"
    names+=("$target")
done
cmake --build "$build" -j "$jobs" --target "${names[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/calc-fuzz.XXXXXX")
# The files the readers' targets write for each input, in memory where there is a file system
# there (their rewrites end in fsync()), and gone at the end even after a crash.
if [ -w /dev/shm ]; then
    files=$(mktemp -d /dev/shm/calc-fuzz-files.XXXXXX)
else
    files=$(mktemp -d "${TMPDIR:-/tmp}/calc-fuzz-files.XXXXXX")
fi
trap 'rm -rf "$files"' EXIT
export CALC_FUZZ_FILES=$files

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for entry in "${targets[@]}"; do
    read -r target corpus max_len <<<"$entry"
    mkdir "$scratch/$corpus"
    cp "$root/fuzz/$corpus"/* "$scratch/$corpus/"
    options=()
    if [ "$target" = comp_input_fuzz ]; then
        options+=(-dict="$root/fuzz/comp_input.dict")
    fi
    echo "fuzz: $target for ${seconds} s" >&2
    target_status=0
    "$build/fuzz/$target" \
        -max_total_time="$seconds" \
        -max_len="$max_len" \
        -timeout=10 \
        -rss_limit_mb=2048 \
        "${options[@]}" \
        -artifact_prefix="$scratch/$target-" \
        -print_final_stats=1 \
        "$scratch/$corpus" || target_status=$?
    if [ "$target_status" -ne 0 ]; then
        echo "fuzz: $target: finding after at most ${seconds} s" >&2
        status=$target_status
    fi
done

if [ "$status" -ne 0 ]; then
    echo "fuzz: finding; inputs and corpora kept in $scratch" >&2
    ls -l "$scratch" >&2
    exit "$status"
fi
rm -rf "$scratch"
echo "fuzz: ${seconds} s for each target without a finding"
