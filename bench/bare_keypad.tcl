# The floor the calculator's start-up, memory and key press latency are compared with:
# the least a Tk program with the same window does. A 320x500 window, a one-line display
# in one fixed font and 20 buttons; a key changes the display's text and nothing else.
# No arithmetic, no fitting, no second font.
#
#   wish8.6 bench/bare_keypad.tcl      (or wish9.0: compare within one Tk version)
#
# Keys: a printable character is appended, BackSpace removes the last one, Escape
# clears, Ctrl+C copies the text to the CLIPBOARD and Ctrl+V appends the CLIPBOARD.

wm title . "Bare keypad"
wm geometry . 320x500
wm resizable . 0 0
. configure -bg #202020

font create display_font -family Arial -size 42
set text ""
# Only the end of the text is shown: a label lays out and draws all it is given, and
# the calculator too hands its label only what can show.
label .display -font display_font -anchor e -bg #202020 -fg white
pack .display -fill x -padx 8 -pady 8 -ipady 12

frame .keys -bg #202020
pack .keys -fill both -expand 1 -padx 8 -pady 8
set row 0
foreach labels {{C / * BS} {7 8 9 -} {4 5 6 +} {1 2 3 =} {0 . ^ !} } {
    set column 0
    foreach key $labels {
        button .keys.b$row$column -text $key -command [list press $key]
        grid .keys.b$row$column -row $row -column $column -sticky nsew -padx 2 -pady 2
        incr column
    }
    grid rowconfigure .keys $row -weight 1
    incr row
}
foreach column {0 1 2 3} {
    grid columnconfigure .keys $column -weight 1
}

proc show {} {
    .display configure -text [string range $::text end-39 end]
}

proc press {key} {
    switch -- $key {
        C { set ::text "" }
        BS { set ::text [string range $::text 0 end-1] }
        default { append ::text $key }
    }
    show
}

proc on_key {char keysym} {
    switch -- $keysym {
        BackSpace { press BS }
        Escape { press C }
        default {
            if {[string is print -strict $char]} {
                press $char
            }
        }
    }
}

bind all <Key> {on_key %A %K}
bind all <Control-v> {catch {append ::text [clipboard get]}; show}
bind all <Control-c> {clipboard clear; clipboard append $::text}
focus .
