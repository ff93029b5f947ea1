#include "accessibility/atk_changes.hpp"

#include "accessibility/atk_speech.hpp"
#include "accessibility/atk_tree.hpp"
#include "accessibility/spoken_text.hpp"
#include "tk/tcl_glue.hpp"

#include <utility>

namespace calc::atk {
namespace {

bool has_as_many_rows(Session& session, const std::string& path, const Node* list) {
    const TclObj size = result_of(session.interp, {path, "size"});
    return text_of(size.get()) == std::to_string(list->children.size());
}

/// The display's name is its spoken text. A screen reader reads out every change of the
/// focused object's name, which would come on top of its own echo of the key and of the
/// result's announcement: while the display has the focus, its name changes quietly and is
/// read when asked for ("where am I").
void rename_display(const Session& session, Node* display, const std::string& name) {
    if (session.focused != display) {
        atk_object_set_name(display->object, name.c_str());
        return;
    }
    AtkObject* object = display->object;
    g_free(object->name);
    object->name = g_strdup(name.c_str());
}

} // namespace

void tell_display_changed(Session& session, bool evaluated) {
    const bool typed = std::exchange(session.typed, false);
    if (!session.built) {
        return;
    }
    Node* display = session.display();
    if (display == nullptr) {
        return;
    }
    const std::string text = session.readable_display_text();
    const bool changed = text != display->text;
    if (changed) {
        display->text = text;
        rename_display(session, display, spoken_text(text));
    }
    // A key typed on the keyboard is echoed by the screen reader already.
    // Said with the next look at the focus: a key that cleared the display may also have taken
    // the focus off the keys, and then the display is read as it takes the focus.
    if (!typed && (changed || evaluated)) {
        session.pending_speech.push_back(spoken_text(text));
        schedule_sync(session);
    }
}

void tell_list_changed(Session& session, const std::string& path) {
    if (!session.built) {
        return;
    }
    Node* node = session.node_at(path);
    if (node == nullptr || (node->kind != Kind::list && node->kind != Kind::menu)) {
        return;
    }
    if (node->kind == Kind::list && !has_as_many_rows(session, path, node)) {
        refill_rows(session, node);
    }
    Node* chosen = mirror_selection(node);
    // Only where the keyboard is: a new entry listed after "=" is not read over the result.
    // The screen reader reads the row or entry that takes the focus; said as well, it was heard
    // two or three times.
    if (Node* focused = session.focused;
        chosen != nullptr && focused != nullptr && (focused == node || focused->parent == node)) {
        set_focus(session, chosen);
    }
}

} // namespace calc::atk
