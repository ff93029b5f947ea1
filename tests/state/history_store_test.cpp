// The history store on scratch directories: entries kept across runs and trimmed, files that
// cannot be used moved aside, directories that cannot be written, two writers at once.
#include "state/history_file_fixture.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace calc {
namespace {

namespace fs = std::filesystem;

// Runs the history store against real files and checks three things together: the entries in
// memory, the bytes on disk and the number of lines reported. Most tests close a store by ending
// its block and open another on the same directory, so that what the second one shows can have
// come from the file alone. Faults come from permissions, odd files in the history's place, or
// functions passed to the store in place of system calls. Where the report must stay empty or at
// one line, it is checked last, so that it covers the reopening too.
TEST_F(HistoryFile, EntriesAreWrittenAsTheyComeAndReadBackAcrossARestart) {
    const std::vector<HistoryEntry> entries{
        {"7*6", "42.0"}, {"\u221A9", "3.0"}, {"\u0663+\u0661", "4.0"}, {"0!", "1"}};
    {
        HistoryStore store(directory, report);
        EXPECT_TRUE(store.persistent());
        for (const HistoryEntry& entry : entries) {
            store.add(entry);
        }
        // Written when made, not when the store goes.
        EXPECT_EQ(file_text(), "7*6\t42.0\n\u221A9\t3.0\n\u0663+\u0661\t4.0\n0!\t1\n");
    }
    const HistoryStore reopened(directory, report);
    EXPECT_EQ(reopened.entries(), entries);
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, KeepsTheNewestThousandAndTrimsTheFile) {
    std::vector<HistoryEntry> newest;
    {
        HistoryStore store(directory, report);
        // With 1000 kept entries, the ones left at the end are 1+1600 to 1+2599.
        for (std::size_t n = 0; n < 2600; ++n) {
            store.add(numbered("1", n));
        }
        newest.assign(store.entries().end() - HistoryStore::KEPT_ENTRIES, store.entries().end());
        EXPECT_EQ(store.entries().size(), HistoryStore::KEPT_ENTRIES);
        EXPECT_EQ(store.entries().back(), numbered("1", 2599));
    }
    const std::string text = file_text();
    // The bound is the trim limit rather than the kept count, because lines gather between trims;
    // reopening must still cut them to the newest.
    EXPECT_LE(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              HistoryStore::LINES_BEFORE_TRIM);
    EXPECT_EQ(HistoryStore(directory, report).entries(), newest);
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, LongEntriesNeverMakeTheFileTooLongToRead) {
    // Lines of the longest length written: past a trim, twice, and the newest still read whole.
    const std::string padding(HistoryStore::LONGEST_LINE - 16, '1');
    // One line past LINES_BEFORE_TRIM trims the file to KEPT_ENTRIES, and the next trim comes
    // after the difference has been filled and passed by one. Twice that difference therefore goes
    // beyond the second trim.
    const std::size_t entries = HistoryStore::LINES_BEFORE_TRIM +
                                2 * (HistoryStore::LINES_BEFORE_TRIM - HistoryStore::KEPT_ENTRIES);
    {
        HistoryStore store(directory, report);
        for (std::size_t n = 0; n < entries; ++n) {
            // The remainder keeps the number at one digit, so all the entries have the same size
            // and the sum for the memory budget below is exact.
            store.add({padding + "+" + std::to_string(n % 10), "1.0"});
            // Measured after each entry, since a later trim would hide a file that had grown too
            // long in between.
            ASSERT_LE(fs::file_size(file), HistoryStore::LARGEST_FILE) << "after entry " << n;
        }
    }
    const std::string text = file_text();
    EXPECT_GE(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              HistoryStore::KEPT_ENTRIES);
    // Memory holds the newest of them that fit its budget.
    const HistoryStore reopened(directory, report);
    // The padding, two characters for the plus and its digit, and three for "1.0". The TAB and the
    // line end belong to the file and do not count in memory.
    const std::size_t entry_bytes = padding.size() + 2 + 3;
    EXPECT_EQ(reopened.entries().size(),
              std::min(HistoryStore::KEPT_ENTRIES, HistoryStore::MEMORY_BYTES / entry_bytes));
    EXPECT_EQ(reopened.entries().back().expression,
              padding + "+" + std::to_string((entries - 1) % 10));
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, EntriesTheFileCannotHoldStayForTheSessionOnly) {
    // A TAB in the expression or a line end in the result would change where the fields and lines
    // of the file divide, and the third expression fills the longest line before its TAB and
    // result are added.
    const std::vector<HistoryEntry> session_only{
        {"1\t+1", "2.0"},
        {"1+1", "2.0\n3"},
        {std::string(HistoryStore::LONGEST_LINE, '1'), "1.0"},
        {"1\xC0\x80", "1.0"}, // a Tcl string's NUL: not UTF-8
    };
    {
        HistoryStore store(directory, report);
        for (const HistoryEntry& entry : session_only) {
            store.add(entry);
        }
        // An ordinary entry after the refused ones shows that they do not stop the file from
        // taking what follows.
        store.add({"2+2", "4.0"});
        EXPECT_EQ(store.entries().size(), session_only.size() + 1);
    }
    EXPECT_EQ(HistoryStore(directory, report).entries(),
              (std::vector<HistoryEntry>{{"2+2", "4.0"}}));
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, ALineCutByAKillIsUnwrittenAndNeverJoinsTheNextOne) {
    // The last line has its TAB and part of a result, and is still unwritten: the missing line end
    // decides, not whether the text could be parsed. It is dropped without a report or a file
    // moved aside.
    write_file("1+1\t2.0\n2+2\t4.");
    HistoryStore store(directory, report);
    EXPECT_EQ(store.entries(), (std::vector<HistoryEntry>{{"1+1", "2.0"}}));
    store.add({"3+3", "6.0"});
    // The other calculator killed in the middle of its write while this one runs.
    append_to_file("4+4\t8");
    store.add({"5+5", "10.0"});
    EXPECT_EQ(file_text(), "1+1\t2.0\n3+3\t6.0\n5+5\t10.0\n");
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, BadLinesAreLeftOutTheGoodKeptAndTheFileAsItWasMovedAside) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(12);
    std::string random_bytes(4096, '\0');
    for (char& byte : random_bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    // The byte 0xFF occurs nowhere in UTF-8, so the last line is bad whatever the generator gave,
    // and its line end makes it a complete bad line rather than an unfinished one.
    random_bytes += "\xFF\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<HistoryEntry> kept;
        // Zero means that the number is not checked, as for the random bytes, whose count of lines
        // depends on the generator.
        std::size_t left_out;
    };
    const std::vector<HistoryEntry> one_two{{"1+1", "2.0"}, {"2+2", "4.0"}};
    // Each bad line stands beside good ones that must survive in order; the control character case
    // has two, with 0x01 and 0x7F. The literal is split after the byte-order mark because a digit
    // following \xBF would be taken as part of the hex escape.
    const Case cases[] = {
        {"random bytes", random_bytes, {}, 0},
        {"not UTF-8", "1+1\t2.0\n\xE2\x88\t3.0\n2+2\t4.0\n", one_two, 1},
        {"a line without a TAB", "1+1\t2.0\n1+1 2.0\n2+2\t4.0\n", one_two, 1},
        {"an empty line", "1+1\t2.0\n\n2+2\t4.0\n", one_two, 1},
        {"a right-to-left override", "1+1\t2.0\n\u202E1+1\t2.0\n2+2\t4.0\n", one_two, 1},
        {"a control character", "1+1\t2.0\n1\x01+1\t2.0\n2+2\t4.0\x7F\n2+2\t4.0\n", one_two, 2},
        {"a second TAB", "1+1\t2.0\t3\n1+1\t2.0\n2+2\t4.0\n", one_two, 1},
        {"a byte-order mark past the start",
         "1+1\t2.0\n\xEF\xBB\xBF"
         "2+2\t4.0\n2+2\t4.0\n",
         one_two, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.content);
        report.str("");
        {
            HistoryStore store(directory, report);
            EXPECT_EQ(store.entries(), c.kept);
            EXPECT_EQ(report_lines(), 1U) << report.str();
            if (c.left_out > 0) {
                // Searching for "line" without a plural ending matches both "1 line" and "2
                // lines".
                EXPECT_NE(report.str().find(std::to_string(c.left_out) + " line"),
                          std::string::npos)
                    << report.str();
            }
            store.add({"3+3", "6.0"});
        }
        const std::vector<fs::path> aside = moved_aside();
        ASSERT_EQ(aside.size(), 1U);
        std::ifstream kept(aside.front(), std::ios::binary);
        // Compared inside EXPECT_TRUE, so a failure does not print thousands of random bytes.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) == c.content);
        // The cases share one directory; a file left here would make the next case find two.
        fs::remove(aside.front());
        std::vector<HistoryEntry> expected = c.kept;
        expected.push_back({"3+3", "6.0"});
        // This opening reads the file as rewritten, without the bad lines, so it has nothing new
        // to report and the count below stays at one.
        EXPECT_EQ(HistoryStore(directory, report).entries(), expected);
        EXPECT_EQ(report_lines(), 1U) << "said once: " << report.str();
    }
}

