// The calculator's look, shared by its windows: dark backgrounds, violet operation keys,
// white text. Values in Tk's colour and font syntax.
#pragma once

#include <string_view>

namespace calc::theme {

/// Window and display background.
inline constexpr std::string_view COLOR_BG{"#1c1c1e"};
/// Background of the digit and point keys.
inline constexpr std::string_view COLOR_BTN_NUM{"#3a3a3c"};
/// Background of the digit and point keys under the pointer.
inline constexpr std::string_view COLOR_BTN_NUM_ACT{"#636366"};
/// Background of the operator keys and the advanced panel.
inline constexpr std::string_view COLOR_BTN_OP{"#c084fc"};
/// Background of the operator keys under the pointer.
inline constexpr std::string_view COLOR_BTN_OP_ACT{"#a855f7"};
/// Background of the clear and backspace keys.
inline constexpr std::string_view COLOR_BTN_UTIL{"#636366"};
/// Background of the clear and backspace keys under the pointer.
inline constexpr std::string_view COLOR_BTN_UTIL_ACT{"#7c7c7e"};
/// Text colour of the display, of every key and of the History list.
inline constexpr std::string_view COLOR_TEXT{"white"};

/// The font of the keys.
inline constexpr std::string_view KEY_FONT{"Arial 16"};

} // namespace calc::theme
