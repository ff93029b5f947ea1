// The X CLIPBOARD through Tk: text put on it for other programs, and text taken from
// whichever program owns it.
#pragma once

#include "tcl_glue.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace calc {

/// A CLIPBOARD text too long for Tk to take in one piece.
struct ClipboardTooLong : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Makes text the CLIPBOARD's content, owned by the display of window.
void put_on_clipboard(Tcl_Interp* interp, const std::string& window, const TclObj& text);

/// The CLIPBOARD's text, asked for as UTF8_STRING or else STRING by what the owner offers;
/// nothing when no one owns it or it holds no text. Throws ClipboardTooLong.
std::optional<TclObj> clipboard_text(Tcl_Interp* interp, const std::string& window);

} // namespace calc
