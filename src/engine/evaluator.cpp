// The expression evaluator: one pass over the text, left to right, with the operations that
// wait for a tighter mark's operand on a stack that never holds more than six.
#include "engine/evaluator.hpp"

#include "engine/number_internals.hpp"
#include "engine/operations.hpp"
#include "engine/utf8_text.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace calc {

namespace {

constexpr std::string_view ROOT_MARK = unar_oper[0];
constexpr std::string_view FACTORIAL_MARK = unar_oper[1];

using Routine = Number (*)(const Number&, const Number&);

constexpr std::array<Routine, 6> BINARY_ROUTINES{add, sub, mul, div, power, comb_num};

constexpr unsigned char NO_MARK = 0xFF;

/// For each byte, its index in binar_oper, which is also how tightly it binds, or NO_MARK.
/// The binary marks are ASCII, so no byte of a longer UTF-8 character is taken for one.
constexpr std::array<unsigned char, 256> BINARY_MARK_OF = [] {
    std::array<unsigned char, 256> marks{};
    marks.fill(NO_MARK);
    for (size_t m = 0; m < binar_oper.size(); ++m) {
        marks[static_cast<unsigned char>(binar_oper[m][0])] = static_cast<unsigned char>(m);
    }
    return marks;
}();

unsigned char binary_mark_at(const char* position) {
    return BINARY_MARK_OF[static_cast<unsigned char>(*position)];
}

std::string without_mark(std::string_view text, std::string_view mark) {
    std::string result;
    result.reserve(text.size());
    size_t position = 0;
    for (size_t found; (found = text.find(mark, position)) != std::string_view::npos;) {
        result.append(text.substr(position, found - position));
        position = found + mark.size();
    }
    result.append(text.substr(position));
    return result;
}

/// An operand: text between binary marks, which the unary marks apply to as a whole. The
/// root is taken of the factorial, and each mark counts once however often it stands.
Number evaluate_operand(std::string_view text) {
    const bool has_root = text.find(ROOT_MARK) != std::string_view::npos;
    const bool has_factorial = text.find(FACTORIAL_MARK) != std::string_view::npos;
    if (!has_root && !has_factorial) {
        return Number(parse_number(text));
    }
    if (!is_valid_utf8(text)) {
        // Removing the marks could join stray bytes into a valid character
        // (E0 A5 "!" AA into a Devanagari four). The operand would fail in
        // parse_number anyway, so failing here keeps the order of failures.
        fail_conversion(without_mark(without_mark(valid_utf8(text), ROOT_MARK), FACTORIAL_MARK));
    }
    const std::string radicand = has_root ? without_mark(text, ROOT_MARK) : std::string(text);
    const Number value =
        has_factorial
            ? round_result(factorial(Number(parse_number(without_mark(radicand, FACTORIAL_MARK)))))
            : Number(parse_number(radicand));
    return has_root ? round_result(sqr(value, Number(2.0))) : value;
}

/// add, sub, mul and div of two doubles, without building a Number for each.
double combine_doubles(int mark, double x, double y) {
    switch (mark) {
    case 0:
        return x + y;
    case 1:
        return x - y;
    case 2:
        return x * y;
    default:
        if (y == 0.0) {
            fail_division_by_zero();
        }
        return x / y;
    }
}

constexpr int POWER_MARK = 4;

/// A value in the evaluator: the double number, or, when exact is set, an exact integer that
/// waits on the TermStack's stack of them. Nearly every value is a double, and so copies and
/// combines as plain data.
struct Term {
    double number;
    bool exact;
};

/// The exact integers among the values in play. The evaluator uses its values last in, first
/// out, so the exact ones can wait on a stack of their own, in the same order.
class TermStack {
public:
    Term term(Number value) {
        if (value.is_double()) {
            return {value.double_value(), false};
        }
        exact_values_.push_back(std::move(value));
        return {0.0, true};
    }

    Number take(const Term& term) {
        if (!term.exact) {
            return Number(term.number);
        }
        Number value = std::move(exact_values_.back());
        exact_values_.pop_back();
        return value;
    }

    /// The routine of a binary mark on two values, rounded.
    Term combine(int mark, const Term& left, const Term& right) {
        if (mark < POWER_MARK && !left.exact && !right.exact) {
            return {round_double(combine_doubles(mark, left.number, right.number)), false};
        }
        const Number right_value = take(right); // the later of the two, so on top
        const Number left_value = take(left);
        return term(round_result(BINARY_ROUTINES[mark](left_value, right_value)));
    }

    /// Reads the operand that starts at position, and moves position to the binary mark or
    /// the end that follows it. A plain numeral is read as it is scanned, in one pass.
    Term read_operand(const char*& position, const char* const end) {
        const char* const start = position;
        const PlainNumeral numeral = read_plain_numeral(start, end);
        position = numeral.end;
        if (position == end || binary_mark_at(position) != NO_MARK) {
            if (numeral.readable) {
                return {numeral.value, false};
            }
        } else {
            while (position != end && binary_mark_at(position) == NO_MARK) {
                ++position;
            }
        }
        return term(
            evaluate_operand(std::string_view(start, static_cast<size_t>(position - start))));
    }

private:
    std::vector<Number> exact_values_;
};

} // namespace

Number comp_input(std::string_view text) {
    // Splitting at the last occurrence of the loosest mark present, again and again, amounts
    // to a left-to-right evaluation by precedence: the marks bind in the order of binar_oper,
    // loosest first, and each groups from the left. So an operation waits only while a tighter
    // mark may still extend its right operand, and it is carried out, left operand and right
    // operand complete, exactly where the splits would carry it out. The waiting marks bind
    // ever tighter from the bottom up, so there are at most six of them, whatever the text.
    //
    // They wait on top of a mark that binds looser than even the end of the text.
    std::array<int, binar_oper.size() + 1> marks{-2};
    std::array<Term, binar_oper.size() + 1> lefts{};
    size_t top = 0;
    TermStack terms;
    const char* position = text.data();
    const char* const end = position + text.size();
    for (;;) {
        Term value = terms.read_operand(position, end);
        // The end of the text binds loosest of all: every waiting operation is carried out.
        const int mark = position == end ? -1 : binary_mark_at(position);
        for (; marks[top] >= mark; --top) {
            value = terms.combine(marks[top], lefts[top], value);
        }
        if (mark < 0) {
            return terms.take(value);
        }
        ++top;
        marks[top] = mark;
        lefts[top] = value;
        ++position;
    }
}

EvaluationOutcome evaluate_display_text(std::string_view text, const Evaluator& evaluator) {
    EvaluationOutcome outcome;
    outcome.expression = strip_white_space(text);
    try {
        outcome.text = format_result(evaluator(outcome.expression));
    } catch (const CalculationError& error) {
        outcome.text = error.display_text();
        outcome.error = error;
    } catch (const ArithmeticFailure& failure) {
        outcome.text = std::string("ArithmeticFailure: ") + failure.what();
        outcome.failure = failure;
    }
    return outcome;
}

} // namespace calc
