// The calculator window on a real Tk interpreter and a real X server (DISPLAY must
// be set): widgets are inspected with Tk's own commands and driven by button
// invocations and generated key events, as a user would drive them.
#include "engine/calc_library.hpp"
#include "engine/utf8_text.hpp"
#include "scratch_directory.hpp"
#include "tk/tk_session.hpp"
#include "window/gui_cal.hpp"
#include "window/history_window.hpp"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Words = std::vector<std::string>;

/// The scale the window should take on this X server, as the test's runner set it up
/// (tests/window/high_dpi_test.sh); 1 when it says nothing.
double expected_scale() {
    // Read at each call and parsed as a decimal number such as "1.5"; text that is no number makes
    // std::stod throw and so fails the test that asked.
    const char* scale = std::getenv("CALC_TEST_SCALE");
    return scale != nullptr ? std::stod(scale) : 1.0;
}

/// A size in pixels at 96 dpi, times the expected scale.
int scaled(int pixels) {
    // std::lround takes halves away from zero, the same rounding the calculator's own pixel sizes
    // are tested for: 19 pixels at 1.5 are 28.5 and become 29.
    return static_cast<int>(std::lround(pixels * expected_scale()));
}

/// The display's font at its smallest size, 19 pixels at 96 dpi.
std::string smallest_display_font() {
    // Tk reads a negative font size as pixels and a positive one as points, so the minus sign is
    // part of the name. At scale 1 this is "Arial -19".
    return "Arial -" + std::to_string(scaled(19));
}

