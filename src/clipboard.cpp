/*
 * Runs Tk's clipboard and selection commands in the interpreter; a read first asks the owner for
 * its targets, then requests the text in the type chosen from them, taking each answer from the
 * interpreter's result.
 */
#include "clipboard.hpp"

#include <algorithm>

namespace calc {

void put_on_clipboard(Tcl_Interp* interp, const std::string& window, const TclObj& text) {
    run(interp, {"clipboard", "clear", "-displayof", window});
    // The "--" ends the options, so a text such as "-5" is appended and not read as an option.
    run(interp, {"clipboard", "append", "-displayof", window, "--", text});
}

std::optional<TclObj> clipboard_text(Tcl_Interp* interp, const std::string& window) {
    std::string_view type = "STRING";
    // An owner that lists no targets may still answer a request for text.
    if (try_run(interp, {"selection", "get", "-displayof", window, "-selection", "CLIPBOARD",
                         "-type", "TARGETS"})) {
        const TclObj targets(Tcl_GetObjResult(interp));
        const auto offers = [&](std::string_view target) {
            Tcl_Size count = 0;
            Tcl_Obj** items = nullptr;
            // With no interpreter passed, a malformed list leaves no error message and simply
            // counts as offering nothing.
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
        // Only the message's wording tells an overlong text from other failures, which all become
        // nothing.
        if (failure.find("too large") != std::string_view::npos) {
            throw ClipboardTooLong(std::string(failure));
        }
        Tcl_ResetResult(interp);
        return std::nullopt;
    }
    return TclObj(Tcl_GetObjResult(interp));
}

} // namespace calc
