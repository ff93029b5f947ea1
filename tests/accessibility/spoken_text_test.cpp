#include "accessibility/spoken_text.hpp"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>

namespace calc {
namespace {

struct Case {
    const char* input;
    const char* spoken;
};

/// The labels of the window's keys, listed here because the window's own table of them is
/// built on Tk; the window's tests find a key for each.
constexpr std::string_view WINDOW_KEY_LABELS[] = {
    // The keypad,
    "<-", "C", "/", "7", "8", "9", "*", "4", "5", "6", "-", "1", "2", "3", "+", "0", ".", "=",
    // and the panel.
    "nCr", "^", "\xE2\x88\x9A", "!"};

/// Letters, digits and spaces: what a screen reader says as it stands, with no punctuation
/// read out or left unsaid.
bool is_said_as_words(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return c == ' ' || std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

TEST(SpokenText, EveryKeyOfTheWindowIsHeardAsWordsOfItsOwn) {
    std::set<std::string> heard;
    for (const std::string_view label : WINDOW_KEY_LABELS) {
        SCOPED_TRACE(label);
        const std::string name = spoken_key_name(label);
        EXPECT_TRUE(is_said_as_words(name)) << name;
        EXPECT_TRUE(heard.insert(name).second) << "another key is heard as " << name;
    }
}

TEST(SpokenText, AKeyThatTypesAMarkIsHeardAsTheMarkInTheDisplay) {
    const struct {
        const char* label;
        const char* mark;
    } keys[] = {
        {"+", "+"},
        {"-", "-"},
        {"*", "*"},
        {"/", "/"},
        {"^", "^"},
        {"nCr", "C"},
        {"\xE2\x88\x9A", "\xE2\x88\x9A"},
        {"!", "!"},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.label);
        const std::string in_the_display = spoken_text(key.mark);
        EXPECT_NE(in_the_display.find(spoken_key_name(key.label)), std::string::npos)
            << in_the_display;
    }
}

// The names that are choices of their own, not the marks' words.
TEST(SpokenText, KeyNames) {
    constexpr Case CASES[] = {
        {"7", "7"},
        {"0", "0"},
        {".", "point"},
        {"=", "equals"},
        // As a key "C" clears; in the display it is the combinations mark.
        {"C", "clear"},
        {"<-", "backspace"},
        {"nCr", "combinations"},
        {"\xE2\x88\x9A", "square root"},
        {"Advanced functions", "Advanced functions"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(spoken_key_name(c.input), c.spoken);
    }
}

TEST(SpokenText, DisplayTexts) {
    constexpr Case CASES[] = {
        {"", "empty"},
        {"3.5", "3.5"},
        {"7/2", "7 divided by 2"},
        {"12+3*4", "12 plus 3 times 4"},
        {"-3", "minus 3"},
        {"5-", "5 minus"},
        {"2^10", "2 to the power 10"},
        {"5C2", "5 combinations 2"},
        {"\xE2\x88\x9A"
         "9",
         "square root of 9"},
        {"2*\xE2\x88\x9A"
         "9",
         "2 times square root of 9"},
        {"5!", "5 factorial"},
        {"3!+1", "3 factorial plus 1"},
        {"\xD9\xA3+1", "\xD9\xA3 plus 1"},
        // A result in exponent form reads as a power of ten.
        {"7.257415615308004e+306", "7.257415615308004 times 10 to the power 306"},
        {"1e-05", "1 times 10 to the power minus 5"},
        {"1e+16+1", "1 times 10 to the power 16 plus 1"},
        {"2e+00", "2 times 10 to the power 0"},
        // A History line, kept or not.
        {"170! = 7.257415615308004e+306",
         "170 factorial equals 7.257415615308004 times 10 to the power 306"},
        {"1-3 = -2.0 (not kept)", "1 minus 3 equals minus 2.0 (not kept)"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(spoken_text(c.input), c.spoken);
    }
}

} // namespace
} // namespace calc
