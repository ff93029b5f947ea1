// Tests of the arithmetic engine: results, failures and their order, and the
// routines' edge values, combinations counted exactly. Doubles are compared through
// their display text or their bits, so -0.0 and 0.0 differ.
#include "engine/calc_library.hpp"
#include "split_evaluation.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using calc::ArithmeticFailure;
using calc::CalculationError;
using calc::ErrorKind;
using calc::Number;

constexpr double INF = std::numeric_limits<double>::infinity();
// Unequal to itself, so the tests recognise it by its display text or by std::isnan, never by ==.
const double NaN = std::numeric_limits<double>::quiet_NaN();

double bits_to_double(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// The text tells the kind as well as the value: an exact number shows as "2", the double of the
// same value as "2.0". A comparison of these texts therefore also catches a result of the wrong
// kind.
std::string show(const Number& value) {
    return calc::format_result(value);
}

// For inputs that must succeed: an exception from comp_input passes through here and GoogleTest
// reports it as a failure of the running test.
std::string evaluate(std::string_view text) {
    return show(calc::comp_input(text));
}

/// Checks that action throws a CalculationError of this kind and message.
void expect_calculation_error(const std::function<void()>& action, ErrorKind kind,
                              const std::string& message) {
    // ADD_FAILURE records and goes on, so a missing exception is reported from inside the try
    // block without reaching the handlers. An exception of a third type is not caught here and
    // ends the test as failed.
    try {
        action();
        ADD_FAILURE() << "no failure, expected " << calc::kind_name(kind) << ": " << message;
    } catch (const CalculationError& error) {
        // Kinds are compared by name so that a mismatch prints readable words instead of
        // enumerator numbers.
        EXPECT_EQ(calc::kind_name(error.kind()), calc::kind_name(kind));
        EXPECT_EQ(error.message(), message);
        // The separator stays even when the message is empty: a TypeError without words displays
        // as "TypeError: ", with the space at its end.
        EXPECT_EQ(error.display_text(), std::string(calc::kind_name(kind)) + ": " + message);
    } catch (const ArithmeticFailure& failure) {
        ADD_FAILURE() << "ArithmeticFailure " << failure.what();
    }
}

// Checks the type alone, not the wording; the empty handler is the passing path. The two failure
// types are kept apart because a CalculationError here would mean the input was refused by a rule,
// not by the range of doubles.
void expect_arithmetic_failure(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected ArithmeticFailure";
    } catch (const ArithmeticFailure&) {
    } catch (const CalculationError& error) {
        ADD_FAILURE() << "CalculationError " << error.display_text();
    }
}

// Built with std::string, so an operand holding NUL bytes is quoted whole. Callers pass the
// operand as it appears in the message, with invalid UTF-8 already replaced.
std::string conversion_message(const std::string& operand) {
    return "could not convert string to float: '" + operand + "'";
}

const std::string NAN_MESSAGE = "cannot convert float NaN to integer";
const std::string COMB_MESSAGE = "Numbers aren't positive or n is less than k";
const std::string POWER_MESSAGE = "It's not an integer or exponent is negative";
// The root mark U+221A as its three UTF-8 bytes, so code that walks the text byte by byte must not
// take it for three marks.
const std::string ROOT = "\xE2\x88\x9A";

// Both fields are C strings, so an input with a NUL byte would be cut short here; such inputs have
// a test of their own below.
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

// The table fixes the binding from loosest to tightest as + - * / ^ C, each joining from the left.
// "6*2/3" shows that division goes before multiplication and that each step is rounded: 2/3
// becomes 0.66667, and 6 times that is 4.00002. Likewise "5C2^2" is 10 squared, 100.0, while
// "2^3C2" is 2 to the power 3, 8.0.
TEST(CompInput, ResultsTable) {
    // A unary mark is taken out of its operand wherever it stands, and the remaining digits join:
    // "1!0" is the factorial of 10, 3628800.0. Repeating it changes nothing, so "3!!" is 6.0. With
    // both marks the factorial comes before the root: the root of "4!" is that of 24, 4.89898.
    for (const Case& c : RESULTS) {
        SCOPED_TRACE(c.input);
        // A lone operand is not rounded, the result of an operation is: "0.000001" shows as 1e-06,
        // but with "+0" added it becomes 0.0. The sign of a zero also survives a rounding, as
        // "1-1.000001" gives -0.0.
        EXPECT_EQ(evaluate(c.input), c.display);
    }
}

// message is the part after the kind's name, and is empty for the failures that carry no words.
struct FailureCase {
    const char* input;
    ErrorKind kind;
    const char* message;
};

// In an expression + and - are operations between two operands, never signs. So "-5" fails on the
// empty operand before its mark, and "1e+16" on its left operand "1e", although parse_number
// itself reads both "-5" and "1e+5".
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

// Where several parts of an input are bad, the expected failure is the one met first. "0C1/0"
// splits at the division, and its left side 0C1 fails for n less than k before the zero divisor is
// looked at; "+1/0" fails on the empty left operand.
TEST(CompInput, FailuresTable) {
    for (const FailureCase& c : FAILURES) {
        SCOPED_TRACE(c.input);
        // The callable runs inside the helper before this iteration ends, so capturing the loop's
        // reference is enough.
        expect_calculation_error([&] { calc::comp_input(c.input); }, c.kind, c.message);
    }
}

