// The calculator window on Tk's C API. Widgets are made by Tcl commands whose
// words are passed as separate objects, so no runtime text is ever parsed as a
// script; Tk calls back into C++ through a few commands in the ::calc namespace.
#include "gui_cal.hpp"

#include "calc_library.hpp"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <tcl.h>
#include <tk.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <vector>

// Tcl 9 counts string and list lengths in Tcl_Size; Tcl 8.6 has plain int.
#if TCL_MAJOR_VERSION < 9 && !defined(TCL_SIZE_MAX)
using Tcl_Size = int;
#endif

namespace calc {
namespace {

/// The symbols of which no two may stand side by side, and which only "-" may start.
constexpr std::string_view restricted_symbols{"+-/*!C^."};
/// The marks the keyboard types into the display.
constexpr std::string_view keyboard_marks{"+-*/!^C."};
constexpr std::string_view root_mark{"\u221A"};
constexpr std::string_view key_font{"Arial 16"};
constexpr std::string_view display_font{"Arial 42"};

/// One reference to a Tcl object, released with the holder.
class TclObj {
public:
    explicit TclObj(Tcl_Obj* obj) noexcept : obj_(obj) { Tcl_IncrRefCount(obj_); }
    TclObj(std::string_view text)
        : TclObj(Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()))) {}
    TclObj(const char* text) : TclObj(std::string_view(text)) {}
    TclObj(const std::string& text) : TclObj(std::string_view(text)) {}
    TclObj(const TclObj& other) noexcept : TclObj(other.obj_) {}
    TclObj& operator=(const TclObj&) = delete;
    ~TclObj() { Tcl_DecrRefCount(obj_); }

    Tcl_Obj* get() const noexcept { return obj_; }

private:
    Tcl_Obj* obj_;
};

std::string_view text_of(Tcl_Obj* obj) {
    Tcl_Size length = 0;
    const char* bytes = Tcl_GetStringFromObj(obj, &length);
    return {bytes, static_cast<std::size_t>(length)};
}

/// A Tcl list, which is also a well-quoted command: its elements are never re-parsed.
TclObj list_of(std::initializer_list<std::string_view> elements) {
    TclObj list(Tcl_NewListObj(0, nullptr));
    for (const std::string_view element : elements) {
        const TclObj item(element);
        Tcl_ListObjAppendElement(nullptr, list.get(), item.get());
    }
    return list;
}

/// Runs one Tcl command given word by word; throws std::runtime_error with Tcl's message.
void run(Tcl_Interp* interp, std::initializer_list<TclObj> words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const TclObj& word : words) {
        objv.push_back(word.get());
    }
    if (Tcl_EvalObjv(interp, static_cast<Tcl_Size>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) !=
        TCL_OK) {
        throw std::runtime_error(Tcl_GetStringResult(interp));
    }
}

bool is_decimal_digit_text(std::string_view text) {
    if (text.empty() || text.size() > INT32_MAX) {
        return false;
    }
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t index = 0;
    while (index < length) {
        UChar32 code_point = 0;
        U8_NEXT(text.data(), index, length, code_point);
        // Nd is the set the engine reads as digits; superscripts are No and stay out.
        if (code_point < 0 || u_charType(code_point) != U_DECIMAL_DIGIT_NUMBER) {
            return false;
        }
    }
    return true;
}

bool is_restricted_symbol(std::string_view symbol) {
    return symbol.size() == 1 && restricted_symbols.find(symbol) != std::string_view::npos;
}

/// In UTF-8 a final ASCII byte is always a whole final character, so the byte decides.
bool ends_with_restricted_symbol(std::string_view text) {
    return !text.empty() && is_restricted_symbol(text.substr(text.size() - 1));
}

bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

CalculatorGUI& gui_of(void* client_data) {
    return *static_cast<CalculatorGUI*>(client_data);
}

/// Runs a command body with Tcl's C frames below it: no exception may pass.
template <typename Body>
int guarded(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[], int arity, const char* usage,
            Body&& body) noexcept {
    if (objc != arity + 1) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return TCL_ERROR;
    }
    try {
        body();
        Tcl_ResetResult(interp);
        return TCL_OK;
    } catch (const std::exception& failure) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(failure.what(), -1));
    } catch (...) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown failure", -1));
    }
    return TCL_ERROR;
}

int append_symbol_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "symbol",
                   [&] { gui_of(gui).append_symbol(text_of(objv[1])); });
}

int backspace_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { gui_of(gui).backspace(); });
}

