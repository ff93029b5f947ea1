// The state directory after the XDG rules, its creation, whole-file replacement and the
// window state file, on scratch directories.
#include "scratch_directory.hpp"
#include "state/state_files.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace calc {
namespace {

namespace fs = std::filesystem;

// Checks where the state directory is placed, how it is created, and how files in it are replaced
// and read back, down to damaged, missing and endless ones. GoogleTest builds a new fixture object
// for each test, so every test that touches files works under a root of its own. The one test of
// the path alone uses no files: it changes environment variables through a scope guard that puts
// them back.
class ScratchDirectory : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of the statement, so the content can be
    // read back by the next one. Opening truncates, so nothing of a longer earlier content
    // remains.
    static void write(const fs::path& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    calc::ScratchDirectory scratch{"state-files-test."};
    // Initialised from scratch, so it has to stay declared after it.
    fs::path root = scratch.path();
};

/// Sets an environment variable for one scope and puts the old value back.
class Environment {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive the object, as a string literal does.
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because setenv may overwrite or move the storage getenv points to.
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable was unset, which differs from set to an empty string,
    // so it is unset again.
    ~Environment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StateDirectory, FollowsXdgStateHomeWhenAbsoluteElseHome) {
    struct Case {
        const char* state_home;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/tmp/state", "/var/tmp/state/calculator"},
        {nullptr, "/home/someone/.local/state/calculator"},
        {"", "/home/someone/.local/state/calculator"},
        {"relative/state", "/home/someone/.local/state/calculator"},
    };
    const Environment home("HOME", "/home/someone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state_home == nullptr ? "(unset)" : c.state_home);
        // Lives for one pass of the loop, so each case starts from the outer value again.
        const Environment state_home("XDG_STATE_HOME", c.state_home);
        EXPECT_EQ(state_directory(), fs::path(c.expected));
    }
}

TEST_F(ScratchDirectory, StateDirectoryIsMadeWithItsParentsPrivate) {
    const fs::path directory = root / "state" / "calculator";
    make_state_directory(directory);
    make_state_directory(directory); // there already: no failure
    for (const fs::path& made : {root / "state", directory}) {
        struct stat status {};
        ASSERT_EQ(stat(made.c_str(), &status), 0);
        // The mask drops the file type bits. A directory left to the usual umask of 022 would show
        // 0755 here.
        EXPECT_EQ(status.st_mode & 0777, 0700U) << made;
    }
}

TEST_F(ScratchDirectory, StateDirectoryUnderAFileFails) {
    write(root / "file", "");
    EXPECT_THROW(make_state_directory(root / "file" / "calculator"), std::system_error);
    // The path exists but is a file, so "there already" must not count as success.
    EXPECT_THROW(make_state_directory(root / "file"), std::system_error);
}

TEST_F(ScratchDirectory, ReplacedFileHoldsTheNewContentAndNothingIsLeftBeside) {
    // Longer than the new content, so that writing over it without truncating would leave a tail
    // and fail the comparison.
    write(root / "file", "old content that is longer");
    replace_file(root / "file", "new");
    EXPECT_EQ(read(root / "file"), "new");
    // One entry is the file itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_THROW(replace_file(root / "missing" / "file", "x"), std::system_error);
}

TEST_F(ScratchDirectory, WindowStateRoundTrip) {
    for (const WindowState state : {WindowState{false, false}, WindowState{true, false},
                                    WindowState{false, true}, WindowState{true, true}}) {
        write_window_state(root / "state", state);
        EXPECT_EQ(read_window_state(root / "state"), state);
    }
}

TEST_F(ScratchDirectory, WindowStateIsReadLeniently) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, since one case starts with a NUL byte and needs
        // its length given.
        std::string content;
        // The first flag is advanced_panel_open, the second keep_on_top. A value that is neither
        // true nor false, such as "maybe", leaves the default false.
        WindowState expected;
    };
    const Case cases[] = {
        {"garbled lines around good ones",
         "\xff\xfe garbage\nkeep_on_top=true\nadvanced_panel_open=maybe\n=\ncolour=red\n",
         {false, true}},
        {"the last line without its end", "advanced_panel_open=true", {true, false}},
        {"a later line wins", "keep_on_top=true\nkeep_on_top=false\n", {false, false}},
        {"near misses", "keep_on_top =true\nKEEP_ON_TOP=true\nkeep_on_top=TRUE\n", {}},
        {"binary", std::string("\0\1\2keep_on_top=true\n", 19), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(root / "state", c.content);
        EXPECT_EQ(read_window_state(root / "state"), c.expected);
    }
}

TEST_F(ScratchDirectory, WindowStateThatCannotBeReadGivesTheDefaults) {
    EXPECT_EQ(read_window_state(root / "missing"), WindowState{});
    fs::create_directory(root / "a directory");
    EXPECT_EQ(read_window_state(root / "a directory"), WindowState{});
}

TEST_F(ScratchDirectory, AFifoOrADeviceAsTheStateFileGivesTheDefaultsAtOnceAndSaysSo) {
    // A read that waits fails the test by the alarm's signal rather than hanging it.
    alarm(20);
    // Opening a FIFO for reading normally waits for a writer, and none comes here.
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
    // /dev/zero has no end and no newline, so reading it whole or up to a line end would not
    // finish.
    fs::create_symlink("/dev/zero", root / "device");
    for (const char* name : {"fifo", "device"}) {
        SCOPED_TRACE(name);
        std::string said;
        EXPECT_EQ(read_window_state(root / name, [&](const std::string& line) { said += line; }),
                  WindowState{});
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // Cancels the pending alarm, whose signal would otherwise end the process during a later test.
    alarm(0);
}

TEST_F(ScratchDirectory, AReplacedLinkStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(root / "synced");
    write(root / "synced" / "state", "keep_on_top=false\n");
    // The target is relative, so it resolves from the directory of the link and not from the
    // working directory.
    fs::create_symlink("synced/state", root / "state");
    write_window_state(root / "state", {true, true});
    EXPECT_TRUE(fs::is_symlink(root / "state"));
    EXPECT_EQ(read_window_state(root / "synced" / "state"), (WindowState{true, true}));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "synced"), fs::directory_iterator()), 1);
}

} // namespace
} // namespace calc
