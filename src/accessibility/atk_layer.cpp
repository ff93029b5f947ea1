// The screen-reader module: ATK objects over Tk widgets, exported by the ATK bridge. It is
// loaded once the desktop says assistive technology is on, and its one entry hands the program
// a layer for one interpreter's windows. What arrives over D-Bus is carried out from Tcl's idle
// queue, never inside GLib's dispatch.
#include "accessibility/accessibility_layer.hpp"
#include "accessibility/atk_actions.hpp"
#include "accessibility/atk_bridge.hpp"
#include "accessibility/atk_changes.hpp"
#include "accessibility/atk_node.hpp"
#include "accessibility/atk_tree.hpp"
#include "tk/tcl_glue.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace calc {
namespace atk {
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

void build(Session& session) {
    try {
        if (!start_bridge(session.interp) || Tk_MainWindow(session.interp) == nullptr) {
            return;
        }
        session.built = true;
        watch_every_event();
        add_toplevel(session, Tk_MainWindow(session.interp));
        sync(&session);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "calculator: accessibility left off: %s\n", failure.what());
    } catch (...) {
        std::fputs("calculator: accessibility left off\n", stderr);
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
    /// The selection-moved command the tree binds to lists and menus.
    std::unique_ptr<CommandSet> commands_;
};

int selection_moved_cmd(void* data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    return guarded(interp, objc, objv, 1, "path", [&] {
        static_cast<AtkLayer*>(data)->list_changed(std::string(text_of(objv[1])));
    });
}

constexpr Command COMMANDS[] = {
    {SELECTION_MOVED_COMMAND, selection_moved_cmd},
};

AtkLayer::AtkLayer(Tcl_Interp* interp)
    : session_(std::make_unique<Session>()),
      commands_(std::make_unique<CommandSet>(interp, COMMANDS, this)) {
    session_->interp = interp;
    application().sessions.push_back(session_.get());
}

/// The bridge registers the program with the desktop's registry only after it has started, and
/// a screen reader drops what it hears of a window before it knows the program: a window that
/// had the keyboard when the layer joined would stay silent until the focus moved. Told again
/// once the registry has answered, as GTK tells it when its bridge comes up.
constexpr int FOCUS_REPORT_DELAY_MS = 300;

void report_focus_later(void* data) noexcept {
    auto& session = *static_cast<Session*>(data);
    session.focus_report = nullptr;
    try {
        report_focus(session);
    } catch (...) {
        // Nobody waits on it; the next focus change tells it all the same.
    }
}

bool AtkLayer::join() noexcept {
    build(*session_);
    if (session_->built) {
        session_->focus_report =
            Tcl_CreateTimerHandler(FOCUS_REPORT_DELAY_MS, report_focus_later, session_.get());
    }
    return session_->built;
}

AtkLayer::~AtkLayer() {
    Session& session = *session_;
    Tcl_CancelIdleCall(sync, &session);
    Tcl_CancelIdleCall(run_actions, &session);
    if (session.clear_description != nullptr) {
        Tcl_DeleteTimerHandler(session.clear_description);
    }
    for (Tcl_TimerToken timer : {session.focus_report, session.focus_settle}) {
        if (timer != nullptr) {
            Tcl_DeleteTimerHandler(timer);
        }
    }
    while (!session.toplevels.empty()) {
        remove_node(session, session.toplevels.back().get());
    }
    std::erase(application().sessions, &session);
}

void AtkLayer::register_button(const std::string& path, const std::string& spoken_name) noexcept {
    without_throwing([&] {
        session_->spoken_names[path] = spoken_name;
        // A button named anew, as the panel's button when its text changes: ATK tells the
        // screen reader, which says the new name of a focused button.
        if (Node* node = session_->node_at(path); node != nullptr && node->kind == Kind::button) {
            atk_object_set_name(node->object, spoken_name.c_str());
        }
    });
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
            schedule_sync(*session_);
        }
    });
}

} // namespace
} // namespace atk
} // namespace calc

// Looked up by the name OPEN_ACCESSIBILITY_LAYER holds.
extern "C" __attribute__((visibility("default"))) calc::AccessibilityLayer*
calc_open_accessibility_layer(Tcl_Interp* interp) noexcept {
    try {
        return new calc::atk::AtkLayer(interp);
    } catch (...) {
        return nullptr;
    }
}
