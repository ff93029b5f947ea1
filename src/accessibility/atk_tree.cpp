#include "accessibility/atk_tree.hpp"

#include "accessibility/atk_object_types.hpp"
#include "accessibility/atk_speech.hpp"
#include "accessibility/spoken_text.hpp"
#include "tk/tcl_glue.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace calc::atk {
namespace {

constexpr unsigned long WATCHED_EVENTS = StructureNotifyMask | FocusChangeMask;

void on_widget_event(void* data, XEvent* event) noexcept;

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

std::string text_option(Tcl_Interp* interp, const std::string& path, const char* option) {
    if (!try_run(interp, {path, "cget", option})) {
        Tcl_ResetResult(interp);
        return {};
    }
    return std::string(text_of(Tcl_GetObjResult(interp)));
}

void emit_child_added(Node* parent, Node* child) {
    AtkObject* parent_object = parent != nullptr ? parent->object : application().object;
    g_signal_emit_by_name(parent_object, "children-changed::add", index_in_parent(child),
                          child->object);
}

void emit_child_removed(Node* child) {
    AtkObject* parent_object =
        child->parent != nullptr ? child->parent->object : application().object;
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
            // A History line is heard as the display is: marks and exponents as words.
            names.push_back(spoken_text(text_of(items[i])));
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

std::string selection_moved_script() {
    return std::string("+") + SELECTION_MOVED_COMMAND + " %W";
}

/// The node of window with what is below it; the toplevels found below it go to toplevels.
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
        // A popup menu is a window of its own, as in GTK: a screen reader keeps a focused entry
        // only inside a window, and hears each entry once.
        node->object = new_object(t.selectable, ATK_ROLE_WINDOW, node.get());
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
        node->text = session.readable_display_text();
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
        run(interp, {"bind", node->path, "<<ListboxSelect>>", selection_moved_script()});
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
        atk_object_set_parent(node->object, application().object);
    }
    session.by_window[window] = node.get();
    Tk_CreateEventHandler(window, WATCHED_EVENTS, on_widget_event, node.get());
    if (node->kind == Kind::menu) {
        run(interp, {"bind", node->path, "<<MenuSelect>>", selection_moved_script()});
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

void forget(Session& session, Node* node) {
    for (const auto& child : node->children) {
        forget(session, child.get());
    }
    if (node->window != nullptr) {
        session.by_window.erase(node->window);
        Tk_DeleteEventHandler(node->window, WATCHED_EVENTS, on_widget_event, node);
        node->window = nullptr;
    }
    for (Node** pointer : {&session.focused, &session.active, &session.described}) {
        if (*pointer == node) {
            *pointer = nullptr;
        }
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
            schedule_sync(session);
        }
    } catch (...) {
        // Events keep coming; the next one brings the tree up to date.
    }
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

/// The node that has the keyboard: a list's selected row rather than the list, and the
/// display when the calculator window itself has it (no key focused). A window is never the
/// focus for the screen reader: Orca 48 then takes the first key focused after a Tab for its
/// own and stays silent, and "where am I" would read only the window's title. A GTK window
/// likewise always has a focused widget.
Node* focus_target(const Session& session, Node* node) {
    if (node != nullptr && node->kind == Kind::window) {
        if (Node* display = session.display(); display != nullptr && toplevel_of(display) == node) {
            return display;
        }
    }
    if (node != nullptr && (node->kind == Kind::list || node->kind == Kind::menu)) {
        for (const auto& child : node->children) {
            if (child->selected) {
                return child.get();
            }
        }
    }
    return node;
}

void add_new_toplevels(Session& session) {
    for (const std::string& path : std::exchange(session.new_toplevels, {})) {
        const Tk_Window window =
            Tk_NameToWindow(session.interp, path.c_str(), Tk_MainWindow(session.interp));
        if (window == nullptr) {
            Tcl_ResetResult(session.interp);
            continue;
        }
        add_toplevel(session, window);
    }
}

void follow_showing(Session& session) {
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
}

} // namespace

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

void remove_node(Session& session, Node* node) {
    forget(session, node);
    emit_child_removed(node);
    auto& owner = node->parent != nullptr ? node->parent->children : session.toplevels;
    std::erase_if(owner, [node](const std::unique_ptr<Node>& held) { return held.get() == node; });
}

void refill_rows(Session& session, Node* list) {
    while (!list->children.empty()) {
        Node* last = list->children.back().get();
        if (session.focused == last) {
            session.focused = nullptr;
        }
        emit_child_removed(last);
        list->children.pop_back();
    }
    add_rows(list);
    for (const auto& row : list->children) {
        emit_child_added(list, row.get());
    }
}

Node* mirror_selection(Node* node) {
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
    return chosen;
}

void set_focus(Session& session, Node* focused) {
    if (focused == session.focused) {
        return;
    }
    Node* const window = toplevel_of(focused);
    // A popup menu takes the keyboard without taking it from its window, which stays active.
    const bool popup = window != nullptr && window->kind == Kind::menu;
    if (window != session.active && !popup) {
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

/// How long a focus that moves to another window waits before it is told. Orca 48 reads keys
/// from the X server itself: the key that closed a box or a menu often reaches it after the
/// focus has come back, and then it takes the focused object for its own without a word.
/// Told after the key, the object is read as it takes the focus. Orca 43 hears keys through
/// the program and is not affected.
constexpr int FOCUS_SETTLE_MS = 150;

void settled_sync(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.focus_settle = nullptr;
    session.focus_settled = true;
    sync(data);
}

/// True when the focus told now would leave one window for another: it is told a moment later.
bool waits_to_settle(Session& session, Node* target) {
    if (session.focus_settle != nullptr) {
        return true;
    }
    if (std::exchange(session.focus_settled, false)) {
        return false;
    }
    // From nowhere (a box that closed and took its focused key with it) or from another window.
    if (target == nullptr || target == session.focused ||
        (session.focused != nullptr && toplevel_of(target) == toplevel_of(session.focused))) {
        return false;
    }
    session.focus_settle = Tcl_CreateTimerHandler(FOCUS_SETTLE_MS, settled_sync, &session);
    return true;
}

void sync(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.sync_pending = false;
    try {
        add_new_toplevels(session);
        follow_showing(session);
        const TclObj focus = result_of(session.interp, {"focus"});
        Node* const target = focus_target(session, session.node_at(text_of(focus.get())));
        if (waits_to_settle(session, target)) {
            return;
        }
        const std::vector<std::string> speech = std::exchange(session.pending_speech, {});
        if (target != nullptr && target != session.focused) {
            // Put on the object about to take the keyboard: Orca 43, which hears only its
            // description, then reads it once with the object, not a second time as a change.
            // The display taking the focus is read by its name, which is what it would say.
            for (const std::string& text : speech) {
                if (target->kind == Kind::display && text == atk_object_get_name(target->object)) {
                    continue;
                }
                speak(session, text, target);
            }
            set_focus(session, target);
        } else {
            set_focus(session, target);
            for (const std::string& text : speech) {
                speak(session, text);
            }
        }
    } catch (...) {
        Tcl_ResetResult(session.interp);
    }
}

void report_focus(Session& session) {
    if (Node* window = session.active; window != nullptr && window->kind == Kind::window) {
        atk_object_notify_state_change(window->object, ATK_STATE_ACTIVE, TRUE);
        g_signal_emit_by_name(window->object, "activate");
    }
    if (Node* focused = session.focused) {
        atk_object_notify_state_change(focused->object, ATK_STATE_FOCUSED, TRUE);
    }
}

void schedule_sync(Session& session) {
    if (!session.sync_pending) {
        session.sync_pending = true;
        Tcl_DoWhenIdle(sync, &session);
    }
}

} // namespace calc::atk
