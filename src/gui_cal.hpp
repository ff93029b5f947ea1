// The calculator's window: a dark Tk toplevel with a one-line display, a keypad
// and an optional panel of advanced keys, driven through Tcl's C API.
#pragma once

#include "display_state.hpp"
#include "screen_scale.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

namespace calc {

class DisplayFonts;
class HistoryStore;
class HistoryWindow;

/// Deletes a Tcl interpreter, and with it every Tk window it still holds.
struct InterpDeleter {
    void operator()(Tcl_Interp* interp) const noexcept;
};

/// An owned Tcl interpreter.
using InterpPtr = std::unique_ptr<Tcl_Interp, InterpDeleter>;

/// A new interpreter with Tcl and Tk loaded and its main window "." created
/// (Tcl_FindExecutable must have run); throws std::runtime_error with Tcl's reason.
InterpPtr create_tk_interpreter();

/// Makes a failure left unhandled by a binding or a button a one-paragraph report
/// on standard error instead of Tk's error dialog.
void install_failure_report(Tcl_Interp* interp);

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
    /// Window and display background.
    static constexpr std::string_view COLOR_BG{"#1c1c1e"};
    /// Background of the digit and point keys.
    static constexpr std::string_view COLOR_BTN_NUM{"#3a3a3c"};
    /// Background of the digit and point keys under the pointer.
    static constexpr std::string_view COLOR_BTN_NUM_ACT{"#636366"};
    /// Background of the operator keys and the advanced panel.
    static constexpr std::string_view COLOR_BTN_OP{"#c084fc"};
    /// Background of the operator keys under the pointer.
    static constexpr std::string_view COLOR_BTN_OP_ACT{"#a855f7"};
    /// Background of the clear and backspace keys.
    static constexpr std::string_view COLOR_BTN_UTIL{"#636366"};
    /// Background of the clear and backspace keys under the pointer.
    static constexpr std::string_view COLOR_BTN_UTIL_ACT{"#7c7c7e"};
    /// Text colour of the display and of every key.
    static constexpr std::string_view COLOR_TEXT{"white"};

    /// Sets up the main window of interp and builds every widget and the key binding; the
    /// history and the window's state are kept in the user's state directory.
    explicit CalculatorGUI(Tcl_Interp* interp);
    /// The same, keeping the history and the window's state in directory, or in memory alone.
    CalculatorGUI(Tcl_Interp* interp, std::optional<std::filesystem::path> directory);
    /// Removes the Tcl commands that call into this object.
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
    /// Maps one key press onto at most one of the four handlers above.
    void on_key(const KeyStroke& key);
    /// Shows or hides the advanced panel and resizes the window to match.
    void toggle_advanced();
    /// Puts the display text on the CLIPBOARD.
    void copy_display();
    /// Types the CLIPBOARD's text through the key map, one character at a time, and shows
    /// the outcome at once; changes nothing when there is no text to paste, and says why in a
    /// box when a comma may be a decimal mark or the text is too long to take.
    void paste_clipboard();
    /// Takes the display back one step.
    void undo();
    /// Takes the display forward again one undone step.
    void redo();
    /// Opens the History window, or closes it when it is open.
    void toggle_history();
    /// Puts a result into the display, as right after its "=".
    void recall_result(const std::string& result);
    /// Keeps the window above the others, or not, as the menu's check entry says.
    void keep_on_top();
    /// Closes the calculator, as the window manager's close button does.
    void close_window();
    /// Follows a write of the display text's variable: takes a text written from outside as
    /// one step, and fits the display to it.
    void display_written();
    /// Shows the display text in the largest font size at which it fits the display's
    /// width, down to a smallest size; a text too wide even then shows its right-hand end.
    void fit_display();
    /// Opens the display's font at the sizes the next key is likely to need (one more
    /// character, or one fewer), so that the key does not wait the tenths of a millisecond
    /// that opening one takes.
    void open_display_fonts();
    /// Closes the fonts the display was measured with; called when the display goes.
    void release_display_fonts() noexcept;

    /// The display text (UTF-8), read from its Tcl variable.
    std::string display_text() const;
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
    /// Name of the Tcl variable that holds the display text.
    const std::string display_var{"::calc::display"};
    /// Name of the Tcl variable the display label shows: the display text, or only as much
    /// of its end as the label can show when the text is far too long to fit.
    const std::string shown_var{"::calc::shown"};
    /// Name of the Tcl variable of the menu's "Keep on top" check entry.
    const std::string topmost_var{"::calc::topmost"};

private:
    void _build_ui();
    void register_commands();
    void build_keypad();
    void build_advanced_panel();
    void build_display();
    void build_display_menu();
    void bind_control_keys();
    void unhook_display() noexcept;
    Tcl_Obj* display_value() const;
    int display_text_width() const;
    int full_display_pixels() const;
    void show_display_font(int size);
    void set_shown_text(Tcl_Obj* text);
    void set_display_text(std::string_view text);
    void show_error_box(const std::string& message);
    void show_paste_box(const std::string& message);
    void show(const DisplayChange& change);
    void restore_window_state();
    void save_window_state() const;

    std::string geometry(int width, int height) const;
    std::string pixels(int at_96_dpi) const;
    int smallest_display_pixels() const;

    Tcl_Interp* interp_;
    /// How the window's sizes follow the desktop's resolution; read once, at construction.
    ScreenScale scale_;
    bool advanced_visible = false;
    DisplayState state_;
    std::unique_ptr<HistoryStore> history_;
    std::unique_ptr<HistoryWindow> history_window_;
    /// The file of the window's state between runs, if there is a state directory.
    std::optional<std::filesystem::path> window_state_file_;
    /// True while the window writes the display's variable itself.
    bool writing_display_ = false;
    std::unique_ptr<DisplayFonts> display_fonts_;
    /// Tk's size of the display font (points if positive, pixels if negative); 0 before it is set.
    int display_size_ = 0;
};

} // namespace calc
