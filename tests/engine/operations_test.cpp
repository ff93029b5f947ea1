// Tests of the operations behind the marks: kinds and signs of the results, edge values,
// combinations counted exactly, and each operation's failures.
#include "engine/calc_library.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using calc::ErrorKind;
using calc::Number;
using engine_test::expect_arithmetic_failure;
using engine_test::expect_calculation_error;
using engine_test::INF;
using engine_test::NaN;
using engine_test::show;

// Shared by the isint, factorial, power and comb_num tests: a NaN that reaches a check for an
// integer has to fail with this same text in each of them.
const std::string NAN_MESSAGE = "cannot convert float NaN to integer";
// One text covers both refusals of comb_num: k greater than n, as in (2, 5), and negative numbers,
// as in (3, -1).
const std::string COMB_MESSAGE = "Numbers aren't positive or n is less than k";
// Expected both for a fractional exponent such as 0.5 and for a negative one such as -1.
const std::string POWER_MESSAGE = "It's not an integer or exponent is negative";

// The shown text pins the kind as well as the value: an exact number prints without a point, a
// double with one. Two exact operands stay exact in add and mul, one double makes the sum a
// double, and div gives a double even for 1 / 1.
TEST(Arithmetic, KindsAndSigns) {
    EXPECT_EQ(show(calc::add(Number::exact(1), Number::exact(1))), "2");
    EXPECT_EQ(show(calc::add(Number::exact(1), 1.0)), "2.0");
    EXPECT_EQ(show(calc::sub(1.0, 1.0)), "0.0");
    EXPECT_EQ(show(calc::add(-0.0, 0.0)), "0.0");
    // Subtracting 0.0 adds -0.0, and two negative zeros sum to -0.0, while -0.0 + 0.0 above rounds
    // to positive zero.
    EXPECT_EQ(show(calc::sub(-0.0, 0.0)), "-0.0");
    EXPECT_EQ(show(calc::mul(Number::exact(3), Number::exact(-2))), "-6");
    EXPECT_EQ(show(calc::div(Number::exact(7), Number::exact(2))), "3.5");
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(1))), "1.0");
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(3))), "0.3333333333333333");
    // The quotient, about 1e309, is beyond the largest double; div answers with infinity here,
    // where power reports a failure on overflow.
    EXPECT_EQ(show(calc::div(1e308, 0.1)), "inf");
    EXPECT_EQ(show(calc::div(1.0, NaN)), "nan");
    EXPECT_EQ(show(calc::div(1.0, INF)), "0.0");
    // Exact quotients of huge integers: correctly rounded, also when subnormal.
    const mpz_class big("1" + std::string(400, '0'));
    // Both operands are beyond the range of a double, so converting them first would divide
    // infinity by infinity and give NaN. The quotient has to come from the integers themselves.
    EXPECT_EQ(show(calc::div(Number::exact(big), Number::exact(big * 3))), "0.3333333333333333");
    mpz_class two_1075 = 1;
    mpz_mul_2exp(two_1075.get_mpz_t(), two_1075.get_mpz_t(), 1075);
    // The smallest subnormal is 2^-1074, so 3 / 2^1075 is 1.5 of them, halfway between 1 and 2.
    // The tie goes to the even 2, which prints as 1e-323.
    EXPECT_EQ(show(calc::div(Number::exact(3), Number::exact(two_1075))), "1e-323"); // 1.5 ulp -> 2
    EXPECT_EQ(show(calc::div(Number::exact(1), Number::exact(two_1075))), "0.0");    // tie -> 0
    // The sign has to survive when the quotient underflows to zero.
    EXPECT_EQ(show(calc::div(Number::exact(-1), Number::exact(two_1075))), "-0.0");
    EXPECT_EQ(show(calc::div(Number::exact(big), Number::exact(1))), "inf");
}

TEST(Isint, Values) {
    EXPECT_TRUE(calc::isint(2.0));
    EXPECT_TRUE(calc::isint(-0.0));
    // Doubles of 2^52 and above have no fractional part, so 1e300 counts as an integer although no
    // built-in integer type could hold it.
    EXPECT_TRUE(calc::isint(1e300));
    EXPECT_TRUE(calc::isint(Number::exact(5)));
    EXPECT_FALSE(calc::isint(2.5));
    EXPECT_FALSE(calc::isint(0.1));
    expect_calculation_error([] { calc::isint(NaN); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::isint(-INF); });
    expect_arithmetic_failure([] { calc::isint(INF); });
}

TEST(Div, ZeroDivisors) {
    for (const Number& zero : {Number(0.0), Number(-0.0), Number::exact(0)}) {
        expect_calculation_error([&] { calc::div(5.0, zero); }, ErrorKind::AssertionError,
                                 "Cannot be divided by zero");
    }
}

