#include "window/history_window.hpp"

#include "accessibility/accessibility.hpp"
#include "engine/utf8_text.hpp"
#include "i18n/translation.hpp"
#include "tk/clipboard.hpp"
#include "tk/tcl_glue.hpp"
#include "window/focus_ring.hpp"
#include "window/theme.hpp"
#include "window/whole_text.hpp"

#include <tk.h>

namespace calc {
namespace {

/// A line that long is a few screen widths already; the end of an expression is what was
/// typed last, as the display shows it too.
constexpr std::size_t LONGEST_LISTED_EXPRESSION = 200;
constexpr std::string_view ELLIPSIS{"\u2026"};
/// After an entry too long for the history file: it is gone at the next start.
// TRANSLATORS: after a History line, which a screen reader reads as the display, a mark at a
// time: "+ - * / ^ ! √" and a capital "C" here would be read as words.
constexpr char NOT_KEPT_MARK[] = N_(" (not kept)");
constexpr std::string_view LIST_FONT{"Arial 14"};
/// The window's size at 96 dpi, and the room around the list and the bar of buttons below it.
constexpr int WIDTH = 360;
constexpr int HEIGHT = 420;
constexpr int GAP = 8;
constexpr std::string_view COLOR_LIST_SELECTED{"#a855f7"};
constexpr char CLEAR_QUESTION[] = N_("Clear the whole history?");
constexpr char NOT_CLEARED[] = N_("The history could not be cleared.");
/// What a screen reader says where a sighted user sees the list empty.
constexpr char CLEARED[] = N_("History cleared.");

/// The width of a line of the list's font, for as long as the holder lives.
class ListFont {
public:
    ListFont(Tcl_Interp* interp, Tk_Window list)
        : font_(Tk_AllocFontFromObj(interp, list, TclObj(LIST_FONT).get())) {
        if (font_ == nullptr) {
            throw_tcl_failure(interp);
        }
    }
    ~ListFont() { Tk_FreeFont(font_); }
    ListFont(const ListFont&) = delete;
    ListFont& operator=(const ListFont&) = delete;

    int width(std::string_view text) const {
        return Tk_TextWidth(font_, text.data(), static_cast<Tcl_Size>(text.size()));
    }

private:
    Tk_Font font_;
};

/// The pixels a listbox has for the text of its lines: inside its border, highlight ring and
/// the border of a selected line.
int text_width_of(Tcl_Interp* interp, Tk_Window list, const std::string& path) {
    int select_border = 0;
    if (Tcl_GetIntFromObj(interp, result_of(interp, {path, "cget", "-selectborderwidth"}).get(),
                          &select_border) != TCL_OK) {
        throw_tcl_failure(interp);
    }
    return Tk_Width(list) - Tk_InternalBorderLeft(list) - Tk_InternalBorderRight(list) -
           2 * select_border;
}

template <void (HistoryWindow::*action)()>
constexpr Tcl_ObjCmdProc* action_cmd = method_cmd<HistoryWindow, action>;

int recall_at_cmd(void* window, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "y", [&] {
        int y = 0;
        if (Tcl_GetIntFromObj(interp, objv[1], &y) != TCL_OK) {
            throw_tcl_failure(interp);
        }
        static_cast<HistoryWindow*>(window)->recall_at(y);
    });
}

constexpr Command COMMANDS[] = {
    {"::calc::history::recall_at", recall_at_cmd},
    {"::calc::history::recall", action_cmd<&HistoryWindow::recall_selected>},
    {"::calc::history::relist", action_cmd<&HistoryWindow::relist>},
    {"::calc::history::copy", action_cmd<&HistoryWindow::copy_selected>},
    {"::calc::history::ask_to_clear", action_cmd<&HistoryWindow::ask_to_clear>},
    {"::calc::history::confirm_clear", action_cmd<&HistoryWindow::confirm_clear>},
    {"::calc::history::cancel_clear", action_cmd<&HistoryWindow::cancel_clear>},
    {"::calc::history::close", action_cmd<&HistoryWindow::close>},
    {"::calc::history::escape", action_cmd<&HistoryWindow::escape>},
    {"::calc::history::close_calculator", action_cmd<&HistoryWindow::close_calculator>},
};

} // namespace

