// Copy and paste through the X server's CLIPBOARD and the display's menu, and the paste box
// that says why a text was refused.
#include "window_fixture.hpp"

#include <string>

namespace window_test {

// The copy is checked from two sides: the display must be unchanged, and another client must read
// the same characters back from the X server. Half the cases press the key on the mode button,
// because the shortcut has to work wherever the focus is.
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
        // The display text is made a std::string first, since two plain character pointers cannot
        // be joined with "+".
        SCOPED_TRACE(std::string(c.display) + " " + c.pattern);
        set_display(c.display);
        press_pattern(c.pattern, c.on_mode_button ? gui->mode_btn : ".");
        // The key map dropped the press: Ctrl+Shift+C types no combinations mark.
        EXPECT_EQ(gui->display_text(), c.display);
        EXPECT_EQ(read_from_outside(), c.display);
    }
}

// A paste goes in whole or not at all. "√4abc" after "7" leaves "7", although its first two
// characters could have been typed. The first pasted character is judged against the end of the
// display, so "*3" is refused after "2*" but "-5" is taken on an empty display.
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
        // Armed before the key press, because a message box holds up the press until something
        // answers it.
        answer_next_box();
        press_pattern("<Control-Key-v>");
        // An accepted paste opens no box, so the waiting script would go on looking for one and
        // answer the box of a later case. The command takes one id, so it works while that script
        // is the one pending timer.
        script("after cancel [after info]");
        EXPECT_EQ(gui->display_text(), c.result);
        // An empty title shows that no box came up, so accepted pastes are checked for silence
        // too.
        EXPECT_EQ(call({"set", "::title"}), c.refused ? "Paste" : "");
    }
    set_display("1");
    offer_from_outside("+2");
    press_pattern("<Control-Shift-Key-V>", gui->mode_btn);
    EXPECT_EQ(gui->display_text(), "1+2");
}

// The message names the first character that cannot be typed. In "3*-4" the "3" and the "*" could
// follow "12+", and the "-" after "*" could not; still, none of the text reaches the display.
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

// The text must come out the same whichever target the other client offers. The first case also
// shows the translation of marks: the Arabic decimal separator becomes "." and the multiplication
// sign "*", while the Arabic digits stay as they are.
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

// The pasted text is 100,000 pieces of ten characters. The write trace on the label's variable
// counts how often the label is given a new text: a paste applied key by key would count up to a
// million, and each write could mean another search for a font size.
TEST_F(Clipboard, AMegabytePasteShowsOnce) {
    std::string pasted;
    for (int i = 0; i < 100'000; ++i) {
        pasted += "12345+678.";
    }
    set_display("9");
    script("set ::writes 0;"
           "trace add variable ::calc::shown write {apply {args {incr ::writes}}}");
    // Owned here: Tk takes no more than 400,000 bytes in one piece from another client, and
    // xclip offers a megabyte in one piece (scripts/keypress-latency.sh times it in pieces).
    script("clipboard clear");
    // "--" ends the options, so the text is data whatever it starts with.
    call({"clipboard", "append", "--", pasted});
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::writes"}), "1");
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both megabyte texts on a failure.
    EXPECT_TRUE(gui->display_text() == "9" + pasted) << "the text differs from what was pasted";
    EXPECT_EQ(call({gui->display, "cget", "-font"}), smallest_display_font());
}

// Three different states of the clipboard lead to one message. In the first nobody owns it, in the
// second Tk owns it without any data, and in the third it holds data of a type that is not text.
TEST_F(Clipboard, NothingToPasteChangesNothingAndSaysSo) {
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"no client owns the CLIPBOARD", "clipboard clear; selection clear -selection CLIPBOARD"},
        {"empty text", "clipboard clear"},
        {"no text on offer", "clipboard clear; clipboard append -type image/png -- 42"},
    };
    set_display("12");
    // Capturing spans the three cases, and events are drained before the text is read, so that an
    // error reported late from the event loop is caught as well.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(c.script);
        answer_next_box();
        press_pattern("<Control-Key-v>");
        EXPECT_EQ(call({"set", "::title"}), "Paste");
        EXPECT_EQ(call({"set", "::message"}), "The clipboard holds no text to paste.");
        EXPECT_EQ(gui->display_text(), "12");
    }
    drain_events();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(other_toplevels(), "");
}

