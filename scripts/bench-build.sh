# Sourced by the benchmark scripts: builds their tools in one Release build directory.
#
# build_bench_tools TARGET...: installs the bench packages, configures $CALC_BENCH_BUILD
#   (default build-bench) with the default build's flags (-O2; -g changes no code and lets
#   callgrind name lines) and builds the targets; the directory is left in bench_build.
build_bench_tools() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    bench_build=${CALC_BENCH_BUILD:-$root/build-bench}
    "$root/scripts/install-deps.sh" bench >&2
    cmake -S "$root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DCALC_BENCH=ON -DCALC_GUI=OFF \
        -DCALC_TESTS=OFF -DCALC_FUZZ=OFF -DCALC_SANITIZE=OFF >/dev/null
    cmake --build "$bench_build" --target "$@" -j "${CALC_BUILD_JOBS:-2}"
}