// A NUL byte typed into an operand is part of the quoted operand, so the message must not
// end there as a C string would.
TEST(CompInput, MessageKeepsNulBytes) {
    using namespace std::string_literals;
    // The s suffix keeps the length of the literal; without it the text would end at the NUL and
    // be "1+", whose failing operand is empty. Here the operand between the two pluses is the
    // single NUL byte.
    expect_calculation_error([] { calc::comp_input("1+\0+2"s); }, ErrorKind::ValueError,
                             conversion_message("\0"s));
    // A NUL at the end of an operand is not white space: it is neither stripped nor ignored, and
    // "7" followed by it is no number.
    expect_calculation_error([] { calc::comp_input("2*7\0"s); }, ErrorKind::ValueError,
                             conversion_message("7\0"s));
}

// An infinite value is a valid result but not a valid integer argument. "171!" alone shows inf,
// while "2^171!", "2C171!" and "171!C2" hand that infinity to a routine that needs an integer, and
// fail. "2^1024" and "2^200C2", which is 2 to the power 19900, fail because a power of finite
// operands leaves the range of doubles.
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
    // Tokens rather than single characters, so that a good share of the texts evaluates. "e", "."
    // and the blank make malformed operands, and "171" before "!" leads to infinity.
    const std::string tokens[] = {"0",   "1",  "2",   "3",   "5", "9", ".",  "0.5", "1.5",
                                  "+",   "-",  "*",   "/",   "^", "C", "!",  ROOT,  "inf",
                                  "nan", "64", "171", "1e5", "e", " ", "0!", "2^0"};
    // The seed is fixed and the generator's output is laid down by the C++ standard, so every run
    // tries the same texts and a mismatch can be reproduced.
    std::mt19937_64 random(23);
    for (int i = 0; i < 200'000; ++i) {
        std::string text;
        // Between 0 and 12 tokens; with none the text is empty, which both evaluators must refuse
        // alike. The count is drawn once, in the loop's initialiser.
        for (int n = static_cast<int>(random() % 13); n > 0; --n) {
            text += tokens[random() % std::size(tokens)];
        }
        // The shown text carries the value, its kind and any failure, so one comparison covers all
        // three. ASSERT stops at the first mismatch instead of reporting up to 200,000 of them.
        ASSERT_EQ(calc::evaluate_display_text(text).text,
                  calc::evaluate_display_text(text, calc::reference::split_evaluation).text)
            << text;
    }
}

// What "=" shows, in the window and in calc-eval alike: the text of the result or of the
// failure, of the expression without its outer white space, and which failure it was.
TEST(EvaluateDisplayText, ShowsTheResultOrTheFailureOfTheStrippedText) {
    // A CalculationError and an ArithmeticFailure are stored in separate optionals, so an outcome
    // is one of three: neither set, error set, or failure set.
    enum class Ends { result, error, failure };
    struct Case {
        const char* text;
        const char* expression;
        const char* shown;
        Ends ends;
    };
    // The texts carry a space, a tab or an em space at an end, to show that stripping knows
    // Unicode white space. A text of blanks alone becomes the empty expression and fails as one.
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
        // Both optionals are checked for each case, so one that is set in addition to the expected
        // one is noticed too.
        EXPECT_EQ(outcome.error.has_value(), c.ends == Ends::error);
        EXPECT_EQ(outcome.failure.has_value(), c.ends == Ends::failure);
        // The outcome's text must be the error's own display text, so that a caller may use
        // either.
        if (outcome.error) {
            EXPECT_EQ(outcome.error->display_text(), outcome.text);
        }
    }
}

// The evaluator holds at most one waiting operation per mark: a text of a million terms
// neither overflows the stack nor takes quadratic time, also when the marks climb the
// precedence over and over so that all six wait at once.
TEST(CompInput, MillionTerms) {
    // Each string aims at a different load: one mark throughout, two marks in turn, and random
    // marks with operands of several values.
    std::string ones;
    std::string chain;
    std::string mixed;
    const char* const operands[] = {"1.25", "0.5", "3.75", "2.5"};
    const char marks[] = "+-*/";
    std::mt19937 random(42);
    for (int i = 0; i < 1000000; ++i) {
        ones += i ? "+1" : "1";
        // Division binds tighter than multiplication, so the chain groups as
        // 1.5*(1.5/1.5)*(1.5/1.5) and so on. The last index, 999999, is odd and adds "*1.5", which
        // leaves 1.5 times 1.5.
        chain += i ? (i % 2 ? "*1.5" : "/1.5") : "1.5";
        mixed += operands[random() % 4];
        // The index stops at 3, before the string's terminating NUL. Among these four marks
        // division binds tightest, so each divisor is a single literal from operands, none of
        // which is zero; that is why the text can be expected not to throw.
        mixed += marks[random() % 4];
    }
    // The loop ends on a mark; without this operand the text would fail on an empty one.
    mixed += "1";
    EXPECT_EQ(evaluate(ones), "1000000.0");
    EXPECT_EQ(evaluate(chain), "2.25"); // 1.5 * (1.5/1.5) * ... * 1.5
    EXPECT_NO_THROW(calc::comp_input(mixed));
    // A million factorial marks on one operand count as one, so this is the factorial of 3, and
    // the marks must not cost a pass each.
    EXPECT_EQ(evaluate(std::string(1000000, '!') + "3"), "6.0");
    std::string staircase = "1";
    for (int i = 0; i < 1000000; ++i) {
        // Each mark of the six binds tighter than the one before, so no operation can be carried
        // out until the next "+" arrives. That fills all the places for waiting operations, again
        // and again.
        staircase += "+-*/^C"[i % 6];
        staircase += '1';
    }
    EXPECT_EQ(evaluate(staircase), "1.0"); // 1 + (1 - 1*(1/(1^(1C1)))) + ...
    std::string roots;
    for (int i = 0; i < 1000000; ++i) {
        roots += ROOT;
    }
    // The roots collapse into one, as the factorial marks do: the result is the root of 4.
    EXPECT_EQ(evaluate(roots + "4"), "2.0");
    // Every operand is empty; the first one must already end the evaluation with the usual
    // message.
    expect_calculation_error([] { calc::comp_input(std::string(999999, '+')); },
                             ErrorKind::ValueError, conversion_message(""));
}