TEST_F(HistoryFile, WhatAnEditorLeavesIsReadPastAndALongFileByItsNewestEntries) {
    std::string over_a_mebibyte;
    std::vector<HistoryEntry> newest;
    // Text and entries grow in step until the text passes 1,048,576 bytes. No line is longer than
    // 16 bytes by then, which makes more than 65,000 entries, far more than are kept.
    for (std::size_t n = 0; over_a_mebibyte.size() <= (std::size_t{1} << 20); ++n) {
        over_a_mebibyte += "1+" + std::to_string(n) + "\t" + std::to_string(n) + ".0\n";
        newest.push_back(numbered("1", n));
    }
    newest.erase(newest.begin(), newest.end() - HistoryStore::KEPT_ENTRIES);
    struct Case {
        const char* name;
        std::string content;
        std::vector<HistoryEntry> entries;
    };
    const Case cases[] = {
        {"CR before LF", "1+1\t2.0\r\n2+2\t4.0\r\n", {{"1+1", "2.0"}, {"2+2", "4.0"}}},
        {"a byte-order mark at the start",
         "\xEF\xBB\xBF"
         "1+1\t2.0\n",
         {{"1+1", "2.0"}}},
        {"over 1 MiB", over_a_mebibyte, newest},
    };
    // None of these contents counts as damage, so nothing is moved or reported. The report is not
    // emptied between cases because it must still be empty after each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.content);
        HistoryStore store(directory, report);
        EXPECT_EQ(store.entries(), c.entries);
        EXPECT_TRUE(moved_aside().empty());
        EXPECT_EQ(report.str(), "");
    }
}

