#include "tk/tk_session.hpp"

#include "tk/compose_cache.hpp"
#include "tk/input_method_once.hpp"
#include "tk/screen_scale.hpp"
#include "tk/tcl_glue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tk.h>
#include <utility>

namespace calc {
namespace {

int report_failure_cmd(void*, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) noexcept {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "message options");
        return TCL_ERROR;
    }
    Tcl_Size length = 0;
    const char* message = Tcl_GetStringFromObj(objv[1], &length);
    std::fprintf(stderr, "calculator: unhandled failure, the window goes on: %.*s\n",
                 static_cast<int>(length), message);
    std::fflush(stderr);
    return TCL_OK;
}

constexpr std::string_view DIALOG_ICONS[] = {"error", "warning", "information", "question"};

/// Tk 8.6's dialog icons are images of a fixed size in pixels: enlarged by the scale, pixel by
/// pixel, so that the error box's icon keeps its size beside its text. The scale is in quarters,
/// and a photo copy zooms and subsamples by whole numbers: zoomed first, nothing is lost.
void enlarge_fixed_dialog_icons(Tcl_Interp* interp, const ScreenScale& scale) {
    const int quarters = static_cast<int>(std::lround(scale.factor * 4));
    const int common = std::gcd(quarters, 4);
    const std::string zoom = std::to_string(quarters / common);
    const std::string subsample = std::to_string(4 / common);
    const std::string zoomed = "::calc::zoomed_icon";
    for (const std::string_view icon : DIALOG_ICONS) {
        const std::string image = "::tk::icons::" + std::string(icon);
        if (!try_run(interp, {"image", "type", image})) {
            Tcl_ResetResult(interp);
            continue;
        }
        run(interp, {"image", "create", "photo", zoomed});
        run(interp, {zoomed, "copy", image, "-zoom", zoom});
        run(interp, {image, "blank"});
        run(interp, {image, "configure", "-width", "0", "-height", "0"});
        run(interp, {image, "copy", zoomed, "-subsample", subsample, "-shrink"});
        run(interp, {"image", "delete", zoomed});
    }
}

/// Tk 9.0 draws its dialogs' icons from SVG while Tk_Init runs, at the percentage tk scaling
/// gave then: with its own detection skipped, that is the server's resolution, and on a
/// desktop at 200 % the error box showed its icon at half the size of its text. Redrawn
/// only when the percentage differs; Tk 8.6's icons are enlarged instead.
void redraw_dialog_icons(Tcl_Interp* interp, int percent, const ScreenScale& scale) {
    Tcl_Obj* const drawn = Tcl_GetVar2Ex(interp, "::tk::svgFmt", nullptr, TCL_GLOBAL_ONLY);
    if (drawn == nullptr) {
        if (scale.factor != 1.0) {
            enlarge_fixed_dialog_icons(interp, scale);
        }
        return;
    }
    // Written as Tk writes it, so that an unchanged percentage compares equal.
    const TclObj factor(Tcl_NewDoubleObj(percent / 100.0));
    const TclObj format = list_of({"svg", "-scale", text_of(factor.get())});
    if (text_of(drawn) == text_of(format.get())) {
        return;
    }
    set_variable(interp, "::tk::svgFmt", format.get());
    for (const std::string_view icon : DIALOG_ICONS) {
        run(interp, {"::tk::icons::" + std::string(icon), "configure", "-format", format});
    }
}

/// The widget options, given in pixels by Tk's defaults, that must follow the scale like
/// every other size: borders and focus rings a pixel wide would all but vanish at 200 %.
struct PixelDefault {
    const char* widget_class;
    const char* command;
    const char* option;   // as the option database names it
    const char* argument; // as the widget's configure names it
};

constexpr PixelDefault PIXEL_DEFAULTS[] = {
    {"Button", "button", "borderWidth", "-borderwidth"},
    {"Button", "button", "highlightThickness", "-highlightthickness"},
    {"Scrollbar", "scrollbar", "width", "-width"},
    {"Scrollbar", "scrollbar", "borderWidth", "-borderwidth"},
    {"Scrollbar", "scrollbar", "highlightThickness", "-highlightthickness"},
};

/// Sets each of those defaults that Tk gives in plain pixels to scale times Tk's own, read off
/// a widget made for the purpose; one given in a unit (Tk 9.0 gives some in points) follows tk
/// scaling already. Set as defaults, so that a size a widget is given still holds.
void scale_pixel_defaults(Tcl_Interp* interp, const ScreenScale& scale) {
    for (const PixelDefault& item : PIXEL_DEFAULTS) {
        const std::string probe = std::string(".__calc_probe_") + item.command;
        run(interp, {item.command, probe});
        const TclObj value = result_of(interp, {probe, "cget", item.argument});
        run(interp, {"destroy", probe});
        int pixels = 0;
        if (Tcl_GetIntFromObj(nullptr, value.get(), &pixels) != TCL_OK) {
            continue;
        }
        run(interp, {"option", "add", std::string("*") + item.widget_class + "." + item.option,
                     std::to_string(scale.pixels(pixels)), "widgetDefault"});
    }
}

