// The keyboard's own ways about the window: Up and Down through earlier expressions, undo and
// redo, Tab and the focus ring, the menu keys, Tab through the History, and dead keys typed
// through the X input method.
#include "window/history_window.hpp"
#include "window_fixture.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace window_test {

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
    EXPECT_EQ(gui->display_text(), "6*7");
}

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
        return focus == "." ? focus : call({focus, "cget", "-text"});
    };
    std::vector<std::string> walked;
    for (std::size_t step = 0; step < keypad.size(); ++step) {
        press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
        walked.push_back(focused_label());
    }
    EXPECT_EQ(walked, keypad);
    // Past the last key the walk starts again; Shift+Tab goes back.
    press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
    EXPECT_EQ(focused_label(), "Advanced functions");
    press_pattern_on(call({"focus"}), "<Shift-KeyPress-Tab>");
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

TEST_F(AllDay, AFocusedKeyShowsARingThatMovesNothingAndSpaceOrReturnPressesIt) {
    script("update");
    const auto geometry = [&] {
        std::vector<std::string> places;
        for (const std::string* frame : {&gui->buttons_frame, &gui->tool_frame}) {
            for (const std::string& child : children(*frame)) {
                places.push_back(call({"winfo", "geometry", child}));
            }
        }
        return places;
    };
    const std::vector<std::string> at_rest = geometry();
    const std::string seven = key("7");
    const std::string thickness_at_rest = call({seven, "cget", "-highlightthickness"});
    press_pattern_on(".", "<KeyPress-Tab>");
    for (int step = 0; step < 4; ++step) {
        press_pattern_on(call({"focus"}), "<KeyPress-Tab>");
    }
    ASSERT_EQ(call({"focus"}), seven);
    script("update");
    EXPECT_EQ(call({seven, "cget", "-highlightcolor"}), "white");
    EXPECT_GE(std::stoi(call({seven, "cget", "-highlightthickness"})), 2);
    EXPECT_EQ(geometry(), at_rest);
    // Space and Return press the focused key; Return does not evaluate then.
    for (const char* keysym : {"space", "Return"}) {
        press_on(seven, keysym);
        EXPECT_EQ(call({"focus"}), seven) << keysym;
    }
    // Tk shows Space's press for a tenth of a second before the key acts.
    script("after 200 {set ::pressed 1}; vwait ::pressed");
    EXPECT_EQ(gui->display_text(), "77");
    // The keypad's Enter evaluates wherever the focus is.
    press_on(seven, "KP_Enter");
    EXPECT_EQ(gui->display_text(), "77.0");
    EXPECT_EQ(call({"focus"}), seven);
    // A key that edits the text takes the focus off the keys: the ring goes, and Return
    // evaluates again.
    press_on(seven, "plus");
    EXPECT_EQ(call({"focus"}), ".");
    script("update");
    EXPECT_EQ(call({seven, "cget", "-highlightthickness"}), thickness_at_rest);
    EXPECT_EQ(geometry(), at_rest);
    press_on(".", "1");
    press_on(".", "Return");
    EXPECT_EQ(gui->display_text(), "78.0");
    for (const char* keysym : {"BackSpace", "Escape", "7"}) {
        call({"focus", seven});
        press_on(seven, keysym);
        EXPECT_EQ(call({"focus"}), ".") << keysym;
    }
}

