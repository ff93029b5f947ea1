/*
 * Registers the GObject types behind the tree and answers ATK's questions from the nodes. A
 * callback gets its node with node_of, reads the state kept there and in the session, and takes a
 * null node for a defunct object. The application object is tested for first, because its children
 * are gathered from the sessions and not from a node. Questions are answered at once, whereas
 * actions and selections are handed to queue_action, to run later from Tcl's idle queue.
 * new_object ties a fresh object to its node, and ~Node cuts that tie.
 */
#include "accessibility/atk_object_types.hpp"

#include "accessibility/atk_actions.hpp"

#include <string>
#include <type_traits>
#include <vector>

namespace calc::atk {
namespace {

/// A GLib callback's body: no C++ exception may pass into GLib's C frames. A query that cannot
/// be answered (memory ran out) answers as for a defunct object.
template <auto function> struct Shielded;
// Takes the callback's signature apart so that call has the same one and its address fits the slot
// in ATK's class or interface structure. Result{} then comes out as 0, FALSE or a null pointer,
// depending on the callback.
template <typename Result, typename... Args, Result (*function)(Args...)>
struct Shielded<function> {
    static Result call(Args... args) noexcept {
        try {
            return function(args...);
        } catch (...) {
            if constexpr (!std::is_void_v<Result>) {
                return Result{};
            }
        }
    }
};
template <auto function> constexpr auto shielded = &Shielded<function>::call;

// Null means the object is defunct, which is different from a live node with an empty list.
const std::vector<std::unique_ptr<Node>>* children_of(Node* node) {
    return node != nullptr ? &node->children : nullptr;
}

// ---------------------------------------------------------------------------------------------
// AtkObject, and the interfaces each kind of object advertises.

gint n_children(AtkObject* object) {
    if (ATK_IS_OBJECT(object) && object == application().object) {
        return static_cast<gint>(root_children().size());
    }
    const auto* children = children_of(node_of(object));
    return children != nullptr ? static_cast<gint>(children->size()) : 0;
}

// The caller receives a reference of its own and must release it. The signed index is checked
// before the cast to size_t, where -1 would turn into a huge number: with three children, 0 to 2
// are answered, and -1 and 3 give null.
AtkObject* ref_child(AtkObject* object, gint index) {
    if (object == application().object) {
        const auto all = root_children();
        return index >= 0 && index < static_cast<gint>(all.size())
                   ? ATK_OBJECT(g_object_ref(all[static_cast<std::size_t>(index)]->object))
                   : nullptr;
    }
    const auto* children = children_of(node_of(object));
    if (children == nullptr || index < 0 || index >= static_cast<gint>(children->size())) {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref((*children)[static_cast<std::size_t>(index)]->object));
}

gint object_index_in_parent(AtkObject* object) {
    if (object == application().object) {
        return -1;
    }
    const Node* node = node_of(object);
    return node != nullptr ? index_in_parent(node) : -1;
}

// Builds a new set for each call, owned by the caller, so no stored copy has to be kept in step
// with the node. The application object's set stays empty.
AtkStateSet* ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    if (object == application().object) {
        return states;
    }
    const Node* node = node_of(object);
    if (node == nullptr) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    // A row or entry is shown whenever its list or menu is, and its own flag is not consulted.
    // This relies on every item having a parent.
    const bool showing = node->kind == Kind::item ? node->parent->showing : node->showing;
    if (showing) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    // Focus is one pointer in the session, so at most one node of a session can report it, and
    // moving the pointer is enough to take the state from the old node.
    if (node->session->focused == node) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    switch (node->kind) {
    case Kind::button:
    case Kind::list:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        break;
    case Kind::item:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
        if (node->selected) {
            atk_state_set_add_state(states, ATK_STATE_SELECTED);
        }
        break;
    case Kind::display:
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
        // Its name follows its text without a change signal while it has the focus: the
        // screen reader's side of AT-SPI must ask for the name each time, not keep a copy.
        atk_state_set_add_state(states, ATK_STATE_TRANSIENT);
        atk_state_set_add_state(states, ATK_STATE_READ_ONLY);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
        break;
    case Kind::window:
        if (node->session->active == node) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        break;
    case Kind::menu:
        // Open with the keyboard in it: the window the screen reader takes keys to be for.
        if (const Node* focused = node->session->focused;
            focused != nullptr && focused->parent == node) {
            atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        }
        break;
    default:
        break;
    }
    return states;
}

void accessible_class_init(gpointer klass, gpointer) {
    AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_n_children = shielded<n_children>;
    object_class->ref_child = shielded<ref_child>;
    object_class->get_index_in_parent = shielded<object_index_in_parent>;
    object_class->ref_state_set = shielded<ref_state_set>;
}

// GObject runs this before g_object_new returns, so until new_object has set the node, the object
// answers as a defunct one.
void accessible_init(GTypeInstance* instance, gpointer) {
    reinterpret_cast<CalcAccessible*>(instance)->node = nullptr;
}

// Component: where a widget is on the screen.
void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
    *x = *y = *width = *height = -1;
    // The four values of -1 set above remain the answer when the node is gone or has no window to
    // measure.
    const Node* node = node_of(component);
    if (node == nullptr || node->window == nullptr) {
        return;
    }
    int left = 0;
    int top = 0;
    Tk_GetRootCoords(node->window, &left, &top);
    // Window coordinates are counted from the toplevel's own corner: a key at 340,260 on the
    // screen, in a toplevel at 300,200, is reported at 40,60. For a node that is itself a toplevel
    // the loop stops at once and the result is 0,0.
    if (coords == ATK_XY_WINDOW) {
        Tk_Window toplevel = node->window;
        while (!Tk_IsTopLevel(toplevel) && Tk_Parent(toplevel) != nullptr) {
            toplevel = Tk_Parent(toplevel);
        }
        int toplevel_left = 0;
        int toplevel_top = 0;
        Tk_GetRootCoords(toplevel, &toplevel_left, &toplevel_top);
        left -= toplevel_left;
        top -= toplevel_top;
    }
    *x = left;
    *y = top;
    *width = Tk_Width(node->window);
    *height = Tk_Height(node->window);
}

