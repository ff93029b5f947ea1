// The error box's text in the user's language. The engine's failures stay English (standard
// error and bug reports read them so); the box translates their sentences and keeps the kind.
#pragma once

#include <string>
#include <string_view>

namespace calc {

/// shown ("Kind: sentence", as the engine words a failure) with the sentence translated.
std::string failure_text(std::string_view shown);

} // namespace calc
