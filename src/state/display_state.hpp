// The display's state apart from the toolkit: its text, the editing rule, the key map, undo and
// redo, the walk through earlier expressions and the typing of pasted text as the paste reader
// reads it. The window forwards key presses and button clicks here and shows the text; nothing
// here draws.
#pragma once

#include "state/history_store.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

/// Whether a key press's text types itself: all Unicode decimal digits, or a piece of "+-*/!^C.".
bool types_into_display(std::string_view text);

/// The editing rule: whether symbol may be appended to text.
bool accepts(std::string_view text, std::string_view symbol);

/// What a key press asks of the display.
enum class KeyCommand {
    none,
    type,
    power,
    evaluate,
    backspace,
    clear,
    recall_previous,
    recall_next
};

/// A key press's command; for KeyCommand::type, text is what it types, and for
/// KeyCommand::power the superscript digits it types as a power.
struct KeyAction {
    KeyCommand command = KeyCommand::none;
    std::string_view text;
    bool operator==(const KeyAction&) const = default;
};

/// The key map: the text a key types and its keysym name decide, the keypad's decimal key
/// first, then the typing test. Where the user writes decimals with a comma, a typed "," is
/// the decimal point.
KeyAction map_key(std::string_view text, std::string_view keysym,
                  bool comma_is_decimal_mark = false) noexcept;

/// How one call changed the display text: the window lays the display out anew only when it did.
struct DisplayChange {
    enum class Kind { none, appended, shortened, replaced };
    Kind kind = Kind::none;
};

/// What a paste did; a refused paste changes nothing and says why in one sentence.
struct PasteResult {
    DisplayChange change;
    std::optional<std::string> refusal;
};

/// What a key press or "=" asks of the window: the change to show, and after "=" the new history
/// entry of a result or the error box's message.
struct DisplayOutcome {
    DisplayChange change;
    std::optional<HistoryEntry> entry;
    std::optional<std::string> error_message;
    /// For a key press: what the key map made of the key.
    KeyCommand key = KeyCommand::none;
};

/// The display text and everything that changes it; every change is one step of undo.
class DisplayState {
public:
    /// Steps kept for undo, as long as the texts they hold stay within UNDO_BYTES.
    static constexpr std::size_t UNDO_STEPS = 1000;
    /// The bytes of text the undo and redo steps may hold together (a cleared display of a
    /// million characters holds a megabyte); the oldest steps go first beyond it, the newest never.
    static constexpr std::size_t UNDO_BYTES = std::size_t{32} << 20;

    /// The display text, UTF-8.
    const std::string& text() const noexcept { return text_; }

    /// Whether a typed "," is the decimal point, as where the user writes decimals with a comma;
    /// a paste's "12.500" is then twelve thousand five hundred.
    void set_comma_is_decimal_mark(bool comma) noexcept { comma_is_decimal_mark_ = comma; }

    /// Does what a key press asks, by the key map of the text it types and its keysym name;
    /// history is what the walk through earlier expressions steps through. Lets an
    /// ArithmeticFailure of "=" through, as evaluate does.
    DisplayOutcome press_key(std::string_view text, std::string_view keysym,
                             const std::vector<HistoryEntry>& history);

    /// Appends symbol unless the editing rule refuses it.
    DisplayChange append_symbol(std::string_view symbol);
    /// Removes the last character (code point); nothing on an empty display.
    DisplayChange backspace();
    /// Empties the display.
    DisplayChange clear();
    /// Evaluates the text as evaluate_display_text does; a result replaces the text. Lets an
    /// ArithmeticFailure through with the text unchanged.
    DisplayOutcome evaluate();
    /// Types pasted text as one step, if every character of it goes into the display as it
    /// stands, once the paste reader has read it as the keys would type the same numbers (a
    /// lone mark before three digits as the user writes decimals); otherwise changes nothing and
    /// says why.
    PasteResult paste(std::string_view pasted);
    /// Shows a result as right after its "=" (a recall from the history list).
    DisplayChange show_result(std::string_view result);
    /// Takes a text written from outside (a script set the display's variable).
    DisplayChange set_text(std::string text);

    /// Replaces the text with the expression before the one shown in a walk through history
    /// (oldest first); the first step of a walk starts from the newest and keeps the typed text.
    DisplayChange recall_previous(const std::vector<HistoryEntry>& history);
    /// The next expression of the walk, and past the newest the text typed before the walk.
    DisplayChange recall_next(const std::vector<HistoryEntry>& history);

    /// Takes the text back one step; nothing when there is none.
    DisplayChange undo();
    /// Takes the text forward again one undone step; nothing when there is none.
    DisplayChange redo();
    /// Whether undo would change anything.
    bool can_undo() const noexcept { return !undo_.empty(); }
    /// Whether redo would change anything.
    bool can_redo() const noexcept { return !redo_.empty(); }
    /// The bytes of text the undo and redo steps hold together.
    std::size_t held_bytes() const noexcept { return held_bytes_; }

private:
    /// What action asks of the display, carried out.
    DisplayOutcome carry_out(const KeyAction& action, const std::vector<HistoryEntry>& history);

    /// A change to the text that can be made again: append text, cut the last length bytes,
    /// or exchange the whole text with the one held. Making it gives its inverse.
    struct Edit {
        enum class Kind { append, cut, exchange };
        Kind kind;
        std::string text;
        std::size_t length = 0;
    };
    struct Walk {
        std::size_t position;
        std::size_t history_size;
        std::string typed;
    };

    DisplayChange type_power(std::string_view superscripts);
    std::optional<std::string> type_whole(std::string_view keys);
    bool continues_power() const noexcept;

    DisplayChange replace_text(std::string text);
    DisplayChange appended_since(std::size_t size);
    Edit make(Edit edit, DisplayChange& change);
    void record(Edit inverse);
    DisplayChange take_back(std::deque<Edit>& from, std::deque<Edit>& to);
    void drop_steps_beyond_budget(const std::deque<Edit>& newest_side);

    std::string text_;
    std::deque<Edit> undo_;
    std::deque<Edit> redo_;
    std::size_t held_bytes_ = 0;
    std::optional<Walk> walk_;
    bool comma_is_decimal_mark_ = false;
    /// Where the "^" of a power typed as superscript digits stands, while the text ends in it:
    /// the next superscript digit goes on with the same power.
    std::size_t power_mark_ = std::string::npos;
};

} // namespace calc