int clear_display_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { gui_of(gui).clear_display(); });
}

int evaluate_expression_cmd(void* gui, Tcl_Interp* interp, int objc,
                            Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { gui_of(gui).evaluate_expression(); });
}

int on_key_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 2, "char keysym", [&] {
        gui_of(gui).on_key({text_of(objv[1]), text_of(objv[2])});
    });
}

int toggle_advanced_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { gui_of(gui).toggle_advanced(); });
}

int report_failure_cmd(void*, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "message options");
        return TCL_ERROR;
    }
    Tcl_Size length = 0;
    const char* message = Tcl_GetStringFromObj(objv[1], &length);
    std::fprintf(stderr, "calculator: unhandled failure, the window goes on: %.*s\n",
                 static_cast<int>(length), message);
    std::fflush(stderr);
    return TCL_OK;
}

struct Command {
    const char* name;
    Tcl_ObjCmdProc* proc;
};

constexpr Command commands[] = {
    {"::calc::append_symbol", append_symbol_cmd},
    {"::calc::backspace", backspace_cmd},
    {"::calc::clear_display", clear_display_cmd},
    {"::calc::evaluate_expression", evaluate_expression_cmd},
    {"::calc::on_key", on_key_cmd},
    {"::calc::toggle_advanced", toggle_advanced_cmd},
};

/// A key's background, and its background under the pointer.
struct KeyColours {
    std::string_view background;
    std::string_view active;
};

constexpr KeyColours number_colours{CalculatorGUI::COLOR_BTN_NUM, CalculatorGUI::COLOR_BTN_NUM_ACT};
constexpr KeyColours operation_colours{CalculatorGUI::COLOR_BTN_OP,
                                       CalculatorGUI::COLOR_BTN_OP_ACT};
constexpr KeyColours utility_colours{CalculatorGUI::COLOR_BTN_UTIL,
                                     CalculatorGUI::COLOR_BTN_UTIL_ACT};

struct Key {
    const char* name; // last element of the widget path
    const char* label;
    int row;
    int column;
    const char* command;
    const char* symbol; // the command's argument, or nullptr
    KeyColours colours;
};

constexpr const char* append_cmd = "::calc::append_symbol";

constexpr Key keypad_keys[] = {
    {"zero", "0", 5, 1, append_cmd, "0", number_colours},
    {"one", "1", 4, 0, append_cmd, "1", number_colours},
    {"two", "2", 4, 1, append_cmd, "2", number_colours},
    {"three", "3", 4, 2, append_cmd, "3", number_colours},
    {"four", "4", 3, 0, append_cmd, "4", number_colours},
    {"five", "5", 3, 1, append_cmd, "5", number_colours},
    {"six", "6", 3, 2, append_cmd, "6", number_colours},
    {"seven", "7", 2, 0, append_cmd, "7", number_colours},
    {"eight", "8", 2, 1, append_cmd, "8", number_colours},
    {"nine", "9", 2, 2, append_cmd, "9", number_colours},
    {"clear", "C", 1, 2, "::calc::clear_display", nullptr, utility_colours},
    {"back", "<-", 1, 1, "::calc::backspace", nullptr, utility_colours},
    {"point", ".", 5, 2, append_cmd, ".", number_colours},
    {"plus", "+", 4, 3, append_cmd, "+", operation_colours},
    {"times", "*", 2, 3, append_cmd, "*", operation_colours},
    {"minus", "-", 3, 3, append_cmd, "-", operation_colours},
    {"divide", "/", 1, 3, append_cmd, "/", operation_colours},
    {"equals", "=", 5, 3, "::calc::evaluate_expression", nullptr, operation_colours},
};

constexpr Key panel_keys[] = {
    {"factorial", "!", 3, 0, append_cmd, "!", operation_colours},
    {"power", "^", 1, 0, append_cmd, "^", operation_colours},
    {"root", root_mark.data(), 2, 0, append_cmd, root_mark.data(), operation_colours},
    {"ncr", "nCr", 0, 0, append_cmd, "C", operation_colours},
};

TclObj command_of(const Key& key) {
    return key.symbol == nullptr ? list_of({key.command}) : list_of({key.command, key.symbol});
}