/// Makes Tk's sizes agree with what the font library draws. Xft draws a point at Xft.dpi
/// when the desktop sets it, while Tk 8.6 counts points at the server's resolution, turns a
/// size in pixels into points at that resolution, and so draws a 19-pixel font 38 pixels
/// high at 200 %. With tk scaling at the font resolution, points and pixels both hold; Tk
/// 9.0 would have set the same itself. Tk's own fonts given in pixels, and its borders, then
/// follow the scale.
void apply_screen_scale(Tcl_Interp* interp, const ScreenScale& scale) {
    if (scale.from_resources) {
        run(interp, {"tk", "scaling", std::to_string(scale.font_dpi / 72.0)});
    }
    // Tk's own percentage never goes below 100.
    const int percent = std::max(100, scaling_percent(scale.font_dpi));
    set_variable(interp, "::tk::scalingPct", Tcl_NewIntObj(percent));
    redraw_dialog_icons(interp, percent, scale);
    if (scale.factor == 1.0) {
        return;
    }
    scale_pixel_defaults(interp, scale);
    const TclObj names = result_of(interp, {"font", "names"});
    Tcl_Size count = 0;
    Tcl_Obj** fonts = nullptr;
    if (Tcl_ListObjGetElements(interp, names.get(), &count, &fonts) != TCL_OK) {
        throw_tcl_failure(interp);
    }
    for (Tcl_Size index = 0; index < count; ++index) {
        const TclObj font(fonts[index]);
        int size = 0;
        if (Tcl_GetIntFromObj(interp, result_of(interp, {"font", "configure", font, "-size"}).get(),
                              &size) != TCL_OK) {
            throw_tcl_failure(interp);
        }
        if (size < 0) {
            run(interp, {"font", "configure", font, "-size", std::to_string(-scale.pixels(-size))});
        }
    }
}

} // namespace

void InterpDeleter::operator()(Tcl_Interp* interp) const noexcept {
    Tcl_DeleteInterp(interp);
}

TkSession create_tk_session() {
    InterpPtr interp(Tcl_CreateInterp());
    // Tk names the application and its window class ("Calculator") after argv0.
    Tcl_SetVar2Ex(interp.get(), "argv0", nullptr, Tcl_NewStringObj("calculator", -1),
                  TCL_GLOBAL_ONLY);
    if (Tcl_Init(interp.get()) != TCL_OK) {
        throw std::runtime_error(std::string("cannot start Tcl: ") +
                                 Tcl_GetStringResult(interp.get()));
    }
    // Tk 9.0 looks for the desktop's scaling while it starts, by running "ps -e | grep" four
    // times and "xrdb -query" once: 70 to 100 ms of a start-up of 170. Tk documents no switch
    // to skip it; its own flag for having done so is the one way, and apply_screen_scale sets
    // what it would have set, from the same X resources, read without a child process.
    run(interp.get(),
        {"namespace", "eval", "::tk", list_of({"variable", "doneScalingInitX11", "1"})});
    // Opening the display, Tk opens the X input method, which reads the keyboard's Compose
    // table: from a cache where Xlib keeps one, and once (input_method_once.hpp).
    use_compose_cache();
    {
        const SingleInputMethodOpening single_input_method;
        if (Tk_Init(interp.get()) != TCL_OK) {
            throw std::runtime_error(std::string("cannot open the display: ") +
                                     Tcl_GetStringResult(interp.get()));
        }
    }
    const Tk_Window main = Tk_MainWindow(interp.get());
    const ScreenScale scale = read_screen_scale(Tk_Display(main), Tk_ScreenNumber(main));
    apply_screen_scale(interp.get(), scale);
    // Tk's send lets any client of the display run a script here, "exec" included; the
    // calculator never uses it, and deleting the command also takes the application off
    // the display's list of interpreters that send reaches.
    Tcl_DeleteCommand(interp.get(), "send");
    return {std::move(interp), scale};
}

void install_failure_report(Tcl_Interp* interp) {
    Tcl_CreateObjCommand(interp, "::calc::report_failure", report_failure_cmd, nullptr, nullptr);
    run(interp, {"interp", "bgerror", "", "::calc::report_failure"});
}

} // namespace calc
