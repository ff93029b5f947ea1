// The display's state: the editing rule and key map of the keyboard and keypad, undo kept as
// edits that cost what they change (never a copy of a long text), the walk through earlier
// expressions, and pasted text read so that no number changes its value on the way in.
#include "state/display_state.hpp"

#include "engine/calc_library.hpp"
#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace calc {
namespace {

/// The symbols of which no two may stand side by side, and which only "-" may start.
constexpr std::string_view RESTRICTED_SYMBOLS = "+-/*!C^.";
/// The marks the keyboard types; the same eight characters.
constexpr std::string_view KEYBOARD_MARKS = "+-*/!^C.";

/// The keys that act by their keysym name, when they type nothing.
constexpr std::pair<std::string_view, KeyCommand> NAMED_KEYS[] = {
    {"Return", KeyCommand::evaluate},     {"KP_Enter", KeyCommand::evaluate},
    {"BackSpace", KeyCommand::backspace}, {"Delete", KeyCommand::backspace},
    {"KP_Delete", KeyCommand::backspace}, {"Escape", KeyCommand::clear},
    {"Up", KeyCommand::recall_previous},  {"KP_Up", KeyCommand::recall_previous},
    {"Down", KeyCommand::recall_next},    {"KP_Down", KeyCommand::recall_next},
};

bool is_decimal_digit(UChar32 code_point) {
    // Nd is the set the engine reads as digits; superscripts are No and stay out.
    return decimal_digit_value(code_point) >= 0;
}

bool is_decimal_digit_text(std::string_view text) {
    return !text.empty() && for_each_code_point(text, [](UChar32 code_point, std::string_view) {
        return is_decimal_digit(code_point);
    });
}

bool is_restricted_symbol(std::string_view symbol) {
    return symbol.size() == 1 && RESTRICTED_SYMBOLS.find(symbol) != std::string_view::npos;
}

/// In UTF-8 a final ASCII byte is always a whole final character, so the byte decides.
bool ends_with_restricted_symbol(std::string_view text) {
    return !text.empty() && is_restricted_symbol(text.substr(text.size() - 1));
}

/// The key that a typographic mark stands for, or the character itself.
std::string_view key_for(std::string_view character) {
    static constexpr std::pair<std::string_view, std::string_view> MARKS[] = {
        {"\u2212", "-"},
        {"\u2013", "-"},
        {"\u00D7", "*"},
        {"\u00B7", "*"},
        {"\u2219", "*"},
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

UChar32 code_point_of(std::string_view character) {
    std::int32_t i = 0;
    return next_code_point(character, i);
}

bool is_decimal_digit_at(std::string_view text, std::size_t position) {
    return position < text.size() && is_decimal_digit(code_point_of(text.substr(
                                         position, character_end(text, position) - position)));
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

bool is_ascii_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

std::size_t ascii_digits_end(std::string_view text, std::size_t position) {
    while (position < text.size() && is_ascii_digit(text[position])) {
        ++position;
    }
    return position;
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

/// What a paste reads before it is typed, or why it is refused.
struct PasteReading {
    std::string text;
    std::optional<std::string> refusal;
};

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

/// Pasted text made ready to be typed, a step at a time: typographic marks read as the keys
/// they stand for, the separators of groups of three dropped (or the text refused when a comma
/// may be a decimal mark), white space at the ends and currency signs next to a number dropped,
/// exponent notation written out.
PasteReading paste_ready_text(std::string_view pasted) {
    const std::optional<std::string> grouped = without_group_separators(with_marks_as_keys(pasted));
    if (!grouped) {
        return {{}, std::string(COMMA_MAY_BE_DECIMAL_MARK)};
    }
    return with_exponents_written_out(without_currency_signs(strip_white_space(*grouped)));
}

/// The digit a superscript digit stands for, or 0 for any other code point.
char superscript_digit(UChar32 code_point) {
    switch (code_point) {
    case 0x00B9:
        return '1';
    case 0x00B2:
        return '2';
    case 0x00B3:
        return '3';
    default:
        // U+2071 to U+2073 are no digits: a letter and two unassigned code points.
        if (code_point == 0x2070 || (code_point >= 0x2074 && code_point <= 0x2079)) {
            return static_cast<char>('0' + (code_point - 0x2070));
        }
        return 0;
    }
}

bool is_superscript_text(std::string_view text) {
    return !text.empty() && for_each_code_point(text, [](UChar32 code_point, std::string_view) {
        return superscript_digit(code_point) != 0;
    });
}

/// The root mark as the advanced panel's key types it.
constexpr std::string_view ROOT_KEY = unar_oper[0];

/// Whether a key or the advanced panel types character.
bool is_typable(std::string_view character) {
    return types_into_display(character) || character == ROOT_KEY;
}

/// Whether a point typed after text stands where a number's whole part belongs: at the start,
/// or after a mark that takes an operand after it.
bool wants_whole_part(std::string_view text) {
    const std::string_view last = last_characters(text, 1);
    return last.empty() || last == ROOT_KEY ||
           (last.size() == 1 && std::string_view("+-*/^C").find(last) != std::string_view::npos);
}

/// The zero of the script of the digit that starts text: Unicode encodes each script's decimal
/// digits from zero to nine in a row.
std::string_view zero_of_script(std::string_view text, char (&zero)[U8_MAX_LENGTH]) {
    const UChar32 digit = code_point_of(text.substr(0, character_end(text, 0)));
    std::int32_t length = 0;
    // A digit's zero is a digit too, and four bytes hold any code point.
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(zero), length,
                     digit - decimal_digit_value(digit));
    return {zero, static_cast<std::size_t>(length)};
}

/// The sentence of a refusal of character, at position of text, which no key types.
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

} // namespace

bool types_into_display(std::string_view text) {
    return is_decimal_digit_text(text) ||
           (!text.empty() && KEYBOARD_MARKS.find(text) != std::string_view::npos);
}

bool accepts(std::string_view text, std::string_view symbol) {
    if (!is_restricted_symbol(symbol)) {
        return true;
    }
    return text.empty() ? symbol == "-" : !ends_with_restricted_symbol(text);
}

KeyAction map_key(std::string_view text, std::string_view keysym,
                  bool comma_is_decimal_mark) noexcept {
    // The keypad's decimal key types the decimal point whatever the layout gives it: a German
    // keypad sends KP_Separator with ",".
    if (keysym == "KP_Decimal" || keysym == "KP_Separator" ||
        (comma_is_decimal_mark && text == ",")) {
        return {KeyCommand::type, "."};
    }
    if (types_into_display(text)) {
        return {KeyCommand::type, text};
    }
    if (is_superscript_text(text)) {
        return {KeyCommand::power, text};
    }
    for (const auto& [name, command] : NAMED_KEYS) {
        if (keysym == name) {
            return {command, {}};
        }
    }
    return {};
}

DisplayChange DisplayState::append_symbol(std::string_view symbol) {
    walk_.reset();
    if (symbol.empty() || !accepts(text_, symbol)) {
        return {};
    }
    const std::size_t size = text_.size();
    // In place: appending to a text of megabytes costs the symbol, not the text.
    text_.append(symbol);
    return appended_since(size);
}

DisplayChange DisplayState::backspace() {
    walk_.reset();
    if (text_.empty()) {
        return {};
    }
    // The last character whole, although the root takes three bytes.
    const std::size_t removed = last_characters(text_, 1).size();
    Edit inverse{Edit::Kind::append, text_.substr(text_.size() - removed)};
    text_.resize(text_.size() - removed);
    record(std::move(inverse));
    return {DisplayChange::Kind::shortened};
}

DisplayChange DisplayState::clear() {
    walk_.reset();
    return replace_text({});
}

DisplayOutcome DisplayState::press_key(std::string_view text, std::string_view keysym,
                                       const std::vector<HistoryEntry>& history) {
    const KeyAction action = map_key(text, keysym, comma_is_decimal_mark_);
    // Only superscript digits typed one after another make one power.
    if (action.command != KeyCommand::none && action.command != KeyCommand::power) {
        power_mark_ = std::string::npos;
    }
    switch (action.command) {
    case KeyCommand::none:
        break;
    case KeyCommand::type:
        return {append_symbol(action.text), std::nullopt, std::nullopt};
    case KeyCommand::power:
        return {type_power(action.text), std::nullopt, std::nullopt};
    case KeyCommand::evaluate:
        return evaluate();
    case KeyCommand::backspace:
        return {backspace(), std::nullopt, std::nullopt};
    case KeyCommand::clear:
        return {clear(), std::nullopt, std::nullopt};
    case KeyCommand::recall_previous:
        return {recall_previous(history), std::nullopt, std::nullopt};
    case KeyCommand::recall_next:
        return {recall_next(history), std::nullopt, std::nullopt};
    }
    return {};
}

DisplayOutcome DisplayState::evaluate() {
    walk_.reset();
    EvaluationOutcome outcome = evaluate_display_text(text_);
    if (outcome.failure) {
        throw *outcome.failure;
    }
    if (outcome.error) {
        return {{}, std::nullopt, std::move(outcome.text)};
    }
    // The expression is a view into the text, so it is kept before the result replaces it.
    HistoryEntry entry{std::string(outcome.expression), outcome.text};
    return {replace_text(std::move(outcome.text)), std::move(entry), std::nullopt};
}

PasteResult DisplayState::paste(std::string_view pasted) {
    walk_.reset();
    PasteReading reading = paste_ready_text(pasted);
    if (reading.refusal) {
        return {{}, std::move(reading.refusal)};
    }
    const std::size_t size = text_.size();
    if (std::optional<std::string> refusal = type_whole(reading.text)) {
        return {{}, std::move(refusal)};
    }
    return {appended_since(size), std::nullopt};
}

DisplayChange DisplayState::type_power(std::string_view superscripts) {
    walk_.reset();
    const std::size_t size = text_.size();
    if (type_whole(superscripts)) {
        return {};
    }
    return appended_since(size);
}

std::optional<std::string> DisplayState::type_whole(std::string_view keys) {
    static constexpr std::string_view DIGITS = "0123456789";
    const std::size_t size = text_.size();
    bool in_power = continues_power();
    std::size_t power_mark = power_mark_;
    // Typed one by one onto the display itself: the rule sees each character after the last.
    for (std::size_t start = 0; start < keys.size();) {
        const std::size_t end = character_end(keys, start);
        const std::string_view character = keys.substr(start, end - start);
        const char exponent_digit = superscript_digit(code_point_of(character));
        std::string_view before;
        std::string_view key = character;
        char zero[U8_MAX_LENGTH];
        if (exponent_digit != 0) {
            key = DIGITS.substr(static_cast<std::size_t>(exponent_digit - '0'), 1);
            if (!in_power) {
                before = "^";
                power_mark = text_.size();
            }
        } else if (character == "." && is_decimal_digit_at(keys, end) && wants_whole_part(text_)) {
            before = zero_of_script(keys.substr(end), zero);
        }
        in_power = exponent_digit != 0;
        for (const std::string_view piece : {before, key}) {
            if (piece.empty()) {
                continue;
            }
            if (!is_typable(piece) || !accepts(text_, piece)) {
                text_.resize(size);
                return is_typable(piece) ? misplaced_sentence(character)
                                         : untypable_sentence(keys, start, character);
            }
            text_.append(piece);
        }
        start = end;
    }
    power_mark_ = in_power ? power_mark : std::string::npos;
    return std::nullopt;
}

bool DisplayState::continues_power() const noexcept {
    if (power_mark_ >= text_.size() || text_[power_mark_] != '^') {
        return false;
    }
    const std::string_view exponent = std::string_view(text_).substr(power_mark_ + 1);
    return !exponent.empty() && ascii_digits_end(exponent, 0) == exponent.size();
}

DisplayChange DisplayState::show_result(std::string_view result) {
    walk_.reset();
    return replace_text(std::string(result));
}

DisplayChange DisplayState::set_text(std::string text) {
    walk_.reset();
    return replace_text(std::move(text));
}

DisplayChange DisplayState::recall_previous(const std::vector<HistoryEntry>& history) {
    // A history that changed under the walk (cleared, say) starts a walk afresh.
    if (walk_ && walk_->history_size != history.size()) {
        walk_.reset();
    }
    if (!walk_) {
        if (history.empty()) {
            return {};
        }
        walk_ = Walk{history.size(), history.size(), text_};
    }
    if (walk_->position == 0) {
        return {};
    }
    --walk_->position;
    return replace_text(history[walk_->position].expression);
}

DisplayChange DisplayState::recall_next(const std::vector<HistoryEntry>& history) {
    if (!walk_ || walk_->history_size != history.size()) {
        walk_.reset();
        return {};
    }
    ++walk_->position;
    if (walk_->position < history.size()) {
        return replace_text(history[walk_->position].expression);
    }
    std::string typed = std::move(walk_->typed);
    walk_.reset();
    return replace_text(std::move(typed));
}

DisplayChange DisplayState::undo() {
    walk_.reset();
    return take_back(undo_, redo_);
}

DisplayChange DisplayState::redo() {
    walk_.reset();
    return take_back(redo_, undo_);
}

DisplayChange DisplayState::replace_text(std::string text) {
    // Equal sizes first: a text of megabytes is compared only when it may be the same.
    if (text.size() == text_.size() && text == text_) {
        return {};
    }
    // The old text moves into the step; nothing is copied.
    text_.swap(text);
    record({Edit::Kind::exchange, std::move(text)});
    return {DisplayChange::Kind::replaced};
}

DisplayChange DisplayState::appended_since(std::size_t size) {
    if (text_.size() == size) {
        return {};
    }
    record({Edit::Kind::cut, {}, text_.size() - size});
    return {DisplayChange::Kind::appended};
}

DisplayState::Edit DisplayState::make(Edit edit, DisplayChange& change) {
    switch (edit.kind) {
    case Edit::Kind::append: {
        text_.append(edit.text);
        change = {DisplayChange::Kind::appended};
        return {Edit::Kind::cut, {}, edit.text.size()};
    }
    case Edit::Kind::cut: {
        const std::size_t size = text_.size() - edit.length;
        Edit inverse{Edit::Kind::append, text_.substr(size)};
        text_.resize(size);
        change = {DisplayChange::Kind::shortened};
        return inverse;
    }
    case Edit::Kind::exchange:
        break;
    }
    text_.swap(edit.text);
    change = {DisplayChange::Kind::replaced};
    return edit;
}

void DisplayState::record(Edit inverse) {
    for (const Edit& dropped : redo_) {
        held_bytes_ -= dropped.text.size();
    }
    redo_.clear();
    held_bytes_ += inverse.text.size();
    undo_.push_back(std::move(inverse));
    if (undo_.size() > UNDO_STEPS) {
        held_bytes_ -= undo_.front().text.size();
        undo_.pop_front();
    }
    drop_steps_beyond_budget(undo_);
}

DisplayChange DisplayState::take_back(std::deque<Edit>& from, std::deque<Edit>& to) {
    if (from.empty()) {
        return {};
    }
    Edit edit = std::move(from.back());
    from.pop_back();
    held_bytes_ -= edit.text.size();
    DisplayChange change;
    Edit inverse = make(std::move(edit), change);
    held_bytes_ += inverse.text.size();
    to.push_back(std::move(inverse));
    // Undoing a cut holds the text cut: the redo side grows as the undo side did not.
    drop_steps_beyond_budget(to);
    return change;
}

void DisplayState::drop_steps_beyond_budget(const std::deque<Edit>& newest_side) {
    // The steps furthest from the display go first, the undo side's before the redo side's; the
    // step just made stays even alone beyond the budget: its text was on the display anyway.
    const auto can_drop_from = [&](const std::deque<Edit>& side) {
        return side.size() > (&side == &newest_side ? 1U : 0U);
    };
    while (held_bytes_ > UNDO_BYTES) {
        std::deque<Edit>& side = can_drop_from(undo_) ? undo_ : redo_;
        if (!can_drop_from(side)) {
            return;
        }
        held_bytes_ -= side.front().text.size();
        side.pop_front();
    }
}

} // namespace calc
