# Sourced by the benchmark scripts: sets root to the source tree, builds their tools in one
# Release build directory, and holds what the scripts that measure a window on X share.
#
# build_bench_tools TARGET...: installs the bench packages, configures $CALC_BENCH_BUILD
#   (default build-bench) with the default build's flags (-O2; -g changes no code and lets
#   callgrind name lines) and builds the targets; the directory is left in bench_build.
# build_bench_tool NAME: builds the tool bench/NAME, its output kept out of the script's, and
#   leaves its path in tool.
# pin_to_cpu MARKER CPU ARGUMENT...: runs the script again, with its ARGUMENTs, under taskset
#   on processor CPU, the environment variable MARKER set to CPU so that the new run knows
#   where it is; nothing when CPU is empty or MARKER is set already.
# start_bench_display: a private Xvfb for the script and a scratch directory in work, both
#   gone when the script exits.
# wish_for PROGRAM: prints the wish of the Tk PROGRAM is linked with; fails when there is none.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_bench_tools() {
    bench_build=${CALC_BENCH_BUILD:-$root/build-bench}
    "$root/scripts/install-deps.sh" bench >&2
    cmake -S "$root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DCALC_BENCH=ON -DCALC_GUI=OFF \
        -DCALC_TESTS=OFF -DCALC_FUZZ=OFF -DCALC_SANITIZE=OFF >/dev/null
    cmake --build "$bench_build" --target "$@" -j "${CALC_BUILD_JOBS:-2}"
}

build_bench_tool() {
    build_bench_tools "$1" >/dev/null
    tool=$bench_build/bench/$1
}

pin_to_cpu() {
    local marker=$1 cpu=$2
    shift 2
    if [ -n "$cpu" ] && [ -z "${!marker:-}" ]; then
        export "$marker=$cpu"
        exec taskset -c "$cpu" bash "$0" "$@"
    fi
}

start_bench_display() {
    source "$root/scripts/xvfb.sh"
    start_xvfb
    work=$(mktemp -d)
    remove_on_exit "$work"
}

wish_for() {
    local version
    version=$(ldd "$1" | sed -n 's/.*lib\(tcl9\)\{0,1\}tk\([0-9]\.[0-9]\)\.so.*/\2/p' | head -n 1)
    [ -n "$version" ] || { echo "$(basename "$0" .sh): $1 is linked with no Tk" >&2; exit 1; }
    echo "wish$version"
}