// ------------------------------------------------------- numbers and text ----

TEST(FormatResult, Table) {
    // A double shows the fewest digits that read back to the same value. It is written out from
    // 0.0001 up to below 1e16 and with an exponent of at least two digits outside that range:
    // 0.00009999 is 9.999e-05, and 1e16 is 1e+16. Exact numbers show every digit at any size. A
    // NaN shows no sign, a zero does.
    const std::pair<Number, const char*> cases[] = {
        {Number::exact(1), "1"},
        {Number::exact(0), "0"},
        {Number::exact(-1), "-1"},
        {Number::exact(mpz_class("123456789012345678901234567890")),
         "123456789012345678901234567890"},
        {1.0, "1.0"},
        {42.0, "42.0"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1.23456789012345678e17, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.0001, "0.0001"},
        {0.00011, "0.00011"},
        {0.00009999, "9.999e-05"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {-1.5e-7, "-1.5e-07"},
        {bits_to_double(1), "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {INF, "inf"},
        {-INF, "-inf"},
        {NaN, "nan"},
        {-NaN, "nan"},
        {123.456, "123.456"},
        {-2.0, "-2.0"},
        {1e-100, "1e-100"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(show(value), text);
    }
}

TEST(RoundResult, TiesAndSigns) {
    // 1/64 is 0.015625 and 3/64 is 0.046875, both exact ties, and they go to the even last digit:
    // 0.01562 and 0.04688. The decimals 1.234565 and 0.100015 only look like ties: their doubles
    // lie slightly below and slightly above the midpoint, which decides the direction.
    const std::pair<double, const char*> cases[] = {
        {1.0 / 64, "0.01562"},
        {3.0 / 64, "0.04688"},
        {1.234565, "1.23456"},
        {0.100015, "0.10002"},
        {9.999995, "10.0"},
        {-0.000001, "-0.0"},
        {0.000001, "0.0"},
        {0.000005, "1e-05"},
        {-1.0 / 64, "-0.01562"},
        {0x1p52 + 0.5, "4503599627370496.0"},
        {0x1p51 + 0.5, "2251799813685248.5"},
        {-0.0, "-0.0"},
        {bits_to_double(1), "0.0"},
        {123456.789012, "123456.78901"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(show(calc::round_result(value)), text);
    }
    // Checked by the sign bit because -0.0 == 0.0: the smallest negative double rounds to zero but
    // must keep its sign.
    EXPECT_TRUE(std::signbit(calc::round_result(-bits_to_double(1)).double_value()));
    // An exact number is already an integer and must come back exact, not turned into a double;
    // infinities and NaN pass through unchanged.
    EXPECT_TRUE(calc::round_result(Number::exact(7)).is_exact());
    EXPECT_EQ(show(calc::round_result(INF)), "inf");
    EXPECT_EQ(show(calc::round_result(NaN)), "nan");
}

/// Holds round_result's scaled rounding to its decimal conversion, bit for bit, on each value
/// and on both neighbours; reports the first disagreement and how many there were.
void expect_roundings_agree(const std::vector<double>& values) {
    // Disagreements are counted and reported once at the end, since the callers pass up to a
    // million values.
    std::size_t disagreements = 0;
    double first = 0.0;
    for (const double value : values) {
        // nextafter moves by a single representable step, which puts x just off a tie or a
        // midpoint, where a rounding error in the scaled product would show first.
        for (const double x : {std::nextafter(value, -INF), value, std::nextafter(value, INF)}) {
            const std::optional<double> scaled = calc::round_by_scaling(x);
            // An empty answer counts as a disagreement, so callers must keep their values below
            // SCALED_LIMIT. The bits are compared because == would accept 0.0 for -0.0.
            if (!scaled || std::bit_cast<std::uint64_t>(*scaled) !=
                               std::bit_cast<std::uint64_t>(calc::round_by_conversion(x))) {
                // Keeps the x of the first disagreement while the counter goes on.
                first = disagreements++ == 0 ? x : first;
            }
        }
    }
    // Hexadecimal notation shows the double exactly, so it can be pasted back as a test value.
    EXPECT_EQ(disagreements, 0u) << "first at " << std::hexfloat << first;
}

// Below this magnitude x * 10^5 stays under 2^51 and the scaled rounding must answer.
constexpr double SCALED_LIMIT = 0x1p51 / 1e5;

// Random significands at every binary exponent the scaled rounding covers, subnormals
// included, with both signs.
TEST(RoundResult, ScalingMatchesConversionAcrossMagnitudes) {
    std::mt19937_64 random(11);
    std::vector<double> values;
    for (int i = 0; i < 1'000'000; ++i) {
        // Mostly the exponents where five places matter, a quarter anywhere down to 2^-1074.
        const int exponent = random() % 4 == 0 ? -1074 + static_cast<int>(random() % (1074 + 36))
                                               : -30 + static_cast<int>(random() % 66);
        // The top 53 bits of the draw become a fraction in [0, 1). Adding 0.5 and scaling by
        // exponent + 1 puts x between 2^exponent and three times that, which near -1074 gives
        // subnormals.
        double x =
            std::ldexp(std::ldexp(static_cast<double>(random() >> 11), -53) + 0.5, exponent + 1);
        // Exponents reach 35, and 2^35 is about 3.4e10, above the limit of about 2.25e10. The
        // remainder brings such values back below it and leaves smaller ones unchanged.
        x = std::fmod(x, SCALED_LIMIT);
        values.push_back(random() % 2 ? -x : x);
    }
    expect_roundings_agree(values);
}

// The only doubles exactly halfway between two multiples of 0.00001 are the odd multiples of
// 1/64 (x * 10^5 = m + 1/2 needs 5^5 to divide 2m + 1): ties to even, and their neighbours
// just off the tie.
TEST(RoundResult, ScalingMatchesConversionOnTrueTies) {
    std::mt19937_64 random(13);
    std::vector<double> values;
    for (std::int64_t odd = 1; odd < 200'000; odd += 2) {
        // Division by 64 is exact in binary, so these are true ties: 1/64 times 10^5 is 1562.5,
        // halfway between 1562 and 1563.
        values.push_back(static_cast<double>(odd) / 64);
        values.push_back(-static_cast<double>(odd) / 64);
    }
    // SCALED_LIMIT * 64 truncates to 1441151880758, an even number. The remainder is at most
    // 1441151880757, and setting the lowest bit cannot raise it further, so every value stays
    // below the limit.
    const auto largest_odd = static_cast<std::uint64_t>(SCALED_LIMIT * 64);
    for (int i = 0; i < 500'000; ++i) {
        values.push_back(static_cast<double>((random() % largest_odd) | 1) / 64);
    }
    expect_roundings_agree(values);
}

// The doubles nearest the midpoints (k + 1/2) * 10^-5, which lie a hair above or below them,
// and their neighbours: where the scaled product lands on a half-integer without being one.
TEST(RoundResult, ScalingMatchesConversionAroundMidpoints) {
    std::mt19937_64 random(17);
    std::vector<double> values;
    // The midpoint is read from decimal text because from_chars gives the nearest double in one
    // rounding; computing (k + 0.5) * 1e-5 would round more than once and could miss it. For k =
    // 1562 the text is "1562.5e-5", which happens to be the true tie 1/64.
    const auto midpoint = [](std::uint64_t k) {
        const std::string text = std::to_string(k) + ".5e-5";
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    for (std::uint64_t k = 0; k < 200'000; ++k) {
        values.push_back(midpoint(k));
    }
    // One less than the limit's own multiple, so that the midpoint above k and its upper neighbour
    // still lie under SCALED_LIMIT.
    const auto largest_k = static_cast<std::uint64_t>(SCALED_LIMIT * 1e5) - 1;
    for (int i = 0; i < 300'000; ++i) {
        values.push_back(midpoint(random() % largest_k));
    }
    expect_roundings_agree(values);
}

TEST(RoundResult, ScalingLeavesLargeProductsToConversion) {
    // The limit itself is excluded: the double just below it still gets an answer, the limit gets
    // none. The third check shows that the magnitude counts, not the signed value.
    EXPECT_TRUE(calc::round_by_scaling(std::nextafter(SCALED_LIMIT, 0.0)).has_value());
    EXPECT_FALSE(calc::round_by_scaling(SCALED_LIMIT).has_value());
    EXPECT_FALSE(calc::round_by_scaling(-1e15).has_value());
}

TEST(ParseNumber, AcceptedGrammar) {
    // Signs are accepted before the number and after the exponent mark, white space around it, and
    // digits of other scripts. The smallest double is about 4.94e-324, so "2.5e-324", a little
    // over half of it, rounds up to it, while "1e-400" becomes zero.
    const std::pair<const char*, double> cases[] = {
        {"5", 5.0},
        {"007", 7.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e5", 1e5},
        {"1E5", 1e5},
        {"1.5e2", 150.0},
        {"INF", INF},
        {"+5", 5.0},
        {"-5", -5.0},
        {"1e+5", 1e5},
        {"1e-5", 1e-5},
        {" 5 ", 5.0},
        {"\t5\n", 5.0},
        {"-inf", -INF},
        {"iNfInItY", INF},
        {"4.9e-324", bits_to_double(1)},
        {"2.5e-324", bits_to_double(1)},
        {"1e-400", 0.0},
        {"9007199254740993", 9007199254740992.0},
        {"\xE2\x80\x83"
         "5\xE2\x80\xA8",
         5.0}, // em space, line separator
        {"\xD9\xA3.\xD9\xA5", 3.5},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        // Comparing bits demands the correctly rounded double and tells the zeros apart. NaN is
        // tested separately below, since its bits are not fixed by its text.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(calc::parse_number(text)),
                  std::bit_cast<std::uint64_t>(value));
    }
    EXPECT_TRUE(std::isnan(calc::parse_number("nan")));
    EXPECT_TRUE(std::isnan(calc::parse_number("-NAN")));
    // A minus must survive even when the value is zero, whether written as zero or too small for a
    // double.
    EXPECT_TRUE(std::signbit(calc::parse_number("-0")));
    EXPECT_TRUE(std::signbit(calc::parse_number("-1e-400")));
    EXPECT_EQ(calc::parse_number("-1e400"), -INF);
    // This is 10^309, past the largest double: a long plain numeral overflows to infinity just as
    // an exponent does, without a failure.
    EXPECT_EQ(calc::parse_number("1" + std::string(309, '0')), INF);
    // The digit stands at 10^-401 and the exponent lifts it by 10^400, which gives 0.1. Reading
    // the fraction first and scaling afterwards would already have lost it to zero.
    EXPECT_EQ(calc::parse_number("0." + std::string(400, '0') + "1e400"), 0.1);
}

// parse_number reads short plain numerals by Clinger's fast path; it must
// agree bit for bit with the correctly rounded std::from_chars.
TEST(ParseNumber, ShortNumeralFastPathMatchesFromChars) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 300000; ++i) {
        // Up to 16 digits reach both sides of 2^53 = 9007199254740992, beyond which not every
        // integer is a double and the short way no longer suffices.
        const int digits = 1 + static_cast<int>(random() % 16);
        std::string text;
        for (int d = 0; d < digits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 != 0) {
            // The point may land before the first digit or after the last; ".5" and "5." are
            // numbers to both readers.
            text.insert(random() % (text.size() + 1), 1, '.');
        }
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(calc::parse_number(text)),
                  std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

TEST(ParseNumber, RefusedGrammar) {
    // No hexadecimal, no digit separators, no NaN payload and no decimal comma. Superscript two
    // and the Roman numeral one are not decimal digits, and the zero width space is not white
    // space, so it makes the "1" before it invalid.
    for (const char* text : {"",
                             ".",
                             "1.2.3",
                             "1e",
                             "1.5e",
                             "e5",
                             "1e+",
                             "infin",
                             "++5",
                             "+-5",
                             "5 5",
                             "0x10",
                             "1_0",
                             "nan(1)",
                             "infinit",
                             " ",
                             "\xC2\xB2",
                             "\xE2\x85\xA0",
                             "1\xE2\x80\x8B",
                             "1,5",
                             "\xFF",
                             "\xF0\x9F\x98"}) {
        SCOPED_TRACE(text);
        // Refused text is quoted as it came, the single blank included. The two inputs of invalid
        // UTF-8 are the exceptions: each is quoted as one U+FFFD, the lone byte as well as the
        // three bytes of a character that breaks off.
        expect_calculation_error([&] { calc::parse_number(text); }, ErrorKind::ValueError,
                                 conversion_message(text[0] == '\xFF'   ? "\xEF\xBF\xBD"
                                                    : text[0] == '\xF0' ? "\xEF\xBF\xBD"
                                                                        : text));
    }
}

TEST(StripWhiteSpace, UnicodeAndInvalid) {
    EXPECT_EQ(calc::strip_white_space("  1+2\t\r\n"), "1+2");
    EXPECT_EQ(calc::strip_white_space("\xE3\x80\x80"
                                      "1\xC2\xA0"),
              "1");
    // A no-break space is the two bytes C2 A0. The byte A0 alone is invalid UTF-8, not white
    // space, and must stay; a test of single bytes would strip it.
    EXPECT_EQ(calc::strip_white_space("\xA0"
                                      "1\xA0"),
              "\xA0"
              "1\xA0");
    // A lead byte with nothing after it is kept, and decoding it must not read past the end of the
    // text.
    EXPECT_EQ(calc::strip_white_space("\xC2"), "\xC2");
    // White space goes, but the bytes of the root mark between the blanks stay whole.
    EXPECT_EQ(calc::strip_white_space(" \xE2\x88\x9A "), "\xE2\x88\x9A");
    EXPECT_EQ(calc::strip_white_space(""), "");
    EXPECT_EQ(calc::strip_white_space("   "), "");
}

TEST(Number, ComparisonsAcrossKinds) {
    // Kinds do not matter to a comparison, values do, and the two zeros are equal. With NaN each
    // of the comparisons is false, so code must not conclude "greater or equal" from a false
    // "less".
    EXPECT_TRUE(Number::exact(1) == Number(1.0));
    EXPECT_TRUE(Number::exact(0) == Number(-0.0));
    EXPECT_TRUE(Number(0.0) == Number(-0.0));
    EXPECT_FALSE(Number(NaN) == Number(NaN));
    EXPECT_FALSE(Number(NaN) < Number::exact(0));
    EXPECT_FALSE(Number(NaN) > Number::exact(0));
    // 10^400 lies between the largest double and infinity. Converted to a double first it would
    // become infinity and compare equal, so the integer itself has to be compared.
    EXPECT_TRUE(Number::exact(mpz_class("1" + std::string(400, '0'))) < Number(INF));
    EXPECT_TRUE(Number::exact(mpz_class("1" + std::string(400, '0'))) > Number(1e308));
    // 2^53 + 1 is not equal to the double 2^53, although it converts to it.
    EXPECT_FALSE(Number::exact(mpz_class("9007199254740993")) == Number(0x1p53));
}

TEST(Number, ExactToDoubleRoundsToNearest) {
    // 2^53 + 1 is a tie: to even, 2^53. 2^53 + 3 is a tie: to even, 2^53 + 4.
    EXPECT_EQ(Number::exact(mpz_class("9007199254740993")).to_double(), 0x1p53);
    // Doubles of this size are 2 apart, so 2^53 + 3 lies midway between 2^53 + 2 and 2^53 + 4, and
    // the latter has the even significand.
    EXPECT_EQ(Number::exact(mpz_class("9007199254740995")).to_double(), 0x1p53 + 4);
    // Just above the tie rounds up (mpz_get_d would truncate).
    EXPECT_EQ(Number::exact(mpz_class("18014398509481987")).to_double(), 0x1p54 + 4);
    // Too large an integer converts to an infinity of its own sign; to_double does not throw.
    EXPECT_EQ(Number::exact(mpz_class("1" + std::string(400, '0'))).to_double(), INF);
    EXPECT_EQ(Number::exact(-mpz_class("1" + std::string(400, '0'))).to_double(), -INF);
}

TEST(Arithmetic, KindsAndSigns) {
    // Two exact operands give an exact result, and one double makes the result a double. Division
    // gives a double even for 1 by 1.
    EXPECT_EQ(show(calc::add(Number::exact(1), Number::exact(1))), "2");
    EXPECT_EQ(show(calc::add(Number::exact(1), 1.0)), "2.0");
    EXPECT_EQ(show(calc::sub(1.0, 1.0)), "0.0");
    // The signs of zero follow IEEE arithmetic: -0.0 plus 0.0 is 0.0, but -0.0 minus 0.0 stays
    // -0.0.
    EXPECT_EQ(show(calc::add(-0.0, 0.0)), "0.0");
    EXPECT_EQ(show(calc::sub(-0.0, 0.0)), "-0.0");
    EXPECT_EQ(show(calc::mul(Number::exact(3), Number::exact(-2))), "-6");
    EXPECT_EQ(show(calc::div(Number::exact(7), Number::exact(2))), "3.5");
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(1))), "1.0");
    // All digits are kept here: rounding to five places is not the work of these routines,
    // although comp_input shows it for each operation.
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(3))), "0.3333333333333333");
    // A quotient too large for a double is infinity, unlike a power of finite operands, which
    // fails.
    EXPECT_EQ(show(calc::div(1e308, 0.1)), "inf");
    EXPECT_EQ(show(calc::div(1.0, NaN)), "nan");
    EXPECT_EQ(show(calc::div(1.0, INF)), "0.0");
    // Exact quotients of huge integers: correctly rounded, also when subnormal.
    const mpz_class big("1" + std::string(400, '0'));
    // Each of the two integers alone would convert to infinity, and infinity by infinity is NaN,
    // so the quotient has to be formed before any conversion.
    EXPECT_EQ(show(calc::div(Number::exact(big), Number::exact(big * 3))), "0.3333333333333333");
    mpz_class two_1075 = 1;
    // A shift left by 1075 bits makes 2^1075. The smallest double is 2^-1074, so 1 divided by this
    // number is exactly half of it, and 3 divided by it is one and a half times it.
    mpz_mul_2exp(two_1075.get_mpz_t(), two_1075.get_mpz_t(), 1075);
    EXPECT_EQ(show(calc::div(Number::exact(3), Number::exact(two_1075))), "1e-323"); // 1.5 ulp -> 2
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(two_1075))), "0.0");    // tie -> 0
    // A quotient rounded to zero keeps the sign it would have had.
    EXPECT_EQ(show(calc::div(Number::exact(-1), Number::exact(two_1075))), "-0.0");
    EXPECT_EQ(show(calc::div(Number::exact(big), Number::exact(1))), "inf");
}

