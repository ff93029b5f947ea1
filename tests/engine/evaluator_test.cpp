// Tests of the evaluator: whole evaluations, their failures and the order in which they come,
// the one-pass evaluation held to splitting at the marks, what "=" shows, and texts of a
// million terms.
#include "engine/calc_library.hpp"
#include "engine_test_support.hpp"
#include "split_evaluation.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using calc::ErrorKind;
using engine_test::conversion_message;
using engine_test::expect_arithmetic_failure;
using engine_test::expect_calculation_error;

std::string evaluate(std::string_view text) {
    return engine_test::show(calc::comp_input(text));
}

const std::string ROOT = "\xE2\x88\x9A";

struct Case {
    const char* input;
    const char* display;
};

// Whole evaluations: number kinds, rounding, result text, binding and order of
// evaluation, and the routines through the evaluator.
const Case RESULTS[] = {
    // The two kinds of number.
    {"0!", "1"},
    {"1!", "1.0"},
    {"2^0+2^0", "2"},
    {"2^0-2^0-2^0", "-1"},
    {"2^0-2^0", "0"},
    {"2^0+1", "2.0"},
    {"2^0/2^0", "1.0"},
    {"2", "2.0"},
    {"2^0*3", "3.0"},
    {"0!+0!", "2"},
    {"0!-0!-0!", "-1"},
    {"3^0", "1"},
    {"0^0", "1"},
    {"0C0", "1"},
    {"1C0", "1.0"},
    // Rounding.
    {"7*6", "42.0"},
    {"0.1+0.2", "0.3"},
    {"1/3*3", "0.99999"},
    {"1/64", "0.01562"},
    {"3/64", "0.04688"},
    {"1.234565+0", "1.23456"},
    {"0.100015+0", "0.10002"},
    {"9.999995+0", "10.0"},
    {"1-1.000001", "-0.0"},
    {"1-1.000001+0", "0.0"},
    {"0.000001", "1e-06"},
    {"0.000001+0", "0.0"},
    {"0.00001+0", "1e-05"},
    {"0.0001+0", "0.0001"},
    {"0.123456789", "0.123456789"},
    {"0.123456789+0", "0.12346"},
    // Conversion.
    {"9007199254740993", "9007199254740992.0"},
    {"9999999999999999+0", "1e+16"},
    {"9999999999999998", "9999999999999998.0"},
    {"1e5", "100000.0"},
    {"1E5", "100000.0"},
    {"007", "7.0"},
    {"5.", "5.0"},
    {".5", "0.5"},
    {"1.5e2", "150.0"},
    {"INF", "inf"},
    {"inf", "inf"},
    {"Infinity", "inf"},
    {"nan", "nan"},
    {"NaN", "nan"},
    {"1e400", "inf"},
    {"0.00009999", "9.999e-05"},
    // Special values.
    {"171!", "inf"},
    {"170!", "7.257415615308004e+306"},
    {"inf*0", "nan"},
    {"inf+1", "inf"},
    {"inf-inf", "nan"},
    {"nan+1", "nan"},
    // Binding and order.
    {"8-2-1", "5.0"},
    {"5+3-2", "6.0"},
    {"5-3+2", "4.0"},
    {"8/4/2", "1.0"},
    {"6*2/3", "4.00002"},
    {"2/3*3", "2.00001"},
    {"1/3+1/3+1/3", "0.99999"},
    {"2^3^2", "64.0"},
    {"2^3C2", "8.0"},
    {"5C2^2", "100.0"},
    {"5C2C2", "45.0"},
    {"2+3!", "8.0"},
    {"3!", "6.0"},
    {"!3", "6.0"},
    {"3!!", "6.0"},
    {"1!0", "3628800.0"},
    {"3!1", "8.222838654177924e+33"},
    {"8-2-1+3*2^2", "17.0"},
    {"2^10", "1024.0"},
    // The root mark supplies index 2.
    {"\xE2\x88\x9A"
     "4",
     "2.0"},
    {"\xE2\x88\x9A"
     "2",
     "1.41421"},
    {"\xE2\x88\x9A"
     "4!",
     "4.89898"},
    {"2\xE2\x88\x9A"
     "9",
     "5.38516"},
    {"\xE2\x88\x9A\xE2\x88\x9A"
     "9",
     "3.0"},
    {"\xE2\x88\x9A"
     "0!",
     "1.0"},
    {"\xE2\x88\x9A"
     "inf",
     "inf"},
    {"\xE2\x88\x9A"
     "nan",
     "nan"},
    // comb_num gives the true count.
    {"24C1", "24.0"},
    {"24C2", "276.0"},
    {"25C3", "2300.0"},
    {"100C3", "161700.0"},
    {"200C2", "19900.0"},
    {"171C1", "171.0"},
    {"1/200C2", "5e-05"},
    {"30C15", "155117520.0"},
    {"170C2", "14365.0"},
    {"5C2", "10.0"},
    {"2200C1100", "inf"},
    {"2202C1101", "inf"},
    {"1e300C2", "inf"},
    {"1e300C0", "1.0"},
    {"1029C514", "1.429820686498904e+308"},
    {"1030C515", "inf"},
    // Digits of other scripts, white space inside operands.
    {"\xD9\xA3", "3.0"},                  // Arabic-Indic three
    {"\xDB\xB1\xDB\xB2*2", "24.0"},       // Extended Arabic-Indic 12
    {"\xE0\xA5\xAA\xE0\xA5\xA8", "42.0"}, // Devanagari 42
    {"\xEF\xBC\x95+1", "6.0"},            // fullwidth 5
    {"1 + 2", "3.0"},
    {"1\xC2\xA0+\xE3\x80\x80"
     "2",
     "3.0"}, // no-break space, ideographic space
};

