// The calculator window on Tk's C API. Widgets are made by Tcl commands whose
// words are passed as separate objects, so no runtime text is ever parsed as a
// script; Tk calls back into C++ through a few commands in the ::calc namespace.
#include "window/gui_cal.hpp"

#include "accessibility/accessibility.hpp"
#include "accessibility/spoken_text.hpp"
#include "engine/calc_library.hpp"
#include "i18n/translation.hpp"
#include "state/history_store.hpp"
#include "state/locale_decimal_mark.hpp"
#include "state/state_files.hpp"
#include "tk/clipboard.hpp"
#include "window/display_label.hpp"
#include "window/failure_text.hpp"
#include "window/focus_ring.hpp"
#include "window/history_window.hpp"
#include "window/whole_text.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <tcl.h>
#include <tk.h>
#include <utility>
#include <vector>

namespace calc {
namespace {

/// The window's sizes in pixels at 96 dpi, with and without the advanced panel.
constexpr int WINDOW_WIDTH = 320;
constexpr int WINDOW_WIDTH_WITH_PANEL = 420;
constexpr int WINDOW_HEIGHT = 500;
/// The room between the mode button's strip and the window's sides.
constexpr int STRIP_PADDING = 8;

CalculatorGUI& gui_of(void* client_data) {
    return *static_cast<CalculatorGUI*>(client_data);
}

/// The command of a handler that takes no argument.
template <void (CalculatorGUI::*handler)()>
constexpr Tcl_ObjCmdProc* handler_cmd = method_cmd<CalculatorGUI, handler>;

int append_symbol_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "symbol",
                   [&] { gui_of(gui).append_symbol(text_of(objv[1])); });
}

int on_key_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 2, "char keysym", [&] {
        gui_of(gui).on_key({text_of(objv[1]), text_of(objv[2])});
    });
}

constexpr Command COMMANDS[] = {
    {"::calc::append_symbol", append_symbol_cmd},
    {"::calc::backspace", handler_cmd<&CalculatorGUI::backspace>},
    {"::calc::clear_display", handler_cmd<&CalculatorGUI::clear_display>},
    {"::calc::evaluate_expression", handler_cmd<&CalculatorGUI::evaluate_expression>},
    {"::calc::on_key", on_key_cmd},
    {"::calc::toggle_advanced", handler_cmd<&CalculatorGUI::toggle_advanced>},
    {"::calc::copy_display", handler_cmd<&CalculatorGUI::copy_display>},
    {"::calc::paste_clipboard", handler_cmd<&CalculatorGUI::paste_clipboard>},
    {"::calc::undo", handler_cmd<&CalculatorGUI::undo>},
    {"::calc::redo", handler_cmd<&CalculatorGUI::redo>},
    {"::calc::toggle_history", handler_cmd<&CalculatorGUI::toggle_history>},
    {"::calc::keep_on_top", handler_cmd<&CalculatorGUI::keep_on_top>},
    {"::calc::close_window", handler_cmd<&CalculatorGUI::close_window>},
    {"::calc::open_display_menu", handler_cmd<&CalculatorGUI::open_display_menu>},
};

void report_on_stderr(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}

/// The message of the "Paste" box that the display state cannot know: the others are its
/// refusals.
constexpr char CLIPBOARD_TOO_LONG[] = N_("The text on the clipboard is too long to paste.");
/// Said to a screen reader when a typed comma rings the bell.
constexpr char COMMA_TYPES_NOTHING[] =
    N_("A comma types nothing: decimals are written with a point here.");
/// Said when no program owns the clipboard, it holds no text, or its owner does not answer.
constexpr char NOTHING_TO_PASTE[] = N_("The clipboard holds no text to paste.");

/// Keys that a press on the "all" tag hands to their command after the key map, which drops
/// them: on that tag they hide the <Key> binding from the same press.
struct ControlKey {
    const char* event;
    const char* command;
};