TEST_F(HistoryFile, AFileThatCannotBeReadIsMovedAsideAndTheHistoryStartsAfresh) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    write_file("1+1\t2.0\n");
    // Opening the file now fails, but renaming it needs rights on the directory, which are
    // untouched. That is why the store can move it aside and still be persistent.
    fs::permissions(file, fs::perms::none);
    HistoryStore store(directory, report);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(moved_aside().size(), 1U);
    EXPECT_EQ(report_lines(), 1U) << report.str();
}

TEST_F(HistoryFile, ADirectoryInTheFilesPlaceIsMovedAside) {
    // Creates a directory named history where the file belongs, along with its parents.
    fs::create_directories(file);
    HistoryStore store(directory, report);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(moved_aside().size(), 1U);
    EXPECT_EQ(report_lines(), 1U);
}

TEST_F(HistoryFile, ADirectoryThatCannotBeMadeKeepsTheHistoryInMemory) {
    // A regular file where a directory should be: no permission bits, so root is held too.
    std::ofstream(root / "state") << "";
    HistoryStore store(directory, report);
    EXPECT_FALSE(store.persistent());
    store.add({"1+1", "2.0"});
    store.add({"2+2", "4.0"});
    store.clear();
    store.add({"3+3", "6.0"});
    EXPECT_EQ(store.entries(), (std::vector<HistoryEntry>{{"3+3", "6.0"}}));
    // The failure is reported once, not again for each of the three entries and the clear that
    // follow it.
    EXPECT_EQ(report_lines(), 1U) << report.str();
}