TEST(CompInput, ResultsTable) {
    for (const Case& c : RESULTS) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(evaluate(c.input), c.display);
    }
}

struct FailureCase {
    const char* input;
    ErrorKind kind;
    const char* message;
};

const FailureCase FAILURES[] = {
    // parse_number through the evaluator.
    {"", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"-5", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"5+", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"*5", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"4C", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"5+-2", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"5**2", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"\xE2\x88\x9A", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"!!", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"3+\xE2\x88\x9A", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"-0.0", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"-3.0+1", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"1e+16", ErrorKind::ValueError, "could not convert string to float: '1e'"},
    {"1e+16*2", ErrorKind::ValueError, "could not convert string to float: '1e'"},
    {"1e+16+1", ErrorKind::ValueError, "could not convert string to float: '1e'"},
    {"1e-05*2", ErrorKind::ValueError, "could not convert string to float: '1e'"},
    {"1.5e+16", ErrorKind::ValueError, "could not convert string to float: '1.5e'"},
    {"1.2.3+1", ErrorKind::ValueError, "could not convert string to float: '1.2.3'"},
    {"5.5.5", ErrorKind::ValueError, "could not convert string to float: '5.5.5'"},
    {".", ErrorKind::ValueError, "could not convert string to float: '.'"},
    {"\xC2\xB2", ErrorKind::ValueError, "could not convert string to float: '\xC2\xB2'"},
    {"1_000", ErrorKind::ValueError, "could not convert string to float: '1_000'"},
    // Invalid UTF-8 is a ValueError whose message is valid UTF-8.
    {"1\xFF", ErrorKind::ValueError, "could not convert string to float: '1\xEF\xBF\xBD'"},
    {"\xE2\x88", ErrorKind::ValueError, "could not convert string to float: '\xEF\xBF\xBD'"},
    {"\xC0\xB1", ErrorKind::ValueError,
     "could not convert string to float: '\xEF\xBF\xBD\xEF\xBF\xBD'"},
    {"\xED\xA0\x80", ErrorKind::ValueError,
     "could not convert string to float: '\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD'"},
    // Regression (fuzzer F1): removing a unary mark must not join stray bytes
    // into a valid digit (E0 A5 + AA is U+096A, D9 + A3 is U+0663).
    {"\xE0\xA5!\xAA", ErrorKind::ValueError,
     "could not convert string to float: '\xEF\xBF\xBD\xEF\xBF\xBD'"},
    {"\xD9\xE2\x88\x9A\xA3", ErrorKind::ValueError,
     "could not convert string to float: '\xEF\xBF\xBD\xEF\xBF\xBD'"},
    {"!\xE0\xA5!\xAA"
     "0!",
     ErrorKind::ValueError,
     "could not convert string to float: '\xEF\xBF\xBD\xEF\xBF\xBD"
     "0'"},
    {"1/0+\xFF", ErrorKind::AssertionError, "Cannot be divided by zero"}, // order kept
    // Routine failures through the evaluator.
    {"5/0", ErrorKind::AssertionError, "Cannot be divided by zero"},
    {"2.5!", ErrorKind::TypeError, ""},
    {"3!.5", ErrorKind::TypeError, ""},
    {"2C5", ErrorKind::ValueError, "Numbers aren't positive or n is less than k"},
    {"1.5C1", ErrorKind::TypeError, ""},
    {"2C1.5", ErrorKind::TypeError, ""},
    {"2^0.5", ErrorKind::AssertionError, "It's not an integer or exponent is negative"},
    {"nan!", ErrorKind::ValueError, "cannot convert float NaN to integer"},
    {"2^nan", ErrorKind::ValueError, "cannot convert float NaN to integer"},
    // Order of failures: left part completely, then right part, then routine.
    {"1/0+", ErrorKind::AssertionError, "Cannot be divided by zero"},
    {"+1/0", ErrorKind::ValueError, "could not convert string to float: ''"},
    {"2.5!+1/0", ErrorKind::TypeError, ""},
    {"1/0+2.5!", ErrorKind::AssertionError, "Cannot be divided by zero"},
    {"0C1/0", ErrorKind::ValueError, "Numbers aren't positive or n is less than k"},
    {"1.2.3+1/0", ErrorKind::ValueError, "could not convert string to float: '1.2.3'"},
};

