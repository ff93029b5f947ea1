// The operations behind the marks: an exact integer stays exact where the operation allows it,
// a double follows IEEE 754, and an exact result too large to compute quickly fails.
#include "engine/operations.hpp"

#include "engine/number_internals.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mpfr.h>
#include <utility>

namespace calc {

namespace {

/// Bound on the bit size of an exact result that a direct call may ask for
/// (exact factorial, power, binomial): beyond it ArithmeticFailure, so every
/// call ends quickly and memory stays bounded. 2^26 bits is 8 MiB.
constexpr unsigned long MAX_EXACT_BITS = 1UL << 26;

[[noreturn]] void fail_arithmetic(const char* description) {
    throw ArithmeticFailure(description);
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

bool is_zero(const Number& value) {
    return value.is_exact() ? value.exact_value() == 0 : value.double_value() == 0.0;
}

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

[[noreturn]] void fail_division_by_zero() {
    throw CalculationError(ErrorKind::AssertionError, "Cannot be divided by zero");
}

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
        throw CalculationError(ErrorKind::TypeError);
    }
    if (number < Number::exact(0)) {
        throw CalculationError(ErrorKind::ValueError);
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
        throw CalculationError(ErrorKind::TypeError);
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
