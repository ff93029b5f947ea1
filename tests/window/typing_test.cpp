// What clicks and typed keys do to the display: the editing rule, the key map from any
// focus, typed text judged by its Unicode class, and script text that is only ever text.
#include "window_fixture.hpp"

#include <string>
#include <vector>

namespace window_test {

// Each case plays its clicks into an emptied display and compares only the final text, so a
// refused click shows as a gap: 5, +, -, 3 ends as 5+3 because the minus straight after the plus
// is dropped.
TEST_F(Window, ClicksFollowTheEditingRule) {
    struct Case {
        const char* name;
        std::vector<std::string> clicks;
        const char* display;
    };
    // The root sign takes three bytes in UTF-8. That is what the backspace case checks: 3, +,
    // root, backspace must end as 3+, with no stray byte of the sign left behind.
    const char* root = "\u221A";
    // A result stays in the display as text that can be edited further. 3+5 shows 8.0, so a 7
    // clicked next gives 8.07 and does not start a new number, while nCr after 10.0 gives 10.0C.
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
        // All cases share one window, so the text left by the case before has to go first.
        click("C");
        for (const std::string& label : c.clicks) {
            click(label);
        }
        EXPECT_EQ(gui->display_text(), c.display);
    }
}

// The table names keys by keysym, so plus and KP_Add are two keys for one mark. Only the text at
// the end is compared: 2, equal, space, 3 ends as 23, which shows that the equal key neither
// evaluates nor types, unlike Return and KP_Enter.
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
    // Checked once for the whole table: no key in it may leave an error box or another window open
    // beside the main one.
    EXPECT_EQ(other_toplevels(), "");
}

// The focus sits first on the mode button and then on the = key. Both digits must still arrive in
// the display, in the order pressed.
TEST_F(Window, KeyReachesTheMapWhicheverWidgetHasTheFocus) {
    call({"focus", gui->mode_btn});
    press("8", gui->mode_btn);
    call({"focus", key("=")});
    press("9", key("="));
    EXPECT_EQ(gui->display_text(), "89");
}

// Calls the key handler directly, since one press cannot easily deliver text such as two digits at
// once. The text is taken or refused as a unit: 2a after 1 leaves 1, not 12. A run such as +- goes
// in, although the same two marks clicked one by one would lose the second.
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
        set_display(c.start);
        // An empty keysym still reaches the handler as an argument of its own, because call()
        // passes words and not a line of script.
        call({"::calc::on_key", c.text, c.keysym});
        EXPECT_EQ(gui->display_text(), c.display);
    }
}

TEST_F(Window, ScriptTextInTheDisplayIsNeverRun) {
    // If any of this were run as a script, the test process would exit or fail a lookup.
    call({"::calc::append_symbol", "[exit]"});
    // The lone brace would unbalance any script built by pasting this text in, and $x would fail
    // as a lookup of a variable that does not exist.
    call({"::calc::append_symbol", "$x{"});
    EXPECT_EQ(gui->display_text(), "[exit]$x{");

    // Has to be scheduled before the evaluation below, which does not return while its message box
    // is open. The timer then fires inside the box's event loop, copies the message and presses
    // OK.
    script("after 10 {::when_box {"
           "  set ::message [.__tk__messagebox.msg cget -text]; .__tk__messagebox.ok invoke"
           "}}");
    call({"::calc::evaluate_expression"});
    // The message quotes the text unchanged, and the failed evaluation leaves the display as it
    // was.
    EXPECT_NE(call({"set", "::message"}).find("[exit]$x{"), std::string::npos);
    EXPECT_EQ(gui->display_text(), "[exit]$x{");
    EXPECT_EQ(call({"info", "exists", "x"}), "0");
}

} // namespace window_test
