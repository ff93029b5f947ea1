// What the README and the manual page promise of a paste, read from the two files themselves and
// pasted through the display: a promise the program does not keep, or one written in a way this
// reading does not know, fails here instead of reaching a user.
#include "state/display_state.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace calc {
namespace {

/// One promise: what is pasted onto which display, and what it makes.
struct Promise {
    enum class Kind { typed_as, value, accepted, refused };
    std::string pasted = {};
    std::string before = {};
    Kind kind = Kind::accepted;
    std::string typed = {};
    double value = 0;
    /// Which locales it is made for: where decimals are written with a point, with a comma.
    bool point_locale = true;
    bool comma_locale = true;
    std::string source = {};
};

std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The README's paragraph on pasting, its lines joined: from its first words to the blank line.
std::string readme_paste_paragraph(const std::string& readme) {
    const std::size_t start = readme.find("A paste types the same number or changes nothing");
    if (start == std::string::npos) {
        return {};
    }
    std::string paragraph = readme.substr(start, readme.find("\n\n", start) - start);
    std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
    return paragraph;
}

/// The groff escapes the manual's paste section uses. Typographic marks stand alone in the
/// prose, so they come out quoted as the README quotes them; the rest are plain characters.
const std::pair<std::string_view, std::string_view> GROFF_ESCAPES[] = {
    {"\\(mi", "`\u2212`"}, {"\\(en", "`\u2013`"}, {"\\(mu", "`\u00D7`"},
    {"\\(pc", "`\u00B7`"}, {"\\(md", "`\u22C5`"}, {"\\[u2219]", "`\u2219`"},
    {"\\(**", "`\u2217`"}, {"\\(di", "`\u00F7`"}, {"\\(cq", "\u2019"},
    {"\\(lq", "`"},        {"\\(rq", "`"},        {"\\-", "-"},
    {"\\ ", " "},
};

std::string without_escapes(std::string line) {
    for (const auto& [escape, text] : GROFF_ESCAPES) {
        for (std::size_t at = line.find(escape); at != std::string::npos;
             at = line.find(escape, at + text.size())) {
            line.replace(at, escape.size(), text);
        }
    }
    if (line.find('\\') != std::string::npos) {
        ADD_FAILURE() << "a groff escape this test does not know: " << line;
    }
    return line;
}

/// The words of a request's arguments, a quoted one as one word.
std::vector<std::string> request_words(const std::string& arguments) {
    std::vector<std::string> words;
    std::istringstream stream(arguments);
    for (std::string word; stream >> std::quoted(word);) {
        words.push_back(word);
    }
    return words;
}

/// The manual's section on copy and paste as prose in the README's quoting: bold words in
/// backticks, a paragraph request a line break.
std::string manual_paste_section(const std::string& manual) {
    const std::size_t start = manual.find(".SH COPY AND PASTE\n");
    if (start == std::string::npos) {
        return {};
    }
    std::istringstream lines(manual.substr(start));
    std::string prose;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.starts_with(".SH")) {
        line = without_escapes(line);
        if (line == ".TP" || line == ".PP") {
            prose += "\n";
        } else if (line.starts_with(".B ")) {
            prose += "`" + request_words(line.substr(3)).front() + "` ";
        } else if (line.starts_with(".BR ")) {
            // Bold and roman by turns, with nothing between them.
            const std::vector<std::string> words = request_words(line.substr(4));
            for (std::size_t i = 0; i < words.size(); ++i) {
                prose += i % 2 == 0 ? "`" + words[i] + "`" : words[i];
            }
            prose += " ";
        } else if (line.starts_with(".")) {
            ADD_FAILURE() << "a groff request this test does not know: " << line;
        } else {
            prose += line + " ";
        }
    }
    return prose;
}

/// The prose's sentences: a full stop ends one only before a space, as the examples' points never
/// are; a paragraph ends one too.
std::vector<std::string> sentences(const std::string& prose) {
    static const std::regex END(R"(\. |\n)");
    std::vector<std::string> result;
    for (std::sregex_token_iterator it(prose.begin(), prose.end(), END, -1), end; it != end; ++it) {
        result.push_back(*it);
    }
    return result;
}

