// The sets of Unicode code points the engine, the display and the history file read text by:
// decimal digits, white space, currency signs, control and format characters, compiled in from
// the ICU of the build machine.
#pragma once

#include <cstdint>

namespace calc {

/// The value, 0 to 9, of a decimal digit (general category Nd), or -1 for any other code
/// point, a negative one (an ill-formed sequence) included.
int decimal_digit_value(std::int32_t code_point);

/// True for a code point with the White_Space property.
bool is_white_space(std::int32_t code_point);

/// True for a control or format character (general category Cc or Cf): TAB and line ends, and
/// the invisible marks that reorder or hide text, such as U+202E RIGHT-TO-LEFT OVERRIDE.
bool is_control_or_format(std::int32_t code_point);

/// True for a currency sign (general category Sc).
bool is_currency_sign(std::int32_t code_point);

} // namespace calc
