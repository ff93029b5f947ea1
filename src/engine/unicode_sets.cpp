/*
 * Looks code points up by binary search in compiled-in tables of inclusive ranges, which must be
 * sorted and must not overlap; a decimal digit's value comes from its offset into its run.
 */
#include "engine/unicode_sets.hpp"

#include <algorithm>
#include <iterator>

namespace calc {
namespace {

struct DigitRun {
    std::int32_t first;
    std::int32_t last;
    // The value of first; each later code point in the run is worth one more.
    int first_value;
};

struct CodePointRange {
    std::int32_t first;
    std::int32_t last;
};

#include "unicode_tables.inc"

/// The entry of a table sorted by code point whose range holds code_point, or nullptr.
template <typename Entry, std::size_t N>
const Entry* find_range(const Entry (&table)[N], std::int32_t code_point) {
    const Entry* after =
        std::upper_bound(std::begin(table), std::end(table), code_point,
                         [](std::int32_t c, const Entry& entry) { return c < entry.first; });
    // Only the entry just before after can hold code_point. The begin test comes first because a
    // code point below the first range has no such entry to read.
    if (after == std::begin(table) || std::prev(after)->last < code_point) {
        return nullptr;
    }
    return std::prev(after);
}

} // namespace

int decimal_digit_value(std::int32_t code_point) {
    const DigitRun* run = find_range(decimal_digit_runs, code_point);
    // In a run that starts at U+0660 with first_value 0, U+0663 gives 0 + 3 = 3.
    return run == nullptr ? -1 : run->first_value + (code_point - run->first);
}

bool is_white_space(std::int32_t code_point) {
    return find_range(white_space_ranges, code_point) != nullptr;
}

bool is_control_or_format(std::int32_t code_point) {
    return find_range(control_or_format_ranges, code_point) != nullptr;
}

bool is_currency_sign(std::int32_t code_point) {
    return find_range(currency_sign_ranges, code_point) != nullptr;
}

} // namespace calc
