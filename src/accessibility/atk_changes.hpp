// What the window tells the screen reader: the display's new text, a list filled anew or its
// selection moved. Each is mirrored in the tree and said where the user expects to hear it.
#pragma once

#include "accessibility/atk_node.hpp"

#include <string>

namespace calc::atk {

/// The display may have changed, or was evaluated: its new text is told and, unless it was
/// typed on the keyboard, said.
void tell_display_changed(Session& session, bool evaluated);

/// The list or menu at path was filled anew or its selection moved: the row chosen is said
/// where the keyboard is.
void tell_list_changed(Session& session, const std::string& path);

} // namespace calc::atk
