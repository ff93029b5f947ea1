// When "=" fails: the error box and its message, keys typed behind it, the window closed
// under it, and an arithmetic failure that no box can show.
#include "engine/calc_library.hpp"
#include "window_fixture.hpp"

#include <string>
#include <tk.h>

namespace window_test {

namespace {

std::string box_text_for(const std::string& expression) {
    try {
        calc::comp_input(expression);
    } catch (const calc::CalculationError& error) {
        return error.display_text();
    }
    return "no CalculationError";
}

} // namespace

TEST_F(Window, CalculationErrorOpensTheBoxAndKeepsTheDisplay) {
    struct Case {
        const char* display;
        std::string message;
    };
    const Case cases[] = {
        {"5/0", "AssertionError: Cannot be divided by zero"},
        {"5C7", "ValueError: Numbers aren't positive or n is less than k"},
        {"2.5!", "TypeError: "},
        {"2^0.5", "AssertionError: It's not an integer or exponent is negative"},
        {"", box_text_for("")},
        {"-5", box_text_for("-5")},
        {"1.2.3", box_text_for("1.2.3")},
        {"1e+16", box_text_for("1e+16")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        ASSERT_TRUE(c.message.find(": ") != std::string::npos) << c.message;
        set_display(c.display);
        answer_next_box();
        click("=");
        EXPECT_EQ(call({"set", "::title"}), "Calculation error");
        EXPECT_EQ(call({"set", "::message"}), c.message);
        EXPECT_EQ(call({"set", "::icon"}), "::tk::icons::error");
        EXPECT_EQ(gui->display_text(), c.display);
        EXPECT_EQ(other_toplevels(), "");
    }
}

TEST_F(Window, KeysTypedBehindTheBoxEditTheDisplayAndItsAnsweringKeysOnlyCloseIt) {
    // Return, the keypad's Enter, Space and Escape answer the box and reach nothing behind it:
    // Return there once evaluated the display again, which opened the box again, for ever.
    for (const std::string keysym : {"Return", "KP_Enter", "space", "Escape"}) {
        SCOPED_TRACE(keysym);
        set_display("5/0");
        // In the box, once it has settled: "0" edits the display behind it; then the answering key.
        // A second box, should one be asked for, is counted and answered at once.
        script(("set ::boxes 0\n"
                "if {[info commands ::shown_messageBox] eq {}} {\n"
                "  rename tk_messageBox ::shown_messageBox\n"
                "  proc tk_messageBox {args} {\n"
                "    if {[incr ::boxes] > 1} {return ok}\n"
                "    uplevel 1 ::shown_messageBox $args\n"
                "  }\n"
                "}\n"
                "after 10 {::when_box {after 200 {\n"
                "  focus -force .__tk__messagebox.ok\n"
                "  event generate .__tk__messagebox.ok <KeyPress> -keysym 0\n"
                "  event generate .__tk__messagebox.ok <KeyPress> -keysym " +
                keysym + "\n}}}")
                   .c_str());
        press("Return");
        EXPECT_EQ(call({"set", "::boxes"}), "1");
        EXPECT_EQ(gui->display_text(), "5/00");
        EXPECT_EQ(other_toplevels(), "");
    }
    click("<-");
    click("7");
    click("=");
    EXPECT_EQ(gui->display_text(), "0.71429");
}

TEST_F(Window, ClosingTheWindowUnderTheBoxEndsQuietly) {
    set_display("5/0");
    script("after 10 {::when_box {destroy .}}");
    testing::internal::CaptureStderr();
    call({"::calc::evaluate_expression"});
    drain_events();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Tk_GetNumMainWindows(), 0);
    EXPECT_EQ(gui->display_text(), "5/0");
}

TEST_F(Window, ArithmeticFailureIsReportedOnStderrWithoutAWindow) {
    for (const char* keysym : {"2", "asciicircum", "1", "0", "2", "4"}) {
        press(keysym);
    }
    testing::internal::CaptureStderr();
    press("Return");
    drain_events();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("arithmetic failure in \"2^1024\""), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;
    EXPECT_EQ(gui->display_text(), "2^1024");
    EXPECT_EQ(other_toplevels(), "");
    // The window goes on answering keys.
    press("Escape");
    press("4");
    EXPECT_EQ(gui->display_text(), "4");
}

} // namespace window_test