void component_init(gpointer iface, gpointer) {
    static_cast<AtkComponentIface*>(iface)->get_extents = get_extents;
}

// Action: a key's "click", a menu entry's.
gint n_actions(AtkAction*) {
    return 1;
}
const gchar* action_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}
// Index 0 is the single action there is. An entry is sent with its index, since its menu carries
// the command out for it; a button is invoked through its own widget. A defunct object's null node
// is passed on as well, so queue_action has to accept null.
gboolean do_action(AtkAction* action, gint index) {
    Node* node = node_of(action);
    if (index != 0) {
        return FALSE;
    }
    if (node != nullptr && node->kind == Kind::item) {
        return queue_action(node, PendingAction::Verb::invoke_entry, node->index);
    }
    return queue_action(node, PendingAction::Verb::invoke);
}

void action_init(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = n_actions;
    action->get_name = action_name;
    action->get_localized_name = action_name;
    action->do_action = shielded<do_action>;
}

// Selection: the History list's rows, the menu's entries.
std::vector<Node*> selected_children(AtkSelection* selection) {
    std::vector<Node*> selected;
    if (Node* node = node_of(selection)) {
        for (const auto& child : node->children) {
            if (child->selected) {
                selected.push_back(child.get());
            }
        }
    }
    return selected;
}

gint selection_count(AtkSelection* selection) {
    return static_cast<gint>(selected_children(selection).size());
}

// The index counts the selected children only, while is_child_selected and add_selection count all
// of them. With rows 1 and 3 selected out of five, index 1 here gives row 3, whereas
// is_child_selected at 1 asks about row 1.
AtkObject* ref_selection(AtkSelection* selection, gint index) {
    const auto selected = selected_children(selection);
    return index >= 0 && index < static_cast<gint>(selected.size())
               ? ATK_OBJECT(g_object_ref(selected[static_cast<std::size_t>(index)]->object))
               : nullptr;
}

