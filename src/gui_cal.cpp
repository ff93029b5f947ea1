// The calculator window on Tk's C API. Widgets are made by Tcl commands whose
// words are passed as separate objects, so no runtime text is ever parsed as a
// script; Tk calls back into C++ through a few commands in the ::calc namespace.
#include "gui_cal.hpp"

#include "calc_library.hpp"
#include "history_store.hpp"
#include "history_window.hpp"
#include "screen_scale.hpp"
#include "state_files.hpp"
#include "tcl_glue.hpp"
#include "utf8_text.hpp"

#include <X11/Xlib.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <tcl.h>
#include <tk.h>
#include <unicode/utf8.h>
#include <vector>

namespace calc {
namespace {

constexpr std::string_view root_mark{"\u221A"};
constexpr std::string_view key_font{"Arial 16"};
constexpr std::string_view display_family{"Arial"};
/// Tk font sizes: positive in points, negative in pixels. The display shows its text at
/// full size whenever it fits.
constexpr int full_display_size = 42;
/// In pixels at 96 dpi, times the window's scale: at 19 px the widest text format_result
/// makes, such as "-1.2345678901234567e+308" (24 characters), is 253 px wide in Liberation
/// Sans (fontconfig's Arial) and 281 px in DejaVu Sans (the fallback where neither is
/// installed), within the 300 px the display has for its text in the 320 px window.
constexpr int smallest_display_pixels_at_96_dpi = 19;
/// The narrowest characters that can reach the display: the key map's "." and "!" and the
/// "i" of "inf". A text of more characters than these fit side by side never fits.
constexpr std::string_view narrowest_characters[] = {".", "!", "i"};
/// The window's sizes in pixels at 96 dpi, with and without the advanced panel.
constexpr int window_width = 320;
constexpr int window_width_with_panel = 420;
constexpr int window_height = 500;
/// Characters that the next key press may add to the display: a digit, and the widest mark.
constexpr std::string_view likely_next_characters[] = {"8", "+"};
/// An image that draws nothing, which makes the display's -height count in pixels.
constexpr std::string_view display_strut{"::calc::display_strut"};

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

/// The write trace of the display text, called with the variable's name and the operation.
int display_written_cmd(void* gui, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 3, "name index operation",
                   [&] { gui_of(gui).display_written(); });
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

constexpr Command commands[] = {
    {"::calc::append_symbol", append_symbol_cmd},
    {"::calc::backspace", handler_cmd<&CalculatorGUI::backspace>},
    {"::calc::clear_display", handler_cmd<&CalculatorGUI::clear_display>},
    {"::calc::evaluate_expression", handler_cmd<&CalculatorGUI::evaluate_expression>},
    {"::calc::on_key", on_key_cmd},
    {"::calc::toggle_advanced", handler_cmd<&CalculatorGUI::toggle_advanced>},
    {"::calc::copy_display", handler_cmd<&CalculatorGUI::copy_display>},
    {"::calc::paste_clipboard", handler_cmd<&CalculatorGUI::paste_clipboard>},
    {"::calc::fit_display", handler_cmd<&CalculatorGUI::fit_display>},
    {"::calc::display_written", display_written_cmd},
    {"::calc::open_display_fonts", handler_cmd<&CalculatorGUI::open_display_fonts>},
    {"::calc::release_display_fonts", handler_cmd<&CalculatorGUI::release_display_fonts>},
    {"::calc::undo", handler_cmd<&CalculatorGUI::undo>},
    {"::calc::redo", handler_cmd<&CalculatorGUI::redo>},
    {"::calc::toggle_history", handler_cmd<&CalculatorGUI::toggle_history>},
    {"::calc::keep_on_top", handler_cmd<&CalculatorGUI::keep_on_top>},
    {"::calc::close_window", handler_cmd<&CalculatorGUI::close_window>},
};

void report_on_stderr(const std::string& line) {
    std::fputs(line.c_str(), stderr);
}

/// Messages of the "Paste" box.
constexpr std::string_view comma_may_be_decimal_mark{
    "The number on the clipboard was not pasted, as its comma could be a decimal mark."};
constexpr std::string_view clipboard_too_long{"The text on the clipboard is too long to paste."};

/// Keys that a press on the "all" tag hands to their command after the key map, which drops
/// them: on that tag they hide the <Key> binding from the same press.
struct ControlKey {
    const char* event;
    const char* command;
};

constexpr ControlKey control_keys[] = {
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
};

/// A CLIPBOARD text too long for Tk to take in one piece.
struct ClipboardTooLong : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The CLIPBOARD's text, asked for as UTF8_STRING or else STRING by what the owner offers;
/// nothing when no one owns it or it holds no text.
std::optional<TclObj> clipboard_text(Tcl_Interp* interp, const std::string& window) {
    std::string_view type = "STRING";
    // An owner that lists no targets may still answer a request for text.
    if (try_run(interp, {"selection", "get", "-displayof", window, "-selection", "CLIPBOARD",
                         "-type", "TARGETS"})) {
        const TclObj targets(Tcl_GetObjResult(interp));
        const auto offers = [&](std::string_view target) {
            Tcl_Size count = 0;
            Tcl_Obj** items = nullptr;
            return Tcl_ListObjGetElements(nullptr, targets.get(), &count, &items) == TCL_OK &&
                   std::any_of(items, items + count,
                               [&](Tcl_Obj* item) { return text_of(item) == target; });
        };
        if (offers("UTF8_STRING")) {
            type = "UTF8_STRING";
        } else if (!offers("STRING")) {
            Tcl_ResetResult(interp);
            return std::nullopt;
        }
    }
    if (!try_run(interp, {"clipboard", "get", "-displayof", window, "-type", type})) {
        const std::string_view failure = text_of(Tcl_GetObjResult(interp));
        if (failure.find("too large") != std::string_view::npos) {
            throw ClipboardTooLong(std::string(failure));
        }
        Tcl_ResetResult(interp);
        return std::nullopt;
    }
    return TclObj(Tcl_GetObjResult(interp));
}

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

void make_key(Tcl_Interp* interp, const std::string& parent, const Key& key,
              const std::string& gap) {
    const std::string path = parent + "." + key.name;
    run(interp,
        {"button", path, "-text", key.label, "-font", key_font, "-command", command_of(key)});
    if (std::string_view(key.label) == "0") {
        run(interp, {path, "configure", "-relief", "flat"});
    }
    run(interp, {"grid", path, "-row", std::to_string(key.row), "-column",
                 std::to_string(key.column), "-sticky", "nsew", "-padx", gap, "-pady", gap});
    run(interp, {path, "configure", "-bg", key.colours.background, "-fg", CalculatorGUI::COLOR_TEXT,
                 "-activebackground", key.colours.active});
}

} // namespace

/// The display's font at each size it has been measured at, kept open while the display
/// lives: opening a font costs a fontconfig match (tenths of a millisecond), measuring a
/// text in an open one a few microseconds.
class DisplayFonts {
public:
    DisplayFonts(Tcl_Interp* interp, Tk_Window window) noexcept
        : interp_(interp), window_(window) {}
    DisplayFonts(const DisplayFonts&) = delete;
    DisplayFonts& operator=(const DisplayFonts&) = delete;
    ~DisplayFonts() {
        for (const auto& [size, font] : fonts_) {
            Tk_FreeFont(font.font);
        }
    }