constexpr ControlKey CONTROL_KEYS[] = {
    {"<Control-c>", "::calc::copy_display"},
    {"<Control-C>", "::calc::copy_display"},
    {"<Control-v>", "::calc::paste_clipboard"},
    {"<Control-V>", "::calc::paste_clipboard"},
    // With Caps Lock on, Ctrl+Z arrives as "Z": Shift alone tells redo from undo.
    {"<Control-z>", "::calc::undo"},
    {"<Control-Z>", "::calc::undo"},
    {"<Control-Shift-z>", "::calc::redo"},
    {"<Control-Shift-Z>", "::calc::redo"},
    {"<Control-y>", "::calc::redo"},
    {"<Control-Y>", "::calc::redo"},
    {"<Control-h>", "::calc::toggle_history"},
    {"<Control-H>", "::calc::toggle_history"},
    {"<Control-q>", "::calc::close_window"},
    {"<Control-Q>", "::calc::close_window"},
    {"<Control-w>", "::calc::close_window"},
    {"<Control-W>", "::calc::close_window"},
    // The keyboard's ways to the right-click menu.
    {"<Shift-F10>", "::calc::open_display_menu"},
    {"<Key-Menu>", "::calc::open_display_menu"},
};

/// A key's background, and its background under the pointer.
struct KeyColours {
    std::string_view background;
    std::string_view active;
};

constexpr KeyColours NUMBER_COLOURS{theme::COLOR_BTN_NUM, theme::COLOR_BTN_NUM_ACT};
constexpr KeyColours OPERATION_COLOURS{theme::COLOR_BTN_OP, theme::COLOR_BTN_OP_ACT};
constexpr KeyColours UTILITY_COLOURS{theme::COLOR_BTN_UTIL, theme::COLOR_BTN_UTIL_ACT};

struct Key {
    std::string_view name; // last element of the widget path
    std::string_view label;
    int row;
    int column;
    std::string_view command;
    std::string_view symbol; // the command's argument, or empty
    KeyColours colours;
};

constexpr std::string_view APPEND{"::calc::append_symbol"};
/// The root mark, as the engine reads it.
constexpr std::string_view ROOT_MARK = unar_oper[0];

// In reading order, the order in which Tab walks them.
constexpr Key KEYPAD_KEYS[] = {
    {"back", "<-", 1, 1, "::calc::backspace", "", UTILITY_COLOURS},
    {"clear", "C", 1, 2, "::calc::clear_display", "", UTILITY_COLOURS},
    {"divide", "/", 1, 3, APPEND, "/", OPERATION_COLOURS},
    {"seven", "7", 2, 0, APPEND, "7", NUMBER_COLOURS},
    {"eight", "8", 2, 1, APPEND, "8", NUMBER_COLOURS},
    {"nine", "9", 2, 2, APPEND, "9", NUMBER_COLOURS},
    {"times", "*", 2, 3, APPEND, "*", OPERATION_COLOURS},
    {"four", "4", 3, 0, APPEND, "4", NUMBER_COLOURS},
    {"five", "5", 3, 1, APPEND, "5", NUMBER_COLOURS},
    {"six", "6", 3, 2, APPEND, "6", NUMBER_COLOURS},
    {"minus", "-", 3, 3, APPEND, "-", OPERATION_COLOURS},
    {"one", "1", 4, 0, APPEND, "1", NUMBER_COLOURS},
    {"two", "2", 4, 1, APPEND, "2", NUMBER_COLOURS},
    {"three", "3", 4, 2, APPEND, "3", NUMBER_COLOURS},
    {"plus", "+", 4, 3, APPEND, "+", OPERATION_COLOURS},
    {"zero", "0", 5, 1, APPEND, "0", NUMBER_COLOURS},
    {"point", ".", 5, 2, APPEND, ".", NUMBER_COLOURS},
    {"equals", "=", 5, 3, "::calc::evaluate_expression", "", OPERATION_COLOURS},
};

constexpr Key PANEL_KEYS[] = {
    {"ncr", "nCr", 0, 0, APPEND, "C", OPERATION_COLOURS},
    {"power", "^", 1, 0, APPEND, "^", OPERATION_COLOURS},
    {"root", ROOT_MARK, 2, 0, APPEND, ROOT_MARK, OPERATION_COLOURS},
    {"factorial", "!", 3, 0, APPEND, "!", OPERATION_COLOURS},
};

TclObj command_of(const Key& key) {
    return key.symbol.empty() ? list_of({key.command}) : list_of({key.command, key.symbol});
}

void make_key(Tcl_Interp* interp, const std::string& parent, const Key& key, const std::string& gap,
              FocusRing& focus_ring) {
    const std::string path = parent + "." + std::string(key.name);
    run(interp, {"button", path, "-text", key.label, "-font", theme::KEY_FONT, "-command",
                 command_of(key)});
    if (key.label == "0") {
        run(interp, {path, "configure", "-relief", "flat"});
    }
    run(interp, {"grid", path, "-row", std::to_string(key.row), "-column",
                 std::to_string(key.column), "-sticky", "nsew", "-padx", gap, "-pady", gap});
    run(interp, {path, "configure", "-bg", key.colours.background, "-fg", theme::COLOR_TEXT,
                 "-activebackground", key.colours.active});
    focus_ring.add(path);
}

} // namespace

