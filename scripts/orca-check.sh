#!/usr/bin/env bash
# A manual check with the real screen reader: Orca runs headless on a private X server and
# session bus, with a home of its own, and logs what it would say; the calculator is typed
# into with real X key events (7 / 2 =, then 5 / 0 =, then Tab through the keys, then the
# History window opened and cleared with Ctrl+H, Tab and Return), and the script prints what Orca said
# and checks that it echoed the keys and said the result, the error box's title and its
# message.
#
#   scripts/orca-check.sh [CALCULATOR]        (default: build/calculator)
#
# Needs Orca (scripts/install-deps.sh orca). Nothing is spoken aloud: the log is read.
# ORCA_CHECK_LOG=FILE keeps Orca's whole debug log there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
calculator=$(realpath "${1:-$root/build/calculator}")
command -v orca >/dev/null || { echo "orca-check: Orca is not installed" >&2; exit 2; }

source "$root/scripts/xvfb.sh"
scratch=$(mktemp -d)
remove_on_exit "$scratch"
mkdir -m 700 "$scratch/runtime"
start_xvfb

# Orca's and the calculator's settings, history and runtime files stay in the scratch
# directory; the accessibility bus's switch is held in memory.
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
export XDG_STATE_HOME=$scratch/state XDG_DATA_HOME=$scratch/data GSETTINGS_BACKEND=memory
unset NO_AT_BRIDGE
log=$scratch/orca.log

# A step that fails leaves the rest undone; what Orca said up to there is still printed.
dbus-run-session -- bash -s "$calculator" "$log" <<'SESSION' || true
set -euo pipefail
calculator=$1 log=$2
orca --replace --debug-file="$log" >"$log.out" 2>&1 &
orca_pid=$!
for _ in $(seq 100); do
    grep -q "SPEECH OUTPUT" "$log" 2>/dev/null && break
    sleep 0.2
done
"$calculator" &
calculator_pid=$!
trap 'kill $calculator_pid $orca_pid 2>/dev/null || true' EXIT
# No window manager: each window is given the keyboard before its keys.
press() {
    local target=$1
    shift
    xdotool windowfocus --sync "$target"
    for key in "$@"; do
        xdotool key --window "$target" "$key"
        sleep 0.7
    done
}
find_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
window=$(find_window '^Calculator$')
sleep 3  # the module loads after the first map, then the bridge starts and Orca looks
press "$window" 7 slash 2 Return
sleep 1
press "$window" Escape 5 slash 0 Return
sleep 1
# The box's OK, then the keys by Tab, then the history found and cleared from the keyboard.
box=$(find_window '^Calculation error$')
# Space: the key map, bound to every window, would evaluate the display again on Return.
press "$box" space
press "$window" Tab Tab Tab ctrl+h
history=$(find_window '^History$')
press "$history" Tab Return Tab Tab Return
sleep 2
SESSION

[ -z "${ORCA_CHECK_LOG:-}" ] || cp "$log" "$ORCA_CHECK_LOG" 2>/dev/null || true
if ! [ -s "$log" ]; then
    echo "orca-check: Orca wrote no log; its output:" >&2
    tail -n 20 "$log.out" >&2
    exit 1
fi
echo "What Orca said:"
grep -o "SPEECH OUTPUT: '[^']*'" "$log" | sed "s/SPEECH OUTPUT: //" | grep -v "^''$" | uniq || true
failed=0
# Its own echo of a typed key, the result, the box's title and its message.
for wanted in "slash" "3.5" "Calculation error" "divided by zero" "History frame" \
    "Clear history push button" "Clear the whole history?" "History cleared"; do
    if ! grep -q "SPEECH OUTPUT: '[^']*$wanted" "$log"; then
        echo "orca-check: Orca did not say \"$wanted\"" >&2
        failed=1
    fi
done
exit $failed
