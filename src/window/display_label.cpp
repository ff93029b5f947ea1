#include "window/display_label.hpp"

#include "engine/utf8_text.hpp"
#include "window/theme.hpp"

#include <X11/Xlib.h>
#include <algorithm>
#include <map>
#include <tk.h>

namespace calc {
namespace {

constexpr std::string_view FONT_FAMILY{"Arial"};
/// Tk font sizes: positive in points, negative in pixels. The display shows its text at
/// full size whenever it fits.
constexpr int FULL_SIZE = 42;
/// In pixels at 96 dpi, times the window's scale: at 19 px the widest text format_result
/// makes, such as "-1.2345678901234567e+308" (24 characters), is 253 px wide in Liberation
/// Sans (fontconfig's Arial) and 281 px in DejaVu Sans (the fallback where neither is
/// installed), within the 300 px the display has for its text in the 320 px window.
constexpr int SMALLEST_PIXELS_AT_96_DPI = 19;
/// The narrowest characters that can reach the display: the key map's "." and "!" and the
/// "i" of "inf". A text of more characters than these fit side by side never fits.
constexpr std::string_view NARROWEST_CHARACTERS[] = {".", "!", "i"};
/// Characters that the next key press may add to the display: a digit, and the widest mark.
constexpr std::string_view LIKELY_NEXT_CHARACTERS[] = {"8", "+"};
/// An image that draws nothing, which makes the label's -height count in pixels.
constexpr std::string_view STRUT{"::calc::display_strut"};

DisplayLabel& label_of(void* client_data) {
    return *static_cast<DisplayLabel*>(client_data);
}

int fit_cmd(void* label, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { label_of(label).fit(); });
}

int open_likely_fonts_cmd(void* label, Tcl_Interp* interp, int objc,
                          Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { label_of(label).open_likely_fonts(); });
}

int release_fonts_cmd(void* label, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 0, "", [&] { label_of(label).release_fonts(); });
}

constexpr Command COMMANDS[] = {
    {"::calc::fit_display", fit_cmd},
    {"::calc::open_display_fonts", open_likely_fonts_cmd},
    {"::calc::release_display_fonts", release_fonts_cmd},
};

} // namespace

