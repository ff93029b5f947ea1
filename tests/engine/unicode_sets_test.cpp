#include "engine/unicode_sets.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace {

TEST(UnicodeSets, AgreeWithIcuOnEveryCodePoint) {
    // The tables are written from ICU at build time; the lookups must give back what it says.
    int digits = 0;
    int spaces = 0;
    int controls_and_formats = 0;
    int currency_signs = 0;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        const int expected = u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
        ASSERT_EQ(calc::decimal_digit_value(c), expected) << "U+" << std::hex << c;
        ASSERT_EQ(calc::is_white_space(c), static_cast<bool>(u_isUWhiteSpace(c)))
            << "U+" << std::hex << c;
        const int type = u_charType(c);
        const bool control_or_format = type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
        ASSERT_EQ(calc::is_control_or_format(c), control_or_format) << "U+" << std::hex << c;
        controls_and_formats += control_or_format ? 1 : 0;
        const bool currency_sign = u_charType(c) == U_CURRENCY_SYMBOL;
        ASSERT_EQ(calc::is_currency_sign(c), currency_sign) << "U+" << std::hex << c;
        digits += expected >= 0;
        spaces += u_isUWhiteSpace(c) ? 1 : 0;
        currency_signs += currency_sign ? 1 : 0;
    }
    // A table cut short or never written would agree with an ICU that has none either.
    EXPECT_GE(digits, 650);
    EXPECT_GE(spaces, 25);
    EXPECT_GE(controls_and_formats, 150);
    EXPECT_GE(currency_signs, 50);
}

TEST(UnicodeSets, KnowTheDigitsAndSpacesTheEngineMeets) {
    struct Case {
        std::int32_t code_point;
        int digit;
        bool space;
    };
    const Case cases[] = {
        {'0', 0, false},       {'9', 9, false},    {'/', -1, false},
        {':', -1, false},      {0x0663, 3, false}, // ARABIC-INDIC DIGIT THREE
        {0xFF17, 7, false},                        // FULLWIDTH DIGIT SEVEN
        {0x1D7CE, 0, false}, // MATHEMATICAL BOLD DIGIT ZERO, first of five runs side by side
        {0x1D7FF, 9, false}, // MATHEMATICAL MONOSPACE DIGIT NINE, last of them
        {0x00B2, -1, false}, // SUPERSCRIPT TWO: No, not Nd
        {0x2460, -1, false}, // CIRCLED DIGIT ONE: No
        {' ', -1, true},       {'\t', -1, true},   {'\r', -1, true},
        {0x00A0, -1, true},    {0x3000, -1, true}, // IDEOGRAPHIC SPACE
        {0x200B, -1, false},                       // ZERO WIDTH SPACE: not White_Space
        {-1, -1, false},                           // an ill-formed sequence
        {0x110000, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_point);
        EXPECT_EQ(calc::decimal_digit_value(c.code_point), c.digit);
        EXPECT_EQ(calc::is_white_space(c.code_point), c.space);
    }
}

TEST(UnicodeSets, KnowTheCurrencySignsAPasteMayCarry) {
    for (const std::int32_t sign : std::initializer_list<std::int32_t>{
             '$', 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x20AC, 0x20B9, 0xFFE5}) {
        EXPECT_TRUE(calc::is_currency_sign(sign)) << "U+" << std::hex << sign;
    }
    // The keys' marks and the group separators are no currency.
    for (const std::int32_t other : std::initializer_list<std::int32_t>{
             '1', '+', '-', '.', ',', '\'', ' ', 0x221A, -1, 0x110000}) {
        EXPECT_FALSE(calc::is_currency_sign(other)) << "U+" << std::hex << other;
    }
}

} // namespace
