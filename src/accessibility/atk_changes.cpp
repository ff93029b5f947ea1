#include "accessibility/atk_changes.hpp"

#include "accessibility/atk_speech.hpp"
#include "accessibility/atk_tree.hpp"
#include "accessibility/spoken_text.hpp"
#include "tk/tcl_glue.hpp"

#include <utility>

namespace calc::atk {
namespace {

gint character_count(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

bool has_as_many_rows(Session& session, const std::string& path, const Node* list) {
    const TclObj size = result_of(session.interp, {path, "size"});
    return text_of(size.get()) == std::to_string(list->children.size());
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
        const std::string old = std::exchange(display->text, text);
        g_signal_emit_by_name(display->object, "text-remove", 0, character_count(old), old.c_str());
        g_signal_emit_by_name(display->object, "text-insert", 0, character_count(text),
                              text.c_str());
        atk_object_set_name(display->object, spoken_text(text).c_str());
    }
    // A key typed on the keyboard is echoed by the screen reader already.
    if (!typed && (changed || evaluated)) {
        speak(session, spoken_text(text));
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
