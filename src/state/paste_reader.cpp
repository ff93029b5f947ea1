// The paste reader: no number may change its value on the way in, so a comma that could be a
// decimal mark refuses the text rather than being guessed at, and every other character either
// goes in as a key would type it or refuses the text with a sentence that names it.
#include "state/paste_reader.hpp"

#include "engine/calc_library.hpp"
#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"
#include "state/digit_text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace calc {
namespace {

/// The key that a typographic mark stands for, or the character itself.
std::string_view key_for(std::string_view character) {
    static constexpr std::pair<std::string_view, std::string_view> MARKS[] = {
        {"\u2212", "-"},
        {"\u2013", "-"},
        {"\u00D7", "*"},
        {"\u00B7", "*"},
        {"\u2219", "*"},
        {"\u22C5", "*"},
        {"\u2217", "*"},
        {"\u00F7", "/"},
        {"\u2215", "/"},
        // The decimal points of scripts whose digits the display takes are decimal marks and
        // nothing else: the Arabic decimal separator and the full-width full stop.
        {"\u066B", "."},
        {"\uFF0E", "."},
    };
    for (const auto& [mark, key] : MARKS) {
        if (character == mark) {
            return key;
        }
    }
    return character;
}

std::string with_marks_as_keys(std::string_view pasted) {
    std::string keys;
    keys.reserve(pasted.size());
    for (std::size_t start = 0; start < pasted.size();) {
        const std::size_t end = character_end(pasted, start);
        keys.append(key_for(pasted.substr(start, end - start)));
        start = end;
    }
    return keys;
}

/// The characters that matter for reading the numbers of a pasted text.
enum class Piece { digit, comma, separator, point, other };

/// The characters that may stand between groups of three digits; none can be a decimal mark.
bool is_group_separator(std::string_view character) {
    return character == " " || character == "'" || character == "_" || character == "\u00A0" ||
           character == "\u2009" || character == "\u202F";
}

/// Reads a text piece by piece, one character at a time.
class PieceReader {
public:
    explicit PieceReader(std::string_view text) : text_(text) {}

    /// The kind of the character at position, and where the next one starts; past the end,
    /// other.
    Piece at(std::size_t position, std::size_t& next) const {
        if (position >= text_.size()) {
            next = position;
            return Piece::other;
        }
        next = character_end(text_, position);
        const std::string_view character = text_.substr(position, next - position);
        if (character == ",") {
            return Piece::comma;
        }
        if (character == ".") {
            return Piece::point;
        }
        if (is_group_separator(character)) {
            return Piece::separator;
        }
        return is_decimal_digit_text(character) ? Piece::digit : Piece::other;
    }

    Piece at(std::size_t position) const {
        std::size_t next = 0;
        return at(position, next);
    }

    /// The end of the run of digits from position, and their count.
    std::size_t digits_end(std::size_t position, std::size_t& count) const {
        count = 0;
        std::size_t next = 0;
        while (at(position, next) == Piece::digit) {
            position = next;
            ++count;
        }
        return position;
    }

private:
    std::string_view text_;
};

/// A separator or comma between two groups of digits.
struct Joint {
    std::size_t start;
    std::size_t end;
    bool comma;
};

/// One number of a pasted text: groups of digits joined by separators or commas, then perhaps
/// a "." and a decimal part.
struct Numeral {
    std::size_t end = 0;
    std::vector<Joint> joints;
    std::size_t commas = 0;
    bool whole_groups = true;
    bool decimal_part = false;
    bool comma_after_decimal_part = false;

