// The screen-reader module: ATK objects over Tk widgets, exported by the ATK bridge. It is
// loaded once the desktop says assistive technology is on. GLib's main context is driven from Tcl's
// event loop by an event source that waits on GLib's descriptors and timeouts: no thread and no
// polling timer, so an idle calculator never wakes. What arrives over D-Bus is carried out from
// Tcl's idle queue, never inside GLib's dispatch: a box's nested wait there would leave the bridge
// deaf until it closed.
#include "accessibility/accessibility_layer.hpp"
#include "accessibility/spoken_text.hpp"
#include "engine/utf8_text.hpp"
#include "tk/tcl_glue.hpp"

#include <X11/Xutil.h>
#include <algorithm>
#include <atk-bridge.h>
#include <atk/atk.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <glib.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/epoll.h>
#include <tk.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace calc {
namespace {

/// The display's last characters that a screen reader gets: more than any window shows, and
/// few enough that a key on a display of a million characters costs what it costs without one.
constexpr std::size_t READABLE_CHARACTERS = 1000;

std::string_view readable_end(std::string_view display_text) {
    return last_characters(display_text, READABLE_CHARACTERS);
}

enum class Kind { application, window, button, display, label, list, menu, item, panel, scroll };

struct Node;
struct Session;

/// The instance of every object type below: the object's node, null once it is defunct.
struct CalcAccessible {
    AtkObject parent;
    Node* node;
};
struct CalcAccessibleClass {
    AtkObjectClass parent_class;
};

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

Node* node_of(gpointer object) {
    return reinterpret_cast<CalcAccessible*>(object)->node;
}

/// What the layer knows of one interpreter's windows.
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
    /// Actions asked for over D-Bus, by path and entry index, for the idle queue.
    std::deque<std::pair<std::string, int>> actions;
    /// Said once the tree is up to date: after the focus it follows has moved.
    std::vector<std::string> pending_speech;
    bool actions_pending = false;
    Tcl_TimerToken clear_description = nullptr;

    Node* node_at(std::string_view path) const;
    Node* display() const { return node_at(display_path); }
    void schedule_sync();
};

// ---------------------------------------------------------------------------------------------
// The process's one layer: the root object, the bridge and GLib's place in Tcl's event loop.

struct Layer {
    AtkObject* root = nullptr;
    std::vector<Session*> sessions;
    bool bridge_up = false;
    bool bridge_failed = false;
    bool generic_handler = false;
    /// ATK >= 2.50 has "notification"; older ones "announcement", which Orca 43 ignores.
    bool has_notification = false;
    bool has_announcement = false;
    std::string toolkit_version;
    std::vector<GPollFD> fds;
    /// The epoll set of GLib's descriptors, on which Tcl waits; -1 until the bridge is up.
    int epoll = -1;
    std::vector<int> watched;
    bool event_queued = false;
    bool dispatching = false;
    /// The bridge's key listener, by the number ATK handed out for it.
    std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> key_listeners;
    guint next_key_listener = 1;
};

Layer& layer() {
    static Layer the_layer;
    return the_layer;
}

bool is_viewable(Tk_Window window) {
    for (Tk_Window w = window; w != nullptr; w = Tk_Parent(w)) {
        if (!Tk_IsMapped(w)) {
            return false;
        }
        if (Tk_IsTopLevel(w)) {
            return true;
        }
    }
    return false;
}

std::vector<Node*> root_children() {
    std::vector<Node*> all;
    for (Session* session : layer().sessions) {
        for (const auto& toplevel : session->toplevels) {
            all.push_back(toplevel.get());
        }
    }
    return all;
}

const std::vector<std::unique_ptr<Node>>* children_of(Node* node) {
    return node != nullptr ? &node->children : nullptr;
}