/// Quoted texts that name something other than a paste.
const std::string_view NAMES[] = {"LC_NUMERIC",    "UTF8_STRING", "text/plain;charset=utf-8",
                                  "STRING",        "text/plain",  "TEXT",
                                  "COMPOUND_TEXT", "Ctrl+C",      "Ctrl+V",
                                  "Paste",         "Copy",        "History",
                                  "Keep on top"};

/// Marks the prose names in words instead of quoting them, and what each group stands for.
struct NamedMarks {
    std::string_view words;
    std::vector<std::string> marks;
    enum class Role { decimal_point, group_separator } role;
};
const NamedMarks NAMED_MARKS[] = {
    {"the Arabic and full-width decimal points as `.`",
     {"\u066B", "\uFF0E"},
     NamedMarks::Role::decimal_point},
    {"Spaces, no-break and thin spaces, ",
     {" ", "\u00A0", "\u2009"},
     NamedMarks::Role::group_separator},
};

/// Keys the prose quotes in passing, which its examples show at work.
const std::string_view QUOTED_IN_PASSING[] = {"a point with no digit before it gets a `0`"};

/// What makes a sentence's bare examples refusals, and its lists of marks what keys they count as.
const std::string_view REFUSING[] = {"could not be typed", "Not pasted at all"};
const std::string_view MARKS = "Typographic marks count as the keys they stand for";

std::vector<std::string> quoted_texts(const std::string& text) {
    static const std::regex QUOTED("`([^`]+)`");
    std::vector<std::string> result;
    for (std::sregex_iterator it(text.begin(), text.end(), QUOTED), end; it != end; ++it) {
        result.push_back((*it)[1]);
    }
    return result;
}

bool one_character(const std::string& text) {
    std::size_t code_points = 0;
    for (const unsigned char byte : text) {
        code_points += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return code_points == 1;
}

/// The number a text writes, or NaN for anything else.
double number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end ? value : std::numeric_limits<double>::quiet_NaN();
}

Promise typed_as(std::string pasted, std::string typed) {
    return {.pasted = std::move(pasted),
            .before = {},
            .kind = Promise::Kind::typed_as,
            .typed = std::move(typed)};
}

Promise mark_as(const std::string& mark, const std::string& key) {
    return typed_as("2" + mark + "3", "2" + key + "3");
}

Promise separates_groups(const std::string& mark) {
    return typed_as("1" + mark + "234", "1234");
}

/// The promises of one sentence, or a failure for each quoted text it makes no sense of.
class SentenceReader {
public:
    SentenceReader(std::string sentence, std::vector<Promise>& promises)
        : sentence_(std::move(sentence)), promises_(promises) {
        refusing_ = std::ranges::any_of(REFUSING, [&](std::string_view words) {
            return sentence_.find(words) != std::string::npos;
        });
        marks_ = sentence_.find(MARKS) != std::string::npos;
    }

    void read() {
        take_named_marks();
        drop_keys_quoted_in_passing();
        for (std::size_t at = sentence_.find('`'); at != std::string::npos;
             at = sentence_.find('`', at)) {
            at += marks_ ? read_marks(at) : read_example(at);
        }
    }

private:
    std::string sentence_;
    std::vector<Promise>& promises_;
    bool refusing_ = false;
    bool marks_ = false;

    void take_named_marks() {
        for (const NamedMarks& named : NAMED_MARKS) {
            const std::size_t at = sentence_.find(named.words);
            if (at == std::string::npos) {
                continue;
            }
            for (const std::string& mark : named.marks) {
                promises_.push_back(named.role == NamedMarks::Role::decimal_point
                                        ? mark_as(mark, ".")
                                        : separates_groups(mark));
            }
            sentence_.erase(at, named.words.size());
        }
    }

    void drop_keys_quoted_in_passing() {
        for (const std::string_view words : QUOTED_IN_PASSING) {
            if (const std::size_t at = sentence_.find(words); at != std::string::npos) {
                sentence_.erase(at, words.size());
            }
        }
    }