/// The label's font at each size it has been measured at, kept open while the label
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
            TclObj name = list_of({FONT_FAMILY, std::to_string(size)});
            const Tk_Font font = Tk_AllocFontFromObj(interp_, window_, name.get());
            if (font == nullptr) {
                throw_tcl_failure(interp_);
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

/// The sizes of the label's font, in Tk's terms, for one width of the label.
struct DisplaySizes {
    int width;       // pixels the label has for its text
    int full_pixels; // the full size's height in pixels: no pixel size from here up is used
    int smallest;    // the smallest size, in pixels
};

/// The largest size, full or down to the smallest, at which text fits; the smallest when
/// none does. Widths grow almost in proportion to the size, so the search starts where the
/// full size's width puts it and opens only the one or two sizes about it.
int size_that_fits(DisplayFonts& fonts, std::string_view text, const DisplaySizes& sizes) {
    const int full_width = fonts.width(FULL_SIZE, text);
    if (full_width <= sizes.width) {
        return FULL_SIZE;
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
/// smallest size; a text of more characters never fits.
std::size_t most_characters_that_fit(DisplayFonts& fonts, const DisplaySizes& sizes) {
    int narrowest = sizes.width;
    for (const std::string_view character : NARROWEST_CHARACTERS) {
        narrowest = std::min(narrowest, fonts.width(-sizes.smallest, character));
    }
    return static_cast<std::size_t>(sizes.width / std::max(narrowest, 1));
}

} // namespace

DisplayLabel::DisplayLabel(Tcl_Interp* interp, std::string path, std::string shown_var,
                           const ScreenScale& scale, TextSource text)
    : interp_(interp), path_(std::move(path)), shown_var_(std::move(shown_var)), scale_(scale),
      text_(std::move(text)), commands_(interp, COMMANDS, this),
      fonts_(std::make_unique<DisplayFonts>(interp, Tk_MainWindow(interp))) {
    // The label shows a variable of its own, only as much of the text as can show: a label
    // lays out and draws all of its text on every change, which takes tens of milliseconds
    // for a million characters.
    run(interp_, {"label", path_, "-textvariable", shown_var_, "-justify", "right", "-font",
                  fonts_->name(FULL_SIZE), "-anchor", "e", "-bg", theme::COLOR_BG, "-fg",
                  theme::COLOR_TEXT});
    // The display and the keypad share the spare height by what each asks for, so the
    // display asks for the same height at every font size: a smaller font is then one redraw
    // of the label, where a smaller request would move the keypad or need padding changed,
    // a second layout and two more redraws. A label asks for its -height in pixels only
    // when it shows an image; an empty bitmap, drawn under the text, is one that draws
    // nothing. Its -pady would count in the height only while there is text, so it goes into
    // -height: the request is what a text-only label asks for at full size.
    run(interp_, {"image", "create", "bitmap", STRUT});
    const int label_padding = 1; // a label's default -pady
    run(interp_, {path_, "configure", "-image", STRUT, "-compound", "center", "-pady", "0",
                  "-height", std::to_string(fonts_->line_height(FULL_SIZE) + 2 * label_padding)});
    run(interp_, {"bind", path_, "<Configure>", "::calc::fit_display"});
    // Fonts must be closed before Tk frees its font tables with the main window.
    run(interp_, {"bind", path_, "<Destroy>", "::calc::release_display_fonts"});
    fit();
}

DisplayLabel::~DisplayLabel() {
    // Tk's commands are gone once the main window is; so is the label with its bindings.
    try_run(interp_, {"after", "cancel", "::calc::open_display_fonts"});
    if (Tk_MainWindow(interp_) != nullptr) {
        try_run(interp_, {"bind", path_, "<Configure>", ""});
        try_run(interp_, {"bind", path_, "<Destroy>", ""});
    }
    Tcl_ResetResult(interp_);
    release_fonts();
}

void DisplayLabel::fit() {
    if (!fonts_) {
        return; // the label is gone
    }
    const std::string_view text = text_();
    const DisplaySizes sizes{text_width(), full_size_pixels(),
                             scale_.pixels(SMALLEST_PIXELS_AT_96_DPI)};
    // Only the end that can show is handed to the label, and a text longer than could ever
    // fit is not measured: either would cost time in proportion to the whole text.
    const std::string_view end =
        last_characters(text, most_characters_that_fit(*fonts_, sizes) + 1);
    if (end.size() < text.size()) {
        show_font(-sizes.smallest);
        set_shown_text(TclObj(end).get());
        return;
    }
    show_font(size_that_fits(*fonts_, text, sizes));
    set_shown_text(TclObj(text).get());
    // Right after the redraw, which Tk queued first. Not on a timer: Tcl 9.0 waits out the
    // last millisecond of one spinning, and the X server on the same processor waited
    // with the redraw (1.3 ms a digit against 0.45 for a bare keypad).
    run(interp_, {"after", "cancel", "::calc::open_display_fonts"});
    run(interp_, {"after", "idle", "::calc::open_display_fonts"});
}

void DisplayLabel::open_likely_fonts() {
    // Fonts are opened as texts need them rather than all ahead (37 sizes hold a megabyte),
    // and the sizes a text one key away needs are opened here, between key presses.
    if (!fonts_) {
        return;
    }
    // The redraw goes to the X server before this work, not after it.
    if (const Tk_Window main = Tk_MainWindow(interp_); main != nullptr) {
        XFlush(Tk_Display(main));
    }
    const std::string_view text = text_();
    const DisplaySizes sizes{text_width(), full_size_pixels(),
                             scale_.pixels(SMALLEST_PIXELS_AT_96_DPI)};
    if (text.size() > most_characters_that_fit(*fonts_, sizes)) {
        return;
    }
    std::string longer(text);
    for (const std::string_view next : LIKELY_NEXT_CHARACTERS) {
        longer.resize(text.size());
        longer.append(next);
        size_that_fits(*fonts_, longer, sizes);
    }
    if (!text.empty()) {
        size_that_fits(*fonts_, text.substr(0, text.size() - last_characters(text, 1).size()),
                       sizes);
    }
}

void DisplayLabel::release_fonts() noexcept {
    fonts_.reset();
}

int DisplayLabel::text_width() const {
    const Tk_Window window = Tk_NameToWindow(interp_, path_.c_str(), Tk_MainWindow(interp_));
    if (window == nullptr) {
        throw_tcl_failure(interp_);
    }
    run(interp_, {path_, "cget", "-padx"});
    int padding = 0;
    if (Tk_GetPixelsFromObj(interp_, window, Tcl_GetObjResult(interp_), &padding) != TCL_OK) {
        throw_tcl_failure(interp_);
    }
    // The label lays its text out inside its border and highlight ring, padx in from each.
    const int width = Tk_Width(window) - Tk_InternalBorderLeft(window) -
                      Tk_InternalBorderRight(window) - 2 * padding;
    return std::max(width, 0);
}

int DisplayLabel::full_size_pixels() const {
    run(interp_, {"winfo", "pixels", ".", std::to_string(FULL_SIZE) + "p"});
    int pixels = 0;
    if (Tcl_GetIntFromObj(interp_, Tcl_GetObjResult(interp_), &pixels) != TCL_OK) {
        throw_tcl_failure(interp_);
    }
    return pixels;
}

void DisplayLabel::show_font(int size) {
    if (size == size_) {
        return;
    }
    // The label's requested height stays as it is: one redraw, no layout.
    run(interp_, {path_, "configure", "-font", fonts_->name(size)});
    size_ = size;
}

void DisplayLabel::set_shown_text(Tcl_Obj* text) {
    set_variable(interp_, shown_var_, text);
}

} // namespace calc