class Window : public ::testing::Test {
protected:
    // Tcl wants this call before the first interpreter is made, as it sets the library up. Once
    // for the whole suite is enough.
    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    /// Names the Tcl and Tk the tests run on, as loaded, not as compiled against.
    void report_toolkit_once() {
        // SetUp calls this for each test; the static flag limits the line to one per process.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::printf("window tests ran on Tcl %s, Tk %s\n",
                        Tcl_GetVar(interp.get(), "tcl_patchLevel", TCL_GLOBAL_ONLY),
                        Tcl_GetVar(interp.get(), "tk_patchLevel", TCL_GLOBAL_ONLY));
        }
    }

    // The order matters. The state directory is set before the window is made, because the window
    // reads its saved state and history from there. The interpreter and its scale come next, since
    // the failure report and the window are built on them.
    void SetUp() override {
        // Each test keeps its history and window state apart, and never touches the user's.
        setenv("XDG_STATE_HOME", state_home_.path().c_str(), 1);
        start_tk();
        report_toolkit_once();
        calc::install_failure_report(interp.get());
        gui = std::make_unique<calc::CalculatorGUI>(interp.get(), session_scale);
        // Generated key events go to the window with the focus. Forcing it here does not depend on
        // a window manager handing it over, and the update lets the window be laid out before the
        // test begins.
        script("focus -force .; update");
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

    void TearDown() override {
        // Looked up while the interpreter still exists. An error inside a ::when_box script is
        // stored in this variable, since it happens in the box's event loop where no C++ caller
        // would see it. The text after "<<" is evaluated only when the check fails, so the
        // variable is read only when it is set.
        EXPECT_EQ(script("info exists ::box_failure"), "0") << script("set ::box_failure");
        // The window uses the interpreter, so it has to go first.
        gui.reset();
        interp.reset();
    }

    /// A new interpreter with Tk at the desktop's scale, as the program starts it.
    void start_tk() {
        // Both parts of the session are kept: the interpreter is moved out, and the scale is
        // stored for the window's constructor, here and in restart().
        calc::TkSession session = calc::create_tk_session();
        interp = std::move(session.interp);
        session_scale = session.scale;
    }

    /// A new interpreter and window, as at the next start of the program.
    void restart() {
        // XDG_STATE_HOME is left alone, so the new window finds the history and the state the old
        // one saved. The new interpreter has none of the Tcl procedures of the old one: ::when_box
        // is defined in SetUp only, so scripts that wait for a box belong before a restart.
        gui.reset();
        interp.reset();
        start_tk();
        calc::install_failure_report(interp.get());
        gui = std::make_unique<calc::CalculatorGUI>(interp.get(), session_scale);
        script("focus -force .; update");
    }

    /// Runs a fixed test script; a Tcl error fails the test.
    std::string script(const char* text) {
        // A failure is recorded without ending the test, and the empty result then usually makes
        // the comparison after it fail too. The text is run as a script with full substitution, so
        // pieces that come from a test's data go through call() instead.
        if (Tcl_EvalEx(interp.get(), text, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            ADD_FAILURE() << text << ": " << Tcl_GetStringResult(interp.get());
            return {};
        }
        // Copied into a std::string at once, because the next command replaces the interpreter's
        // result.
        return Tcl_GetStringResult(interp.get());
    }

    /// Runs one command given word by word, as the window itself does.
    std::string call(const Words& words) {
        // Each word becomes one Tcl value and the command runs without parsing. "[exit]" or "$x{"
        // therefore arrives as plain text, and a word with spaces needs no quoting.
        std::vector<Tcl_Obj*> objv;
        for (const std::string& word : words) {
            // A new Tcl value has no owner. Taking a reference keeps it alive while the command
            // runs, whatever the command does with its arguments.
            objv.push_back(Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
            Tcl_IncrRefCount(objv.back());
        }
        const int status =
            Tcl_EvalObjv(interp.get(), static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
        // Released on success and failure alike, before the status is looked at, so that the early
        // return leaks nothing. The result belongs to the interpreter and is not affected.
        for (Tcl_Obj* obj : objv) {
            Tcl_DecrRefCount(obj);
        }
        if (status != TCL_OK) {
            ADD_FAILURE() << words.front() << ": " << Tcl_GetStringResult(interp.get());
            return {};
        }
        return Tcl_GetStringResult(interp.get());
    }

    /// The button showing label, in the keypad or the advanced panel.
    std::string key(const std::string& label) {
        // Keys are found by the text they show, so the tests do not depend on widget names. The
        // keypad is searched first, then the panel, which is searched even while it is hidden.
        for (const std::string* frame : {&gui->buttons_frame, &gui->advanced_frame}) {
            for (const std::string& child : children(*frame)) {
                if (call({child, "cget", "-text"}) == label) {
                    return child;
                }
            }
        }
        // The main window's path is returned so that later commands still name an existing widget;
        // the recorded failure already decides the test.
        ADD_FAILURE() << "no key " << label;
        return ".";
    }

    std::vector<std::string> children(const std::string& path) {
        // Tk lists children in stacking order, which is the order of their creation as long as
        // nothing raises or lowers them.
        return list(call({"winfo", "children", path}));
    }

    // Tcl itself takes the list apart. An element such as "7*6 = 42.0" contains spaces and comes
    // in braces, so splitting at spaces would break it.
    std::vector<std::string> list(const std::string& text) {
        std::vector<std::string> elements;
        const std::string count = call({"llength", text});
        for (int index = 0; index < std::stoi(count); ++index) {
            elements.push_back(call({"lindex", text, std::to_string(index)}));
        }
        return elements;
    }

    // "invoke" runs the button's command directly. No pointer event is involved, so the focus
    // stays where it was.
    void click(const std::string& label) { call({key(label), "invoke"}); }

    // Takes names of keys, such as "plus" and "asterisk", not the characters. The event is handled
    // before the call returns; a press that opens a message box returns only when the box has been
    // answered, so the answer must be arranged first.
    void press(const std::string& keysym, const std::string& window = ".") {
        call({"event", "generate", window, "<KeyPress>", "-keysym", keysym});
    }

    // Writes the text straight in, past the key map and its editing rule, so a test can start from
    // a display that could not be typed.
    void set_display(const std::string& text) { gui->set_display_text(text); }

    /// Answers the next message box with OK once it is up, after noting its title, message and
    /// icon in ::title, ::message and ::icon; ::title stays empty until one comes.
    void answer_next_box() {
        // Call this before the action that opens the box. Only ::title is emptied here; ::message
        // and ::icon keep the values of an earlier box, so check the title first when it matters
        // whether a box came.
        script("set ::title {}; after 10 {::when_box {"
               "  set ::title [wm title .__tk__messagebox];"
               "  set ::message [.__tk__messagebox.msg cget -text];"
               "  set ::icon [.__tk__messagebox.bitmap cget -image];"
               "  .__tk__messagebox.ok invoke"
               "}}");
    }

    /// Toplevel windows other than the main window (an error box, Tk's error dialog).
    std::string other_toplevels() {
        // "continue" leaves a child out of the list lmap builds, so an empty string means that no
        // extra window is open.
        return script("lmap w [winfo children .] {"
                      "  if {[winfo toplevel $w] eq $w} {set w} else continue"
                      "}");
    }

    /// Lets pending idle work run, background-error reports included.
    static void drain_events() {
        // Handles what is ready now and does not wait: a timer that is not yet due stays pending.
        while (Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS) != 0) {
        }
    }

    // Declared before gui, so that even without TearDown the window would be destroyed ahead of
    // the interpreter it uses.
    calc::InterpPtr interp;
    /// The scale Tk was started at, which the window is given.
    calc::ScreenScale session_scale;
    std::unique_ptr<calc::CalculatorGUI> gui;
    /// The XDG_STATE_HOME of the test.
    calc::ScratchDirectory state_home_{"calc-gui-test-"};
};

TEST_F(Window, StartsSmallDarkAndEmptyWithThePanelHidden) {
    EXPECT_EQ(call({"wm", "title", "."}), "Calculator");
    // Eight characters cover the size and the "+" after it. The position that follows depends on
    // the X server and is left out.
    EXPECT_EQ(call({"wm", "geometry", "."}).substr(0, 8), "320x500+");
    EXPECT_EQ(call({"wm", "resizable", "."}), "0 0");
    EXPECT_EQ(call({".", "cget", "-bg"}), calc::CalculatorGUI::COLOR_BG);
    EXPECT_EQ(gui->display_text(), "");
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Advanced functions");
    // An empty manager means that the panel exists but is neither packed nor gridded, which is how
    // it is hidden.
    EXPECT_EQ(call({"winfo", "manager", gui->advanced_frame}), "");
    EXPECT_FALSE(gui->is_advanced_visible());
    EXPECT_EQ(call({"focus"}), ".");
    // The binding sits on "all", so it hears keys from any widget that keeps the usual bindings.
    // %A passes the typed characters and %K the name of the key; the procedure needs both, because
    // Return or Escape is known by name and a digit by its text.
    EXPECT_EQ(call({"bind", "all", "<Key>"}), "::calc::on_key %A %K");
}

TEST_F(Window, BuildsTheWidgetTreeWithItsPackingAndGrid) {
    // The order counts here, not only the membership: children are listed as they were created.
    EXPECT_EQ(children("."),
              (std::vector<std::string>{gui->tool_frame, gui->display, gui->content_frame}));
    EXPECT_EQ(children(gui->tool_frame), std::vector<std::string>{gui->mode_btn});
    EXPECT_EQ(children(gui->content_frame),
              (std::vector<std::string>{gui->buttons_frame, gui->advanced_frame}));
    // Eighteen keys in the keypad and four in the panel make the twenty-two that the colour table
    // further down goes through.
    EXPECT_EQ(children(gui->buttons_frame).size(), 18U);
    EXPECT_EQ(children(gui->advanced_frame).size(), 4U);

    struct Packing {
        std::string path;
        const char* info;
    };
    const Packing packings[] = {
        {gui->tool_frame,
         "-in . -anchor center -expand 0 -fill x -ipadx 0 -ipady 0 -padx 8 -pady {8 4} -side top"},
        {gui->mode_btn, "-in .tool -anchor center -expand 0 -fill none -ipadx 0 -ipady 0 -padx 0 "
                        "-pady 0 -side right"},
        {gui->display, "-in . -anchor center -expand 1 -fill both -ipadx 0 -ipady 12 -padx 8 "
                       "-pady 8 -side top"},
        {gui->content_frame, "-in . -anchor center -expand 1 -fill both -ipadx 0 -ipady 0 -padx 8 "
                             "-pady 8 -side top"},
        {gui->buttons_frame, "-in .content -anchor center -expand 1 -fill both -ipadx 0 -ipady 0 "
                             "-padx 0 -pady 0 -side left"},
    };
    // The whole option string is compared, so a change to any packing option shows up, including
    // those left at Tk's defaults.
    for (const Packing& packing : packings) {
        SCOPED_TRACE(packing.path);
        EXPECT_EQ(call({"pack", "info", packing.path}), packing.info);
    }

    // One uniform group with equal weights is what keeps the four columns the same width, whatever
    // their labels need.
    for (const char* column : {"0", "1", "2", "3"}) {
        EXPECT_EQ(call({"grid", "columnconfigure", gui->buttons_frame, column}),
                  "-minsize 0 -pad 0 -uniform col -weight 1");
    }
    // No key is placed in row 0 of the keypad. Its weight of 0 keeps it from taking a share of the
    // spare height, which goes to rows 1 to 5.
    EXPECT_EQ(call({"grid", "rowconfigure", gui->buttons_frame, "0"}),
              "-minsize 0 -pad 0 -uniform {} -weight 0");
    for (const char* row : {"1", "2", "3", "4", "5"}) {
        EXPECT_EQ(call({"grid", "rowconfigure", gui->buttons_frame, row}),
                  "-minsize 0 -pad 0 -uniform {} -weight 1");
    }
    EXPECT_EQ(call({"grid", "columnconfigure", gui->advanced_frame, "0"}),
              "-minsize 0 -pad 0 -uniform {} -weight 1");
    for (const char* row : {"0", "1", "2", "3"}) {
        EXPECT_EQ(call({"grid", "rowconfigure", gui->advanced_frame, row}),
                  "-minsize 0 -pad 0 -uniform {} -weight 1");
    }

    for (const std::string& frame :
         {gui->tool_frame, gui->content_frame, gui->buttons_frame, gui->advanced_frame}) {
        EXPECT_EQ(call({frame, "cget", "-bg"}), calc::CalculatorGUI::COLOR_BG) << frame;
    }
}

TEST_F(Window, DisplayIsALargeRightAlignedLabelShowingTheDisplayText) {
    const std::map<std::string, std::string> options{
        {"-textvariable", gui->shown_var},
        {"-justify", "right"},
        {"-font", "Arial 42"},
        {"-anchor", "e"},
        {"-bg", std::string(calc::CalculatorGUI::COLOR_BG)},
        {"-fg", "white"},
    };
    EXPECT_EQ(call({"winfo", "class", gui->display}), "Label");
    for (const auto& [option, value] : options) {
        EXPECT_EQ(call({gui->display, "cget", option}), value) << option;
    }
    // Arial itself or its metric twin, never an unrelated default font.
    const std::string family = call({"font", "actual", "Arial 16", "-family"});
    // "font actual" tells which family was really loaded. Liberation Sans has the same character
    // widths as Arial, so the fitting of text to the display holds with either.
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family;
    // Whoever writes the display text, the label shows it.
    set_display("12+3");
    // Reads the variable the label is tied to, not the calculator's copy, to show that the two are
    // kept in step.
    EXPECT_EQ(call({"set", gui->shown_var}), "12+3");
    click("=");
    EXPECT_EQ(call({"set", gui->shown_var}), "15.0");
}

// One row for each key, with its frame, its cell and its colours. Digits, operators and the two
// editing keys have a colour pair each, and "0" is the one key with a flat relief.
TEST_F(Window, PlacesAndColoursAllTwentyTwoKeys) {
    using GUI = calc::CalculatorGUI;
    struct Case {
        const char* label;
        bool in_panel;
        int row;
        int column;
        std::string_view bg;
        std::string_view active;
        const char* relief;
    };
    const Case cases[] = {
        {"0", false, 5, 1, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "flat"},
        {"1", false, 4, 0, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"2", false, 4, 1, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"3", false, 4, 2, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"4", false, 3, 0, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"5", false, 3, 1, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"6", false, 3, 2, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"7", false, 2, 0, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"8", false, 2, 1, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"9", false, 2, 2, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"C", false, 1, 2, GUI::COLOR_BTN_UTIL, GUI::COLOR_BTN_UTIL_ACT, "raised"},
        {"<-", false, 1, 1, GUI::COLOR_BTN_UTIL, GUI::COLOR_BTN_UTIL_ACT, "raised"},
        {".", false, 5, 2, GUI::COLOR_BTN_NUM, GUI::COLOR_BTN_NUM_ACT, "raised"},
        {"+", false, 4, 3, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"*", false, 2, 3, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"-", false, 3, 3, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"/", false, 1, 3, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"=", false, 5, 3, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"!", true, 3, 0, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"^", true, 1, 0, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"\u221A", true, 2, 0, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
        {"nCr", true, 0, 0, GUI::COLOR_BTN_OP, GUI::COLOR_BTN_OP_ACT, "raised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A missing label makes key() return the main window, so the failed lookup is reported
        // first and the checks after it fail as a consequence.
        const std::string path = key(c.label);
        const std::string grid = call({"grid", "info", path});
        const auto grid_option = [&](const char* option) {
            // "grid info" answers with alternating options and values, which Tcl can read as a
            // dictionary, so the order of the options does not matter.
            return call({"dict", "get", grid, option});
        };
        EXPECT_EQ(grid_option("-in"), c.in_panel ? gui->advanced_frame : gui->buttons_frame);
        EXPECT_EQ(grid_option("-row"), std::to_string(c.row));
        EXPECT_EQ(grid_option("-column"), std::to_string(c.column));
        EXPECT_EQ(grid_option("-sticky"), "nesw");
        EXPECT_EQ(grid_option("-padx"), "2");
        EXPECT_EQ(grid_option("-pady"), "2");
        EXPECT_EQ(call({path, "cget", "-bg"}), c.bg);
        EXPECT_EQ(call({path, "cget", "-activebackground"}), c.active);
        EXPECT_EQ(call({path, "cget", "-fg"}), "white");
        EXPECT_EQ(call({path, "cget", "-font"}), "Arial 16");
        EXPECT_EQ(call({path, "cget", "-relief"}), c.relief);
    }
}

TEST_F(Window, KeysLineUpInTheirRowsAndColumnsOnScreen) {
    click("7");
    // The panel has to be open, as keys that are not managed have no useful position on the
    // screen.
    call({gui->mode_btn, "invoke"});
    // Positions are worked out in idle time; without the update the old layout would be measured.
    script("update");
    const auto x_of = [&](const char* label) {
        return std::stoi(call({"winfo", "rootx", key(label)}));
    };
    const auto y_of = [&](const char* label) {
        return std::stoi(call({"winfo", "rooty", key(label)}));
    };
    const auto width_of = [&](const char* label) {
        return std::stoi(call({"winfo", "width", key(label)}));
    };
    // Columns left to right, and all four equally wide (the grid shares leftover
    // pixels out one at a time, so widths may differ by one).
    EXPECT_LT(x_of("7"), x_of("8"));
    EXPECT_LT(x_of("8"), x_of("9"));
    EXPECT_LT(x_of("9"), x_of("*"));
    EXPECT_LT(x_of("*"), x_of("nCr"));
    for (const char* label : {"8", "9", "*"}) {
        EXPECT_LE(std::abs(width_of(label) - width_of("7")), 1) << label;
    }
    // Rows top to bottom, in the keypad and in the panel.
    EXPECT_LT(y_of("<-"), y_of("8"));
    EXPECT_LT(y_of("8"), y_of("5"));
    EXPECT_LT(y_of("5"), y_of("2"));
    EXPECT_LT(y_of("2"), y_of("0"));
    // Both keys sit in row 5, so they must start at the same height.
    EXPECT_EQ(y_of("0"), y_of("="));
    EXPECT_LT(y_of("nCr"), y_of("^"));
    EXPECT_LT(y_of("^"), y_of("\u221A"));
    EXPECT_LT(y_of("\u221A"), y_of("!"));
    // The display sits between the tool strip and the keypad.
    EXPECT_LT(std::stoi(call({"winfo", "rooty", gui->mode_btn})),
              std::stoi(call({"winfo", "rooty", gui->display})));
    EXPECT_LT(std::stoi(call({"winfo", "rooty", gui->display})), y_of("<-"));
}

// What a toggle of the panel may touch, gathered in one value. The defaulted comparison covers
// each member, so one EXPECT_EQ shows that two toggles restore the lot; a new member is compared
// without further work.
struct ModeState {
    std::string geometry;
    std::string mode_text;
    std::string panel_packing;
    bool visible;
    std::string display;
    std::string focus;
    bool operator==(const ModeState&) const = default;
};

TEST_F(Window, TogglesThePanelAndTwoTogglesRestoreTheStart) {
    click("1");
    click("2");
    click("+");
    const auto snapshot = [&] {
        script("update");
        // Seven characters hold the size, such as "320x500", without the position.
        return ModeState{call({"wm", "geometry", "."}).substr(0, 7),
                         call({gui->mode_btn, "cget", "-text"}),
                         script("catch {pack info .content.advanced} info; set info"),
                         gui->is_advanced_visible(),
                         gui->display_text(),
                         call({"focus"})};
    };
    // Taken after "12+" is entered, so the later comparison also proves that toggling leaves a
    // half-typed expression alone. Asking for the packing of a hidden panel is an error in Tk; the
    // catch in the snapshot turns its message into the recorded value.
    const ModeState start = snapshot();
    EXPECT_EQ(start, (ModeState{"320x500", "Advanced functions",
                                "window \".content.advanced\" isn't packed", false, "12+", "."}));

    call({gui->mode_btn, "invoke"});
    // The window grows by 100 pixels, from 320 to 420, and keeps its height. The focus stays on
    // the main window, so typing goes on as before.
    EXPECT_EQ(snapshot(), (ModeState{"420x500", "Basic functions",
                                     "-in .content -anchor center -expand 1 -fill y -ipadx 0 "
                                     "-ipady 0 -padx 0 -pady 0 -side right",
                                     true, "12+", "."}));
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    EXPECT_EQ(call({"winfo", "ismapped", key("nCr")}), "1");

    call({gui->mode_btn, "invoke"});
    EXPECT_EQ(snapshot(), start);
    // "wm geometry" may give the size that was asked for, so the width the window really has is
    // checked as well.
    EXPECT_EQ(call({"winfo", "width", "."}), "320");
    EXPECT_EQ(call({"winfo", "ismapped", key("nCr")}), "0");
}

// Each case is a row of clicks, where a refused click simply leaves the display as it was. In "5",
// "+", "-", "3" the "-" is dropped and "5+3" remains. After "=" typing goes on from the result:
// 3+5 shows "8.0", and a "7" makes it "8.07".
TEST_F(Window, ClicksFollowTheEditingRule) {
    struct Case {
        const char* name;
        std::vector<std::string> clicks;
        const char* display;
    };
    const char* root = "\u221A";
    const Case cases[] = {
        {"digits append", {"7", "8", "9", "0"}, "7890"},
        {"marks and point refused at the start", {"+", "*", "/", "!", "^", "nCr", "."}, ""},
        {"minus may start", {"-", "5"}, "-5"},
        {"no mark after the leading minus", {"-", "+", "*"}, "-"},
        {"no two restricted symbols in a row", {"5", "+", "-", "3"}, "5+3"},
        {"no mark after a point", {"5", ".", "+"}, "5."},
        {"only a digit or root after factorial", {"3", "!", "+", "1"}, "3!1"},
        {"factorials side by side", {"0", "!", "+", "0", "!"}, "0!0!"},
        {"root is always accepted", {root, root, "9", "*", root, "9", root}, "√√9*√9√"},
        {"point after root", {root, ".", "5"}, "√.5"},
        {"points are not counted", {"1", ".", "2", ".", "3"}, "1.2.3"},
        {"nCr enters the letter C", {"5", "nCr", "2"}, "5C2"},
        {"backspace removes the root whole", {"3", "+", root, "<-"}, "3+"},
        {"backspace on empty", {"<-", "<-"}, ""},
        {"backspace to empty", {"1", "2", "<-", "<-", "<-"}, ""},
        {"C clears", {"1", "+", "2", "C"}, ""},
        {"equals shows the result", {"7", "*", "6", "="}, "42.0"},
        {"result rounds to five places", {"1", "/", "3", "="}, "0.33333"},
        {"exact one", {"0", "!", "="}, "1"},
        {"result continues", {"3", "+", "5", "=", "7"}, "8.07"},
        {"mark after result", {"5", "nCr", "2", "=", "nCr"}, "10.0C"},
        {"negative result takes a mark", {"2", "-", "5", "=", "+", "1"}, "-3.0+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by the cases, so each begins by clearing what the one before left.
        click("C");
        for (const std::string& label : c.clicks) {
            click(label);
        }
        EXPECT_EQ(gui->display_text(), c.display);
    }
}

// The same editing rule as for clicks, reached through real key events. Some keys act by name,
// such as Return, KP_Enter, BackSpace and Delete, while others count by the character they type; a
// key that is neither must leave the display alone.
TEST_F(Window, KeyEventsFollowTheKeyMap) {
    struct Case {
        const char* name;
        std::vector<std::string> keysyms;
        const char* display;
    };
    const Case cases[] = {
        {"digits and marks", {"7", "period", "5", "plus", "2", "asterisk", "3"}, "7.5+2*3"},
        {"slash, caret and bang", {"6", "slash", "2", "asciicircum", "3", "exclam"}, "6/2^3!"},
        {"Return evaluates", {"1", "plus", "2", "Return"}, "3.0"},
        {"KP_Enter evaluates", {"1", "plus", "2", "KP_Enter"}, "3.0"},
        {"keypad operator", {"1", "KP_Add", "2"}, "1+2"},
        {"BackSpace", {"1", "2", "BackSpace"}, "1"},
        {"Delete acts like BackSpace", {"1", "2", "Delete"}, "1"},
        {"Escape clears", {"1", "2", "Escape"}, ""},
        {"capital C is the combinations mark", {"5", "C", "2"}, "5C2"},
        {"small c is ignored", {"5", "c", "2"}, "52"},
        {"equals key and space are ignored", {"2", "equal", "space", "3"}, "23"},
        {"keys that type nothing are ignored", {"4", "Shift_L", "Left", "F1"}, "4"},
        {"refused marks stay refused", {"minus", "minus", "plus"}, "-"},
        {"bracketed command is ignored", {"bracketleft", "e", "x", "i", "t", "bracketright"}, ""},
        {"variable and brace are ignored", {"dollar", "x", "braceleft", "quotedbl"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press("Escape");
        for (const std::string& keysym : c.keysyms) {
            press(keysym);
        }
        EXPECT_EQ(gui->display_text(), c.display);
    }
    // An error in the key binding would show as a dialog of Tk's own, so no window may have
    // appeared after the odd keys.
    EXPECT_EQ(other_toplevels(), "");
}

// Two different buttons take the focus in turn. Both digits must arrive, which shows that the map
// is not tied to the main window.
TEST_F(Window, KeyReachesTheMapWhicheverWidgetHasTheFocus) {
    call({"focus", gui->mode_btn});
    press("8", gui->mode_btn);
    call({"focus", key("=")});
    press("9", key("="));
    EXPECT_EQ(gui->display_text(), "89");
}

// Calls the key procedure directly, since a test cannot rely on the X server's keyboard having
// these characters. The text of one event is judged as a unit: "2a" adds nothing, not even its
// digit, and "+-" is taken while "-+" is not. A superscript two is rewritten as "^2".
TEST_F(Window, TypedTextIsJudgedWholeByItsUnicodeClass) {
    struct Case {
        const char* name;
        const char* start;
        const char* text;
        const char* keysym;
        const char* display;
    };
    const Case cases[] = {
        {"arabic-indic digit", "1", "\u0663", "U0663", "1\u0663"},
        {"devanagari digits at once", "", "\u0967\u0968", "", "\u0967\u0968"},
        {"superscript two is a power", "1", "\u00B2", "twosuperior", "1^2"},
        {"digit with a letter is refused", "1", "2a", "", "1"},
        {"a run of marks goes in whole", "1", "+-", "", "1+-"},
        {"marks not in the mark set are refused", "1", "-+", "", "1"},
        {"control text of Return evaluates", "2*3", "\r", "Return", "6.0"},
        {"root has no key", "4", "\u221A", "radical", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the character in front of the new text, since the editing rule depends on it.
        set_display(c.start);
        call({"::calc::on_key", c.text, c.keysym});
        EXPECT_EQ(gui->display_text(), c.display);
    }
}

TEST_F(Window, ScriptTextInTheDisplayIsNeverRun) {
    // If any of this were run as a script, the test process would exit or fail a lookup.
    call({"::calc::append_symbol", "[exit]"});
    // The brace is unbalanced on purpose: building a script by joining strings would fail on it,
    // whereas passing it as one word does not.
    call({"::calc::append_symbol", "$x{"});
    EXPECT_EQ(gui->display_text(), "[exit]$x{");

    script("after 10 {::when_box {"
           "  set ::message [.__tk__messagebox.msg cget -text]; .__tk__messagebox.ok invoke"
           "}}");
    // Evaluating carries the text through the error message and the message box, two more places
    // where Tcl could take it for code.
    call({"::calc::evaluate_expression"});
    EXPECT_NE(call({"set", "::message"}).find("[exit]$x{"), std::string::npos);
    EXPECT_EQ(gui->display_text(), "[exit]$x{");
    // A substituted "$x" would need a variable of that name; that none exists confirms the
    // display's text is where "x" came from and that nothing set it.
    EXPECT_EQ(call({"info", "exists", "x"}), "0");
}

// Gets the expected text from the engine itself, so the test compares the box with what the engine
// says instead of repeating its wording. For an expression that does not fail it returns a text
// without ": ", which the caller's check then rejects.
std::string box_text_for(const std::string& expression) {
    try {
        calc::comp_input(expression);
    } catch (const calc::CalculationError& error) {
        return error.display_text();
    }
    return "no CalculationError";
}

TEST_F(Window, CalculationErrorOpensTheBoxAndKeepsTheDisplay) {
    struct Case {
        const char* display;
        std::string message;
    };
    const Case cases[] = {
        {"5/0", "AssertionError: Cannot be divided by zero"},
        {"5C7", "ValueError: Numbers aren't positive or n is less than k"},
        {"2.5!", "TypeError: "},
        {"2^0.5", "AssertionError: It's not an integer or exponent is negative"},
        {"", box_text_for("")},
        {"-5", box_text_for("-5")},
        {"1.2.3", box_text_for("1.2.3")},
        {"1e+16", box_text_for("1e+16")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        // Stops a case whose expected message is not of the form "kind: text", in particular the
        // answer of box_text_for for an expression that raised nothing.
        ASSERT_TRUE(c.message.find(": ") != std::string::npos) << c.message;
        set_display(c.display);
        // Must come before the click: "=" does not return while the box is open.
        answer_next_box();
        click("=");
        EXPECT_EQ(call({"set", "::title"}), "Calculation error");
        EXPECT_EQ(call({"set", "::message"}), c.message);
        EXPECT_EQ(call({"set", "::icon"}), "::tk::icons::error");
        // The expression that failed stays on the display, ready to be corrected.
        EXPECT_EQ(gui->display_text(), c.display);
        EXPECT_EQ(other_toplevels(), "");
    }
}

// Follows keys that arrive while a box is open. "5/0" opens the first box; the "0" makes the
// display "5/00", and Return evaluates that and opens the second box from inside the first one's
// event loop. The inner watcher is set before the keys are sent, because the second box blocks the
// script that caused it.
TEST_F(Window, KeysTypedBehindTheBoxEditTheDisplayAndMayOpenASecondBox) {
    click("5");
    click("/");
    click("0");
    // In the first box: type "0" and Return; Return also evaluates "5/00", whose
    // failure opens the second box, which records itself and closes.
    script("set ::boxes 0;"
           "after 10 {::when_box {"
           "  incr ::boxes;"
           "  after 10 {::when_box {"
           "    incr ::boxes; set ::message [.__tk__messagebox.msg cget -text];"
           "    .__tk__messagebox.ok invoke"
           "  }}\n"
           "  event generate .__tk__messagebox.ok <KeyPress> -keysym 0\n"
           "  event generate .__tk__messagebox.ok <KeyPress> -keysym Return"
           "}}");
    // Comes back after both boxes have been closed, so the counter is final here.
    press("Return");
    EXPECT_EQ(call({"set", "::boxes"}), "2");
    EXPECT_EQ(call({"set", "::message"}), "AssertionError: Cannot be divided by zero");
    EXPECT_EQ(gui->display_text(), "5/00");
    EXPECT_EQ(other_toplevels(), "");
    // Deleting one "0" leaves "5/0", and the "7" makes it "5/07". The result, 0.71429, is 5 / 7 to
    // five places, so the window still calculates after the nested boxes.
    click("<-");
    click("7");
    click("=");
    EXPECT_EQ(gui->display_text(), "0.71429");
}

TEST_F(Window, ClosingTheWindowUnderTheBoxEndsQuietly) {
    set_display("5/0");
    // Destroys the main window from inside the box's event loop, while the evaluation that opened
    // the box is still waiting for its answer.
    script("after 10 {::when_box {destroy .}}");
    testing::internal::CaptureStderr();
    // Has to return normally although its window is gone by then; call() would record a Tcl error
    // as a failure.
    call({"::calc::evaluate_expression"});
    drain_events();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Tk_GetNumMainWindows(), 0);
    // The C++ object outlives its widgets, and its text can still be read.
    EXPECT_EQ(gui->display_text(), "5/0");
}

// 2^1024 is the first power of two too large for a double. Such a failure is no CalculationError
// with a text for the box, so it takes the other route: one line on stderr, no window, and an
// unchanged display.
TEST_F(Window, ArithmeticFailureIsReportedOnStderrWithoutAWindow) {
    for (const char* keysym : {"2", "asciicircum", "1", "0", "2", "4"}) {
        press(keysym);
    }
    testing::internal::CaptureStderr();
    press("Return");
    drain_events();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("arithmetic failure in \"2^1024\""), std::string::npos) << report;
    // The first line break must be the last character, which means that there is exactly one line
    // and that it is ended.
    EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;
    EXPECT_EQ(gui->display_text(), "2^1024");
    EXPECT_EQ(other_toplevels(), "");
    // The window goes on answering keys.
    press("Escape");
    press("4");
    EXPECT_EQ(gui->display_text(), "4");
}

// Tk's "send" lets other programs on the same display run scripts in an interpreter. Two things
// are checked: the command is missing, and the interpreter's name is not among those the display
// lists.
TEST_F(Window, OffersNoSendToOtherClientsOfTheDisplay) {
    EXPECT_EQ(call({"info", "commands", "send"}), "");
    const std::string name = call({"tk", "appname"});
    for (const std::string& registered : list(call({"winfo", "interps"}))) {
        EXPECT_NE(registered, name) << "still on the display's list for send";
    }
}

TEST_F(Window, OneCalculatorPerInterpreter) {
    // The interpreter already has the commands of the first window, and a second one would take
    // them over. The constructor has to refuse before it replaces or removes any of them, which
    // the click afterwards shows.
    EXPECT_THROW(calc::CalculatorGUI second(interp.get(), session_scale), std::logic_error);
    // The refused second window left the first one's commands in place.
    click("3");
    EXPECT_EQ(gui->display_text(), "3");
}

/// The display's font, judged by Tk's own measure of the font the label shows.
class Display : public Window {
protected:
    /// Pixels the label has for its text: inside its border and highlight, padx in from each.
    int text_width() {
        // The width is known only after pending layout work is done, above all when the panel has
        // just been opened or closed.
        script("update");
        const auto option = [&](const char* name) {
            return std::stoi(call({gui->display, "cget", name}));
        };
        // Each of the three options takes its pixels at the left and at the right, hence the
        // factor 2.
        return std::stoi(call({"winfo", "width", gui->display})) -
               2 * (option("-borderwidth") + option("-highlightthickness") + option("-padx"));
    }

    std::string font() { return call({gui->display, "cget", "-font"}); }
    // What the label was given to draw. For a long text this is a part of it, whereas
    // gui->display_text() is the whole.
    std::string shown() { return call({"set", gui->shown_var}); }

    int width_in(const std::string& font, const std::string& text) {
        return std::stoi(call({"font", "measure", font, text}));
    }

    /// The font's size in pixels, or a size above every pixel size while it is at full size.
    int pixels() {
        // A fitted font is named like "Arial -30", where the minus sign means pixels; negating the
        // second word gives 30. The full size is given in points and is not comparable, so it
        // counts as INT_MAX and sizes can be compared with plain less and greater.
        return font() == "Arial 42" ? INT_MAX : -std::stoi(call({"lindex", font(), "1"}));
    }

    /// The text shows whole, in the largest size at which it fits.
    void expect_whole(const std::string& text) {
        EXPECT_EQ(shown(), text);
        // Measured once and used for both checks, as the label's width does not depend on the font
        // it shows.
        const int width = text_width();
        EXPECT_LE(width_in(font(), text), width) << font();
        if (font() != "Arial 42") {
            // The upper half of the proof: if the text would also fit one pixel larger, the size
            // was not the largest. At "Arial 42" there is no larger size to try.
            EXPECT_GT(width_in("Arial -" + std::to_string(pixels() + 1), text), width)
                << "fits one pixel larger than " << font();
        }
    }

    /// The text is too wide even at the smallest size, and shows its right-hand end.
    void expect_cut(const std::string& text) {
        EXPECT_EQ(font(), smallest_display_font());
        const std::string end = shown();
        // Has to hold before the next line, where the difference of the two sizes would wrap round
        // and make substr throw.
        ASSERT_LE(end.size(), text.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        // Wider than the label, so that the label, anchored at its right, cuts it at the left.
        EXPECT_GT(width_in(font(), end), text_width());
        // Even the text of a million characters must be shortened before the label gets it, since
        // Tk would otherwise measure and lay out the whole of it at each change.
        EXPECT_LT(end.size(), 1000U) << "the label was handed the whole text";
    }
};

// Sorts the texts into three outcomes: full size, a smaller size that shows the text whole, and
// the smallest size with only the right-hand end. The longest results a double can give must still
// land in the second group.
TEST_F(Display, ShowsEachTextWholeInTheLargestSizeThatFits) {
    enum class Shown { at_full_size, whole, cut };
    struct Case {
        std::string text;
        Shown shown;
    };
    std::string digits;
    // Twelve rounds of ten digits give 120 characters, too many even for the smallest size.
    for (int i = 0; i < 12; ++i) {
        digits += "1234567890";
    }
    const Case cases[] = {
        {"", Shown::at_full_size},
        {"7", Shown::at_full_size},
        {"42.0", Shown::at_full_size},
        {"inf", Shown::at_full_size},
        {"9999800001.0", Shown::whole},
        {"7.257415615308004e+306", Shown::whole},
        {"-2.2250738585072014e-308", Shown::whole},
        // The widest 24 characters a result can have: "+" and "-" are wider than a digit.
        {"-8.888888888888888e+307", Shown::whole},
        {"-1.2345678901234567e+308", Shown::whole},
        {digits, Shown::cut},
        {std::string(1'000'000, '7'), Shown::cut},
    };
    // The vertical position of the keypad stands for the whole layout: if the display asked for a
    // height that follows its font, the keys below it would move.
    const auto keypad_top = [&] {
        script("update");
        return call({"winfo", "rooty", gui->buttons_frame});
    };
    const std::string top = keypad_top();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        set_display(c.text);
        EXPECT_EQ(keypad_top(), top) << "the keypad moved with the display's font";
        switch (c.shown) {
        case Shown::at_full_size:
            EXPECT_EQ(font(), "Arial 42");
            expect_whole(c.text);
            break;
        case Shown::whole:
            expect_whole(c.text);
            break;
        case Shown::cut:
            expect_cut(c.text);
            break;
        }
    }
}

// The text is followed in both directions. While it grows the font may only shrink or stay, and
// while it shrinks the font may only grow or stay; expect_whole() checks at each step that the
// size is also the largest possible.
TEST_F(Display, FollowsTypingEvaluationBackSpaceAndEscape) {
    // The text grows key by key: the size never grows, and the text always shows whole.
    int previous = pixels();
    for (const char* keysym : {"9", "9", "9", "9", "9", "asterisk", "9", "9", "9", "9", "9"}) {
        press(keysym);
        SCOPED_TRACE(gui->display_text());
        expect_whole(gui->display_text());
        EXPECT_LE(pixels(), previous);
        previous = pixels();
    }
    // Guards the test itself: had the text still fitted at full size, the loop above would have
    // shown nothing about shrinking.
    EXPECT_LT(previous, INT_MAX) << "\"99999*99999\" should not fit at full size";
    press("Return");
    // 99999 * 99999 is 9999800001. The result has twelve characters, one more than the expression,
    // and is fitted anew.
    EXPECT_EQ(gui->display_text(), "9999800001.0");
    expect_whole("9999800001.0");
    // Shorter again, it grows back, up to full size.
    for (int i = 0; i < 9; ++i) {
        // Nine deletions take "9999800001.0" down to "999", which has room at full size again.
        previous = pixels();
        press("BackSpace");
        SCOPED_TRACE(gui->display_text());
        expect_whole(gui->display_text());
        EXPECT_GE(pixels(), previous);
    }
    EXPECT_EQ(font(), "Arial 42");
    set_display("7.257415615308004e+306");
    press("Escape");
    EXPECT_EQ(font(), "Arial 42");
}

// Here the text stays the same and the width changes. Opening the panel widens the window, so the
// same result must get a larger font; closing it must lead back to exactly the font from before.
TEST_F(Display, FollowsTheWidthWhenThePanelOpensAndCloses) {
    const std::string result = "7.257415615308004e+306";
    set_display(result);
    expect_whole(result);
    const std::string narrow = font();
    const int narrow_pixels = pixels();

    call({gui->mode_btn, "invoke"});
    expect_whole(result);
    EXPECT_GT(pixels(), narrow_pixels) << "no larger in the wider window";

    call({gui->mode_btn, "invoke"});
    expect_whole(result);
    EXPECT_EQ(font(), narrow);

    // Leaving the long result for a short one goes straight back to full size, without passing
    // through the sizes between.
    set_display("7");
    EXPECT_EQ(font(), "Arial 42");
}

/// Copy and paste through the X server's CLIPBOARD, with xclip as the other client.
class Clipboard : public Window {
protected:
    void SetUp() override {
        // The base class makes the interpreter in which the procedures are then defined.
        Window::SetUp();
        install_outside_client();
    }

    /// A new window, as at the next start of the program, with the outside client again.
    void restart() {
        // The process ids are kept in a variable of the old interpreter, so the helpers have to be
        // ended before it goes. The catch passes over those that have already finished.
        script("foreach pid $::offering {catch {exec kill $pid}}");
        Window::restart();
        install_outside_client();
    }

    void install_outside_client() {
        // Defines both directions of the exchange in Tcl. Reading and waiting run the event loop
        // between attempts, because this very process may own the CLIPBOARD and has to answer the
        // other client meanwhile. Both loops give up after 20 seconds; an offer that was not taken
        // up by then raises an error, which fails the test.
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

    void TearDown() override {
        // Comes before the base class's TearDown, which destroys the interpreter that holds the
        // list of processes.
        script("foreach pid $::offering {catch {exec kill $pid}}");
        Window::TearDown();
    }

    std::string read_from_outside() { return call({"::outside_reads"}); }

    // Returns once the target is really on offer, so a paste may follow at once without racing the
    // other client.
    void offer_from_outside(const std::string& text, const std::string& target = "UTF8_STRING") {
        call({"::outside_offers", text, target});
    }

    /// Generates a key press given as an event pattern such as "<Control-Key-c>".
    void press_pattern(const std::string& pattern, const std::string& window = ".") {
        // Without -force this moves the focus inside the application, which is enough since SetUp
        // has already claimed it for the main window.
        call({"focus", window});
        call({"event", "generate", window, pattern});
    }
};

// xclip asks the X server as any other program would, so this covers the hand-over itself and not
// merely Tk's own copy of the text. The root sign shows that the text travels as UTF-8.
TEST_F(Clipboard, CtrlCCopiesTheDisplayForOtherClientsFromAnyFocus) {
    struct Case {
        const char* display;
        const char* pattern;
        bool on_mode_button;
    };
    const Case cases[] = {
        {"12+\u221A3", "<Control-Key-c>", false},
        // A leading "-" is text, not an option of Tk's clipboard command.
        {"-7.5", "<Control-Shift-Key-C>", false},
        {"-2.2250738585072014e-308", "<Control-Key-c>", true},
        {"5C2", "<Control-Shift-Key-C>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " " + c.pattern);
        set_display(c.display);
        // In two cases the focus is on the mode button, which has key bindings of its own that
        // must not swallow the shortcut.
        press_pattern(c.pattern, c.on_mode_button ? gui->mode_btn : ".");
        // The key map dropped the press: Ctrl+Shift+C types no combinations mark.
        EXPECT_EQ(gui->display_text(), c.display);
        EXPECT_EQ(read_from_outside(), c.display);
    }
}

// The pasted text is checked as if it were typed after the display. "+5++6" fails at its very
// first mark on an empty display, "C2" after "5" passes, and a refused paste leaves the text from
// before without a part of the new one.
TEST_F(Clipboard, CtrlVTypesAnotherClientsTextThroughTheKeyMap) {
    struct Case {
        const char* name;
        const char* display;
        const char* pasted;
        const char* result; // the display before it when the paste is refused
        bool refused = false;
    };
    const Case cases[] = {
        {"refused marks refuse the text", "", "+5++6", "", true},
        {"spaces and line breaks inside refuse it, nothing is evaluated", "", " 12 +\n3\r\n", "",
         true},
        {"letters refuse it", "7", "\u221A4abc", "7", true},
        {"the root is the panel's key", "7+", "\u221A4", "7+\u221A4"},
        {"capital C is the combinations mark", "5", "C2", "5C2"},
        {"digits of other scripts", "1", "\u0663\u0967", "1\u0663\u0967"},
        {"the rule goes on from the display", "2*", "*3", "2*", true},
        {"a leading minus", "", "-5", "-5"},
        {"after a factorial", "3!", "+1", "3!", true},
        {"script text is only text", "", "[exit]$x{", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_display(c.display);
        offer_from_outside(c.pasted);
        answer_next_box();
        // For a refused text the box opens and is answered inside this call, so the title can be
        // read directly after it.
        press_pattern("<Control-Key-v>");
        // Removes the watcher when no box came. After a refusal it has already done its work, and
        // the command finds nothing to cancel.
        script("after cancel [after info]");
        EXPECT_EQ(gui->display_text(), c.result);
        EXPECT_EQ(call({"set", "::title"}), c.refused ? "Paste" : "");
    }
    set_display("1");
    offer_from_outside("+2");
    // The capital V is the second spelling of the shortcut, pressed with the focus on a button.
    // "1" followed by "+2" is taken, as the mark has a digit before it.
    press_pattern("<Control-Shift-Key-V>", gui->mode_btn);
    EXPECT_EQ(gui->display_text(), "1+2");
}

// Checks the rest of the box beside its title: a warning icon, not the error icon of a failed
// calculation, and a message that quotes the character at fault.
TEST_F(Clipboard, ARefusedPasteSaysWhyInThePasteBoxAndLeavesTheDisplay) {
    set_display("12+");
    offer_from_outside("3*-4");
    answer_next_box();
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::title"}), "Paste");
    EXPECT_EQ(call({"set", "::message"}),
              "The text on the clipboard has \u201C-\u201D where the calculator cannot type it.");
    EXPECT_EQ(call({"set", "::icon"}), "::tk::icons::warning");
    EXPECT_EQ(gui->display_text(), "12+");
    EXPECT_EQ(other_toplevels(), "");
}

// Programs differ in the names under which they offer text. A paste has to try more than one of
// them and decode each correctly, so the table has a case for each name.
TEST_F(Clipboard, TakesTextOfferedUnderAnyTextTarget) {
    const struct {
        const char* target;
        const char* pasted;
        const char* result;
    } cases[] = {
        // Tk hands these bytes back as hexadecimal numbers; they are UTF-8.
        {"text/plain;charset=utf-8", "\u0661\u066B\u0665\u00D72", "\u0661.\u0665*2"},
        {"text/plain", "12\u00F74", "12/4"},
        {"STRING", "9*2", "9*2"},
        {"TEXT", "7+1", "7+1"},
        {"COMPOUND_TEXT", "8-1", "8-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        set_display("");
        offer_from_outside(c.pasted, c.target);
        press_pattern("<Control-Key-v>");
        EXPECT_EQ(gui->display_text(), c.result);
    }
}

// Starts from "9", so the text goes on from an existing display, and each piece begins with a
// digit and ends with a point, so the joins obey the editing rule.
TEST_F(Clipboard, AMegabytePasteShowsOnce) {
    std::string pasted;
    for (int i = 0; i < 100'000; ++i) {
        pasted += "12345+678.";
    }
    set_display("9");
    // The trace runs on each write to the label's variable and adds one to the counter. A count of
    // 1 proves that the text was built first and shown once.
    script("set ::writes 0;"
           "trace add variable ::calc::shown write {apply {args {incr ::writes}}}");
    // Owned here: Tk takes no more than 400,000 bytes in one piece from another client, and
    // xclip offers a megabyte in one piece (scripts/keypress-latency.sh times it in pieces).
    script("clipboard clear");
    call({"clipboard", "append", "--", pasted});
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::writes"}), "1");
    // A plain comparison with a message of its own: on a failure EXPECT_EQ would print two texts
    // of a megabyte each.
    EXPECT_TRUE(gui->display_text() == "9" + pasted) << "the text differs from what was pasted";
    EXPECT_EQ(call({gui->display, "cget", "-font"}), smallest_display_font());
}

TEST_F(Clipboard, NothingToPasteChangesNothingAndReportsNothing) {
    set_display("12");
    // Errors inside a key binding are reported in the background, so they could show on stderr
    // instead of failing the press.
    testing::internal::CaptureStderr();
    script("clipboard clear; selection clear -selection CLIPBOARD");
    press_pattern("<Control-Key-v>"); // no client owns the CLIPBOARD
    script("clipboard clear");
    press_pattern("<Control-Key-v>"); // empty text
    script("clipboard append -type image/png -- 42");
    press_pattern("<Control-Key-v>"); // no text on offer
    // Gives a delayed report the chance to be written before the captured text is read.
    drain_events();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gui->display_text(), "12");
    EXPECT_EQ(other_toplevels(), "");
}

// Uses the menu in two ways. It is first opened and closed with real events, to show that neither
// way of closing reaches the display; then its entries are invoked by index, which works while the
// menu is closed.
TEST_F(Clipboard, RightClickOpensAMenuThatCopiesAndPastes) {
    set_display("12+3");
    call({"event", "generate", gui->display, "<ButtonPress-3>", "-x", "20", "-y", "20"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "1");
    EXPECT_EQ(call({gui->display_menu, "entrycget", "0", "-label"}), "Copy");
    EXPECT_EQ(call({gui->display_menu, "entrycget", "1", "-label"}), "Paste");
    // Escape closes the menu and nothing else: the display keeps its text.
    call({"event", "generate", gui->display_menu, "<KeyPress>", "-keysym", "Escape"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "0");
    EXPECT_EQ(gui->display_text(), "12+3");
    // So does a click elsewhere, which the open menu's grab takes.
    call({"event", "generate", gui->display, "<ButtonPress-3>", "-x", "20", "-y", "20"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "1");
    for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
        // Coordinates are relative to the menu, so this point is outside it, up and to the left.
        call({"event", "generate", gui->display_menu, event, "-x", "-50", "-y", "-50"});
    }
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "0");
    EXPECT_EQ(gui->display_text(), "12+3");

    call({gui->display_menu, "invoke", "0"});
    // Read while this process still owns the CLIPBOARD; the offer on the next line takes it away.
    EXPECT_EQ(read_from_outside(), "12+3");
    offer_from_outside("*4");
    call({gui->display_menu, "invoke", "1"});
    EXPECT_EQ(gui->display_text(), "12+3*4");
}

/// What a calculator kept open all day offers: history, undo, the window's habits.
class AllDay : public Clipboard {
protected:
    // Sets the expression in one step and presses Return on the main window. An expression that
    // fails opens a box, so the answer to it must be arranged beforehand.
    void evaluate(const std::string& expression) {
        set_display(expression);
        press("Return");
    }

    /// Presses a key on window with the keyboard focus there, as the X server has told Tk.
    void press_pattern_on(const std::string& window, const std::string& pattern) {
        // Forced, because the History is a window of its own and without a window manager the X
        // focus would not move there. The update that follows lets Tk hear of the change before
        // the key is sent, and the last one lets its effects finish.
        call({"focus", "-force", window});
        script("update");
        call({"event", "generate", window, pattern});
        script("update");
    }

    void press_on(const std::string& window, const std::string& keysym) {
        // Builds an event pattern from the key's name, such as "<KeyPress-Up>".
        press_pattern_on(window, "<KeyPress-" + keysym + ">");
    }

    // Returns a Tcl list with one element per line, oldest first; list() takes it apart.
    std::string history_lines() { return call({"set", gui->history_window().lines_var}); }
    bool history_open() { return gui->history_window().is_open(); }
};

TEST_F(AllDay, CtrlHOpensAndClosesTheHistoryListingEachResult) {
    evaluate("7*6");
    // A failure makes no entry.
    script("after 10 {::when_box {.__tk__messagebox.ok invoke}}");
    // This box is answered by the watcher set just before, without which the call would wait for
    // ever.
    evaluate("5/0");
    evaluate("1+1");
    press_pattern("<Control-Key-h>");
    ASSERT_TRUE(history_open());
    const std::string& history = gui->history_window().window;
    EXPECT_EQ(call({"wm", "title", history}), "History");
    EXPECT_EQ(call({history, "cget", "-bg"}), calc::CalculatorGUI::COLOR_BG);
    // Two lines for three evaluations, in the order they were made.
    EXPECT_EQ(list(history_lines()), (std::vector<std::string>{"7*6 = 42.0", "1+1 = 2.0"}));
    // Newest at the bottom, selected and in view.
    EXPECT_EQ(call({gui->history_window().list, "curselection"}), "1");
    // A new result while it is open shows at once.
    evaluate("2*2");
    // Shows that the open list is refreshed by an evaluation, not just filled when it is opened.
    EXPECT_EQ(list(history_lines()).back(), "2*2 = 4.0");
    // The shortcut works as a toggle from inside the History too, though its list keeps other keys
    // from the main window.
    press_pattern_on(gui->history_window().list, "<Control-Key-h>");
    EXPECT_FALSE(history_open());
    press_pattern_on(".", "<Control-Key-h>");
    EXPECT_TRUE(history_open());
    // The menu's entry, found by its label, does the same as the shortcut and here closes the
    // window again.
    call({gui->display_menu, "invoke", "History"});
    EXPECT_FALSE(history_open());
}

// While the list has the focus, digits, marks and BackSpace must not reach the key map, so the
// "12" on the display has to survive them. Of the four keys only Up has an effect, and that is on
// the selection.
TEST_F(AllDay, KeysInTheHistoryActOnItsListAlone) {
    evaluate("7*6");
    evaluate("1+1");
    set_display("12");
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    for (const char* keysym : {"7", "plus", "BackSpace", "Up"}) {
        press_on(list_box, keysym);
    }
    EXPECT_EQ(gui->display_text(), "12");
    // Up moved the selection to the older entry; Return recalls its result.
    EXPECT_EQ(call({list_box, "curselection"}), "0");
    // The selected line is "7*6 = 42.0"; its result replaces the display, not the expression.
    press_on(list_box, "Return");
    EXPECT_EQ(gui->display_text(), "42.0");
    // Ctrl+C there copies the selected entry's result.
    press_pattern_on(list_box, "<Control-Key-c>");
    EXPECT_EQ(read_from_outside(), "42.0");
    // Escape closes the History and leaves the display as it is.
    press_on(list_box, "Escape");
    EXPECT_FALSE(history_open());
    EXPECT_EQ(gui->display_text(), "42.0");
}

TEST_F(AllDay, DoubleClickRecallsAResultAsRightAfterItsEquals) {
    evaluate("7*6");
    evaluate("1/3");
    set_display("9+");
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    script("update");
    // "bbox" gives x, y, width and height of a line. It has an answer only for a line in view,
    // which is why the window is updated first.
    const std::vector<std::string> box = list(call({list_box, "bbox", "0"}));
    ASSERT_EQ(box.size(), 4U);
    const std::string x = std::to_string(std::stoi(box[0]) + 5);
    // Half the height below the line's upper edge is its middle, so the click hits this line
    // whatever the font.
    const std::string y = std::to_string(std::stoi(box[1]) + std::stoi(box[3]) / 2);
    // Two clicks in quick succession on one place make a double click.
    for (const char* event :
         {"<ButtonPress-1>", "<ButtonRelease-1>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
        call({"event", "generate", list_box, event, "-x", x, "-y", y});
    }
    EXPECT_EQ(gui->display_text(), "42.0");
    // As after "=": the result goes on with a mark, and one undo takes it back.
    click("+");
    EXPECT_EQ(gui->display_text(), "42.0+");
    // The first undo takes back the "+", the second the recalled result, which leads to the "9+"
    // from before the double click.
    press_pattern("<Control-Key-z>");
    press_pattern("<Control-Key-z>");
    EXPECT_EQ(gui->display_text(), "9+");
}

// The recall is made from the History, yet the next thing a user types is meant for the
// calculation. The focus has to return to the main window while the History stays open.
TEST_F(AllDay, AfterARecallTheKeyboardGoesBackToTheMainWindow) {
    evaluate("7*6");
    evaluate("1/3");
    set_display("9+");
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    press_on(list_box, "Up");
    press_on(list_box, "Return");
    EXPECT_EQ(gui->display_text(), "42.0");
    EXPECT_TRUE(history_open());
    // Keys go where the focus is: to the key map, which goes on with the result.
    EXPECT_EQ(call({"focus"}), ".");
    for (const char* keysym : {"plus", "1", "Return"}) {
        // Sent to whatever widget Tk names as focused, not to a fixed one, so a focus left on the
        // list would show up. 42.0 + 1 then gives "43.0".
        call({"event", "generate", call({"focus"}), "<KeyPress>", "-keysym", keysym});
    }
    EXPECT_EQ(gui->display_text(), "43.0");

    // A double-click below the last line recalls nothing.
    set_display("9+");
    script("update");
    const std::vector<std::string> box = list(call({list_box, "bbox", "end"}));
    ASSERT_EQ(box.size(), 4U);
    const std::string x = std::to_string(std::stoi(box[0]) + 5);
    // Three line heights below the top of the last line is empty space. Tk's listbox takes the
    // nearest line for such a point, so the handler has to check for itself that the click was on
    // a line.
    const std::string y = std::to_string(std::stoi(box[1]) + 3 * std::stoi(box[3]));
    for (const char* event :
         {"<ButtonPress-1>", "<ButtonRelease-1>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
        call({"event", "generate", list_box, event, "-x", x, "-y", y});
    }
    EXPECT_EQ(gui->display_text(), "9+");
}

// When a line is too wide the start of the expression gives way. The "=" and the result stay
// readable at the right, and an ellipsis at the left marks the cut.
TEST_F(AllDay, AHistoryLineTooLongForTheWindowShowsItsResultWhole) {
    const std::string expression = "123456789*987654321+123456789*987654321";
    evaluate(expression);
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    script("update");
    const std::string line = list(history_lines()).back();
    const std::string tail = " = 2.4386526222527053e+17";
    // Keeps the subtraction in the next line from wrapping round.
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the line begins with the ellipsis.
    EXPECT_EQ(line.rfind("\u2026", 0), 0U) << line;
    // Measured in the list's own font on its own display, against the width the list really has.
    EXPECT_LE(std::stoi(call({"font", "measure", call({list_box, "cget", "-font"}), "-displayof",
                              list_box, line})),
              std::stoi(call({"winfo", "width", list_box})));
    // A wider window shows more of the expression.
    call({"wm", "geometry", gui->history_window().window, "2000x400"});
    script("update");
    // At 2000 pixels the line fits whole, so the list must have been cut anew from the full
    // expression; the shortened line alone could not give its start back.
    EXPECT_EQ(list(history_lines()).back(), expression + tail);
}

// The first click on the button only shows the question. "No" must keep the entry, and only the
// second round, ended with "Yes", empties the list.
TEST_F(AllDay, ClearHistoryAsksFirst) {
    evaluate("7*6");
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    call({history.clear_button, "invoke"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", history.question}), "1");
    call({history.no_button, "invoke"});
    EXPECT_EQ(list(history_lines()).size(), 1U);
    call({history.clear_button, "invoke"});
    call({history.yes_button, "invoke"});
    EXPECT_EQ(history_lines(), "");
    EXPECT_TRUE(gui->history().empty());
    // The history in memory is already empty at this point. Starting again shows that the stored
    // one was emptied as well.
    restart();
    EXPECT_TRUE(gui->history().empty());
}

TEST_F(AllDay, AHistoryThatCannotBeClearedSaysSoAndKeepsItsList) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root; the history store's test shows the same";
    }
    evaluate("7*6");
    const std::filesystem::path file = state_home_.path() / "calculator" / "history";
    // The file can still be read, so the entry is loaded at the next start, but it can no longer
    // be written.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    restart();
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    call({history.clear_button, "invoke"});
    call({history.yes_button, "invoke"});
    script("update");
    // The notice has to appear and the entry has to stay listed: a list emptied on the screen
    // would suggest that the file was emptied too.
    EXPECT_EQ(call({"winfo", "ismapped", history.not_cleared}), "1");
    EXPECT_EQ(list(history_lines()), std::vector<std::string>{"7*6 = 42.0"});
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST(HistoryLine, MarksAnEntryTheHistoryFileWillNotKeep) {
    // The expression alone is as long as the longest line the file takes, so together with its
    // result it is over the limit.
    const std::string too_long(calc::HistoryStore::LONGEST_LINE, '1');
    // Accepts any width, which keeps the shortening of lines out of this test.
    const calc::LineFits any = [](std::string_view) { return true; };
    const std::string line = calc::history_line(
        {too_long, false, "1.0", calc::HistoryStore::will_keep({too_long, "1.0"})}, any);
    // A failure prints the last 40 characters, where the note stands, and not the whole long line.
    EXPECT_TRUE(line.ends_with("1 = 1.0 (not kept)")) << line.substr(line.size() - 40);
    EXPECT_EQ(calc::history_line(
                  {"1+1", false, "2.0", calc::HistoryStore::will_keep({"1+1", "2.0"})}, any),
              "1+1 = 2.0");
}

TEST_F(Window, RestoringTheWindowWritesNothingAndAStateNotSavedIsToldOnce) {
    const std::filesystem::path state = state_home_.path() / "calculator" / "state";
    // Written by hand in the form the calculator reads, so that the next start opens the panel
    // without any toggle.
    std::ofstream(state) << "advanced_panel_open=true\n";
    // A file replaced by renaming a new one over it gets another inode number, even when its
    // content is the same. That makes the number a sign of writing where comparing the text would
    // show nothing. A missing file counts as 0.
    const auto inode_of = [](const std::filesystem::path& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inode_of(state);
    restart();
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    EXPECT_EQ(inode_of(state), before) << "the restored state was written back";

    // A directory in the file's place: no rename can replace it, whoever runs the test.
    std::filesystem::remove(state);
    // A failed save can then be provoked for root as well, on whom file permissions have no hold.
    std::filesystem::create_directory(state);
    // Text still waiting in the buffer belongs to the real stderr and has to leave before the
    // descriptor is turned to the file.
    std::fflush(stderr);
    // A second descriptor for the real stderr, needed to put it back afterwards.
    const int saved_stderr = dup(STDERR_FILENO);
    std::FILE* said = std::tmpfile();
    dup2(fileno(said), STDERR_FILENO);
    // Each toggle changes the state and so asks for it to be saved: three failures, of which one
    // may be reported.
    for (int toggle = 0; toggle < 3; ++toggle) {
        call({gui->mode_btn, "invoke"});
    }
    // Pushes the last of the messages into the temporary file before stderr is switched back.
    std::fflush(stderr);
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    // Both descriptors share one file position, which stands at the end after the writing.
    std::rewind(said);
    std::string text;
    for (int c = 0; (c = std::fgetc(said)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(said);
    std::size_t told = 0;
    // Moves one character past each match, so the loop goes on to the next one and counts each
    // once.
    for (std::size_t at = 0; (at = text.find("was not saved", at)) != std::string::npos; ++at) {
        ++told;
    }
    EXPECT_EQ(told, 1U) << text;
}

// Both ends of the walk hold: a further Up stays at the oldest expression, and a further Down
// stays at "5-", the unfinished text from before the walk, which is kept and given back.
TEST_F(AllDay, UpAndDownWalkThroughEarlierExpressions) {
    evaluate("1+2");
    evaluate("3*4");
    set_display("5-");
    const struct {
        const char* keysym;
        const char* display;
    } steps[] = {{"Up", "3*4"},   {"Up", "1+2"},  {"Up", "1+2"},
                 {"Down", "3*4"}, {"Down", "5-"}, {"Down", "5-"}};
    for (const auto& step : steps) {
        press(step.keysym);
        EXPECT_EQ(gui->display_text(), step.display) << "after " << step.keysym;
    }
}

// The steps here are "1", "12" and the cleared display. Two undos lead from empty back to "1"; two
// redos, one by each of the redo shortcuts, lead to "12" and to empty again.
TEST_F(AllDay, UndoAndRedoTakeTheDisplayBackAndForth) {
    click("1");
    click("2");
    press("Escape");
    EXPECT_EQ(gui->display_text(), "");
    press_pattern("<Control-Key-z>");
    EXPECT_EQ(gui->display_text(), "12");
    press_pattern("<Control-Key-z>");
    EXPECT_EQ(gui->display_text(), "1");
    press_pattern("<Control-Shift-Key-Z>");
    EXPECT_EQ(gui->display_text(), "12");
    press_pattern("<Control-Key-y>", gui->mode_btn);
    EXPECT_EQ(gui->display_text(), "");
    // A result is a step too, and the keys that undo type nothing themselves. (Return would
    // press the mode button while it has the focus.)
    call({"focus", "."});
    set_display("6*7");
    press("Return");
    press_pattern("<Control-Key-z>");
    // One step back from the result is the expression it came from.
    EXPECT_EQ(gui->display_text(), "6*7");
}

// Goes through two starts, so both directions are covered: settings that were switched on are
// restored, and settings switched off again are not.
TEST_F(AllDay, TheWindowsStateAndHistoryAreThereAtTheNextStart) {
    evaluate("7*6");
    call({gui->mode_btn, "invoke"});
    call({gui->display_menu, "invoke", "Keep on top"});
    // The window manager grants a mapped window's -topmost (there is none on the test's X
    // server); the menu's entry is what the calculator asked for and remembers.
    EXPECT_EQ(call({"set", gui->topmost_var}), "1");
    restart();
    EXPECT_TRUE(gui->is_advanced_visible());
    script("update");
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    EXPECT_EQ(call({"wm", "attributes", ".", "-topmost"}), "1");
    EXPECT_EQ(call({"set", gui->topmost_var}), "1");
    // An assertion that ends the test, because front() must not be called on an empty history.
    ASSERT_EQ(gui->history().size(), 1U);
    EXPECT_EQ(gui->history().front().expression, "7*6");
    // The expression from the earlier run can be reached with Up, not just listed.
    press("Up");
    EXPECT_EQ(gui->display_text(), "7*6");
    // Taken back, both are off at the start after.
    call({gui->mode_btn, "invoke"});
    call({gui->display_menu, "invoke", "Keep on top"});
    EXPECT_EQ(call({"set", gui->topmost_var}), "0");
    restart();
    EXPECT_FALSE(gui->is_advanced_visible());
    EXPECT_EQ(call({"wm", "attributes", ".", "-topmost"}), "0");
}

TEST_F(AllDay, CtrlQAndCtrlWCloseTheWindow) {
    for (const char* pattern : {"<Control-Key-q>", "<Control-Key-w>"}) {
        SCOPED_TRACE(pattern);
        evaluate("1+1");
        press_pattern(pattern);
        // Lets a close that was put off to idle time take place before the windows are counted.
        drain_events();
        EXPECT_EQ(Tk_GetNumMainWindows(), 0);
        // The next round and TearDown both need a live interpreter and window.
        restart();
    }
}

// The typographic minus, the multiplication sign and the division sign become the keys' own marks,
// and spaces between digits are dropped. A comma with a point after it groups digits, as in
// "1,234.5"; in "1,5" it may as well be a decimal mark, so the paste is refused instead of guessed
// at.
TEST_F(AllDay, PasteReadsTypographicMarksAndRefusesACommaThatMayBeADecimalMark) {
    const struct {
        const char* pasted;
        const char* display; // nullptr: refused with the "Paste" box
    } cases[] = {
        {"\u22125\u00D73", "-5*3"}, {"12\u00F74", "12/4"}, {"1 234 567", "1234567"},
        {"1,234.5", "1234.5"},      {"1,5", nullptr},      {"1.234,56", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        set_display("");
        offer_from_outside(c.pasted);
        // A watcher that notes the title and presses OK. The title is emptied first, so the last
        // check can tell whether a box came.
        script("set ::title {}; after 10 {::when_box {"
               "  set ::title [wm title .__tk__messagebox]; .__tk__messagebox.ok invoke"
               "}}");
        press_pattern("<Control-Key-v>");
        script("after cancel [after info]");
        EXPECT_EQ(gui->display_text(), c.display != nullptr ? c.display : "");
        EXPECT_EQ(call({"set", "::title"}), c.display != nullptr ? "" : "Paste");
    }
}

TEST_F(AllDay, KeysOnThePasteBoxActOnTheBoxAlone) {
    for (const char* keysym : {"Return", "Escape", "KP_Enter"}) {
        SCOPED_TRACE(keysym);
        set_display("7+");
        offer_from_outside("1,5");
        // The key closes the box; behind it, "7+" would open "Calculation error" on Return
        // and be cleared by Escape if the key went on to the key map.
        script(
            ("set ::boxes 0; after 10 {::when_box {"
             "  incr ::boxes; after 10 {::when_box {incr ::boxes; .__tk__messagebox.ok invoke}}\n"
             "  event generate .__tk__messagebox <KeyPress> -keysym " +
             std::string(keysym) +
             "; if {[winfo exists .__tk__messagebox]} {.__tk__messagebox.ok invoke}"
             "}}")
                .c_str());
        // While this call runs, the script counts the box, sets a watcher for a second one and
        // sends the key to the box. Should the key not close it, the script presses OK, so a
        // failure cannot hang the test.
        press_pattern("<Control-Key-v>");
        drain_events();
        // With no second box its watcher is still looking, and would meet the box of the next key.
        script("after cancel [after info]");
        EXPECT_EQ(call({"set", "::boxes"}), "1");
        EXPECT_EQ(gui->display_text(), "7+");
        EXPECT_EQ(other_toplevels(), "");
    }
    // The key map is back once the box is gone.
    press("1");
    EXPECT_EQ(gui->display_text(), "7+1");
}

// The order is read from the screen, row by row: the mode button above, then the rows of the
// keypad from left to right. In the last row nothing stands before "0", so "0" follows "+"
// directly.
TEST_F(AllDay, TabWalksTheKeysInReadingOrderAndShiftTabBack) {
    const std::vector<std::string> keypad{"Advanced functions",
                                          "<-",
                                          "C",
                                          "/",
                                          "7",
                                          "8",
                                          "9",
                                          "*",
                                          "4",
                                          "5",
                                          "6",
                                          "-",
                                          "1",
                                          "2",
                                          "3",
                                          "+",
                                          "0",
                                          ".",
                                          "="};
    const auto focused_label = [&] {
        const std::string focus = call({"focus"});
        // The main window has no label to ask for, so its path is returned as it is.
        return focus == "." ? focus : call({focus, "cget", "-text"});
    };
    std::vector<std::string> walked;
    for (std::size_t step = 0; step < keypad.size(); ++step) {
        // Each Tab is pressed on the widget the one before led to, as the keyboard would do it.
        press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
        walked.push_back(focused_label());
    }
    EXPECT_EQ(walked, keypad);
    // Past the last key the walk starts again; Shift+Tab goes back.
    press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
    EXPECT_EQ(focused_label(), "Advanced functions");
    press_pattern_on(call({"focus"}), "<Shift-KeyPress-Tab>");
    // One step back from the first stop is the last key: the walk is a ring in both directions.
    // The focus rests on "=", which is where the panel's keys are expected to join on.
    EXPECT_EQ(focused_label(), "=");
    // With the panel open its keys follow, top to bottom.
    call({gui->mode_btn, "invoke"});
    std::vector<std::string> panel;
    for (int step = 0; step < 4; ++step) {
        press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
        panel.push_back(focused_label());
    }
    EXPECT_EQ(panel, (std::vector<std::string>{"nCr", "^", "\u221A", "!"}));
    // The display is no stop on the way: typed keys reach it from any key.
    EXPECT_EQ(gui->display_text(), "");
}

// A focus ring usually takes room and pushes its neighbours. Sizes and positions are therefore
// recorded at rest, and compared while the ring shows and after it has gone.
TEST_F(AllDay, AFocusedKeyShowsARingThatMovesNothingAndSpaceOrReturnPressesIt) {
    script("update");
    const auto geometry = [&] {
        std::vector<std::string> places;
        for (const std::string* frame : {&gui->buttons_frame, &gui->tool_frame}) {
            for (const std::string& child : children(*frame)) {
                // One string with size and position for each widget, so that equal lists mean that
                // nothing moved.
                places.push_back(call({"winfo", "geometry", child}));
            }
        }
        return places;
    };
    const std::vector<std::string> at_rest = geometry();
    const std::string seven = key("7");
    const std::string thickness_at_rest = call({seven, "cget", "-highlightthickness"});
    // The first Tab reaches the mode button; the four in the loop then pass "<-", "C" and "/" and
    // stop at "7".
    press_pattern_on(".", "<KeyPress-Tab>");
    for (int step = 0; step < 4; ++step) {
        press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
    }
    // Ends the test at once if the walk went elsewhere, as the checks below are about this key.
    ASSERT_EQ(call({"focus"}), seven);
    script("update");
    EXPECT_EQ(call({seven, "cget", "-highlightcolor"}), "white");
    EXPECT_GE(std::stoi(call({seven, "cget", "-highlightthickness"})), 2);
    EXPECT_EQ(geometry(), at_rest);
    // Space and Return press the focused key; Return does not evaluate then.
    for (const char* keysym : {"space", "Return", "KP_Enter"}) {
        press_on(seven, keysym);
        // Pressing a key from the keyboard must not take the focus from it, or the next press
        // would go somewhere else.
        EXPECT_EQ(call({"focus"}), seven) << keysym;
    }
    // Tk shows Space's press for a tenth of a second before the key acts.
    script("after 200 {set ::pressed 1}; vwait ::pressed");
    // One "7" for each of Space, Return and KP_Enter. Had Return also reached the key map, the
    // display would show a result with a decimal point.
    EXPECT_EQ(gui->display_text(), "777");
    // The ring goes with the focus, and Return evaluates again once no key has it.
    call({"focus", "."});
    script("update");
    EXPECT_EQ(call({seven, "cget", "-highlightthickness"}), thickness_at_rest);
    EXPECT_EQ(geometry(), at_rest);
    // With the focus back on the main window "+1" continues the display to "777+1", and Return
    // evaluates it.
    press_on(".", "plus");
    press_on(".", "1");
    press_on(".", "Return");
    EXPECT_EQ(gui->display_text(), "778.0");
}

// Two ways to the same menu without a mouse. The menu is closed at the end of each round, so the
// second pattern cannot pass on the menu the first one opened.
TEST_F(AllDay, ShiftF10AndTheMenuKeyOpenTheDisplaysMenu) {
    for (const char* pattern : {"<Shift-KeyPress-F10>", "<KeyPress-Menu>"}) {
        SCOPED_TRACE(pattern);
        press_pattern_on(".", pattern);
        EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "1");
        call({gui->display_menu, "unpost"});
        script("update");
    }
}

TEST_F(AllDay, TabReachesEveryPartOfTheHistory) {
    evaluate("7*6");
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    press_on(history.list, "Tab");
    EXPECT_EQ(call({"focus"}), history.clear_button);
    // Return asks the question; Tab walks its two answers and back to the list.
    press_on(history.clear_button, "Return");
    // The question starts on "No", so a second Return by mistake keeps the history.
    EXPECT_EQ(call({"focus"}), history.no_button);
    std::vector<std::string> walked;
    for (int step = 0; step < 3; ++step) {
        press_on(call({"focus"}), "Tab");
        walked.push_back(call({"focus"}));
    }
    // From "No" the walk goes to the list, then "Yes", then "No" again. While the question is open
    // the button that asked it is no stop.
    EXPECT_EQ(walked,
              (std::vector<std::string>{history.list, history.yes_button, history.no_button}));
    press_on(history.no_button, "space");
    EXPECT_EQ(list(history_lines()).size(), 1U);
}

// Covers two kinds of content that cannot be pasted: data with no text target, and a text too long
// to be fetched in one piece. Neither may change the display.
TEST_F(AllDay, OnlyTextIsPastedAndATextTooLongSaysSo) {
    set_display("12");
    offer_from_outside("\x89PNG", "image/png");
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(gui->display_text(), "12");
    // xclip hands its text over in one piece, which Tk refuses from about 400,000 bytes.
    offer_from_outside(std::string(500'000, '7'));
    script("set ::title {}; after 10 {::when_box {"
           "  set ::title [wm title .__tk__messagebox]; .__tk__messagebox.ok invoke"
           "}}");
    // The failure happens while the text is fetched, before any of it is judged, and still has to
    // be told to the user.
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::title"}), "Paste");
    EXPECT_EQ(gui->display_text(), "12");
}

/// The window at the scale its X server calls for, beside the same window at 96 dpi on a
/// reference X server (CALC_TEST_REFERENCE_DISPLAY) in a second interpreter. Runs only where
/// tests/window/high_dpi_test.sh has set the scale up.
class Scaled : public Window {
protected:
    void SetUp() override {
        const char* reference_display = std::getenv("CALC_TEST_REFERENCE_DISPLAY");
        // Checked before the base class starts anything, so a skipped test opens neither an
        // interpreter nor a window.
        if (std::getenv("CALC_TEST_SCALE") == nullptr || reference_display == nullptr) {
            GTEST_SKIP() << "no scale set up: see tests/window/high_dpi_test.sh";
        }
        Window::SetUp();
        // Copied, because the pointer from getenv need not stay valid once setenv changes the
        // variable.
        const std::string display = std::getenv("DISPLAY");
        // Tk opens the server named in DISPLAY when it starts, so the variable points to the
        // reference server for just that moment and is then put back.
        setenv("DISPLAY", reference_display, 1);
        calc::TkSession reference_session = calc::create_tk_session();
        setenv("DISPLAY", display.c_str(), 1);
        reference_interp = std::move(reference_session.interp);
        reference =
            std::make_unique<calc::CalculatorGUI>(reference_interp.get(), reference_session.scale);
        script("update");
    }

    void TearDown() override {
        // TearDown runs after a skipped SetUp too. No interpreter means that nothing was started,
        // and the base class's TearDown would run a script on a null one.
        if (interp) {
            // The same order as in the base class, window first and interpreter second, for the
            // reference pair.
            reference.reset();
            reference_interp.reset();
            Window::TearDown();
        }
    }

    /// Runs one command in the reference window's interpreter.
    std::string call_reference(const Words& words) {
        // call() works on interp, so the two are exchanged for the length of one command. A Tcl
        // error is only recorded there and does not leave early, so the second exchange is
        // reached.
        std::swap(interp, reference_interp);
        const std::string result = call(words);
        std::swap(interp, reference_interp);
        return result;
    }

    int number(const std::string& text) { return std::stoi(text); }

    /// The line height the font library gives the font that widget shows.
    int linespace(const std::string& widget) {
        // The widget is named for -displayof because the same font name has other pixel sizes on a
        // server with another resolution.
        return number(call({"font", "metrics", call({widget, "cget", "-font"}), "-displayof",
                            widget, "-linespace"}));
    }
    int reference_linespace(const std::string& widget) {
        // The same path is valid in both interpreters, as both windows build the same widget tree.
        return number(call_reference({"font", "metrics", call_reference({widget, "cget", "-font"}),
                                      "-displayof", widget, "-linespace"}));
    }

    void show_on_both(const std::string& text) {
        set_display(text);
        reference->set_display_text(text);
        script("update");
    }

    calc::InterpPtr reference_interp;
    // Declared after its interpreter and so destroyed before it.
    std::unique_ptr<calc::CalculatorGUI> reference;
};

TEST_F(Scaled, TkScalingAndScalingPctAreWhatTkWouldSet) {
    const double scale = expected_scale();
    // tk scaling goes through whole millimetres of the screen's width: within a percent.
    EXPECT_NEAR(std::stod(call({"tk", "scaling"})), scale * 96.0 / 72.0, scale * 0.0134);
    EXPECT_EQ(call({"set", "::tk::scalingPct"}), std::to_string(std::lround(100 * scale)));
    // 72 points are one inch, so 96 pixels at scale 1 and 144 at 1.5.
    EXPECT_EQ(call({"winfo", "pixels", ".", "72p"}), std::to_string(scaled(96)));
}

TEST_F(Scaled, WindowAndItsSpacingAreScaleTimesTheirSizeWithAndWithoutThePanel) {
    struct Size {
        int width;
        int height;
    };
    // Closed, open and closed again: the last entry shows that the first size comes back exactly
    // at this scale too.
    for (const Size size : {Size{320, 500}, Size{420, 500}, Size{320, 500}}) {
        SCOPED_TRACE(size.width);
        // Toggles only when the window does not have the wanted width yet, so the first round
        // leaves it as it started.
        if (std::stoi(call({"winfo", "width", "."})) != scaled(size.width)) {
            call({gui->mode_btn, "invoke"});
            call_reference({reference->mode_btn, "invoke"});
        }
        script("update");
        EXPECT_EQ(number(call({"winfo", "width", "."})), scaled(size.width));
        EXPECT_EQ(number(call({"winfo", "height", "."})), scaled(size.height));
        EXPECT_EQ(call({"wm", "geometry", "."}).substr(0, call({"wm", "geometry", "."}).find('+')),
                  std::to_string(scaled(size.width)) + "x" + std::to_string(scaled(size.height)));
        EXPECT_EQ(call({"wm", "resizable", "."}), "0 0");
    }
    // Holds a list of pixel values, since padding can differ on the two sides: {8, 4} is 8 above
    // and 4 below.
    struct Spacing {
        std::string command;
        std::string path;
        const char* option;
        std::vector<int> pixels;
    };
    const Spacing spacings[] = {
        {"pack", gui->tool_frame, "-padx", {8}},    {"pack", gui->tool_frame, "-pady", {8, 4}},
        {"pack", gui->display, "-padx", {8}},       {"pack", gui->display, "-pady", {8}},
        {"pack", gui->display, "-ipady", {12}},     {"pack", gui->content_frame, "-padx", {8}},
        {"pack", gui->content_frame, "-pady", {8}}, {"grid", key("7"), "-padx", {2}},
        {"grid", key("7"), "-pady", {2}},           {"grid", key("nCr"), "-padx", {2}},
    };
    for (const Spacing& spacing : spacings) {
        SCOPED_TRACE(spacing.path + " " + spacing.option);
        std::string expected;
        for (const int pixels : spacing.pixels) {
            // Appended piece by piece: GCC 12's -O2 wrongly sees overlapping copies in
            // a char pointer plus a temporary string (-Wrestrict).
            if (!expected.empty()) {
                // Tcl writes two paddings as a list separated by a space. At 1.5, {8, 4} is
                // expected as "12 6".
                expected += ' ';
            }
            expected += std::to_string(scaled(pixels));
        }
        EXPECT_EQ(
            call({"dict", "get", call({spacing.command, "info", spacing.path}), spacing.option}),
            expected);
    }
}

TEST_F(Scaled, BordersFocusRingsAndTheScrollbarAreScaleTimesTheirSizeAtOne) {
    // Opened in both windows, because the scrollbar and the clear button can be asked about only
    // once the History has been built.
    call({gui->display_menu, "invoke", "History"});
    call_reference({reference->display_menu, "invoke", "History"});
    const std::string& scrollbar = gui->history_window().scrollbar;
    const struct {
        std::string path;
        const char* option;
    } sizes[] = {
        {key("7"), "-borderwidth"},
        {key("7"), "-highlightthickness"},
        {key("nCr"), "-borderwidth"},
        {gui->mode_btn, "-borderwidth"},
        {scrollbar, "-width"},
        {scrollbar, "-borderwidth"},
        {gui->history_window().clear_button, "-highlightthickness"},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.path + " " + size.option);
        // An option may hold a distance with a unit, so "winfo pixels" turns it into pixels on its
        // own screen. The size at scale 1 is taken from the reference window, not from a table.
        const int at_one = number(call_reference(
            {"winfo", "pixels", ".", call_reference({size.path, "cget", size.option})}));
        // A size of 0 would equal its scaled value at any scale and prove nothing.
        EXPECT_GT(at_one, 0);
        EXPECT_EQ(number(call({"winfo", "pixels", ".", call({size.path, "cget", size.option})})),
                  scaled(at_one));
    }
}

TEST_F(Scaled, EveryKeyReadsWholeInsideItsKey) {
    // The keys of the panel get their real size only while it is shown.
    call({gui->mode_btn, "invoke"});
    script("update");
    std::vector<std::string> keys = children(gui->buttons_frame);
    for (const std::string& panel_key : children(gui->advanced_frame)) {
        keys.push_back(panel_key);
    }
    keys.push_back(gui->mode_btn);
    for (const std::string& path : keys) {
        const std::string label = call({path, "cget", "-text"});
        SCOPED_TRACE(label);
        // Border and highlight each take their width on both sides; what is left is the room for
        // the label.
        const int inset = 2 * (number(call({path, "cget", "-borderwidth"})) +
                               number(call({path, "cget", "-highlightthickness"})));
        const std::string font = call({path, "cget", "-font"});
        EXPECT_LE(number(call({"font", "measure", font, "-displayof", path, label})),
                  number(call({"winfo", "width", path})) - inset);
        // The line height is used for the vertical check, so it holds for any character and not
        // just for those of this label.
        EXPECT_LE(linespace(path), number(call({"winfo", "height", path})) - inset);
    }
}

TEST_F(Scaled, EveryFontIsDrawnAtScaleTimesItsSizeAtOne) {
    const double scale = expected_scale();
    // Xft rounds a font's ascent and its descent up to whole pixels, at either size.
    const auto expect_scaled = [&](const std::string& widget) {
        const int at_one = reference_linespace(widget);
        // Up to one pixel of the reference may be lost to rounding, which is as much as the scale
        // itself in pixels here.
        EXPECT_NEAR(linespace(widget), scale * at_one, scale)
            << call({widget, "cget", "-font"}) << " against "
            << call_reference({widget, "cget", "-font"}) << " at 96 dpi, " << at_one;
    };
    show_on_both("7");
    for (const std::string& widget : {gui->display, gui->mode_btn, key("7"), key("nCr")}) {
        SCOPED_TRACE(widget);
        expect_scaled(widget);
    }
    // 200 digits are too wide for the display and force the smallest font, which is specified in
    // pixels and so scales by another way than the sizes in points.
    show_on_both(std::string(200, '7'));
    EXPECT_EQ(call({gui->display, "cget", "-font"}), smallest_display_font());
    expect_scaled(gui->display);
    // Tk's own named fonts serve widgets the calculator does not set a font for, such as dialogs
    // and menus, and have to follow the scale as well.
    for (const char* font : {"TkDefaultFont", "TkMenuFont", "TkCaptionFont", "TkTextFont"}) {
        SCOPED_TRACE(font);
        const int at_one =
            number(call_reference({"font", "metrics", font, "-displayof", ".", "-linespace"}));
        EXPECT_NEAR(number(call({"font", "metrics", font, "-displayof", ".", "-linespace"})),
                    scale * at_one, scale);
    }
}

TEST_F(Scaled, TheErrorBoxIconsOfTk9AreScaleTimesTheirSizeAtOne) {
    // Tk 9.0 draws them while it starts, before the program has read the desktop's scale.
    if (call({"info", "exists", "::tk::svgFmt"}) != "1") {
        GTEST_SKIP() << "Tk 8.6 has fixed-size icons";
    }
    for (const std::string icon : {"error", "warning", "information", "question"}) {
        SCOPED_TRACE(icon);
        const std::string image = "::tk::icons::" + icon;
        for (const char* dimension : {"width", "height"}) {
            // Width and height are each compared with the same icon in the reference interpreter,
            // so no pixel sizes are written down here.
            EXPECT_EQ(number(call({"image", dimension, image})),
                      scaled(number(call_reference({"image", dimension, image}))));
        }
    }
}

// The texts range from one that shows at full size to one of 500 digits that is cut. Both windows
// get the same text, and the choice of font and the part shown have to agree.
TEST_F(Scaled, DisplayFitsAsAtOneAndTheKeypadStaysPut) {
    // Each text takes the same share of the display's width as at 96 dpi, so it changes
    // size where it does there, within the pixel that rounding gives.
    const std::string texts[] = {"7", "123456789+987654321", "9999800001.0",
                                 "-1.2345678901234567e+308", std::string(500, '7')};
    script("update");
    const std::string keypad_top = call({"winfo", "rooty", gui->buttons_frame});
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 30));
        show_on_both(text);
        const std::string font = call({gui->display, "cget", "-font"});
        const std::string reference_font = call_reference({reference->display, "cget", "-font"});
        // Either both windows use the full size or neither does. The full size is given in points
        // and has the same name at any scale.
        EXPECT_EQ(font == "Arial 42", reference_font == "Arial 42") << font;
        if (font != "Arial 42" && reference_font != "Arial 42") {
            const int pixels = -number(call({"lindex", font, "1"}));
            const int reference_pixels = -number(call_reference({"lindex", reference_font, "1"}));
            // One pixel of the reference font spans as many pixels here as the scale says, and one
            // more is allowed for rounding.
            EXPECT_NEAR(pixels, expected_scale() * reference_pixels, expected_scale() + 1);
        }
        // The labels must show the same characters, so a text is cut at the same place at any
        // scale.
        EXPECT_EQ(call({"set", gui->shown_var}), call_reference({"set", reference->shown_var}));
        EXPECT_EQ(call({"winfo", "rooty", gui->buttons_frame}), keypad_top);
    }
}

} // namespace

// The fitting test is passed in as a function, which lets the shortening be checked without a
// font. "1234567*2" with the result 24.0 becomes "…67*2 = 24.0": one character for the ellipsis,
// four of the expression, three for " = " and four for the result make twelve.
TEST(HistoryLine, TheExpressionGivesUpItsStartAndTheResultNothing) {
    // A stand-in for the font: every character one unit wide, a line fits in twelve.
    const calc::LineFits twelve = [](std::string_view line) {
        // Counts characters and not bytes: the ellipsis and the root sign take three bytes each in
        // UTF-8, and a cut must not fall inside one of them.
        return calc::characters_in(line) <= 12;
    };
    const struct {
        const char* expression;
        bool cut;
        const char* result;
        const char* line;
    } cases[] = {
        {"7*6", false, "42.0", "7*6 = 42.0"},
        {"7*6", true, "42.0", "\u20267*6 = 42.0"},
        {"1234567*2", false, "24.0", "\u202667*2 = 24.0"},
        {"12+\u221A9*8", false, "36.0", "\u2026\u221A9*8 = 36.0"},
        // Too long a result still shows whole, after nothing of its expression.
        {"9^99", false, "2.9512665430652752e+94", "\u2026 = 2.9512665430652752e+94"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The second field says that the expression was already shortened before it came here, so
        // the ellipsis appears even where the line has room. The last one marks the entry as kept,
        // which leaves out the "(not kept)" note.
        EXPECT_EQ(calc::history_line({c.expression, c.cut, c.result, true}, twelve), c.line);
    }
}
