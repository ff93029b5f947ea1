// The program's side of the screen-reader layer: it decides whether the layer may run, asks the
// desktop through the status module once the window has been drawn, loads the screen-reader
// module when the answer is yes, and hands it what the window registered. Until then, and
// where a module cannot load, every call costs a test.
#include "accessibility/accessibility.hpp"

#include "accessibility/accessibility_layer.hpp"
#include "tk/tcl_glue.hpp"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <tk.h>
#include <utility>
#include <vector>

#ifndef CALC_ACCESSIBILITY_MODULE_DIR
#define CALC_ACCESSIBILITY_MODULE_DIR ""
#endif

namespace calc {

struct Accessibility::Session {
    Tcl_Interp* interp = nullptr;
    std::vector<std::pair<std::string, std::string>> buttons;
    std::string display_path;
    TextSource display_text;
    Tcl_TimerToken watch_timer = nullptr;
    bool mapped = false;
    std::unique_ptr<AssistiveTechnologyWatch> watch;
    bool load_pending = false;
    /// Its module is never unloaded: GLib cannot forget the object types it registered.
    std::unique_ptr<AccessibilityLayer> layer;
};

namespace {

constexpr char SESSION_KEY[] = "calc::accessibility";

/// The desktop is asked a moment after the first map, so that the window is drawn first: the
/// libraries take some milliseconds to load, and the bridge 50 to 160 ms to start.
constexpr int WATCH_DELAY_MS = 50;

bool turned_off_by_user() {
    const char* off = std::getenv("NO_AT_BRIDGE");
    return off != nullptr && std::string_view(off) == "1";
}

bool has_session_bus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

/// Tk 9.1 and later may bring accessibility of their own; Debian builds it without ATK.
bool tk_has_own_accessibility(Tcl_Interp* interp) {
    const TclObj version = result_of(interp, {"package", "provide", "Tk"});
    if (!try_run(interp, {"package", "vsatisfies", version, "9.1-"}) ||
        text_of(Tcl_GetObjResult(interp)) != "1") {
        Tcl_ResetResult(interp);
        return false;
    }
    if (!try_run(interp, {"::tk::build-info"})) {
        Tcl_ResetResult(interp);
        return false;
    }
    const bool own = text_of(Tcl_GetObjResult(interp)).find("no-atk") == std::string_view::npos;
    Tcl_ResetResult(interp);
    return own;
}

/// Beside the program in a build tree; where it is installed otherwise.
std::vector<std::filesystem::path> module_candidates(const char* file) {
    std::vector<std::filesystem::path> candidates;
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        candidates.push_back(program.parent_path() / file);
    }
    if (const std::string_view installed = CALC_ACCESSIBILITY_MODULE_DIR; !installed.empty()) {
        candidates.push_back(std::filesystem::path(installed) / file);
    }
    return candidates;
}

/// The function named entry in the module file; null, with a line on standard error where the
/// module is there but unfit, and silently where the program was built or installed without.
void* module_entry(const char* file, const char* entry) {
    for (const std::filesystem::path& candidate : module_candidates(file)) {
        std::error_code ignored;
        if (!std::filesystem::exists(candidate, ignored)) {
            continue;
        }
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module == nullptr) {
            std::fprintf(stderr, "calculator: screen readers will not see the window: %s\n",
                         dlerror());
            return nullptr;
        }
        if (void* found = dlsym(module, entry)) {
            return found;
        }
        std::fprintf(stderr, "calculator: %s is not the calculator's module\n", candidate.c_str());
        return nullptr;
    }
    return nullptr;
}

void report_failure(const char* what) noexcept {
    std::fprintf(stderr, "calculator: accessibility left off: %s\n", what);
}

Accessibility::LayerFactory& layer_factory() {
    static Accessibility::LayerFactory factory;
    return factory;
}

/// Hands layer what the window registered so far and joins the tree with it.
void adopt(Accessibility::Session& session, std::unique_ptr<AccessibilityLayer> layer) {
    session.layer = std::move(layer);
    if (!session.layer) {
        return;
    }
    for (const auto& [path, name] : std::exchange(session.buttons, {})) {
        session.layer->register_button(path, name);
    }
    if (session.display_text) {
        session.layer->register_display(session.display_path, session.display_text);
    }
    if (!session.layer->join()) {
        session.layer.reset();
    }
}

void load_layer(void* data) noexcept {
    auto& session = *static_cast<Accessibility::Session*>(data);
    session.load_pending = false;
    session.watch.reset();
    try {
        const auto open = reinterpret_cast<OpenAccessibilityLayer>(
            module_entry(ACCESSIBILITY_MODULE_FILE, OPEN_ACCESSIBILITY_LAYER));
        if (open == nullptr || Tk_MainWindow(session.interp) == nullptr) {
            return;
        }
        adopt(session, std::unique_ptr<AccessibilityLayer>(open(session.interp)));
    } catch (const std::exception& failure) {
        report_failure(failure.what());
    } catch (...) {
        report_failure("unknown failure");
    }
}

