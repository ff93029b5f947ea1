// Reading pasted text as the keys would type the same numbers: typographic marks as the keys they
// stand for, the separators of groups of three, currency signs and white space at the ends left
// out, exponent notation written out; or one sentence that says why the text is refused. Pure: no
// state, no toolkit. The display types what it gives, and takes a refusal's sentence from here
// too.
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

/// Pasted text made ready to be typed, a step at a time: typographic marks read as the keys they
/// stand for, the separators of groups of three dropped (or the text refused when a comma may be
/// a decimal mark), white space at the ends and currency signs next to a number dropped, exponent
/// notation written out.
PasteReading paste_ready_text(std::string_view pasted);

/// The sentence refusing a paste for character, at position of the keys read from it, which no
/// key types.
std::string untypable_sentence(std::string_view keys, std::size_t position,
                               std::string_view character);

/// The sentence refusing a paste for character, which a key types, but not where it stands.
std::string misplaced_sentence(std::string_view character);

} // namespace calc