CalculatorGUI::CalculatorGUI(Tcl_Interp* interp, const ScreenScale& scale)
    : CalculatorGUI(interp, scale, state_directory()) {}

CalculatorGUI::CalculatorGUI(Tcl_Interp* interp, const ScreenScale& scale,
                             std::optional<std::filesystem::path> directory)
    : interp_(interp), scale_(scale), commands_(interp, COMMANDS, this) {
    // Read once: the user's LC_NUMERIC, without switching the program's own locale.
    state_.set_comma_is_decimal_mark(locale_writes_decimal_comma(""));
    if (Tk_MainWindow(interp_) == nullptr) {
        throw std::logic_error("the interpreter has no Tk main window");
    }
    history_ = directory ? std::make_unique<HistoryStore>(*directory, report_on_stderr)
                         : std::make_unique<HistoryStore>(report_on_stderr);
    if (directory) {
        window_state_file_ = *directory / "state";
    }
    history_window_ = std::make_unique<HistoryWindow>(
        interp_,
        HistoryWindow::Actions{[this](const std::string& result) { recall_result(result); },
                               [this] {
                                   const bool cleared = history_->clear();
                                   history_window_->show(history_->entries());
                                   return cleared;
                               },
                               [this] { close_window(); }},
        scale_);
    run(interp_, {"wm", "title", root, _("Calculator")});
    run(interp_, {"wm", "geometry", root, scale_.geometry(WINDOW_WIDTH, WINDOW_HEIGHT)});
    run(interp_, {root, "configure", "-bg", COLOR_BG});
    run(interp_, {"wm", "resizable", root, "0", "0"});
    _build_ui();
    restore_window_state();
    if ((accessibility_ = Accessibility::start(interp_))) {
        describe_to(*accessibility_);
    }
}

// Out of line, where DisplayLabel, HistoryStore and HistoryWindow are complete types.
CalculatorGUI::~CalculatorGUI() = default;

const std::vector<HistoryEntry>& CalculatorGUI::history() const noexcept {
    return history_->entries();
}

void CalculatorGUI::_build_ui() {
    run(interp_, {"focus", root});
    // Closed by the window manager as by Ctrl+Q: a copied text goes to the clipboard manager.
    run(interp_, {"wm", "protocol", root, "WM_DELETE_WINDOW", "::calc::close_window"});
    bind_keys();

    run(interp_, {"frame", tool_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", tool_frame, "-fill", "x", "-padx", scale_.pixels_text(STRIP_PADDING),
                  "-pady", list_of({scale_.pixels_text(8), scale_.pixels_text(4)})});
    run(interp_, {"button", mode_btn, "-text", _("Advanced functions"), "-command",
                  "::calc::toggle_advanced"});
    run(interp_, {"pack", mode_btn, "-side", "right"});
    mode_text_ = std::make_unique<ShrinkingText>(interp_, mode_btn);
    fit_mode_button();
    focus_ring_ = std::make_unique<FocusRing>(interp_, scale_);
    focus_ring_->add(mode_btn);

    display_ = std::make_unique<DisplayLabel>(interp_, display, shown_var, scale_,
                                              [this] { return std::string_view(state_.text()); });
    run(interp_, {"pack", display, "-fill", "both", "-expand", "1", "-padx", scale_.pixels_text(8),
                  "-pady", scale_.pixels_text(8), "-ipady", scale_.pixels_text(12)});
    build_display_menu();

    run(interp_, {"frame", content_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", content_frame, "-fill", "both", "-expand", "1", "-padx",
                  scale_.pixels_text(8), "-pady", scale_.pixels_text(8)});
    build_keypad();
    build_advanced_panel();
}

void CalculatorGUI::bind_keys() {
    run(interp_, {"bind", "all", "<Key>", "::calc::on_key %A %K"});
    for (const ControlKey& key : CONTROL_KEYS) {
        run(interp_,
            {"bind", "all", key.event, std::string("::calc::on_key %A %K; ") + key.command});
    }
}

void CalculatorGUI::unbind_keys() {
    run(interp_, {"bind", "all", "<Key>", ""});
    for (const ControlKey& key : CONTROL_KEYS) {
        run(interp_, {"bind", "all", key.event, ""});
    }
}

