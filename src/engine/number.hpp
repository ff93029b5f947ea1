// A calculator value and its text: the two kinds of number, the failures the user is told about
// and those they are not, reading an operand, rounding a result, writing it for the display.
#pragma once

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
    /// The message is empty where a check has none of its own.
    explicit CalculationError(ErrorKind kind, std::string message = {});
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

} // namespace calc
