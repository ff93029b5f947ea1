// Texts of buttons and labels kept whole where a translation is longer than the room the window
// has for them: a button's in a smaller size of its font, as the display shows a long result;
// a sentence's on more lines.
#pragma once

#include "tk/tcl_glue.hpp"

#include <string>

namespace calc {

/// A button whose text is shown whole in a given width.
class ShrinkingText {
public:
    ShrinkingText(Tcl_Interp* interp, std::string widget);

    /// Shows the widget's text in its own font where that fits in width pixels, else in the
    /// largest smaller size that does. Called after every change of the text.
    void fit(int width);

private:
    Tcl_Interp* interp_;
    std::string widget_;
    /// The widget's own font, and the smaller one, made at the first text that needs it.
    std::string own_font_;
    std::string smaller_font_;
};

/// Wraps a label's sentence where it is wider than width pixels, at the spaces between words.
void wrap_to_fit(Tcl_Interp* interp, const std::string& label, int width);

/// The width a widget asks for, in pixels.
int requested_width(Tcl_Interp* interp, const std::string& widget);
/// The width a widget has on the screen, in pixels: 1 before its first layout.
int shown_width(Tcl_Interp* interp, const std::string& widget);

} // namespace calc
