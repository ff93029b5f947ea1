// The window from one start of the program to the next: one per interpreter and none for
// send, closed by its keys, and its state and history kept between runs.
#include "window_fixture.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <tk.h>
#include <unistd.h>

namespace window_test {

TEST_F(Window, OffersNoSendToOtherClientsOfTheDisplay) {
    EXPECT_EQ(call({"info", "commands", "send"}), "");
    const std::string name = call({"tk", "appname"});
    for (const std::string& registered : list(call({"winfo", "interps"}))) {
        EXPECT_NE(registered, name) << "still on the display's list for send";
    }
}

TEST_F(Window, OneCalculatorPerInterpreter) {
    EXPECT_THROW(calc::CalculatorGUI second(interp.get(), session_scale), std::logic_error);
    // The refused second window left the first one's commands in place.
    click("3");
    EXPECT_EQ(gui->display_text(), "3");
}

TEST_F(Window, RestoringTheWindowWritesNothingAndAStateNotSavedIsToldOnce) {
    const std::filesystem::path state = state_home_.path() / "calculator" / "state";
    std::ofstream(state) << "advanced_panel_open=true\n";
    const auto inode_of = [](const std::filesystem::path& path) {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inode_of(state);
    restart();
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    EXPECT_EQ(inode_of(state), before) << "the restored state was written back";

    // A directory in the file's place: no rename can replace it, whoever runs the test.
    std::filesystem::remove(state);
    std::filesystem::create_directory(state);
    std::fflush(stderr);
    const int saved_stderr = dup(STDERR_FILENO);
    std::FILE* said = std::tmpfile();
    dup2(fileno(said), STDERR_FILENO);
    for (int toggle = 0; toggle < 3; ++toggle) {
        call({gui->mode_btn, "invoke"});
    }
    std::fflush(stderr);
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    std::rewind(said);
    std::string text;
    for (int c = 0; (c = std::fgetc(said)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(said);
    std::size_t told = 0;
    for (std::size_t at = 0; (at = text.find("was not saved", at)) != std::string::npos; ++at) {
        ++told;
    }
    EXPECT_EQ(told, 1U) << text;
}

TEST_F(AllDay, TheWindowsStateAndHistoryAreThereAtTheNextStart) {
    evaluate("7*6");
    call({gui->mode_btn, "invoke"});
    call({gui->display_menu, "invoke", "Keep on top"});
    // The window manager grants a mapped window's -topmost (there is none on the test's X
    // server); the menu's entry is what the calculator asked for and remembers.
    EXPECT_EQ(call({"set", gui->topmost_var}), "1");
    restart();
    EXPECT_TRUE(gui->is_advanced_visible());
    script("update");
    EXPECT_EQ(call({gui->mode_btn, "cget", "-text"}), "Basic functions");
    EXPECT_EQ(call({"wm", "attributes", ".", "-topmost"}), "1");
    EXPECT_EQ(call({"set", gui->topmost_var}), "1");
    ASSERT_EQ(gui->history().size(), 1U);
    EXPECT_EQ(gui->history().front().expression, "7*6");
    press("Up");
    EXPECT_EQ(gui->display_text(), "7*6");
    // Taken back, both are off at the start after.
    call({gui->mode_btn, "invoke"});
    call({gui->display_menu, "invoke", "Keep on top"});
    EXPECT_EQ(call({"set", gui->topmost_var}), "0");
    restart();
    EXPECT_FALSE(gui->is_advanced_visible());
    EXPECT_EQ(call({"wm", "attributes", ".", "-topmost"}), "0");
}

TEST_F(AllDay, CtrlQAndCtrlWCloseTheWindow) {
    for (const char* pattern : {"<Control-Key-q>", "<Control-Key-w>"}) {
        SCOPED_TRACE(pattern);
        evaluate("1+1");
        press_pattern(pattern);
        drain_events();
        EXPECT_EQ(Tk_GetNumMainWindows(), 0);
        restart();
    }
}

} // namespace window_test
