// libFuzzer entry for the paste reader: the first byte sets what the reader is told of the user
// and the display, the rest is the pasted text. The reader may only give keys or a refusal; the
// keys, typed after the display text the context stands for, must leave a text that "=" can
// evaluate, and a plain number in the C locale's form must come through as it is. Anything else
// (an exception, a crash, a sanitizer report, a broken invariant) aborts so that libFuzzer keeps
// the input.
#include "engine/calc_library.hpp"
#include "state/paste_reader.hpp"
#include "strict_utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "paste_reader_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

/// What the first byte tells the reader, and a display text that agrees with it.
struct Context {
    calc::PasteContext paste;
    std::string_view display;
};

Context context_of(std::uint8_t flags) {
    const bool comma = (flags & 1) != 0;
    const bool after_number = (flags & 2) != 0;
    const bool other_display = (flags & 4) != 0;
    if (after_number) {
        return {{comma, true}, other_display ? "2." : "2"};
    }
    return {{comma, false}, other_display ? "2+" : ""};
}

/// ASCII digits with at most one point, and at least one digit.
bool is_plain_number(std::string_view text) {
    if (text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.find_first_of("0123456789") == std::string_view::npos) {
        return false;
    }
    const std::size_t point = text.find('.');
    return point == std::string_view::npos || text.find('.', point + 1) == std::string_view::npos;
}

void check_plain_number(std::string_view pasted, const calc::PasteReading& reading) {
    if (reading.refusal) {
        fail("plain number refused", pasted);
    }
    const bool as_pasted = reading.text == pasted;
    const bool zero_before_point =
        pasted.starts_with('.') && reading.text == "0" + std::string(pasted);
    if (!as_pasted && !zero_before_point) {
        fail("plain number changed", reading.text);
    }
}

void check_keys_evaluate(std::string_view display, const std::string& keys) {
    const std::string typed = std::string(display) + keys;
    const calc::EvaluationOutcome outcome = calc::evaluate_display_text(typed);
    // The error box is a toolkit widget, which takes UTF-8 only.
    if (outcome.error && !calc::fuzz::is_valid_utf8(outcome.text)) {
        fail("error box text is not UTF-8", outcome.text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Context context = context_of(data[0]);
    // The bytes are viewed in place, so that any read past the end is an AddressSanitizer report.
    const std::string_view pasted(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const calc::PasteReading reading = calc::paste_ready_text(pasted, context.paste);
        if (reading.refusal) {
            // The Paste box shows the sentence: a toolkit widget, which takes UTF-8 only.
            if (reading.refusal->empty() || !calc::fuzz::is_valid_utf8(*reading.refusal)) {
                fail("refusal is empty or not UTF-8", *reading.refusal);
            }
        } else {
            check_keys_evaluate(context.display, reading.text);
        }
        if (!context.paste.comma_is_decimal_mark && is_plain_number(pasted)) {
            check_plain_number(pasted, reading);
        }
    } catch (const std::exception& other) {
        fail("unexpected exception", other.what());
    } catch (...) {
        fail("unexpected exception", "not derived from std::exception");
    }
    return 0;
}