TEST_F(HistoryFile, AReadOnlyDirectoryKeepsTheHistoryInMemory) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    fs::create_directories(directory);
    // Without the write bit the directory can be listed and entered, but no file can be created in
    // it. TearDown() gives the bit back.
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    HistoryStore store(directory, report);
    store.add({"1+1", "2.0"});
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.entries().size(), 1U);
    EXPECT_EQ(report_lines(), 1U) << report.str();
}

TEST_F(HistoryFile, AFileThatVanishesOrIsReplacedIsFollowed) {
    HistoryStore store(directory, report);
    store.add({"1+1", "2.0"});
    // A store that went on writing to a file opened earlier would now write to one without a name,
    // and file_text() would come back empty.
    fs::remove(file);
    store.add({"2+2", "4.0"});
    // Only the new entry is there: those written before the removal are not put back from memory.
    EXPECT_EQ(file_text(), "2+2\t4.0\n");
    std::ofstream(directory / "other", std::ios::binary) << "9+9\t18.0\n";
    // The rename puts a different file under the same name. The next entry must follow that file's
    // line, neither overwriting it nor going to the file it replaced.
    fs::rename(directory / "other", file);
    store.add({"3+3", "6.0"});
    EXPECT_EQ(file_text(), "9+9\t18.0\n3+3\t6.0\n");
    // The directory goes as well, so the next add has to make it again before it can write.
    fs::remove_all(directory);
    store.add({"4+4", "8.0"});
    EXPECT_EQ(file_text(), "4+4\t8.0\n");
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, ClearEmptiesTheMemoryAndTheFile) {
    {
        HistoryStore store(directory, report);
        store.add({"1+1", "2.0"});
        store.add({"2+2", "4.0"});
        store.clear();
        EXPECT_TRUE(store.entries().empty());
        EXPECT_EQ(file_text(), "");
        // An entry after the clear shows that the store goes on writing, and the reopening below
        // that the cleared ones do not return.
        store.add({"3+3", "6.0"});
    }
    EXPECT_EQ(HistoryStore(directory, report).entries(),
              (std::vector<HistoryEntry>{{"3+3", "6.0"}}));
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, TwoStoresOnOneDirectoryKeepEachOthersEntriesInTimeOrder) {
    std::vector<HistoryEntry> both;
    {
        HistoryStore first(directory, report);
        HistoryStore second(directory, report);
        for (std::size_t n = 0; n < 5; ++n) {
            // The two take turns, so the file must read 1+0, 2+0, 1+1, 2+1 and so on, although
            // each store holds in memory its own five.
            first.add(numbered("1", n));
            second.add(numbered("2", n));
            both.push_back(numbered("1", n));
            both.push_back(numbered("2", n));
        }
        EXPECT_EQ(first.entries().size(), 5U) << "each shows its own session";
    }
    EXPECT_EQ(HistoryStore(directory, report).entries(), both);
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, TwoProcessesAppendingWhileTheOtherTrimsLoseNothingNewerThanATrim) {
    constexpr std::size_t each = 2500;
    const auto write_entries = [&](const std::string& name) {
        HistoryStore store(directory, report);
        for (std::size_t n = 0; n < each; ++n) {
            store.add(numbered(name, n));
        }
    };
    fs::create_directories(directory);
    // Both start at once, on the two processors, so that the appends and trims overlap.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    // The child works on a copy of the fixture, so what its store says never reaches this
    // process's report. Its exit status carries that instead.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        // Waits until the parent writes its byte.
        const bool started = read(start[0], &go, 1) == 1;
        write_entries("2");
        // Leaves at once, without running the remaining tests or the fixture's destructors, which
        // belong to the parent. The child's store was already destroyed when write_entries()
        // returned.
        _exit(started && report.str().empty() ? 0 : 1);
    }
    ASSERT_EQ(write(start[1], "g", 1), 1);
    write_entries("1");
    int status = 0;
    // The file is read after both writers have ended; before that, a trim could still change it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Trims take the oldest lines only: what each writer has left in the file is an unbroken
    // run of its entries up to its last one.
    const std::string text = file_text();
    std::map<std::string, std::vector<std::size_t>> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t plus = line.find('+');
        const std::size_t tab = line.find('\t');
        ASSERT_TRUE(plus != std::string::npos && tab != std::string::npos) << line;
        // The piece taken includes the TAB, where std::stoul stops. For "1+42", TAB, "42.0", plus
        // is 1 and tab is 4, so the three characters from index 2 are "42" and the TAB, giving 42.
        numbers[line.substr(0, plus)].push_back(std::stoul(line.substr(plus + 1, tab - plus)));
    }
    // Without this, a file with no lines would pass the loop below unchecked. A writer whose lines
    // were all trimmed has no key and is not looked at.
    ASSERT_FALSE(numbers.empty());
    for (const auto& [writer, kept] : numbers) {
        SCOPED_TRACE("writer " + writer);
        EXPECT_EQ(kept.back(), each - 1);
        for (std::size_t i = 1; i < kept.size(); ++i) {
            // A gap would be an entry lost between two kept ones, and a repeat a line written
            // twice.
            ASSERT_EQ(kept[i], kept[i - 1] + 1);
        }
    }
    EXPECT_EQ(HistoryStore(directory, report).entries().size(), HistoryStore::KEPT_ENTRIES);
    EXPECT_EQ(report.str(), "");
}