// Zero of either kind gives the exact 1; other double arguments give a double, which may overflow
// to infinity, and exact ones keep every digit.
TEST(Factorial, EdgeValues) {
    EXPECT_EQ(show(calc::factorial(0.0)), "1");
    EXPECT_EQ(show(calc::factorial(-0.0)), "1");
    EXPECT_EQ(show(calc::factorial(Number::exact(0))), "1");
    EXPECT_EQ(show(calc::factorial(1.0)), "1.0");
    EXPECT_EQ(show(calc::factorial(Number::exact(5))), "120");
    EXPECT_EQ(show(calc::factorial(22.0)), "1.1240007277776077e+21");
    // 22! still fits a double exactly, but 23! needs more than 53 significant bits, so this is the
    // first rounded result.
    EXPECT_EQ(show(calc::factorial(23.0)), "2.585201673888498e+22");
    EXPECT_EQ(show(calc::factorial(170.0)), "7.257415615308004e+306");
    // 170! is the largest factorial below the limit of a double; from 171! on the answer is
    // infinity, not a failure.
    EXPECT_EQ(show(calc::factorial(171.0)), "inf");
    EXPECT_EQ(show(calc::factorial(200.0)), "inf");
    EXPECT_EQ(show(calc::factorial(1e300)), "inf"); // ends at once
    EXPECT_EQ(show(calc::factorial(Number::exact(25))), "15511210043330985984000000");
    expect_calculation_error([] { calc::factorial(2.5); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::factorial(-3.0); }, ErrorKind::ValueError, "");
    expect_calculation_error([] { calc::factorial(Number::exact(-3)); }, ErrorKind::ValueError, "");
    expect_calculation_error([] { calc::factorial(NaN); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::factorial(INF); });
    // The documented bound for absurd exact arguments.
    expect_arithmetic_failure(
        [] { calc::factorial(Number::exact(mpz_class("1" + std::string(30, '0')))); });
}

// An exponent of zero gives the exact 1 for any base tried, NaN and infinity included. A finite
// double base that overflows is a failure, while underflow quietly gives a subnormal or zero.
TEST(Power, EdgeValues) {
    EXPECT_EQ(show(calc::power(2.0, 10.0)), "1024.0");
    EXPECT_EQ(show(calc::power(Number::exact(2), Number::exact(10))), "1024");
    EXPECT_EQ(show(calc::power(0.0, 0.0)), "1");
    EXPECT_EQ(show(calc::power(NaN, 0.0)), "1");
    EXPECT_EQ(show(calc::power(INF, 0.0)), "1");
    EXPECT_EQ(show(calc::power(0.1, 400.0)), "0.0");
    EXPECT_EQ(show(calc::power(0.1, 310.0)), "1e-310");
    EXPECT_EQ(show(calc::power(10.0, 308.0)), "1e+308");
    EXPECT_EQ(show(calc::power(2.0, 1023.0)), "8.98846567431158e+307");
    EXPECT_EQ(show(calc::power(NaN, 2.0)), "nan");
    // Infinity is a proper result when the base is already infinite; only overflow from finite
    // operands fails, as 10^309 does below.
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
        // The exact result would need about 10^20 bits, so it has to be refused before any
        // multiplying.
        calc::power(Number::exact(2), Number::exact(mpz_class("1" + std::string(20, '0'))));
    });
    // The same huge exponent is accepted for base -1, since the result cannot grow; the exponent
    // is even, so it is 1.
    EXPECT_EQ(
        show(calc::power(Number::exact(-1), Number::exact(mpz_class("1" + std::string(20, '0'))))),
        "1");
}

