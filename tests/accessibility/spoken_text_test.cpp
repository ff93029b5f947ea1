#include "accessibility/spoken_text.hpp"

#include <gtest/gtest.h>

namespace calc {
namespace {

struct Case {
    const char* input;
    const char* spoken;
};

TEST(SpokenText, KeyNames) {
    constexpr Case CASES[] = {
        {"7", "7"},
        {"0", "0"},
        {".", "point"},
        {"+", "plus"},
        {"-", "minus"},
        {"*", "times"},
        {"/", "divided by"},
        {"=", "equals"},
        {"C", "clear"},
        {"<-", "backspace"},
        {"nCr", "combinations"},
        {"^", "power"},
        {"\xE2\x88\x9A", "square root"},
        {"!", "factorial"},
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
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(spoken_text(c.input), c.spoken);
    }
}

} // namespace
} // namespace calc