void make_key(Tcl_Interp* interp, const std::string& parent, const Key& key) {
    const std::string path = parent + "." + key.name;
    run(interp,
        {"button", path, "-text", key.label, "-font", key_font, "-command", command_of(key)});
    if (std::string_view(key.label) == "0") {
        run(interp, {path, "configure", "-relief", "flat"});
    }
    run(interp, {"grid", path, "-row", std::to_string(key.row), "-column",
                 std::to_string(key.column), "-sticky", "nsew", "-padx", "2", "-pady", "2"});
    run(interp, {path, "configure", "-bg", key.colours.background, "-fg", CalculatorGUI::COLOR_TEXT,
                 "-activebackground", key.colours.active});
}

void delete_commands(Tcl_Interp* interp) noexcept {
    for (const Command& command : commands) {
        Tcl_DeleteCommand(interp, command.name);
    }
}

} // namespace

void InterpDeleter::operator()(Tcl_Interp* interp) const noexcept {
    Tcl_DeleteInterp(interp);
}

InterpPtr create_tk_interpreter() {
    InterpPtr interp(Tcl_CreateInterp());
    // Tk names the application and its window class ("Calculator") after argv0.
    Tcl_SetVar2Ex(interp.get(), "argv0", nullptr, Tcl_NewStringObj("calculator", -1),
                  TCL_GLOBAL_ONLY);
    if (Tcl_Init(interp.get()) != TCL_OK) {
        throw std::runtime_error(std::string("cannot start Tcl: ") +
                                 Tcl_GetStringResult(interp.get()));
    }
    if (Tk_Init(interp.get()) != TCL_OK) {
        throw std::runtime_error(std::string("cannot open the display: ") +
                                 Tcl_GetStringResult(interp.get()));
    }
    return interp;
}

void install_failure_report(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::calc::report_failure", report_failure_cmd, nullptr, nullptr);
    run(interp, {"interp", "bgerror", "", "::calc::report_failure"});
}

CalculatorGUI::CalculatorGUI(Tcl_Interp* interp) : interp_(interp) {
    if (Tk_MainWindow(interp_) == nullptr) {
        throw std::logic_error("the interpreter has no Tk main window");
    }
    register_commands();
    try {
        run(interp_, {"wm", "title", root, "Calculator"});
        run(interp_, {"wm", "geometry", root, "320x500"});
        run(interp_, {root, "configure", "-bg", COLOR_BG});
        run(interp_, {"wm", "resizable", root, "0", "0"});
        set_display_text("");
        _build_ui();
    } catch (...) {
        delete_commands(interp_);
        throw;
    }
}

CalculatorGUI::~CalculatorGUI() {
    delete_commands(interp_);
}

void CalculatorGUI::register_commands() {
    Tcl_CmdInfo existing;
    if (Tcl_GetCommandInfo(interp_, commands[0].name, &existing) != 0) {
        throw std::logic_error("this interpreter already has a calculator window");
    }
    for (const Command& command : commands) {
        Tcl_CreateObjCommand(interp_, command.name, command.proc, this, nullptr);
    }
}

