// The History window: its list, its keys, recalling a result, clearing, and the lines it
// makes of entries too long for its width.
#include "engine/utf8_text.hpp"
#include "window/history_window.hpp"
#include "window_fixture.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace window_test {

// Drives the History window through a live Tk interpreter and checks both what it lists and what
// it does to the calculator's display. The window tests first evaluate expressions, as each
// success becomes an entry, then open the window with Ctrl+H and act on it with generated events
// or invoked buttons. What came of it is read back from the widgets and from the display's text.
// Geometry is asked for only after an "update", because Tk lays widgets out in its event loop. The
// last two tests open no window: they call history_line directly, with a function that stands in
// for measuring the font.
TEST_F(AllDay, CtrlHOpensAndClosesTheHistoryListingEachResult) {
    evaluate("7*6");
    // A failure makes no entry.
    script("after 10 {::when_box {.__tk__messagebox.ok invoke}}");
    // The error box waits in its own event loop until it is answered, so the script that presses
    // its OK has to be scheduled before this call.
    evaluate("5/0");
    evaluate("1+1");
    press_pattern("<Control-Key-h>");
    ASSERT_TRUE(history_open());
    const std::string& history = gui->history_window().window;
    EXPECT_EQ(call({"wm", "title", history}), "History");
    EXPECT_EQ(call({history, "cget", "-bg"}), calc::CalculatorGUI::COLOR_BG);
    // Three evaluations give two lines: 5/0 left nothing between its neighbours.
    EXPECT_EQ(list(history_lines()), (std::vector<std::string>{"7*6 = 42.0", "1+1 = 2.0"}));
    // Newest at the bottom, selected and in view.
    EXPECT_EQ(call({gui->history_window().list, "curselection"}), "1");
    // A new result while it is open shows at once.
    evaluate("2*2");
    EXPECT_EQ(list(history_lines()).back(), "2*2 = 4.0");
    // The shortcut has to work from either window: sent to the list it closes the History, sent to
    // "." it opens it again. The menu entry then acts as the same toggle.
    press_pattern_on(gui->history_window().list, "<Control-Key-h>");
    EXPECT_FALSE(history_open());
    press_pattern_on(".", "<Control-Key-h>");
    EXPECT_TRUE(history_open());
    call({gui->display_menu, "invoke", "History"});
    EXPECT_FALSE(history_open());
}

TEST_F(AllDay, KeysInTheHistoryActOnItsListAlone) {
    evaluate("7*6");
    evaluate("1+1");
    set_display("12");
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    // In the main window each of these keys would change the "12": two would type, BackSpace would
    // delete and Up would bring back an earlier expression. In the list only Up has an effect, on
    // the selection.
    for (const char* keysym : {"7", "plus", "BackSpace", "Up"}) {
        press_on(list_box, keysym);
    }
    EXPECT_EQ(gui->display_text(), "12");
    // Up moved the selection to the older entry; Return recalls its result.
    EXPECT_EQ(call({list_box, "curselection"}), "0");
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
    // For a visible line, bbox gives the x, y, width and height of its text in pixels, and for one
    // out of view an empty string. The check for four parts therefore guards the indexing below.
    const std::vector<std::string> box = list(call({list_box, "bbox", "0"}));
    ASSERT_EQ(box.size(), 4U);
    // The click lands just inside the text and halfway down the line: a box of "3 2 80 16" gives x
    // = 8 and y = 10.
    const std::string x = std::to_string(std::stoi(box[0]) + 5);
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
    // The first undo drops the "+" and leaves "42.0"; the second takes back the recall as a single
    // step and returns to "9+".
    press_pattern("<Control-Key-z>");
    press_pattern("<Control-Key-z>");
    EXPECT_EQ(gui->display_text(), "9+");
}

