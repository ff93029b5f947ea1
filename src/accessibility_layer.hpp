// What the program and its screen-reader module say to each other. The module holds the ATK
// objects and the bridge; it is loaded only after the window is drawn and only where a session
// bus exists, so that ATK, AT-SPI, D-Bus and GLib are not loaded into every calculator.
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

/// The module's one entry: a layer for the main window of interp, which joins the
/// accessibility tree as soon as the desktop says assistive technology is on; null when it
/// cannot run at all.
using OpenAccessibilityLayer = AccessibilityLayer* (*)(Tcl_Interp* interp) noexcept;
inline constexpr char OPEN_ACCESSIBILITY_LAYER[] = "calc_open_accessibility_layer";

/// The module's file name, looked for beside the program first (a build tree), then where it is
/// installed.
inline constexpr char ACCESSIBILITY_MODULE_FILE[] = "calculator-accessibility.so";

} // namespace calc
