// The calculator's arithmetic engine: values, their text forms, the expression
// evaluator and the operations behind its marks. Pure functions, no state, no
// toolkit: everything here is safe to call from any thread.
#pragma once

#include <array>
#include <functional>
#include <gmpxx.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace calc {

/// A calculator value: an exact integer of any width, or an IEEE 754 double.
/// The kind shows in the display ("1" against "1.0"), so it is never lost.
class Number {
public:
    /// A double value (the kind every operand text gives).
    Number(double value) noexcept : value_(value) {}
    /// An exact integer.
    static Number exact(mpz_class value) { return Number(std::move(value)); }
    static Number exact(long value) { return Number(mpz_class(value)); }

    bool is_exact() const noexcept { return std::holds_alternative<mpz_class>(value_); }
    bool is_double() const noexcept { return !is_exact(); }

    /// The exact integer; only for is_exact().
    const mpz_class& exact_value() const { return std::get<mpz_class>(value_); }
    /// The double; only for is_double().
    double double_value() const { return std::get<double>(value_); }
    /// The value as a double: an exact integer becomes the nearest double
    /// (ties to even, an infinity beyond the double range).
    double to_double() const;

private:
    explicit Number(mpz_class value) : value_(std::move(value)) {}
    std::variant<double, mpz_class> value_;
};

/// Comparisons by mathematical value across both kinds; NaN compares unequal
/// to everything, itself included (so != is true for it).
bool operator==(const Number& a, const Number& b);
bool operator<(const Number& a, const Number& b);
bool operator>(const Number& a, const Number& b);

/// The three kinds of failure the user is told about, shown by these names.
enum class ErrorKind { AssertionError, TypeError, ValueError };
std::string_view kind_name(ErrorKind kind) noexcept;

/// A failure the user is told about: a kind and a message, which may be empty.
/// message() is the whole message, NUL bytes of a quoted operand included; what() is a C
/// string and so ends at the first of them. display_text() is what the error box shows.
class CalculationError : public std::runtime_error {
public:
    CalculationError(ErrorKind kind, std::string message);
    ErrorKind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    /// "Kind: message", e.g. "TypeError: " for an empty message.
    std::string display_text() const;

private:
    ErrorKind kind_;
    std::string message_;
};

/// An arithmetic failure the user is not told about (a power beyond the double
/// range, zero to a negative power, the integer test of an infinity).
/// Deliberately not related to CalculationError: catching one never catches the other.
class ArithmeticFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The binary marks, loosest first; within each pair of the three precedence
/// groups the first one present in a text is the one split at.
inline constexpr std::array<std::string_view, 6> binar_oper{"+", "-", "*", "/", "^", "C"};
/// The unary marks in the order they are tried: the root (U+221A, three bytes
/// in UTF-8) before the factorial.
inline constexpr std::array<std::string_view, 2> unar_oper{"\xE2\x88\x9A", "!"};

/// Removes leading and trailing white space (ASCII and Unicode) from UTF-8 text.
std::string_view strip_white_space(std::string_view text) noexcept;

/// Reads an operand text (UTF-8, no operator marks) as the nearest double.
/// Accepted: optional white space (ASCII or Unicode White_Space) around an
/// optional sign and a decimal numeral ("5", "5.", ".5", "1e5") or "inf",
/// "infinity", "nan" in any case. Unicode decimal digits (category Nd, e.g.
/// Arabic-Indic) count by their digit value; no other digit characters, no
/// underscores. Out-of-range numerals give a signed infinity or zero.
/// Throws CalculationError(ValueError) for anything else, invalid UTF-8
/// included, with the message "could not convert string to float: '<text>'"
/// (ill-formed bytes shown as U+FFFD, so the message is valid UTF-8).
double parse_number(std::string_view text);

/// Rounds to five decimal places, by the exact value, ties to even; an exact
/// integer, an infinity and NaN come back unchanged.
Number round_result(const Number& value);

/// round_result's two ways of rounding a finite double x to five places, public so that
/// the tests and the fuzz target can hold them to each other. The scaled one is exact
/// where it answers, and gives no answer once |x| * 10^5 reaches 2^51.
std::optional<double> round_by_scaling(double x);
/// The reference: the fixed-point decimal text of x, read back.
double round_by_conversion(double x);

/// The display text of a value: "1" for the exact one, "1.0" for the double.
std::string format_result(const Number& value);

/// Evaluates an expression text (UTF-8, already stripped of outer white space).
/// Splitting at the last occurrence of a mark, repeated, is done in one left-to-right pass that
/// holds at most six operations waiting: the time is linear in the text and the stack constant.
/// The "√" mark supplies the index 2. Throws CalculationError or ArithmeticFailure; never anything
/// else but std::bad_alloc.
Number comp_input(std::string_view text);

/// What "=" makes of a display text.
struct EvaluationOutcome {
    /// The expression evaluated: the text without its outer white space, a view into it.
    std::string_view expression;
    /// The result's text ("42.0"), the error box's text ("Kind: message"), or for an arithmetic
    /// failure, which the display does not tell about, "ArithmeticFailure: <description>".
    std::string text;
    /// The error the user is told about, when the evaluation ended in one.
    std::optional<CalculationError> error;
    /// The arithmetic failure the evaluation ended in, if any.
    std::optional<ArithmeticFailure> failure;
};

/// Evaluates an expression text already stripped of outer white space, as comp_input does.
using Evaluator = std::function<Number(std::string_view)>;

/// The one rule of "=", for the display, calc-eval and the tests alike: strips the text's outer
/// white space, evaluates the rest and gives the value's text, or the failure's. Throws nothing
/// but std::bad_alloc (and what a given evaluator throws besides the engine's two failures).
EvaluationOutcome evaluate_display_text(std::string_view text,
                                        const Evaluator& evaluate = comp_input);

Number add(const Number& a, const Number& b);
Number sub(const Number& a, const Number& b);
Number mul(const Number& a, const Number& b);
/// True division; throws CalculationError(AssertionError) for a zero divisor.
Number div(const Number& a, const Number& b);

/// True when arg has an integral value. Throws CalculationError(ValueError) for
/// NaN and ArithmeticFailure for an infinity.
bool isint(const Number& arg);

/// The descending product, one rounding per step; +inf at once for a double from 171.0 up.
/// An exact argument above 2^20 throws ArithmeticFailure (a bound for direct
/// calls only: the evaluator passes doubles).
Number factorial(const Number& number);
/// The exp-th root of a: a raised to the double 1/exp. For a negative radicand
/// with a non-even index (direct calls only): an odd integral index whose
/// reciprocal is not integral gives the real odd root -(|a|^(1/exp)) (-27.0
/// with index 3 gives -3.0); otherwise the IEEE power decides (index 1 gives a
/// itself, index 0.5 gives a squared, a fractional reciprocal gives NaN).
Number sqr(const Number& a, const Number& exp);
/// a raised to a positive integral exp, or the exact 1 for exp zero. Exact to
/// exact is an exact power; a result above 2^26 bits throws ArithmeticFailure
/// (direct calls only).
Number power(const Number& a, const Number& exp);
/// The count of combinations of k out of n: the true binomial coefficient of
/// the integral values, exact when all three factorials would be, else rounded once to the nearest
/// double; +inf at once for a double result when min(k, n - k) > 1100. An exact count estimated
/// above 2^24 bits (min(k, n - k) times the bit length of n) throws ArithmeticFailure (direct calls
/// only).
Number comb_num(const Number& n, const Number& k);

} // namespace calc