// ------------------------------------------------------------- routines ----

TEST(Isint, Values) {
    EXPECT_TRUE(calc::isint(2.0));
    EXPECT_TRUE(calc::isint(-0.0));
    // Doubles this large have no fractional bits left, so the answer is true without a conversion
    // to any integer type.
    EXPECT_TRUE(calc::isint(1e300));
    EXPECT_TRUE(calc::isint(Number::exact(5)));
    EXPECT_FALSE(calc::isint(2.5));
    EXPECT_FALSE(calc::isint(0.1));
    // NaN and the infinities are not answered with false: NaN raises a ValueError and an infinity
    // an ArithmeticFailure. The routines below that need integers show the same two failures for
    // such arguments.
    expect_calculation_error([] { calc::isint(NaN); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::isint(-INF); });
    expect_arithmetic_failure([] { calc::isint(INF); });
}

TEST(Div, ZeroDivisors) {
    // Either sign of zero and the exact zero are refused alike; none of them may give the infinity
    // of an IEEE division.
    for (const Number& zero : {Number(0.0), Number(-0.0), Number::exact(0)}) {
        expect_calculation_error([&] { calc::div(5.0, zero); }, ErrorKind::AssertionError,
                                 "Cannot be divided by zero");
    }
}

TEST(Factorial, EdgeValues) {
    // The factorial of zero is the exact 1 for either kind of argument, which is why "0!" shows
    // "1" in the results above. Other arguments pass their own kind on: 1.0 gives "1.0", and an
    // exact 5 gives "120".
    EXPECT_EQ(show(calc::factorial(0.0)), "1");
    EXPECT_EQ(show(calc::factorial(-0.0)), "1");
    EXPECT_EQ(show(calc::factorial(Number::exact(0))), "1");
    EXPECT_EQ(show(calc::factorial(1.0)), "1.0");
    EXPECT_EQ(show(calc::factorial(Number::exact(5))), "120");
    // 22! is the largest factorial a double holds exactly; from 23! on the product is rounded, so
    // these two values guard the step between them.
    EXPECT_EQ(show(calc::factorial(22.0)), "1.1240007277776077e+21");
    EXPECT_EQ(show(calc::factorial(23.0)), "2.585201673888498e+22");
    EXPECT_EQ(show(calc::factorial(170.0)), "7.257415615308004e+306");
    // 170! is the last finite one; beyond it the result is infinity, not a failure.
    EXPECT_EQ(show(calc::factorial(171.0)), "inf");
    EXPECT_EQ(show(calc::factorial(200.0)), "inf");
    EXPECT_EQ(show(calc::factorial(1e300)), "inf"); // ends at once
    EXPECT_EQ(show(calc::factorial(Number::exact(25))), "15511210043330985984000000");
    // A fraction and a negative integer are refused by different kinds, both without words, while
    // NaN brings a message of its own.
    expect_calculation_error([] { calc::factorial(2.5); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::factorial(-3.0); }, ErrorKind::ValueError, "");
    expect_calculation_error([] { calc::factorial(Number::exact(-3)); }, ErrorKind::ValueError, "");
    expect_calculation_error([] { calc::factorial(NaN); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::factorial(INF); });
    // The documented bound for absurd exact arguments.
    expect_arithmetic_failure(
        [] { calc::factorial(Number::exact(mpz_class("1" + std::string(30, '0')))); });
}

