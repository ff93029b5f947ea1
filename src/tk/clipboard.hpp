// The X CLIPBOARD through Tk: text put on it for other programs, and text taken from
// whichever program owns it.
#pragma once

#include "tk/tcl_glue.hpp"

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

/// The CLIPBOARD's text, asked for by the first of UTF8_STRING, text/plain;charset=utf-8,
/// STRING, text/plain, TEXT and COMPOUND_TEXT that the owner offers (text/plain read as
/// UTF-8); nothing when no one owns it or it holds no text. Throws ClipboardTooLong.
std::optional<TclObj> clipboard_text(Tcl_Interp* interp, const std::string& window);

/// Where this program owns the CLIPBOARD and the desktop runs a clipboard manager, asks the
/// manager to keep a copy (SAVE_TARGETS), as a program about to close does, so that the text
/// outlives it; serves the manager's requests meanwhile. Returns at once without a manager, and
/// gives up once the manager has been silent for Tk's selection timeout (five seconds).
void hand_clipboard_to_manager(Tcl_Interp* interp, const std::string& window);

} // namespace calc