    /// The length of the list of marks at at, all counted as one key.
    std::size_t read_marks(std::size_t at) {
        static const std::regex LIST(R"(((?:`[^`]+`(?:, | and | ))*`[^`]+`) as `([^`]+)`)");
        std::smatch match;
        const auto from = sentence_.cbegin() + static_cast<std::ptrdiff_t>(at);
        if (!std::regex_search(from, sentence_.cend(), match, LIST,
                               std::regex_constants::match_continuous)) {
            ADD_FAILURE() << "a list of marks this test does not know: " << sentence_.substr(at);
            return 1;
        }
        for (const std::string& mark : quoted_texts(match[1])) {
            if (!one_character(mark)) {
                ADD_FAILURE() << "a mark of more than one character: " << mark;
            }
            promises_.push_back(mark_as(mark, match[2]));
        }
        return static_cast<std::size_t>(match.length());
    }

    /// The length of the example at at and of the words that go with it.
    std::size_t read_example(std::size_t at) {
        for (const Pattern& pattern : PATTERNS) {
            std::smatch match;
            const auto from = sentence_.cbegin() + static_cast<std::ptrdiff_t>(at);
            if (std::regex_search(from, sentence_.cend(), match, pattern.regex,
                                  std::regex_constants::match_continuous)) {
                (this->*pattern.read)(match);
                return static_cast<std::size_t>(match.length());
            }
        }
        ADD_FAILURE() << "a quoted text this test does not know: " << sentence_.substr(at);
        return 1;
    }

    Promise bare(const std::string& pasted) const {
        return {.pasted = pasted,
                .before = {},
                .kind = refusing_ ? Promise::Kind::refused : Promise::Kind::accepted};
    }

    void both_values(const std::smatch& m) {
        for (const std::string& pasted : {m.str(1), m.str(2)}) {
            promises_.push_back(
                {.pasted = pasted, .kind = Promise::Kind::value, .value = number(m[3])});
        }
    }
    void values_by_locale(const std::smatch& m) {
        const auto promise = [&](std::string pasted, const std::string& value, bool point) {
            promises_.push_back({.pasted = std::move(pasted),
                                 .kind = Promise::Kind::value,
                                 .value = number(value),
                                 .point_locale = point,
                                 .comma_locale = !point});
        };
        promise(m[1], m[2], true);
        promise(m[3], m[4], true);
        promise(m[1], m[4], false);
        promise(m[3], m[2], false);
    }
    void group_separators(const std::smatch& m) {
        for (const std::string& mark : quoted_texts(m[1])) {
            promises_.push_back(separates_groups(mark));
        }
    }
    void example_typed_as(const std::smatch& m) { promises_.push_back(typed_as(m[1], m[2])); }
    void example_after(const std::smatch& m) {
        Promise promise = bare(m[1]);
        promise.before = m[2];
        promises_.push_back(promise);
    }
    void example_in_comma_locale(const std::smatch& m) {
        Promise promise = bare(m[1]);
        promise.point_locale = false;
        promises_.push_back(promise);
    }
    void example_in_point_locale(const std::smatch& m) {
        Promise promise = bare(m[1]);
        promise.comma_locale = false;
        promises_.push_back(promise);
    }
    void root(const std::smatch& m) {
        promises_.push_back(typed_as(m[1].str() + "9", m[1].str() + "9"));
    }
    void name_or_example(const std::smatch& m) {
        if (std::ranges::find(NAMES, m.str(1)) == std::end(NAMES)) {
            promises_.push_back(bare(m[1]));
        }
    }