TEST(Power, EdgeValues) {
    EXPECT_EQ(show(calc::power(2.0, 10.0)), "1024.0");
    EXPECT_EQ(show(calc::power(Number::exact(2), Number::exact(10))), "1024");
    // Exponent zero gives the exact 1 whatever the base, even NaN or infinity, so "2^0" is the way
    // to an exact number in an expression.
    EXPECT_EQ(show(calc::power(0.0, 0.0)), "1");
    EXPECT_EQ(show(calc::power(NaN, 0.0)), "1");
    EXPECT_EQ(show(calc::power(INF, 0.0)), "1");
    // Underflow is no failure: 10^-400 becomes zero, and 10^-310 is still held as a subnormal.
    EXPECT_EQ(show(calc::power(0.1, 400.0)), "0.0");
    EXPECT_EQ(show(calc::power(0.1, 310.0)), "1e-310");
    EXPECT_EQ(show(calc::power(10.0, 308.0)), "1e+308");
    EXPECT_EQ(show(calc::power(2.0, 1023.0)), "8.98846567431158e+307");
    EXPECT_EQ(show(calc::power(NaN, 2.0)), "nan");
    // An infinite base may give infinity; the range failure below is for finite bases whose power
    // grows too large, such as 10^309 next to the permitted 10^308.
    EXPECT_EQ(show(calc::power(INF, 2.0)), "inf");
    EXPECT_EQ(show(calc::power(-2.0, 3.0)), "-8.0");
    expect_calculation_error([] { calc::power(2.0, 0.5); }, ErrorKind::AssertionError,
                             POWER_MESSAGE);
    expect_calculation_error([] { calc::power(2.0, -1.0); }, ErrorKind::AssertionError,
                             POWER_MESSAGE);
    expect_calculation_error([] { calc::power(2.0, NaN); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::power(10.0, 309.0); });
    expect_arithmetic_failure([] { calc::power(2.0, 1024.0); });
    expect_arithmetic_failure([] { calc::power(2.0, INF); });
    // The documented bound for absurd exact powers.
    expect_arithmetic_failure([] {
        // The result would have 10^20 bits, so the size must be judged before anything is
        // multiplied.
        calc::power(Number::exact(2), Number::exact(mpz_class("1" + std::string(20, '0'))));
    });
    // The same exponent is allowed for -1, whose powers never grow; it is even, so the result is
    // 1.
    EXPECT_EQ(
        show(calc::power(Number::exact(-1), Number::exact(mpz_class("1" + std::string(20, '0'))))),
        "1");
}

