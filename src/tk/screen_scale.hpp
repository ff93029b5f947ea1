// How big the window is drawn on a given desktop: one factor for every pixel size, taken
// from the resolution the desktop draws its fonts at. Xlib only, no toolkit.
#pragma once

#include <optional>
#include <string>

struct _XDisplay;

namespace calc {

/// The resolution fonts are drawn at, and the factor that the window's sizes follow.
struct ScreenScale {
    /// Dots per inch at which the font library draws a point.
    double font_dpi = 96.0;
    /// True when font_dpi is the desktop's Xft.dpi rather than the X server's resolution.
    bool from_resources = false;
    /// What every size given in pixels at 96 dpi is multiplied by: at least 1, in quarters.
    double factor = 1.0;

    /// A size in pixels at 96 dpi, on this screen.
    int pixels(int at_96_dpi) const;
    /// The same as a Tk distance, such as "16".
    std::string pixels_text(int at_96_dpi) const;
    /// A window size in pixels at 96 dpi as Tk's "wm geometry" takes it, such as "640x1000".
    std::string geometry(int width, int height) const;
};

/// The Xft.dpi resource of an X resource string (the root window's RESOURCE_MANAGER), if
/// it holds a positive number.
std::optional<double> xft_dpi(const char* resources);

/// Tk's scaling percentage for a resolution: the nearest multiple of 25 of its share of
/// 96 dpi, at least 25.
int scaling_percent(double dpi);

/// The scale on a desktop whose fonts are drawn at xft_dpi when it sets one, and otherwise
/// at the X server's resolution.
ScreenScale screen_scale(std::optional<double> xft_dpi, double server_dpi);

/// The scale of a screen of an open X display, from its resources and its size in millimetres.
ScreenScale read_screen_scale(_XDisplay* display, int screen);

} // namespace calc
