#include "accessibility/spoken_text.hpp"

#include "engine/calc_library.hpp"
#include "i18n/translation.hpp"

#include <algorithm>
#include <array>

namespace calc {
namespace {

/// A mark and its words, in English until they are said; a context where the same English words
/// may need other ones in a translation.
struct Word {
    std::string_view mark;
    const char* words;
    const char* context = nullptr;
};

std::string said(const Word& word) {
    return word.context != nullptr ? translate_in(word.context, word.words) : translate(word.words);
}

/// The keys whose labels a screen reader would read as punctuation, or not at all.
constexpr std::array<Word, 12> KEY_NAMES{{
    // TRANSLATORS: the spoken names of the keys, as a speaker says them at a calculator.
    {".", N_("point")},
    {"+", N_("plus")},
    {"-", N_("minus")},
    {"*", N_("times")},
    {"/", N_("divided by")},
    {"=", N_("equals")},
    {"C", N_("clear")},
    {"<-", N_("backspace")},
    {"nCr", NC_("key", "combinations"), "key"},
    {"^", N_("power")},
    {unar_oper[0], N_("square root")},
    {"!", N_("factorial")},
}};

/// The marks as they stand in an expression: there "C" is combinations, never the clear key.
/// A History line joins an expression and its result with " = ".
constexpr std::array<Word, 9> MARK_WORDS{{
    // TRANSLATORS: the marks as words between the numbers of an expression ("7 divided by 2",
    // "2 to the power 10", "square root of 9", "5 combinations 2", "4 factorial").
    {" = ", N_("equals")},
    {"+", N_("plus")},
    {"-", N_("minus")},
    {"*", N_("times")},
    {"/", N_("divided by")},
    {"^", N_("to the power")},
    {"C", N_("combinations")},
    {"\xE2\x88\x9A", N_("square root of")},
    {"!", N_("factorial")},
}};

/// The mark that text starts with, if it is one.
const Word* mark_at(std::string_view text) {
    for (const Word& mark : MARK_WORDS) {
        if (text.starts_with(mark.mark)) {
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
    for (const Word& key : KEY_NAMES) {
        if (key.mark == label) {
            return said(key);
        }
    }
    return std::string(label);
}

std::string spoken_text(std::string_view display) {
    if (display.empty()) {
        // TRANSLATORS: the display as a screen reader reads it when it shows no text.
        return _("empty");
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
            // TRANSLATORS: "7.2e+306" is read "7.2 times 10 to the power 306".
            add_word(_("times 10 to the power"));
            if (display[1] == '-') {
                add_word(_("minus"));
            }
            const bool signed_exponent = display[1] == '+' || display[1] == '-';
            std::string_view digits = display.substr(0, length).substr(signed_exponent ? 2 : 1);
            digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
            spoken.append(digits);
            display.remove_prefix(length);
        } else if (const Word* mark = mark_at(display)) {
            add_word(said(*mark));
            display.remove_prefix(mark->mark.size());
        } else {
            // Numbers stay whole, so that a reader says "3.5" as a number, with the decimal
            // mark the reader's language says as one.
            if (display.front() == '.') {
                // TRANSLATORS: the decimal mark in spoken numbers: "," where "3,5" is said
                // "three comma five".
                spoken += C_("spoken number", ".");
            } else {
                spoken += display.front();
            }
            display.remove_prefix(1);
        }
    }
    while (!spoken.empty() && spoken.back() == ' ') {
        spoken.pop_back();
    }
    return spoken;
}

} // namespace calc
