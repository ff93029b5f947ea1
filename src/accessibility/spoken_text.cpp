#include "accessibility/spoken_text.hpp"

#include "engine/calc_library.hpp"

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
constexpr std::array<Word, 8> MARK_WORDS{{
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
        if (const Word* mark = mark_at(display)) {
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
