// The display's state without a window: the key map, the editing rule through key sequences,
// "=", undo and redo, and the walk through earlier expressions.
#include "engine/calc_library.hpp"
#include "state/display_fixture.hpp"
#include "state/display_state.hpp"
#include "state/locale_decimal_mark.hpp"

#include <chrono>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>
#include <vector>

namespace calc {
namespace {

TEST(KeyMap, TypingTestFirstThenKeysByName) {
    // A row gives both things a key event carries, its text and its keysym. The rows fix which one
    // wins: text that can be typed decides first and the name is consulted for the rest, so "\r"
    // named Return evaluates. The keypad's decimal keys are the exception, where the keysym
    // overrides the text.
    struct Case {
        const char* text;
        const char* keysym;
        KeyCommand command;
        // Left null when the action should carry the text unchanged; the KP_Separator and
        // KP_Decimal rows set it because a "," there must come out as ".".
        const char* typed = nullptr; // what it types, when not its text
    };
    const Case cases[] = {
        {"5", "5", KeyCommand::type},
        {"\u0663", "Arabic_3", KeyCommand::type}, // Arabic-Indic three, a decimal digit (Nd)
        // Not Nd, but a power: "2", dead circumflex, "3" composes it on a German layout.
        {"\u00B2", "twosuperior", KeyCommand::power},
        {"\u00B3\u2074", "", KeyCommand::power},
        {"\u2071", "", KeyCommand::none}, // superscript i, between the superscript digits
        // The keypad's decimal key types the point whatever the layout makes it.
        {",", "KP_Separator", KeyCommand::type, "."},
        {",", "KP_Decimal", KeyCommand::type, "."},
        {".", "KP_Decimal", KeyCommand::type, "."},
        {",", "comma", KeyCommand::none},
        {"", "KP_Delete", KeyCommand::backspace},
        {"12", "", KeyCommand::type}, // an input method's several digits
        {"C", "C", KeyCommand::type},
        {"c", "c", KeyCommand::none},
        {"+-", "", KeyCommand::type}, // a piece of the mark set is typed whole
        {"-+", "", KeyCommand::none},
        {"=", "equal", KeyCommand::none},
        {" ", "space", KeyCommand::none},
        {"\r", "Return", KeyCommand::evaluate},
        {"", "KP_Enter", KeyCommand::evaluate},
        {"\b", "BackSpace", KeyCommand::backspace},
        {"\x7f", "Delete", KeyCommand::backspace},
        {"\x1b", "Escape", KeyCommand::clear},
        {"", "Up", KeyCommand::recall_previous},
        {"", "KP_Down", KeyCommand::recall_next},
        {"", "Shift_L", KeyCommand::none},
        {"\x1a", "z", KeyCommand::none}, // Ctrl+Z is the window's binding, not the key map's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const KeyAction action = map_key(c.text, c.keysym);
        EXPECT_EQ(action.command, c.command);
        // For the other commands only the command is checked, so these rows promise nothing about
        // the text an action such as evaluate or clear carries.
        if (c.command == KeyCommand::type || c.command == KeyCommand::power) {
            EXPECT_EQ(action.text, c.typed != nullptr ? c.typed : c.text);
        }
    }
}

// The third argument says whether the user's locale writes decimals with a comma. It changes the
// meaning of the comma key and nothing else: "5" and "." must map the same with it set. A default
// KeyAction is the one that does nothing, which is what a comma gives when the flag is false.
TEST(KeyMap, ACommaIsThePointOnlyWhereTheUserWritesDecimalsWithOne) {
    EXPECT_EQ(map_key(",", "comma", true), (KeyAction{KeyCommand::type, "."}));
    EXPECT_EQ(map_key(",", "comma", false), KeyAction{});
    EXPECT_EQ(map_key("5", "5", true), (KeyAction{KeyCommand::type, "5"}));
    EXPECT_EQ(map_key(".", "period", true), (KeyAction{KeyCommand::type, "."}));
}

// The radix must be exactly one ASCII comma. An empty radix, a doubled comma and the two Arabic
// marks all count as no, because the answer decides what the plain comma key types.
TEST(LocaleDecimalMark, OnlyACommaRadixMakesTheCommaThePoint) {
    const std::pair<const char*, bool> cases[] = {
        {",", true},       {".", false},      {"", false},
        {"\u066B", false}, // the Arabic decimal separator of ar_* locales: not the comma key
        {",,", false},     {"\u060C", false}, // the Arabic comma
    };
    for (const auto& [radix, comma] : cases) {
        SCOPED_TRACE(radix);
        EXPECT_EQ(is_decimal_comma(radix), comma);
    }
}

// A name the system does not know answers false like a locale with a point, so a caller needs no
// separate error path.
TEST(LocaleDecimalMark, IsReadWithoutSwitchingTheProgramsLocale) {
    EXPECT_FALSE(locale_writes_decimal_comma("C"));
    EXPECT_FALSE(locale_writes_decimal_comma("no_SUCH.locale"));
    // The empty name means the locale of the environment, so the answer differs between machines
    // and is not checked. The call is made for the two lines after it, which would see a change it
    // left in the global locale.
    locale_writes_decimal_comma("");
    // With a null name setlocale only reports the current setting. A C++ program starts in the "C"
    // locale, so anything else here would mean that the lookup had switched it, and number
    // formatting across the whole process with it.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(LocaleDecimalMark, AGermanLocaleWritesDecimalsWithAComma) {
    // Only a probe for whether the locale is installed: a zero base asks for a new object, and a
    // zero result means there is none to be had.
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this system";
    }
    // The object can go before the check, since the function under test is given the locale's name
    // and not this object.
    freelocale(german);
    EXPECT_TRUE(locale_writes_decimal_comma("de_DE.UTF-8"));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// Each row is typed from an empty display with no history and the comma not set as the decimal
// mark. A key that the editing rule refuses leaves the text alone and the following keys carry on
// from there: in "3 ! + 1" the "+" is dropped and "1" lands right after "3!".
TEST(KeySequences, LeaveTheDisplayTheEditingRuleAllows) {
    struct Case {
        const char* keys;
        const char* display;
    };
    // Superscripts pressed one after another share one "^": "2 ³ ⁴" gives "2^34". A plain key
    // between them ends the run, so in "2 ³ 5 ⁴" the 5 joins the text as "2^35" and ⁴ opens a new
    // power, "2^35^4". Shift_L does not end the run, while Escape does. A result is ordinary text
    // to the next key: 3+5 gives "8.0", and 7 makes it "8.07".
    const Case cases[] = {
        {"5 + - 3", "5+3"},
        {"- 5", "-5"},
        {". 5", "5"},
        {"+ * 2", "2"},
        {"\u221A . 5", "\u221A.5"},
        {"\u221A \u221A 9", "\u221A\u221A9"},
        {"9 \u221A", "9\u221A"},
        {"3 ! + 1", "3!1"},
        {"0 ! + 0 !", "0!0!"},
        {"1 . 2 . 3", "1.2.3"},
        {"3 + \u221A <BackSpace>", "3+"},
        {"\u0663 + \u0661", "\u0663+\u0661"},
        {"1 +-", "1+-"},
        {"1 c = <space> 2", "12"},
        {"<BackSpace>", ""},
        {"1 <Delete>", ""},
        {"1 2 <Escape>", ""},
        {"7 * 6 <Return>", "42.0"},
        {"1 / 3 <KP_Enter>", "0.33333"},
        {"3 + 5 <Return> 7", "8.07"},
        {"5 C 2 <Return> C", "10.0C"},
        {"2 - 5 <Return> + 1", "-3.0+1"},
        {"0 ! <Return>", "1"},
        {"5 / 0 <Return>", "5/0"},
        {"<Return>", ""},
        {"1 <KP_Separator> 5", "1.5"},
        {"1 <KP_Delete>", ""},
        {"2 \u00B3 + 1 <Return>", "9.0"},
        {"2 \u00B3 \u2074", "2^34"},
        {"2 \u00B2\u00B3", "2^23"},
        {"2 \u00B3 5 \u2074", "2^35^4"},
        {"2 \u00B3 <BackSpace> 4", "2^4"},
        {"2 + \u00B2", "2+"},
        {"\u00B2", ""},
        // A power typed as superscripts ends with the key after it.
        {"2 \u00B3 <Escape> 1 2 3 \u2074", "123^4"},
        {"2 \u00B3 <Shift_L> \u2074", "2^34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A new display for each row, as a superscript run or undo steps left by one row would
        // otherwise reach into the next.
        Display display;
        display.press(c.keys);
        EXPECT_EQ(display.state.text(), c.display);
    }
}

TEST(KeySequences, ACommaTypesThePointWhereTheUserWritesDecimalsWithOne) {
    Display german;
    german.state.set_comma_is_decimal_mark(true);
    german.press("1 , 5 * 2 <Return>");
    EXPECT_EQ(german.state.text(), "3.0");
    Display english;
    // Without the setting the comma is dropped and the digits close up, so the same keys mean 15*2
    // instead of 1.5*2. Return is left out here so that the text itself can be compared.
    english.press("1 , 5 * 2");
    EXPECT_EQ(english.state.text(), "15*2");
}

// An outcome carries either a history entry or an error message, never both in these cases. On
// success the display is replaced by the result; on failure it reports no change and keeps the
// expression for the user to correct.
TEST(Evaluate, AResultMakesAnEntryAndAFailureAMessage) {
    DisplayState state;
    // The leading space and the trailing em space must not reach the history entry, which holds
    // the bare "7*6".
    state.set_text(" 7*6\u2003");
    const DisplayOutcome success = state.evaluate();
    EXPECT_EQ(success.change.kind, DisplayChange::Kind::replaced);
    EXPECT_EQ(success.entry, (HistoryEntry{"7*6", "42.0"}));
    EXPECT_FALSE(success.error_message);
    EXPECT_EQ(state.text(), "42.0");

    state.set_text("5/0");
    const DisplayOutcome failure = state.evaluate();
    EXPECT_EQ(failure.change.kind, DisplayChange::Kind::none);
    EXPECT_FALSE(failure.entry);
    EXPECT_EQ(failure.error_message, "AssertionError: Cannot be divided by zero");
    EXPECT_EQ(state.text(), "5/0");

    state.set_text("2.5!");
    // The message is the error's type, a colon and its detail; here the detail is empty and the
    // prefix still stands.
    EXPECT_EQ(state.evaluate().error_message, "TypeError: ");
}

// The Return key hands the window what evaluate_display_text gives, which is also what
// calc-eval prints for the same line.
TEST(Evaluate, TheReturnKeyGivesWhatEvaluateDisplayTextGives) {
    // The texts take in surrounding blanks, results with and without decimals, two kinds of error,
    // a byte that is not valid UTF-8, and an empty display. The expected side is computed, not
    // written out, so the two paths are held to each other whatever the result.
    for (const char* text : {" 7*6\u2003", "1/3", "0!", "2^0", "5/0", "2.5!", "1\xFF+2", ""}) {
        SCOPED_TRACE(text);
        DisplayState state;
        state.set_text(text);
        const DisplayOutcome outcome = state.press_key("\r", "Return", {});
        const EvaluationOutcome expected = evaluate_display_text(text);
        if (expected.error) {
            EXPECT_EQ(outcome.error_message, expected.text);
            EXPECT_FALSE(outcome.entry);
            // The text must survive a failure byte for byte, including the invalid one.
            EXPECT_EQ(state.text(), text);
        } else {
            EXPECT_FALSE(outcome.error_message);
            EXPECT_EQ(outcome.entry,
                      (HistoryEntry{std::string(expected.expression), expected.text}));
            EXPECT_EQ(state.text(), expected.text);
        }
    }
}

// 2^1024 is just past the largest double. Such a failure leaves evaluate() as an exception and not
// as an error message in the outcome, so callers have to catch it; the display must still be as it
// was before the call.
TEST(Evaluate, LetsAnArithmeticFailureThroughWithTheTextKept) {
    DisplayState state;
    state.set_text("2^1024");
    EXPECT_THROW(state.evaluate(), ArithmeticFailure);
    EXPECT_EQ(state.text(), "2^1024");
    // This takes back set_text. Had the failed evaluation recorded a step, one undo would still
    // show "2^1024".
    state.undo();
    EXPECT_EQ(state.text(), "") << "the failure made no step of its own";
}

TEST(Undo, TakesBackEveryKindOfStepOneAtATimeAndRedoGoesForwardAgain) {
    Display display;
    const std::vector<HistoryEntry> history{{"6*7", "42.0"}};
    // One edit and the text it must leave. Every step's text differs from the one before it, which
    // the test depends on, because an edit that changes nothing records no step and would put the
    // undo count out.
    struct Step {
        const char* name;
        std::function<DisplayChange(DisplayState&)> act;
        const char* display;
    };
    const Step steps[] = {
        {"key", [](DisplayState& s) { return s.append_symbol("1"); }, "1"},
        {"mark", [](DisplayState& s) { return s.append_symbol("+"); }, "1+"},
        {"root", [](DisplayState& s) { return s.append_symbol("\u221A"); }, "1+\u221A"},
        {"backspace", [](DisplayState& s) { return s.backspace(); }, "1+"},
        {"digits", [](DisplayState& s) { return s.append_symbol("3"); }, "1+3"},
        {"result", [](DisplayState& s) { return s.evaluate().change; }, "4.0"},
        {"clear", [](DisplayState& s) { return s.clear(); }, ""},
        {"paste", [](DisplayState& s) { return s.paste("1 234\u00D72").change; }, "1234*2"},
        {"recall", [&](DisplayState& s) { return s.recall_previous(history); }, "6*7"},
        {"history result", [](DisplayState& s) { return s.show_result("42.0"); }, "42.0"},
        {"written from outside", [](DisplayState& s) { return s.set_text("9-1"); }, "9-1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(display.state);
        EXPECT_EQ(display.state.text(), step.display);
    }
    // Runs from the last index down to 0; the test and decrement in one keep the unsigned index
    // from wrapping inside the body. Undoing step i must show what step i - 1 left: undoing
    // "clear", index 6, brings back "4.0" from index 5, and undoing the first leaves the empty
    // display.
    for (std::size_t i = std::size(steps); i-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + steps[i].name);
        display.state.undo();
        EXPECT_EQ(display.state.text(), i == 0 ? "" : steps[i - 1].display);
    }
    // Nothing may be left after one undo for each step, so no edit recorded two.
    EXPECT_FALSE(display.state.can_undo());
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("redo ") + step.name);
        display.state.redo();
        EXPECT_EQ(display.state.text(), step.display);
    }
    EXPECT_FALSE(display.state.can_redo());
}

TEST(Undo, WithNothingToDoChangesNothing) {
    Display display;
    EXPECT_EQ(display.state.undo().kind, DisplayChange::Kind::none);
    EXPECT_EQ(display.state.redo().kind, DisplayChange::Kind::none);
    display.press("1");
    // Nothing has been undone, so there is nothing to redo and the "1" stays.
    display.state.redo();
    EXPECT_EQ(display.state.text(), "1");
}

// Two undos take "123" back to "1", and typing 5 makes "15". The undone 2 and 3 must then be gone:
// redo does nothing, and the next undo returns to "1", not to "12".
TEST(Undo, ANewEditAfterUndoDropsTheRedoSteps) {
    Display display;
    display.press("1 2 3");
    display.state.undo();
    display.state.undo();
    display.press("5");
    EXPECT_FALSE(display.state.can_redo());
    display.state.redo();
    EXPECT_EQ(display.state.text(), "15");
    display.state.undo();
    EXPECT_EQ(display.state.text(), "1");
}

TEST(Undo, ChangesThatChangeNothingAreNoSteps) {
    Display display;
    // On an empty display each of these is refused or has nothing to act on, and so are the paste
    // and the empty text after it.
    display.press(". + <BackSpace> <Escape> <Up> <Down>");
    display.state.paste("abc");
    display.state.set_text("");
    EXPECT_FALSE(display.state.can_undo());
    display.press("4 2");
    display.state.show_result("42");
    // The two steps are the keys 4 and 2; showing the result "42" over the same text adds none.
    EXPECT_EQ(display.undo_all(), 2U);
}

TEST(Undo, KeepsTheNewestThousandSteps) {
    Display display;
    // One edit more than the limit. The oldest step is dropped but its effect stays, so undoing
    // everything ends at the first "7" and not at an empty display.
    for (std::size_t i = 0; i <= DisplayState::UNDO_STEPS; ++i) {
        display.state.append_symbol("7");
    }
    EXPECT_EQ(display.undo_all(), DisplayState::UNDO_STEPS);
    EXPECT_EQ(display.state.text(), "7");
}

TEST(Undo, DropsTheOldestStepsOnlyWhenTheirTextsPassTheBudget) {
    // Each clear of a mebibyte display holds that text; the budget is 32 of them.
    Display display;
    const std::string long_text(std::size_t{1} << 20, '1');
    // Six rounds more than the budget has room for: 32 + 6 = 38 rounds, and with set_text and
    // clear as a step each, 76 steps. That is far below the limit on the number of steps, so
    // whatever is dropped here is dropped for its size.
    const std::size_t clears = DisplayState::UNDO_BYTES / long_text.size() + 6;
    for (std::size_t i = 0; i < clears; ++i) {
        display.state.set_text(long_text);
        display.state.clear();
    }
    const std::size_t steps = display.undo_all();
    // Some of the 76 steps must have gone, but the 64 of the newest 32 rounds must remain:
    // trimming may not take more than the budget asks for.
    EXPECT_LT(steps, 2 * clears);
    EXPECT_GE(steps, 2 * (DisplayState::UNDO_BYTES / long_text.size()));
}

TEST(Undo, UndoAndRedoTogetherStayWithinTheBudget) {
    // A paste's step holds nothing, but undoing it holds the pasted text for redo; and "=" on a
    // megabyte, undone again and again, exchanges a megabyte each time.
    Display display;
    const std::string megabyte(std::size_t{1} << 20, '1');
    // Forty pastes, so that undoing them all would leave 40 MiB for redo if nothing were trimmed.
    const std::size_t pastes = DisplayState::UNDO_BYTES / megabyte.size() + 8;
    for (std::size_t i = 0; i < pastes; ++i) {
        display.state.paste(megabyte);
    }
    while (display.state.can_undo()) {
        display.state.undo();
        // Checked after every undo and not just at the end, because the bytes move from one side
        // to the other as the loop runs and the sum could pass the budget midway.
        ASSERT_LE(display.state.held_bytes(), DisplayState::UNDO_BYTES);
    }
    // Keeping within the budget must not mean throwing away every redo step.
    EXPECT_TRUE(display.state.can_redo());
    display.state.set_text(megabyte + "+1");
    for (int i = 0; i < 20; ++i) {
        display.state.evaluate();
        display.state.undo();
        ASSERT_LE(display.state.held_bytes(), DisplayState::UNDO_BYTES) << "repeat " << i;
    }
    // After all the repeats undo still gives back the whole expression, so the trimming did not
    // take the step in use.
    EXPECT_EQ(display.state.text(), megabyte + "+1");
    display.state.redo();
}

TEST(Undo, OnAMillionCharacterTextEditsCostWhatTheyChange) {
    // Copying the text at each of these steps would take seconds; edits take microseconds.
    Display display;
    const std::string digits(1'000'000, '8');
    display.state.paste(digits);
    display.state.undo();
    EXPECT_EQ(display.state.text(), "");
    display.state.redo();
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of a million
    // characters.
    EXPECT_TRUE(display.state.text() == digits) << "the paste comes back as one step";
    // The clock starts after the paste, which has to handle the whole text; only the small edits
    // are timed.
    const auto start = std::chrono::steady_clock::now();
    // Each round goes one character up, down with backspace, up with undo, down with redo and up
    // again with undo, a net gain of one. The marks alternate with digits because a second "+" in
    // a row would be refused and the append would not happen. After 2000 rounds the text is 2000
    // longer, even though the oldest steps have been dropped by then.
    for (int i = 0; i < 2000; ++i) {
        const std::size_t size = display.state.text().size();
        const DisplayChange typed = display.state.append_symbol(i % 2 == 0 ? "+" : "9");
        ASSERT_EQ(typed.kind, DisplayChange::Kind::appended);
        ASSERT_EQ(display.state.text().size(), size + 1);
        display.state.backspace();
        display.state.undo();
        display.state.redo();
        display.state.undo();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_EQ(display.state.text().size(), digits.size() + 2000);
    // Outside the timing, since clearing keeps the full text for undo to bring back.
    display.state.clear();
    display.state.undo();
    EXPECT_EQ(display.state.text().size(), digits.size() + 2000);
}

// The history is ordered oldest first, so Up starts at its last entry and stops at its first. The
// text on display when the walk begins is kept, and Down past the newest entry returns to it;
// further Downs change nothing. In "7 <Up> <Up> + <Up> <Down>" the "+" ends the first walk with
// "2*3+", and that, not "7", is what the second walk returns to.
TEST(Recall, WalksThroughEarlierExpressionsAndBackToTheTypedText) {
    const std::vector<HistoryEntry> history{{"1+1", "2.0"}, {"2*3", "6.0"}, {"4^2", "16.0"}};
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"7 <Up>", "4^2"},
        {"7 <Up> <Up> <Up>", "1+1"},
        {"7 <Up> <Up> <Up> <Up>", "1+1"},
        {"7 <Up> <Up> <Down>", "4^2"},
        {"7 <Up> <Down>", "7"},
        {"7 <Up> <Up> <Up> <Down> <Down> <Down> <Down>", "7"},
        {"7 <Down>", "7"},
        {"<Up> <Down>", ""},
        // Any other key ends the walk: the next one starts from the newest again.
        {"7 <Up> <Up> + <Up>", "4^2"},
        {"7 <Up> <Up> + <Up> <Down>", "2*3+"},
        {"7 <Up> <BackSpace> <Down>", "4^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Display display;
        display.press(c.keys, history);
        EXPECT_EQ(display.state.text(), c.display);
    }
}

TEST(Recall, WithNoHistoryChangesNothing) {
    Display display;
    display.press("5 <Up> <Down>");
    EXPECT_EQ(display.state.text(), "5");
    // The one step is the typed 5; neither arrow may record any.
    EXPECT_EQ(display.undo_all(), 1U);
}

// Undo goes back through the entries as they were shown, "1+1" to "2*3" to the typed "9", and not
// from the walk straight to where it began.
TEST(Recall, EachStepOfAWalkIsAStepOfUndo) {
    const std::vector<HistoryEntry> history{{"1+1", "2.0"}, {"2*3", "6.0"}};
    Display display;
    display.press("9 <Up> <Up>", history);
    display.state.undo();
    EXPECT_EQ(display.state.text(), "2*3");
    display.state.undo();
    EXPECT_EQ(display.state.text(), "9");
}

// The history comes in with each key press, so it can shrink or grow between two steps of a walk,
// and a position remembered from the old list may point past the end of the new one.
TEST(Recall, AHistoryChangedUnderTheWalkStartsItAfresh) {
    std::vector<HistoryEntry> history{{"1+1", "2.0"}, {"2*3", "6.0"}};
    Display display;
    display.press("9 <Up> <Up>", history);
    history.clear();
    // With the list empty neither arrow has anything to show, and "1+1" stays from the walk
    // before.
    display.press("<Down> <Up>", history);
    EXPECT_EQ(display.state.text(), "1+1");
    history.push_back({"5-4", "1.0"});
    display.press("<Up>", history);
    EXPECT_EQ(display.state.text(), "5-4");
    display.press("<Down>", history);
    // The new walk began on "1+1", so that is the text Down returns to; the "9" kept by the
    // abandoned walk must not come back.
    EXPECT_EQ(display.state.text(), "1+1");
}

} // namespace
} // namespace calc
