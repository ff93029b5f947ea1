// What the engine's own rooms share and the rest of the program never sees: an MPFR number that
// frees itself, the engine's failures with their messages, and the fast paths for reading a
// plain numeral and rounding a double, defined here so that the evaluator, which takes them for
// nearly every operand, inlines them.
#pragma once

#include "engine/number.hpp"

#include <cmath>
#include <cstdint>
#include <mpfr.h>
#include <optional>
#include <string>
#include <string_view>

namespace calc {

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

/// The double nearest to an integer, ties to even, an infinity beyond the range.
double mpz_to_double(const mpz_class& value);

/// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

/// The ValueError of an operand that is no number.
[[noreturn]] void fail_conversion(std::string_view operand);
/// The AssertionError of a zero divisor.
[[noreturn]] void fail_division_by_zero();

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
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
inline double round_double(double x) {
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

} // namespace calc
