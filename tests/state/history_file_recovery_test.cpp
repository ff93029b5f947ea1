// The history file after what a session cannot prevent: a calculator killed in the middle of a
// trim, a last line another program never ended, a trim the disk refused.
#include "state/history_file_fixture.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace calc {
namespace {

/// A history file of `count` entries, the oldest "1+0".
std::string numbered_lines(std::size_t count) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n) {
        text += "1+" + std::to_string(n) + "\t" + std::to_string(n) + ".0\n";
    }
    return text;
}

std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// The files beside the history named as a trim's temporary file is: "history.tmp-" and six
/// letters or digits.
std::vector<fs::path> temporaries(const fs::path& directory) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 18 && name.starts_with("history.tmp-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST_F(HistoryFile, AKillInTheMiddleOfATrimLosesNoEntryAndItsTemporaryFileGoesNext) {
    const HistoryEntry last{"2+2", "4.0"};
    struct Case {
        const char* name;
        /// Whether another calculator runs on beside the one killed, and meets the temporary
        /// file at its next trim rather than at a start.
        bool other_runs_on;
    };
    for (const Case c : {Case{"at the next start", false}, Case{"at the next trim", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(directory);
        write_file(numbered_lines(HistoryStore::LINES_BEFORE_TRIM));
        report.str("");
        std::optional<HistoryStore> other;
        if (c.other_runs_on) {
            other.emplace(directory, report);
        }
        // Killed once the temporary file is whole, before it is renamed over the history.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto killed_at_rename = [](const char*, const char*) {
                raise(SIGKILL);
                return -1;
            };
            HistoryStore killed(directory, report, {{}, {}, killed_at_rename});
            killed.add(last);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_TRUE(file_text().ends_with("\n2+2\t4.0\n")) << "the entry is in the file";
        EXPECT_EQ(temporaries(directory).size(), 1U) << "the kill left the temporary file";

        std::vector<HistoryEntry> expected{last};
        if (other) {
            other->add({"3+3", "6.0"});
            expected.push_back({"3+3", "6.0"});
            EXPECT_EQ(line_count(file_text()), HistoryStore::KEPT_ENTRIES);
        }
        const HistoryStore next(directory, report);
        EXPECT_TRUE(std::equal(expected.rbegin(), expected.rend(), next.entries().rbegin()));
        EXPECT_TRUE(temporaries(directory).empty());
        EXPECT_EQ(report.str(), "");
    }
}

TEST_F(HistoryFile, AnUnfinishedLastLineLongerThanAnyWriteIsABadLineAndNeverWaitedOn) {
    const std::string first = "1+1\t2.0\n";
    struct Case {
        const char* name;
        /// The bytes of the line without its end, after the first line.
        std::size_t unfinished;
        /// Whether another program leaves it while the store runs, rather than before.
        bool during_the_session;
        std::vector<HistoryEntry> read;
        /// The entries the file keeps: those within what is read of its end.
        std::vector<HistoryEntry> kept;
    };
    // Sparse files, which cost no disk: a line of NUL bytes with no line end.
    const std::vector<HistoryEntry> one{{"1+1", "2.0"}};
    constexpr std::size_t within_reach = HistoryStore::LONGEST_LINE;
    constexpr std::size_t beyond_reach = std::size_t{4} << 30;
    const Case cases[] = {
        {"within what is read", within_reach, false, one, one},
        {"beyond what is read", beyond_reach, false, {}, {}},
        {"within what is read, left while the store runs", within_reach, true, one, one},
        {"beyond what is read, left while the store runs", beyond_reach, true, one, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(directory);
        write_file(first);
        report.str("");
        const std::size_t size = first.size() + c.unfinished;
        const auto leave_the_line = [&] { ASSERT_EQ(truncate(file.c_str(), size), 0); };
        if (!c.during_the_session) {
            leave_the_line();
        }
        std::vector<HistoryEntry> kept = c.kept;
        {
            HistoryStore store(directory, report);
            EXPECT_EQ(store.entries(), c.read);
            if (c.during_the_session) {
                leave_the_line();
            }
            store.add({"3+3", "6.0"});
            kept.push_back({"3+3", "6.0"});
        }
        EXPECT_EQ(report_lines(), 1U) << report.str();
        const std::vector<fs::path> aside = moved_aside();
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_EQ(fs::file_size(aside.front()), size) << "the file as it was";
        EXPECT_EQ(HistoryStore(directory, report).entries(), kept);
        EXPECT_EQ(report_lines(), 1U) << "said once: " << report.str();
    }
}

TEST_F(HistoryFile, ATrimTheDiskRefusedIsTriedAgainWithTheNextEntry) {
    int refusals = 1;
    const auto full_for_a_moment = [&](const char* from, const char* to) {
        if (refusals > 0) {
            --refusals;
            errno = ENOSPC;
            return -1;
        }
        return std::rename(from, to);
    };
    write_file(numbered_lines(HistoryStore::LINES_BEFORE_TRIM));
    HistoryStore store(directory, report, {{}, {}, full_for_a_moment});
    store.add({"2+2", "4.0"});
    EXPECT_EQ(line_count(file_text()), HistoryStore::LINES_BEFORE_TRIM + 1) << "refused";
    EXPECT_EQ(report_lines(), 1U) << report.str();
    store.add({"3+3", "6.0"});
    const std::string text = file_text();
    EXPECT_EQ(line_count(text), HistoryStore::KEPT_ENTRIES);
    EXPECT_TRUE(text.ends_with("\n2+2\t4.0\n3+3\t6.0\n"));
    EXPECT_TRUE(temporaries(directory).empty());
    EXPECT_EQ(report_lines(), 1U) << "said once: " << report.str();
}

} // namespace
} // namespace calc
