// What the screen-reader module knows of the windows: a node for each widget, list row and menu
// entry, with the ATK object that stands for it, and a session for each interpreter. Everything
// here is the module's own; nothing of it is seen from outside.
#pragma once

#include "accessibility/accessibility_layer.hpp"

#include <atk/atk.h>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tk.h>
#include <unordered_map>
#include <vector>

namespace calc::atk {

enum class Kind { application, window, button, display, label, list, menu, item, panel, scroll };

struct Node;
struct Session;

/// The instance of every object type the module registers: the object's node, null once it is
/// defunct.
struct CalcAccessible {
    AtkObject parent;
    Node* node;
};
struct CalcAccessibleClass {
    AtkObjectClass parent_class;
};

inline Node* node_of(gpointer object) {
    return reinterpret_cast<CalcAccessible*>(object)->node;
}

struct Node {
    AtkObject* object = nullptr;
    Kind kind = Kind::panel;
    Session* session = nullptr;
    Tk_Window window = nullptr;
    std::string path;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    /// For a list's row or a menu's entry: its index there.
    int index = 0;
    bool showing = false;
    bool selected = false;
    /// For the display: the text the screen reader was last told of.
    std::string text;

    ~Node();
};

/// An action asked for over D-Bus, carried out later from Tcl's idle queue.
struct PendingAction {
    enum class Verb {
        /// The widget's own command: a key's.
        invoke,
        /// The menu's entry at index.
        invoke_entry,
        /// The list's row at index selected, or the menu's entry at index made active.
        choose,
    };
    Verb verb = Verb::invoke;
    std::string path;
    int index = 0;
};

/// What the module knows of one interpreter's windows.
struct Session {
    Tcl_Interp* interp;
    std::map<std::string, std::string, std::less<>> spoken_names;
    std::string display_path;
    AccessibilityLayer::TextSource display_text;
    std::optional<std::string> expected_alert;
    bool typed = false;
    bool built = false;
    std::vector<std::unique_ptr<Node>> toplevels;
    std::unordered_map<Tk_Window, Node*> by_window;
    Node* focused = nullptr;
    Node* active = nullptr;
    Node* described = nullptr;
    std::vector<std::string> new_toplevels;
    bool sync_pending = false;
    std::deque<PendingAction> actions;
    /// Said once the tree is up to date: after the focus it follows has moved.
    std::vector<std::string> pending_speech;
    bool actions_pending = false;
    Tcl_TimerToken clear_description = nullptr;
    Tcl_TimerToken focus_report = nullptr;
    /// A focus that moves to another window waits for this before it is told.
    Tcl_TimerToken focus_settle = nullptr;
    bool focus_settled = false;

    Node* node_at(std::string_view path) const;
    Node* display() const { return node_at(display_path); }
    /// The end of the display's text that a screen reader gets.
    std::string readable_display_text() const;
};

/// The process's one application object, the root of the tree, and the sessions below it.
struct Application {
    /// Null until the bridge starts.
    AtkObject* object = nullptr;
    std::vector<Session*> sessions;
};

Application& application();

/// The toplevels of every session: the application object's children.
std::vector<Node*> root_children();

/// Where node is among its parent's children (the application's for a toplevel); -1 if
/// nowhere.
int index_in_parent(const Node* node);

} // namespace calc::atk
