// The calculator's window: a dark Tk toplevel with a one-line display, a keypad
// and an optional panel of advanced keys, driven through Tcl's C API.
#pragma once

#include "state/display_state.hpp"
#include "tk/screen_scale.hpp"
#include "tk/tcl_glue.hpp"
#include "window/theme.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calc {

class Accessibility;
class DisplayLabel;
class FocusRing;
class HistoryStore;
class HistoryWindow;
class ShrinkingText;

/// One key press as the application-wide binding sees it.
struct KeyStroke {
    /// The text the key types (UTF-8), empty for keys that type nothing.
    std::string_view text;
    /// The key's name, such as "Return" or "KP_Enter".
    std::string_view keysym;
};

/// The calculator window, built in the main window "." of an interpreter; one per
/// interpreter, which must outlive it.
class CalculatorGUI {
public:
    // The theme's colours, under the window's own names as well.
    static constexpr std::string_view COLOR_BG = theme::COLOR_BG;
    static constexpr std::string_view COLOR_BTN_NUM = theme::COLOR_BTN_NUM;
    static constexpr std::string_view COLOR_BTN_NUM_ACT = theme::COLOR_BTN_NUM_ACT;
    static constexpr std::string_view COLOR_BTN_OP = theme::COLOR_BTN_OP;
    static constexpr std::string_view COLOR_BTN_OP_ACT = theme::COLOR_BTN_OP_ACT;
    static constexpr std::string_view COLOR_BTN_UTIL = theme::COLOR_BTN_UTIL;
    static constexpr std::string_view COLOR_BTN_UTIL_ACT = theme::COLOR_BTN_UTIL_ACT;
    static constexpr std::string_view COLOR_TEXT = theme::COLOR_TEXT;

    /// Sets up the main window of interp and builds every widget and the key binding, at the
    /// scale Tk was started at; the history and the window's state are kept in the user's state
    /// directory.
    CalculatorGUI(Tcl_Interp* interp, const ScreenScale& scale);
    /// The same, keeping the history and the window's state in directory, or in memory alone.
    CalculatorGUI(Tcl_Interp* interp, const ScreenScale& scale,
                  std::optional<std::filesystem::path> directory);
    ~CalculatorGUI();
    CalculatorGUI(const CalculatorGUI&) = delete;
    CalculatorGUI& operator=(const CalculatorGUI&) = delete;

    /// Appends symbol to the display unless it would start the text or follow another
    /// restricted symbol ("+-/*!C^.", with "-" allowed first).
    void append_symbol(std::string_view symbol);
    /// Removes the last character (code point) of the display, if any.
    void backspace();
    /// Empties the display.
    void clear_display();
    /// Replaces the display with the value of its expression, or shows the error box;
    /// lets an ArithmeticFailure through, naming the expression.
    void evaluate_expression();
    /// Hands one key press to the display state's key map and shows what it did.
    void on_key(const KeyStroke& key);
    /// Shows or hides the advanced panel and resizes the window to match.
    void toggle_advanced();
    /// Puts the display text on the CLIPBOARD.
    void copy_display();
    /// Types the CLIPBOARD's text as the keys would, and shows the outcome at once; changes
    /// nothing when there is no text to paste, and says why in a box when the text cannot be
    /// typed as it stands (a comma that may be a decimal mark, a character no key types, a mark
    /// where none may stand) or is too long to take.
    void paste_clipboard();
    /// Takes the display back one step.
    void undo();
    /// Takes the display forward again one undone step.
    void redo();
    /// Opens the History window, or closes it when it is open.
    void toggle_history();
    /// Puts a result into the display, as right after its "=", and gives the keyboard back to
    /// the main window.
    void recall_result(const std::string& result);
    /// Keeps the window above the others, or not, as the menu's check entry says.
    void keep_on_top();
    /// Closes the calculator, as the window manager's close button does.
    void close_window();
    /// Opens the display's menu from the keyboard, below the display.
    void open_display_menu();
    /// Replaces the display text as one step of undo, as a script or a test sets it.
    void set_display_text(std::string text);

    /// The display text (UTF-8).
    const std::string& display_text() const noexcept { return state_.text(); }
    /// True while the advanced panel is shown.
    bool is_advanced_visible() const noexcept { return advanced_visible; }
    /// The past calculations, oldest first.
    const std::vector<HistoryEntry>& history() const noexcept;
    /// The History window.
    const HistoryWindow& history_window() const noexcept { return *history_window_; }

    /// Path names of the main window and of the widgets the window refers to later.
    const std::string root{"."};
    const std::string tool_frame{".tool"};
    const std::string mode_btn{".tool.mode"};
    const std::string display{".display"};
    const std::string content_frame{".content"};
    const std::string buttons_frame{".content.buttons"};
    const std::string advanced_frame{".content.advanced"};
    /// The menu that a right-click on the display opens.
    const std::string display_menu{".display.menu"};
    /// Name of the Tcl variable the display label shows: the display text, or only as much
    /// of its end as the label can show when the text is far too long to fit.
    const std::string shown_var{"::calc::shown"};
    /// Name of the Tcl variable of the menu's "Keep on top" check entry.
    const std::string topmost_var{"::calc::topmost"};

private:
    void _build_ui();
    void build_keypad();
    void build_advanced_panel();
    void build_display_menu();
    void bind_keys();
    void unbind_keys();
    void show_paste_box(std::string_view message);
    void refuse_comma();
    void show_message_box(std::string_view icon, std::string_view title, std::string_view message);
    void show(const DisplayChange& change, bool evaluated = false);
    /// Makes one change of the display's state and shows what it did: the new text, the
    /// error box, a new history entry.
    void carry_out(const std::function<DisplayOutcome()>& step);
    void fit_mode_button();
    void restore_window_state();
    void save_window_state();
    void describe_to(Accessibility& accessibility);

    Tcl_Interp* interp_;
    /// How the window's sizes follow the desktop's resolution.
    ScreenScale scale_;
    bool advanced_visible = false;
    DisplayState state_;
    CommandSet commands_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<HistoryWindow> history_window_;
    /// The file of the window's state between runs, if there is a state directory.
    std::optional<std::filesystem::path> window_state_file_;
    /// Whether the session was told that the window's state could not be saved.
    bool said_state_not_saved_ = false;
    std::unique_ptr<DisplayLabel> display_;
    std::unique_ptr<FocusRing> focus_ring_;
    /// The mode button's text, whole in the strip in every language.
    std::unique_ptr<ShrinkingText> mode_text_;
    /// What a screen reader sees; null when none can. Last, so that it goes first.
    /// Message boxes open now, one in another's loop at most: their answering keys are theirs.
    int boxes_open_ = 0;
    std::unique_ptr<Accessibility> accessibility_;
};

} // namespace calc
