// The display label: each text in the largest size that fits, down to its right-hand end,
// as it is typed and as the window's width changes.
#include "window_fixture.hpp"

#include <climits>
#include <string>

namespace window_test {

/// The display's font, judged by Tk's own measure of the font the label shows.
class Display : public Window {
protected:
    /// Pixels the label has for its text: inside its border and highlight, padx in from each.
    int text_width() {
        script("update");
        const auto option = [&](const char* name) {
            return std::stoi(call({gui->display, "cget", name}));
        };
        return std::stoi(call({"winfo", "width", gui->display})) -
               2 * (option("-borderwidth") + option("-highlightthickness") + option("-padx"));
    }

    std::string font() { return call({gui->display, "cget", "-font"}); }
    std::string shown() { return call({"set", gui->shown_var}); }

    int width_in(const std::string& font, const std::string& text) {
        return std::stoi(call({"font", "measure", font, text}));
    }

    /// The font's size in pixels, or a size above every pixel size while it is at full size.
    int pixels() {
        return font() == "Arial 42" ? INT_MAX : -std::stoi(call({"lindex", font(), "1"}));
    }

    /// The text shows whole, in the largest size at which it fits.
    void expect_whole(const std::string& text) {
        EXPECT_EQ(shown(), text);
        const int width = text_width();
        EXPECT_LE(width_in(font(), text), width) << font();
        if (font() != "Arial 42") {
            EXPECT_GT(width_in("Arial -" + std::to_string(pixels() + 1), text), width)
                << "fits one pixel larger than " << font();
        }
    }

    /// The text is too wide even at the smallest size, and shows its right-hand end.
    void expect_cut(const std::string& text) {
        EXPECT_EQ(font(), smallest_display_font());
        const std::string end = shown();
        ASSERT_LE(end.size(), text.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
        // Wider than the label, so that the label, anchored at its right, cuts it at the left.
        EXPECT_GT(width_in(font(), end), text_width());
        EXPECT_LT(end.size(), 1000U) << "the label was handed the whole text";
    }
};

TEST_F(Display, ShowsEachTextWholeInTheLargestSizeThatFits) {
    enum class Shown { at_full_size, whole, cut };
    struct Case {
        std::string text;
        Shown shown;
    };
    std::string digits;
    for (int i = 0; i < 12; ++i) {
        digits += "1234567890";
    }
    const Case cases[] = {
        {"", Shown::at_full_size},
        {"7", Shown::at_full_size},
        {"42.0", Shown::at_full_size},
        {"inf", Shown::at_full_size},
        {"9999800001.0", Shown::whole},
        {"7.257415615308004e+306", Shown::whole},
        {"-2.2250738585072014e-308", Shown::whole},
        // The widest 24 characters a result can have: "+" and "-" are wider than a digit.
        {"-8.888888888888888e+307", Shown::whole},
        {"-1.2345678901234567e+308", Shown::whole},
        {digits, Shown::cut},
        {std::string(1'000'000, '7'), Shown::cut},
    };
    const auto keypad_top = [&] {
        script("update");
        return call({"winfo", "rooty", gui->buttons_frame});
    };
    const std::string top = keypad_top();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        set_display(c.text);
        EXPECT_EQ(keypad_top(), top) << "the keypad moved with the display's font";
        switch (c.shown) {
        case Shown::at_full_size:
            EXPECT_EQ(font(), "Arial 42");
            expect_whole(c.text);
            break;
        case Shown::whole:
            expect_whole(c.text);
            break;
        case Shown::cut:
            expect_cut(c.text);
            break;
        }
    }
}

TEST_F(Display, FollowsTypingEvaluationBackSpaceAndEscape) {
    // The text grows key by key: the size never grows, and the text always shows whole.
    int previous = pixels();
    for (const char* keysym : {"9", "9", "9", "9", "9", "asterisk", "9", "9", "9", "9", "9"}) {
        press(keysym);
        SCOPED_TRACE(gui->display_text());
        expect_whole(gui->display_text());
        EXPECT_LE(pixels(), previous);
        previous = pixels();
    }
    EXPECT_LT(previous, INT_MAX) << "\"99999*99999\" should not fit at full size";
    press("Return");
    EXPECT_EQ(gui->display_text(), "9999800001.0");
    expect_whole("9999800001.0");
    // Shorter again, it grows back, up to full size.
    for (int i = 0; i < 9; ++i) {
        previous = pixels();
        press("BackSpace");
        SCOPED_TRACE(gui->display_text());
        expect_whole(gui->display_text());
        EXPECT_GE(pixels(), previous);
    }
    EXPECT_EQ(font(), "Arial 42");
    set_display("7.257415615308004e+306");
    press("Escape");
    EXPECT_EQ(font(), "Arial 42");
}

TEST_F(Display, FollowsTheWidthWhenThePanelOpensAndCloses) {
    const std::string result = "7.257415615308004e+306";
    set_display(result);
    expect_whole(result);
    const std::string narrow = font();
    const int narrow_pixels = pixels();

    call({gui->mode_btn, "invoke"});
    expect_whole(result);
    EXPECT_GT(pixels(), narrow_pixels) << "no larger in the wider window";

    call({gui->mode_btn, "invoke"});
    expect_whole(result);
    EXPECT_EQ(font(), narrow);

    set_display("7");
    EXPECT_EQ(font(), "Arial 42");
}

} // namespace window_test