    struct Pattern {
        std::regex regex;
        void (SentenceReader::*read)(const std::smatch&);
    };
    /// The ways the prose writes an example, each read from its opening quote; the first that
    /// fits is taken. An example that stands alone is typed, or refused in a refusing sentence,
    /// and in either locale unless the prose names one.
    static inline const Pattern PATTERNS[] = {
        {std::regex(R"(`([^`]+)` and `([^`]+)` are both ([0-9.]+))"), &SentenceReader::both_values},
        {std::regex(R"(`([^`]+)` is ([0-9.]+) and `([^`]+)` is ([0-9.]+) where decimals are )"
                    R"(written with a point, the other way round where they are written with )"
                    R"(a comma)"),
         &SentenceReader::values_by_locale},
        {std::regex(R"(((?:`[^`]+`(?:, | and ))*`[^`]+`) separate groups of three)"),
         &SentenceReader::group_separators},
        {std::regex(R"(`([^`]+)` as `([^`]+)`)"), &SentenceReader::example_typed_as},
        {std::regex(R"(`([^`]+)` after `([^`]+)`(?:, which would make `[^`]+`)?)"),
         &SentenceReader::example_after},
        {std::regex(R"(`([^`]+)` where `LC_NUMERIC` writes decimals with a comma)"),
         &SentenceReader::example_in_comma_locale},
        {std::regex(R"(`([^`]+)` where decimals are written with a point)"),
         &SentenceReader::example_in_point_locale},
        {std::regex(R"(`([^`]+)` is the panel's root)"), &SentenceReader::root},
        {std::regex(R"(`([^`]+)`)"), &SentenceReader::name_or_example},
    };
};

std::vector<Promise> promises_of(const std::string& prose, const std::string& source) {
    std::vector<Promise> promises;
    for (const std::string& sentence : sentences(prose)) {
        SentenceReader(sentence, promises).read();
    }
    for (Promise& promise : promises) {
        promise.source = source;
    }
    return promises;
}

void expect_kept(const Promise& promise) {
    for (const bool comma : {false, true}) {
        if (!(comma ? promise.comma_locale : promise.point_locale)) {
            continue;
        }
        SCOPED_TRACE(promise.source + ": \"" + promise.pasted + "\" after \"" + promise.before +
                     (comma ? "\" (comma locale)" : "\" (point locale)"));
        DisplayState state;
        state.set_comma_is_decimal_mark(comma);
        state.set_text(promise.before);
        const PasteResult result = state.paste(promise.pasted);
        switch (promise.kind) {
        case Promise::Kind::refused:
            EXPECT_TRUE(result.refusal);
            EXPECT_EQ(state.text(), promise.before);
            break;
        case Promise::Kind::accepted:
            EXPECT_EQ(result.refusal.value_or(""), "");
            break;
        case Promise::Kind::typed_as:
            EXPECT_EQ(result.refusal.value_or(""), "");
            EXPECT_EQ(state.text(), promise.before + promise.typed);
            break;
        case Promise::Kind::value:
            EXPECT_EQ(result.refusal.value_or(""), "");
            EXPECT_EQ(number(state.text()), promise.value) << state.text();
            break;
        }
    }
}

std::size_t count(const std::vector<Promise>& promises, Promise::Kind kind) {
    return static_cast<std::size_t>(std::ranges::count(promises, kind, &Promise::kind));
}

class DocumentedPaste : public testing::TestWithParam<const char*> {};

TEST_P(DocumentedPaste, KeepsEveryPromise) {
    const std::string file = GetParam();
    const std::string text = read_file(std::string(CALC_SOURCE_DIR) + "/" + file);
    const std::string prose =
        file == "README.md" ? readme_paste_paragraph(text) : manual_paste_section(text);
    ASSERT_FALSE(prose.empty()) << "no paragraph on pasting in " << file;
    const std::vector<Promise> promises = promises_of(prose, file);
    // A paragraph rewritten past this reading would otherwise promise nothing at all.
    EXPECT_GE(count(promises, Promise::Kind::typed_as), 10U);
    EXPECT_GE(count(promises, Promise::Kind::value), 2U);
    EXPECT_GE(count(promises, Promise::Kind::refused), 3U);
    for (const Promise& promise : promises) {
        expect_kept(promise);
    }
}

INSTANTIATE_TEST_SUITE_P(ReadmeAndManual, DocumentedPaste,
                         testing::Values("README.md", "data/calculator.1"));

} // namespace
} // namespace calc
