// Pasted text read as the keys would type the same numbers, or refused with a sentence that says
// why, through the display that types it: the text it leaves, and a paste as one step of undo.
#include "state/display_fixture.hpp"
#include "state/display_state.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace calc {
namespace {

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
        {"2\u22C53", "", "2*3"},
        {"2\u22173", "", "2*3"},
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
