#!/usr/bin/env bash
# One run of scripts/orca-check.sh, inside its private X server and session bus:
#
#   orca-check-session.sh orca-first|calculator-first DIRECTORY CALCULATOR
#
# Starts openbox, Orca and the calculator in the order given, then works the calculator from
# the keyboard with real X key events (XTEST), one step at a time, writing each step's start
# to DIRECTORY/marks.txt; Orca writes what it says to DIRECTORY/orca.log.
set -u
order=$1 dir=$2 calculator=$3
cd "$dir"
export PATH=$dir/bin:$PATH

mark() { printf '%s\t%s\n' "$(date +%H:%M:%S.%6N)" "$1" >>marks.txt; }
orca_pid= calculator_pid= wm_pid=
finish() {
    [ -z "$calculator_pid" ] || kill "$calculator_pid" 2>/dev/null
    [ -z "$orca_pid" ] || { kill -TERM -- "-$orca_pid" 2>/dev/null; sleep 1; kill -KILL -- "-$orca_pid" 2>/dev/null; }
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null
}
trap finish EXIT

start_orca() {
    setsid orca --debug-file="$dir/orca.log" >orca.out 2>&1 </dev/null &
    orca_pid=$!
    for _ in $(seq 200); do
        grep -q "Starting Atspi main event loop" orca.log 2>/dev/null && break
        sleep 0.2
    done
    sleep 1
    mark "Orca started"
}
start_calculator() {
    "$calculator" >calculator.out 2>calculator.err </dev/null &
    calculator_pid=$!
    window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Calculator$' | head -n 1)
    mark "calculator started"
}
find_window() { timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# One step: its keys a second apart, then quiet for Orca to finish.
step() { # label key...
    mark "$1"
    shift
    for key in "$@"; do
        xdotool key "$key"
        sleep 1
    done
    sleep 2
}

: >marks.txt
# A window manager that gives each new window the keyboard as it maps, as desktops do.
openbox --sm-disable >openbox.log 2>&1 &
wm_pid=$!
sleep 1
window=
if [ "$order" = orca-first ]; then
    start_orca
    start_calculator
else
    start_calculator
    sleep 2
    start_orca
fi
[ -n "$window" ] || { mark "no calculator window"; exit 1; }
# The calculator joins the tree after its first map and as Orca starts; the first keys come
# as a user's would, without waiting for more.
sleep 2
step "7/2 Return" 7 slash 2 Return
# The screen reader's "where am I" (keypad Enter in Orca's desktop layout) reads the display.
step "where am I" KP_Enter
step "Tab to the panel button" Tab
step "Space on the panel button" space
step "Tab round the keys" Tab Tab Tab
step "5/0 Return" Escape 5 slash 0 Return
box=$(find_window '^Calculation error$')
[ -n "$box" ] || mark "no error box"
step "Return on the error box" Return
step "Escape" Escape
step "1-3 Return" 1 minus 3 Return
step "Shift+F10" shift+F10
step "Down in the menu, Escape" Down Escape
step "Ctrl+H" ctrl+h
history=$(find_window '^History$')
[ -n "$history" ] || mark "no History window"
step "Up in the History" Up
step "Tab to Clear history, Return" Tab Return
step "Shift+Tab to Clear, Return" shift+Tab Return
mark "end"
sleep 1