TEST(CompInput, FailuresTable) {
    for (const FailureCase& c : FAILURES) {
        SCOPED_TRACE(c.input);
        expect_calculation_error([&] { calc::comp_input(c.input); }, c.kind, c.message);
    }
}

// A NUL byte typed into an operand is part of the quoted operand, so the message must not
// end there as a C string would.
TEST(CompInput, MessageKeepsNulBytes) {
    using namespace std::string_literals;
    expect_calculation_error([] { calc::comp_input("1+\0+2"s); }, ErrorKind::ValueError,
                             conversion_message("\0"s));
    expect_calculation_error([] { calc::comp_input("2*7\0"s); }, ErrorKind::ValueError,
                             conversion_message("7\0"s));
}

TEST(CompInput, ArithmeticFailures) {
    for (const char* input :
         {"10^400", "2^171!", "2C171!", "inf!", "2^200C2", "2^inf", "2^1024", "171!C2"}) {
        SCOPED_TRACE(input);
        expect_arithmetic_failure([&] { calc::comp_input(input); });
    }
}

// comp_input evaluates in one pass by precedence instead of splitting; on random texts of
// all marks, exact integers ("0!", "2^0") and failures among them, it must end exactly as the
// splits do: the same value and kind, or the same first failure.
TEST(CompInput, OnePassMatchesSplitting) {
    const std::string tokens[] = {"0",   "1",  "2",   "3",   "5", "9", ".",  "0.5", "1.5",
                                  "+",   "-",  "*",   "/",   "^", "C", "!",  ROOT,  "inf",
                                  "nan", "64", "171", "1e5", "e", " ", "0!", "2^0"};
    std::mt19937_64 random(23);
    for (int i = 0; i < 200'000; ++i) {
        std::string text;
        for (int n = static_cast<int>(random() % 13); n > 0; --n) {
            text += tokens[random() % std::size(tokens)];
        }
        ASSERT_EQ(calc::evaluate_display_text(text).text,
                  calc::evaluate_display_text(text, calc::reference::split_evaluation).text)
            << text;
    }
}

// What "=" shows, in the window and in calc-eval alike: the text of the result or of the
// failure, of the expression without its outer white space, and which failure it was.
TEST(EvaluateDisplayText, ShowsTheResultOrTheFailureOfTheStrippedText) {
    enum class Ends { result, error, failure };
    struct Case {
        const char* text;
        const char* expression;
        const char* shown;
        Ends ends;
    };
    const Case cases[] = {
        {" 7*6\u2003", "7*6", "42.0", Ends::result},
        {"0!", "0!", "1", Ends::result},
        {"5/0", "5/0", "AssertionError: Cannot be divided by zero", Ends::error},
        {"\t2.5!", "2.5!", "TypeError: ", Ends::error},
        {"  ", "", "ValueError: could not convert string to float: ''", Ends::error},
        {"2^1024 ", "2^1024", "ArithmeticFailure: result out of double range", Ends::failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const calc::EvaluationOutcome outcome = calc::evaluate_display_text(c.text);
        EXPECT_EQ(outcome.expression, c.expression);
        EXPECT_EQ(outcome.text, c.shown);
        EXPECT_EQ(outcome.error.has_value(), c.ends == Ends::error);
        EXPECT_EQ(outcome.failure.has_value(), c.ends == Ends::failure);
        if (outcome.error) {
            EXPECT_EQ(outcome.error->display_text(), outcome.text);
        }
    }
}

// The evaluator holds at most one waiting operation per mark: a text of a million terms
// neither overflows the stack nor takes quadratic time, also when the marks climb the
// precedence over and over so that all six wait at once.
TEST(CompInput, MillionTerms) {
    std::string ones;
    std::string chain;
    std::string mixed;
    const char* const operands[] = {"1.25", "0.5", "3.75", "2.5"};
    const char marks[] = "+-*/";
    std::mt19937 random(42);
    for (int i = 0; i < 1000000; ++i) {
        ones += i ? "+1" : "1";
        chain += i ? (i % 2 ? "*1.5" : "/1.5") : "1.5";
        mixed += operands[random() % 4];
        mixed += marks[random() % 4];
    }
    mixed += "1";
    EXPECT_EQ(evaluate(ones), "1000000.0");
    EXPECT_EQ(evaluate(chain), "2.25"); // 1.5 * (1.5/1.5) * ... * 1.5
    EXPECT_NO_THROW(calc::comp_input(mixed));
    EXPECT_EQ(evaluate(std::string(1000000, '!') + "3"), "6.0");
    std::string staircase = "1";
    for (int i = 0; i < 1000000; ++i) {
        staircase += "+-*/^C"[i % 6];
        staircase += '1';
    }
    EXPECT_EQ(evaluate(staircase), "1.0"); // 1 + (1 - 1*(1/(1^(1C1)))) + ...
    std::string roots;
    for (int i = 0; i < 1000000; ++i) {
        roots += ROOT;
    }
    EXPECT_EQ(evaluate(roots + "4"), "2.0");
    expect_calculation_error([] { calc::comp_input(std::string(999999, '+')); },
                             ErrorKind::ValueError, conversion_message(""));
}

} // namespace
