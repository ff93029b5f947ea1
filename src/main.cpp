// The calculator program: one window on a Tk session, until the window is closed.
#include "i18n/translation.hpp"
#include "tk/tk_session.hpp"
#include "window/gui_cal.hpp"

#include <cstdio>
#include <exception>
#include <tcl.h>
#include <tk.h>

int main(int /*argc*/, char** argv) {
    Tcl_FindExecutable(argv[0]);
    calc::start_translation();
    try {
        const calc::TkSession session = calc::create_tk_session();
        calc::install_failure_report(session.interp.get());
        // Declared after the session, so its commands go before the interpreter does.
        const calc::CalculatorGUI gui(session.interp.get(), session.scale);
        Tk_MainLoop();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "calculator: %s\n", failure.what());
        return 1;
    }
    return 0;
}
