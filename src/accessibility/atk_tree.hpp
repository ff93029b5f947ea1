// The tree of nodes mirrors Tk's widgets: built from a toplevel down, a widget's node gone with
// it, shown and hidden with it, and the focus and active window followed from Tcl's idle queue.
#pragma once

#include "accessibility/atk_node.hpp"

namespace calc::atk {

/// Bound to a list's and a menu's selection events with the widget's path: a command the layer
/// registers, so that the node's selection follows the widget's.
inline constexpr char SELECTION_MOVED_COMMAND[] = "::calc::accessibility::selection_moved";

/// Adds window and the toplevels below it, each with its widgets, unless already there.
void add_toplevel(Session& session, Tk_Window window);

/// Takes a node and what is below it out of the tree; its objects become defunct.
void remove_node(Session& session, Node* node);

/// Builds a list's rows anew from its widget, telling the screen reader of each.
void refill_rows(Session& session, Node* list);

/// Sets each row's selected state as the widget has it and tells the screen reader that the
/// selection changed; the last selected row, or null.
Node* mirror_selection(Node* node);

/// Moves the keyboard focus, and the active window with it, to focused (null for none).
void set_focus(Session& session, Node* focused);

/// Brings the tree up to date with the windows, then says what waited for that; Tcl's idle
/// callback.
void sync(void* session) noexcept;

/// Has sync run from the idle queue, once however often it is asked for meanwhile.
void schedule_sync(Session& session);

/// Tells the screen reader again which window is active and which object has the keyboard, as
/// a toolkit does when its bridge comes up under a window that already has the focus.
void report_focus(Session& session);

} // namespace calc::atk
