#include "window/focus_ring.hpp"

#include <algorithm>
#include <tk.h>

namespace calc {
namespace {

FocusRing& ring_of(void* client_data) {
    return *static_cast<FocusRing*>(client_data);
}

int show_cmd(void* ring, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "window",
                   [&] { ring_of(ring).show(std::string(text_of(objv[1]))); });
}

int hide_cmd(void* ring, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "window",
                   [&] { ring_of(ring).hide(std::string(text_of(objv[1]))); });
}

constexpr Command COMMANDS[] = {
    {"::calc::focus_ring::show", show_cmd},
    {"::calc::focus_ring::hide", hide_cmd},
};

} // namespace

FocusRing::FocusRing(Tcl_Interp* interp, const ScreenScale& scale)
    : interp_(interp), scale_(scale), commands_(interp, COMMANDS, this) {}

void FocusRing::add(const std::string& path) {
    at_rest_[path] = {pixels_of(path, "-highlightthickness"), pixels_of(path, "-padx"),
                      pixels_of(path, "-pady")};
    run(interp_, {path, "configure", "-highlightcolor", COLOR});
    run(interp_, {"bind", path, "<FocusIn>", "::calc::focus_ring::show %W"});
    run(interp_, {"bind", path, "<FocusOut>", "::calc::focus_ring::hide %W"});
    // Return presses the key that has the focus, and goes no further: on the "all" tag it
    // would evaluate the display.
    run(interp_, {"bind", path, "<Return>", "%W invoke; break"});
}

void FocusRing::show(const std::string& path) {
    const auto found = at_rest_.find(path);
    if (found == at_rest_.end()) {
        return;
    }
    holder_ = path;
    const RestLook& rest = found->second;
    // The wider ring takes its pixels from the button's inner padding, so the button asks for
    // the size it asked for at rest and nothing in the window moves.
    const int thickness = std::max(rest.thickness, scale_.pixels(WIDTH_AT_96_DPI));
    const int taken = std::min({thickness - rest.thickness, rest.padx, rest.pady});
    run(interp_,
        {path, "configure", "-highlightthickness", std::to_string(rest.thickness + taken), "-padx",
         std::to_string(rest.padx - taken), "-pady", std::to_string(rest.pady - taken)});
}

void FocusRing::hide(const std::string& path) {
    if (holder_ == path) {
        holder_.clear();
    }
    // A key on its way out loses the focus too.
    const auto found = at_rest_.find(path);
    if (found == at_rest_.end() || Tk_MainWindow(interp_) == nullptr ||
        Tk_NameToWindow(interp_, path.c_str(), Tk_MainWindow(interp_)) == nullptr) {
        Tcl_ResetResult(interp_);
        return;
    }
    const RestLook& rest = found->second;
    run(interp_, {path, "configure", "-highlightthickness", std::to_string(rest.thickness), "-padx",
                  std::to_string(rest.padx), "-pady", std::to_string(rest.pady)});
}

int FocusRing::pixels_of(const std::string& path, const char* option) const {
    const Tk_Window window = Tk_NameToWindow(interp_, path.c_str(), Tk_MainWindow(interp_));
    if (window == nullptr) {
        throw_tcl_failure(interp_);
    }
    int pixels = 0;
    if (Tk_GetPixelsFromObj(interp_, window, result_of(interp_, {path, "cget", option}).get(),
                            &pixels) != TCL_OK) {
        throw_tcl_failure(interp_);
    }
    return pixels;
}

} // namespace calc