std::string history_line(const ListedEntry& entry, const LineFits& fits) {
    const std::string_view expression = entry.expression;
    const auto line_keeping = [&](std::size_t characters) {
        const std::string_view end = last_characters(expression, characters);
        std::string line;
        if (entry.cut || end.size() < expression.size()) {
            line = ELLIPSIS;
        }
        line.append(end).append(" = ").append(entry.result);
        if (!entry.kept) {
            line.append(_(NOT_KEPT_MARK));
        }
        return line;
    };
    const std::size_t all = characters_in(expression);
    if (std::string whole = line_keeping(all); fits(whole)) {
        return whole;
    }
    // The most characters of the expression's end that fit beside the whole result.
    std::size_t fitting = 0;
    std::size_t too_many = all;
    while (too_many - fitting > 1) {
        const std::size_t middle = fitting + (too_many - fitting) / 2;
        (fits(line_keeping(middle)) ? fitting : too_many) = middle;
    }
    return line_keeping(fitting);
}

HistoryWindow::HistoryWindow(Tcl_Interp* interp, Actions actions, const ScreenScale& scale)
    : interp_(interp), actions_(std::move(actions)), scale_(scale),
      commands_(interp, COMMANDS, this) {}

HistoryWindow::~HistoryWindow() {
    if (Tk_MainWindow(interp_) != nullptr) {
        try_run(interp_, {"destroy", window});
    }
    Tcl_ResetResult(interp_);
}

bool HistoryWindow::is_open() const {
    return Tk_MainWindow(interp_) != nullptr &&
           Tk_NameToWindow(interp_, window.c_str(), Tk_MainWindow(interp_)) != nullptr;
}

void HistoryWindow::open(std::span<const HistoryEntry> entries) {
    if (!is_open()) {
        Tcl_ResetResult(interp_); // Tk_NameToWindow left its complaint there
        build();
    }
    show(entries);
    run(interp_, {"focus", "-force", list});
}

void HistoryWindow::close() {
    if (is_open()) {
        run(interp_, {"destroy", window});
        run(interp_, {"focus", "."});
    }
    Tcl_ResetResult(interp_);
}

void HistoryWindow::build() {
    run(interp_, {"toplevel", window, "-bg", theme::COLOR_BG});
    run(interp_, {"wm", "title", window, _("History")});
    run(interp_, {"wm", "geometry", window, scale_.geometry(WIDTH, HEIGHT)});
    run(interp_, {"wm", "protocol", window, "WM_DELETE_WINDOW", "::calc::history::close"});

    run(interp_, {"frame", bar, "-bg", theme::COLOR_BG});
    run(interp_, {"button", clear_button, "-text", _("Clear history"), "-command",
                  "::calc::history::ask_to_clear"});
    run(interp_, {"label", question, "-text", _(CLEAR_QUESTION), "-bg", theme::COLOR_BG, "-fg",
                  theme::COLOR_TEXT});
    run(interp_,
        {"button", yes_button, "-text", _("Clear"), "-command", "::calc::history::confirm_clear"});
    run(interp_,
        {"button", no_button, "-text", _("Cancel"), "-command", "::calc::history::cancel_clear"});
    run(interp_, {"label", not_cleared, "-text", _(NOT_CLEARED), "-bg", theme::COLOR_BG, "-fg",
                  theme::COLOR_TEXT});
    // The answer that empties the history stands out from the one that keeps it.
    run(interp_,
        {yes_button, "configure", "-bg", theme::COLOR_BTN_OP, "-fg", theme::COLOR_TEXT,
         "-activebackground", theme::COLOR_BTN_OP_ACT, "-activeforeground", theme::COLOR_TEXT});
    show_clear_key();

    run(interp_, {"scrollbar", scrollbar, "-command", list_of({list, "yview"}), "-takefocus", "0"});
    run(interp_, {"listbox",
                  list,
                  "-listvariable",
                  lines_var,
                  "-yscrollcommand",
                  list_of({scrollbar, "set"}),
                  "-selectmode",
                  "browse",
                  "-activestyle",
                  "none",
                  "-exportselection",
                  "0",
                  "-font",
                  LIST_FONT,
                  "-bg",
                  theme::COLOR_BG,
                  "-fg",
                  theme::COLOR_TEXT,
                  "-selectbackground",
                  COLOR_LIST_SELECTED,
                  "-selectforeground",
                  theme::COLOR_TEXT,
                  "-borderwidth",
                  "0"});
    // The part that has the keyboard shows the main window's white ring, at the same width.
    const std::string ring = scale_.pixels_text(FocusRing::WIDTH_AT_96_DPI);
    for (const std::string* part : {&list, &clear_button, &yes_button, &no_button}) {
        run(interp_, {*part, "configure", "-highlightthickness", ring, "-highlightcolor",
                      FocusRing::COLOR, "-highlightbackground", theme::COLOR_BG});
    }
    const std::string gap = scale_.pixels_text(GAP);
    run(interp_, {"pack", bar, "-side", "bottom", "-fill", "x", "-padx", gap, "-pady", gap});
    run(interp_, {"pack", scrollbar, "-side", "right", "-fill", "y"});
    run(interp_, {"pack", list, "-side", "left", "-fill", "both", "-expand", "1", "-padx", gap,
                  "-pady", list_of({gap, "0"})});

    run(interp_, {"bind", list, "<Double-Button-1>", "::calc::history::recall_at %y"});
    run(interp_, {"bind", list, "<Configure>", "::calc::history::relist"});
    for (const char* key : {"<Return>", "<KP_Enter>"}) {
        run(interp_, {"bind", window, key, "::calc::history::recall"});
    }
    run(interp_, {"bind", window, "<Escape>", "::calc::history::escape"});
    // Home and End choose the first and the last entry, as the arrows choose the next.
    for (const auto& [key, row] : {std::pair{"<Home>", "0"}, std::pair{"<End>", "end"}}) {
        run(interp_,
            {"bind", list, key,
             std::string("%W selection clear 0 end; %W selection set ") + row + "; %W activate " +
                 row + "; %W see " + row + "; event generate %W <<ListboxSelect>>; break"});
    }
    for (const char* key : {"<Control-c>", "<Control-C>"}) {
        run(interp_, {"bind", window, key, "::calc::history::copy"});
    }
    for (const char* key : {"<Control-h>", "<Control-H>", "<Control-w>", "<Control-W>"}) {
        run(interp_, {"bind", window, key, "::calc::history::close"});
    }
    for (const char* key : {"<Control-q>", "<Control-Q>"}) {
        run(interp_, {"bind", window, key, "::calc::history::close_calculator"});
    }
    // On the question's keys Return answers it, and on "Clear history" asks it: either goes no
    // further, to recall an entry.
    run(interp_, {"bind", yes_button, "<Return>", "::calc::history::confirm_clear; break"});
    run(interp_, {"bind", no_button, "<Return>", "::calc::history::cancel_clear; break"});
    run(interp_, {"bind", clear_button, "<Return>", "::calc::history::ask_to_clear; break"});
    // Tk walks the focus with Tab on the "all" tag, which this window leaves.
    run(interp_, {"bind", window, "<Tab>", "tk::TabToWindow [tk_focusNext %W]"});
    run(interp_, {"bind", window, "<<PrevWindow>>", "tk::TabToWindow [tk_focusPrev %W]"});
    take_keys_from_the_main_window();
}

