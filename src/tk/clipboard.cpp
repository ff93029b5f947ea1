#include "tk/clipboard.hpp"

#include <X11/Xlib.h>
#include <algorithm>
#include <charconv>
#include <tk.h>

namespace calc {
namespace {

/// The targets a text is asked for by, best first: UTF-8 before Latin-1, and both before the
/// forms that leave the encoding to the owner.
constexpr std::string_view TEXT_TARGETS[] = {
    "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain", "TEXT", "COMPOUND_TEXT",
};

/// Targets of which Tk knows no text form: an owner that answers one under its own name as the
/// type gets its bytes handed back by Tk as a list of hexadecimal numbers ("0x31 0x32 ").
bool is_mime_text(std::string_view target) {
    return target.starts_with("text/plain");
}

/// The bytes of such a list, in Tk's own spelling (each byte as "0x" and one or two lower-case
/// hexadecimal digits, a space after each); nothing when text is not one.
std::optional<std::string> bytes_of_hex_list(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view word = text.substr(0, space);
        text.remove_prefix(space + 1);
        if (word.empty() && text.empty()) {
            break; // the list of no bytes: a lone space
        }
        unsigned value = 0;
        const char* digits = word.data() + 2;
        const char* end = word.data() + word.size();
        if (word.size() < 3 || word.size() > 4 || !word.starts_with("0x") ||
            std::any_of(digits, end, [](char c) { return c >= 'A' && c <= 'F'; }) ||
            std::from_chars(digits, end, value, 16).ptr != end) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

/// The text of UTF-8 bytes, read as "encoding convertfrom utf-8" reads them.
TclObj text_of_utf8(const std::string& bytes) {
    Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString text;
    Tcl_ExternalToUtfDString(utf8, bytes.data(), static_cast<Tcl_Size>(bytes.size()), &text);
    Tcl_FreeEncoding(utf8);
    TclObj obj(Tcl_NewStringObj(Tcl_DStringValue(&text), Tcl_DStringLength(&text)));
    Tcl_DStringFree(&text);
    return obj;
}

/// The client that owns the selection named name on window's display: None when nobody does,
/// or one of this program's windows (Tk's clipboard keeps a window of its own, which `selection
/// own` does not tell).
::Window selection_owner(Tk_Window window, const char* name) {
    return XGetSelectionOwner(Tk_Display(window), Tk_InternAtom(window, name));
}

} // namespace

void hand_clipboard_to_manager(Tcl_Interp* interp, const std::string& window) {
    const Tk_Window main = Tk_MainWindow(interp);
    const Tk_Window tk_window =
        main != nullptr ? Tk_NameToWindow(interp, window.c_str(), main) : nullptr;
    if (tk_window == nullptr) {
        Tcl_ResetResult(interp);
        return;
    }
    const ::Window clipboard_owner = selection_owner(tk_window, "CLIPBOARD");
    if (clipboard_owner == None ||
        Tk_IdToWindow(Tk_Display(tk_window), clipboard_owner) == nullptr ||
        selection_owner(tk_window, "CLIPBOARD_MANAGER") == None) {
        return;
    }
    // The manager asks for TARGETS and then each text target before it answers; Tk's wait for
    // the answer runs the event loop, which serves those requests. Whether it kept the text or
    // not, the program closes all the same.
    try_run(interp, {"selection", "get", "-displayof", window, "-selection", "CLIPBOARD_MANAGER",
                     "-type", "SAVE_TARGETS"});
    Tcl_ResetResult(interp);
}

void put_on_clipboard(Tcl_Interp* interp, const std::string& window, const TclObj& text) {
    run(interp, {"clipboard", "clear", "-displayof", window});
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
            return Tcl_ListObjGetElements(nullptr, targets.get(), &count, &items) == TCL_OK &&
                   std::any_of(items, items + count,
                               [&](Tcl_Obj* item) { return text_of(item) == target; });
        };
        const auto* offered =
            std::find_if(std::begin(TEXT_TARGETS), std::end(TEXT_TARGETS), offers);
        if (offered == std::end(TEXT_TARGETS)) {
            Tcl_ResetResult(interp);
            return std::nullopt;
        }
        type = *offered;
    }
    if (!try_run(interp, {"clipboard", "get", "-displayof", window, "-type", type})) {
        const std::string_view failure = text_of(Tcl_GetObjResult(interp));
        if (failure.find("too large") != std::string_view::npos) {
            throw ClipboardTooLong(std::string(failure));
        }
        Tcl_ResetResult(interp);
        return std::nullopt;
    }
    TclObj text(Tcl_GetObjResult(interp));
    if (is_mime_text(type)) {
        // An owner that answers with UTF8_STRING as the type has its text read by Tk already.
        if (const std::optional<std::string> bytes = bytes_of_hex_list(text_of(text.get()))) {
            return text_of_utf8(*bytes);
        }
    }
    return text;
}

} // namespace calc
