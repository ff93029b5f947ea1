// libFuzzer entry for the evaluator: any byte string goes through what "=" does
// (evaluate_display_text: trim, comp_input, format_result). The evaluator may only give a
// value or throw one of the engine's two failures; everything else (another exception, a
// crash, a sanitizer report, a broken invariant on the result text, two roundings that
// disagree) aborts so that libFuzzer keeps the input.
#include "engine/calc_library.hpp"
#include "split_evaluation.hpp"
#include "strict_utf8.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using calc::fuzz::is_valid_utf8;

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "comp_input_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

/// A result text holds only digits, ".", a sign, an exponent or the words inf and nan.
void check_text_alphabet(const std::string& text) {
    if (text.empty()) {
        fail("empty result text", text);
    }
    if (!is_valid_utf8(text)) {
        fail("result text is not UTF-8", text);
    }
    for (const char c : text) {
        if (std::string_view("0123456789.-+einfa").find(c) == std::string_view::npos) {
            fail("unexpected character in result text", text);
        }
    }
}

void check_exact_text(const calc::Number& value, const std::string& text) {
    if (text.find_first_not_of("-0123456789") != std::string::npos) {
        fail("exact integer shown with more than digits", text);
    }
    mpz_class back;
    if (back.set_str(text, 10) != 0 || back != value.exact_value()) {
        fail("exact integer text does not read back", text);
    }
}

void check_double_text(double value, const std::string& text) {
    if (std::isnan(value)) {
        if (text != "nan") {
            fail("NaN not shown as nan", text);
        }
        return;
    }
    if (std::isfinite(value) && text.find('e') == std::string::npos &&
        text.find('.') == std::string::npos) {
        fail("double in fixed notation without a point", text);
    }
    double back = 0.0;
    try {
        back = calc::parse_number(text);
    } catch (const calc::CalculationError&) {
        fail("result text refused by parse_number", text);
    }
    if (!same_double(back, value)) {
        fail("result text reads back as another double", text);
    }
}

/// A result that holds no mark is a bare operand when typed again: it must evaluate to the
/// same value, as a double.
void check_reevaluation(const calc::Number& value, const std::string& text) {
    if (text.find_first_of("+-") != std::string::npos) {
        return;
    }
    try {
        const calc::Number again = calc::comp_input(text);
        if (!again.is_double() || !same_double(again.double_value(), value.to_double())) {
            fail("result text evaluates to another value", text);
        }
    } catch (const calc::CalculationError&) {
        fail("result text fails when evaluated again", text);
    }
}

/// round_result's scaled rounding must give the very double its decimal conversion gives,
/// wherever it answers, for x and the doubles on either side.
void check_roundings_agree(double value) {
    for (const double x :
         {std::nextafter(value, -HUGE_VAL), value, std::nextafter(value, HUGE_VAL)}) {
        if (!std::isfinite(x)) {
            continue;
        }
        const std::optional<double> scaled = calc::round_by_scaling(x);
        if (scaled && !same_double(*scaled, calc::round_by_conversion(x))) {
            char hex[40];
            const auto written = std::to_chars(hex, hex + sizeof hex, x, std::chars_format::hex);
            fail("scaled rounding differs from the decimal conversion",
                 std::string_view(hex, static_cast<std::size_t>(written.ptr - hex)));
        }
    }
}

/// A text that holds only digits, points and an unsigned exponent is one operand. When the
/// standard library reads all of it as an in-range double, the evaluator must give that very
/// double: any shortcut in the numeral reader has to agree with the correctly rounded one.
void check_plain_numeral(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789.eE") != std::string_view::npos) {
        return;
    }
    double expected = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return;
    }
    check_roundings_agree(expected);
    try {
        const calc::Number value = calc::comp_input(text);
        if (!value.is_double() || !same_double(value.double_value(), expected)) {
            fail("numeral read as another value than from_chars gives", text);
        }
    } catch (const calc::CalculationError&) {
        fail("numeral refused that from_chars reads", text);
    }
}

/// Any 64 bits as a double of either sign whose binary exponent lies where five decimal
/// places matter (2^-34 to 2^35), so that the fuzzer's bytes reach every significand there
/// and not only the tiny values that text bytes would make of the exponent field.
double double_from_bits(std::uint64_t bits) {
    const double significand =
        1.0 + std::ldexp(static_cast<double>(bits & ((1ULL << 52) - 1)), -52);
    const int exponent = static_cast<int>((bits >> 52) % 70) - 34;
    const double x = std::ldexp(significand, exponent);
    return (bits >> 63) != 0 ? -x : x;
}

/// The one-pass evaluation must end as splitting at the marks ends: the same result text, or
/// the same first failure. The splitting recurses once per mark, hence the bound on length.
void check_against_splitting(std::string_view text) {
    if (text.size() > 512 || !is_valid_utf8(text)) {
        return;
    }
    const std::string one_pass = calc::evaluate_display_text(text).text;
    const std::string split =
        calc::evaluate_display_text(text, calc::reference::split_evaluation).text;
    if (one_pass != split) {
        fail("evaluation differs from splitting at the marks", one_pass + " / " + split);
    }
}

void check_result(const calc::Number& value, const std::string& text) {
    check_text_alphabet(text);
    if (value.is_exact()) {
        check_exact_text(value, text);
    } else {
        check_double_text(value.double_value(), text);
        check_roundings_agree(value.double_value());
    }
    check_reevaluation(value, text);
}

void check_error(const calc::CalculationError& error, const std::string& shown) {
    const std::string_view name = calc::kind_name(error.kind());
    if (name != "AssertionError" && name != "TypeError" && name != "ValueError") {
        fail("unknown error kind", name);
    }
    if (shown != std::string(name) + ": " + error.message()) {
        fail("error box text is not 'Kind: message'", shown);
    }
    // The error box is a toolkit widget, which takes UTF-8 only, whatever the operand was.
    if (!is_valid_utf8(shown)) {
        fail("error box text is not UTF-8", shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes are viewed in place: libFuzzer's buffer is exactly `size` long, so any
    // read past the end is an AddressSanitizer report.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view text = calc::strip_white_space(input);
    if (text.data() < input.data() || text.data() + text.size() > input.data() + input.size()) {
        fail("strip_white_space left its input", text);
    }
    check_plain_numeral(text);
    check_against_splitting(text);
    if (size >= sizeof(std::uint64_t)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        check_roundings_agree(double_from_bits(bits));
    }
    try {
        // The value as well as its text, to hold the one to the other.
        std::optional<calc::Number> value;
        const calc::EvaluationOutcome outcome =
            calc::evaluate_display_text(input, [&](std::string_view expression) {
                value = calc::comp_input(expression);
                return *value;
            });
        if (outcome.expression != text) {
            fail("\"=\" evaluated another text than the stripped one", outcome.expression);
        }
        // An arithmetic failure passes through the window unreported; nothing to check.
        if (outcome.error) {
            check_error(*outcome.error, outcome.text);
        } else if (!outcome.failure) {
            if (!is_valid_utf8(input)) {
                fail("invalid UTF-8 evaluated to a value", input);
            }
            check_result(*value, outcome.text);
        }
    } catch (const std::exception& other) {
        fail("unexpected exception", other.what());
    } catch (...) {
        fail("unexpected exception", "not derived from std::exception");
    }
    return 0;
}
