// The screen-reader layer where the program is built without it (CALC_ACCESSIBILITY off):
// the same interface, which never starts, so the window's hooks cost a null test.
#include "accessibility.hpp"

namespace calc {

struct Accessibility::Session {};

std::unique_ptr<Accessibility> Accessibility::start(Tcl_Interp*) {
    return nullptr;
}

Accessibility* Accessibility::of(Tcl_Interp*) {
    return nullptr;
}

Accessibility::Accessibility(Tcl_Interp*) {}
Accessibility::~Accessibility() = default;

void Accessibility::register_button(const std::string&, std::string) {}
void Accessibility::register_display(const std::string&, TextSource) {}
void Accessibility::expect_alert(const std::string&) {}
void Accessibility::typed_next(bool) {}
void Accessibility::display_changed(bool) {}
void Accessibility::list_changed(const std::string&) {}
void Accessibility::announce(std::string_view) {}

} // namespace calc
