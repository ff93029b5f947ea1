// Telling digits apart in the display's text and in pasted text, one character at a time: any
// Unicode decimal digit (Nd) is one, as the engine reads it; the digits of an exponent are
// ASCII.
#pragma once

#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace calc {

inline bool is_decimal_digit(UChar32 code_point) {
    // Nd is the set the engine reads as digits; superscripts are No and stay out.
    return decimal_digit_value(code_point) >= 0;
}

inline bool is_decimal_digit_text(std::string_view text) {
    return !text.empty() && for_each_code_point(text, [](UChar32 code_point, std::string_view) {
        return is_decimal_digit(code_point);
    });
}

/// The code point of one character's bytes; negative for an ill-formed sequence.
inline UChar32 code_point_of(std::string_view character) {
    std::int32_t i = 0;
    return next_code_point(character, i);
}

inline bool is_decimal_digit_at(std::string_view text, std::size_t position) {
    return position < text.size() && is_decimal_digit(code_point_of(text.substr(
                                         position, character_end(text, position) - position)));
}

inline bool is_ascii_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

inline std::size_t ascii_digits_end(std::string_view text, std::size_t position) {
    while (position < text.size() && is_ascii_digit(text[position])) {
        ++position;
    }
    return position;
}

} // namespace calc