void CalculatorGUI::_build_ui() {
    run(interp_, {"focus", root});
    run(interp_, {"bind", "all", "<Key>", "::calc::on_key %A %K"});

    run(interp_, {"frame", tool_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", tool_frame, "-fill", "x", "-padx", "8", "-pady", "8 4"});
    run(interp_,
        {"button", mode_btn, "-text", "Advanced functions", "-command", "::calc::toggle_advanced"});
    run(interp_, {"pack", mode_btn, "-side", "right"});

    run(interp_, {"label", display, "-textvariable", display_var, "-justify", "right", "-font",
                  display_font, "-anchor", "e", "-bg", COLOR_BG, "-fg", COLOR_TEXT});
    run(interp_, {"pack", display, "-fill", "both", "-expand", "1", "-padx", "8", "-pady", "8",
                  "-ipady", "12"});

    run(interp_, {"frame", content_frame, "-bg", COLOR_BG});
    run(interp_,
        {"pack", content_frame, "-fill", "both", "-expand", "1", "-padx", "8", "-pady", "8"});
    build_keypad();
    build_advanced_panel();
}

void CalculatorGUI::build_keypad() {
    run(interp_, {"frame", buttons_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", buttons_frame, "-fill", "both", "-expand", "1", "-side", "left"});
    // Row 0 gets no weight and no key, so it takes no height.
    run(interp_,
        {"grid", "columnconfigure", buttons_frame, "0 1 2 3", "-weight", "1", "-uniform", "col"});
    run(interp_, {"grid", "rowconfigure", buttons_frame, "1 2 3 4 5", "-weight", "1"});
    for (const Key& key : keypad_keys) {
        make_key(interp_, buttons_frame, key);
    }
}

void CalculatorGUI::build_advanced_panel() {
    // Built now but packed only by toggle_advanced.
    run(interp_, {"frame", advanced_frame, "-bg", COLOR_BG});
    run(interp_, {"grid", "columnconfigure", advanced_frame, "0", "-weight", "1"});
    run(interp_, {"grid", "rowconfigure", advanced_frame, "0 1 2 3", "-weight", "1"});
    for (const Key& key : panel_keys) {
        make_key(interp_, advanced_frame, key);
    }
}

void CalculatorGUI::toggle_advanced() {
    advanced_visible = !advanced_visible;
    if (advanced_visible) {
        run(interp_, {"wm", "geometry", root, "420x500"});
        run(interp_, {mode_btn, "configure", "-text", "Basic functions"});
        run(interp_, {"pack", advanced_frame, "-side", "right", "-expand", "1", "-fill", "y"});
    } else {
        run(interp_, {"wm", "geometry", root, "320x500"});
        run(interp_, {mode_btn, "configure", "-text", "Advanced functions"});
        run(interp_, {"pack", "forget", advanced_frame});
    }
}

std::string CalculatorGUI::display_text() const {
    Tcl_Obj* value =
        Tcl_GetVar2Ex(interp_, display_var.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (value == nullptr) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
    return std::string(text_of(value));
}

void CalculatorGUI::set_display_text(std::string_view text) {
    Tcl_Obj* value = Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()));
    if (Tcl_SetVar2Ex(interp_, display_var.c_str(), nullptr, value,
                      TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
}

void CalculatorGUI::append_symbol(std::string_view symbol) {
    const std::string text = display_text();
    if (is_restricted_symbol(symbol)) {
        if (text.empty() && symbol != "-") {
            return;
        }
        if (ends_with_restricted_symbol(text)) {
            return;
        }
    }
    set_display_text(text + std::string(symbol));
}

void CalculatorGUI::backspace() {
    std::string text = display_text();
    if (text.empty()) {
        return;
    }
    // Step back over continuation bytes so a multi-byte character such as the root goes whole.
    std::size_t last = text.size() - 1;
    while (last > 0 && is_utf8_continuation(text[last])) {
        --last;
    }
    text.erase(last);
    set_display_text(text);
}

void CalculatorGUI::clear_display() {
    set_display_text("");
}

void CalculatorGUI::evaluate_expression() {
    const std::string text = display_text();
    const std::string_view expression = strip_white_space(text);
    std::string result;
    try {
        result = format_result(comp_input(expression));
    } catch (const CalculationError& error) {
        show_error_box(error.display_text());
        return;
    } catch (const ArithmeticFailure& failure) {
        // Left to the event loop's report, which should say what failed.
        throw ArithmeticFailure("arithmetic failure in \"" + std::string(expression) +
                                "\": " + failure.what());
    }
    set_display_text(result);
}

void CalculatorGUI::show_error_box(const std::string& message) {
    try {
        run(interp_, {"tk_messageBox", "-icon", "error", "-type", "ok", "-title",
                      "Calculation error", "-message", message});
    } catch (const std::runtime_error&) {
        // Closing the main window under the box deletes Tk's commands while the box still
        // cleans up; with no window left there is nobody to tell.
        if (Tk_MainWindow(interp_) == nullptr) {
            return;
        }
        throw;
    }
}

void CalculatorGUI::on_key(const KeyStroke& key) {
    if (is_decimal_digit_text(key.text)) {
        append_symbol(key.text);
    } else if (!key.text.empty() && keyboard_marks.find(key.text) != std::string_view::npos) {
        append_symbol(key.text);
    } else if (key.keysym == "Return" || key.keysym == "KP_Enter") {
        evaluate_expression();
    } else if (key.keysym == "BackSpace" || key.keysym == "Delete") {
        backspace();
    } else if (key.keysym == "Escape") {
        clear_display();
    }
}

} // namespace calc

#ifndef GUI_CAL_NO_MAIN
int main(int /*argc*/, char** argv) {
    Tcl_FindExecutable(argv[0]);
    try {
        const calc::InterpPtr interp = calc::create_tk_interpreter();
        calc::install_failure_report(interp.get());
        // Declared after the interpreter, so its commands go before the interpreter does.
        const calc::CalculatorGUI gui(interp.get());
        Tk_MainLoop();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "calculator: %s\n", failure.what());
        return 1;
    }
    return 0;
}
#endif
