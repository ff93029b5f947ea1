// Tests of numbers and their text: result text, rounding (its fast path held to the decimal
// conversion), reading numerals, white space, and comparing and converting the two kinds of
// value.
#include "engine/calc_library.hpp"
#include "engine_test_support.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using calc::ErrorKind;
using calc::Number;
using engine_test::conversion_message;
using engine_test::expect_calculation_error;
using engine_test::INF;
using engine_test::NaN;
using engine_test::show;

double bits_to_double(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

TEST(FormatResult, Table) {
    const std::pair<Number, const char*> cases[] = {
        {Number::exact(1), "1"},
        {Number::exact(0), "0"},
        {Number::exact(-1), "-1"},
        {Number::exact(mpz_class("123456789012345678901234567890")),
         "123456789012345678901234567890"},
        {1.0, "1.0"},
        {42.0, "42.0"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1.23456789012345678e17, "1.2345678901234568e+17"},
        {1e100, "1e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.0001, "0.0001"},
        {0.00011, "0.00011"},
        {0.00009999, "9.999e-05"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {-1.5e-7, "-1.5e-07"},
        {bits_to_double(1), "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {INF, "inf"},
        {-INF, "-inf"},
        {NaN, "nan"},
        {-NaN, "nan"},
        {123.456, "123.456"},
        {-2.0, "-2.0"},
        {1e-100, "1e-100"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(show(value), text);
    }
}

TEST(RoundResult, TiesAndSigns) {
    const std::pair<double, const char*> cases[] = {
        {1.0 / 64, "0.01562"},
        {3.0 / 64, "0.04688"},
        {1.234565, "1.23456"},
        {0.100015, "0.10002"},
        {9.999995, "10.0"},
        {-0.000001, "-0.0"},
        {0.000001, "0.0"},
        {0.000005, "1e-05"},
        {-1.0 / 64, "-0.01562"},
        {0x1p52 + 0.5, "4503599627370496.0"},
        {0x1p51 + 0.5, "2251799813685248.5"},
        {-0.0, "-0.0"},
        {bits_to_double(1), "0.0"},
        {123456.789012, "123456.78901"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(show(calc::round_result(value)), text);
    }
    EXPECT_TRUE(std::signbit(calc::round_result(-bits_to_double(1)).double_value()));
    EXPECT_TRUE(calc::round_result(Number::exact(7)).is_exact());
    EXPECT_EQ(show(calc::round_result(INF)), "inf");
    EXPECT_EQ(show(calc::round_result(NaN)), "nan");
}

/// Holds round_result's scaled rounding to its decimal conversion, bit for bit, on each value
/// and on both neighbours; reports the first disagreement and how many there were.
void expect_roundings_agree(const std::vector<double>& values) {
    std::size_t disagreements = 0;
    double first = 0.0;
    for (const double value : values) {
        for (const double x : {std::nextafter(value, -INF), value, std::nextafter(value, INF)}) {
            const std::optional<double> scaled = calc::round_by_scaling(x);
            if (!scaled || std::bit_cast<std::uint64_t>(*scaled) !=
                               std::bit_cast<std::uint64_t>(calc::round_by_conversion(x))) {
                first = disagreements++ == 0 ? x : first;
            }
        }
    }
    EXPECT_EQ(disagreements, 0u) << "first at " << std::hexfloat << first;
}

// Below this magnitude x * 10^5 stays under 2^51 and the scaled rounding must answer.
constexpr double SCALED_LIMIT = 0x1p51 / 1e5;

// Random significands at every binary exponent the scaled rounding covers, subnormals
// included, with both signs.
TEST(RoundResult, ScalingMatchesConversionAcrossMagnitudes) {
    std::mt19937_64 random(11);
    std::vector<double> values;
    for (int i = 0; i < 1'000'000; ++i) {
        // Mostly the exponents where five places matter, a quarter anywhere down to 2^-1074.
        const int exponent = random() % 4 == 0 ? -1074 + static_cast<int>(random() % (1074 + 36))
                                               : -30 + static_cast<int>(random() % 66);
        double x =
            std::ldexp(std::ldexp(static_cast<double>(random() >> 11), -53) + 0.5, exponent + 1);
        x = std::fmod(x, SCALED_LIMIT);
        values.push_back(random() % 2 ? -x : x);
    }
    expect_roundings_agree(values);
}

// The only doubles exactly halfway between two multiples of 0.00001 are the odd multiples of
// 1/64 (x * 10^5 = m + 1/2 needs 5^5 to divide 2m + 1): ties to even, and their neighbours
// just off the tie.
TEST(RoundResult, ScalingMatchesConversionOnTrueTies) {
    std::mt19937_64 random(13);
    std::vector<double> values;
    for (std::int64_t odd = 1; odd < 200'000; odd += 2) {
        values.push_back(static_cast<double>(odd) / 64);
        values.push_back(-static_cast<double>(odd) / 64);
    }
    const auto largest_odd = static_cast<std::uint64_t>(SCALED_LIMIT * 64);
    for (int i = 0; i < 500'000; ++i) {
        values.push_back(static_cast<double>((random() % largest_odd) | 1) / 64);
    }
    expect_roundings_agree(values);
}

// The doubles nearest the midpoints (k + 1/2) * 10^-5, which lie a hair above or below them,
// and their neighbours: where the scaled product lands on a half-integer without being one.
TEST(RoundResult, ScalingMatchesConversionAroundMidpoints) {
    std::mt19937_64 random(17);
    std::vector<double> values;
    const auto midpoint = [](std::uint64_t k) {
        const std::string text = std::to_string(k) + ".5e-5";
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    for (std::uint64_t k = 0; k < 200'000; ++k) {
        values.push_back(midpoint(k));
    }
    const auto largest_k = static_cast<std::uint64_t>(SCALED_LIMIT * 1e5) - 1;
    for (int i = 0; i < 300'000; ++i) {
        values.push_back(midpoint(random() % largest_k));
    }
    expect_roundings_agree(values);
}

TEST(RoundResult, ScalingLeavesLargeProductsToConversion) {
    EXPECT_TRUE(calc::round_by_scaling(std::nextafter(SCALED_LIMIT, 0.0)).has_value());
    EXPECT_FALSE(calc::round_by_scaling(SCALED_LIMIT).has_value());
    EXPECT_FALSE(calc::round_by_scaling(-1e15).has_value());
}

TEST(ParseNumber, AcceptedGrammar) {
    const std::pair<const char*, double> cases[] = {
        {"5", 5.0},
        {"007", 7.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e5", 1e5},
        {"1E5", 1e5},
        {"1.5e2", 150.0},
        {"INF", INF},
        {"+5", 5.0},
        {"-5", -5.0},
        {"1e+5", 1e5},
        {"1e-5", 1e-5},
        {" 5 ", 5.0},
        {"\t5\n", 5.0},
        {"-inf", -INF},
        {"iNfInItY", INF},
        {"4.9e-324", bits_to_double(1)},
        {"2.5e-324", bits_to_double(1)},
        {"1e-400", 0.0},
        {"9007199254740993", 9007199254740992.0},
        {"\xE2\x80\x83"
         "5\xE2\x80\xA8",
         5.0}, // em space, line separator
        {"\xD9\xA3.\xD9\xA5", 3.5},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(calc::parse_number(text)),
                  std::bit_cast<std::uint64_t>(value));
    }
    EXPECT_TRUE(std::isnan(calc::parse_number("nan")));
    EXPECT_TRUE(std::isnan(calc::parse_number("-NAN")));
    EXPECT_TRUE(std::signbit(calc::parse_number("-0")));
    EXPECT_TRUE(std::signbit(calc::parse_number("-1e-400")));
    EXPECT_EQ(calc::parse_number("-1e400"), -INF);
    EXPECT_EQ(calc::parse_number("1" + std::string(309, '0')), INF);
    EXPECT_EQ(calc::parse_number("0." + std::string(400, '0') + "1e400"), 0.1);
}

// parse_number reads short plain numerals by Clinger's fast path; it must
// agree bit for bit with the correctly rounded std::from_chars.
TEST(ParseNumber, ShortNumeralFastPathMatchesFromChars) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 16);
        std::string text;
        for (int d = 0; d < digits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 4 != 0) {
            text.insert(random() % (text.size() + 1), 1, '.');
        }
        double expected = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(calc::parse_number(text)),
                  std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

TEST(ParseNumber, RefusedGrammar) {
    for (const char* text : {"",
                             ".",
                             "1.2.3",
                             "1e",
                             "1.5e",
                             "e5",
                             "1e+",
                             "infin",
                             "++5",
                             "+-5",
                             "5 5",
                             "0x10",
                             "1_0",
                             "nan(1)",
                             "infinit",
                             " ",
                             "\xC2\xB2",
                             "\xE2\x85\xA0",
                             "1\xE2\x80\x8B",
                             "1,5",
                             "\xFF",
                             "\xF0\x9F\x98"}) {
        SCOPED_TRACE(text);
        expect_calculation_error([&] { calc::parse_number(text); }, ErrorKind::ValueError,
                                 conversion_message(text[0] == '\xFF'   ? "\xEF\xBF\xBD"
                                                    : text[0] == '\xF0' ? "\xEF\xBF\xBD"
                                                                        : text));
    }
}

TEST(StripWhiteSpace, UnicodeAndInvalid) {
    EXPECT_EQ(calc::strip_white_space("  1+2\t\r\n"), "1+2");
    EXPECT_EQ(calc::strip_white_space("\xE3\x80\x80"
                                      "1\xC2\xA0"),
              "1");
    EXPECT_EQ(calc::strip_white_space("\xA0"
                                      "1\xA0"),
              "\xA0"
              "1\xA0");
    EXPECT_EQ(calc::strip_white_space("\xC2"), "\xC2");
    EXPECT_EQ(calc::strip_white_space(" \xE2\x88\x9A "), "\xE2\x88\x9A");
    EXPECT_EQ(calc::strip_white_space(""), "");
    EXPECT_EQ(calc::strip_white_space("   "), "");
}

/// "1" and count zeros. (Written as "1" + std::string(count, '0'), GCC 12 warns at -O3 of a
/// copy that cannot happen.)
std::string power_of_ten(std::size_t count) {
    std::string text(count + 1, '0');
    text.front() = '1';
    return text;
}

TEST(Number, ComparisonsAcrossKinds) {
    EXPECT_TRUE(Number::exact(1) == Number(1.0));
    EXPECT_TRUE(Number::exact(0) == Number(-0.0));
    EXPECT_TRUE(Number(0.0) == Number(-0.0));
    EXPECT_FALSE(Number(NaN) == Number(NaN));
    EXPECT_FALSE(Number(NaN) < Number::exact(0));
    EXPECT_FALSE(Number(NaN) > Number::exact(0));
    EXPECT_TRUE(Number::exact(mpz_class(power_of_ten(400))) < Number(INF));
    EXPECT_TRUE(Number::exact(mpz_class(power_of_ten(400))) > Number(1e308));
    // 2^53 + 1 is not equal to the double 2^53, although it converts to it.
    EXPECT_FALSE(Number::exact(mpz_class("9007199254740993")) == Number(0x1p53));
}

TEST(Number, ExactToDoubleRoundsToNearest) {
    // 2^53 + 1 is a tie: to even, 2^53. 2^53 + 3 is a tie: to even, 2^53 + 4.
    EXPECT_EQ(Number::exact(mpz_class("9007199254740993")).to_double(), 0x1p53);
    EXPECT_EQ(Number::exact(mpz_class("9007199254740995")).to_double(), 0x1p53 + 4);
    // Just above the tie rounds up (mpz_get_d would truncate).
    EXPECT_EQ(Number::exact(mpz_class("18014398509481987")).to_double(), 0x1p54 + 4);
    EXPECT_EQ(Number::exact(mpz_class(power_of_ten(400))).to_double(), INF);
    EXPECT_EQ(Number::exact(-mpz_class(power_of_ten(400))).to_double(), -INF);
}

} // namespace
