// The display's state: the editing rule and key map of the keyboard and keypad, undo kept as
// edits that cost what they change (never a copy of a long text), the walk through earlier
// expressions, and pasted text typed as the paste reader reads it.
#include "state/display_state.hpp"

#include "engine/calc_library.hpp"
#include "engine/unicode_sets.hpp"
#include "engine/utf8_text.hpp"
#include "state/digit_text.hpp"
#include "state/paste_reader.hpp"

#include <cstdint>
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

bool is_restricted_symbol(std::string_view symbol) {
    return symbol.size() == 1 && RESTRICTED_SYMBOLS.find(symbol) != std::string_view::npos;
}

/// In UTF-8 a final ASCII byte is always a whole final character, so the byte decides.
bool ends_with_restricted_symbol(std::string_view text) {
    return !text.empty() && is_restricted_symbol(text.substr(text.size() - 1));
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

/// Whether text ends in a digit or a point, which a number typed after it would run on from.
bool ends_in_number(std::string_view text) {
    const std::string_view last = last_characters(text, 1);
    return last == "." || is_decimal_digit_text(last);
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
    DisplayOutcome outcome = carry_out(action, history);
    outcome.key = action.command;
    return outcome;
}

DisplayOutcome DisplayState::carry_out(const KeyAction& action,
                                       const std::vector<HistoryEntry>& history) {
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
    PasteReading reading =
        paste_ready_text(pasted, {comma_is_decimal_mark_, ends_in_number(text_)});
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