void CalculatorGUI::build_display_menu() {
    run(interp_, {"menu", display_menu, "-tearoff", "0"});
    run(interp_, {display_menu, "add", "command", "-label", _("Copy"), "-accelerator",
                  C_("shortcut", "Ctrl+C"), "-command", "::calc::copy_display"});
    run(interp_, {display_menu, "add", "command", "-label", _("Paste"), "-accelerator",
                  C_("shortcut", "Ctrl+V"), "-command", "::calc::paste_clipboard"});
    run(interp_, {display_menu, "add", "separator"});
    run(interp_, {display_menu, "add", "command", "-label", _("History"), "-accelerator",
                  C_("shortcut", "Ctrl+H"), "-command", "::calc::toggle_history"});
    run(interp_, {display_menu, "add", "checkbutton", "-label", _("Keep on top"), "-variable",
                  topmost_var, "-command", "::calc::keep_on_top"});
    // The open menu's keys are its own (Escape closes it, Return chooses); through the "all"
    // tag they would also reach the key map, and Escape would clear the display.
    run(interp_, {"bindtags", display_menu, list_of({display_menu, "Menu"})});
    run(interp_, {"bind", display, "<Button-3>", "tk_popup " + display_menu + " %X %Y"});
}

void CalculatorGUI::open_display_menu() {
    // Below the display's left end, where a right-click on the display might have opened it.
    const TclObj x = result_of(interp_, {"winfo", "rootx", display});
    const TclObj y = result_of(interp_, {"winfo", "rooty", display});
    const TclObj height = result_of(interp_, {"winfo", "height", display});
    int top = 0;
    int below = 0;
    if (Tcl_GetIntFromObj(interp_, y.get(), &top) != TCL_OK ||
        Tcl_GetIntFromObj(interp_, height.get(), &below) != TCL_OK) {
        throw_tcl_failure(interp_);
    }
    run(interp_, {"tk_popup", display_menu, x, std::to_string(top + below)});
    // Opened from the keyboard, the menu starts on its first entry, not on the one the pointer
    // happens to rest on, which Tk makes active as the menu appears under it.
    run(interp_, {"update"});
    if (Tk_MainWindow(interp_) != nullptr &&
        try_run(interp_, {"winfo", "ismapped", display_menu}) &&
        text_of(Tcl_GetObjResult(interp_)) == "1") {
        run(interp_, {display_menu, "activate", "0"});
        run(interp_, {"event", "generate", display_menu, "<<MenuSelect>>"});
    }
    Tcl_ResetResult(interp_);
}

