// What the engine's tests share: the display text of a value and the checks of the two kinds of
// failure. Doubles are compared through their display text or their bits, so -0.0 and 0.0
// differ.
#pragma once

#include "engine/calc_library.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace engine_test {

inline constexpr double INF = std::numeric_limits<double>::infinity();
inline const double NaN = std::numeric_limits<double>::quiet_NaN();

inline std::string show(const calc::Number& value) {
    return calc::format_result(value);
}

/// Checks that action throws a CalculationError of this kind and message.
inline void expect_calculation_error(const std::function<void()>& action, calc::ErrorKind kind,
                                     const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected " << calc::kind_name(kind) << ": " << message;
    } catch (const calc::CalculationError& error) {
        EXPECT_EQ(calc::kind_name(error.kind()), calc::kind_name(kind));
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.display_text(), std::string(calc::kind_name(kind)) + ": " + message);
    } catch (const calc::ArithmeticFailure& failure) {
        ADD_FAILURE() << "ArithmeticFailure " << failure.what();
    }
}

inline void expect_arithmetic_failure(const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected ArithmeticFailure";
    } catch (const calc::ArithmeticFailure&) {
    } catch (const calc::CalculationError& error) {
        ADD_FAILURE() << "CalculationError " << error.display_text();
    }
}

inline std::string conversion_message(const std::string& operand) {
    return "could not convert string to float: '" + operand + "'";
}

} // namespace engine_test