void HistoryWindow::take_keys_from_the_main_window() {
    // The key map is bound to "all"; without that tag here, arrows, Return and Escape act
    // on the list alone. The window's own tag stays on every part, for the bindings above.
    run(interp_, {"bindtags", window, list_of({window, "Toplevel"})});
    for (const auto& [part, widget_class] :
         {std::pair{list, "Listbox"}, std::pair{scrollbar, "Scrollbar"}, std::pair{bar, "Frame"},
          std::pair{clear_button, "Button"}, std::pair{question, "Label"},
          std::pair{yes_button, "Button"}, std::pair{no_button, "Button"}}) {
        run(interp_, {"bindtags", part, list_of({part, widget_class, window})});
    }
}

void HistoryWindow::show(std::span<const HistoryEntry> entries) {
    // A closed window lists nothing: an "=" then costs nothing here.
    if (!is_open()) {
        Tcl_ResetResult(interp_);
        return;
    }
    listed_.clear();
    listed_.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        // The end of an expression is what was typed last, as the display shows it too.
        const std::string_view end = last_characters(entry.expression, LONGEST_LISTED_EXPRESSION);
        listed_.push_back({std::string(end), end.size() < entry.expression.size(), entry.result,
                           HistoryStore::will_keep(entry)});
    }
    listed_width_ = -1;
    relist();
    run(interp_, {list, "selection", "clear", "0", "end"});
    if (!listed_.empty()) {
        run(interp_, {list, "selection", "set", "end"});
        run(interp_, {list, "activate", "end"});
        run(interp_, {list, "see", "end"});
    }
    if (Accessibility* accessibility = Accessibility::of(interp_)) {
        accessibility->list_changed(list);
    }
}

