// Actions asked for over D-Bus (a key clicked, a row or a menu entry chosen) are carried out
// from Tcl's idle queue, never inside GLib's dispatch: a box's nested wait there would leave
// the bridge deaf until it closed.
#pragma once

#include "accessibility/atk_node.hpp"

namespace calc::atk {

/// Queues verb on node's widget (a row's or an entry's list or menu) for the idle queue; false
/// for a defunct object.
gboolean queue_action(Node* node, PendingAction::Verb verb, int index = 0);

/// Carries out the session's queued actions; Tcl's idle callback.
void run_actions(void* session) noexcept;

} // namespace calc::atk
