/*
 * Gives each window test a calculator window in a Tcl interpreter of its own, and the means to
 * drive it. script() evaluates text as Tcl, call() runs one command from ready-made words, and the
 * helpers for keys, lists and message boxes build on these two. The window lives inside the
 * interpreter, so it is made after it and destroyed before it, in restart() as in TearDown().
 * Clipboard adds xclip as a second program on the same clipboard and ends its processes while the
 * interpreter still knows their ids. AllDay adds evaluation by the Return key and a look into the
 * history.
 */
#include "window_fixture.hpp"

#include "window/history_window.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace window_test {

// Without the variable the scale is 1. A value that does not begin with a number, the empty one
// included, makes std::stod throw.
double expected_scale() {
    const char* scale = std::getenv("CALC_TEST_SCALE");
    return scale != nullptr ? std::stod(scale) : 1.0;
}

// Halves round away from zero: 19 pixels at a scale of 1.5 are 28.5 and become 29.
int scaled(int pixels) {
    return static_cast<int>(std::lround(pixels * expected_scale()));
}

// A negative size in a Tk font is in pixels, a positive one in points. At a scale of 1.5 this
// gives Arial -29.
std::string smallest_display_font() {
    return "Arial -" + std::to_string(scaled(19));
}

// The flag is static, so the versions are printed once per test process although SetUp() calls
// this for each test. It needs a live interpreter, hence its place after start_tk().
void Window::report_toolkit_once() {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::printf("window tests ran on Tcl %s, Tk %s\n",
                    Tcl_GetVar(interp.get(), "tcl_patchLevel", TCL_GLOBAL_ONLY),
                    Tcl_GetVar(interp.get(), "tk_patchLevel", TCL_GLOBAL_ONLY));
    }
}

void Window::SetUp() {
    // Each test keeps its history and window state apart, and never touches the user's.
    setenv("XDG_STATE_HOME", state_home_.path().c_str(), 1);
    start_tk();
    report_toolkit_once();
    calc::install_failure_report(interp.get());
    gui = std::make_unique<calc::CalculatorGUI>(interp.get(), session_scale);
    // Forces the keyboard focus here even if another program holds it, then handles the pending
    // events, so that a test begins with a window that has settled.
    script("focus -force .; update");
    define_when_box();
}

// While no box is up, the procedure schedules itself again every 10 ms, and list keeps the body
// one word on the way. The body runs at global level, so the variables it sets are still there for
// the test afterwards. A failure is kept in ::box_failure, which TearDown() looks for.
void Window::define_when_box() {
    // Runs a script once a message box is up, from inside the box's own event loop;
    // a failing script still closes the box, so that a fault cannot hang the test.
    script("proc ::when_box {body} {\n"
           "  if {![winfo exists .__tk__messagebox.ok]} {\n"
           "    after 10 [list ::when_box $body]; return\n"
           "  }\n"
           "  if {[catch {uplevel #0 $body} failure]} {\n"
           "    set ::box_failure $failure; catch {.__tk__messagebox.ok invoke}\n"
           "  }\n"
           "}");
}

void Window::TearDown() {
    // The streamed script() runs only when the check fails. On a passing test the variable does
    // not exist, and reading it would itself count as a failure.
    EXPECT_EQ(script("info exists ::box_failure"), "0") << script("set ::box_failure");
    gui.reset();
    interp.reset();
}

void Window::start_tk() {
    calc::TkSession session = calc::create_tk_session();
    interp = std::move(session.interp);
    session_scale = session.scale;
}

// The old window and interpreter go before new ones are made. The state directory chosen in
// SetUp() stays, so the new window can find what the old one saved. Procedures die with their
// interpreter, so when_box has to be defined again.
void Window::restart() {
    gui.reset();
    interp.reset();
    start_tk();
    calc::install_failure_report(interp.get());
    gui = std::make_unique<calc::CalculatorGUI>(interp.get(), session_scale);
    script("focus -force .; update");
    define_when_box();
}

