// The ATK bridge, which exports the tree over AT-SPI: ATK's utility class answered for Tk, the
// bridge started once for the process, and the X events every window sees (a toplevel mapped,
// a key pressed) passed on to the tree and to the screen reader.
#pragma once

struct Tcl_Interp;

namespace calc::atk {

/// Starts the bridge once for the process; false when it cannot run.
bool start_bridge(Tcl_Interp* interp);

/// Watches every X event of the process from now on, once however often it is called.
void watch_every_event();

} // namespace calc::atk
