// Writes the Unicode decimal digits (general category Nd), white space (White_Space), currency
// signs (Sc) and control and format characters (Cc, Cf) of the ICU it is built with as C++ tables,
// for a program that then needs no ICU library at run time: loading one costs half a megabyte of
// memory at every start, for a few lookups.
//
//   unicode_tables OUTPUT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unicode/uchar.h>
#include <unicode/uversion.h>
#include <vector>

namespace {

struct Run {
    UChar32 first;
    UChar32 last;
    int first_value; // the digit value of first; each code point after it is one more
};

/// Nd in runs of consecutive code points whose values go up by one.
std::vector<Run> digit_runs() {
    std::vector<Run> runs;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) {
            continue;
        }
        const int value = u_charDigitValue(c);
        if (value < 0 || value > 9) {
            std::fprintf(stderr, "unicode_tables: U+%04X is Nd with the value %d\n",
                         static_cast<unsigned>(c), value);
            std::exit(1);
        }
        if (!runs.empty() && runs.back().last == c - 1 &&
            runs.back().first_value + (c - runs.back().first) == value) {
            runs.back().last = c;
        } else {
            runs.push_back({c, c, value});
        }
    }
    return runs;
}

/// The code points for which holds(c) is true, in ranges of consecutive code points.
template <typename Property> std::vector<Run> ranges_where(Property holds) {
    std::vector<Run> ranges;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        if (!holds(c)) {
            continue;
        }
        if (!ranges.empty() && ranges.back().last == c - 1) {
            ranges.back().last = c;
        } else {
            ranges.push_back({c, c, 0});
        }
    }
    return ranges;
}

bool is_control_or_format(UChar32 c) {
    const int type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool is_currency_sign(UChar32 c) {
    return u_charType(c) == U_CURRENCY_SYMBOL;
}

/// A C++ table of ranges, one line each.
std::string range_table(const char* name, const std::vector<Run>& ranges) {
    std::string text = std::string("constexpr CodePointRange ") + name + "[] = {\n";
    char line[64];
    for (const Run& range : ranges) {
        std::snprintf(line, sizeof line, "    {0x%04X, 0x%04X},\n",
                      static_cast<unsigned>(range.first), static_cast<unsigned>(range.last));
        text += line;
    }
    return text + "};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: unicode_tables OUTPUT\n");
        return 2;
    }
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    char version[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(unicode, version);

    std::string text = "// Unicode " + std::string(version) +
                       ", from ICU " U_ICU_VERSION " by tools/unicode_tables.cpp at build time.\n\n"
                       "constexpr DigitRun decimal_digit_runs[] = {\n";
    char line[64];
    for (const Run& run : digit_runs()) {
        std::snprintf(line, sizeof line, "    {0x%04X, 0x%04X, %d},\n",
                      static_cast<unsigned>(run.first), static_cast<unsigned>(run.last),
                      run.first_value);
        text += line;
    }
    text += "};\n\n";
    text += range_table("white_space_ranges",
                        ranges_where([](UChar32 c) { return u_isUWhiteSpace(c) != 0; }));
    text += "\n" + range_table("control_or_format_ranges", ranges_where(is_control_or_format));
    text += "\n" + range_table("currency_sign_ranges", ranges_where(is_currency_sign));

    // Written whole under another name first: a build stopped half-way leaves no table cut short.
    const std::string partial = std::string(argv[1]) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (out == nullptr || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0 ||
        std::rename(partial.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
