// The paste reader: no number may change its value on the way in, so the text decides which of
// its marks is the decimal mark wherever it can, the user's locale only where it cannot, and a
// number whose marks leave it in doubt refuses the text rather than being guessed at; every other
// character either goes in as a key would type it or refuses the text with a sentence that names
// it.
#include "state/paste_reader.hpp"

#include "engine/calc_library.hpp"
#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"
#include "i18n/translation.hpp"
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

/// The characters that may stand between groups of three digits in any locale; none can be a
/// decimal mark.
bool is_group_separator(std::string_view character) {
    return character == " " || character == "'" || character == "\u2019" || character == "_" ||
           character == "\u00A0" || character == "\u2009" || character == "\u202F";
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

/// A point, comma or separator between two groups of digits of one number.
struct Joint {
    std::size_t start;
    std::size_t end;
    Piece piece;
};

/// One number of a pasted text: groups of digits and the joints between them.
struct Numeral {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<Joint> joints;
    /// The digits of each group: one group more than joints.
    std::vector<std::size_t> group_sizes;

    /// Ends the number at the first separator after the joint mark: nothing groups the digits
    /// after a decimal mark, and what follows is read as text.
    void end_at_separator_after(std::size_t mark) {
        for (std::size_t joint = mark + 1; joint < joints.size(); ++joint) {
            if (joints[joint].piece == Piece::separator) {
                end = joints[joint].start;
                joints.resize(joint);
                group_sizes.resize(joint + 1);
                return;
            }
        }
    }

    /// Whether the groups up to the one before the joint last_group are whole groups of three,
    /// the first of one to three digits; a single group is no grouping at all.
    bool whole_groups_before(std::size_t last_group) const {
        if (last_group > 0 && group_sizes[0] > 3) {
            return false;
        }
        for (std::size_t group = 1; group <= last_group; ++group) {
            if (group_sizes[group] != 3) {
                return false;
            }
        }
        return true;
    }

    bool whole_groups() const { return whole_groups_before(joints.size()); }
};

/// Reads the numeral from start, a digit, into numeral. A point or comma followed by a digit
/// belongs to it, since it has to be judged; another separator only before a whole group of
/// three, since "1 5" may as well be two numbers.
void read_numeral(const PieceReader& reader, std::size_t start, Numeral& numeral) {
    numeral.start = start;
    numeral.joints.clear();
    numeral.group_sizes.clear();
    std::size_t count = 0;
    std::size_t position = reader.digits_end(start, count);
    numeral.group_sizes.push_back(count);
    for (;;) {
        std::size_t group_start = 0;
        const Piece joint = reader.at(position, group_start);
        if (joint == Piece::digit || joint == Piece::other ||
            reader.at(group_start) != Piece::digit) {
            break;
        }
        const std::size_t group_end = reader.digits_end(group_start, count);
        if (joint == Piece::separator && count != 3) {
            break;
        }
        numeral.joints.push_back({position, group_start, joint});
        numeral.group_sizes.push_back(count);
        position = group_end;
    }
    numeral.end = position;
}

constexpr char COMMA_MAY_BE_DECIMAL_MARK[] =
    N_("The number on the clipboard was not pasted, as its comma could be a decimal mark.");
constexpr char DECIMAL_MARK_IN_DOUBT[] =
    N_("The number on the clipboard was not pasted, as its decimal mark is in doubt.");
constexpr char GROUPS_NOT_OF_THREE[] =
    N_("The number on the clipboard was not pasted, as its separators do not part groups of "
       "three digits.");

/// How a numeral goes in: its groups joined, with a point for the joint that is its decimal
/// mark; as it stands, to be refused where a key cannot type it; or refused here.
struct NumeralReading {
    enum class Kind { joined, as_it_stands, refused };
    Kind kind;
    std::size_t decimal_mark = std::string::npos;
    std::string_view refusal = {};
};

NumeralReading joined(std::size_t decimal_mark = std::string::npos) {
    return {NumeralReading::Kind::joined, decimal_mark};
}

NumeralReading refused(const char* sentence) {
    return {NumeralReading::Kind::refused, std::string::npos, _(sentence)};
}

/// The numeral read with the joint mark as its decimal mark: the groups before it must be
/// groups of three, which where only separators part them ("1234 567.5") is left to the
/// refusal of the separator.
NumeralReading with_decimal_mark(Numeral& numeral, std::size_t mark) {
    numeral.end_at_separator_after(mark);
    if (numeral.whole_groups_before(mark)) {
        return joined(mark);
    }
    for (std::size_t joint = 0; joint < mark; ++joint) {
        if (numeral.joints[joint].piece != Piece::separator) {
            return refused(GROUPS_NOT_OF_THREE);
        }
    }
    return {NumeralReading::Kind::as_it_stands};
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

/// The text decides which mark is the decimal mark where it can: of a point and a comma the last
/// one, the other parting groups of three; a mark that comes more than once parts groups of
/// three. Only a lone mark before exactly three digits ("12.500") is read as the user's locale
/// writes decimals; a number in exponent notation is never grouped.
NumeralReading read_marks(Numeral& numeral, std::string_view text, bool comma_is_decimal_mark) {
    std::size_t points = 0;
    std::size_t commas = 0;
    std::size_t last = std::string::npos;
    for (std::size_t joint = 0; joint < numeral.joints.size(); ++joint) {
        const Piece piece = numeral.joints[joint].piece;
        points += piece == Piece::point ? 1 : 0;
        commas += piece == Piece::comma ? 1 : 0;
        last = piece == Piece::separator ? last : joint;
    }
    if (last == std::string::npos) {
        return numeral.whole_groups() ? joined()
                                      : NumeralReading{NumeralReading::Kind::as_it_stands};
    }
    const bool comma = numeral.joints[last].piece == Piece::comma;
    const char* const doubt = comma ? COMMA_MAY_BE_DECIMAL_MARK : DECIMAL_MARK_IN_DOUBT;
    if (points > 0 && commas > 0) {
        return (comma ? commas : points) > 1 ? refused(doubt) : with_decimal_mark(numeral, last);
    }
    if (points + commas > 1) {
        return numeral.whole_groups() ? joined() : refused(GROUPS_NOT_OF_THREE);
    }
    const bool three_after = numeral.group_sizes[last + 1] == 3;
    // "1,234 567" has grouped digits after its mark whichever it is.
    if (three_after && last + 1 < numeral.joints.size()) {
        return refused(doubt);
    }
    const bool locale_mark =
        comma == comma_is_decimal_mark || (!comma && exponent_end(text, numeral.end) > numeral.end);
    if (three_after && !locale_mark) {
        return numeral.whole_groups() ? joined() : refused(GROUPS_NOT_OF_THREE);
    }
    if (comma && !comma_is_decimal_mark) {
        return refused(COMMA_MAY_BE_DECIMAL_MARK);
    }
    return with_decimal_mark(numeral, last);
}

/// A number after a point that belongs to no number (".5") is a decimal part: a mark after it
/// leaves the decimal mark in doubt, and it ends before any separator.
NumeralReading read_decimal_part(Numeral& numeral) {
    if (numeral.joints.empty()) {
        return {NumeralReading::Kind::as_it_stands};
    }
    if (numeral.joints[0].piece != Piece::separator) {
        return refused(numeral.joints[0].piece == Piece::comma ? COMMA_MAY_BE_DECIMAL_MARK
                                                               : DECIMAL_MARK_IN_DOUBT);
    }
    numeral.end = numeral.joints[0].start;
    return {NumeralReading::Kind::as_it_stands};
}

void append_joined(std::string& kept, std::string_view text, const Numeral& numeral,
                   std::size_t decimal_mark) {
    std::size_t position = numeral.start;
    for (std::size_t joint = 0; joint < numeral.joints.size(); ++joint) {
        kept.append(text.substr(position, numeral.joints[joint].start - position));
        if (joint == decimal_mark) {
            kept.push_back('.');
        }
        position = numeral.joints[joint].end;
    }
    kept.append(text.substr(position, numeral.end - position));
}

/// Each number with the separators of its groups left out and its decimal mark as a point, or
/// the sentence refusing the text for a number whose marks leave its value in doubt. A separator
/// that parts no groups of three stays, to be refused with the text: "12 34" may be one number
/// or two.
PasteReading with_numbers_read(std::string_view text, bool comma_is_decimal_mark) {
    const PieceReader reader(text);
    PasteReading reading;
    std::string& kept = reading.text;
    kept.reserve(text.size());
    Numeral numeral;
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
        read_numeral(reader, position, numeral);
        const NumeralReading read = after_point ? read_decimal_part(numeral)
                                                : read_marks(numeral, text, comma_is_decimal_mark);
        if (read.kind == NumeralReading::Kind::refused) {
            return {{}, std::string(read.refusal)};
        }
        if (read.kind == NumeralReading::Kind::joined) {
            append_joined(kept, text, numeral, read.decimal_mark);
        } else {
            kept.append(text.substr(position, numeral.end - position));
        }
        position = numeral.end;
        after_point = false;
    }
    return reading;
}

/// Whether spaces or tabs next to character separate nothing: it is a mark that goes between
/// or before numbers.
bool is_spaced_mark(std::string_view character) {
    return character == "+" || character == "-" || character == "*" || character == "/" ||
           character == "^" || character == "!" || character == "\u221A";
}

bool is_space_or_tab(std::string_view character) {
    return character == "\t" || character == " " || character == "\u00A0" ||
           character == "\u2009" || character == "\u202F";
}

/// Leaves out the spaces and tabs next to a mark ("2 + 3"); any other space stays, to be refused
/// with the text.
std::string without_spaces_next_to_marks(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::string_view before;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = character_end(text, start);
        std::string_view character = text.substr(start, end - start);
        if (!is_space_or_tab(character)) {
            kept.append(character);
            before = character;
            start = end;
            continue;
        }
        std::size_t run_end = end;
        while (run_end < text.size() &&
               is_space_or_tab(text.substr(run_end, character_end(text, run_end) - run_end))) {
            run_end = character_end(text, run_end);
        }
        const std::string_view after =
            run_end < text.size() ? text.substr(run_end, character_end(text, run_end) - run_end)
                                  : std::string_view();
        if (!is_spaced_mark(before) && !is_spaced_mark(after)) {
            kept.append(text.substr(start, run_end - start));
        }
        before = {};
        start = run_end;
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
PasteReading with_exponents_written_out(std::string_view text, bool after_number) {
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
        if (after_number && number.data() == text.data()) {
            reading.refusal = fill(_("The number \u201C%s\u201D on the clipboard was not pasted, "
                                     "as written out it would run on from the number on the "
                                     "display."),
                                   {number});
            return reading;
        }
        double value = 0;
        const std::from_chars_result read =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (read.ec != std::errc() || !std::isfinite(value)) {
            reading.refusal = fill(_("The number \u201C%s\u201D on the clipboard is beyond the "
                                     "range of the calculator's numbers."),
                                   {number});
            return reading;
        }
        reading.text.append(plain_decimal(value));
    }
    return reading;
}

} // namespace

