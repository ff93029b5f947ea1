// The evaluation of an expression text word for word as splitting defines it, to hold the
// engine's one-pass evaluator to in the tests and the fuzz target: both go through
// evaluate_display_text, one with comp_input and one with split_evaluation.
#pragma once

#include "engine/calc_library.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace calc::reference {

/// Splits at the last occurrence of the first binary mark present, left part first, then
/// applies the unary marks of what is left. It recurses once per mark, so it suits short
/// texts only, and it takes its text to be valid UTF-8.
inline Number split_evaluation(std::string_view text) {
    using Routine = Number (*)(const Number&, const Number&);
    const Routine routines[] = {add, sub, mul, div, power, comb_num};
    for (std::size_t m = 0; m < binar_oper.size(); ++m) {
        const std::size_t found = text.rfind(binar_oper[m]);
        if (found != std::string_view::npos) {
            const Number left = split_evaluation(text.substr(0, found));
            const Number right = split_evaluation(text.substr(found + 1));
            return round_result(routines[m](left, right));
        }
    }
    const auto without = [](std::string_view from, std::string_view mark) {
        std::string rest(from);
        for (std::size_t at; (at = rest.find(mark)) != std::string::npos;) {
            rest.erase(at, mark.size());
        }
        return rest;
    };
    const std::string_view root = unar_oper[0];
    const std::string_view factorial_mark = unar_oper[1];
    if (text.find(root) != std::string_view::npos) {
        return round_result(sqr(split_evaluation(without(text, root)), 2.0));
    }
    if (text.find(factorial_mark) != std::string_view::npos) {
        return round_result(factorial(parse_number(without(text, factorial_mark))));
    }
    return parse_number(text);
}

} // namespace calc::reference
