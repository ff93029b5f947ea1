#!/usr/bin/env bash
# Starts the built calculator on the current X display, types on it with real X
# key events and reads back what it did: results through the report it writes for
# an arithmetic failure (which quotes the display text), the error box by its title.
#
#   tests/end_to_end_test.sh path/to/calculator path/to/close_window
set -euo pipefail

calculator=${1:?usage: $0 path/to/calculator path/to/close_window}
close_window=${2:?usage: $0 path/to/calculator path/to/close_window}
: "${DISPLAY:?needs an X display (the test runner starts Xvfb)}"

work=$(mktemp -d)
# The history and the window's state of this test, never the user's.
export XDG_STATE_HOME="$work/state"
history_file="$XDG_STATE_HOME/calculator/history"
pid=
clip_pid=
cleanup() {
    for p in $pid $clip_pid; do
        if kill -0 "$p" 2>/dev/null; then
            kill "$p" 2>/dev/null || true
            wait "$p" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "end_to_end: $*" >&2
    echo "--- calculator's stderr:" >&2
    cat "$work/stderr" >&2 || true
    exit 1
}

# Waits up to 10 s for the report on stderr to contain the given text.
wait_for_report() {
    for _ in $(seq 100); do
        grep -qF -- "$1" "$work/stderr" && return 0
        sleep 0.1
    done
    fail "no report quoting $1"
}

find_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Presses a key in the window titled by the pattern, which must then close within 10 s.
press_to_close() {
    local title=$1 key=$2 found
    found=$(find_window "$title") || true
    [ -n "$found" ] || fail "no window titled $title"
    xdotool windowfocus --sync "$found"
    xdotool key "$key"
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "$key did not close the window titled $title"
}

start_calculator() {
    "$calculator" 2>>"$work/stderr" &
    pid=$!
    window=$(find_window '^Calculator$') || true
    [ -n "$window" ] || fail "the window titled Calculator did not appear"
    xdotool windowfocus --sync "$window"
}

# Waits up to 10 s for the calculator to exit, and checks that it exited with status 0.
wait_for_exit() {
    local status=0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the calculator did not exit after $1"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the calculator exited with status $status after $1"
}

start_calculator

# "7*6" and Return give "42.0"; "^1024" then overflows, and the report names "42.0^1024".
xdotool key --delay 20 7 asterisk 6 Return asciicircum 1 0 2 4 Return
wait_for_report '"42.0^1024"'

# Copy and paste through the X server's CLIPBOARD, with xclip as the other program.
clipboard() { timeout 10 xclip -selection clipboard -o 2>/dev/null || true; }
xdotool key --delay 20 Escape 1 2 plus 3 ctrl+c
[ "$(clipboard)" = "12+3" ] || fail "Ctrl+C did not copy \"12+3\" (got \"$(clipboard)\")"
# xclip serves "5×2+1" until the calculator takes the CLIPBOARD back with its next copy.
printf '5\xc3\x972+1' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
clip_pid=$!
for _ in $(seq 100); do
    [ "$(clipboard)" = "$(printf '5\xc3\x972+1')" ] && break
    sleep 0.1
done
# The paste reads "×" as the key it stands for; Ctrl+Shift+C copies.
xdotool key --delay 20 Escape ctrl+v ctrl+shift+c
[ "$(clipboard)" = "5*2+1" ] || fail "Ctrl+V of \"5×2+1\" did not give \"5*2+1\" (got \"$(clipboard)\")"
xdotool key --delay 20 Return asciicircum 1 0 2 4 Return
wait_for_report '"11.0^1024"'

# A division by zero opens the error box; Space presses its OK button (Return would
# also reach the calculator's own key map and evaluate again behind the box).
xdotool key --delay 20 Escape 5 slash 0 Return
press_to_close '^Calculation error$' space

# The display kept "5/0": two BackSpaces leave "5", which overflows in turn.
xdotool windowfocus --sync "$window"
xdotool key --delay 20 BackSpace BackSpace asciicircum 1 0 2 4 Return
wait_for_report '"5^1024"'