int index_in(const std::vector<Node*>& nodes, const Node* node) {
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    return found == nodes.end() ? -1 : static_cast<int>(found - nodes.begin());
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

/// A GLib callback's body: no C++ exception may pass into GLib's C frames. A query that cannot
/// be answered (memory ran out) answers as for a defunct object.
template <auto function> struct Shielded;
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

// ---------------------------------------------------------------------------------------------
// AtkObject, and the interfaces each kind of object advertises.

gint n_children(AtkObject* object) {
    if (ATK_IS_OBJECT(object) && object == layer().root) {
        return static_cast<gint>(root_children().size());
    }
    const auto* children = children_of(node_of(object));
    return children != nullptr ? static_cast<gint>(children->size()) : 0;
}

AtkObject* ref_child(AtkObject* object, gint index) {
    if (object == layer().root) {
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
    if (object == layer().root) {
        return -1;
    }
    const Node* node = node_of(object);
    return node != nullptr ? index_in_parent(node) : -1;
}

AtkStateSet* ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    if (object == layer().root) {
        return states;
    }
    const Node* node = node_of(object);
    if (node == nullptr) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    const bool showing = node->kind == Kind::item ? node->parent->showing : node->showing;
    if (showing) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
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
        atk_state_set_add_state(states, ATK_STATE_READ_ONLY);
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
        break;
    case Kind::window:
        if (node->session->active == node) {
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

void accessible_init(GTypeInstance* instance, gpointer) {
    reinterpret_cast<CalcAccessible*>(instance)->node = nullptr;
}

// Component: where a widget is on the screen.
void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
    *x = *y = *width = *height = -1;
    const Node* node = node_of(component);
    if (node == nullptr || node->window == nullptr) {
        return;
    }
    int left = 0;
    int top = 0;
    Tk_GetRootCoords(node->window, &left, &top);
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

void run_actions(void* data) noexcept;

/// Carries out an action from the idle queue, outside GLib's dispatch.
gboolean queue_action(Node* node, int entry) {
    if (node == nullptr) {
        return FALSE;
    }
    Session* session = node->session;
    session->actions.emplace_back(node->kind == Kind::item ? node->parent->path : node->path,
                                  entry);
    if (!session->actions_pending) {
        session->actions_pending = true;
        Tcl_DoWhenIdle(run_actions, session);
    }
    return TRUE;
}

// Action: a key's "click", a menu entry's.
gint n_actions(AtkAction*) {
    return 1;
}
const gchar* action_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}
gboolean do_action(AtkAction* action, gint index) {
    Node* node = node_of(action);
    return index == 0 &&
           queue_action(node, node != nullptr && node->kind == Kind::item ? node->index : -1);
}

void action_init(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = n_actions;
    action->get_name = action_name;
    action->get_localized_name = action_name;
    action->do_action = shielded<do_action>;
}

// Text: the display's text as far as readable_end keeps it, read-only.
std::string display_text_of(AtkText* text) {
    const Node* node = node_of(text);
    return node != nullptr ? node->text : std::string();
}

gchar* text_between(AtkText* text, gint start, gint end) {
    const std::string whole = display_text_of(text);
    const glong count = g_utf8_strlen(whole.c_str(), static_cast<gssize>(whole.size()));
    start = std::clamp<gint>(start, 0, static_cast<gint>(count));
    end =
        end < 0 ? static_cast<gint>(count) : std::clamp<gint>(end, start, static_cast<gint>(count));
    return g_utf8_substring(whole.c_str(), start, end);
}

gint character_count(AtkText* text) {
    const std::string whole = display_text_of(text);
    return static_cast<gint>(g_utf8_strlen(whole.c_str(), static_cast<gssize>(whole.size())));
}

gunichar character_at(AtkText* text, gint offset) {
    gchar* one = text_between(text, offset, offset + 1);
    const gunichar character = *one != '\0' ? g_utf8_get_char(one) : 0;
    g_free(one);
    return character;
}

gint caret_offset(AtkText* text) {
    return character_count(text);
}

gchar* string_at(AtkText* text, gint, AtkTextGranularity, gint* start, gint* end) {
    // One line, and the whole of it is what a reader wants at any granularity.
    *start = 0;
    *end = character_count(text);
    return text_between(text, 0, -1);
}

void text_init(gpointer iface, gpointer) {
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = shielded<text_between>;
    text->get_character_count = shielded<character_count>;
    text->get_character_at_offset = shielded<character_at>;
    text->get_caret_offset = shielded<caret_offset>;
    text->get_string_at_offset = shielded<string_at>;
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

gboolean add_selection(AtkSelection* selection, gint index) {
    Node* node = node_of(selection);
    if (node == nullptr || index < 0 || index >= static_cast<gint>(node->children.size())) {
        return FALSE;
    }
    // A list selects the row; a menu activates the entry, as a pointer over it would.
    return queue_action(node->children[static_cast<std::size_t>(index)].get(), -2 - index);
}

void selection_init(gpointer iface, gpointer) {
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->get_selection_count = shielded<selection_count>;
    selection->ref_selection = shielded<ref_selection>;
    selection->is_child_selected = shielded<is_child_selected>;
    selection->add_selection = shielded<add_selection>;
}

void window_init(gpointer, gpointer) {}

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

void implement(GType type, GType iface, GInterfaceInitFunc init) {
    const GInterfaceInfo info{init, nullptr, nullptr};
    g_type_add_interface_static(type, iface, &info);
}

/// The object types, one per kind of widget, each with only the interfaces it has.
struct Types {
    GType accessible, widget, button, display, window, selectable, menu_item;
};

const Types& types() {
    static const Types all = [] {
        Types t{};
        t.accessible = register_type("CalcAccessible", ATK_TYPE_OBJECT);
        t.widget = register_type("CalcWidget", t.accessible);
        implement(t.widget, ATK_TYPE_COMPONENT, component_init);
        t.button = register_type("CalcButton", t.widget);
        implement(t.button, ATK_TYPE_ACTION, action_init);
        t.display = register_type("CalcDisplay", t.widget);
        implement(t.display, ATK_TYPE_TEXT, text_init);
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

AtkObject* new_object(GType type, AtkRole role, Node* node) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    reinterpret_cast<CalcAccessible*>(object)->node = node;
    atk_object_set_role(object, role);
    // ATK signals a change of name or description only from a value that was not NULL.
    atk_object_set_name(object, "");
    atk_object_set_description(object, "");
    return object;
}

Node::~Node() {
    children.clear();
    if (object != nullptr) {
        reinterpret_cast<CalcAccessible*>(object)->node = nullptr;
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(object);
    }
}

// ---------------------------------------------------------------------------------------------
// Building the tree from Tk's widgets and following their changes.

void on_widget_event(void* data, XEvent* event) noexcept;

std::string text_option(Tcl_Interp* interp, const std::string& path, const char* option) {
    if (!try_run(interp, {path, "cget", option})) {
        Tcl_ResetResult(interp);
        return {};
    }
    return std::string(text_of(Tcl_GetObjResult(interp)));
}

void emit_child_added(Node* parent, Node* child) {
    AtkObject* parent_object = parent != nullptr ? parent->object : layer().root;
    g_signal_emit_by_name(parent_object, "children-changed::add", index_in_parent(child),
                          child->object);
}

void emit_child_removed(Node* child) {
    AtkObject* parent_object = child->parent != nullptr ? child->parent->object : layer().root;
    g_signal_emit_by_name(parent_object, "children-changed::remove", index_in_parent(child),
                          child->object);
}

/// The indices of a list's selected rows, or of a menu's active entry.
std::vector<int> selected_rows(const Node* node) {
    Tcl_Interp* interp = node->session->interp;
    std::vector<int> selected;
    const TclObj chosen = node->kind == Kind::list
                              ? result_of(interp, {node->path, "curselection"})
                              : result_of(interp, {node->path, "index", "active"});
    Tcl_Size count = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(nullptr, chosen.get(), &count, &items) == TCL_OK) {
        for (Tcl_Size i = 0; i < count; ++i) {
            int index = -1;
            if (Tcl_GetIntFromObj(nullptr, items[i], &index) == TCL_OK) {
                selected.push_back(index);
            }
        }
    }
    return selected;
}

void add_rows(Node* node);

std::unique_ptr<Node> make_node(Session& session, Node* parent, Tk_Window window,
                                std::vector<Tk_Window>& toplevels);

void add_children(Session& session, Node* node, std::vector<Tk_Window>& toplevels) {
    Tcl_Interp* interp = session.interp;
    const TclObj names = result_of(interp, {"winfo", "children", node->path});
    Tcl_Size count = 0;
    Tcl_Obj** paths = nullptr;
    if (Tcl_ListObjGetElements(interp, names.get(), &count, &paths) != TCL_OK) {
        throw_tcl_failure(interp);
    }
    for (Tcl_Size i = 0; i < count; ++i) {
        const Tk_Window child =
            Tk_NameToWindow(interp, Tcl_GetString(paths[i]), Tk_MainWindow(interp));
        if (child == nullptr) {
            Tcl_ResetResult(interp);
            continue;
        }
        if (Tk_IsTopLevel(child)) {
            toplevels.push_back(child);
            continue;
        }
        node->children.push_back(make_node(session, node, child, toplevels));
    }
}

std::unique_ptr<Node> make_node(Session& session, Node* parent, Tk_Window window,
                                std::vector<Tk_Window>& toplevels) {
    auto node = std::make_unique<Node>();
    node->session = &session;
    node->parent = parent;
    node->window = window;
    node->path = Tk_PathName(window);
    node->showing = is_viewable(window);
    const std::string_view widget_class = Tk_Class(window);
    Tcl_Interp* interp = session.interp;
    std::string name;
    const Types& t = types();
    if (parent == nullptr && widget_class == "Menu") {
        node->kind = Kind::menu;
        node->object = new_object(t.selectable, ATK_ROLE_MENU, node.get());
    } else if (parent == nullptr) {
        node->kind = Kind::window;
        const bool alert = session.expected_alert && node->path != ".";
        node->object = new_object(t.window, alert ? ATK_ROLE_ALERT : ATK_ROLE_FRAME, node.get());
        name = std::string(text_of(result_of(interp, {"wm", "title", node->path}).get()));
        if (alert) {
            session.expected_alert.reset();
        }
    } else if (node->path == session.display_path) {
        node->kind = Kind::display;
        node->object = new_object(t.display, ATK_ROLE_LABEL, node.get());
        node->text = std::string(readable_end(session.display_text()));
        name = spoken_text(node->text);
    } else if (widget_class == "Button" || widget_class == "TButton") {
        node->kind = Kind::button;
        node->object = new_object(t.button, ATK_ROLE_PUSH_BUTTON, node.get());
        const auto spoken = session.spoken_names.find(node->path);
        name = spoken != session.spoken_names.end() ? spoken->second
                                                    : text_option(interp, node->path, "-text");
    } else if (widget_class == "Label" || widget_class == "TLabel") {
        node->kind = Kind::label;
        node->object = new_object(t.widget, ATK_ROLE_LABEL, node.get());
        name = text_option(interp, node->path, "-text");
    } else if (widget_class == "Listbox") {
        node->kind = Kind::list;
        node->object = new_object(t.selectable, ATK_ROLE_LIST, node.get());
        // A window's one list is named by the window: "History", even when it is empty.
        const TclObj toplevel = result_of(interp, {"winfo", "toplevel", node->path});
        name = std::string(text_of(result_of(interp, {"wm", "title", toplevel}).get()));
        run(interp, {"bind", node->path, "<<ListboxSelect>>",
                     "+::calc::accessibility::selection_moved %W"});
    } else if (widget_class == "Scrollbar" || widget_class == "TScrollbar") {
        node->kind = Kind::scroll;
        node->object = new_object(t.widget, ATK_ROLE_SCROLL_BAR, node.get());
    } else {
        node->kind = Kind::panel;
        node->object = new_object(t.widget, ATK_ROLE_PANEL, node.get());
    }
    atk_object_set_name(node->object, name.c_str());
    if (parent != nullptr) {
        atk_object_set_parent(node->object, parent->object);
    } else {
        atk_object_set_parent(node->object, layer().root);
    }
    session.by_window[window] = node.get();
    Tk_CreateEventHandler(window, StructureNotifyMask | FocusChangeMask, on_widget_event,
                          node.get());
    if (node->kind == Kind::menu) {
        run(interp,
            {"bind", node->path, "<<MenuSelect>>", "+::calc::accessibility::selection_moved %W"});
        add_rows(node.get());
    } else if (node->kind == Kind::list) {
        add_rows(node.get());
        for (const int index : selected_rows(node.get())) {
            if (index >= 0 && index < static_cast<int>(node->children.size())) {
                node->children[static_cast<std::size_t>(index)]->selected = true;
            }
        }
    } else {
        add_children(session, node.get(), toplevels);
    }
    return node;
}

/// The rows of a list, or the entries of a menu, as children.
void add_rows(Node* node) {
    Tcl_Interp* interp = node->session->interp;
    const Types& t = types();
    std::vector<std::string> names;
    std::vector<AtkRole> roles;
    if (node->kind == Kind::list) {
        const TclObj lines = result_of(interp, {node->path, "get", "0", "end"});
        Tcl_Size count = 0;
        Tcl_Obj** items = nullptr;
        if (Tcl_ListObjGetElements(interp, lines.get(), &count, &items) != TCL_OK) {
            throw_tcl_failure(interp);
        }
        for (Tcl_Size i = 0; i < count; ++i) {
            names.emplace_back(text_of(items[i]));
            roles.push_back(ATK_ROLE_LIST_ITEM);
        }
    } else {
        const TclObj last = result_of(interp, {node->path, "index", "end"});
        int end = -1;
        if (Tcl_GetIntFromObj(nullptr, last.get(), &end) != TCL_OK) {
            end = -1;
        }
        for (int i = 0; i <= end; ++i) {
            const std::string index = std::to_string(i);
            const std::string type(text_of(result_of(interp, {node->path, "type", index}).get()));
            roles.push_back(type == "separator"     ? ATK_ROLE_SEPARATOR
                            : type == "checkbutton" ? ATK_ROLE_CHECK_MENU_ITEM
                                                    : ATK_ROLE_MENU_ITEM);
            names.emplace_back(
                type == "separator"
                    ? ""
                    : text_of(result_of(interp, {node->path, "entrycget", index, "-label"}).get()));
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto row = std::make_unique<Node>();
        row->kind = Kind::item;
        row->session = node->session;
        row->parent = node;
        row->path = node->path;
        row->index = static_cast<int>(i);
        row->object =
            new_object(node->kind == Kind::menu ? t.menu_item : t.accessible, roles[i], row.get());
        atk_object_set_name(row->object, names[i].c_str());
        atk_object_set_parent(row->object, node->object);
        node->children.push_back(std::move(row));
    }
}

void forget(Session& session, Node* node) {
    for (const auto& child : node->children) {
        forget(session, child.get());
    }
    if (node->window != nullptr) {
        session.by_window.erase(node->window);
        Tk_DeleteEventHandler(node->window, StructureNotifyMask | FocusChangeMask, on_widget_event,
                              node);
        node->window = nullptr;
    }
    for (Node** pointer : {&session.focused, &session.active, &session.described}) {
        if (*pointer == node) {
            *pointer = nullptr;
        }
    }
}

/// Takes a node and what is below it out of the tree; its objects become defunct.
void remove_node(Session& session, Node* node) {
    forget(session, node);
    emit_child_removed(node);
    auto& owner = node->parent != nullptr ? node->parent->children : session.toplevels;
    std::erase_if(owner, [node](const std::unique_ptr<Node>& held) { return held.get() == node; });
}

void add_toplevel(Session& session, Tk_Window window) {
    std::vector<Tk_Window> more{window};
    while (!more.empty()) {
        const Tk_Window next = more.back();
        more.pop_back();
        if (session.by_window.contains(next) || Tk_PathName(next) == nullptr) {
            continue;
        }
        session.toplevels.push_back(make_node(session, nullptr, next, more));
        emit_child_added(nullptr, session.toplevels.back().get());
    }
}

void on_widget_event(void* data, XEvent* event) noexcept {
    Node* node = static_cast<Node*>(data);
    Session& session = *node->session;
    try {
        if (event->type == DestroyNotify) {
            remove_node(session, node);
            return;
        }
        if (event->type == MapNotify || event->type == UnmapNotify || event->type == FocusIn ||
            event->type == FocusOut) {
            session.schedule_sync();
        }
    } catch (...) {
        // Events keep coming; the next one brings the tree up to date.
    }
}

/// What the key's event says in words: the character where it is one, else the key's name
/// ("Return", "BackSpace"), as GTK tells it.
std::string key_string(XKeyEvent& key, KeySym& keysym) {
    char latin1[8] = {};
    const int length = XLookupString(&key, latin1, sizeof latin1 - 1, &keysym, nullptr);
    if (length == 1 && latin1[0] > ' ' && latin1[0] < 0x7f) {
        return std::string(1, latin1[0]);
    }
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? name : "";
}

/// Passes a key press or release to the bridge's key listener, which asks the screen reader:
/// that is how Orca hears typed keys, echoes them and takes its own commands. True when the
/// screen reader took the key for itself.
bool tell_key_listeners(XKeyEvent& key) {
    const auto listeners = layer().key_listeners; // a listener may take itself away
    if (listeners.empty()) {
        return false;
    }
    KeySym keysym = NoSymbol;
    std::string text = key_string(key, keysym);
    AtkKeyEventStruct event{};
    event.type = key.type == KeyPress ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = key.state;
    event.keyval = static_cast<guint>(keysym);
    event.length = static_cast<gint>(text.size());
    event.string = text.data();
    event.keycode = static_cast<guint16>(key.keycode);
    event.timestamp = static_cast<guint32>(key.time);
    bool taken = false;
    for (const auto& [id, listener] : listeners) {
        taken = listener.first(&event, listener.second) != FALSE || taken;
    }
    return taken;
}

/// A toplevel mapped that the layer does not know yet: a box, the History window; and every
/// key, for the screen reader.
int on_any_event(void*, XEvent* event) noexcept {
    if (event->type == KeyPress || event->type == KeyRelease) {
        try {
            return tell_key_listeners(event->xkey) ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
    if (event->type != MapNotify) {
        return 0;
    }
    const Tk_Window window = Tk_IdToWindow(event->xany.display, event->xmap.window);
    if (window == nullptr || !Tk_IsTopLevel(window) || Tk_PathName(window) == nullptr) {
        return 0;
    }
    for (Session* session : layer().sessions) {
        if (session->interp == Tk_Interp(window) && session->built &&
            !session->by_window.contains(window)) {
            session->new_toplevels.emplace_back(Tk_PathName(window));
            session->schedule_sync();
        }
    }
    return 0;
}

void walk(Node* node, const std::function<void(Node*)>& visit) {
    visit(node);
    for (const auto& child : node->children) {
        walk(child.get(), visit);
    }
}

Node* toplevel_of(Node* node) {
    while (node != nullptr && node->parent != nullptr) {
        node = node->parent;
    }
    return node;
}

void set_focus(Session& session, Node* focused) {
    if (focused == session.focused) {
        return;
    }
    Node* const window = toplevel_of(focused);
    if (window != session.active) {
        if (Node* old = session.active; old != nullptr && old->kind == Kind::window) {
            session.active = nullptr;
            atk_object_notify_state_change(old->object, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(old->object, "deactivate");
        }
        session.active = window;
        if (window != nullptr && window->kind == Kind::window) {
            atk_object_notify_state_change(window->object, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(window->object, "activate");
        }
    }
    if (Node* old = session.focused) {
        session.focused = nullptr;
        atk_object_notify_state_change(old->object, ATK_STATE_FOCUSED, FALSE);
    }
    session.focused = focused;
    if (focused != nullptr) {
        atk_object_notify_state_change(focused->object, ATK_STATE_FOCUSED, TRUE);
    }
}

/// The node that has the keyboard: a list's selected row rather than the list.
Node* focus_target(Node* node) {
    if (node != nullptr && (node->kind == Kind::list || node->kind == Kind::menu)) {
        for (const auto& child : node->children) {
            if (child->selected) {
                return child.get();
            }
        }
    }
    return node;
}

void speak(Session& session, std::string_view text);

void sync(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.sync_pending = false;
    try {
        for (const std::string& path : std::exchange(session.new_toplevels, {})) {
            const Tk_Window window =
                Tk_NameToWindow(session.interp, path.c_str(), Tk_MainWindow(session.interp));
            if (window == nullptr) {
                Tcl_ResetResult(session.interp);
                continue;
            }
            add_toplevel(session, window);
        }
        for (const auto& toplevel : session.toplevels) {
            walk(toplevel.get(), [](Node* node) {
                if (node->window == nullptr) {
                    return;
                }
                const bool showing = is_viewable(node->window);
                if (showing != node->showing) {
                    node->showing = showing;
                    atk_object_notify_state_change(node->object, ATK_STATE_VISIBLE, showing);
                    atk_object_notify_state_change(node->object, ATK_STATE_SHOWING, showing);
                }
            });
        }
        const TclObj focus = result_of(session.interp, {"focus"});
        set_focus(session, focus_target(session.node_at(text_of(focus.get()))));
        for (const std::string& text : std::exchange(session.pending_speech, {})) {
            speak(session, text);
        }
    } catch (...) {
        Tcl_ResetResult(session.interp);
    }
}

void run_actions(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.actions_pending = false;
    try {
        while (!session.actions.empty()) {
            const auto [path, entry] = session.actions.front();
            session.actions.pop_front();
            bool done = true;
            if (entry == -1) {
                done = try_run(session.interp, {path, "invoke"});
            } else if (entry >= 0) {
                done = try_run(session.interp, {path, "invoke", std::to_string(entry)});
            } else if (const Node* node = session.node_at(path); node && node->kind == Kind::list) {
                const std::string row = std::to_string(-2 - entry);
                done = try_run(session.interp, {path, "selection", "clear", "0", "end"}) &&
                       try_run(session.interp, {path, "selection", "set", row}) &&
                       try_run(session.interp, {path, "activate", row}) &&
                       try_run(session.interp, {"event", "generate", path, "<<ListboxSelect>>"});
            } else {
                done = try_run(session.interp, {path, "activate", std::to_string(-2 - entry)});
            }
            if (!done) {
                Tcl_BackgroundException(session.interp, TCL_ERROR);
            }
        }
    } catch (...) {
        // Asked for over the bus; nobody waits on the answer.
        session.actions.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// GLib's main context, run from Tcl's event loop.

void on_descriptor(void*, int) noexcept {
    // Waking Tcl is all: the check step sees what GLib has to do.
}

int run_glib(Tcl_Event*, int flags) noexcept {
    if ((flags & TCL_FILE_EVENTS) == 0) {
        return 0;
    }
    Layer& l = layer();
    l.event_queued = false;
    l.dispatching = true;
    GMainContext* context = g_main_context_default();
    // A bounded number of rounds: Tcl's own events must not wait on a busy bus.
    for (int round = 0; round < 16 && g_main_context_iteration(context, FALSE); ++round) {
    }
    l.dispatching = false;
    return 1;
}

std::uint32_t epoll_events(gushort events) {
    std::uint32_t mask = 0;
    mask |= (events & G_IO_IN) != 0 ? EPOLLIN : 0U;
    mask |= (events & G_IO_OUT) != 0 ? EPOLLOUT : 0U;
    mask |= (events & G_IO_PRI) != 0 ? EPOLLPRI : 0U;
    return mask;
}

/// Watches descriptor for events in the layer's own epoll set. GLib closes its descriptors
/// when it likes (a screen reader that goes away closes its connection), and the kernel then
/// drops them from the set by itself; so each is watched anew at every round, and a number
/// GLib has reused for a new connection is added again.
void watch(int epoll, int descriptor, std::uint32_t events) {
    epoll_event wanted{};
    wanted.events = events;
    wanted.data.fd = descriptor;
    if (epoll_ctl(epoll, EPOLL_CTL_MOD, descriptor, &wanted) != 0 && errno == ENOENT) {
        epoll_ctl(epoll, EPOLL_CTL_ADD, descriptor, &wanted);
    }
}

// Tcl waits on one descriptor of the layer's own, an epoll set holding GLib's descriptors: a
// Tcl file handler on a GLib descriptor that GLib then closed would make Tcl 9's epoll notifier
// panic when the handler goes (it looks the closed descriptor up first).
void setup_glib(void*, int flags) noexcept {
    Layer& l = layer();
    if ((flags & TCL_FILE_EVENTS) == 0 || l.dispatching || l.epoll < 0) {
        return;
    }
    GMainContext* context = g_main_context_default();
    gint priority = 0;
    const bool ready = g_main_context_prepare(context, &priority) != FALSE;
    gint timeout = -1;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, l.fds.data(),
                                         static_cast<gint>(l.fds.size()))) >
           static_cast<gint>(l.fds.size())) {
        l.fds.resize(static_cast<std::size_t>(count));
    }
    std::vector<int> wanted;
    for (gint i = 0; i < count; ++i) {
        const GPollFD& poll = l.fds[static_cast<std::size_t>(i)];
        watch(l.epoll, poll.fd, epoll_events(poll.events));
        wanted.push_back(poll.fd);
    }
    std::sort(wanted.begin(), wanted.end());
    for (const int descriptor : l.watched) {
        if (!std::binary_search(wanted.begin(), wanted.end(), descriptor)) {
            // Closed already, most likely, and gone from the set with it.
            epoll_ctl(l.epoll, EPOLL_CTL_DEL, descriptor, nullptr);
        }
    }
    l.watched = std::move(wanted);
    if (ready) {
        timeout = 0;
    }
    if (timeout >= 0) {
        Tcl_Time block{timeout / 1000, (timeout % 1000) * 1000};
        Tcl_SetMaxBlockTime(&block);
    }
}

void check_glib(void*, int flags) noexcept {
    Layer& l = layer();
    if ((flags & TCL_FILE_EVENTS) == 0 || l.dispatching || l.event_queued) {
        return;
    }
    if (g_main_context_pending(g_main_context_default())) {
        auto* event = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
        event->proc = run_glib;
        event->nextPtr = nullptr;
        l.event_queued = true;
        Tcl_QueueEvent(event, TCL_QUEUE_TAIL);
    }
}

AtkObject* get_root() {
    return layer().root;
}
const gchar* toolkit_name() {
    return "Tk";
}
const gchar* toolkit_version() {
    return layer().toolkit_version.c_str();
}

/// Starts the bridge once for the process; false when it cannot run.
bool start_bridge(Tcl_Interp* interp) {
    Layer& l = layer();
    if (l.bridge_up || l.bridge_failed) {
        return l.bridge_up;
    }
    l.toolkit_version = std::string(text_of(result_of(interp, {"package", "provide", "Tk"}).get()));
    const Types& t = types();
    // AtkWindow's signals, on which the bridge listens for window events, exist from here on.
    g_type_class_unref(g_type_class_ref(t.window));
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = get_root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
    util->add_key_event_listener = [](AtkKeySnoopFunc listener, gpointer data) -> guint {
        Layer& keys = layer();
        const guint id = keys.next_key_listener++;
        keys.key_listeners[id] = {listener, data};
        return id;
    };
    util->remove_key_event_listener = [](guint id) { layer().key_listeners.erase(id); };
    l.root = new_object(t.accessible, ATK_ROLE_APPLICATION, nullptr);
    atk_object_set_name(l.root, "Calculator");
    l.has_notification = g_signal_lookup("notification", ATK_TYPE_OBJECT) != 0;
    l.has_announcement = g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0;
    g_main_context_acquire(g_main_context_default());
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        l.bridge_failed = true;
        std::fputs("calculator: no accessibility bus; screen readers will not see the window\n",
                   stderr);
        return false;
    }
    l.epoll = epoll_create1(EPOLL_CLOEXEC);
    if (l.epoll < 0) {
        l.bridge_failed = true;
        std::fputs("calculator: accessibility left off: no epoll set\n", stderr);
        return false;
    }
    Tcl_CreateFileHandler(l.epoll, TCL_READABLE, on_descriptor, nullptr);
    Tcl_CreateEventSource(setup_glib, check_glib, nullptr);
    l.bridge_up = true;
    return true;
}

void build(Session& session) {
    try {
        if (!start_bridge(session.interp) || Tk_MainWindow(session.interp) == nullptr) {
            return;
        }
        session.built = true;
        if (!layer().generic_handler) {
            Tk_CreateGenericHandler(on_any_event, nullptr);
            layer().generic_handler = true;
        }
        add_toplevel(session, Tk_MainWindow(session.interp));
        sync(&session);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "calculator: accessibility left off: %s\n", failure.what());
    } catch (...) {
        std::fputs("calculator: accessibility left off\n", stderr);
    }
}

} // namespace

Node* Session::node_at(std::string_view path) const {
    if (path.empty() || interp == nullptr || Tk_MainWindow(interp) == nullptr) {
        return nullptr;
    }
    const Tk_Window window =
        Tk_NameToWindow(interp, std::string(path).c_str(), Tk_MainWindow(interp));
    if (window == nullptr) {
        Tcl_ResetResult(interp);
        return nullptr;
    }
    const auto found = by_window.find(window);
    return found != by_window.end() ? found->second : nullptr;
}

void Session::schedule_sync() {
    if (!sync_pending) {
        sync_pending = true;
        Tcl_DoWhenIdle(sync, this);
    }
}

namespace {

/// Nothing thrown here may reach the program: it may have a C++ runtime of its own.
template <typename Step> void without_throwing(Step&& step) noexcept {
    try {
        step();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "calculator: accessibility: %s\n", failure.what());
    } catch (...) {
        std::fputs("calculator: accessibility: unknown failure\n", stderr);
    }
}

class AtkLayer final : public AccessibilityLayer {
public:
    explicit AtkLayer(Tcl_Interp* interp);
    ~AtkLayer() override;
    AtkLayer(const AtkLayer&) = delete;
    AtkLayer& operator=(const AtkLayer&) = delete;

    bool join() noexcept override;

    void register_button(const std::string& path, const std::string& spoken_name) noexcept override;
    void register_display(const std::string& path, const TextSource& text) noexcept override;
    void expect_alert(const std::string& title) noexcept override;
    void typed_next(bool typed) noexcept override;
    void display_changed(bool evaluated) noexcept override;
    void list_changed(const std::string& path) noexcept override;
    void announce(std::string_view text) noexcept override;

private:
    std::unique_ptr<Session> session_;
};

AtkLayer::AtkLayer(Tcl_Interp* interp) : session_(std::make_unique<Session>()) {
    session_->interp = interp;
    layer().sessions.push_back(session_.get());
}

bool AtkLayer::join() noexcept {
    build(*session_);
    return session_->built;
}

AtkLayer::~AtkLayer() {
    Session& session = *session_;
    Tcl_CancelIdleCall(sync, &session);
    Tcl_CancelIdleCall(run_actions, &session);
    if (session.clear_description != nullptr) {
        Tcl_DeleteTimerHandler(session.clear_description);
    }
    while (!session.toplevels.empty()) {
        remove_node(session, session.toplevels.back().get());
    }
    std::erase(layer().sessions, &session);
}

void AtkLayer::register_button(const std::string& path, const std::string& spoken_name) noexcept {
    without_throwing([&] { session_->spoken_names[path] = spoken_name; });
}

void AtkLayer::register_display(const std::string& path, const TextSource& text) noexcept {
    without_throwing([&] {
        session_->display_path = path;
        session_->display_text = text;
    });
}

void AtkLayer::expect_alert(const std::string& title) noexcept {
    if (session_->built) {
        without_throwing([&] { session_->expected_alert = title; });
    }
}

void AtkLayer::typed_next(bool typed) noexcept {
    session_->typed = typed;
}

void tell_display_changed(Session& session, bool evaluated) {
    const bool typed = std::exchange(session.typed, false);
    if (!session.built) {
        return;
    }
    Node* display = session.display();
    if (display == nullptr) {
        return;
    }
    const std::string text(readable_end(session.display_text()));
    const bool changed = text != display->text;
    if (changed) {
        const std::string old = std::exchange(display->text, text);
        const auto length = [](const std::string& s) {
            return static_cast<gint>(g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size())));
        };
        g_signal_emit_by_name(display->object, "text-remove", 0, length(old), old.c_str());
        g_signal_emit_by_name(display->object, "text-insert", 0, length(text), text.c_str());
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
    if (node->kind == Kind::list) {
        const bool same_rows = [&] {
            const TclObj size = result_of(session.interp, {path, "size"});
            return text_of(size.get()) == std::to_string(node->children.size());
        }();
        if (!same_rows) {
            while (!node->children.empty()) {
                Node* last = node->children.back().get();
                if (session.focused == last) {
                    session.focused = nullptr;
                }
                emit_child_removed(last);
                node->children.pop_back();
            }
            add_rows(node);
            for (const auto& row : node->children) {
                emit_child_added(node, row.get());
            }
        }
    }
    const std::vector<int> selected = selected_rows(node);
    Node* chosen = nullptr;
    for (const auto& row : node->children) {
        const bool now = std::find(selected.begin(), selected.end(), row->index) != selected.end();
        if (now) {
            chosen = row.get();
        }
        if (now != row->selected) {
            row->selected = now;
            atk_object_notify_state_change(row->object, ATK_STATE_SELECTED, now);
        }
    }
    g_signal_emit_by_name(node->object, "selection-changed");
    // Only where the keyboard is: a new entry listed after "=" is not read over the result.
    if (Node* focused = session.focused;
        chosen != nullptr && focused != nullptr && (focused == node || focused->parent == node)) {
        set_focus(session, chosen);
        speak(session, atk_object_get_name(chosen->object));
    }
}

void speak(Session& session, std::string_view text) {
    Layer& l = layer();
    if (!session.built) {
        return;
    }
    const std::string spoken(text);
    AtkObject* source = session.focused != nullptr     ? session.focused->object
                        : session.display() != nullptr ? session.display()->object
                                                       : nullptr;
    if (source == nullptr) {
        return;
    }
    // One way per system, chosen by what ATK has: Orca speaks the notification or the
    // announcement where it knows them; Orca 43 only a description change of the focused
    // object, and both at once would be spoken twice.
    if (l.has_notification) {
        constexpr gint POLITE = 1; // ATK_LIVE_POLITE, which older headers do not name
        g_signal_emit_by_name(source, "notification", spoken.c_str(), POLITE);
        return;
    }
    if (l.has_announcement) {
        g_signal_emit_by_name(source, "announcement", spoken.c_str());
    }
    if (session.described != nullptr && session.described->object != source) {
        atk_object_set_description(session.described->object, "");
    }
    // Set anew even when equal, so that a result that did not change is heard again.
    atk_object_set_description(source, "");
    atk_object_set_description(source, spoken.c_str());
    session.described = session.focused != nullptr ? session.focused : session.display();
    if (session.clear_description != nullptr) {
        Tcl_DeleteTimerHandler(session.clear_description);
    }
    // Cleared after a moment, so that the key is not read later with a stale description.
    session.clear_description = Tcl_CreateTimerHandler(
        1500,
        [](void* data) noexcept {
            auto& s = *static_cast<Session*>(data);
            s.clear_description = nullptr;
            if (s.described != nullptr) {
                atk_object_set_description(s.described->object, "");
                s.described = nullptr;
            }
        },
        &session);
}

void AtkLayer::display_changed(bool evaluated) noexcept {
    without_throwing([&] { tell_display_changed(*session_, evaluated); });
}

void AtkLayer::list_changed(const std::string& path) noexcept {
    without_throwing([&] { tell_list_changed(*session_, path); });
}

// What the window asks to be said goes with the focus change that usually comes with it (a
// question's button): Orca 43 hears it only as the description of the object then focused.
void AtkLayer::announce(std::string_view text) noexcept {
    without_throwing([&] {
        if (session_->built) {
            session_->pending_speech.emplace_back(text);
            session_->schedule_sync();
        }
    });
}

} // namespace

} // namespace calc

// Looked up by the name OPEN_ACCESSIBILITY_LAYER holds.
extern "C" __attribute__((visibility("default"))) calc::AccessibilityLayer*
calc_open_accessibility_layer(Tcl_Interp* interp) noexcept {
    try {
        return new calc::AtkLayer(interp);
    } catch (...) {
        return nullptr;
    }
}
