// The one rule of how a text is announced to the screen reader, whatever asked for it.
#pragma once

#include "accessibility/atk_node.hpp"

#include <string_view>

namespace calc::atk {

/// Looks up which announcing signals this ATK has; once the object types exist.
void find_announcing_signals();

/// Has the screen reader say text, from the object that has the keyboard, else the display;
/// from on where given, the object about to take the keyboard.
void speak(Session& session, std::string_view text, Node* on = nullptr);

} // namespace calc::atk