# Tk's send reaches no calculator: another Tk program can neither find it on the
# display's list nor run a script in it by the name Tk would have given it.
cat >"$work/send.tcl" <<'TCL'
wm withdraw .
set reached {}
foreach app [concat [winfo interps] calculator] {
    if {[string match calculator* $app] && ![catch {send $app {pid}} answer]} {
        lappend reached "$app answered $answer"
    }
}
puts $reached
exit
TCL
reached=$(timeout 10 wish "$work/send.tcl") || fail "wish could not try send"
[ -z "$reached" ] || fail "send reached the calculator: $reached"

# Close the window as a window manager's close button does (WM_DELETE_WINDOW ends in
# "destroy .").
"$close_window" "$window" || fail "could not send WM_DELETE_WINDOW to the window"
wait_for_exit "its window closed"

# The two results of that run are the history, one line each: expression, TAB, result.
[ "$(cat "$history_file")" = "$(printf '7*6\t42.0\n5*2+1\t11.0')" ] ||
    fail "the history file holds: $(cat -A "$history_file")"

# The next run walks back through them with Up: "7*6" then "^1024" overflows.
start_calculator
xdotool key --delay 20 Up Up asciicircum 1 0 2 4 Return
wait_for_report '"7*6^1024"'
# Ctrl+H opens the History; its Escape closes it and leaves the display as it is.
xdotool key ctrl+h
press_to_close '^History$' Escape
# Escape clears the display, Ctrl+Z brings "7*6^1024" back.
xdotool windowfocus --sync "$window"
xdotool key --delay 20 Escape ctrl+z plus 1 Return
wait_for_report '"7*6^1024+1"'

# Killed between two "=", the calculator loses nothing that was written.
xdotool key --delay 20 Escape 1 plus 2 Return 3 asterisk 4
for _ in $(seq 100); do
    [ "$(tail -n 1 "$history_file")" = "$(printf '1+2\t3.0')" ] && break
    sleep 0.1
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ "$(wc -l <"$history_file")" -eq 3 ] || fail "after SIGKILL the history holds: $(cat -A "$history_file")"
start_calculator
xdotool key --delay 20 Up asciicircum 1 0 2 4 Return
wait_for_report '"1+2^1024"'
# Ctrl+Q closes the window with status 0.
xdotool key ctrl+q
wait_for_exit "Ctrl+Q"

# A copied text outlives the calculator: as it closes, it hands the CLIPBOARD to the desktop's
# clipboard manager, here a small one in wish that asks for the text and then serves it.
cat >"$work/manager.tcl" <<'TCL'
wm withdraw .
proc keep {offset max} {
    set ::kept [selection get -selection CLIPBOARD -type UTF8_STRING]
    after idle {selection own -selection CLIPBOARD .; puts "kept $::kept"; flush stdout}
    return ""
}
proc serve {offset max} { string range $::kept $offset [expr {$offset + $max - 1}] }
selection handle -selection CLIPBOARD_MANAGER -type SAVE_TARGETS . keep
selection handle -selection CLIPBOARD -type UTF8_STRING . serve
selection own -selection CLIPBOARD_MANAGER .
puts ready
flush stdout
TCL
wish "$work/manager.tcl" >"$work/manager.out" 2>&1 &
clip_pid=$!
for _ in $(seq 100); do
    grep -q ready "$work/manager.out" 2>/dev/null && break
    sleep 0.1
done
start_calculator
xdotool key --delay 20 9 asterisk 9 ctrl+c
"$close_window" "$window" || fail "could not send WM_DELETE_WINDOW to the window"
wait_for_exit "its window closed with a clipboard manager running"
grep -qx 'kept 9\*9' "$work/manager.out" ||
    fail "the clipboard manager was not handed \"9*9\": $(cat "$work/manager.out")"
[ "$(clipboard)" = "9*9" ] || fail "after the calculator closed, the CLIPBOARD holds \"$(clipboard)\""
grep -q 'history' "$work/stderr" && fail "a complaint about the history file"
grep -q 'X Error' "$work/stderr" && fail "X errors on stderr"
echo "end_to_end: ok"
