// Reading pasted text as the keys would type the same numbers: typographic marks as the keys they
// stand for, each number's decimal mark as a point, the separators of groups of three, currency
// signs, white space at the ends and next to marks left out, exponent notation written out; or one
// sentence that says why the text is refused. Pure: no state, no toolkit. The display types what it
// gives, and takes a refusal's sentence from here too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calc {

/// What a paste reads before it is typed, or why it is refused.
struct PasteReading {
    /// The keys to type, one character after another.
    std::string text;
    std::optional<std::string> refusal;
};

/// What a paste reader needs to know of the user and of the display.
struct PasteContext {
    /// Whether the user's LC_NUMERIC writes decimals with a comma: it decides a lone "." or ","
    /// before exactly three digits ("12.500"), which the text itself cannot.
    bool comma_is_decimal_mark = false;
    /// Whether the display ends in a digit or a point, onto which a number in exponent notation
    /// would run once written out.
    bool after_number = false;
};

/// Pasted text made ready to be typed, a step at a time: typographic marks read as the keys they
/// stand for, each number's separators of groups of three dropped and its decimal mark made a
/// point (or the text refused when its marks leave the number in doubt), white space at the ends,
/// currency signs next to a number and spaces next to a mark dropped, exponent notation written
/// out.
PasteReading paste_ready_text(std::string_view pasted, PasteContext context = {});

/// The sentence refusing a paste for character, at position of the keys read from it, which no
/// key types.
std::string untypable_sentence(std::string_view keys, std::size_t position,
                               std::string_view character);

/// The sentence refusing a paste for character, which a key types, but not where it stands.
std::string misplaced_sentence(std::string_view character);

} // namespace calc
