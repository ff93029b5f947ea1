// The display's state: the editing rule and key map of the keyboard and keypad, undo kept as
// edits that cost what they change (never a copy of a long text), the walk through earlier
// expressions, and pasted text read so that no number changes its value on the way in.
#include "display_state.hpp"

#include "calc_library.hpp"
#include "unicode_sets.hpp"
#include "utf8_text.hpp"

#include <utility>

namespace calc {
namespace {

/// The symbols of which no two may stand side by side, and which only "-" may start.
constexpr std::string_view RESTRICTED_SYMBOLS = "+-/*!C^.";
/// The marks the keyboard types; the same eight characters.
constexpr std::string_view KEYBOARD_MARKS = "+-*/!^C.";

/// The keys that act by their keysym name, when they type nothing.
constexpr std::pair<std::string_view, KeyCommand> NAMED_KEYS[] = {
    {"Return", KeyCommand::evaluate},       {"KP_Enter", KeyCommand::evaluate},
    {"BackSpace", KeyCommand::backspace},   {"Delete", KeyCommand::backspace},
    {"Escape", KeyCommand::clear},          {"Up", KeyCommand::recall_previous},
    {"KP_Up", KeyCommand::recall_previous}, {"Down", KeyCommand::recall_next},
    {"KP_Down", KeyCommand::recall_next},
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
        // The Arabic decimal separator is a decimal mark and nothing else; dropped, it would
        // make 1.5 fifteen.
        {"\u066B", "."},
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

/// One number of a pasted text: groups of digits joined by separators or commas, then perhaps
/// a "." and a decimal part.
struct Numeral {
    std::size_t end = 0;
    std::vector<std::size_t> commas;
    bool whole_groups = true;
    bool decimal_part = false;
    bool comma_after_decimal_part = false;

    bool commas_group() const { return whole_groups && (commas.size() >= 2 || decimal_part); }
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
            if (joint == Piece::comma) {
                numeral.commas.push_back(position);
            }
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

/// Leaves out the grouping commas of each number, or refuses the text when a comma may be a
/// decimal mark. The other separators fall to the key map's typing test either way.
std::optional<std::string> without_grouping_commas(std::string_view text) {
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
        if (numeral.comma_after_decimal_part ||
            (!numeral.commas.empty() && !numeral.commas_group())) {
            return std::nullopt;
        }
        for (const std::size_t comma : numeral.commas) {
            kept.append(text.substr(position, comma - position));
            position = comma + 1;
        }
        kept.append(text.substr(position, numeral.end - position));
        position = numeral.end;
        after_point = false;
    }
    return kept;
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

KeyAction map_key(std::string_view text, std::string_view keysym) noexcept {
    if (types_into_display(text)) {
        return {KeyCommand::type, text};
    }
    for (const auto& [name, command] : NAMED_KEYS) {
        if (keysym == name) {
            return {command, {}};
        }
    }
    return {};
}

std::optional<std::string> paste_ready_text(std::string_view pasted) {
    return without_grouping_commas(with_marks_as_keys(pasted));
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
    return {DisplayChange::Kind::shortened, {}, text_.size()};
}

DisplayChange DisplayState::clear() {
    walk_.reset();
    return replace_text({});
}

DisplayOutcome DisplayState::press_key(std::string_view text, std::string_view keysym,
                                       const std::vector<HistoryEntry>& history) {
    const KeyAction action = map_key(text, keysym);
    switch (action.command) {
    case KeyCommand::none:
        break;
    case KeyCommand::type:
        return {append_symbol(action.text), std::nullopt, std::nullopt};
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
    const std::optional<std::string> keys = paste_ready_text(pasted);
    if (!keys) {
        return {{}, true};
    }
    const std::size_t size = text_.size();
    // Typed one by one onto the display itself: the rule sees each character after the last.
    for (std::size_t start = 0; start < keys->size();) {
        const std::size_t end = character_end(*keys, start);
        const std::string_view character = std::string_view(*keys).substr(start, end - start);
        if (types_into_display(character) && accepts(text_, character)) {
            text_.append(character);
        }
        start = end;
    }
    return {appended_since(size), false};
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
    return {DisplayChange::Kind::replaced, {}, 0};
}

DisplayChange DisplayState::appended_since(std::size_t size) {
    if (text_.size() == size) {
        return {};
    }
    record({Edit::Kind::cut, {}, text_.size() - size});
    return {DisplayChange::Kind::appended, std::string_view(text_).substr(size), 0};
}

DisplayState::Edit DisplayState::make(Edit edit, DisplayChange& change) {
    switch (edit.kind) {
    case Edit::Kind::append: {
        const std::size_t size = text_.size();
        text_.append(edit.text);
        change = {DisplayChange::Kind::appended, std::string_view(text_).substr(size), 0};
        return {Edit::Kind::cut, {}, edit.text.size()};
    }
    case Edit::Kind::cut: {
        const std::size_t size = text_.size() - edit.length;
        Edit inverse{Edit::Kind::append, text_.substr(size)};
        text_.resize(size);
        change = {DisplayChange::Kind::shortened, {}, size};
        return inverse;
    }
    case Edit::Kind::exchange:
        break;
    }
    text_.swap(edit.text);
    change = {DisplayChange::Kind::replaced, {}, 0};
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
