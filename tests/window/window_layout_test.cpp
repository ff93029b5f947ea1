// The window as it opens: its title, size, colours and widget tree, where each key stands,
// and the advanced panel opened and closed.
#include "window_fixture.hpp"

#include <string>
#include <vector>

namespace window_test {

// Checks the window as SetUp leaves it, before a key is pressed. The sizes are plain pixel numbers
// that do not go through scaled(), so they belong to a scale of 1.
TEST_F(Window, StartsSmallDarkAndEmptyWithThePanelHidden) {
    EXPECT_EQ(call({"wm", "title", "."}), "Calculator");
    // The first eight characters are the size and the plus sign after it, so the position on the
    // screen does not matter, while the plus makes sure that the height ends after 500.
    EXPECT_EQ(call({"wm", "geometry", "."}).substr(0, 8), "320x500+");
    EXPECT_EQ(call({"wm", "resizable", "."}), "0 0");
    EXPECT_EQ(call({".", "cget", "-bg"}), calc::CalculatorGUI::COLOR_BG);
    EXPECT_EQ(gui->display_text(), "");
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Advanced functions");
    // An empty manager name means that no geometry manager handles the panel: the widget exists
    // from the start but takes no room until it is packed.
    EXPECT_EQ(call({"winfo", "manager", gui->advanced_frame}), "");
    EXPECT_FALSE(gui->is_advanced_visible());
    EXPECT_EQ(call({"focus"}), ".");
    // Bound on the tag "all", the handler does not depend on one widget having the focus. Tk
    // replaces %A with the character typed and %K with the keysym.
    EXPECT_EQ(call({"bind", "all", "<Key>"}), "::calc::on_key %A %K");
}

// Tk lists children in stacking order, which is the order of creation unless a widget is raised or
// lowered, so the list comparisons fix that order as well as the names.
TEST_F(Window, BuildsTheWidgetTreeWithItsPackingAndGrid) {
    EXPECT_EQ(children("."),
              (std::vector<std::string>{gui->tool_frame, gui->display, gui->content_frame}));
    EXPECT_EQ(children(gui->tool_frame), std::vector<std::string>{gui->mode_btn});
    EXPECT_EQ(children(gui->content_frame),
              (std::vector<std::string>{gui->buttons_frame, gui->advanced_frame}));
    // Ten digits, the point, C, <-, = and the four basic operators make 18; with the four keys of
    // the panel that gives the 22 placed in the table further down.
    EXPECT_EQ(children(gui->buttons_frame).size(), 18U);
    EXPECT_EQ(children(gui->advanced_frame).size(), 4U);

    struct Packing {
        std::string path;
        const char* info;
    };
    // The panel has no entry, because it is not packed yet and pack info on such a widget is a Tcl
    // error. The padding {8 4} means 8 pixels above and 4 below.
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
    for (const Packing& packing : packings) {
        SCOPED_TRACE(packing.path);
        EXPECT_EQ(call({"pack", "info", packing.path}), packing.info);
    }

    // The shared uniform group keeps the four columns equally wide. Weight alone would share out
    // just the leftover space, and a column with a wider label would stay wider.
    for (const char* column : {"0", "1", "2", "3"}) {
        EXPECT_EQ(call({"grid", "columnconfigure", gui->buttons_frame, column}),
                  "-minsize 0 -pad 0 -uniform col -weight 1");
    }
    // With weight 0 this row gets none of the extra height, and no key stands in it: the keypad's
    // keys begin in row 1.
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
    // The family comes from "font actual", which reports what Tk really chose on this machine;
    // cget -font would give back the name that was asked for, installed or not.
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family;
    // Whoever writes the display text, the label shows it.
    set_display("12+3");
    // The label follows this variable through -textvariable, so reading it shows what the label
    // draws, apart from what display_text() returns.
    EXPECT_EQ(call({"set", gui->shown_var}), "12+3");
    click("=");
    EXPECT_EQ(call({"set", gui->shown_var}), "15.0");
}

TEST_F(Window, PlacesAndColoursAllTwentyTwoKeys) {
    using GUI = calc::CalculatorGUI;
    // Rows and columns count from 0 within the frame that holds the key, so row 1 of the panel and
    // row 1 of the keypad are unrelated.
    struct Case {
        const char* label;
        bool in_panel;
        int row;
        int column;
        std::string_view bg;
        std::string_view active;
        const char* relief;
    };
    // The keypad's rows 1 to 5 with four columns have 20 cells. Column 0 of rows 1 and 5 stays
    // empty, which leaves 18 keys. A key moved in the window has to be moved here too.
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
        const std::string path = key(c.label);
        const std::string grid = call({"grid", "info", path});
        // grid info answers with a flat list of options and values, which Tcl can read as a
        // dictionary, so the order of the options does not matter.
        const auto grid_option = [&](const char* option) {
            return call({"dict", "get", grid, option});
        };
        EXPECT_EQ(grid_option("-in"), c.in_panel ? gui->advanced_frame : gui->buttons_frame);
        EXPECT_EQ(grid_option("-row"), std::to_string(c.row));
        EXPECT_EQ(grid_option("-column"), std::to_string(c.column));
        // Tk reports the sides in this fixed order however they were given; all four together make
        // the key fill its cell.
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
    // The panel must be open, or nCr and its neighbours would have no place on the screen to
    // compare.
    call({gui->mode_btn, "invoke"});
    // Tk computes layout when idle. Without this update the positions and widths read below could
    // date from before the panel opened.
    script("update");
    // Root coordinates count from the screen's corner, so keys in different frames can be
    // compared; "winfo x" would count from the parent. They are turned into numbers because as
    // text "98" sorts after "100".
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
    // For example, 303 pixels over four columns give 76, 76, 76 and 75.
    for (const char* label : {"8", "9", "*"}) {
        EXPECT_LE(std::abs(width_of(label) - width_of("7")), 1) << label;
    }
    // Rows top to bottom, in the keypad and in the panel.
    EXPECT_LT(y_of("<-"), y_of("8"));
    EXPECT_LT(y_of("8"), y_of("5"));
    EXPECT_LT(y_of("5"), y_of("2"));
    EXPECT_LT(y_of("2"), y_of("0"));
    EXPECT_EQ(y_of("0"), y_of("="));
    // The panel divides its height into four rows and the keypad into five, so panel keys are
    // compared with one another and not with the keypad.
    EXPECT_LT(y_of("nCr"), y_of("^"));
    EXPECT_LT(y_of("^"), y_of("\u221A"));
    EXPECT_LT(y_of("\u221A"), y_of("!"));
    // The display sits between the tool strip and the keypad.
    EXPECT_LT(std::stoi(call({"winfo", "rooty", gui->mode_btn})),
              std::stoi(call({"winfo", "rooty", gui->display})));
    EXPECT_LT(std::stoi(call({"winfo", "rooty", gui->display})), y_of("<-"));
}

namespace {

// What a toggle could disturb, gathered in one value. The defaulted comparison covers all six
// members, so a member added later is compared as well.
struct ModeState {
    std::string geometry;
    std::string mode_text;
    std::string panel_packing;
    bool visible;
    std::string display;
    std::string focus;
    bool operator==(const ModeState&) const = default;
};

} // namespace

// The first toggle must change the window and the panel but leave the typed text and the focus
// alone; the second must bring back the first snapshot exactly.
TEST_F(Window, TogglesThePanelAndTwoTogglesRestoreTheStart) {
    click("1");
    click("2");
    click("+");
    // Updates first, so that the geometry is settled when read. For a panel that is not packed,
    // pack info fails, and catch stores the error message in info, which then stands for the
    // hidden state.
    const auto snapshot = [&] {
        script("update");
        return ModeState{call({"wm", "geometry", "."}).substr(0, 7),
                         call({gui->mode_btn, "cget", "-text"}),
                         script("catch {pack info .content.advanced} info; set info"),
                         gui->is_advanced_visible(),
                         gui->display_text(),
                         call({"focus"})};
    };
    const ModeState start = snapshot();
    EXPECT_EQ(start, (ModeState{"320x500", "Advanced functions",
                                "window \".content.advanced\" isn't packed", false, "12+", "."}));

    call({gui->mode_btn, "invoke"});
    // The window grows by 100 pixels in width, from 320 to 420, and keeps its height.
    EXPECT_EQ(snapshot(), (ModeState{"420x500", "Basic functions",
                                     "-in .content -anchor center -expand 1 -fill y -ipadx 0 "
                                     "-ipady 0 -padx 0 -pady 0 -side right",
                                     true, "12+", "."}));
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    // Being packed does not yet mean being on screen; this asks whether the key is really mapped,
    // and relies on the update made by the snapshot before it.
    EXPECT_EQ(call({"winfo", "ismapped", key("nCr")}), "1");

    call({gui->mode_btn, "invoke"});
    EXPECT_EQ(snapshot(), start);
    EXPECT_EQ(call({"winfo", "width", "."}), "320");
    // Unpacking the panel unmaps the keys inside it too.
    EXPECT_EQ(call({"winfo", "ismapped", key("nCr")}), "0");
}

} // namespace window_test
