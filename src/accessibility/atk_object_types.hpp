// The GObject types that stand for the widgets over AT-SPI, one per kind of widget, each with
// only the ATK interfaces it has: where it is (Component), its click (Action), the display's
// text (Text), a list's rows and a menu's entries (Selection), a toplevel's (Window).
#pragma once

#include "accessibility/atk_node.hpp"

namespace calc::atk {

struct Types {
    GType accessible, widget, button, display, window, selectable, menu_item;
};

/// The types, registered with GLib on the first call.
const Types& types();

/// A new object of type in role for node; its name and description are empty, not NULL.
AtkObject* new_object(GType type, AtkRole role, Node* node);

} // namespace calc::atk
