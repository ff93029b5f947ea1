#include "tk/input_method_once.hpp"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>

namespace calc {
namespace {

bool opening_display = false;
Display* display_with_input_method = nullptr;

/// Xlib's own definition of the function this program defines over it.
template <typename Function> Function xlib_function(const char* name) noexcept {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

SingleInputMethodOpening::SingleInputMethodOpening() noexcept {
    opening_display = true;
    display_with_input_method = nullptr;
}

SingleInputMethodOpening::~SingleInputMethodOpening() {
    opening_display = false;
    display_with_input_method = nullptr;
}

} // namespace calc

// Defined in the program, these two come before Xlib's for every library that calls them (Tk),
// and hand on to Xlib's. The linker exports them because Tk and Xlib refer to them.
extern "C" {

XIM XOpenIM(Display* display, XrmDatabase database, char* name, char* class_name) {
    using Open = decltype(&XOpenIM);
    static const Open open = calc::xlib_function<Open>("XOpenIM");
    XIM input_method = open != nullptr ? open(display, database, name, class_name) : nullptr;
    if (calc::opening_display && input_method != nullptr) {
        calc::display_with_input_method = display;
    }
    return input_method;
}

Bool XRegisterIMInstantiateCallback(Display* display, XrmDatabase database, char* name,
                                    char* class_name, XIDProc callback, XPointer client_data) {
    using Register = decltype(&XRegisterIMInstantiateCallback);
    static const Register register_callback =
        calc::xlib_function<Register>("XRegisterIMInstantiateCallback");
    if (calc::opening_display && display == calc::display_with_input_method) {
        return True;
    }
    return register_callback != nullptr
               ? register_callback(display, database, name, class_name, callback, client_data)
               : False;
}

} // extern "C"
