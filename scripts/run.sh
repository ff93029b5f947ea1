#!/usr/bin/env bash
# Installs what is missing, builds the calculator and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh run

build=${CALC_BUILD_DIR:-build}
cmake -S . -B "$build" -DCALC_TESTS=OFF -DCALC_TK="${CALC_TK:-auto}"
cmake --build "$build" -j"$(nproc)" --target calculator

if [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<MSG
run: the calculator is built ($build/calculator), but there is no X display to
show it on (DISPLAY is not set). Run this command from a desktop session, or
try the window on a virtual X server:

    sudo apt-get install -y xvfb
    Xvfb :99 -screen 0 1280x800x24 &
    DISPLAY=:99 $build/calculator
MSG
    exit 1
fi

exec "$build/calculator"
