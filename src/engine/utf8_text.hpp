// Stepping through UTF-8 text by characters (code points) without decoding it, where a byte that
// cannot start a sequence counts as a character of its own, so that no text is ever refused; and
// decoding it strictly, where ill-formed text must be told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unicode/utf8.h>

namespace calc {

/// True for a byte that continues a UTF-8 sequence rather than starting one.
constexpr bool is_utf8_continuation(char byte) noexcept {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

/// The end of the character that starts at start (which is before the end of text).
constexpr std::size_t character_end(std::string_view text, std::size_t start) noexcept {
    std::size_t end = start + 1;
    while (end < text.size() && is_utf8_continuation(text[end])) {
        ++end;
    }
    return end;
}

/// The last count characters of text, or all of it; looks at no more of text than that.
constexpr std::string_view last_characters(std::string_view text, std::size_t count) noexcept {
    std::size_t start = text.size();
    for (; count > 0 && start > 0; --count) {
        do {
            --start;
        } while (start > 0 && is_utf8_continuation(text[start]));
    }
    return text.substr(start);
}

/// The number of characters in text, as last_characters counts them.
constexpr std::size_t characters_in(std::string_view text) noexcept {
    std::size_t count = !text.empty() && is_utf8_continuation(text.front()) ? 1 : 0;
    for (const char byte : text) {
        count += is_utf8_continuation(byte) ? 0 : 1;
    }
    return count;
}

/// Decodes the code point at text[i], advancing i; a negative value for an ill-formed sequence
/// (ICU's strict U8_NEXT: no overlongs, no surrogates, nothing above U+10FFFF).
inline UChar32 next_code_point(std::string_view text, std::int32_t& i) noexcept {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i,
            static_cast<std::int32_t>(text.size()), c);
    return c;
}

/// Walks text one code point at a time: visit(c, bytes) gets each code point and its bytes, or a
/// negative c with the bytes of an ill-formed sequence. visit returns false to stop the walk; the
/// result is false when it did.
template <typename Visit> bool for_each_code_point(std::string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (c >= 0x80) {
            // Decoded on a window of the longest sequence, so that indices fit int32_t for any
            // text size.
            std::int32_t j = 0;
            c = next_code_point(text.substr(i, 4), j);
            length = static_cast<std::size_t>(j);
        }
        if (!visit(c, text.substr(i, length))) {
            return false;
        }
        i += length;
    }
    return true;
}

/// Whether text is well-formed UTF-8, by the strict decoding above.
inline bool is_valid_utf8(std::string_view text) {
    return for_each_code_point(text, [](UChar32 c, std::string_view) { return c >= 0; });
}

} // namespace calc
