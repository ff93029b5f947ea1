/*
 * Queues what a screen reader asks of a widget and later carries it out as Tk commands.
 * queue_action stores the widget's path, verb and index in the session and schedules run_actions
 * once for however many requests come before it runs. run_actions then empties the queue in order,
 * handing each request to carry_out.
 */
#include "accessibility/atk_actions.hpp"

#include "tk/tcl_glue.hpp"

#include <string>

namespace calc::atk {
namespace {

// Selecting by command sends no <<ListboxSelect>>, so it is generated here. The old selection is
// cleared first, since set only adds to it.
bool choose_row(Tcl_Interp* interp, const std::string& path, int index) {
    const std::string row = std::to_string(index);
    return try_run(interp, {path, "selection", "clear", "0", "end"}) &&
           try_run(interp, {path, "selection", "set", row}) &&
           try_run(interp, {path, "activate", row}) &&
           try_run(interp, {"event", "generate", path, "<<ListboxSelect>>"});
}

bool carry_out(Session& session, const PendingAction& action) {
    const std::string& path = action.path;
    switch (action.verb) {
    case PendingAction::Verb::invoke:
        return try_run(session.interp, {path, "invoke"});
    case PendingAction::Verb::invoke_entry:
        return try_run(session.interp, {path, "invoke", std::to_string(action.index)});
    case PendingAction::Verb::choose:
        break;
    }
    if (const Node* node = session.node_at(path); node && node->kind == Kind::list) {
        return choose_row(session.interp, path, action.index);
    }
    return try_run(session.interp, {path, "activate", std::to_string(action.index)});
}

} // namespace

gboolean queue_action(Node* node, PendingAction::Verb verb, int index) {
    if (node == nullptr) {
        return FALSE;
    }
    Session* session = node->session;
    // An item is reached through its parent: entry 3 of .m is stored as .m with index 3.
    session->actions.push_back(
        {verb, node->kind == Kind::item ? node->parent->path : node->path, index});
    if (!session->actions_pending) {
        session->actions_pending = true;
        Tcl_DoWhenIdle(run_actions, session);
    }
    return TRUE;
}

void run_actions(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    // Lowered before the loop, so a request made by a running command can schedule another run.
    session.actions_pending = false;
    try {
        while (!session.actions.empty()) {
            const PendingAction action = session.actions.front();
            session.actions.pop_front();
            if (!carry_out(session, action)) {
                Tcl_BackgroundException(session.interp, TCL_ERROR);
            }
        }
    } catch (...) {
        // Asked for over the bus; nobody waits on the answer.
        session.actions.clear();
    }
}

} // namespace calc::atk
