#include "tk/screen_scale.hpp"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace calc {

int ScreenScale::pixels(int at_96_dpi) const {
    return static_cast<int>(std::lround(at_96_dpi * factor));
}

std::string ScreenScale::pixels_text(int at_96_dpi) const {
    return std::to_string(pixels(at_96_dpi));
}

std::string ScreenScale::geometry(int width, int height) const {
    return pixels_text(width) + "x" + pixels_text(height);
}

std::optional<double> xft_dpi(const char* resources) {
    if (resources == nullptr) {
        return std::nullopt;
    }
    XrmInitialize();
    const XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) {
        return std::nullopt;
    }
    std::optional<double> dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
        value.addr != nullptr && type != nullptr && std::strcmp(type, "String") == 0) {
        char* end = nullptr;
        const double number = std::strtod(value.addr, &end);
        if (end != value.addr && std::isfinite(number) && number > 0) {
            dpi = number;
        }
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int scaling_percent(double dpi) {
    // Tk's own rounding (::tk::ScalingPct): the first multiple of 25 that pct is below
    // half a step past.
    const double pct = 100.0 * dpi / 96.0;
    int rounded = 25;
    while (pct >= rounded + 12.5) {
        rounded += 25;
    }
    return rounded;
}

ScreenScale screen_scale(std::optional<double> xft_dpi, double server_dpi) {
    ScreenScale scale;
    scale.from_resources = xft_dpi.has_value();
    scale.font_dpi = xft_dpi.value_or(server_dpi);
    // Quarters, as desktops offer: a server that reports 100 dpi (Xvfb's default) or 93
    // (a real monitor's size) still gets the window as drawn at 96.
    scale.factor = std::max(1.0, scaling_percent(scale.font_dpi) / 100.0);
    return scale;
}

ScreenScale read_screen_scale(_XDisplay* display, int screen) {
    // Tk's own measure (and tk scaling's): pixels across the screen over its millimetres.
    const int millimetres = DisplayWidthMM(display, screen);
    const double server_dpi =
        millimetres > 0 ? DisplayWidth(display, screen) * 25.4 / millimetres : 96.0;
    return screen_scale(xft_dpi(XResourceManagerString(display)), server_dpi);
}

} // namespace calc
