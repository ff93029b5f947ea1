// The calculator's window: a dark Tk toplevel with a one-line display, a keypad
// and an optional panel of advanced keys, driven through Tcl's C API.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct Tcl_Interp;

namespace calc {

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

    /// Sets up the main window of interp and builds every widget and the key binding.
    explicit CalculatorGUI(Tcl_Interp* interp);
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

    /// The display text (UTF-8), read from its Tcl variable.
    std::string display_text() const;
    /// True while the advanced panel is shown.
    bool is_advanced_visible() const noexcept { return advanced_visible; }

    /// Path names of the main window and of the widgets the window refers to later.
    const std::string root{"."};
    const std::string tool_frame{".tool"};
    const std::string mode_btn{".tool.mode"};
    const std::string display{".display"};
    const std::string content_frame{".content"};
    const std::string buttons_frame{".content.buttons"};
    const std::string advanced_frame{".content.advanced"};
    /// Name of the Tcl variable that holds the display text; the display label watches it.
    const std::string display_var{"::calc::display"};

private:
    void _build_ui();
    void register_commands();
    void build_keypad();
    void build_advanced_panel();
    void set_display_text(std::string_view text);
    void show_error_box(const std::string& message);

    Tcl_Interp* interp_;
    bool advanced_visible = false;
};

} // namespace calc