TEST_F(AllDay, AfterARecallTheKeyboardGoesBackToTheMainWindow) {
    evaluate("7*6");
    evaluate("1/3");
    set_display("9+");
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    // The History opens with the newest entry selected, here 1/3, so one Up reaches 7*6.
    press_on(list_box, "Up");
    press_on(list_box, "Return");
    EXPECT_EQ(gui->display_text(), "42.0");
    EXPECT_TRUE(history_open());
    // Keys go where the focus is: to the key map, which goes on with the result.
    EXPECT_EQ(call({"focus"}), ".");
    // Each key is sent to whatever has the focus at that moment, asked anew each time. Had the
    // focus stayed in the list, "+1" would not reach the display and 42.0 would not become 43.0.
    for (const char* keysym : {"plus", "1", "Return"}) {
        call({"event", "generate", call({"focus"}), "<KeyPress>", "-keysym", keysym});
    }
    EXPECT_EQ(gui->display_text(), "43.0");

    // A double-click below the last line recalls nothing.
    set_display("9+");
    script("update");
    const std::vector<std::string> box = list(call({list_box, "bbox", "end"}));
    ASSERT_EQ(box.size(), 4U);
    const std::string x = std::to_string(std::stoi(box[0]) + 5);
    // Three line heights below the top of the last entry is two whole lines past its bottom. Tk's
    // "nearest" lookup still answers with the last entry for such a point, so without a check of
    // its own the double-click would recall 43.0.
    const std::string y = std::to_string(std::stoi(box[1]) + 3 * std::stoi(box[3]));
    for (const char* event :
         {"<ButtonPress-1>", "<ButtonRelease-1>", "<ButtonPress-1>", "<ButtonRelease-1>"}) {
        call({"event", "generate", list_box, event, "-x", x, "-y", y});
    }
    EXPECT_EQ(gui->display_text(), "9+");
}

TEST_F(AllDay, AHistoryLineTooLongForTheWindowShowsItsResultWhole) {
    const std::string expression = "123456789*987654321+123456789*987654321";
    evaluate(expression);
    press_pattern("<Control-Key-h>");
    const std::string& list_box = gui->history_window().list;
    script("update");
    const std::string line = list(history_lines()).back();
    // The full result has to stand at the end of the line, whatever the expression loses at its
    // start.
    const std::string tail = " = 2.4386526222527053e+17";
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    // rfind with position 0 looks at the start of the line alone, so this asks whether the line
    // begins with the ellipsis.
    EXPECT_EQ(line.rfind("\u2026", 0), 0U) << line;
    // The line is measured in the list's own font and on its own screen, which makes the
    // comparison with the widget's width hold at any scale.
    EXPECT_LE(std::stoi(call({"font", "measure", call({list_box, "cget", "-font"}), "-displayof",
                              list_box, line})),
              std::stoi(call({"winfo", "width", list_box})));
    // A wider window shows more of the expression.
    call({"wm", "geometry", gui->history_window().window, "2000x400"});
    // The lines are fitted to the new width only when the resize event has been handled.
    script("update");
    EXPECT_EQ(list(history_lines()).back(), expression + tail);
}