/// Opens as the system does, but refuses to open for writing: a file only root could write,
/// for a test that runs as root.
int open_but_not_for_writing(const char* path, int flags, mode_t mode) {
    // The access mode is a value within the flags, not a single bit, so it is masked out before
    // comparing. Both O_WRONLY and O_RDWR are refused; a read-only open goes through.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        // The caller learns the reason from errno, as it would from a real open.
        errno = EACCES;
        return -1;
    }
    return open(path, flags, mode);
}

TEST_F(HistoryFile, AReadableFileThatCannotBeWrittenIsReadAndNeverMovedAside) {
    write_file("1+1\t2.0\n2+2\t4.0\n");
    {
        HistoryStore store(directory, report, {open_but_not_for_writing, {}});
        EXPECT_EQ(store.entries(), (std::vector<HistoryEntry>{{"1+1", "2.0"}, {"2+2", "4.0"}}));
        EXPECT_FALSE(store.persistent());
        store.add({"3+3", "6.0"});
        EXPECT_EQ(store.entries().size(), 3U) << "new entries last the session";
        // The entries would come back at the next start: the window must say so.
        EXPECT_FALSE(store.clear());
        // A clear that fails leaves the memory alone too, so the entries shown still include those
        // in the file.
        EXPECT_EQ(store.entries().size(), 3U);
    }
    EXPECT_EQ(file_text(), "1+1\t2.0\n2+2\t4.0\n");
    EXPECT_TRUE(moved_aside().empty());
    EXPECT_EQ(report_lines(), 1U) << report.str();
    // Root may write to the file whatever its mode, so the real case is left out there and the
    // function above covers it.
    if (geteuid() != 0) {
        // The same for real: a file of mode 0444.
        report.str("");
        fs::permissions(file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const HistoryStore store(directory, report);
        EXPECT_EQ(store.entries().size(), 2U);
        EXPECT_TRUE(moved_aside().empty());
        EXPECT_EQ(report_lines(), 1U) << report.str();
    }
}

TEST_F(HistoryFile, EntriesAFullDiskRefusedAreWrittenWithTheNextOneThatCanBe) {
    // The disk is full for three writes: one refused, one cut short, one refused.
    int refusals = 3;
    const auto full_for_a_moment = [&](int descriptor, const void* data, std::size_t size) {
        if (refusals > 0) {
            --refusals;
            // The counter goes from 3 to 2 for a refusal, from 2 to 1 for the short write, and
            // from 1 to 0 for the second refusal. Each entry makes one write, so these fall on
            // entries 0, 1 and 2.
            if (refusals == 1) {
                return write(descriptor, data, size / 2);
            }
            errno = ENOSPC;
            return ssize_t{-1};
        }
        return write(descriptor, data, size);
    };
    {
        HistoryStore store(directory, report, {{}, full_for_a_moment});
        std::string written;
        for (std::size_t n = 0; n < 5; ++n) {
            store.add(numbered("1", n));
            // A full disk may pass, so unlike a directory that cannot be written it does not end
            // persistence.
            EXPECT_TRUE(store.persistent());
            if (n >= 3) {
                for (std::size_t line = written.empty() ? 0 : n; line <= n; ++line) {
                    written += "1+" + std::to_string(line) + "\t" + std::to_string(line) + ".0\n";
                }
            }
            // Never a part of a line: the half that was written is taken back.
            EXPECT_EQ(file_text(), written) << "after entry " << n;
        }
    }
    EXPECT_EQ(HistoryStore(directory, report).entries().size(), 5U);
    EXPECT_EQ(report_lines(), 1U) << "said once: " << report.str();
}

TEST_F(HistoryFile, EntriesUpTo64KiBAreKeptAndLongerOnesSaySo) {
    // Six fewer leaves room for the TAB, the three characters of the result and the line end, one
    // byte under the limit in all.
    const HistoryEntry longest{std::string(HistoryStore::LONGEST_LINE - 6, '1'), "1.0"};
    const HistoryEntry too_long{std::string(HistoryStore::LONGEST_LINE, '1'), "1.0"};
    EXPECT_GE(HistoryStore::LONGEST_LINE, std::size_t{64} << 10);
    EXPECT_TRUE(HistoryStore::will_keep(longest));
    EXPECT_FALSE(HistoryStore::will_keep(too_long));
    EXPECT_FALSE(HistoryStore::will_keep({"1+1", "2.0\u202E"}));
    {
        HistoryStore store(directory, report);
        store.add(longest);
        store.add(too_long);
        // Both are in memory; reopening below finds just the one that will_keep() accepted.
        EXPECT_EQ(store.entries().size(), 2U);
    }
    EXPECT_EQ(HistoryStore(directory, report).entries(), (std::vector<HistoryEntry>{longest}));
}

TEST_F(HistoryFile, ClearEmptiesTheFileInPlaceInADirectoryThatCannotBeWritten) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root; the linked file below shows the same";
    }
    {
        HistoryStore store(directory, report);
        store.add({"1+1", "2.0"});
        // Taken away after the file exists. Emptying a file needs write permission on the file
        // itself, while a temporary file and a rename would need it on the directory.
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(store.clear());
    }
    EXPECT_EQ(file_text(), "");
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, ALinkedHistoryStaysALinkThroughTrimsClearsAndRewrites) {
    const fs::path synced = root / "synced";
    fs::create_directories(synced);
    fs::create_directories(directory);
    // The empty second line is a bad one, so opening the store already makes it rewrite the file
    // through the link.
    std::ofstream(synced / "history", std::ios::binary) << "1+1\t2.0\n\n";
    fs::create_symlink(synced / "history", file);
    {
        HistoryStore store(directory, report);
        EXPECT_TRUE(fs::is_symlink(file)) << "the rewrite without the bad line";
        // The file starts with one good line, so these entries take it past the limit and force a
        // trim. A rename over the link's own name would leave a regular file there and the target
        // out of date.
        for (std::size_t n = 0; n < HistoryStore::LINES_BEFORE_TRIM + 10; ++n) {
            store.add(numbered("1", n));
        }
        EXPECT_TRUE(fs::is_symlink(file)) << "a trim";
        EXPECT_EQ(HistoryStore(directory, report).entries().back(),
                  numbered("1", HistoryStore::LINES_BEFORE_TRIM + 9));
        EXPECT_TRUE(store.clear());
        EXPECT_TRUE(fs::is_symlink(file)) << "a clear";
    }
    // Read by the target's own path, which shows that the clear reached the linked file.
    EXPECT_EQ(fs::file_size(synced / "history"), 0U);
    const std::size_t files_in_synced =
        static_cast<std::size_t>(std::distance(fs::directory_iterator(synced), {}));
    EXPECT_EQ(files_in_synced, 1U) << "no temporary file left beside the target";
}

