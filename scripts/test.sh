#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# The window tests need an X server: when DISPLAY is not set, a private Xvfb
# is started for the run and stopped afterwards.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh test

build=${CALC_BUILD_DIR:-build}
cmake -S . -B "$build" -DCALC_TESTS=ON -DCALC_TK="${CALC_TK:-auto}"
cmake --build "$build" -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
    source scripts/xvfb.sh
    start_xvfb
    echo "test: started Xvfb on $DISPLAY"
fi

ctest --test-dir "$build" --output-on-failure --timeout 600
grep -h -m 1 "^window tests ran on" "$build/Testing/Temporary/LastTest.log" || true
