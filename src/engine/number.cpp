// Numbers and their text: comparisons across both kinds, reading an operand however it is
// written, rounding to five places, and the shortest text that reads back as the same value.
#include "engine/number.hpp"

#include "engine/number_internals.hpp"
#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <mpfr.h>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace calc {

namespace {

/// Three-way comparison of an integer with a double: -1, 0, 1, or 2 for NaN.
int compare(const mpz_class& a, double b) {
    if (std::isnan(b)) {
        return 2;
    }
    if (std::isinf(b)) {
        return b > 0 ? -1 : 1;
    }
    const int c = mpz_cmp_d(a.get_mpz_t(), b); // exact for finite b
    return (c > 0) - (c < 0);
}

/// Three-way comparison by mathematical value: -1, 0, 1, or 2 when unordered.
int compare(const Number& a, const Number& b) {
    if (a.is_exact() && b.is_exact()) {
        const int c = cmp(a.exact_value(), b.exact_value());
        return (c > 0) - (c < 0);
    }
    if (a.is_exact()) {
        return compare(a.exact_value(), b.double_value());
    }
    if (b.is_exact()) {
        const int c = compare(b.exact_value(), a.double_value());
        return c == 2 ? 2 : -c;
    }
    const double x = a.double_value();
    const double y = b.double_value();
    if (std::isnan(x) || std::isnan(y)) {
        return 2;
    }
    return (x > y) - (x < y);
}

bool is_ascii_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Length of the white-space code point at the start of text, or 0.
size_t leading_space_length(std::string_view text) {
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        return is_ascii_space(first) ? 1 : 0;
    }
    const std::string_view window = text.substr(0, 4);
    int32_t j = 0;
    const UChar32 c = next_code_point(window, j);
    return (c >= 0 && is_white_space(c)) ? static_cast<size_t>(j) : 0;
}

/// Length of the white-space code point at the end of text, or 0.
size_t trailing_space_length(std::string_view text) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last < 0x80) {
        return is_ascii_space(last) ? 1 : 0;
    }
    // Step back over at most three continuation bytes to a possible lead
    // byte, and accept it only if it decodes to exactly the rest of the text.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && is_utf8_continuation(text[start])) {
        --start;
    }
    const std::string_view window = text.substr(start);
    int32_t j = 0;
    const UChar32 c = next_code_point(window, j);
    if (c < 0 || static_cast<size_t>(j) != window.size() || !is_white_space(c)) {
        return 0;
    }
    return window.size();
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lower_word[i]) {
            return false;
        }
    }
    return true;
}

/// True when an unsigned ASCII text is a numeral or one of the words.
bool matches_unsigned_grammar(std::string_view text) {
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
        equals_ignoring_case(text, "nan")) {
        return true;
    }
    size_t i = 0;
    size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return false;
        }
    }
    return i == text.size();
}

/// Converts a text that matches the grammar (ASCII, optional sign) to the
/// nearest double.
double convert_numeral(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view body =
        (!text.empty() && (text[0] == '+' || text[0] == '-')) ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range || end != body.data() + body.size()) {
        // Beyond the range either way: glibc's strtod_l in the C locale is
        // correctly rounded too and gives the signed infinity, zero or
        // subnormal. Never plain strtod, whose locale may differ.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
        const std::string copy(body);
        value = strtod_l(copy.c_str(), nullptr, c_locale);
    } else if (error != std::errc{}) {
        value = std::numeric_limits<double>::quiet_NaN(); // unreachable: grammar checked
    }
    return negative ? -value : value;
}

} // namespace

/// The double nearest to an integer, ties to even, an infinity beyond the
/// range. Rounding to 53 bits first cannot double-round: integers are never
/// subnormal, and a 53-bit value is a double unless it overflows.
double mpz_to_double(const mpz_class& value) {
    if (mpz_sizeinbase(value.get_mpz_t(), 2) <= 53) {
        return static_cast<double>(value.get_si()); // exact, and fast
    }
    Mpfr x(53);
    mpfr_set_z(x.get(), value.get_mpz_t(), MPFR_RNDN);
    return mpfr_get_d(x.get(), MPFR_RNDN);
}

/// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
        result += c < 0 ? std::string_view("\xEF\xBF\xBD") : bytes;
        return true;
    });
    return result;
}

[[noreturn]] void fail_conversion(std::string_view operand) {
    throw CalculationError(ErrorKind::ValueError,
                           "could not convert string to float: '" + valid_utf8(operand) + "'");
}

