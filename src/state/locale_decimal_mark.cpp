#include "state/locale_decimal_mark.hpp"

#include <langinfo.h>
#include <locale.h>

namespace calc {

bool is_decimal_comma(std::string_view radix) noexcept {
    return radix == ",";
}

bool locale_writes_decimal_comma(const char* name) noexcept {
    // A locale object of its own: setlocale would change how the whole program reads numbers.
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) {
        return false;
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, numeric);
    const bool comma = radix != nullptr && is_decimal_comma(radix);
    freelocale(numeric);
    return comma;
}

} // namespace calc