// The first argument is the radicand and the second the index of the root. A zero index is refused
// whatever the sign of the radicand, and an even index only for a negative one.
TEST(Sqr, EdgeValues) {
    expect_calculation_error([] { calc::sqr(4.0, 0.0); }, ErrorKind::AssertionError,
                             "Doesn't exists zero square root");
    expect_calculation_error([] { calc::sqr(-4.0, 0.0); }, ErrorKind::AssertionError,
                             "Doesn't exists zero square root");
    for (const Number& even : {Number(2.0), Number(-2.0), Number(-4.0), Number::exact(2)}) {
        expect_calculation_error([&] { calc::sqr(-4.0, even); }, ErrorKind::AssertionError,
                                 "Can't be even square root from negative number");
    }
    EXPECT_EQ(show(calc::sqr(-4.0, 1.0)), "-4.0");
    // Index 0.5 means the exponent 1 / 0.5 = 2, so even a negative radicand has a real result:
    // (-4)^2 = 16.
    EXPECT_EQ(show(calc::sqr(-4.0, 0.5)), "16.0");
    // The double nearest 1/3 lies slightly below it, so 64 raised to it falls just short of 4. sqr
    // leaves this unrounded.
    EXPECT_EQ(show(calc::sqr(64.0, 3.0)), "3.9999999999999996");
    EXPECT_EQ(show(calc::sqr(27.0, 3.0)), "3.0");
    EXPECT_EQ(show(calc::sqr(4.0, 2.0)), "2.0");
    EXPECT_EQ(show(calc::sqr(2.0, 2.0)), "1.4142135623730951");
    EXPECT_EQ(show(calc::sqr(4.0, -2.0)), "0.5");
    EXPECT_EQ(show(calc::sqr(0.0, 2.0)), "0.0");
    EXPECT_EQ(show(calc::sqr(INF, 2.0)), "inf");
    // This is 1 divided by the square root of zero, reported as a failure instead of infinity.
    expect_arithmetic_failure([] { calc::sqr(0.0, -2.0); });
    // Our choice for a negative radicand and a non-even index: an odd integral
    // index gives the real odd root, any other gives NaN as IEEE pow does.
    EXPECT_EQ(show(calc::sqr(-27.0, 3.0)), "-3.0");
    EXPECT_EQ(show(calc::sqr(-8.0, Number::exact(3))), "-2.0");
    // A negative odd index takes the reciprocal of the real root: 1 / -2 = -0.5.
    EXPECT_EQ(show(calc::sqr(-8.0, -3.0)), "-0.5");
    EXPECT_EQ(show(calc::sqr(-INF, 3.0)), "-inf");
    EXPECT_EQ(show(calc::sqr(-4.0, 3.5)), "nan");
    EXPECT_EQ(show(calc::sqr(-4.0, 0.3)), "nan");
}

TEST(CombNum, EdgeValues) {
    EXPECT_EQ(show(calc::comb_num(24.0, 1.0)), "24.0");
    EXPECT_EQ(show(calc::comb_num(24.0, 2.0)), "276.0");
    EXPECT_EQ(show(calc::comb_num(0.0, 0.0)), "1");
    EXPECT_EQ(show(calc::comb_num(1.0, 0.0)), "1.0");
    EXPECT_EQ(show(calc::comb_num(1.0, 1.0)), "1.0");
    // 171! overflows a double, so a quotient of double factorials could not give this 171.
    EXPECT_EQ(show(calc::comb_num(171.0, 1.0)), "171.0");
    EXPECT_EQ(show(calc::comb_num(Number::exact(30), Number::exact(15))), "155117520");
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), Number::exact(5))), "1");
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), 5.0)), "1.0"); // k is a double
    EXPECT_EQ(show(calc::comb_num(Number::exact(5), 2.0)), "10.0");
    EXPECT_EQ(show(calc::comb_num(Number::exact(3000), Number::exact(1500))).size(), 902u);
    EXPECT_EQ(show(calc::comb_num(1e300, 3.0)), "inf");
    EXPECT_EQ(show(calc::comb_num(1e100, 2.0)), "5e+199");
    // With k equal to n the answer is 1, and it has to be found without counting through 1e300
    // factors.
    EXPECT_EQ(show(calc::comb_num(1e300, 1e300)), "1.0");
    EXPECT_EQ(show(calc::comb_num(1e300, 5e299)), "inf"); // ends at once
    expect_calculation_error([] { calc::comb_num(2.0, 5.0); }, ErrorKind::ValueError, COMB_MESSAGE);
    expect_calculation_error([] { calc::comb_num(3.0, -1.0); }, ErrorKind::ValueError,
                             COMB_MESSAGE);
    // Here k is not greater than n, so the refusal rests on the negative numbers alone.
    expect_calculation_error([] { calc::comb_num(-3.0, -5.0); }, ErrorKind::ValueError,
                             COMB_MESSAGE);
    expect_calculation_error([] { calc::comb_num(1.5, 1.0); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(2.0, 1.5); }, ErrorKind::TypeError, "");
    // With a fractional n the TypeError wins over what an infinite or NaN k would raise, so n is
    // checked first.
    expect_calculation_error([] { calc::comb_num(2.5, INF); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(2.5, NaN); }, ErrorKind::TypeError, "");
    expect_calculation_error([] { calc::comb_num(NaN, 2.0); }, ErrorKind::ValueError, NAN_MESSAGE);
    expect_arithmetic_failure([] { calc::comb_num(INF, 2.0); });
    // An infinite k fails as infinity, not with the message for k greater than n, so the
    // conversion to an integer comes before the comparison.
    expect_arithmetic_failure([] { calc::comb_num(2.0, INF); });
}

} // namespace
