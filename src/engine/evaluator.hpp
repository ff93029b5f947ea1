// The expression evaluator: the marks it reads a text by, comp_input, and the one rule of "=".
#pragma once

#include "engine/number.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace calc {

/// The binary marks, loosest first; within each pair of the three precedence
/// groups the first one present in a text is the one split at.
inline constexpr std::array<std::string_view, 6> binar_oper{"+", "-", "*", "/", "^", "C"};
/// The unary marks in the order they are tried: the root (U+221A, three bytes
/// in UTF-8) before the factorial.
inline constexpr std::array<std::string_view, 2> unar_oper{"\xE2\x88\x9A", "!"};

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
                                        const Evaluator& evaluator = comp_input);

} // namespace calc
