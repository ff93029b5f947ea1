/*
 * Runs Tk's measuring commands and changes a widget only when it asks for more pixels than it is
 * given. A button then gets a second, smaller named font, a label a wrap length. Both rest on one
 * split: requested width less text width is border and padding, which the change leaves as it is.
 * The widget must exist and have its text before either is called.
 */
#include "window/whole_text.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace calc {
namespace {

/// Smaller than this a label is no longer read, whole or not.
constexpr int SMALLEST_POINTS = 6;
constexpr int SMALLEST_PIXELS = 8;

int int_of(Tcl_Interp* interp, const TclObj& value) {
    int number = 0;
    if (Tcl_GetIntFromObj(interp, value.get(), &number) != TCL_OK) {
        throw_tcl_failure(interp);
    }
    return number;
}

int text_width(Tcl_Interp* interp, const std::string& font, const TclObj& text) {
    return int_of(interp, result_of(interp, {"font", "measure", font, text}));
}

/// The font's size, rounded to a whole one: Tk 9.0 has sizes in fractions of a point.
int font_size(Tcl_Interp* interp, const std::string& font) {
    double size = 0;
    const TclObj actual = result_of(interp, {"font", "actual", font, "-size"});
    if (Tcl_GetDoubleFromObj(interp, actual.get(), &size) != TCL_OK) {
        throw_tcl_failure(interp);
    }
    return static_cast<int>(std::lround(size));
}

} // namespace

int requested_width(Tcl_Interp* interp, const std::string& widget) {
    return int_of(interp, result_of(interp, {"winfo", "reqwidth", widget}));
}

int shown_width(Tcl_Interp* interp, const std::string& widget) {
    return int_of(interp, result_of(interp, {"winfo", "width", widget}));
}

ShrinkingText::ShrinkingText(Tcl_Interp* interp, std::string widget)
    : interp_(interp), widget_(std::move(widget)) {}

void ShrinkingText::fit(int width) {
    // Back to the own font first: otherwise the requested width would be that of the smaller font
    // left by an earlier text, and a short text would stay small.
    if (!own_font_.empty()) {
        run(interp_, {widget_, "configure", "-font", own_font_});
    }
    const int wanted = requested_width(interp_, widget_);
    if (wanted <= width) {
        return;
    }
    if (own_font_.empty()) {
        own_font_ = std::string(text_of(result_of(interp_, {widget_, "cget", "-font"}).get()));
        smaller_font_ = "::calc::smaller" + widget_;
        run(interp_, {"font", "create", smaller_font_});
        for (const char* attribute : {"-family", "-weight", "-slant"}) {
            run(interp_, {"font", "configure", smaller_font_, attribute,
                          result_of(interp_, {"font", "actual", own_font_, attribute})});
        }
    }
    // Sizes in points are positive and in pixels negative: the smaller one keeps the unit.
    const TclObj text = result_of(interp_, {widget_, "cget", "-text"});
    // With 120 pixels wanted and 100 of them text, the border is 20, so a width of 90 leaves 70
    // for the text.
    const int border = wanted - text_width(interp_, own_font_, text);
    const int size = font_size(interp_, own_font_);
    const int sign = size < 0 ? -1 : 1;
    const int smallest = size < 0 ? SMALLEST_PIXELS : SMALLEST_POINTS;
    // One step down at a time, so the first size that fits is the largest; when none fits, the
    // font is left at the smallest size tried.
    for (int smaller = std::abs(size) - 1; smaller >= smallest; --smaller) {
        run(interp_, {"font", "configure", smaller_font_, "-size", std::to_string(sign * smaller)});
        if (text_width(interp_, smaller_font_, text) + border <= width) {
            break;
        }
    }
    run(interp_, {widget_, "configure", "-font", smaller_font_});
}

void wrap_to_fit(Tcl_Interp* interp, const std::string& label, int width) {
    const int wanted = requested_width(interp, label);
    if (wanted <= width) {
        return;
    }
    // The lines' length leaves room for the label's border and padding.
    const TclObj text = result_of(interp, {label, "cget", "-text"});
    const TclObj font = result_of(interp, {label, "cget", "-font"});
    // Measured on one line, so the difference is border and padding alone.
    const int border = wanted - text_width(interp, std::string(text_of(font.get())), text);
    run(interp, {label, "configure", "-wraplength", std::to_string(width - border)});
}

} // namespace calc