TEST_F(HistoryFile, TwoStoresKeepTheFileWithinItsBoundAfterEveryWrite) {
    HistoryStore first(directory, report);
    HistoryStore second(directory, report);
    // Each store adds half of the lines, so neither could keep the bound by counting its own
    // entries: the other's lines count as well.
    for (std::size_t n = 0; n < 3 * HistoryStore::KEPT_ENTRIES; ++n) {
        (n % 2 == 0 ? first : second).add(numbered("1", n));
        const std::string text = file_text();
        ASSERT_LE(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                  HistoryStore::LINES_BEFORE_TRIM)
            << "after entry " << n;
    }
    EXPECT_EQ(report.str(), "");
}

TEST_F(HistoryFile, TemporaryFilesOfAKilledTrimGoWhateverTheirAge) {
    fs::create_directories(directory);
    const auto two_minutes_ago = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const char* name :
         {"history.tmp-Ab12Cd", "history.bad.20250102T030405", "history.tmp-Xy34Zw"}) {
        std::ofstream(directory / name) << "1+1\t2.0\n";
        // Set after the temporary stream has been closed at the end of its statement, since a
        // later write would make the file new again.
        fs::last_write_time(directory / name, two_minutes_ago);
    }
    std::ofstream(directory / "history.tmp-Fresh1") << "1+1\t2.0\n";
    // Opening is enough to clear them away; no entry is added.
    const HistoryStore store(directory, report);
    EXPECT_FALSE(fs::exists(directory / "history.tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(directory / "history.tmp-Xy34Zw"));
    EXPECT_TRUE(fs::exists(directory / "history.bad.20250102T030405"));
    // Looked for under the lock that every trim holds: none is under way.
    EXPECT_FALSE(fs::exists(directory / "history.tmp-Fresh1"));
    // Each name misses the pattern in one way: five characters, seven, a hyphen among the six,
    // another beginning, or no "tmp-" part. A looser match would delete files that are not the
    // store's.
    for (const char* name : {"history.tmp-Ab12C", "history.tmp-Ab12Cd7", "history.tmp-Ab-2Cd",
                             "state.tmp-Ab12Cd", "history.backup", "history.Ab12Cd"}) {
        std::ofstream(directory / name) << "1+1\t2.0\n";
    }
    const HistoryStore next(directory, report);
    for (const char* name : {"history.tmp-Ab12C", "history.tmp-Ab12Cd7", "history.tmp-Ab-2Cd",
                             "state.tmp-Ab12Cd", "history.backup", "history.Ab12Cd"}) {
        EXPECT_TRUE(fs::exists(directory / name)) << name << " is no temporary file of a trim";
    }
}

TEST_F(HistoryFile, AFifoOrADeviceInTheFilesPlaceNeverHoldsTheStart) {
    // A start that waits fails the test by the alarm's signal rather than hanging it.
    alarm(20);
    fs::create_directories(directory);
    // An ordinary open of a FIFO for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    {
        const HistoryStore store(directory, report);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(report_lines(), 1U) << report.str();
    }
    fs::remove(file);
    // Reading /dev/zero never reaches an end, so a store that read up to the end of the file would
    // not return.
    fs::create_symlink("/dev/zero", file);
    report.str("");
    {
        const HistoryStore store(directory, report);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(report_lines(), 1U) << report.str();
    }
    // Cancels the alarm, whose signal would otherwise end the process during a later test.
    alarm(0);
}

TEST_F(HistoryFile, EntriesInMemoryStayWithinTheirBudgetAndTheNewestStays) {
    // Given no directory, so the budget is tested on memory alone.
    HistoryStore store(report);
    const std::string megabyte(std::size_t{1} << 20, '1');
    // Each entry holds a little over 2 MiB, expression and result together, so about 120 MiB pass
    // through. The budget is checked after every one.
    for (int n = 0; n < 60; ++n) {
        store.add({megabyte + "+" + std::to_string(n), megabyte});
        ASSERT_LE(store.entry_bytes(), HistoryStore::MEMORY_BYTES);
    }
    EXPECT_EQ(store.entries().back().expression, megabyte + "+59");
    // The expression alone fills the budget and the result puts it three bytes over. The newest
    // entry is kept even so, and all the older ones make way for it.
    const HistoryEntry huge{std::string(HistoryStore::MEMORY_BYTES, '1'), "1.0"};
    store.add(huge);
    EXPECT_EQ(store.entries(), std::vector<HistoryEntry>{huge}) << "the newest, even alone";
}

} // namespace
} // namespace calc