TEST(Sqr, EdgeValues) {
    // The first argument is the radicand, the second the index. The zero index is tested first,
    // since a radicand of -4.0 gets this message and not the one about even roots.
    expect_calculation_error([] { calc::sqr(4.0, 0.0); }, ErrorKind::AssertionError,
                             "Doesn't exists zero square root");
    expect_calculation_error([] { calc::sqr(-4.0, 0.0); }, ErrorKind::AssertionError,
                             "Doesn't exists zero square root");
    // Evenness is judged by value, whatever the index's sign or kind.
    for (const Number& even : {Number(2.0), Number(-2.0), Number(-4.0), Number::exact(2)}) {
        expect_calculation_error([&] { calc::sqr(-4.0, even); }, ErrorKind::AssertionError,
                                 "Can't be even square root from negative number");
    }
    EXPECT_EQ(show(calc::sqr(-4.0, 1.0)), "-4.0");
    // The index works as a reciprocal exponent: with 0.5 the radicand is squared, so -4.0 gives
    // 16.0.
    EXPECT_EQ(show(calc::sqr(-4.0, 0.5)), "16.0");
    // The double nearest to 1/3 is slightly less than it, so the cube root of 64 ends just below
    // 4. The routine does not round this away.
    EXPECT_EQ(show(calc::sqr(64.0, 3.0)), "3.9999999999999996");
    EXPECT_EQ(show(calc::sqr(27.0, 3.0)), "3.0");
    EXPECT_EQ(show(calc::sqr(4.0, 2.0)), "2.0");
    EXPECT_EQ(show(calc::sqr(2.0, 2.0)), "1.4142135623730951");
    EXPECT_EQ(show(calc::sqr(4.0, -2.0)), "0.5");
    EXPECT_EQ(show(calc::sqr(0.0, 2.0)), "0.0");
    EXPECT_EQ(show(calc::sqr(INF, 2.0)), "inf");
    // A negative index asks for the reciprocal of the root, here of zero, and this fails instead
    // of giving infinity.
    expect_arithmetic_failure([] { calc::sqr(0.0, -2.0); });
    // Our choice for a negative radicand and a non-even index: an odd integral
    // index gives the real odd root, any other gives NaN as IEEE pow does.
    EXPECT_EQ(show(calc::sqr(-27.0, 3.0)), "-3.0");
    EXPECT_EQ(show(calc::sqr(-8.0, Number::exact(3))), "-2.0");
    EXPECT_EQ(show(calc::sqr(-8.0, -3.0)), "-0.5");
    EXPECT_EQ(show(calc::sqr(-INF, 3.0)), "-inf");
    EXPECT_EQ(show(calc::sqr(-4.0, 3.5)), "nan");
    EXPECT_EQ(show(calc::sqr(-4.0, 0.3)), "nan");
}

