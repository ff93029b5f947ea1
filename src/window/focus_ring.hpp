// The ring that shows which key has the keyboard focus, for a user who works the window by
// Tab and Space. Nothing shows while no key has the focus: the window at rest looks as it
// would without the ring.
#pragma once

#include "tk/screen_scale.hpp"
#include "tk/tcl_glue.hpp"

#include <map>
#include <string>

namespace calc {

class FocusRing {
public:
    /// The ring's colour: white against the dark window, bright beside every key colour.
    static constexpr std::string_view COLOR{"white"};
    /// The ring's width in pixels at 96 dpi, times the scale.
    static constexpr int WIDTH_AT_96_DPI = 2;

    FocusRing(Tcl_Interp* interp, const ScreenScale& scale);
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;

    /// Gives the button at path the ring while it has the focus, and lets Return press it then,
    /// as Space does. The keypad's Enter evaluates wherever the focus is.
    void add(const std::string& path);

    /// Draws the ring around the button at path.
    void show(const std::string& path);
    /// Takes the ring away again.
    void hide(const std::string& path);
    /// The button that shows the ring now, or null.
    const std::string* holder() const noexcept { return holder_.empty() ? nullptr : &holder_; }

private:
    /// How a button looks at rest: the width of its highlight ring and its inner padding.
    struct RestLook {
        int thickness;
        int padx;
        int pady;
    };

    int pixels_of(const std::string& path, const char* option) const;

    Tcl_Interp* interp_;
    ScreenScale scale_;
    CommandSet commands_;
    std::map<std::string, RestLook> at_rest_;
    std::string holder_;
};

} // namespace calc
