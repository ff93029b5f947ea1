// calc-eval: evaluates one expression per line of standard input, as the "="
// key does, and prints one line per input line: the result text, the text of
// the error box ("Kind: message"), or "ArithmeticFailure: <description>".
// It never stops early. For benchmarks, scripted checks and fuzz reproduction.
#include "calc_library.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string evaluate_line(std::string_view line) {
    try {
        return calc::format_result(calc::comp_input(calc::strip_white_space(line)));
    } catch (const calc::CalculationError& error) {
        return error.display_text();
    } catch (const calc::ArithmeticFailure& failure) {
        return std::string("ArithmeticFailure: ") + failure.what();
    } catch (const std::exception& other) {
        // Not a failure the engine defines (e.g. std::bad_alloc); still one line.
        return std::string("InternalError: ") + other.what();
    }
}

/// The lines of a file, read in large blocks: a line of many megabytes then costs a memchr
/// and a copy per block, where std::getline takes several instructions per byte.
class LineReader {
public:
    explicit LineReader(std::FILE* input) : input_(input), block_(1 << 20) {}

    /// The next line without its "\n"; false at the end of the input or on a read error.
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (start_ == end_) {
                start_ = 0;
                end_ = std::fread(block_.data(), 1, block_.size(), input_);
                if (end_ == 0) {
                    return any;
                }
            }
            const char* const begin = block_.data() + start_;
            const auto* const newline =
                static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
            const char* const stop = newline != nullptr ? newline : block_.data() + end_;
            line.append(begin, stop);
            any = true;
            start_ = static_cast<std::size_t>(stop - block_.data());
            if (newline != nullptr) {
                ++start_;
                return true;
            }
        }
    }

private:
    std::FILE* input_;
    std::vector<char> block_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    LineReader lines(stdin);
    std::string line;
    while (lines.next(line)) {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        std::cout << evaluate_line(text) << '\n';
    }
    std::cout.flush();
    return std::cout && !std::ferror(stdin) ? 0 : 1;
}
