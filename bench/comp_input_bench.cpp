// Throughput of the evaluator on long expressions of three shapes, from 10^3 to 10^7
// terms. The figure to watch is bytes per second: it must hold steady as the text grows,
// since the evaluator's work is meant to be linear in the length of its text.
//
//   comp_input_bench --print SHAPE TERMS   writes one such text as a line (SHAPE: ones,
//                                          products or mixed), for timing whole processes
#include "engine/calc_library.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace {

/// `first` followed by (terms - 1) further operands, each with the operator before it,
/// cycling through `steps`.
template <std::size_t N>
std::string chain(std::string_view first, const std::array<std::string_view, N>& steps,
                  std::size_t terms) {
    std::string text(first);
    text.reserve(terms * 6);
    for (std::size_t i = 1; i < terms; ++i) {
        text += steps[(i - 1) % N];
    }
    return text;
}

std::string ones(std::size_t terms) {
    return chain("1", std::array<std::string_view, 1>{"+1"}, terms);
}

/// Every factor is divided out again within its cycle of four, so the running value stays
/// near 1.5 (finite, not integral) while the divisions leave digits for the rounding.
std::string products(std::size_t terms) {
    return chain("1.5", std::array<std::string_view, 4>{"*2.25", "/1.75", "*1.75", "/2.25"}, terms);
}

/// All four operations: sums and differences of products and quotients of decimals.
std::string mixed(std::size_t terms) {
    return chain("1.5",
                 std::array<std::string_view, 8>{"+2.25", "*1.5", "-0.75", "/1.25", "-3.5", "*0.75",
                                                 "+1.125", "/2.5"},
                 terms);
}

/// A finite double, integral or not as the shape intends; anything else means the text
/// does not measure what its name claims.
bool plausible(const calc::Number& value, bool integral_expected) {
    if (!value.is_double() || !std::isfinite(value.double_value())) {
        return false;
    }
    const bool integral = std::trunc(value.double_value()) == value.double_value();
    return integral == integral_expected;
}

void run(benchmark::State& state, const std::string& text, bool integral_expected) {
    try {
        if (!plausible(calc::comp_input(text), integral_expected)) {
            state.SkipWithError("unexpected value for this shape");
            return;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        calc::Number value = calc::comp_input(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["terms"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ones(benchmark::State& state) {
    run(state, ones(static_cast<std::size_t>(state.range(0))), true);
}

void BM_mul_div_decimals(benchmark::State& state) {
    run(state, products(static_cast<std::size_t>(state.range(0))), false);
}

void BM_mixed_decimals(benchmark::State& state) {
    run(state, mixed(static_cast<std::size_t>(state.range(0))), false);
}

/// The text of a shape named on the command line; empty for an unknown name.
std::string shape_text(std::string_view shape, std::size_t terms) {
    if (shape == "ones") {
        return ones(terms);
    }
    if (shape == "products") {
        return products(terms);
    }
    if (shape == "mixed") {
        return mixed(terms);
    }
    return "";
}

int print_text(std::string_view shape, std::string_view terms_text) {
    std::size_t terms = 0;
    const auto [end, error] =
        std::from_chars(terms_text.data(), terms_text.data() + terms_text.size(), terms);
    const std::string text = error == std::errc{} && end == terms_text.data() + terms_text.size()
                                 ? shape_text(shape, terms)
                                 : "";
    if (text.empty() || terms == 0) {
        std::fprintf(stderr, "usage: comp_input_bench --print ones|products|mixed TERMS\n");
        return 2;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

BENCHMARK(BM_ones)->RangeMultiplier(10)->Range(1'000, 10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mul_div_decimals)
    ->RangeMultiplier(10)
    ->Range(1'000, 10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mixed_decimals)
    ->RangeMultiplier(10)
    ->Range(1'000, 10'000'000)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--print") {
        return print_text(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
