/*
 * Ties the life of a tree node to its ATK object, finds nodes by widget path and numbers them
 * among their siblings. A lookup goes from the path to the Tk window and on to the session's
 * by_window map, so it succeeds only while the widget exists and has been entered there. Toplevels
 * have no parent node: their siblings are the toplevels of every session.
 */
#include "accessibility/atk_node.hpp"

#include "engine/utf8_text.hpp"

#include <algorithm>

namespace calc::atk {
namespace {

/// The display's last characters that a screen reader gets: more than any window shows, and
/// few enough that a key on a display of a million characters costs what it costs without one.
constexpr std::size_t READABLE_CHARACTERS = 1000;

int index_in(const std::vector<Node*>& nodes, const Node* node) {
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    return found == nodes.end() ? -1 : static_cast<int>(found - nodes.begin());
}

} // namespace

Node::~Node() {
    children.clear();
    if (object != nullptr) {
        // A screen reader may hold a reference that outlives the unref below. The back pointer is
        // cleared before the signal, so whoever queries the object from then on finds it defunct
        // rather than reading a destroyed node.
        reinterpret_cast<CalcAccessible*>(object)->node = nullptr;
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(object);
    }
}

Node* Session::node_at(std::string_view path) const {
    if (path.empty() || interp == nullptr || Tk_MainWindow(interp) == nullptr) {
        return nullptr;
    }
    const Tk_Window window =
        Tk_NameToWindow(interp, std::string(path).c_str(), Tk_MainWindow(interp));
    if (window == nullptr) {
        // Tk_NameToWindow leaves an error message in the interpreter, which would otherwise show
        // up in the result of the running command.
        Tcl_ResetResult(interp);
        return nullptr;
    }
    const auto found = by_window.find(window);
    return found != by_window.end() ? found->second : nullptr;
}

std::string Session::readable_display_text() const {
    return std::string(last_characters(display_text(), READABLE_CHARACTERS));
}

Application& application() {
    static Application the_application;
    return the_application;
}

std::vector<Node*> root_children() {
    std::vector<Node*> all;
    for (Session* session : application().sessions) {
        for (const auto& toplevel : session->toplevels) {
            all.push_back(toplevel.get());
        }
    }
    return all;
}

int index_in_parent(const Node* node) {
    if (node->parent == nullptr) {
        return index_in(root_children(), node);
    }
    const auto& siblings = node->parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace calc::atk