    bool commas_group() const { return whole_groups && (commas >= 2 || decimal_part); }
};

/// Reads the numeral from start, a digit. A comma followed by a digit belongs to it whatever
/// follows, since it has to be judged; another separator only before a whole group of three,
/// since "1 5" may as well be two numbers.
Numeral read_numeral(const PieceReader& reader, std::size_t start, bool after_point) {
    Numeral numeral;
    std::size_t count = 0;
    std::size_t position = reader.digits_end(start, count);
    if (!after_point) {
        numeral.whole_groups = count <= 3;
        for (;;) {
            std::size_t group_start = 0;
            const Piece joint = reader.at(position, group_start);
            if ((joint != Piece::comma && joint != Piece::separator) ||
                reader.at(group_start) != Piece::digit) {
                break;
            }
            const std::size_t group_end = reader.digits_end(group_start, count);
            if (joint == Piece::separator && count != 3) {
                break;
            }
            numeral.joints.push_back({position, group_start, joint == Piece::comma});
            numeral.commas += joint == Piece::comma ? 1 : 0;
            numeral.whole_groups = numeral.whole_groups && count == 3;
            position = group_end;
        }
        std::size_t fraction_start = 0;
        if (reader.at(position, fraction_start) == Piece::point &&
            reader.at(fraction_start) == Piece::digit) {
            numeral.decimal_part = true;
            position = reader.digits_end(fraction_start, count);
        }
    }
    std::size_t after_comma = 0;
    numeral.comma_after_decimal_part = (after_point || numeral.decimal_part) &&
                                       reader.at(position, after_comma) == Piece::comma &&
                                       reader.at(after_comma) == Piece::digit;
    numeral.end = position;
    return numeral;
}

/// Leaves out the separators of each number whose groups are whole groups of three, or
/// refuses the text when a comma may be a decimal mark. Any other separator stays, to be
/// refused with the text: "12 34" may be one number or two.
std::optional<std::string> without_group_separators(std::string_view text) {
    const PieceReader reader(text);
    std::string kept;
    kept.reserve(text.size());
    bool after_point = false;
    for (std::size_t position = 0; position < text.size();) {
        std::size_t next = 0;
        const Piece piece = reader.at(position, next);
        if (piece != Piece::digit) {
            kept.append(text.substr(position, next - position));
            after_point = piece == Piece::point;
            position = next;
            continue;
        }
        const Numeral numeral = read_numeral(reader, position, after_point);
        if (numeral.comma_after_decimal_part || (numeral.commas > 0 && !numeral.commas_group())) {
            return std::nullopt;
        }
        if (numeral.whole_groups) {
            for (const Joint& joint : numeral.joints) {
                kept.append(text.substr(position, joint.start - position));
                position = joint.end;
            }
        }
        kept.append(text.substr(position, numeral.end - position));
        position = numeral.end;
        after_point = false;
    }
    return kept;
}

/// Whether a number starts at position: a digit, or a point and a digit.
bool starts_number(std::string_view text, std::size_t position) {
    return is_decimal_digit_at(text, position) ||
           (position < text.size() && text[position] == '.' &&
            is_decimal_digit_at(text, position + 1));
}

bool ends_with_decimal_digit(std::string_view text) {
    return is_decimal_digit_text(last_characters(text, 1));
}

std::size_t white_space_end(std::string_view text, std::size_t position) {
    while (position < text.size() && is_white_space(code_point_of(text.substr(
                                         position, character_end(text, position) - position)))) {
        position = character_end(text, position);
    }
    return position;
}

std::size_t trailing_white_space_start(std::string_view text) {
    while (!text.empty() && is_white_space(code_point_of(last_characters(text, 1)))) {
        text.remove_suffix(last_characters(text, 1).size());
    }
    return text.size();
}

/// Leaves out each currency sign next to a number ("$1,234.50", "12 €"), with the white space
/// between them; a sign next to no number stays, to be refused with the text.
std::string without_currency_signs(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = character_end(text, start);
        const std::string_view character = text.substr(start, end - start);
        start = end;
        if (is_currency_sign(code_point_of(character))) {
            const std::size_t after = white_space_end(text, end);
            if (starts_number(text, after)) {
                start = after;
                continue;
            }
            const std::size_t before = trailing_white_space_start(kept);
            if (ends_with_decimal_digit(std::string_view(kept).substr(0, before))) {
                kept.resize(before);
                continue;
            }
        }
        kept.append(character);
    }
    return kept;
}

/// The end of the exponent ("e", perhaps a sign, digits) that starts at position, or position.
std::size_t exponent_end(std::string_view text, std::size_t position) {
    if (position >= text.size() || (text[position] != 'e' && text[position] != 'E')) {
        return position;
    }
    std::size_t digits = position + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        ++digits;
    }
    const std::size_t end = ascii_digits_end(text, digits);
    return end > digits ? end : position;
}

