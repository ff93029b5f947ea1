// The arithmetic engine: numbers and their text, the evaluator, the operations.
#include "engine/calc_library.hpp"

#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <mpfr.h>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace calc {

namespace {

constexpr std::string_view ROOT_MARK = unar_oper[0];
constexpr std::string_view FACTORIAL_MARK = unar_oper[1];

/// Bound on the bit size of an exact result that a direct call may ask for
/// (exact factorial, power, binomial): beyond it ArithmeticFailure, so every
/// call ends quickly and memory stays bounded. 2^26 bits is 8 MiB.
constexpr unsigned long MAX_EXACT_BITS = 1UL << 26;

[[noreturn]] void fail_arithmetic(const char* description) {
    throw ArithmeticFailure(description);
}

/// An MPFR number that frees itself.
class Mpfr {
public:
    explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    ~Mpfr() { mpfr_clear(value_); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
    mpfr_ptr get() noexcept { return value_; }

private:
    mpfr_t value_;
};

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

/// An integral finite double as an exact integer (mpz_set_d truncates, which
/// is exact for an integral value).
mpz_class integral_to_mpz(double value) {
    mpz_class result;
    mpz_set_d(result.get_mpz_t(), value);
    return result;
}

/// The double nearest to the quotient a / b of two integers, b non-zero.
double exact_quotient(const mpz_class& a, const mpz_class& b) {
    if (mpz_sizeinbase(a.get_mpz_t(), 2) <= 53 && mpz_sizeinbase(b.get_mpz_t(), 2) <= 53) {
        // Both are doubles exactly, and IEEE division rounds correctly.
        return static_cast<double>(a.get_si()) / static_cast<double>(b.get_si());
    }
    if (a == 0) {
        return (b < 0) ? -0.0 : 0.0;
    }
    // Compute with 53 bits in MPFR's wide exponent range; when the result
    // lands in the subnormal range, round the exact quotient to a multiple
    // of 2^-1074 with integers instead, to avoid rounding twice.
    Mpfr x(std::max<mpfr_prec_t>(mpz_sizeinbase(a.get_mpz_t(), 2), 53));
    Mpfr y(std::max<mpfr_prec_t>(mpz_sizeinbase(b.get_mpz_t(), 2), 53));
    Mpfr q(53);
    mpfr_set_z(x.get(), a.get_mpz_t(), MPFR_RNDN);
    mpfr_set_z(y.get(), b.get_mpz_t(), MPFR_RNDN);
    mpfr_div(q.get(), x.get(), y.get(), MPFR_RNDN);
    if (mpfr_get_exp(q.get()) > -1021) {
        return mpfr_get_d(q.get(), MPFR_RNDN);
    }
    mpz_class scaled = a;
    mpz_mul_2exp(scaled.get_mpz_t(), scaled.get_mpz_t(), 1074);
    mpz_class quotient, remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_mpz_t(), b.get_mpz_t());
    const int half = mpz_cmpabs(mpz_class(remainder * 2).get_mpz_t(), b.get_mpz_t());
    if (half > 0 || (half == 0 && mpz_odd_p(quotient.get_mpz_t()))) {
        quotient += (sgn(scaled) == sgn(b)) ? 1 : -1;
    }
    const double result = std::ldexp(quotient.get_d(), -1074); // |quotient| <= 2^52
    return (quotient == 0 && sgn(scaled) != sgn(b)) ? -0.0 : result;
}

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

bool is_zero(const Number& value) {
    return value.is_exact() ? value.exact_value() == 0 : value.double_value() == 0.0;
}

// ---------------------------------------------------------------- UTF-8 ----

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

// -------------------------------------------------------------- numerals ----

bool is_digit(char c) {
    return c >= '0' && c <= '9';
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

/// The run of digits and points that starts a text, and its value where Clinger's fast path
/// reads it exactly.
struct PlainNumeral {
    const char* end;
    bool readable;
    double value;
};

/// 1 to 15 digits with at most one point form an integer below 2^53 and need a power of ten
/// up to 10^15, both doubles, so one IEEE division is correctly rounded, exactly as
/// from_chars. Any other run is not readable here and is left to the full conversion.
/// The evaluator reads nearly every operand here, and a call would cost as much as the numeral.
[[gnu::always_inline]] inline PlainNumeral read_plain_numeral(const char* position,
                                                              const char* const end) {
    static constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t mantissa = 0; // wraps past 19 digits, which are not readable anyway
    const auto read_digits = [&] {
        const char* const first = position;
        for (unsigned digit; position != end &&
                             (digit = static_cast<unsigned char>(*position) - unsigned{'0'}) < 10;
             ++position) {
            mantissa = mantissa * 10 + digit;
        }
        return static_cast<size_t>(position - first);
    };
    const size_t integer_digits = read_digits();
    size_t fraction_digits = 0;
    if (position != end && *position == '.') {
        ++position;
        fraction_digits = read_digits();
    }
    if (position != end && *position == '.') {
        // A second point: the run goes on, but it is no numeral.
        while (position != end && (is_digit(*position) || *position == '.')) {
            ++position;
        }
        return {position, false, 0.0};
    }
    const size_t digits = integer_digits + fraction_digits;
    if (digits == 0 || digits > 15) {
        return {position, false, 0.0};
    }
    const auto integer = static_cast<double>(static_cast<std::int64_t>(mantissa));
    return {position, true,
            fraction_digits == 0 ? integer : integer / POWERS_OF_TEN[fraction_digits]};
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

[[noreturn]] void fail_conversion(std::string_view operand) {
    throw CalculationError(ErrorKind::ValueError,
                           "could not convert string to float: '" + valid_utf8(operand) + "'");
}

[[noreturn]] void fail_division_by_zero() {
    throw CalculationError(ErrorKind::AssertionError, "Cannot be divided by zero");
}

// The exact product P = x * 10^5 is to be rounded to an integer n, ties to even, and n / 10^5
// converted to the nearest double. With y = fl(P) and |y| < 2^51, every half-integer is a
// double, and rounding to nearest is monotonic: P below (above) a half-integer h gives y at
// most (at least) h. So y and P lie on the same side of every half-integer, and the integer
// nearest y is the one nearest P, unless y is itself a half-integer. Then the error
// e = P - y decides: fma gives it exactly, since P and y are both multiples of the last place
// of x (10^5 is an integer) and |e| is at most half a last place of y, at most 2^17 times
// that of x, which 53 bits hold, subnormal x included. Last, |n| <= 2^51 and 10^5 are
// doubles, so one IEEE division is the correctly rounded n / 10^5, the same double that
// reading the decimal text gives.
inline std::optional<double> scaled_rounding(double x) {
    constexpr double SCALE = 1e5;
    // Between 2^52 and 2^53 the doubles are the integers: adding and taking away 1.5 * 2^52
    // rounds |y| < 2^51 to the nearest integer, ties to even, without a branch or a conversion
    // (which way a result rounds is as good as random, and a conversion is slow).
    constexpr double INTEGER_ROUNDING = 0x1.8p52;
    const double y = x * SCALE;
    if (!(std::fabs(y) < 0x1p51)) {
        return std::nullopt;
    }
    double n = (y + INTEGER_ROUNDING) - INTEGER_ROUNDING;
    if (std::fabs(y - n) == 0.5) {
        // Only an exact tie goes to even; otherwise the error says which side P lies on.
        const double error = std::fma(x, SCALE, -y);
        if (error != 0.0) {
            n = error > 0.0 ? y + 0.5 : y - 0.5;
        }
    }
    return std::copysign(n / SCALE, x);
}

/// round_result of a double.
double round_double(double x) {
    // Integral values (all from 2^52 up), infinities and NaN need no rounding.
    if (!std::isfinite(x) || std::fabs(x) >= 0x1p52 ||
        static_cast<double>(static_cast<std::int64_t>(x)) == x) {
        return x;
    }
    if (const std::optional<double> rounded = scaled_rounding(x)) {
        return *rounded;
    }
    return round_by_conversion(x);
}

// ------------------------------------------------------------- evaluator ----

using Routine = Number (*)(const Number&, const Number&);

constexpr std::array<Routine, 6> BINARY_ROUTINES{add, sub, mul, div, power, comb_num};

constexpr unsigned char NO_MARK = 0xFF;

/// For each byte, its index in binar_oper, which is also how tightly it binds, or NO_MARK.
/// The binary marks are ASCII, so no byte of a longer UTF-8 character is taken for one.
constexpr std::array<unsigned char, 256> BINARY_MARK_OF = [] {
    std::array<unsigned char, 256> marks{};
    marks.fill(NO_MARK);
    for (size_t m = 0; m < binar_oper.size(); ++m) {
        marks[static_cast<unsigned char>(binar_oper[m][0])] = static_cast<unsigned char>(m);
    }
    return marks;
}();

unsigned char binary_mark_at(const char* position) {
    return BINARY_MARK_OF[static_cast<unsigned char>(*position)];
}

std::string without_mark(std::string_view text, std::string_view mark) {
    std::string result;
    result.reserve(text.size());
    size_t position = 0;
    for (size_t found; (found = text.find(mark, position)) != std::string_view::npos;) {
        result.append(text.substr(position, found - position));
        position = found + mark.size();
    }
    result.append(text.substr(position));
    return result;
}

/// An operand: text between binary marks, which the unary marks apply to as a whole. The
/// root is taken of the factorial, and each mark counts once however often it stands.
Number evaluate_operand(std::string_view text) {
    const bool has_root = text.find(ROOT_MARK) != std::string_view::npos;
    const bool has_factorial = text.find(FACTORIAL_MARK) != std::string_view::npos;
    if (!has_root && !has_factorial) {
        return Number(parse_number(text));
    }
    if (!is_valid_utf8(text)) {
        // Removing the marks could join stray bytes into a valid character
        // (E0 A5 "!" AA into a Devanagari four). The operand would fail in
        // parse_number anyway, so failing here keeps the order of failures.
        fail_conversion(without_mark(without_mark(valid_utf8(text), ROOT_MARK), FACTORIAL_MARK));
    }
    const std::string radicand = has_root ? without_mark(text, ROOT_MARK) : std::string(text);
    const Number value =
        has_factorial
            ? round_result(factorial(Number(parse_number(without_mark(radicand, FACTORIAL_MARK)))))
            : Number(parse_number(radicand));
    return has_root ? round_result(sqr(value, Number(2.0))) : value;
}

/// add, sub, mul and div of two doubles, without building a Number for each.
double combine_doubles(int mark, double x, double y) {
    switch (mark) {
    case 0:
        return x + y;
    case 1:
        return x - y;
    case 2:
        return x * y;
    default:
        if (y == 0.0) {
            fail_division_by_zero();
        }
        return x / y;
    }
}

constexpr int POWER_MARK = 4;

/// A value in the evaluator: the double number, or, when exact is set, an exact integer that
/// waits on the TermStack's stack of them. Nearly every value is a double, and so copies and
/// combines as plain data.
struct Term {
    double number;
    bool exact;
};

/// The exact integers among the values in play. The evaluator uses its values last in, first
/// out, so the exact ones can wait on a stack of their own, in the same order.
class TermStack {
public:
    Term term(Number value) {
        if (value.is_double()) {
            return {value.double_value(), false};
        }
        exact_values_.push_back(std::move(value));
        return {0.0, true};
    }

    Number take(const Term& term) {
        if (!term.exact) {
            return Number(term.number);
        }
        Number value = std::move(exact_values_.back());
        exact_values_.pop_back();
        return value;
    }

    /// The routine of a binary mark on two values, rounded.
    Term combine(int mark, const Term& left, const Term& right) {
        if (mark < POWER_MARK && !left.exact && !right.exact) {
            return {round_double(combine_doubles(mark, left.number, right.number)), false};
        }
        const Number right_value = take(right); // the later of the two, so on top
        const Number left_value = take(left);
        return term(round_result(BINARY_ROUTINES[mark](left_value, right_value)));
    }

    /// Reads the operand that starts at position, and moves position to the binary mark or
    /// the end that follows it. A plain numeral is read as it is scanned, in one pass.
    Term read_operand(const char*& position, const char* const end) {
        const char* const start = position;
        const PlainNumeral numeral = read_plain_numeral(start, end);
        position = numeral.end;
        if (position == end || binary_mark_at(position) != NO_MARK) {
            if (numeral.readable) {
                return {numeral.value, false};
            }
        } else {
            while (position != end && binary_mark_at(position) == NO_MARK) {
                ++position;
            }
        }
        return term(
            evaluate_operand(std::string_view(start, static_cast<size_t>(position - start))));
    }

private:
    std::vector<Number> exact_values_;
};

} // namespace

Number comp_input(std::string_view text) {
    // Splitting at the last occurrence of the loosest mark present, again and again, amounts
    // to a left-to-right evaluation by precedence: the marks bind in the order of binar_oper,
    // loosest first, and each groups from the left. So an operation waits only while a tighter
    // mark may still extend its right operand, and it is carried out, left operand and right
    // operand complete, exactly where the splits would carry it out. The waiting marks bind
    // ever tighter from the bottom up, so there are at most six of them, whatever the text.
    //
    // They wait on top of a mark that binds looser than even the end of the text.
    std::array<int, binar_oper.size() + 1> marks{-2};
    std::array<Term, binar_oper.size() + 1> lefts{};
    size_t top = 0;
    TermStack terms;
    const char* position = text.data();
    const char* const end = position + text.size();
    for (;;) {
        Term value = terms.read_operand(position, end);
        // The end of the text binds loosest of all: every waiting operation is carried out.
        const int mark = position == end ? -1 : binary_mark_at(position);
        for (; marks[top] >= mark; --top) {
            value = terms.combine(marks[top], lefts[top], value);
        }
        if (mark < 0) {
            return terms.take(value);
        }
        ++top;
        marks[top] = mark;
        lefts[top] = value;
        ++position;
    }
}

EvaluationOutcome evaluate_display_text(std::string_view text, const Evaluator& evaluate) {
    EvaluationOutcome outcome;
    outcome.expression = strip_white_space(text);
    try {
        outcome.text = format_result(evaluate(outcome.expression));
    } catch (const CalculationError& error) {
        outcome.text = error.display_text();
        outcome.error = error;
    } catch (const ArithmeticFailure& failure) {
        outcome.text = std::string("ArithmeticFailure: ") + failure.what();
        outcome.failure = failure;
    }
    return outcome;
}

namespace {

/// Raising to a power, for power and sqr.
Number raise(const Number& a, const Number& exp) {
    if (a.is_exact() && exp.is_exact()) {
        const mpz_class& base = a.exact_value();
        const mpz_class& e = exp.exact_value(); // positive: only power passes exact
        if (base == 0 || base == 1) {
            return a;
        }
        if (base == -1) {
            return Number::exact(mpz_odd_p(e.get_mpz_t()) ? -1 : 1);
        }
        const size_t base_bits = mpz_sizeinbase(base.get_mpz_t(), 2);
        if (!e.fits_ulong_p() || e.get_ui() > MAX_EXACT_BITS / base_bits) {
            fail_arithmetic("exact power too large");
        }
        mpz_class result;
        mpz_pow_ui(result.get_mpz_t(), base.get_mpz_t(), e.get_ui());
        return Number::exact(std::move(result));
    }
    const double x = a.to_double();
    const double y = exp.to_double();
    if (x == 0.0 && std::isfinite(y) && y < 0.0) {
        fail_arithmetic("zero raised to a negative power");
    }
    const double result = std::pow(x, y);
    if (std::isinf(result) && std::isfinite(x) && std::isfinite(y)) {
        fail_arithmetic("result out of double range");
    }
    return Number(result);
}

bool is_even(const Number& value) {
    if (value.is_exact()) {
        return mpz_even_p(value.exact_value().get_mpz_t()) != 0;
    }
    const double x = value.double_value();
    return std::isfinite(x) && std::fmod(x, 2.0) == 0.0;
}

bool is_odd_integral(const Number& value) {
    if (value.is_exact()) {
        return mpz_odd_p(value.exact_value().get_mpz_t()) != 0;
    }
    const double x = value.double_value();
    return std::isfinite(x) && std::fabs(std::fmod(x, 2.0)) == 1.0;
}

} // namespace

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

// ------------------------------------------------------------ operations ----

Number add(const Number& a, const Number& b) {
    if (a.is_exact() && b.is_exact()) {
        return Number::exact(a.exact_value() + b.exact_value());
    }
    return Number(a.to_double() + b.to_double());
}

Number sub(const Number& a, const Number& b) {
    if (a.is_exact() && b.is_exact()) {
        return Number::exact(a.exact_value() - b.exact_value());
    }
    return Number(a.to_double() - b.to_double());
}

Number mul(const Number& a, const Number& b) {
    if (a.is_exact() && b.is_exact()) {
        return Number::exact(a.exact_value() * b.exact_value());
    }
    return Number(a.to_double() * b.to_double());
}

Number div(const Number& a, const Number& b) {
    if (is_zero(b)) {
        fail_division_by_zero();
    }
    if (a.is_exact() && b.is_exact()) {
        return Number(exact_quotient(a.exact_value(), b.exact_value()));
    }
    return Number(a.to_double() / b.to_double());
}

bool isint(const Number& arg) {
    if (arg.is_exact()) {
        return true;
    }
    const double x = arg.double_value();
    if (std::isnan(x)) {
        throw CalculationError(ErrorKind::ValueError, "cannot convert float NaN to integer");
    }
    if (std::isinf(x)) {
        fail_arithmetic("cannot convert float infinity to integer");
    }
    return x == std::trunc(x);
}

Number factorial(const Number& number) {
    if (!isint(number)) {
        throw CalculationError(ErrorKind::TypeError, "");
    }
    if (number < Number::exact(0)) {
        throw CalculationError(ErrorKind::ValueError, "");
    }
    if (number.is_exact()) {
        const mpz_class& n = number.exact_value();
        // 2^20! has about 2^20 * 18.6 bits (2.4 MB), computed in about 0.2 s.
        if (!n.fits_ulong_p() || n.get_ui() > (1UL << 20)) {
            fail_arithmetic("exact factorial too large");
        }
        mpz_class result;
        mpz_fac_ui(result.get_mpz_t(), n.get_ui());
        return Number::exact(std::move(result));
    }
    double n = number.double_value();
    if (n == 0.0) {
        return Number::exact(1);
    }
    if (n >= 171.0) {
        // The descending product leaves the double range for every such n.
        return Number(std::numeric_limits<double>::infinity());
    }
    // The descending product, each step rounded: the documented value, not the
    // double nearest the true factorial.
    double result = 1.0;
    while (n > 0.0) {
        result *= n;
        n -= 1.0;
    }
    return Number(result);
}

Number sqr(const Number& a, const Number& exp) {
    if (is_zero(exp)) {
        throw CalculationError(ErrorKind::AssertionError, "Doesn't exists zero square root");
    }
    const bool negative = a < Number::exact(0);
    if (negative && is_even(exp)) {
        throw CalculationError(ErrorKind::AssertionError,
                               "Can't be even square root from negative number");
    }
    const double reciprocal = div(Number::exact(1), exp).double_value();
    if (negative && is_odd_integral(exp) && reciprocal != std::trunc(reciprocal)) {
        // The real odd root: -(|a|^(1/exp)).
        const Number magnitude = raise(Number(std::fabs(a.to_double())), Number(reciprocal));
        return Number(-magnitude.double_value());
    }
    return raise(a, Number(reciprocal));
}

Number power(const Number& a, const Number& exp) {
    if (isint(exp) && exp > Number::exact(0)) {
        return raise(a, exp);
    }
    if (is_zero(exp)) {
        return Number::exact(1);
    }
    throw CalculationError(ErrorKind::AssertionError,
                           "It's not an integer or exponent is negative");
}

Number comb_num(const Number& n, const Number& k) {
    if (!isint(n) || !isint(k)) {
        throw CalculationError(ErrorKind::TypeError, "");
    }
    const Number zero = Number::exact(0);
    if (n < k || n < zero || k < zero) {
        throw CalculationError(ErrorKind::ValueError,
                               "Numbers aren't positive or n is less than k");
    }
    const Number n_minus_k = sub(n, k);
    const auto exact_kind = [](const Number& v) { return v.is_exact() || is_zero(v); };
    const bool exact = exact_kind(n) && exact_kind(n_minus_k) && exact_kind(k);

    // The true count C(n, k) = C(n, m) with m = min(k, n - k), all exact.
    const mpz_class exact_n = n.is_exact() ? n.exact_value() : integral_to_mpz(n.double_value());
    const mpz_class exact_k = k.is_exact() ? k.exact_value() : integral_to_mpz(k.double_value());
    const mpz_class m = std::min<mpz_class>(exact_k, exact_n - exact_k);
    if (!exact && m > 1100) {
        // C(2m, m) > 4^m / (2 sqrt m) exceeds the double range from here on.
        return Number(std::numeric_limits<double>::infinity());
    }
    // mpz_bin_ui is slower per bit than the factorial: a quarter of the bound.
    if (!m.fits_ulong_p() ||
        m.get_ui() > MAX_EXACT_BITS / 4 / mpz_sizeinbase(exact_n.get_mpz_t(), 2)) {
        fail_arithmetic("exact binomial coefficient too large");
    }
    mpz_class count;
    if (exact_n.fits_ulong_p()) {
        mpz_bin_uiui(count.get_mpz_t(), exact_n.get_ui(), m.get_ui());
    } else {
        mpz_bin_ui(count.get_mpz_t(), exact_n.get_mpz_t(), m.get_ui());
    }
    if (exact) {
        return Number::exact(std::move(count));
    }
    return Number(mpz_to_double(count));
}

} // namespace calc
