// What the window tells the screen-reader layer, heard through a fake layer that writes each
// call down: the names a screen reader cannot read off the widgets, and one word per change.
#include "fake_accessibility_layer.hpp"
#include "window_fixture.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace window_test {

/// The window started with a fake layer, which joins at once.
class HeardWindow : public Window {
protected:
    /// The calls since the last look, which they leave.
    std::vector<std::string> calls_since() {
        std::vector<std::string> calls = std::move(layer.calls);
        layer.calls.clear();
        return calls;
    }

    void click_panel_button() { call({gui->mode_btn, "invoke"}); }

    /// Made before Window::SetUp starts the window, so that the window joins this layer.
    calc::testing::FakeAccessibility layer;
};

TEST_F(HeardWindow, KeysAreNamedAndTheDisplayShownOnJoining) {
    const std::vector<std::string> calls = calls_since();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "join");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("button "); }),
              22);
    for (const std::string& expected :
         {"button " + gui->buttons_frame + ".back backspace",
          "button " + gui->buttons_frame + ".divide divided by",
          "button " + gui->advanced_frame + ".ncr combinations", "display " + gui->display}) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end()) << expected;
    }
}

TEST_F(HeardWindow, EachChangeIsToldOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> keys; // a label to click, or "key:" and a keysym to press
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"a clicked key", {"7"}, {"display changed"}},
        {"a clicked =", {"7", "+", "2", "="}, {"display changed, evaluated"}},
        {"a typed key", {"key:7"}, {"typed", "display changed"}},
        {"Return",
         {"key:7", "key:plus", "key:2", "key:Return"},
         {"not typed", "display changed, evaluated"}},
        {"= whose result reads as the text", {"7", "="}, {"display changed, evaluated"}},
        {"Escape", {"key:7", "key:Escape"}, {"not typed", "display changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_display("");
        std::vector<std::string> last;
        for (const std::string& key : c.keys) {
            calls_since();
            if (key.starts_with("key:")) {
                press(key.substr(4));
            } else {
                click(key);
            }
            last = calls_since();
        }
        EXPECT_EQ(last, c.told);
    }
}

TEST_F(HeardWindow, ThePanelButtonIsNamedByItsTextAsItChanges) {
    calls_since();
    click_panel_button();
    EXPECT_EQ(calls_since(),
              std::vector<std::string>{"button " + gui->mode_btn + " Basic functions"});
    click_panel_button();
    EXPECT_EQ(calls_since(),
              std::vector<std::string>{"button " + gui->mode_btn + " Advanced functions"});
}

TEST_F(HeardWindow, ACommaWhereDecimalsTakeAPointIsRefusedAloud) {
    // The tests run in the C locale, which writes decimals with a point.
    set_display("1");
    calls_since();
    call({"::calc::on_key", ",", "comma"});
    EXPECT_EQ(gui->display_text(), "1");
    const std::vector<std::string> calls = calls_since();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "announce A comma types nothing: decimals are written with a point here."),
              calls.end());
}

TEST_F(HeardWindow, TheErrorBoxIsExpectedAsAnAlert) {
    set_display("5/0");
    calls_since();
    answer_next_box();
    click("=");
    EXPECT_EQ(calls_since(), std::vector<std::string>{"alert Calculation error"});
}

} // namespace window_test