PasteReading paste_ready_text(std::string_view pasted, PasteContext context) {
    PasteReading numbers =
        with_numbers_read(with_marks_as_keys(pasted), context.comma_is_decimal_mark);
    if (numbers.refusal) {
        return numbers;
    }
    return with_exponents_written_out(
        without_spaces_next_to_marks(without_currency_signs(strip_white_space(numbers.text))),
        context.after_number);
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
        return fill(_("The text on the clipboard has \u201C%s\u201D, which is not a number the "
                      "calculator can calculate with."),
                    {rest.substr(0, static_cast<std::size_t>(read.ptr - rest.data()))});
    }
    const UChar32 code_point = code_point_of(character);
    if (code_point == '\t') {
        return _("The text on the clipboard has a tab, which the calculator cannot type.");
    }
    if (code_point == '\n' || code_point == '\r' || code_point == 0x0B || code_point == 0x0C ||
        code_point == 0x85 || code_point == 0x2028 || code_point == 0x2029) {
        return _("The text on the clipboard has a line break, which the calculator cannot type.");
    }
    if (is_white_space(code_point)) {
        return _("The text on the clipboard has a space, which the calculator cannot type.");
    }
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
        return fill(_("The text on the clipboard has a character the calculator cannot type: %s."),
                    {name});
    }
    return fill(_("The text on the clipboard has a character the calculator cannot type: "
                  "\u201C%s\u201D."),
                {character});
}

std::string misplaced_sentence(std::string_view character) {
    return fill(_("The text on the clipboard has \u201C%s\u201D where the calculator cannot type "
                  "it."),
                {character});
}

} // namespace calc