TEST_F(AllDay, ClearHistoryAsksFirst) {
    evaluate("7*6");
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    call({history.clear_button, "invoke"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", history.question}), "1");
    // "No" has to leave the entry alone, so the question is asked a second time before "Yes"
    // clears it.
    call({history.no_button, "invoke"});
    EXPECT_EQ(list(history_lines()).size(), 1U);
    call({history.clear_button, "invoke"});
    call({history.yes_button, "invoke"});
    EXPECT_EQ(history_lines(), "");
    EXPECT_TRUE(gui->history().empty());
    // After a restart the history comes from its file again, so finding it empty shows that the
    // clearing reached the disk and not just the list.
    restart();
    EXPECT_TRUE(gui->history().empty());
}

TEST_F(AllDay, EscapeOnTheQuestionTakesItBackAndLeavesTheWindowOpen) {
    evaluate("7*6");
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    press_on(history.list, "Tab");
    press_on(history.clear_button, "Return");
    // The question opens with the focus on "No", so a second Return would keep the history. The
    // check is an ASSERT because the next key is sent to that button.
    ASSERT_EQ(call({"focus"}), history.no_button);
    press_on(history.no_button, "Escape");
    script("update");
    EXPECT_TRUE(history_open());
    // Escape works in two stages: with the question up it only puts the "Clear" button back, and
    // the entry stays.
    EXPECT_EQ(call({"winfo", "ismapped", history.question}), "0");
    EXPECT_EQ(call({"winfo", "ismapped", history.clear_button}), "1");
    EXPECT_EQ(list(history_lines()).size(), 1U);
    // Without the question, Escape closes the window.
    press_on(history.list, "Escape");
    EXPECT_FALSE(history_open());
}

TEST_F(AllDay, HomeAndEndChooseTheFirstAndTheLastEntry) {
    for (const char* expression : {"1+1", "2+2", "3+3"}) {
        evaluate(expression);
    }
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    // The selection starts on the newest entry, index 2, so Home has to cross the whole list.
    press_on(history.list, "Home");
    EXPECT_EQ(call({history.list, "curselection"}), "0");
    press_on(history.list, "End");
    EXPECT_EQ(call({history.list, "curselection"}), "2");
    // Return recalls the entry chosen by Home.
    press_on(history.list, "Home");
    press_on(history.list, "Return");
    EXPECT_EQ(gui->display_text(), "2.0");
}

TEST_F(AllDay, WhatHasTheKeyboardInTheHistoryShowsTheWhiteRing) {
    evaluate("7*6");
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    // The two answers are checked although the question has not been asked: cget reads a widget's
    // options whether or not it is on the screen.
    for (const std::string* part :
         {&history.list, &history.clear_button, &history.yes_button, &history.no_button}) {
        SCOPED_TRACE(*part);
        EXPECT_EQ(call({*part, "cget", "-highlightcolor"}), "white");
        // The thickness may be given in a unit other than pixels, so winfo converts it first. Two
        // pixels at 96 dpi are three at 150 %.
        EXPECT_EQ(call({"winfo", "pixels", *part, call({*part, "cget", "-highlightthickness"})}),
                  std::to_string(scaled(2)));
    }
    // "Clear" does not look like "Cancel".
    EXPECT_NE(call({history.yes_button, "cget", "-bg"}), call({history.no_button, "cget", "-bg"}));
}

TEST_F(AllDay, AHistoryThatCannotBeClearedSaysSoAndKeepsItsList) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root; the history store's test shows the same";
    }
    evaluate("7*6");
    const std::filesystem::path file = state_home_.path() / "calculator" / "history";
    // The entry must be written before this. Reading stays allowed, so the restarted program still
    // loads 7*6, while emptying the file fails.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    restart();
    press_pattern("<Control-Key-h>");
    const calc::HistoryWindow& history = gui->history_window();
    call({history.clear_button, "invoke"});
    call({history.yes_button, "invoke"});
    script("update");
    EXPECT_EQ(call({"winfo", "ismapped", history.not_cleared}), "1");
    EXPECT_EQ(list(history_lines()), std::vector<std::string>{"7*6 = 42.0"});
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST(HistoryLine, MarksAnEntryTheHistoryFileWillNotKeep) {
    // The expression alone is already as long as the longest line, so with its result it goes over
    // the limit and will_keep turns it down.
    const std::string too_long(calc::HistoryStore::LONGEST_LINE, '1');
    // Accepts a line of any length, so nothing is cut and the endings checked below depend on
    // will_keep alone.
    const calc::LineFits any = [](std::string_view) { return true; };
    const std::string line = calc::history_line(
        {too_long, false, "1.0", calc::HistoryStore::will_keep({too_long, "1.0"})}, any);
    EXPECT_TRUE(line.ends_with("1 = 1.0 (not kept)")) << line.substr(line.size() - 40);
    EXPECT_EQ(calc::history_line(
                  {"1+1", false, "2.0", calc::HistoryStore::will_keep({"1+1", "2.0"})}, any),
              "1+1 = 2.0");
}

TEST(HistoryLine, TheExpressionGivesUpItsStartAndTheResultNothing) {
    // A stand-in for the font: every character one unit wide, a line fits in twelve.
    const calc::LineFits twelve = [](std::string_view line) {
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
    // For 1234567*2 the tail " = 24.0" takes seven of the twelve places and the ellipsis one,
    // which leaves four for "67*2". An expression flagged as cut gets the ellipsis even where the
    // line would fit, as in the second case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(calc::history_line({c.expression, c.cut, c.result, true}, twelve), c.line);
    }
}

} // namespace window_test