/// A finite double in plain decimal notation, to the last digit of its shortest round-trip
/// text, and with a point: the display reads "1e+16" back as the same double, not an integer.
std::string plain_decimal(double value) {
    char scientific[32];
    const std::to_chars_result written = std::to_chars(scientific, scientific + sizeof scientific,
                                                       value, std::chars_format::scientific);
    const std::string_view text(scientific, static_cast<std::size_t>(written.ptr - scientific));
    const std::size_t e = text.find('e');
    std::string digits(text.substr(0, 1));
    if (e > 1) {
        digits.append(text.substr(2, e - 2));
    }
    const std::size_t exponent_start = e + (text[e + 1] == '+' ? 2 : 1);
    int exponent = 0;
    std::from_chars(text.data() + exponent_start, text.data() + text.size(), exponent);
    // The digits are d.ddd times ten to the exponent: this many of them stand before the point.
    const long whole = static_cast<long>(exponent) + 1;
    const auto size = static_cast<long>(digits.size());
    if (whole <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
    }
    if (whole >= size) {
        return digits + std::string(static_cast<std::size_t>(whole - size), '0') + ".0";
    }
    const auto point = static_cast<std::size_t>(whole);
    return digits.substr(0, point) + "." + digits.substr(point);
}

/// Writes each number in exponent notation ("1e+16", "1.5e3") as the same double in plain
/// decimal notation, which the keys can type; refuses a number beyond the double's range.
PasteReading with_exponents_written_out(std::string_view text) {
    PasteReading reading;
    reading.text.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const bool number_starts =
            (is_ascii_digit(text[position]) ||
             (text[position] == '.' && position + 1 < text.size() &&
              is_ascii_digit(text[position + 1]))) &&
            (position == 0 || (!is_ascii_digit(text[position - 1]) && text[position - 1] != '.'));
        if (!number_starts) {
            reading.text.push_back(text[position]);
            ++position;
            continue;
        }
        std::size_t mantissa_end = ascii_digits_end(text, position);
        if (mantissa_end < text.size() && text[mantissa_end] == '.') {
            mantissa_end = ascii_digits_end(text, mantissa_end + 1);
        }
        const std::size_t end = exponent_end(text, mantissa_end);
        const std::string_view number = text.substr(position, end - position);
        position = end;
        if (end == mantissa_end) {
            reading.text.append(number);
            continue;
        }
        double value = 0;
        const std::from_chars_result read =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (read.ec != std::errc() || !std::isfinite(value)) {
            reading.refusal = "The number \u201C" + std::string(number) +
                              "\u201D on the clipboard is beyond the range of the calculator's "
                              "numbers.";
            return reading;
        }
        reading.text.append(plain_decimal(value));
    }
    return reading;
}

constexpr std::string_view COMMA_MAY_BE_DECIMAL_MARK{
    "The number on the clipboard was not pasted, as its comma could be a decimal mark."};
} // namespace

PasteReading paste_ready_text(std::string_view pasted) {
    const std::optional<std::string> grouped = without_group_separators(with_marks_as_keys(pasted));
    if (!grouped) {
        return {{}, std::string(COMMA_MAY_BE_DECIMAL_MARK)};
    }
    return with_exponents_written_out(without_currency_signs(strip_white_space(*grouped)));
}

std::string untypable_sentence(std::string_view text, std::size_t position,
                               std::string_view character) {
    const std::string_view rest = text.substr(position);
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(rest.data(), rest.data() + rest.size(), value);
    const bool word_ends = read.ptr == rest.data() + rest.size() ||
                           !std::isalnum(static_cast<unsigned char>(*read.ptr));
    if (read.ec == std::errc() && !std::isfinite(value) && word_ends) {
        return "The text on the clipboard has \u201C" +
               std::string(rest.substr(0, static_cast<std::size_t>(read.ptr - rest.data()))) +
               "\u201D, which is not a number the calculator can calculate with.";
    }
    const UChar32 code_point = code_point_of(character);
    if (code_point == '\t') {
        return "The text on the clipboard has a tab, which the calculator cannot type.";
    }
    if (code_point == '\n' || code_point == '\r' || code_point == 0x0B || code_point == 0x0C ||
        code_point == 0x85 || code_point == 0x2028 || code_point == 0x2029) {
        return "The text on the clipboard has a line break, which the calculator cannot type.";
    }
    if (is_white_space(code_point)) {
        return "The text on the clipboard has a space, which the calculator cannot type.";
    }
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
        return "The text on the clipboard has a character the calculator cannot type: " +
               std::string(name) + ".";
    }
    return "The text on the clipboard has a character the calculator cannot type: \u201C" +
           std::string(character) + "\u201D.";
}

std::string misplaced_sentence(std::string_view character) {
    return "The text on the clipboard has \u201C" + std::string(character) +
           "\u201D where the calculator cannot type it.";
}

} // namespace calc
