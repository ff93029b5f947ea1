// Stepping through UTF-8 text by characters (code points) without decoding it. A byte that
// cannot start a sequence counts as a character of its own, so no text is ever refused.
#pragma once

#include <cstddef>
#include <string_view>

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

} // namespace calc
