#!/usr/bin/env bash
# Installs the Debian packages this project needs, and only those that are missing.
# Safe to run any number of times.
#
#   scripts/install-deps.sh run    build and start the calculator
#   scripts/install-deps.sh test   also build and run the tests (X server included)
#   scripts/install-deps.sh bench  build and run the benchmarks
#   scripts/install-deps.sh ci     also the fuzzer and the sanitizer build
set -euo pipefail

group=${1:-test}

run_pkgs=(
    build-essential cmake pkg-config     # compiler, make, CMake
    libgmp-dev libmpfr-dev libicu-dev    # exact integers, correct rounding, Unicode digits
    tk-dev                               # Tk and Tcl headers and tk.pc/tcl.pc
    fonts-liberation                     # Liberation Sans, fontconfig's stand-in for Arial
)
test_pkgs=(
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils xdotool tk      # a private X server, real key events, wish
    xclip                                # another X client on the CLIPBOARD
    desktop-file-utils                   # desktop-file-validate
)
bench_pkgs=(
    libbenchmark-dev bc                  # Google Benchmark; bc -l as the peer to beat
)
ci_pkgs=(
    clang libclang-rt-14-dev             # libFuzzer, AddressSanitizer, UBSan
)

case $group in
    run) wanted=("${run_pkgs[@]}") ;;
    test) wanted=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
    bench) wanted=("${run_pkgs[@]}" "${bench_pkgs[@]}") ;;
    ci) wanted=("${run_pkgs[@]}" "${test_pkgs[@]}" "${ci_pkgs[@]}") ;;
    *) echo "usage: $0 [run|test|bench|ci]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