gboolean is_child_selected(AtkSelection* selection, gint index) {
    const Node* node = node_of(selection);
    return node != nullptr && index >= 0 && index < static_cast<gint>(node->children.size()) &&
           node->children[static_cast<std::size_t>(index)]->selected;
}

// Leaves the child's selected flag alone: the flag mirrors the widget, which has not changed yet
// when this returns.
gboolean add_selection(AtkSelection* selection, gint index) {
    Node* node = node_of(selection);
    if (node == nullptr || index < 0 || index >= static_cast<gint>(node->children.size())) {
        return FALSE;
    }
    // A list selects the row; a menu activates the entry, as a pointer over it would.
    return queue_action(node->children[static_cast<std::size_t>(index)].get(),
                        PendingAction::Verb::choose, index);
}

void selection_init(gpointer iface, gpointer) {
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->get_selection_count = shielded<selection_count>;
    selection->ref_selection = shielded<ref_selection>;
    selection->is_child_selected = shielded<is_child_selected>;
    selection->add_selection = shielded<add_selection>;
}

// There is nothing to fill in. Implementing the interface is what lets a window object emit the
// signals ATK declares on AtkWindow, such as its activation.
void window_init(gpointer, gpointer) {}

// Only the type directly below AtkObject gets the init functions. GObject copies the parent's
// class structure into each derived class and runs the parent's instance init for derived objects
// too, so the others inherit both. All types share the CalcAccessible layout, which is what makes
// the cast in node_of valid for each of them.
GType register_type(const char* name, GType parent) {
    const GTypeInfo info{sizeof(CalcAccessibleClass),
                         nullptr,
                         nullptr,
                         parent == ATK_TYPE_OBJECT ? accessible_class_init : nullptr,
                         nullptr,
                         nullptr,
                         sizeof(CalcAccessible),
                         0,
                         parent == ATK_TYPE_OBJECT ? accessible_init : nullptr,
                         nullptr};
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

// Call this before the first object of the type is created. Derived types inherit the interface,
// which is how a button comes to have the Component given to CalcWidget.
void implement(GType type, GType iface, GInterfaceInitFunc init) {
    const GInterfaceInfo info{init, nullptr, nullptr};
    g_type_add_interface_static(type, iface, &info);
}

} // namespace

// The static local registers everything on the first call and only then, as GObject refuses a type
// name that is already taken. A parent has to be registered before the types derived from it.
// CalcMenuItem sits directly below CalcAccessible, so it offers no Component and no extents.
const Types& types() {
    static const Types all = [] {
        Types t{};
        t.accessible = register_type("CalcAccessible", ATK_TYPE_OBJECT);
        t.widget = register_type("CalcWidget", t.accessible);
        implement(t.widget, ATK_TYPE_COMPONENT, component_init);
        t.button = register_type("CalcButton", t.widget);
        implement(t.button, ATK_TYPE_ACTION, action_init);
        // The display is read by its name, the spoken form of its text: a text of its own would
        // be read in place of the name by Orca 48, as "5/0" rather than "5 divided by 0".
        t.display = register_type("CalcDisplay", t.widget);
        t.window = register_type("CalcWindow", t.widget);
        implement(t.window, ATK_TYPE_WINDOW, window_init);
        t.selectable = register_type("CalcSelectable", t.widget);
        implement(t.selectable, ATK_TYPE_SELECTION, selection_init);
        t.menu_item = register_type("CalcMenuItem", t.accessible);
        implement(t.menu_item, ATK_TYPE_ACTION, action_init);
        return t;
    }();
    return all;
}

// The reference returned belongs to the caller; for an object kept in a node, ~Node releases it.
// The node is only pointed to, not owned, and is set before the role and name because setting
// those can notify listeners that query the object straight away.
AtkObject* new_object(GType type, AtkRole role, Node* node) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    reinterpret_cast<CalcAccessible*>(object)->node = node;
    atk_object_set_role(object, role);
    // ATK signals a change of name or description only from a value that was not NULL.
    atk_object_set_name(object, "");
    atk_object_set_description(object, "");
    return object;
}

} // namespace calc::atk