/// Called by the status module from the idle queue; the layer loads from the next idle round,
/// once the watch that called is no longer running.
void on_assistive_technology(void* data) noexcept {
    auto& session = *static_cast<Accessibility::Session*>(data);
    if (!session.load_pending && !session.layer) {
        session.load_pending = true;
        Tcl_DoWhenIdle(load_layer, data);
    }
}

void watch_desktop(void* data) noexcept {
    auto& session = *static_cast<Accessibility::Session*>(data);
    session.watch_timer = nullptr;
    if (session.layer) {
        return; // a layer made for a test, not by the desktop's answer
    }
    const auto watch = reinterpret_cast<WatchAssistiveTechnology>(
        module_entry(STATUS_MODULE_FILE, WATCH_ASSISTIVE_TECHNOLOGY));
    if (watch != nullptr) {
        session.watch.reset(watch(on_assistive_technology, data));
    }
}

void on_first_map(void* data, XEvent* event) noexcept {
    auto& session = *static_cast<Accessibility::Session*>(data);
    if (event->type != MapNotify || session.mapped) {
        return;
    }
    session.mapped = true;
    Tk_DeleteEventHandler(Tk_MainWindow(session.interp), StructureNotifyMask, on_first_map, data);
    session.watch_timer = Tcl_CreateTimerHandler(WATCH_DELAY_MS, watch_desktop, data);
}

} // namespace

std::unique_ptr<Accessibility> Accessibility::start(Tcl_Interp* interp) {
    if (const LayerFactory& factory = layer_factory()) {
        std::unique_ptr<Accessibility> accessibility(new Accessibility(interp));
        adopt(*accessibility->session_, factory(interp));
        return accessibility;
    }
    if (turned_off_by_user() || !has_session_bus() || tk_has_own_accessibility(interp)) {
        return nullptr;
    }
    return std::unique_ptr<Accessibility>(new Accessibility(interp));
}

void Accessibility::use_layer_factory(LayerFactory factory) {
    layer_factory() = std::move(factory);
}

Accessibility* Accessibility::of(Tcl_Interp* interp) {
    return static_cast<Accessibility*>(Tcl_GetAssocData(interp, SESSION_KEY, nullptr));
}

Accessibility::Accessibility(Tcl_Interp* interp) : session_(std::make_unique<Session>()) {
    session_->interp = interp;
    Tcl_SetAssocData(interp, SESSION_KEY, nullptr, this);
    Tk_CreateEventHandler(Tk_MainWindow(interp), StructureNotifyMask, on_first_map, session_.get());
}

Accessibility::~Accessibility() {
    Session& session = *session_;
    if (session.watch_timer != nullptr) {
        Tcl_DeleteTimerHandler(session.watch_timer);
    }
    if (session.load_pending) {
        Tcl_CancelIdleCall(load_layer, &session);
    }
    if (!session.mapped && Tk_MainWindow(session.interp) != nullptr) {
        Tk_DeleteEventHandler(Tk_MainWindow(session.interp), StructureNotifyMask, on_first_map,
                              &session);
    }
    session.watch.reset();
    session.layer.reset();
    Tcl_DeleteAssocData(session.interp, SESSION_KEY);
}

void Accessibility::register_button(const std::string& path, std::string spoken_name) {
    if (session_->layer) {
        session_->layer->register_button(path, spoken_name);
    } else {
        session_->buttons.emplace_back(path, std::move(spoken_name));
    }
}

void Accessibility::register_display(const std::string& path, TextSource text) {
    session_->display_path = path;
    session_->display_text = std::move(text);
    if (session_->layer) {
        session_->layer->register_display(session_->display_path, session_->display_text);
    }
}

void Accessibility::expect_alert(const std::string& title) {
    if (session_->layer) {
        session_->layer->expect_alert(title);
    }
}

bool Accessibility::joined() const noexcept {
    return session_->layer != nullptr;
}

void Accessibility::typed_next(bool typed) {
    if (session_->layer) {
        session_->layer->typed_next(typed);
    }
}

void Accessibility::display_changed(bool evaluated) {
    if (session_->layer) {
        session_->layer->display_changed(evaluated);
    }
}

void Accessibility::list_changed(const std::string& path) {
    if (session_->layer) {
        session_->layer->list_changed(path);
    }
}

void Accessibility::announce(std::string_view text) {
    if (session_->layer) {
        session_->layer->announce(text);
    }
}

} // namespace calc
