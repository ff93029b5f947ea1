// The display's state without a window: the key map, the editing rule through key sequences,
// "=", undo and redo, the walk through earlier expressions and the reading of pasted text.
#include "engine/calc_library.hpp"
#include "state/display_state.hpp"
#include "state/locale_decimal_mark.hpp"

#include <chrono>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>
#include <sstream>
#include <string>
#include <vector>

namespace calc {
namespace {

/// A DisplayState pressed key by key, as the window presses it.
class Display {
public:
    DisplayState state;

    /// Presses the keys of a space-separated list: "<Name>" is a key by its keysym, "√" the
    /// advanced panel's button, anything else a key that types that text.
    void press(std::string_view keys, const std::vector<HistoryEntry>& history = {}) {
        std::istringstream words{std::string(keys)};
        for (std::string word; words >> word;) {
            if (word == "\u221A") {
                state.append_symbol(word);
                continue;
            }
            const bool named = word.front() == '<' && word.back() == '>';
            const std::string keysym = named ? word.substr(1, word.size() - 2) : word;
            // A view of word itself: the key's text refers to what it is given.
            state.press_key(named ? std::string_view() : word, keysym, history);
        }
    }

    /// Undoes until there is nothing left, and says how many steps that took.
    std::size_t undo_all() {
        std::size_t steps = 0;
        while (state.can_undo()) {
            state.undo();
            ++steps;
        }
        return steps;
    }
};

TEST(KeyMap, TypingTestFirstThenKeysByName) {
    struct Case {
        const char* text;
        const char* keysym;
        KeyCommand command;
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
        if (c.command == KeyCommand::type || c.command == KeyCommand::power) {
            EXPECT_EQ(action.text, c.typed != nullptr ? c.typed : c.text);
        }
    }
}

TEST(KeyMap, ACommaIsThePointOnlyWhereTheUserWritesDecimalsWithOne) {
    EXPECT_EQ(map_key(",", "comma", true), (KeyAction{KeyCommand::type, "."}));
    EXPECT_EQ(map_key(",", "comma", false), KeyAction{});
    EXPECT_EQ(map_key("5", "5", true), (KeyAction{KeyCommand::type, "5"}));
    EXPECT_EQ(map_key(".", "period", true), (KeyAction{KeyCommand::type, "."}));
}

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

TEST(LocaleDecimalMark, IsReadWithoutSwitchingTheProgramsLocale) {
    EXPECT_FALSE(locale_writes_decimal_comma("C"));
    EXPECT_FALSE(locale_writes_decimal_comma("no_SUCH.locale"));
    locale_writes_decimal_comma("");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(LocaleDecimalMark, AGermanLocaleWritesDecimalsWithAComma) {
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this system";
    }
    freelocale(german);
    EXPECT_TRUE(locale_writes_decimal_comma("de_DE.UTF-8"));
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(KeySequences, LeaveTheDisplayTheEditingRuleAllows) {
    struct Case {
        const char* keys;
        const char* display;
    };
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
    english.press("1 , 5 * 2");
    EXPECT_EQ(english.state.text(), "15*2");
}

TEST(Evaluate, AResultMakesAnEntryAndAFailureAMessage) {
    DisplayState state;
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
    EXPECT_EQ(state.evaluate().error_message, "TypeError: ");
}

// The Return key hands the window what evaluate_display_text gives, which is also what
// calc-eval prints for the same line.
TEST(Evaluate, TheReturnKeyGivesWhatEvaluateDisplayTextGives) {
    for (const char* text : {" 7*6\u2003", "1/3", "0!", "2^0", "5/0", "2.5!", "1\xFF+2", ""}) {
        SCOPED_TRACE(text);
        DisplayState state;
        state.set_text(text);
        const DisplayOutcome outcome = state.press_key("\r", "Return", {});
        const EvaluationOutcome expected = evaluate_display_text(text);
        if (expected.error) {
            EXPECT_EQ(outcome.error_message, expected.text);
            EXPECT_FALSE(outcome.entry);
            EXPECT_EQ(state.text(), text);
        } else {
            EXPECT_FALSE(outcome.error_message);
            EXPECT_EQ(outcome.entry,
                      (HistoryEntry{std::string(expected.expression), expected.text}));
            EXPECT_EQ(state.text(), expected.text);
        }
    }
}

TEST(Evaluate, LetsAnArithmeticFailureThroughWithTheTextKept) {
    DisplayState state;
    state.set_text("2^1024");
    EXPECT_THROW(state.evaluate(), ArithmeticFailure);
    EXPECT_EQ(state.text(), "2^1024");
    state.undo();
    EXPECT_EQ(state.text(), "") << "the failure made no step of its own";
}

TEST(Undo, TakesBackEveryKindOfStepOneAtATimeAndRedoGoesForwardAgain) {
    Display display;
    const std::vector<HistoryEntry> history{{"6*7", "42.0"}};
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
    for (std::size_t i = std::size(steps); i-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + steps[i].name);
        display.state.undo();
        EXPECT_EQ(display.state.text(), i == 0 ? "" : steps[i - 1].display);
    }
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
    display.state.redo();
    EXPECT_EQ(display.state.text(), "1");
}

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
    display.press(". + <BackSpace> <Escape> <Up> <Down>");
    display.state.paste("abc");
    display.state.set_text("");
    EXPECT_FALSE(display.state.can_undo());
    display.press("4 2");
    display.state.show_result("42");
    EXPECT_EQ(display.undo_all(), 2U);
}

TEST(Undo, KeepsTheNewestThousandSteps) {
    Display display;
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
    const std::size_t clears = DisplayState::UNDO_BYTES / long_text.size() + 6;
    for (std::size_t i = 0; i < clears; ++i) {
        display.state.set_text(long_text);
        display.state.clear();
    }
    const std::size_t steps = display.undo_all();
    EXPECT_LT(steps, 2 * clears);
    EXPECT_GE(steps, 2 * (DisplayState::UNDO_BYTES / long_text.size()));
}

TEST(Undo, UndoAndRedoTogetherStayWithinTheBudget) {
    // A paste's step holds nothing, but undoing it holds the pasted text for redo; and "=" on a
    // megabyte, undone again and again, exchanges a megabyte each time.
    Display display;
    const std::string megabyte(std::size_t{1} << 20, '1');
    const std::size_t pastes = DisplayState::UNDO_BYTES / megabyte.size() + 8;
    for (std::size_t i = 0; i < pastes; ++i) {
        display.state.paste(megabyte);
    }
    while (display.state.can_undo()) {
        display.state.undo();
        ASSERT_LE(display.state.held_bytes(), DisplayState::UNDO_BYTES);
    }
    EXPECT_TRUE(display.state.can_redo());
    display.state.set_text(megabyte + "+1");
    for (int i = 0; i < 20; ++i) {
        display.state.evaluate();
        display.state.undo();
        ASSERT_LE(display.state.held_bytes(), DisplayState::UNDO_BYTES) << "repeat " << i;
    }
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
    EXPECT_TRUE(display.state.text() == digits) << "the paste comes back as one step";
    const auto start = std::chrono::steady_clock::now();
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
    display.state.clear();
    display.state.undo();
    EXPECT_EQ(display.state.text().size(), digits.size() + 2000);
}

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
    EXPECT_EQ(display.undo_all(), 1U);
}

