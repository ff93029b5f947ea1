// calc-eval: evaluates one expression per line of standard input, as the "="
// key does, and prints one line per input line: the result text, the text of
// the error box ("Kind: message"), or "ArithmeticFailure: <description>".
// It never stops early. For benchmarks, scripted checks and fuzz reproduction.
#include "calc_library.hpp"

#include <exception>
#include <iostream>
#include <string>

namespace {

std::string evaluate_line(std::string_view line) {
    try {
        return calc::format_result(calc::comp_input(calc::strip_white_space(line)));
    } catch (const calc::CalculationError& error) {
        return error.display_text();
    } catch (const calc::ArithmeticFailure& failure) {
        return std::string("ArithmeticFailure: ") + failure.what();
    } catch (const std::exception& other) {
        // Not a failure the engine defines (e.g. std::bad_alloc); still one line.
        return std::string("InternalError: ") + other.what();
    }
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        std::cout << evaluate_line(text) << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
