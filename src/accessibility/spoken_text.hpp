// What a screen reader says for the calculator's keys and display: marks read as words, so
// that "/" is heard as "divided by" and not as "slash". No toolkit code.
#pragma once

#include <string>
#include <string_view>

namespace calc {

/// The spoken name of a key with the given label: "divided by" for "/", "backspace" for "<-";
/// a label that is a word or a digit already is its own name.
std::string spoken_key_name(std::string_view label);

/// The display text, or a History line, as it should be heard: numbers as they are, each mark as
/// a word between them ("7/2" is "7 divided by 2", "170! = 7.2e+306" is "170 factorial equals
/// 7.2 times 10 to the power 306"), and "empty" for no text.
std::string spoken_text(std::string_view display);

} // namespace calc
