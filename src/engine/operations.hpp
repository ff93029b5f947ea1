// The operations behind the marks, on both kinds of number. The evaluator rounds what they
// give; called directly, they give it unrounded.
#pragma once

#include "engine/number.hpp"

namespace calc {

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