TEST_F(Clipboard, RightClickOpensAMenuThatCopiesAndPastes) {
    set_display("12+3");
    call({"event", "generate", gui->display, "<ButtonPress-3>", "-x", "20", "-y", "20"});
    // Posting a menu is finished by the event loop; without the update the menu might not be
    // mapped yet when it is asked.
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
        // The position is relative to the menu's own corner, so -50 lies outside it. Both the
        // press and the release are sent, as a real click would.
        call({"event", "generate", gui->display_menu, event, "-x", "-50", "-y", "-50"});
    }
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", gui->display_menu}), "0");
    EXPECT_EQ(gui->display_text(), "12+3");

    call({gui->display_menu, "invoke", "0"});
    // Read back before the next offer, because the other client then takes the CLIPBOARD over and
    // the copied text is gone.
    EXPECT_EQ(read_from_outside(), "12+3");
    offer_from_outside("*4");
    call({gui->display_menu, "invoke", "1"});
    EXPECT_EQ(gui->display_text(), "12+3*4");
}

// A comma is dropped where a later point shows that it groups digits, as in "1,234.5". In "1,5"
// nothing tells grouping from a decimal mark, and a wrong guess would change the number tenfold,
// so the text is refused with a box.
TEST_F(AllDay, PasteReadsTypographicMarksAndRefusesACommaThatMayBeADecimalMark) {
    const struct {
        const char* pasted;
        const char* display; // nullptr: refused with the "Paste" box
    } cases[] = {
        {"\u22125\u00D73", "-5*3"}, {"12\u00F74", "12/4"}, {"1 234 567", "1234567"},
        {"1,234.5", "1234.5"},      {"1,5", nullptr},      {"1.234,56", "1234.56"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        set_display("");
        offer_from_outside(c.pasted);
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
        // The press returns once the box has closed. By then the script has counted the box, set a
        // second watcher for any further one and sent the key; its closing check answers a box the
        // key left open, so that the test cannot hang.
        press_pattern("<Control-Key-v>");
        drain_events();
        // The second watcher is still waiting here when no further box came, and would otherwise
        // reach into the next round.
        script("after cancel [after info]");
        EXPECT_EQ(call({"set", "::boxes"}), "1");
        EXPECT_EQ(gui->display_text(), "7+");
        EXPECT_EQ(other_toplevels(), "");
    }
    // The key map is back once the box is gone.
    press("1");
    EXPECT_EQ(gui->display_text(), "7+1");
}

// Two refusals with different causes: an image offers no text target, while the long text is
// offered as text but cannot be fetched. Both must leave "12" on the display.
TEST_F(AllDay, OnlyTextIsPastedAndATextTooLongSaysSo) {
    set_display("12");
    offer_from_outside("\x89PNG", "image/png");
    answer_next_box();
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::message"}), "The clipboard holds no text to paste.");
    EXPECT_EQ(gui->display_text(), "12");
    // xclip hands its text over in one piece, which Tk refuses from about 400,000 bytes.
    offer_from_outside(std::string(500'000, '7'));
    script("set ::title {}; after 10 {::when_box {"
           "  set ::title [wm title .__tk__messagebox]; .__tk__messagebox.ok invoke"
           "}}");
    press_pattern("<Control-Key-v>");
    EXPECT_EQ(call({"set", "::title"}), "Paste");
    // Nothing of the long text may arrive, not even a first part.
    EXPECT_EQ(gui->display_text(), "12");
}

} // namespace window_test