TEST(Recall, EachStepOfAWalkIsAStepOfUndo) {
    const std::vector<HistoryEntry> history{{"1+1", "2.0"}, {"2*3", "6.0"}};
    Display display;
    display.press("9 <Up> <Up>", history);
    display.state.undo();
    EXPECT_EQ(display.state.text(), "2*3");
    display.state.undo();
    EXPECT_EQ(display.state.text(), "9");
}

TEST(Recall, AHistoryChangedUnderTheWalkStartsItAfresh) {
    std::vector<HistoryEntry> history{{"1+1", "2.0"}, {"2*3", "6.0"}};
    Display display;
    display.press("9 <Up> <Up>", history);
    history.clear();
    display.press("<Down> <Up>", history);
    EXPECT_EQ(display.state.text(), "1+1");
    history.push_back({"5-4", "1.0"});
    display.press("<Up>", history);
    EXPECT_EQ(display.state.text(), "5-4");
    display.press("<Down>", history);
    EXPECT_EQ(display.state.text(), "1+1");
}

/// The sentences of a refused paste.
const std::string COMMA =
    "The number on the clipboard was not pasted, as its comma could be a decimal mark.";
const std::string SPACE =
    "The text on the clipboard has a space, which the calculator cannot type.";
const std::string TAB = "The text on the clipboard has a tab, which the calculator cannot type.";
const std::string LINE_BREAK =
    "The text on the clipboard has a line break, which the calculator cannot type.";

std::string untypable(const std::string& character) {
    return "The text on the clipboard has a character the calculator cannot type: \u201C" +
           character + "\u201D.";
}

std::string misplaced(const std::string& character) {
    return "The text on the clipboard has \u201C" + character +
           "\u201D where the calculator cannot type it.";
}

std::string beyond_range(const std::string& number) {
    return "The number \u201C" + number +
           "\u201D on the clipboard is beyond the range of the calculator's numbers.";
}

