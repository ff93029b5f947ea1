#include "accessibility/atk_bridge.hpp"

#include "accessibility/atk_node.hpp"
#include "accessibility/atk_object_types.hpp"
#include "accessibility/atk_speech.hpp"
#include "accessibility/atk_tree.hpp"
#include "accessibility/glib_in_tcl.hpp"
#include "i18n/translation.hpp"
#include "tk/tcl_glue.hpp"

#include <X11/Xutil.h>
#include <atk-bridge.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace calc::atk {
namespace {

struct Bridge {
    bool up = false;
    bool failed = false;
    bool generic_handler = false;
    std::string toolkit_version;
    /// The bridge's key listener, by the number ATK handed out for it.
    std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> key_listeners;
    guint next_key_listener = 1;
};

Bridge& bridge() {
    static Bridge the_bridge;
    return the_bridge;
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
    const auto listeners = bridge().key_listeners; // a listener may take itself away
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
    for (Session* session : application().sessions) {
        if (session->interp == Tk_Interp(window) && session->built &&
            !session->by_window.contains(window)) {
            session->new_toplevels.emplace_back(Tk_PathName(window));
            schedule_sync(*session);
        }
    }
    return 0;
}

AtkObject* get_root() {
    return application().object;
}
const gchar* toolkit_name() {
    return "Tk";
}
const gchar* toolkit_version() {
    return bridge().toolkit_version.c_str();
}

guint add_key_event_listener(AtkKeySnoopFunc listener, gpointer data) {
    Bridge& keys = bridge();
    const guint id = keys.next_key_listener++;
    keys.key_listeners[id] = {listener, data};
    return id;
}

void remove_key_event_listener(guint id) {
    bridge().key_listeners.erase(id);
}

} // namespace

bool start_bridge(Tcl_Interp* interp) {
    Bridge& b = bridge();
    if (b.up || b.failed) {
        return b.up;
    }
    b.toolkit_version = std::string(text_of(result_of(interp, {"package", "provide", "Tk"}).get()));
    const Types& t = types();
    // AtkWindow's signals, on which the bridge listens for window events, exist from here on.
    g_type_class_unref(g_type_class_ref(t.window));
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = get_root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
    util->add_key_event_listener = add_key_event_listener;
    util->remove_key_event_listener = remove_key_event_listener;
    AtkObject* root = new_object(t.accessible, ATK_ROLE_APPLICATION, nullptr);
    application().object = root;
    atk_object_set_name(root, _("Calculator"));
    find_announcing_signals();
    g_main_context_acquire(g_main_context_default());
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        b.failed = true;
        std::fputs("calculator: no accessibility bus; screen readers will not see the window\n",
                   stderr);
        return false;
    }
    if (!run_glib_in_tcl()) {
        b.failed = true;
        std::fputs("calculator: accessibility left off: no epoll set\n", stderr);
        return false;
    }
    b.up = true;
    return true;
}

void watch_every_event() {
    Bridge& b = bridge();
    if (!b.generic_handler) {
        Tk_CreateGenericHandler(on_any_event, nullptr);
        b.generic_handler = true;
    }
}

} // namespace calc::atk