void CalculatorGUI::build_keypad() {
    run(interp_, {"frame", buttons_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", buttons_frame, "-fill", "both", "-expand", "1", "-side", "left"});
    // Row 0 gets no weight and no key, so it takes no height.
    run(interp_,
        {"grid", "columnconfigure", buttons_frame, "0 1 2 3", "-weight", "1", "-uniform", "col"});
    run(interp_, {"grid", "rowconfigure", buttons_frame, "1 2 3 4 5", "-weight", "1"});
    for (const Key& key : KEYPAD_KEYS) {
        make_key(interp_, buttons_frame, key, scale_.pixels_text(2), *focus_ring_);
    }
}

void CalculatorGUI::build_advanced_panel() {
    // Built now but packed only by toggle_advanced.
    run(interp_, {"frame", advanced_frame, "-bg", COLOR_BG});
    run(interp_, {"grid", "columnconfigure", advanced_frame, "0", "-weight", "1"});
    run(interp_, {"grid", "rowconfigure", advanced_frame, "0 1 2 3", "-weight", "1"});
    for (const Key& key : PANEL_KEYS) {
        make_key(interp_, advanced_frame, key, scale_.pixels_text(2), *focus_ring_);
    }
}

void CalculatorGUI::toggle_advanced() {
    advanced_visible = !advanced_visible;
    const std::string_view label =
        advanced_visible ? _("Basic functions") : _("Advanced functions");
    if (advanced_visible) {
        run(interp_,
            {"wm", "geometry", root, scale_.geometry(WINDOW_WIDTH_WITH_PANEL, WINDOW_HEIGHT)});
        run(interp_, {"pack", advanced_frame, "-side", "right", "-expand", "1", "-fill", "y"});
    } else {
        run(interp_, {"wm", "geometry", root, scale_.geometry(WINDOW_WIDTH, WINDOW_HEIGHT)});
        run(interp_, {"pack", "forget", advanced_frame});
    }
    run(interp_, {mode_btn, "configure", "-text", label});
    fit_mode_button();
    if (accessibility_) {
        accessibility_->register_button(mode_btn, spoken_key_name(label));
    }
    save_window_state();
}

void CalculatorGUI::fit_mode_button() {
    const int window = advanced_visible ? WINDOW_WIDTH_WITH_PANEL : WINDOW_WIDTH;
    mode_text_->fit(scale_.pixels(window) - 2 * scale_.pixels(STRIP_PADDING));
}

void CalculatorGUI::set_display_text(std::string text) {
    show(state_.set_text(std::move(text)));
}

void CalculatorGUI::show(const DisplayChange& change, bool evaluated) {
    if (change.kind != DisplayChange::Kind::none) {
        display_->fit();
    }
    if (accessibility_) {
        accessibility_->display_changed(evaluated);
    }
}

void CalculatorGUI::append_symbol(std::string_view symbol) {
    show(state_.append_symbol(symbol));
}

void CalculatorGUI::backspace() {
    show(state_.backspace());
}

void CalculatorGUI::clear_display() {
    show(state_.clear());
}

namespace {

/// The keys with which a user answers a box: the box's own, never the display's.
bool answers_a_box(std::string_view keysym) {
    return keysym == "Return" || keysym == "KP_Enter" || keysym == "Escape" || keysym == "space";
}

/// Keys that go on with the display's text: after one, the keyboard is the display's again,
/// and Return evaluates rather than pressing the key a Tab left the focus on.
bool edits_the_text(KeyCommand command) {
    return command == KeyCommand::type || command == KeyCommand::power ||
           command == KeyCommand::backspace || command == KeyCommand::clear;
}

} // namespace

void CalculatorGUI::on_key(const KeyStroke& key) {
    if (boxes_open_ > 0 && answers_a_box(key.keysym)) {
        // Tk's box binds Return and Escape itself, but not the keypad's Enter.
        if (key.keysym == "KP_Enter") {
            const TclObj focus = result_of(interp_, {"focus"});
            if (!text_of(focus.get()).empty()) {
                run(interp_, {"event", "generate", focus, "<Key-Return>"});
            }
        }
        return;
    }
    carry_out([&] {
        DisplayOutcome outcome = state_.press_key(key.text, key.keysym, history_->entries());
        if (accessibility_ && accessibility_->joined()) {
            // Typed characters are the screen reader's own key echo; the rest is announced.
            accessibility_->typed_next(outcome.key == KeyCommand::type);
        }
        if (edits_the_text(outcome.key) && focus_ring_->holder()) {
            run(interp_, {"focus", root});
        }
        if (outcome.key == KeyCommand::none && key.text == ",") {
            refuse_comma();
        }
        return outcome;
    });
}

void CalculatorGUI::refuse_comma() {
    // Where decimals are written with a point a comma types nothing; the user hears why.
    run(interp_, {"bell", "-displayof", root});
    if (accessibility_) {
        accessibility_->announce(_(COMMA_TYPES_NOTHING));
    }
}

void CalculatorGUI::evaluate_expression() {
    carry_out([&] { return state_.evaluate(); });
}

void CalculatorGUI::carry_out(const std::function<DisplayOutcome()>& step) {
    DisplayOutcome outcome;
    try {
        outcome = step();
    } catch (const ArithmeticFailure& failure) {
        // Left to the event loop's report, which should say what failed.
        throw ArithmeticFailure("arithmetic failure in \"" +
                                std::string(strip_white_space(state_.text())) +
                                "\": " + failure.what());
    }
    if (outcome.error_message) {
        show_message_box("error", _("Calculation error"), failure_text(*outcome.error_message));
        return;
    }
    // A result is heard even when it reads as the expression did: told once, as evaluated.
    show(outcome.change, outcome.entry.has_value());
    if (outcome.entry) {
        history_->add(std::move(*outcome.entry));
        history_window_->show(history_->entries());
    }
}

void CalculatorGUI::show_message_box(std::string_view icon, std::string_view title,
                                     std::string_view message) {
    if (accessibility_) {
        accessibility_->expect_alert(std::string(title));
    }
    // Counted while the box is up, however its loop ends.
    struct OpenBox {
        int& count;
        explicit OpenBox(int& boxes) : count(++boxes) {}
        ~OpenBox() { --count; }
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;
    } open_box(boxes_open_);
    try {
        run(interp_,
            {"tk_messageBox", "-icon", icon, "-type", "ok", "-title", title, "-message", message});
    } catch (const std::runtime_error&) {
        // Closing the main window under the box deletes Tk's commands while the box still
        // cleans up; with no window left there is nobody to tell.
        if (Tk_MainWindow(interp_) == nullptr) {
            return;
        }
        throw;
    }
}

void CalculatorGUI::show_paste_box(std::string_view message) {
    // The box's keys are its own: through the "all" tag, the Return that closes it would
    // also evaluate the display behind it, and Escape clear it. The error box keeps them, as
    // keys typed behind it have always reached the display.
    unbind_keys();
    std::exception_ptr failure;
    try {
        show_message_box("warning", _("Paste"), message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (Tk_MainWindow(interp_) != nullptr) {
        bind_keys();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void CalculatorGUI::copy_display() {
    put_on_clipboard(interp_, root, TclObj(state_.text()));
}

void CalculatorGUI::paste_clipboard() {
    PasteResult result;
    try {
        const std::optional<TclObj> pasted = clipboard_text(interp_, root);
        if (!pasted || text_of(pasted->get()).empty()) {
            show_paste_box(_(NOTHING_TO_PASTE));
            return;
        }
        // Typed one by one, but shown once: a long paste costs one layout, not one per
        // character.
        result = state_.paste(text_of(pasted->get()));
    } catch (const ClipboardTooLong&) {
        show_paste_box(_(CLIPBOARD_TOO_LONG));
        return;
    }
    if (result.refusal) {
        show_paste_box(*result.refusal);
        return;
    }
    show(result.change);
}

void CalculatorGUI::undo() {
    show(state_.undo());
}

void CalculatorGUI::redo() {
    show(state_.redo());
}

void CalculatorGUI::recall_result(const std::string& result) {
    show(state_.show_result(result));
    // The next keys go on with the result, as after its "="; the History stays open.
    run(interp_, {"focus", root});
}

void CalculatorGUI::toggle_history() {
    if (history_window_->is_open()) {
        history_window_->close();
        run(interp_, {"focus", root});
    } else {
        history_window_->open(history_->entries());
    }
}

void CalculatorGUI::keep_on_top() {
    const TclObj wanted = result_of(interp_, {"set", topmost_var});
    run(interp_, {"wm", "attributes", root, "-topmost", wanted});
    save_window_state();
}

void CalculatorGUI::close_window() {
    hand_clipboard_to_manager(interp_, root);
    run(interp_, {"destroy", root});
}

void CalculatorGUI::restore_window_state() {
    if (!window_state_file_) {
        return;
    }
    const WindowState saved = read_window_state(*window_state_file_, report_on_stderr);
    if (saved.advanced_panel_open != advanced_visible) {
        // Showing what was saved is no change to save: a start writes nothing.
        const std::optional<std::filesystem::path> file =
            std::exchange(window_state_file_, std::nullopt);
        toggle_advanced();
        window_state_file_ = file;
    }
    set_variable(interp_, topmost_var, Tcl_NewBooleanObj(saved.keep_on_top));
    if (saved.keep_on_top) {
        run(interp_, {"wm", "attributes", root, "-topmost", "1"});
    }
}

void CalculatorGUI::save_window_state() {
    if (!window_state_file_) {
        return;
    }
    int on_top = 0;
    Tcl_Obj* value = Tcl_GetVar2Ex(interp_, topmost_var.c_str(), nullptr, TCL_GLOBAL_ONLY);
    if (value != nullptr && Tcl_GetBooleanFromObj(nullptr, value, &on_top) != TCL_OK) {
        on_top = 0;
    }
    try {
        write_window_state(*window_state_file_, {advanced_visible, on_top != 0});
    } catch (const std::exception& failure) {
        // Remembering the window is a convenience: the session goes on without it, and is told
        // once, not at every toggle.
        if (!said_state_not_saved_) {
            std::fprintf(stderr, "calculator: the window's state was not saved: %s\n",
                         failure.what());
            said_state_not_saved_ = true;
        }
    }
}

// What a screen reader cannot read off the widgets: the keys' spoken names, the display's text.
void CalculatorGUI::describe_to(Accessibility& accessibility) {
    for (const auto& [frame, keys] :
         {std::pair{buttons_frame, std::span<const Key>(KEYPAD_KEYS)},
          std::pair{advanced_frame, std::span<const Key>(PANEL_KEYS)}}) {
        for (const Key& key : keys) {
            accessibility.register_button(frame + "." + std::string(key.name),
                                          spoken_key_name(key.label));
        }
    }
    accessibility.register_display(display, [this] { return std::string_view(state_.text()); });
}

} // namespace calc