TEST_F(AllDay, ShiftF10AndTheMenuKeyOpenTheDisplaysMenuOnItsFirstEntry) {
    // The pointer rests where the menu's later entries will be: a menu opened from the
    // keyboard still starts on its first entry, so that Return copies and never pastes.
    script("update");
    const int below_display = std::stoi(call({"winfo", "y", gui->display})) +
                              std::stoi(call({"winfo", "height", gui->display}));
    call({"event", "generate", ".", "<Motion>", "-warp", "1", "-x", "30", "-y",
          std::to_string(below_display + scaled(45))});
    script("update");
    for (const char* pattern : {"<Shift-KeyPress-F10>", "<KeyPress-Menu>"}) {
        SCOPED_TRACE(pattern);
        press_pattern_on(".", pattern);
        EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "1");
        script("update");
        EXPECT_EQ(call({gui->display_menu, "index", "active"}), "0");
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
    EXPECT_EQ(call({"focus"}), history.no_button);
    std::vector<std::string> walked;
    for (int step = 0; step < 3; ++step) {
        press_on(call({"focus"}), "Tab");
        walked.push_back(call({"focus"}));
    }
    EXPECT_EQ(walked,
              (std::vector<std::string>{history.list, history.yes_button, history.no_button}));
    press_on(history.no_button, "space");
    EXPECT_EQ(list(history_lines()).size(), 1U);
}

/// The test X server's keyboard on a German layout while it lives, and as it was before once it
/// goes.
class GermanLayout {
public:
    GermanLayout() : before_(query()) { set("de", ""); }
    ~GermanLayout() { set(before_.layout, before_.options); }
    GermanLayout(const GermanLayout&) = delete;
    GermanLayout& operator=(const GermanLayout&) = delete;

private:
    struct Keyboard {
        std::string layout = "us";
        std::string options;
    };
    static Keyboard query() {
        Keyboard keyboard;
        FILE* query = popen("setxkbmap -query", "r");
        if (query == nullptr) {
            return keyboard;
        }
        char line[256];
        while (std::fgets(line, sizeof line, query) != nullptr) {
            std::string text = line;
            const std::size_t colon = text.find(':');
            const std::size_t start = text.find_first_not_of(' ', colon + 1);
            if (colon == std::string::npos || start == std::string::npos) {
                continue;
            }
            const std::string value = text.substr(start, text.find_last_not_of('\n') + 1 - start);
            if (text.starts_with("layout:")) {
                keyboard.layout = value;
            } else if (text.starts_with("options:")) {
                keyboard.options = value;
            }
        }
        pclose(query);
        return keyboard;
    }
    static void set(const std::string& layout, const std::string& options) {
        // An empty -option clears the options, before the new ones are added.
        const std::string command =
            "setxkbmap -layout '" + layout + "' -option '' -option '" + options + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    Keyboard before_;
};

// Real key events through the X server (XTEST, from xdotool), so that the input method Tk
// opened composes them, as it does for a user: generated events would pass it by. Dead keys
// and Compose sequences live in the locale's Compose table, which the program has Xlib read
// only once while Tk starts. The characters Tk was handed show that the input method
// composed them: without it a dead circumflex is handed over as "^", before the key that
// follows, and the display would look the same.
TEST_F(Window, AGermanLayoutsDeadKeysAndKeypadPointTypeThroughTheInputMethod) {
    const GermanLayout german;
    script("focus -force .; update");
    script("bind . <Key> {+append ::typed %A}");
    const struct {
        const char* keys;
        const char* typed;
        const char* display;
    } cases[] = {
        {"2 dead_circumflex 3", "2\u00B3", "2^3"},     // ³, a superscript digit, is a power
        {"2 dead_circumflex space", "2^", "2^"},       // the circumflex itself
        {"3 dead_circumflex 2 4", "3\u00B24", "3^24"}, // ² then a plain digit: one power
        // The keypad's decimal key gives "," on a German layout and types the point.
        {"1 KP_Separator 5", "1,5", "1.5"},
    };
    for (const auto& item : cases) {
        set_display("");
        script("set ::typed {}");
        const std::string command = std::string("xdotool key --delay 20 ") + item.keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gui->display_text() != item.display && std::chrono::steady_clock::now() < deadline) {
            drain_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        drain_events();
        EXPECT_EQ(script("set ::typed"), item.typed) << item.keys;
        EXPECT_EQ(gui->display_text(), item.display) << item.keys;
    }
}

} // namespace window_test
