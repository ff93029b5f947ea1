#include "accessibility/spoken_text.hpp"

#include "engine/calc_library.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace calc {
namespace {

using Word = std::pair<std::string_view, std::string_view>;

/// The keys whose labels a screen reader would read as punctuation, or not at all.
constexpr std::array<Word, 12> KEY_NAMES{{
    {".", "point"},
    {"+", "plus"},
    {"-", "minus"},
    {"*", "times"},
    {"/", "divided by"},
    {"=", "equals"},
    {"C", "clear"},
    {"<-", "backspace"},
    {"nCr", "combinations"},
    {"^", "power"},
    {unar_oper[0], "square root"},
    {"!", "factorial"},
}};

/// The marks as they stand in an expression: there "C" is combinations, never the clear key.
/// A History line joins an expression and its result with " = ".
constexpr std::array<Word, 9> MARK_WORDS{{
    {" = ", "equals"},
    {"+", "plus"},
    {"-", "minus"},
    {"*", "times"},
    {"/", "divided by"},
    {"^", "to the power"},
    {"C", "combinations"},
    {"\xE2\x88\x9A", "square root of"},
    {"!", "factorial"},
}};

/// The mark that text starts with, if it is one.
const Word* mark_at(std::string_view text) {
    for (const Word& mark : MARK_WORDS) {
        if (text.starts_with(mark.first)) {
            return &mark;
        }
    }
    return nullptr;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

/// The length of the exponent that text starts with, as a result shows one ("e+306", "e-05"),
/// or 0.
std::size_t exponent_length(std::string_view text) {
    if (text.size() < 2 || text[0] != 'e') {
        return 0;
    }
    std::size_t end = text[1] == '+' || text[1] == '-' ? 2 : 1;
    const std::size_t digits = end;
    while (end < text.size() && is_ascii_digit(text[end])) {
        ++end;
    }
    return end > digits ? end : 0;
}

} // namespace

std::string spoken_key_name(std::string_view label) {
    for (const auto& [key, name] : KEY_NAMES) {
        if (key == label) {
            return std::string(name);
        }
    }
    return std::string(label);
}

std::string spoken_text(std::string_view display) {
    if (display.empty()) {
        return "empty";
    }
    std::string spoken;
    const auto add_word = [&](std::string_view word) {
        if (!spoken.empty() && spoken.back() != ' ') {
            spoken += ' ';
        }
        spoken.append(word).append(" ");
    };
    while (!display.empty()) {
        const bool after_digit = !spoken.empty() && is_ascii_digit(spoken.back());
        if (const std::size_t length = after_digit ? exponent_length(display) : 0) {
            // A power of ten is read as one, not letter by letter with a "plus" in it.
            add_word("times 10 to the power");
            if (display[1] == '-') {
                add_word("minus");
            }
            const bool signed_exponent = display[1] == '+' || display[1] == '-';
            std::string_view digits = display.substr(0, length).substr(signed_exponent ? 2 : 1);
            digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
            spoken.append(digits);
            display.remove_prefix(length);
        } else if (const Word* mark = mark_at(display)) {
            add_word(mark->second);
            display.remove_prefix(mark->first.size());
        } else {
            // Numbers stay whole, so that a reader says "3.5" as a number.
            spoken += display.front();
            display.remove_prefix(1);
        }
    }
    while (!spoken.empty() && spoken.back() == ' ') {
        spoken.pop_back();
    }
    return spoken;
}

} // namespace calc