// ---------------------------------------------------------------- Number ----

double Number::to_double() const {
    return is_exact() ? mpz_to_double(exact_value()) : double_value();
}

bool operator==(const Number& a, const Number& b) {
    return compare(a, b) == 0;
}
bool operator<(const Number& a, const Number& b) {
    return compare(a, b) == -1;
}
bool operator>(const Number& a, const Number& b) {
    return compare(a, b) == 1;
}

std::string_view kind_name(ErrorKind kind) noexcept {
    switch (kind) {
    case ErrorKind::AssertionError:
        return "AssertionError";
    case ErrorKind::TypeError:
        return "TypeError";
    case ErrorKind::ValueError:
        return "ValueError";
    }
    return "Error";
}

CalculationError::CalculationError(ErrorKind kind, std::string message)
    : std::runtime_error(message), kind_(kind), message_(std::move(message)) {}

std::string CalculationError::display_text() const {
    std::string text(kind_name(kind_));
    text += ": ";
    text += message_;
    return text;
}

// ----------------------------------------------------------- conversions ----

std::string_view strip_white_space(std::string_view text) noexcept {
    while (!text.empty()) {
        const size_t length = leading_space_length(text);
        if (length == 0) {
            break;
        }
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const size_t length = trailing_space_length(text);
        if (length == 0) {
            break;
        }
        text.remove_suffix(length);
    }
    return text;
}

double parse_number(std::string_view text) {
    const char* const end = text.data() + text.size();
    if (const PlainNumeral numeral = read_plain_numeral(text.data(), end);
        numeral.readable && numeral.end == end) {
        return numeral.value;
    }
    const std::string_view operand = text;
    text = strip_white_space(text);
    bool ascii = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::string mapped; // the text with Unicode decimal digits made ASCII
    if (!ascii) {
        mapped.reserve(text.size());
        for_each_code_point(text, [&](UChar32 c, std::string_view bytes) {
            if (c >= 0 && c < 0x80) {
                mapped += bytes;
                return true;
            }
            const int digit = decimal_digit_value(c);
            if (digit < 0 || digit > 9) {
                fail_conversion(operand);
            }
            mapped += static_cast<char>('0' + digit);
            return true;
        });
        text = mapped;
    }
    const std::string_view body =
        (!text.empty() && (text[0] == '+' || text[0] == '-')) ? text.substr(1) : text;
    if (!matches_unsigned_grammar(body)) {
        fail_conversion(operand);
    }
    return convert_numeral(text);
}

Number round_result(const Number& value) {
    return value.is_exact() ? value : Number(round_double(value.double_value()));
}

std::optional<double> round_by_scaling(double x) {
    return scaled_rounding(x);
}

double round_by_conversion(double x) {
    // Correctly rounded to five places on the exact binary value, ties to even: 309 integer
    // digits at most, a sign, a point and five decimals.
    char buffer[400];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 5);
    double rounded = 0.0;
    std::from_chars(buffer, written.ptr, rounded);
    return std::copysign(rounded, x);
}

std::string format_result(const Number& value) {
    if (value.is_exact()) {
        return value.exact_value().get_str();
    }
    const double x = value.double_value();
    if (std::isnan(x)) {
        return "nan";
    }
    if (std::isinf(x)) {
        return x > 0 ? "inf" : "-inf";
    }
    if (x == 0.0) {
        return std::signbit(x) ? "-0.0" : "0.0";
    }
    // Shortest round-trip digits d1.d2...dn and exponent E.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const size_t e_position = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e_position)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e_position + 1);
    std::from_chars(exponent_text.data() + (exponent_text[0] == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);

    std::string result = x < 0 ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (exponent >= -4 && exponent <= 15) {
        if (exponent >= 0) {
            if (n <= exponent + 1) {
                result += digits;
                result.append(static_cast<size_t>(exponent + 1 - n), '0');
                result += ".0";
            } else {
                result.append(digits, 0, static_cast<size_t>(exponent + 1));
                result += '.';
                result.append(digits, static_cast<size_t>(exponent + 1));
            }
        } else {
            result += "0.";
            result.append(static_cast<size_t>(-exponent - 1), '0');
            result += digits;
        }
        return result;
    }
    result += digits[0];
    if (n > 1) {
        result += '.';
        result.append(digits, 1);
    }
    result += exponent > 0 ? "e+" : "e-";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) {
        result += '0';
    }
    result += std::to_string(magnitude);
    return result;
}

} // namespace calc
