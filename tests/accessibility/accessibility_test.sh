#!/usr/bin/env bash
# Runs accessibility_test.py on a session bus of its own, which starts the accessibility
# bus and registry when the calculator asks for them (at-spi2-core). The accessibility bus
# keeps its switch in GSettings: held in memory here, so that the test never turns it on in
# the desktop settings of whoever runs it.
#
#   tests/accessibility/accessibility_test.sh tree|idle|german path/to/calculator
set -euo pipefail
: "${DISPLAY:?needs an X display (the test runner starts Xvfb)}"
export GSETTINGS_BACKEND=memory
exec dbus-run-session -- /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/accessibility_test.py" "$@"