void HistoryWindow::relist() {
    const Tk_Window list_window = Tk_NameToWindow(interp_, list.c_str(), Tk_MainWindow(interp_));
    if (list_window == nullptr) {
        Tcl_ResetResult(interp_);
        return;
    }
    // Before its first layout the list is one pixel wide: lines are made whole until the
    // <Configure> that gives it its width.
    const bool laid_out = Tk_Width(list_window) > 1;
    const int width = laid_out ? text_width_of(interp_, list_window, list) : -1;
    if (laid_out && width == listed_width_) {
        return;
    }
    listed_width_ = width;
    const ListFont font(interp_, list_window);
    const auto fits = [&](std::string_view line) { return !laid_out || font.width(line) <= width; };
    TclObj lines(Tcl_NewListObj(0, nullptr));
    for (const ListedEntry& entry : listed_) {
        const TclObj line(history_line(entry, fits));
        Tcl_ListObjAppendElement(nullptr, lines.get(), line.get());
    }
    set_variable(interp_, lines_var, lines.get());
}

std::optional<std::size_t> HistoryWindow::selected() const {
    const TclObj selection = result_of(interp_, {list, "curselection"});
    Tcl_Obj* first = nullptr;
    int index = -1;
    if (Tcl_ListObjIndex(interp_, selection.get(), 0, &first) != TCL_OK || first == nullptr ||
        Tcl_GetIntFromObj(interp_, first, &index) != TCL_OK || index < 0 ||
        static_cast<std::size_t>(index) >= listed_.size()) {
        Tcl_ResetResult(interp_);
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

void HistoryWindow::recall_selected() {
    if (const auto index = selected()) {
        actions_.recall(listed_[*index].result);
    }
}

void HistoryWindow::recall_at(int y) {
    // The list selects the line nearest a click, the last one for a click below it.
    const auto index = selected();
    if (!index) {
        return;
    }
    const TclObj box = result_of(interp_, {list, "bbox", std::to_string(*index)});
    Tcl_Obj* top = nullptr;
    Tcl_Obj* height = nullptr;
    int line_top = 0;
    int line_height = 0;
    if (Tcl_ListObjIndex(interp_, box.get(), 1, &top) != TCL_OK || top == nullptr ||
        Tcl_ListObjIndex(interp_, box.get(), 3, &height) != TCL_OK || height == nullptr ||
        Tcl_GetIntFromObj(interp_, top, &line_top) != TCL_OK ||
        Tcl_GetIntFromObj(interp_, height, &line_height) != TCL_OK) {
        Tcl_ResetResult(interp_);
        return;
    }
    if (y >= line_top && y < line_top + line_height) {
        actions_.recall(listed_[*index].result);
    }
}

void HistoryWindow::close_calculator() {
    actions_.close_calculator();
}

void HistoryWindow::copy_selected() {
    if (const auto index = selected()) {
        put_on_clipboard(interp_, window, listed_[*index].result);
    }
}

void HistoryWindow::ask_to_clear() {
    run(interp_, {"pack", "forget", clear_button, not_cleared});
    run(interp_, {"pack", no_button, "-side", "right"});
    run(interp_, {"pack", yes_button, "-side", "right", "-padx", scale_.pixels_text(4)});
    run(interp_, {"pack", question, "-side", "left"});
    wrap_to_fit(interp_, question,
                bar_width() - requested_width(interp_, yes_button) -
                    requested_width(interp_, no_button) - 2 * scale_.pixels(4));
    run(interp_, {"focus", no_button});
    asking_ = true;
    say(_(CLEAR_QUESTION));
}

void HistoryWindow::confirm_clear() {
    const bool cleared = actions_.clear();
    show_clear_key();
    if (!cleared) {
        run(interp_, {"pack", not_cleared, "-side", "left"});
        wrap_to_fit(interp_, not_cleared, bar_width() - requested_width(interp_, clear_button));
    }
    run(interp_, {"focus", list});
    say(_(cleared ? CLEARED : NOT_CLEARED));
}

int HistoryWindow::bar_width() const {
    // Before its first layout the bar has the width the window will give it.
    const int shown = shown_width(interp_, bar);
    return shown > 1 ? shown : scale_.pixels(WIDTH) - 2 * scale_.pixels(GAP);
}

void HistoryWindow::say(std::string_view text) {
    if (Accessibility* accessibility = Accessibility::of(interp_)) {
        accessibility->announce(text);
    }
}

void HistoryWindow::escape() {
    if (asking_) {
        cancel_clear();
    } else {
        close();
    }
}

void HistoryWindow::cancel_clear() {
    show_clear_key();
    run(interp_, {"focus", list});
}

void HistoryWindow::show_clear_key() {
    asking_ = false;
    run(interp_, {"pack", "forget", question, yes_button, no_button});
    run(interp_, {"pack", clear_button, "-side", "right"});
}

} // namespace calc