TEST(CombNum, EdgeValues) {
    EXPECT_EQ(show(calc::comb_num(24.0, 1.0)), "24.0");
    EXPECT_EQ(show(calc::comb_num(24.0, 2.0)), "276.0");
    // As with the factorial, n = 0 gives an exact 1 even for doubles, while n = 1.0 gives "1.0".
    EXPECT_EQ(show(calc::comb_num(0.0, 0.0)), "1");
    EXPECT_EQ(show(calc::comb_num(1.0, 0.0)), "1.0");
    EXPECT_EQ(show(calc::comb_num(1.0, 1.0)), "1.0");
    EXPECT_EQ(show(calc::comb_num(171.0, 1.0)), "171.0");
    EXPECT_EQ(show(calc::comb_num(Number::exact(30), Number::exact(15))), "155117520");
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), Number::exact(5))), "1");
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), 5.0)), "1.0"); // k is a double
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), 2.0)), "10.0");
    // The count itself, all 902 digits of it: exact arguments are not limited by the range of
    // doubles.
    EXPECT_EQ(show(calc::comb_num(Number::exact(3000), Number::exact(1500))).size(), 902u);
    EXPECT_EQ(show(calc::comb_num(1e300, 3.0)), "inf");
    // With n = 1e100 the count is n(n - 1)/2, about 5e199, which still fits; with 1e300 and k = 3
    // it does not and becomes infinity.
    EXPECT_EQ(show(calc::comb_num(1e100, 2.0)), "5e+199");
    // Choosing all n is one way however large n is, so the work must not grow with k; counting the
    // n - k left out gives zero steps.
    EXPECT_EQ(show(calc::comb_num(1e300, 1e300)), "1.0");
    EXPECT_EQ(show(calc::comb_num(1e300, 5e299)), "inf"); // ends at once
    expect_calculation_error([] { calc::comb_num(2.0, 5.0); }, ErrorKind::ValueError, COMB_MESSAGE);
    expect_calculation_error([] { calc::comb_num(3.0, -1.0); }, ErrorKind::ValueError,
                             COMB_MESSAGE);
    // Here n is greater than k, so it is the negative sign that is refused, under the same
    // message.
    expect_calculation_error([] { calc::comb_num(-3.0, -5.0); }, ErrorKind::ValueError,
                             COMB_MESSAGE);
    expect_calculation_error([] { calc::comb_num(1.5, 1.0); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(2.0, 1.5); }, ErrorKind::TypeError, "");
    // n is tested before k: with n = 2.5 the TypeError comes first, and the infinite or NaN k does
    // not bring its own failure.
    expect_calculation_error([] { calc::comb_num(2.5, INF); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(2.5, NaN); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(NaN, 2.0); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::comb_num(INF, 2.0); });
    expect_arithmetic_failure([] { calc::comb_num(2.0, INF); });
}

} // namespace
