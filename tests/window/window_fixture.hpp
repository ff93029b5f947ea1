// The window's tests run the calculator window on a real Tk interpreter and a real X server
// (DISPLAY must be set): widgets are inspected with Tk's own commands and driven by button
// invocations and generated key events, as a user would drive them. These are the fixtures
// that more than one room of them shares.
#pragma once

#include "scratch_directory.hpp"
#include "tk/tk_session.hpp"
#include "window/gui_cal.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tcl.h>
#include <vector>

// Named, because X11 names a type Window in the global namespace.
namespace window_test {

using Words = std::vector<std::string>;

/// The scale the window should take on this X server, as the test's runner set it up
/// (tests/window/high_dpi_test.sh); 1 when it says nothing.
double expected_scale();

/// A size in pixels at 96 dpi, times the expected scale.
int scaled(int pixels);

/// The display's font at its smallest size, 19 pixels at 96 dpi.
std::string smallest_display_font();

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    /// Names the Tcl and Tk the tests run on, as loaded, not as compiled against.
    void report_toolkit_once();

    void SetUp() override;
    void TearDown() override;

    /// A new interpreter with Tk at the desktop's scale, as the program starts it.
    void start_tk();

    /// A new interpreter and window, as at the next start of the program.
    void restart();

    /// Runs a fixed test script; a Tcl error fails the test.
    std::string script(const char* text);

    /// Runs one command given word by word, as the window itself does.
    std::string call(const Words& words);

    /// The button showing label, in the keypad or the advanced panel.
    std::string key(const std::string& label);

    std::vector<std::string> children(const std::string& path) {
        return list(call({"winfo", "children", path}));
    }

    std::vector<std::string> list(const std::string& text);

    void click(const std::string& label) { call({key(label), "invoke"}); }

    void press(const std::string& keysym, const std::string& window = ".") {
        call({"event", "generate", window, "<KeyPress>", "-keysym", keysym});
    }

    void set_display(const std::string& text) { gui->set_display_text(text); }

    /// Defines ::when_box, which runs a script once a message box is up.
    void define_when_box();

    /// Answers the next message box with OK once it is up, after noting its title, message and
    /// icon in ::title, ::message and ::icon; ::title stays empty until one comes.
    void answer_next_box();

    /// Toplevel windows other than the main window (an error box, Tk's error dialog).
    std::string other_toplevels();

    /// Lets pending idle work run, background-error reports included.
    static void drain_events();

    calc::InterpPtr interp;
    /// The scale Tk was started at, which the window is given.
    calc::ScreenScale session_scale;
    std::unique_ptr<calc::CalculatorGUI> gui;
    /// The XDG_STATE_HOME of the test.
    calc::ScratchDirectory state_home_{"calc-gui-test-"};
};

/// Copy and paste through the X server's CLIPBOARD, with xclip as the other client.
class Clipboard : public Window {
protected:
    void SetUp() override;

    /// A new window, as at the next start of the program, with the outside client again.
    void restart();

    void install_outside_client();

    void TearDown() override;

    std::string read_from_outside() { return call({"::outside_reads"}); }

    void offer_from_outside(const std::string& text, const std::string& target = "UTF8_STRING") {
        call({"::outside_offers", text, target});
    }

    /// Generates a key press given as an event pattern such as "<Control-Key-c>".
    void press_pattern(const std::string& pattern, const std::string& window = ".");
};

/// What a calculator kept open all day offers: history, undo, the window's habits.
class AllDay : public Clipboard {
protected:
    void evaluate(const std::string& expression);

    /// Presses a key on window with the keyboard focus there, as the X server has told Tk.
    void press_pattern_on(const std::string& window, const std::string& pattern);

    void press_on(const std::string& window, const std::string& keysym) {
        press_pattern_on(window, "<KeyPress-" + keysym + ">");
    }

    std::string history_lines();
    bool history_open();
};

} // namespace window_test
