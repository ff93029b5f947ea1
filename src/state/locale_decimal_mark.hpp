// Whether the user writes decimals with a comma, as their LC_NUMERIC says: the keyboard's ","
// then types the calculator's decimal point. Asked of the C library without switching the
// program's own locale, so that the engine's reading of numbers never follows it.
#pragma once

#include <string_view>

namespace calc {

/// Whether a locale's decimal mark (its RADIXCHAR) is a comma.
bool is_decimal_comma(std::string_view radix) noexcept;

/// Whether the LC_NUMERIC of the locale named name writes decimals with a comma; "" is the
/// user's, from the environment (LC_ALL, LC_NUMERIC, LANG). False for a locale that cannot be
/// loaded.
bool locale_writes_decimal_comma(const char* name) noexcept;

} // namespace calc
