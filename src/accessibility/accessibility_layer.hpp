// What the program and its two accessibility modules say to each other. The status module asks
// the desktop whether assistive technology is on; it is loaded after the window is drawn, where
// a session bus exists. The screen-reader module holds the ATK objects and the bridge; it is
// loaded only once the answer is yes. So a calculator with no screen reader loads no ATK,
// AT-SPI or GLib, and D-Bus only after it is drawn.
//
// Both sides are built together by the same compiler: the interface is a C++ class, looked up
// by one unmangled name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct Tcl_Interp;

namespace calc {

class AccessibilityLayer {
public:
    /// Where the display's whole text is read: the text itself, not a copy.
    using TextSource = std::function<std::string_view()>;

    virtual ~AccessibilityLayer() = default;

    /// Joins the accessibility tree, with the names registered so far; false when the bridge
    /// cannot start.
    virtual bool join() noexcept = 0;

    // Each as Accessibility's of the same name. None throws: the module may have a C++ runtime
    // of its own, and an exception cannot pass from one runtime to the other.
    virtual void register_button(const std::string& path,
                                 const std::string& spoken_name) noexcept = 0;
    virtual void register_display(const std::string& path, const TextSource& text) noexcept = 0;
    virtual void expect_alert(const std::string& title) noexcept = 0;
    virtual void typed_next(bool typed) noexcept = 0;
    virtual void display_changed(bool evaluated) noexcept = 0;
    virtual void list_changed(const std::string& path) noexcept = 0;
    virtual void announce(std::string_view text) noexcept = 0;
};

/// The screen-reader module's one entry: a layer for the main window of interp, which has not
/// joined the tree yet; null when it cannot be made.
using OpenAccessibilityLayer = AccessibilityLayer* (*)(Tcl_Interp* interp) noexcept;
inline constexpr char OPEN_ACCESSIBILITY_LAYER[] = "calc_open_accessibility_layer";

/// While one lives, the desktop's switch is followed; deleting it stops that.
class AssistiveTechnologyWatch {
public:
    virtual ~AssistiveTechnologyWatch() = default;
};

/// The status module's one entry: calls on_enabled(data) once, from Tcl's idle queue, as soon
/// as the desktop says assistive technology is on, be it now or later. Null when the session
/// bus cannot be reached.
using WatchAssistiveTechnology = AssistiveTechnologyWatch* (*)(void (*on_enabled)(void* data),
                                                               void* data) noexcept;
inline constexpr char WATCH_ASSISTIVE_TECHNOLOGY[] = "calc_watch_assistive_technology";

/// The modules' file names, looked for beside the program first (a build tree), then where they
/// are installed.
inline constexpr char ACCESSIBILITY_MODULE_FILE[] = "calculator-accessibility.so";
inline constexpr char STATUS_MODULE_FILE[] = "calculator-accessibility-status.so";

} // namespace calc