std::string not_a_number(const std::string& word) {
    return "The text on the clipboard has \u201C" + word +
           "\u201D, which is not a number the calculator can calculate with.";
}

/// The 307 digits of 7.257415615308004e+306 in plain notation.
const std::string LARGE_DOUBLE_DIGITS = "7257415615308004" + std::string(291, '0');

TEST(Paste, TypesTheSameNumberOrChangesNothing) {
    struct Case {
        const char* pasted;
        const char* before;
        std::string display; // or, refused, before
        std::string refusal = {};
    };
    const std::string REFUSED;
    const Case cases[] = {
        {"\u22125", "", "-5"},
        {"5\u20133", "", "5-3"},
        {"3\u00D74", "", "3*4"},
        {"2\u00B73", "", "2*3"},
        {"2\u22193", "", "2*3"},
        {"12\u00F74", "", "12/4"},
        {"8\u22152", "", "8/2"},
        {"1 234 567", "", "1234567"},
        {"1'234.5", "", "1234.5"},
        {"1_000", "", "1000"},
        {"1\u00A0234\u2009567\u202F890", "", "1234567890"},
        {"1,234,567", "", "1234567"},
        {"1,234.5", "", "1234.5"},
        {"12 345,678.5", "", "12345678.5"},
        {"1,234,567+2 000", "", "1234567+2000"},
        {"1,234,567-2,000,000", "", "1234567-2000000"},
        // A space before anything but a group of three ends the number, and is refused.
        {"1,234,567 12", "", REFUSED, SPACE},
        {"\u0661,\u0662\u0663\u0664,\u0665\u0666\u0667", "",
         "\u0661\u0662\u0663\u0664\u0665\u0666\u0667"},
        {"\u0661\u066B\u0665", "", "\u0661.\u0665"},
        {"1.234", "", "1.234"},
        {"+5++6", "", REFUSED, misplaced("+")},
        {"-5", "", "-5"},
        {"+3", "5", "5+3"},
        {"+3", "5+", REFUSED, misplaced("+")},
        {"\u221A9 = x", "1+", REFUSED, SPACE},
        {"1,5", "", REFUSED, COMMA},
        {"1,234", "", REFUSED, COMMA},
        {"1.234,56", "", REFUSED, COMMA},
        {"12,3456", "", REFUSED, COMMA},
        {"1,23,456", "", REFUSED, COMMA},
        {"1 234,5", "", REFUSED, COMMA},
        {"1,234 567", "", REFUSED, COMMA},
        {"1234,567.5", "", REFUSED, COMMA},
        {"1,234.5,6", "", REFUSED, COMMA},
        {".5,5", "", REFUSED, COMMA},
        {"2+1,5", "7", REFUSED, COMMA},
        {"1,234,567+1,5", "", REFUSED, COMMA},
        // What the keys cannot type, or the rule refuses where it stands, is never left out.
        {"3*-4", "", REFUSED, misplaced("-")},
        {"12 34", "", REFUSED, SPACE},
        {"1234 567", "", REFUSED, SPACE},
        {"12\t34", "", REFUSED, TAB},
        {"12\n34", "", REFUSED, LINE_BREAK},
        {"1.5 2.5", "", REFUSED, SPACE},
        {"2(3)", "", REFUSED, untypable("(")},
        {"3x4", "", REFUSED, untypable("x")},
        {"5%", "", REFUSED, untypable("%")},
        {"1, 2", "", REFUSED, untypable(",")},
        {"1\a", "", REFUSED,
         "The text on the clipboard has a character the calculator cannot type: U+0007."},
        {"*3", "2*", REFUSED, misplaced("*")},
        {"+1", "3!", REFUSED, misplaced("+")},
        {".", "", REFUSED, misplaced(".")},
        // White space at the ends and currency signs next to a number go.
        {" \t42\r\n", "", "42"},
        {"$1,234.50", "", "1234.50"},
        {"12 \u20AC", "", "12"},
        {"\u00A3 7+\u00A53", "", "7+3"},
        {"-$5", "", "-5"},
        {"$.5", "", "0.5"},
        {"\u20AC", "", REFUSED, untypable("\u20AC")},
        {"$x", "", REFUSED, untypable("$")},
        // A number in exponent notation is the same double in plain notation.
        {"1e+16", "", "10000000000000000.0"},
        {"1e-05", "", "0.00001"},
        {"1.5e3", "", "1500.0"},
        {"2.5E-1", "", "0.25"},
        {"0e7", "", "0.0"},
        {"7.257415615308004e+306", "", LARGE_DOUBLE_DIGITS + ".0"},
        {"2*1e+16", "", "2*10000000000000000.0"},
        {"1e999", "", REFUSED, beyond_range("1e999")},
        {"1e-999", "", REFUSED, beyond_range("1e-999")},
        {"1e", "", REFUSED, untypable("e")},
        {"inf", "", REFUSED, not_a_number("inf")},
        {"-Infinity", "", REFUSED, not_a_number("Infinity")},
        {"nan", "", REFUSED, not_a_number("nan")},
        {"info", "", REFUSED, untypable("i")},
        // A point with no digit before it gets the zero of its digits' script.
        {".5", "", "0.5"},
        {"2*.5", "", "2*0.5"},
        {"-.5", "", "-0.5"},
        {".5", "2*", "2*0.5"},
        {".5", "3", "3.5"},
        {"\u221A.5", "", "\u221A0.5"},
        {"\uFF0E\uFF15", "", "\uFF10.\uFF15"},
        {"\u066B\u0665", "", "\u0660.\u0665"},
        {".5", "3!", REFUSED, misplaced(".")},
        // Every decimal point of a script whose digits the display takes.
        {"\uFF11\uFF0E\uFF15", "", "\uFF11.\uFF15"},
        {"\u221A9", "", "\u221A9"},
        // Superscript digits are a power.
        {"2\u00B2", "", "2^2"},
        {"2\u00B3\u2074", "", "2^34"},
        {"2\u00B2+3\u00B9\u2070", "", "2^2+3^10"},
        {"\u00B2", "2", "2^2"},
        {"\u00B2", "", REFUSED, misplaced("\u00B2")},
        {"2+\u00B2", "", REFUSED, misplaced("\u00B2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        Display display;
        display.state.set_text(c.before);
        const std::size_t steps_before = display.state.can_undo() ? 1 : 0;
        const PasteResult result = display.state.paste(c.pasted);
        const bool refused = !c.refusal.empty();
        EXPECT_EQ(result.refusal.value_or(""), c.refusal);
        EXPECT_EQ(display.state.text(), refused ? c.before : c.display);
        EXPECT_EQ(display.undo_all(),
                  steps_before + (result.change.kind == DisplayChange::Kind::appended ? 1 : 0));
        EXPECT_EQ(refused, result.change.kind == DisplayChange::Kind::none);
    }
}

TEST(Paste, ANumberInExponentNotationCalculatesAsTheSameDouble) {
    struct Case {
        const char* before;
        const char* pasted;
        const char* result;
    };
    const Case cases[] = {
        {"2*", "1e+16", "2e+16"},
        {"", "7.257415615308004e+306", "7.257415615308004e+306"},
        {"", "1e-05", "1e-05"},
        {"", "1.7976931348623157e308", "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        DisplayState state;
        state.set_text(c.before);
        ASSERT_FALSE(state.paste(c.pasted).refusal);
        if (std::string_view(c.before).empty()) {
            // Times one: a bare number is shown as read, a result as the double it is.
            state.paste("*1");
        }
        state.evaluate();
        EXPECT_EQ(state.text(), c.result);
    }
}

TEST(Paste, SuperscriptsGoOnWithAPowerTypedJustBefore) {
    Display display;
    display.press("2 \u00B3");
    display.state.paste("\u2074");
    EXPECT_EQ(display.state.text(), "2^34");
    display.state.paste("\u00B2+1");
    EXPECT_EQ(display.state.text(), "2^342+1");
    display.press("\u00B2");
    EXPECT_EQ(display.state.text(), "2^342+1^2");
}

// Each step of the reading is linear: a step that went quadratic would take hours here, where
// the whole takes a tenth of a second (seconds under the sanitizers).
TEST(Paste, OnAMegabyteOfNumbersTakesTimeLinearInTheText) {
    std::string pasted;
    for (int i = 0; i < 100'000; ++i) {
        pasted += "1 234+5.6e1-";
    }
    pasted += "7";
    DisplayState state;
    const auto start = std::chrono::steady_clock::now();
    const PasteResult result = state.paste(pasted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(result.refusal);
    EXPECT_EQ(state.text().substr(0, 24), "1234+56.0-1234+56.0-1234");
}

TEST(Paste, OfNothingTypeableIsNoStep) {
    Display display;
    display.press("5");
    const PasteResult result = display.state.paste("abc, def");
    EXPECT_EQ(result.change.kind, DisplayChange::Kind::none);
    EXPECT_NE(result.refusal.value_or(""), COMMA);
    EXPECT_EQ(display.undo_all(), 1U);
}

} // namespace
} // namespace calc
