// The Tk session the calculator runs in: an interpreter with Tcl and Tk loaded, Tk's sizes
// set to the desktop's scale, and failures that no handler caught reported on standard error.
#pragma once

#include "tk/screen_scale.hpp"

#include <memory>

struct Tcl_Interp;

namespace calc {

/// Deletes a Tcl interpreter, and with it every Tk window it still holds.
struct InterpDeleter {
    void operator()(Tcl_Interp* interp) const noexcept;
};

/// An owned Tcl interpreter.
using InterpPtr = std::unique_ptr<Tcl_Interp, InterpDeleter>;

/// An interpreter with Tk started at the desktop's scale, and that scale, read once for the
/// session and every window in it.
struct TkSession {
    InterpPtr interp;
    ScreenScale scale;
};

/// A new interpreter with Tcl and Tk loaded and its main window "." created
/// (Tcl_FindExecutable must have run); throws std::runtime_error with Tcl's reason.
TkSession create_tk_session();

/// Makes a failure left unhandled by a binding or a button a one-paragraph report
/// on standard error instead of Tk's error dialog.
void install_failure_report(Tcl_Interp* interp);

} // namespace calc
