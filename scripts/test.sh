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

# The paste and key tests also read numbers as a German locale writes them: where the system
# has no such locale, one is made for the run in the build folder (no root needed).
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    mkdir -p "$build/locales"
    if localedef -i de_DE -f UTF-8 "$build/locales/de_DE.UTF-8" 2>/dev/null; then
        # Absolute: the tests run in folders of their own.
        LOCPATH=$(realpath "$build/locales")
        export LOCPATH
    fi
fi

# The tests read the program's texts in English, whatever the language of the desktop that runs
# them; the translations have tests of their own.
if [ -n "${LC_ALL:-}" ]; then
    export LANG=$LC_ALL
    unset LC_ALL
fi
export LC_MESSAGES=C.UTF-8
unset LANGUAGE

ctest --test-dir "$build" --output-on-failure --timeout 600
grep -h -m 1 "^window tests ran on" "$build/Testing/Temporary/LastTest.log" || true