// A Tcl error marks the test as failed but does not stop it; the caller then gets an empty string.
std::string Window::script(const char* text) {
    if (Tcl_EvalEx(interp.get(), text, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
        ADD_FAILURE() << text << ": " << Tcl_GetStringResult(interp.get());
        return {};
    }
    return Tcl_GetStringResult(interp.get());
}

// The words go to Tcl without being parsed, so spaces, brackets and dollar signs in them stay
// plain text. Use this instead of script() for any word that is not fixed script.
std::string Window::call(const Words& words) {
    std::vector<Tcl_Obj*> objv;
    for (const std::string& word : words) {
        objv.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
        // A new object has a count of zero. Holding a reference keeps it alive through the
        // evaluation until the loop below lets it go.
        Tcl_IncrRefCount(objv.back());
    }
    const int status =
        Tcl_EvalObjv(interp.get(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj* obj : objv) {
        Tcl_DecrRefCount(obj);
    }
    if (status != TCL_OK) {
        ADD_FAILURE() << words.front() << ": " << Tcl_GetStringResult(interp.get());
        return {};
    }
    return Tcl_GetStringResult(interp.get());
}

// Finds a key by the text it shows, looking through the basic keys before the advanced ones. If
// none matches, the failure is recorded and the main window's path is returned, so later commands
// still name an existing widget.
std::string Window::key(const std::string& label) {
    for (const std::string* frame : {&gui->buttons_frame, &gui->advanced_frame}) {
        for (const std::string& child : children(*frame)) {
            if (call({child, "cget", "-text"}) == label) {
                return child;
            }
        }
    }
    ADD_FAILURE() << "no key " << label;
    return ".";
}

// Tcl itself splits the text, so its quoting is respected: a {b c} gives the two elements a and b
// c. The text must be a well-formed list, since a failed llength leaves an empty count, on which
// std::stoi throws.
std::vector<std::string> Window::list(const std::string& text) {
    std::vector<std::string> elements;
    const std::string count = call({"llength", text});
    for (int index = 0; index < std::stoi(count); ++index) {
        elements.push_back(call({"lindex", text, std::to_string(index)}));
    }
    return elements;
}

// Call this before the action that opens the box, as that action blocks until the box closes. The
// title is emptied first, so one that is still empty afterwards means no box was answered.
void Window::answer_next_box() {
    script("set ::title {}; after 10 {::when_box {"
           "  set ::title [wm title .__tk__messagebox];"
           "  set ::message [.__tk__messagebox.msg cget -text];"
           "  set ::icon [.__tk__messagebox.bitmap cget -image];"
           "  .__tk__messagebox.ok invoke"
           "}}");
}

// Looks at direct children of the main window only; continue drops those that are not windows of
// their own, and the result is empty if none is.
std::string Window::other_toplevels() {
    return script("lmap w [winfo children .] {"
                  "  if {[winfo toplevel $w] eq $w} {set w} else continue"
                  "}");
}

// Also runs events that the handled ones queue, and stops once nothing is ready. Timers not yet
// due are left waiting.
void Window::drain_events() {
    while (Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS) != 0) {
    }
}

void Clipboard::SetUp() {
    Window::SetUp();
    install_outside_client();
}

// The process ids are in a variable of the old interpreter, so the kill comes first. catch allows
// for an xclip that has already ended.
void Clipboard::restart() {
    script("foreach pid $::offering {catch {exec kill $pid}}");
    Window::restart();
    install_outside_client();
}

// Reading switches the channel back to blocking before close, so that close waits for xclip and
// reports its failure. Offering leaves it non-blocking, since that xclip must go on running after
// close has ended its input; -quiet keeps it in the foreground, so the recorded id remains the one
// to kill.
void Clipboard::install_outside_client() {
    script(R"tcl(
            set ::offering {}
            # xclip reads the CLIPBOARD as another program's paste would, while this
            # process serves its request.
            proc ::outside_reads {} {
                set chan [open |[list xclip -selection clipboard -o -t UTF8_STRING] r]
                fconfigure $chan -blocking 0 -encoding utf-8
                set text ""
                # Generous: xclip may wait for a processor on a busy machine.
                set give_up [expr {[clock milliseconds] + 20000}]
                while {![eof $chan] && [clock milliseconds] < $give_up} {
                    append text [read $chan]
                    update
                    after 1
                }
                fconfigure $chan -blocking 1
                close $chan
                return $text
            }
            # xclip takes the CLIPBOARD and offers text on it as target; it serves until
            # another client takes the CLIPBOARD or TearDown ends it. Owning the CLIPBOARD
            # first, with no text on it, ends an earlier offer and shows when the new one
            # has taken over: the target is on offer.
            proc ::outside_offers {text target} {
                clipboard clear
                # Sent now: a claim of the CLIPBOARD still in Xlib's buffer when xclip has taken
                # it would take it back (Tk claims with the time of its last event, or CurrentTime
                # where it has seen none), and xclip would leave with nothing offered.
                update
                set chan [open |[list xclip -selection clipboard -i -quiet -t $target] w]
                lappend ::offering {*}[pid $chan]
                fconfigure $chan -blocking 0 -encoding utf-8
                puts -nonewline $chan $text
                close $chan
                # Generous: xclip may wait for a processor on a busy machine.
                set give_up [expr {[clock milliseconds] + 20000}]
                while {[catch {selection get -selection CLIPBOARD -type TARGETS} targets] ||
                       $target ni $targets} {
                    if {[clock milliseconds] > $give_up} {
                        error "xclip did not take the CLIPBOARD"
                    }
                    update
                    after 5
                }
            }
        )tcl");
}

// Comes before the base class's part, which destroys the interpreter holding the process ids.
void Clipboard::TearDown() {
    script("foreach pid $::offering {catch {exec kill $pid}}");
    Window::TearDown();
}

void Clipboard::press_pattern(const std::string& pattern, const std::string& window) {
    call({"focus", window});
    call({"event", "generate", window, pattern});
}

void AllDay::evaluate(const std::string& expression) {
    set_display(expression);
    press("Return");
}

// Tk delivers key events to the window with the focus, so the focus is moved and settled before
// the event is generated. The second update lets the work it set off finish before the test looks.
void AllDay::press_pattern_on(const std::string& window, const std::string& pattern) {
    call({"focus", "-force", window});
    script("update");
    call({"event", "generate", window, pattern});
    script("update");
}

std::string AllDay::history_lines() {
    return call({"set", gui->history_window().lines_var});
}

bool AllDay::history_open() {
    return gui->history_window().is_open();
}

} // namespace window_test
