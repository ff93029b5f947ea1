#include "window/failure_text.hpp"

#include "i18n/translation.hpp"

namespace calc {
namespace {

/// The one failure whose sentence holds the text it failed on; the engine's other sentences are
/// marked where it throws them.
constexpr std::string_view NOT_A_NUMBER_START{"could not convert string to float: '"};
constexpr char NOT_A_NUMBER[] = N_("could not convert string to float: '%s'");

std::string translated_sentence(std::string_view sentence) {
    if (sentence.starts_with(NOT_A_NUMBER_START) && sentence.ends_with('\'')) {
        const std::string_view operand = sentence.substr(
            NOT_A_NUMBER_START.size(), sentence.size() - NOT_A_NUMBER_START.size() - 1);
        return fill(_(NOT_A_NUMBER), {operand});
    }
    return translate(std::string(sentence));
}

} // namespace

std::string failure_text(std::string_view shown) {
    constexpr std::string_view separator{": "};
    const std::size_t end_of_kind = shown.find(separator);
    if (end_of_kind == std::string_view::npos) {
        return std::string(shown);
    }
    const std::size_t start = end_of_kind + separator.size();
    return std::string(shown.substr(0, start)) + translated_sentence(shown.substr(start));
}

} // namespace calc
