// Pasted text read as the keys would type the same numbers, or refused with a sentence that says
// why, through the display that types it: the text it leaves, and a paste as one step of undo.
#include "state/display_fixture.hpp"
#include "state/display_state.hpp"
#include "state/locale_decimal_mark.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>
#include <string_view>

namespace calc {
namespace {

/// The sentences of a refused paste.
const std::string COMMA =
    "The number on the clipboard was not pasted, as its comma could be a decimal mark.";
const std::string SPACE =
    "The text on the clipboard has a space, which the calculator cannot type.";
const std::string GROUPS = "The number on the clipboard was not pasted, as its separators do not "
                           "part groups of three digits.";
const std::string DOUBT =
    "The number on the clipboard was not pasted, as its decimal mark is in doubt.";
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
        {"1,234", "", "1234"},
        {"1.234,56", "", "1234.56"},
        {"12,3456", "", REFUSED, COMMA},
        {"1,23,456", "", REFUSED, GROUPS},
        {"1 234,5", "", REFUSED, COMMA},
        {"1,234 567", "", REFUSED, COMMA},
        {"1234,567.5", "", REFUSED, GROUPS},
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

std::string runs_on(const std::string& number) {
    return "The number \u201C" + number +
           "\u201D on the clipboard was not pasted, as written out it would run on from the "
           "number on the display.";
}

/// What a paste leaves: the display's text, or the sentence refusing it.
struct Outcome {
    std::string display;
    std::string refusal = {};
};

Outcome refuses(const std::string& sentence) {
    return {{}, sentence};
}

/// The text decides which mark is a number's decimal mark, the user's locale only where the text
/// cannot; each case is pasted as where decimals are written with a point, then with a comma.
TEST(Paste, ReadsTheDecimalMarkAsTheTextMeansIt) {
    struct Case {
        const char* pasted;
        const char* before;
        Outcome point_locale;
        Outcome comma_locale;
    };
    const Case cases[] = {
        // A point and a comma: the last one is the decimal mark.
        {"1,234.56", "", {"1234.56"}, {"1234.56"}},
        {"1.234,56", "", {"1234.56"}, {"1234.56"}},
        {"12 345,678.5", "", {"12345678.5"}, {"12345678.5"}},
        {"1\u2019234.567,8", "", {"1234567.8"}, {"1234567.8"}},
        {"1234,567.5", "", refuses(GROUPS), refuses(GROUPS)},
        {"1234.567,5", "", refuses(GROUPS), refuses(GROUPS)},
        {"1,234.5,6", "", refuses(COMMA), refuses(COMMA)},
        {"1.234,5.6", "", refuses(DOUBT), refuses(DOUBT)},
        // One kind more than once: groups of three.
        {"1.000.000", "", {"1000000"}, {"1000000"}},
        {"1,000,000", "", {"1000000"}, {"1000000"}},
        {"1.000.000,5", "", {"1000000.5"}, {"1000000.5"}},
        {"1.23.456", "", refuses(GROUPS), refuses(GROUPS)},
        {"1,23,456", "", refuses(GROUPS), refuses(GROUPS)},
        {"1.2.3", "", refuses(GROUPS), refuses(GROUPS)},
        // One mark, once, not before exactly three digits: a decimal mark.
        {"1,5", "", refuses(COMMA), {"1.5"}},
        {"12,50 \u20AC", "", refuses(COMMA), {"12.50"}},
        {"1 234,56", "", refuses(COMMA), {"1234.56"}},
        {"1\u202F234,5", "", refuses(COMMA), {"1234.5"}},
        {"12,3456", "", refuses(COMMA), {"12.3456"}},
        {"2+1,5", "7", refuses(COMMA), {"72+1.5"}},
        {"1,5e3", "", refuses(COMMA), {"1500.0"}},
        {"3.14", "", {"3.14"}, {"3.14"}},
        {"1 234.56", "", {"1234.56"}, {"1234.56"}},
        {"3.1415", "", {"3.1415"}, {"3.1415"}},
        {"\u0661\u066B\u0665", "", {"\u0661.\u0665"}, {"\u0661.\u0665"}},
        // One mark, once, before exactly three digits: the locale decides.
        {"12.500", "", {"12.500"}, {"12500"}},
        {"12,500", "", {"12500"}, {"12.500"}},
        {"1.000 \u20AC", "", {"1.000"}, {"1000"}},
        {"12 345,678", "", {"12345678"}, {"12345.678"}},
        {"1234,567", "", refuses(GROUPS), {"1234.567"}},
        {"1234.567", "", {"1234.567"}, refuses(GROUPS)},
        {"1,234,567+1,234", "", {"1234567+1234"}, {"1234567+1.234"}},
        // A number in exponent notation is never grouped.
        {"1.234e3", "", {"1234.0"}, {"1234.0"}},
        // Digits grouped after a mark leave it in doubt, or end the number at the space.
        {"1,234 567", "", refuses(COMMA), refuses(COMMA)},
        {"1.234 567", "", refuses(DOUBT), refuses(DOUBT)},
        {"1.5 234", "", refuses(SPACE), refuses(SPACE)},
        {"1,234.5 678", "", refuses(SPACE), refuses(SPACE)},
        // A mark after a decimal part.
        {".5,5", "", refuses(COMMA), refuses(COMMA)},
        {".5.5", "", refuses(DOUBT), refuses(DOUBT)},
        // Spaces of every kind separate groups of three in any locale, and nothing else.
        {"1 234 567", "", {"1234567"}, {"1234567"}},
        {"1'234'567,5", "", refuses(COMMA), {"1234567.5"}},
        {"1\u2019234", "", {"1234"}, {"1234"}},
        {"1\u00A0234\u2009567", "", {"1234567"}, {"1234567"}},
        {"12 34", "", refuses(SPACE), refuses(SPACE)},
        {"1234 567", "", refuses(SPACE), refuses(SPACE)},
        // Spaces and tabs next to a mark separate nothing.
        {"2 + 3", "", {"2+3"}, {"2+3"}},
        {"2 \u00D7 3", "", {"2*3"}, {"2*3"}},
        {"10 \u2212 3", "", {"10-3"}, {"10-3"}},
        {"2\t/ \t4", "", {"2/4"}, {"2/4"}},
        {"1 234 + 5,5", "", refuses(COMMA), {"1234+5.5"}},
        {"2 ^ 3 !", "", {"2^3!"}, {"2^3!"}},
        {"\u221A 9", "", {"\u221A9"}, {"\u221A9"}},
        {"- 5", "", {"-5"}, {"-5"}},
        {"12 \u20AC + 3", "", {"12+3"}, {"12+3"}},
        {"2 = 4", "", refuses(SPACE), refuses(SPACE)},
        // A number in exponent notation stands alone or is refused.
        {"5e-3", "2", refuses(runs_on("5e-3")), refuses(runs_on("5e-3"))},
        {"1e+16", "2", refuses(runs_on("1e+16")), refuses(runs_on("1e+16"))},
        {"5e-3", "2.", refuses(runs_on("5e-3")), refuses(runs_on("5e-3"))},
        {".5e1", "2", refuses(runs_on(".5e1")), refuses(runs_on(".5e1"))},
        {"5e-3", "2*", {"2*0.005"}, {"2*0.005"}},
        {"5e-3", "2^", {"2^0.005"}, {"2^0.005"}},
        {"5", "2", {"25"}, {"25"}},
        {"5+1e3", "2", {"25+1000.0"}, {"25+1000.0"}},
    };
    for (const Case& c : cases) {
        for (const bool comma : {false, true}) {
            SCOPED_TRACE(std::string(c.pasted) + (comma ? " (comma locale)" : " (point locale)"));
            const Outcome& expected = comma ? c.comma_locale : c.point_locale;
            DisplayState state;
            state.set_comma_is_decimal_mark(comma);
            state.set_text(c.before);
            const PasteResult result = state.paste(c.pasted);
            EXPECT_EQ(result.refusal.value_or(""), expected.refusal);
            EXPECT_EQ(state.text(), expected.refusal.empty() ? expected.display : c.before);
        }
    }
}

TEST(Paste, ReadsALoneMarkAsAGermanLocaleWritesDecimals) {
    const locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (german == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this system";
    }
    freelocale(german);
    DisplayState state;
    state.set_comma_is_decimal_mark(locale_writes_decimal_comma("de_DE.UTF-8"));
    state.paste("12.500+1,5");
    EXPECT_EQ(state.text(), "12500+1.5");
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