    /// Tk's name of the font at size, such as "Arial 42" or "Arial -19".
    const TclObj& name(int size) { return open(size).name; }

    /// The width of text at size in pixels, by Tk's own metrics.
    int width(int size, std::string_view text) {
        return Tk_TextWidth(open(size).font, text.data(), static_cast<Tcl_Size>(text.size()));
    }

    /// The height of a line of text at size in pixels.
    int line_height(int size) {
        Tk_FontMetrics metrics;
        Tk_GetFontMetrics(open(size).font, &metrics);
        return metrics.linespace;
    }

private:
    struct OpenFont {
        TclObj name;
        Tk_Font font;
    };

    OpenFont& open(int size) {
        auto found = fonts_.find(size);
        if (found == fonts_.end()) {
            TclObj name = list_of({display_family, std::to_string(size)});
            const Tk_Font font = Tk_AllocFontFromObj(interp_, window_, name.get());
            if (font == nullptr) {
                throw std::runtime_error(Tcl_GetStringResult(interp_));
            }
            found = fonts_.emplace(size, OpenFont{name, font}).first;
        }
        return found->second;
    }

    Tcl_Interp* interp_;
    Tk_Window window_;
    std::map<int, OpenFont> fonts_;
};

namespace {

/// The sizes of the display's font, in Tk's terms, for one width of the display.
struct DisplaySizes {
    int width;       // pixels the label has for its text
    int full_pixels; // the full size's height in pixels: no pixel size from here up is used
    int smallest;    // the smallest size, in pixels
};

/// The largest size, full or down to the smallest, at which text fits; the smallest when
/// none does. Widths grow almost in proportion to the size, so the search starts where the
/// full size's width puts it and opens only the one or two sizes about it.
int size_that_fits(DisplayFonts& fonts, std::string_view text, const DisplaySizes& sizes) {
    const int full_width = fonts.width(full_display_size, text);
    if (full_width <= sizes.width) {
        return full_display_size;
    }
    const auto fits = [&](int pixels) { return fonts.width(-pixels, text) <= sizes.width; };
    const long guess = static_cast<long>(sizes.full_pixels) * sizes.width / full_width;
    int pixels = static_cast<int>(std::clamp<long>(guess, sizes.smallest, sizes.full_pixels - 1));
    while (pixels > sizes.smallest && !fits(pixels)) {
        --pixels;
    }
    while (pixels + 1 < sizes.full_pixels && fits(pixels + 1)) {
        ++pixels;
    }
    return -pixels;
}

/// How many characters of the narrowest kind fit side by side in width pixels at the
/// smallest size; a text of more characters never fits there.
std::size_t most_characters_that_fit(DisplayFonts& fonts, const DisplaySizes& sizes) {
    int narrowest = sizes.width;
    for (const std::string_view character : narrowest_characters) {
        narrowest = std::min(narrowest, fonts.width(-sizes.smallest, character));
    }
    return static_cast<std::size_t>(sizes.width / std::max(narrowest, 1));
}

} // namespace

void InterpDeleter::operator()(Tcl_Interp* interp) const noexcept {
    Tcl_DeleteInterp(interp);
}

namespace {

/// Tk 9.0 draws its dialogs' icons from SVG while Tk_Init runs, at the percentage tk scaling
/// gave then: with its own detection skipped, that is the server's resolution, and on a
/// desktop at 200 % the error box showed its icon at half the size of its text. Redrawn
/// only when the percentage differs; Tk 8.6's icons are fixed-size images.
void redraw_dialog_icons(Tcl_Interp* interp, int percent) {
    Tcl_Obj* const drawn = Tcl_GetVar2Ex(interp, "::tk::svgFmt", nullptr, TCL_GLOBAL_ONLY);
    if (drawn == nullptr) {
        return;
    }
    // Written as Tk writes it, so that an unchanged percentage compares equal.
    const TclObj factor(Tcl_NewDoubleObj(percent / 100.0));
    const TclObj format = list_of({"svg", "-scale", text_of(factor.get())});
    if (text_of(drawn) == text_of(format.get())) {
        return;
    }
    set_variable(interp, "::tk::svgFmt", format.get());
    for (const std::string_view icon : {"error", "warning", "information", "question"}) {
        run(interp, {"::tk::icons::" + std::string(icon), "configure", "-format", format});
    }
}

/// Makes Tk's sizes agree with what the font library draws. Xft draws a point at Xft.dpi
/// when the desktop sets it, while Tk 8.6 counts points at the server's resolution, turns a
/// size in pixels into points at that resolution, and so draws a 19-pixel font 38 pixels
/// high at 200 %. With tk scaling at the font resolution, points and pixels both hold; Tk
/// 9.0 would have set the same itself. Tk's own fonts given in pixels then follow the scale.
void apply_screen_scale(Tcl_Interp* interp) {
    const Tk_Window main = Tk_MainWindow(interp);
    const ScreenScale scale = read_screen_scale(Tk_Display(main), Tk_ScreenNumber(main));
    if (scale.from_resources) {
        run(interp, {"tk", "scaling", std::to_string(scale.font_dpi / 72.0)});
    }
    // Tk's own percentage never goes below 100.
    const int percent = std::max(100, scaling_percent(scale.font_dpi));
    set_variable(interp, "::tk::scalingPct", Tcl_NewIntObj(percent));
    redraw_dialog_icons(interp, percent);
    if (scale.factor == 1.0) {
        return;
    }
    const TclObj names = result_of(interp, {"font", "names"});
    Tcl_Size count = 0;
    Tcl_Obj** fonts = nullptr;
    if (Tcl_ListObjGetElements(interp, names.get(), &count, &fonts) != TCL_OK) {
        throw std::runtime_error(Tcl_GetStringResult(interp));
    }
    for (Tcl_Size index = 0; index < count; ++index) {
        const TclObj font(fonts[index]);
        int size = 0;
        if (Tcl_GetIntFromObj(interp, result_of(interp, {"font", "configure", font, "-size"}).get(),
                              &size) != TCL_OK) {
            throw std::runtime_error(Tcl_GetStringResult(interp));
        }
        if (size < 0) {
            run(interp, {"font", "configure", font, "-size", std::to_string(-scale.pixels(-size))});
        }
    }
}

} // namespace

InterpPtr create_tk_interpreter() {
    InterpPtr interp(Tcl_CreateInterp());
    // Tk names the application and its window class ("Calculator") after argv0.
    Tcl_SetVar2Ex(interp.get(), "argv0", nullptr, Tcl_NewStringObj("calculator", -1),
                  TCL_GLOBAL_ONLY);
    if (Tcl_Init(interp.get()) != TCL_OK) {
        throw std::runtime_error(std::string("cannot start Tcl: ") +
                                 Tcl_GetStringResult(interp.get()));
    }
    // Tk 9.0 looks for the desktop's scaling while it starts, by running "ps -e | grep" four
    // times and "xrdb -query" once: 70 to 100 ms of a start-up of 170. Tk documents no switch
    // to skip it; its own flag for having done so is the one way, and apply_screen_scale sets
    // what it would have set, from the same X resources, read without a child process.
    run(interp.get(),
        {"namespace", "eval", "::tk", list_of({"variable", "doneScalingInitX11", "1"})});
    if (Tk_Init(interp.get()) != TCL_OK) {
        throw std::runtime_error(std::string("cannot open the display: ") +
                                 Tcl_GetStringResult(interp.get()));
    }
    apply_screen_scale(interp.get());
    // Tk's send lets any client of the display run a script here, "exec" included; the
    // calculator never uses it, and deleting the command also takes the application off
    // the display's list of interpreters that send reaches.
    Tcl_DeleteCommand(interp.get(), "send");
    return interp;
}

void install_failure_report(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::calc::report_failure", report_failure_cmd, nullptr, nullptr);
    run(interp, {"interp", "bgerror", "", "::calc::report_failure"});
}

CalculatorGUI::CalculatorGUI(Tcl_Interp* interp) : CalculatorGUI(interp, state_directory()) {}

CalculatorGUI::CalculatorGUI(Tcl_Interp* interp, std::optional<std::filesystem::path> directory)
    : interp_(interp) {
    const Tk_Window main = Tk_MainWindow(interp_);
    if (main == nullptr) {
        throw std::logic_error("the interpreter has no Tk main window");
    }
    scale_ = read_screen_scale(Tk_Display(main), Tk_ScreenNumber(main));
    register_commands();
    try {
        history_ = directory ? std::make_unique<HistoryStore>(*directory, report_on_stderr)
                             : std::make_unique<HistoryStore>(report_on_stderr);
        if (directory) {
            window_state_file_ = *directory / "state";
        }
        history_window_ = std::make_unique<HistoryWindow>(
            interp_,
            HistoryWindow::Actions{[this](const std::string& result) { recall_result(result); },
                                   [this] {
                                       history_->clear();
                                       history_window_->show(history_->entries());
                                   }},
            scale_);
        run(interp_, {"wm", "title", root, "Calculator"});
        run(interp_, {"wm", "geometry", root, geometry(window_width, window_height)});
        run(interp_, {root, "configure", "-bg", COLOR_BG});
        run(interp_, {"wm", "resizable", root, "0", "0"});
        set_display_text("");
        _build_ui();
        restore_window_state();
    } catch (...) {
        history_window_.reset();
        delete_commands(interp_, commands);
        throw;
    }
}

CalculatorGUI::~CalculatorGUI() {
    unhook_display();
    release_display_fonts();
    history_window_.reset();
    delete_commands(interp_, commands);
}

const std::vector<HistoryEntry>& CalculatorGUI::history() const noexcept {
    return history_->entries();
}

void CalculatorGUI::unhook_display() noexcept {
    // Tk's commands are gone once the main window is; so is the display with its bindings.
    try_run(interp_,
            {"trace", "remove", "variable", display_var, "write", "::calc::display_written"});
    try_run(interp_, {"after", "cancel", "::calc::open_display_fonts"});
    if (Tk_MainWindow(interp_) != nullptr) {
        try_run(interp_, {"bind", display, "<Configure>", ""});
        try_run(interp_, {"bind", display, "<Destroy>", ""});
    }
    Tcl_ResetResult(interp_);
}

void CalculatorGUI::register_commands() {
    create_commands(interp_, commands, this);
}

void CalculatorGUI::_build_ui() {
    run(interp_, {"focus", root});
    run(interp_, {"bind", "all", "<Key>", "::calc::on_key %A %K"});
    bind_control_keys();

    run(interp_, {"frame", tool_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", tool_frame, "-fill", "x", "-padx", pixels(8), "-pady",
                  list_of({pixels(8), pixels(4)})});
    run(interp_,
        {"button", mode_btn, "-text", "Advanced functions", "-command", "::calc::toggle_advanced"});
    run(interp_, {"pack", mode_btn, "-side", "right"});

    build_display();
    build_display_menu();

    run(interp_, {"frame", content_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", content_frame, "-fill", "both", "-expand", "1", "-padx", pixels(8),
                  "-pady", pixels(8)});
    build_keypad();
    build_advanced_panel();
}

void CalculatorGUI::bind_control_keys() {
    for (const ControlKey& key : control_keys) {
        run(interp_,
            {"bind", "all", key.event, std::string("::calc::on_key %A %K; ") + key.command});
    }
}

void CalculatorGUI::build_display() {
    display_fonts_ = std::make_unique<DisplayFonts>(interp_, Tk_MainWindow(interp_));
    // The label shows a variable of its own: a label lays out and draws all of its text on
    // every change, which takes tens of milliseconds for a million characters.
    run(interp_, {"label", display, "-textvariable", shown_var, "-justify", "right", "-font",
                  display_fonts_->name(full_display_size), "-anchor", "e", "-bg", COLOR_BG, "-fg",
                  COLOR_TEXT});
    // The display and the keypad share the spare height by what each asks for, so the
    // display asks for the same height at every font size: a smaller font is then one redraw
    // of the label, where a smaller request would move the keypad or need padding changed,
    // a second layout and two more redraws. A label asks for its -height in pixels only
    // when it shows an image; an empty bitmap, drawn under the text, is one that draws
    // nothing. Its -pady would count in the height only while there is text, so it goes into
    // -height: the request is what a text-only label asks for at full size.
    run(interp_, {"image", "create", "bitmap", display_strut});
    const int label_padding = 1; // a label's default -pady
    run(interp_,
        {display, "configure", "-image", display_strut, "-compound", "center", "-pady", "0",
         "-height",
         std::to_string(display_fonts_->line_height(full_display_size) + 2 * label_padding)});
    run(interp_, {"pack", display, "-fill", "both", "-expand", "1", "-padx", pixels(8), "-pady",
                  pixels(8), "-ipady", pixels(12)});
    run(interp_, {"bind", display, "<Configure>", "::calc::fit_display"});
    // Fonts must be closed before Tk frees its font tables with the main window.
    run(interp_, {"bind", display, "<Destroy>", "::calc::release_display_fonts"});
    run(interp_, {"trace", "add", "variable", display_var, "write", "::calc::display_written"});
    fit_display();
}

void CalculatorGUI::build_display_menu() {
    run(interp_, {"menu", display_menu, "-tearoff", "0"});
    run(interp_, {display_menu, "add", "command", "-label", "Copy", "-accelerator", "Ctrl+C",
                  "-command", "::calc::copy_display"});
    run(interp_, {display_menu, "add", "command", "-label", "Paste", "-accelerator", "Ctrl+V",
                  "-command", "::calc::paste_clipboard"});
    run(interp_, {display_menu, "add", "separator"});
    run(interp_, {display_menu, "add", "command", "-label", "History", "-accelerator", "Ctrl+H",
                  "-command", "::calc::toggle_history"});
    run(interp_, {display_menu, "add", "checkbutton", "-label", "Keep on top", "-variable",
                  topmost_var, "-command", "::calc::keep_on_top"});
    // The open menu's keys are its own (Escape closes it, Return chooses); through the "all"
    // tag they would also reach the key map, and Escape would clear the display.
    run(interp_, {"bindtags", display_menu, list_of({display_menu, "Menu"})});
    run(interp_, {"bind", display, "<Button-3>", "tk_popup " + display_menu + " %X %Y"});
}

void CalculatorGUI::build_keypad() {
    run(interp_, {"frame", buttons_frame, "-bg", COLOR_BG});
    run(interp_, {"pack", buttons_frame, "-fill", "both", "-expand", "1", "-side", "left"});
    // Row 0 gets no weight and no key, so it takes no height.
    run(interp_,
        {"grid", "columnconfigure", buttons_frame, "0 1 2 3", "-weight", "1", "-uniform", "col"});
    run(interp_, {"grid", "rowconfigure", buttons_frame, "1 2 3 4 5", "-weight", "1"});
    for (const Key& key : keypad_keys) {
        make_key(interp_, buttons_frame, key, pixels(2));
    }
}

void CalculatorGUI::build_advanced_panel() {
    // Built now but packed only by toggle_advanced.
    run(interp_, {"frame", advanced_frame, "-bg", COLOR_BG});
    run(interp_, {"grid", "columnconfigure", advanced_frame, "0", "-weight", "1"});
    run(interp_, {"grid", "rowconfigure", advanced_frame, "0 1 2 3", "-weight", "1"});
    for (const Key& key : panel_keys) {
        make_key(interp_, advanced_frame, key, pixels(2));
    }
}

void CalculatorGUI::toggle_advanced() {
    advanced_visible = !advanced_visible;
    if (advanced_visible) {
        run(interp_, {"wm", "geometry", root, geometry(window_width_with_panel, window_height)});
        run(interp_, {mode_btn, "configure", "-text", "Basic functions"});
        run(interp_, {"pack", advanced_frame, "-side", "right", "-expand", "1", "-fill", "y"});
    } else {
        run(interp_, {"wm", "geometry", root, geometry(window_width, window_height)});
        run(interp_, {mode_btn, "configure", "-text", "Advanced functions"});
        run(interp_, {"pack", "forget", advanced_frame});
    }
    save_window_state();
}

Tcl_Obj* CalculatorGUI::display_value() const {
    Tcl_Obj* value =
        Tcl_GetVar2Ex(interp_, display_var.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (value == nullptr) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
    return value;
}

std::string CalculatorGUI::display_text() const {
    return std::string(text_of(display_value()));
}

void CalculatorGUI::set_display_text(std::string_view text) {
    writing_display_ = true;
    const bool written =
        Tcl_SetVar2Ex(interp_, display_var.c_str(), nullptr,
                      Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size())),
                      TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) != nullptr;
    writing_display_ = false;
    if (!written) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
}

