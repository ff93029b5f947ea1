// GLib's main context driven from Tcl's event loop by an event source that waits on GLib's
// descriptors and timeouts: no thread and no polling timer, so an idle calculator never wakes.
#pragma once

namespace calc::atk {

/// Has Tcl's event loop run GLib's default main context from now on, which the caller has
/// acquired; false, with nothing changed, when the descriptors cannot be watched.
bool run_glib_in_tcl();

} // namespace calc::atk
