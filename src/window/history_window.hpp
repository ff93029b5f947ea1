// The "History" window: past calculations listed as "expression = result", newest at the
// bottom, from which a result goes back into the display. Its keys are its own: none of
// them reaches the main window's key map.
#pragma once

#include "state/history_store.hpp"
#include "tk/screen_scale.hpp"
#include "tk/tcl_glue.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

/// An entry as the History lists it.
struct ListedEntry {
    /// The end of its expression that a line may show.
    std::string expression;
    /// The expression's start is left out already.
    bool cut = false;
    std::string result;
    /// Whether the history file keeps the entry.
    bool kept = true;
};

class HistoryWindow {
public:
    /// What the window asks of the calculator.
    struct Actions {
        /// Puts a result into the display, as right after its "=".
        std::function<void(const std::string& result)> recall;
        /// Empties the history, in memory and on disk; false when it could not.
        std::function<bool()> clear;
        /// Closes the calculator, main window and all.
        std::function<void()> close_calculator;
    };

    /// Registers the window's commands in interp; the window itself opens with open().
    HistoryWindow(Tcl_Interp* interp, Actions actions, const ScreenScale& scale);
    ~HistoryWindow();
    HistoryWindow(const HistoryWindow&) = delete;
    HistoryWindow& operator=(const HistoryWindow&) = delete;

    /// True while the window is on the screen.
    bool is_open() const;
    /// Opens the window on entries (oldest first), scrolled to the newest, with the keyboard
    /// focus on its list.
    void open(std::span<const HistoryEntry> entries);
    /// Closes the window; nothing when it is not open.
    void close();
    /// Lists entries anew if the window is open, keeping it scrolled to the newest.
    void show(std::span<const HistoryEntry> entries);

    /// Puts the selected entry's result into the display.
    void recall_selected();
    /// Puts the selected entry's result into the display when y, in the list's pixels, is
    /// on its line: a double-click below the last line recalls nothing.
    void recall_at(int y);
    /// Puts the selected entry's result on the CLIPBOARD.
    void copy_selected();
    /// Shows the question whether to clear the history, in place of the "Clear history" key.
    void ask_to_clear();
    /// Clears the history, the question answered.
    void confirm_clear();
    /// Takes the question back.
    void cancel_clear();
    /// Escape: takes the question back while it is asked, else closes the window.
    void escape();
    /// Lists the entries anew when the list's width has changed.
    void relist();
    /// Closes the calculator, as Ctrl+Q does in the main window.
    void close_calculator();

    /// Path names of the window and of its parts.
    const std::string window{".history"};
    const std::string list{".history.list"};
    const std::string scrollbar{".history.scroll"};
    const std::string bar{".history.bar"};
    const std::string clear_button{".history.bar.clear"};
    const std::string question{".history.bar.question"};
    const std::string yes_button{".history.bar.yes"};
    const std::string no_button{".history.bar.no"};
    /// The line that says the history could not be cleared.
    const std::string not_cleared{".history.bar.not_cleared"};
    /// The Tcl list the list box shows, one line per entry.
    const std::string lines_var{"::calc::history::lines"};

private:
    void build();
    void take_keys_from_the_main_window();
    void show_clear_key();
    /// Tells a screen reader what the window shows without a focus of its own.
    void say(std::string_view text);
    /// The width of the bar of buttons below the list.
    int bar_width() const;
    /// The index of the selected entry, or none.
    std::optional<std::size_t> selected() const;

    Tcl_Interp* interp_;
    Actions actions_;
    ScreenScale scale_;
    CommandSet commands_;
    /// The listed entries, in the order of the list's lines.
    std::vector<ListedEntry> listed_;
    /// The width the lines were made for; -1 before they are.
    int listed_width_ = -1;
    /// Whether the question to clear is asked now.
    bool asking_ = false;
};

/// Whether a line fits the list's width.
using LineFits = std::function<bool(std::string_view line)>;

/// One line of the History list, "expression = result", as long as fits allows: the expression
/// gives up characters from its start, an ellipsis in their place, and the result none; an
/// entry the history file will not keep says so after its result.
std::string history_line(const ListedEntry& entry, const LineFits& fits);

} // namespace calc