void CalculatorGUI::show(const DisplayChange& change) {
    if (change.kind == DisplayChange::Kind::none) {
        return;
    }
    if (change.kind != DisplayChange::Kind::appended) {
        set_display_text(state_.text());
        return;
    }
    // In place while no one else holds the text, so that a long text is not copied.
    writing_display_ = true;
    const bool written =
        Tcl_SetVar2Ex(interp_, display_var.c_str(), nullptr, TclObj(change.suffix).get(),
                      TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LEAVE_ERR_MSG) != nullptr;
    writing_display_ = false;
    if (!written) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
}

void CalculatorGUI::display_written() {
    if (!writing_display_) {
        state_.set_text(std::string(text_of(display_value())));
    }
    fit_display();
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

void CalculatorGUI::evaluate_expression() {
    // The "=" key of the keypad is the keyboard's Return.
    on_key({{}, "Return"});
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

void CalculatorGUI::show_paste_box(const std::string& message) {
    try {
        run(interp_, {"tk_messageBox", "-icon", "warning", "-type", "ok", "-title", "Paste",
                      "-message", message});
    } catch (const std::runtime_error&) {
        if (Tk_MainWindow(interp_) == nullptr) {
            return;
        }
        throw;
    }
}

void CalculatorGUI::on_key(const KeyStroke& key) {
    DisplayOutcome outcome;
    try {
        outcome = state_.press_key(key.text, key.keysym, history_->entries());
    } catch (const ArithmeticFailure& failure) {
        // Left to the event loop's report, which should say what failed.
        throw ArithmeticFailure("arithmetic failure in \"" +
                                std::string(strip_white_space(state_.text())) +
                                "\": " + failure.what());
    }
    if (outcome.error_message) {
        show_error_box(*outcome.error_message);
        return;
    }
    show(outcome.change);
    if (outcome.entry) {
        history_->add(std::move(*outcome.entry));
        history_window_->show(history_->entries());
    }
}

void CalculatorGUI::copy_display() {
    // The variable's own object: a long text is not copied on its way to the clipboard.
    const TclObj text(display_value());
    run(interp_, {"clipboard", "clear", "-displayof", root});
    run(interp_, {"clipboard", "append", "-displayof", root, "--", text});
}

void CalculatorGUI::paste_clipboard() {
    PasteResult result;
    try {
        const std::optional<TclObj> pasted = clipboard_text(interp_, root);
        if (!pasted) {
            return;
        }
        // Typed one by one, but shown once: a long paste costs one layout, not one per
        // character.
        result = state_.paste(text_of(pasted->get()));
    } catch (const ClipboardTooLong&) {
        show_paste_box(std::string(clipboard_too_long));
        return;
    }
    if (result.comma_may_be_decimal_mark) {
        show_paste_box(std::string(comma_may_be_decimal_mark));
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
    run(interp_, {"destroy", root});
}

void CalculatorGUI::restore_window_state() {
    if (!window_state_file_) {
        return;
    }
    const WindowState saved = read_window_state(*window_state_file_);
    if (saved.advanced_panel_open != advanced_visible) {
        toggle_advanced();
    }
    set_variable(interp_, topmost_var, Tcl_NewBooleanObj(saved.keep_on_top));
    if (saved.keep_on_top) {
        run(interp_, {"wm", "attributes", root, "-topmost", "1"});
    }
}

void CalculatorGUI::save_window_state() const {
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
        // Remembering the window is a convenience: the session goes on without it.
        std::fprintf(stderr, "calculator: the window's state was not saved: %s\n", failure.what());
    }
}

void CalculatorGUI::fit_display() {
    if (!display_fonts_) {
        return; // the display is gone
    }
    Tcl_Obj* const value = display_value();
    const std::string_view text = text_of(value);
    const DisplaySizes sizes{display_text_width(), full_display_pixels(),
                             smallest_display_pixels()};
    // Only the end that can show is handed to the label, and a text longer than could ever
    // fit is not measured: either would cost time in proportion to the whole text.
    const std::string_view end =
        last_characters(text, most_characters_that_fit(*display_fonts_, sizes) + 1);
    if (end.size() < text.size()) {
        show_display_font(-sizes.smallest);
        set_shown_text(TclObj(end).get());
        return;
    }
    show_display_font(size_that_fits(*display_fonts_, text, sizes));
    set_shown_text(value);
    // Right after the redraw, which Tk queued first. Not on a timer: Tcl 9.0 waits out the
    // last millisecond of one spinning, and the X server on the same processor waited
    // with the redraw (1.3 ms a digit against 0.45 for a bare keypad).
    run(interp_, {"after", "cancel", "::calc::open_display_fonts"});
    run(interp_, {"after", "idle", "::calc::open_display_fonts"});
}

void CalculatorGUI::open_display_fonts() {
    // Fonts are opened as texts need them rather than all ahead (37 sizes hold a megabyte),
    // and the sizes a text one key away needs are opened here, between key presses.
    if (!display_fonts_) {
        return;
    }
    // The redraw goes to the X server before this work, not after it.
    if (const Tk_Window main = Tk_MainWindow(interp_); main != nullptr) {
        XFlush(Tk_Display(main));
    }
    const std::string_view text = text_of(display_value());
    const DisplaySizes sizes{display_text_width(), full_display_pixels(),
                             smallest_display_pixels()};
    if (text.size() > most_characters_that_fit(*display_fonts_, sizes)) {
        return;
    }
    std::string longer(text);
    for (const std::string_view next : likely_next_characters) {
        longer.resize(text.size());
        longer.append(next);
        size_that_fits(*display_fonts_, longer, sizes);
    }
    if (!text.empty()) {
        size_that_fits(*display_fonts_,
                       text.substr(0, text.size() - last_characters(text, 1).size()), sizes);
    }
}

void CalculatorGUI::release_display_fonts() noexcept {
    display_fonts_.reset();
}

int CalculatorGUI::display_text_width() const {
    const Tk_Window window = Tk_NameToWindow(interp_, display.c_str(), Tk_MainWindow(interp_));
    if (window == nullptr) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
    run(interp_, {display, "cget", "-padx"});
    int padding = 0;
    if (Tk_GetPixelsFromObj(interp_, window, Tcl_GetObjResult(interp_), &padding) != TCL_OK) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
    // The label lays its text out inside its border and highlight ring, padx in from each.
    const int width = Tk_Width(window) - Tk_InternalBorderLeft(window) -
                      Tk_InternalBorderRight(window) - 2 * padding;
    return std::max(width, 0);
}

int CalculatorGUI::full_display_pixels() const {
    run(interp_, {"winfo", "pixels", root, std::to_string(full_display_size) + "p"});
    int pixels = 0;
    if (Tcl_GetIntFromObj(interp_, Tcl_GetObjResult(interp_), &pixels) != TCL_OK) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
    }
    return pixels;
}

void CalculatorGUI::show_display_font(int size) {
    if (size == display_size_) {
        return;
    }
    // The label's requested height stays as it is (build_display): one redraw, no layout.
    run(interp_, {display, "configure", "-font", display_fonts_->name(size)});
    display_size_ = size;
}

std::string CalculatorGUI::geometry(int width, int height) const {
    return std::to_string(scale_.pixels(width)) + "x" + std::to_string(scale_.pixels(height));
}

std::string CalculatorGUI::pixels(int at_96_dpi) const {
    return std::to_string(scale_.pixels(at_96_dpi));
}

int CalculatorGUI::smallest_display_pixels() const {
    return scale_.pixels(smallest_display_pixels_at_96_dpi);
}

void CalculatorGUI::set_shown_text(Tcl_Obj* text) {
    if (Tcl_SetVar2Ex(interp_, shown_var.c_str(), nullptr, text,
                      TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
        throw std::runtime_error(Tcl_GetStringResult(interp_));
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
