// The window at 150 % and 200 %, beside the same window at 96 dpi.
#include "window/history_window.hpp"
#include "window_fixture.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace window_test {

/// The window at the scale its X server calls for, beside the same window at 96 dpi on a
/// reference X server (CALC_TEST_REFERENCE_DISPLAY) in a second interpreter. Runs only where
/// tests/window/high_dpi_test.sh has set the scale up.
class Scaled : public Window {
protected:
    // Compares the calculator on a scaled X server with a second one on a 96 dpi server, both
    // living in this process with an interpreter each. SetUp points DISPLAY at the reference
    // server only while the second session is created, then puts it back. Commands go to the
    // window under test through call() and to the other through call_reference(). Tests that
    // change the text or open the panel or the History do so on both sides before comparing, then
    // expect lengths to differ by the scale, with some room where fonts round. Without the two
    // environment variables the tests are skipped.
    void SetUp() override {
        const char* reference_display = std::getenv("CALC_TEST_REFERENCE_DISPLAY");
        if (std::getenv("CALC_TEST_SCALE") == nullptr || reference_display == nullptr) {
            GTEST_SKIP() << "no scale set up: see tests/window/high_dpi_test.sh";
        }
        Window::SetUp();
        // Copied into a string, because the setenv below may invalidate the pointer that getenv
        // returned.
        const std::string display = std::getenv("DISPLAY");
        setenv("DISPLAY", reference_display, 1);
        calc::TkSession reference_session = calc::create_tk_session();
        setenv("DISPLAY", display.c_str(), 1);
        reference_interp = std::move(reference_session.interp);
        reference =
            std::make_unique<calc::CalculatorGUI>(reference_interp.get(), reference_session.scale);
        script("update");
    }

    // TearDown runs even when SetUp skipped the test; interp is then still empty and there is
    // nothing to take down. Otherwise the reference window goes before its interpreter, which it
    // holds only as a plain pointer.
    void TearDown() override {
        if (interp) {
            reference.reset();
            reference_interp.reset();
            Window::TearDown();
        }
    }

    /// Runs one command in the reference window's interpreter.
    std::string call_reference(const Words& words) {
        // call() works on the member interp, so the two are exchanged for the length of one
        // command. Nested uses work because the inner call, an argument, has swapped back before
        // the outer one begins.
        std::swap(interp, reference_interp);
        const std::string result = call(words);
        std::swap(interp, reference_interp);
        return result;
    }

    int number(const std::string& text) { return std::stoi(text); }

    /// The line height the font library gives the font that widget shows.
    int linespace(const std::string& widget) {
        // With -displayof the font is measured on the widget's own screen, so a size in points is
        // resolved at that screen's scaling.
        return number(call({"font", "metrics", call({widget, "cget", "-font"}), "-displayof",
                            widget, "-linespace"}));
    }
    int reference_linespace(const std::string& widget) {
        return number(call_reference({"font", "metrics", call_reference({widget, "cget", "-font"}),
                                      "-displayof", widget, "-linespace"}));
    }

    // One "update" serves both windows, since Tcl's event loop belongs to the thread and not to
    // one interpreter.
    void show_on_both(const std::string& text) {
        set_display(text);
        reference->set_display_text(text);
        script("update");
    }

    // Declared ahead of the window built on it: members are destroyed in reverse order, so the
    // interpreter outlives the window here too.
    calc::InterpPtr reference_interp;
    std::unique_ptr<calc::CalculatorGUI> reference;
};

TEST_F(Scaled, TkScalingAndScalingPctAreWhatTkWouldSet) {
    // Tk's scaling counts pixels per point, with 72 points to the inch: a scale of 1.5 is expected
    // as 1.5 * 96 / 72 = 2.0, give or take about 0.02.
    const double scale = expected_scale();
    // tk scaling goes through whole millimetres of the screen's width: within a percent.
    EXPECT_NEAR(std::stod(call({"tk", "scaling"})), scale * 96.0 / 72.0, scale * 0.0134);
    // At 150 % the percentage is 150, and 72 points, which are one inch, come to 96 * 1.5 = 144
    // pixels.
    EXPECT_EQ(call({"set", "::tk::scalingPct"}), std::to_string(std::lround(100 * scale)));
    EXPECT_EQ(call({"winfo", "pixels", ".", "72p"}), std::to_string(scaled(96)));
}

TEST_F(Scaled, WindowAndItsSpacingAreScaleTimesTheirSizeWithAndWithoutThePanel) {
    struct Size {
        int width;
        int height;
    };
    // Panel closed, open and closed again: the third size shows that closing gives back exactly
    // the width that opening added.
    for (const Size size : {Size{320, 500}, Size{420, 500}, Size{320, 500}}) {
        SCOPED_TRACE(size.width);
        // The mode button toggles, so it is pressed only when the width is not yet the wanted one.
        // Both windows are switched together to keep them in the same state.
        if (std::stoi(call({"winfo", "width", "."})) != scaled(size.width)) {
            call({gui->mode_btn, "invoke"});
            call_reference({reference->mode_btn, "invoke"});
        }
        script("update");
        EXPECT_EQ(number(call({"winfo", "width", "."})), scaled(size.width));
        EXPECT_EQ(number(call({"winfo", "height", "."})), scaled(size.height));
        // wm geometry answers "WIDTHxHEIGHT+X+Y"; the place on the screen is cut off at the first
        // plus sign.
        EXPECT_EQ(call({"wm", "geometry", "."}).substr(0, call({"wm", "geometry", "."}).find('+')),
                  std::to_string(scaled(size.width)) + "x" + std::to_string(scaled(size.height)));
        EXPECT_EQ(call({"wm", "resizable", "."}), "0 0");
    }
    struct Spacing {
        std::string command;
        std::string path;
        const char* option;
        std::vector<int> pixels;
    };
    // Pixels at 96 dpi. Two values are the padding before and after the widget, each scaled by
    // itself: 8 and 4 read "12 6" at 150 %.
    const Spacing spacings[] = {
        {"pack", gui->tool_frame, "-padx", {8}},    {"pack", gui->tool_frame, "-pady", {8, 4}},
        {"pack", gui->display, "-padx", {8}},       {"pack", gui->display, "-pady", {8}},
        {"pack", gui->display, "-ipady", {12}},     {"pack", gui->content_frame, "-padx", {8}},
        {"pack", gui->content_frame, "-pady", {8}}, {"grid", key("7"), "-padx", {2}},
        {"grid", key("7"), "-pady", {2}},           {"grid", key("nCr"), "-padx", {2}},
    };
    for (const Spacing& spacing : spacings) {
        SCOPED_TRACE(spacing.path + " " + spacing.option);
        std::string expected;
        for (const int pixels : spacing.pixels) {
            // Appended piece by piece: GCC 12's -O2 wrongly sees overlapping copies in
            // a char pointer plus a temporary string (-Wrestrict).
            if (!expected.empty()) {
                expected += ' ';
            }
            expected += std::to_string(scaled(pixels));
        }
        // pack info and grid info answer with options and values in turn, which Tcl can read as a
        // dictionary.
        EXPECT_EQ(
            call({"dict", "get", call({spacing.command, "info", spacing.path}), spacing.option}),
            expected);
    }
}

TEST_F(Scaled, BordersFocusRingsAndTheScrollbarAreScaleTimesTheirSizeAtOne) {
    // The History is opened on both sides because its scrollbar and button are measured below. The
    // paths come from the window under test and serve for the reference too, as the same code
    // names the widgets in both.
    call({gui->display_menu, "invoke", "History"});
    call_reference({reference->display_menu, "invoke", "History"});
    const std::string& scrollbar = gui->history_window().scrollbar;
    const struct {
        std::string path;
        const char* option;
    } sizes[] = {
        {key("7"), "-borderwidth"},
        {key("7"), "-highlightthickness"},
        {key("nCr"), "-borderwidth"},
        {gui->mode_btn, "-borderwidth"},
        {scrollbar, "-width"},
        {scrollbar, "-borderwidth"},
        {gui->history_window().clear_button, "-highlightthickness"},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.path + " " + size.option);
        // Each side turns its option into whole pixels on its own screen before the two are
        // compared.
        const int at_one = number(call_reference(
            {"winfo", "pixels", ".", call_reference({size.path, "cget", size.option})}));
        // A size of zero would scale to zero and let the comparison below pass without showing
        // anything.
        EXPECT_GT(at_one, 0);
        EXPECT_EQ(number(call({"winfo", "pixels", ".", call({size.path, "cget", size.option})})),
                  scaled(at_one));
    }
}

TEST_F(Scaled, EveryKeyReadsWholeInsideItsKey) {
    // The panel has to be open and laid out before its keys have a real width and height to
    // measure against.
    call({gui->mode_btn, "invoke"});
    script("update");
    std::vector<std::string> keys = children(gui->buttons_frame);
    for (const std::string& panel_key : children(gui->advanced_frame)) {
        keys.push_back(panel_key);
    }
    keys.push_back(gui->mode_btn);
    for (const std::string& path : keys) {
        const std::string label = call({path, "cget", "-text"});
        SCOPED_TRACE(label);
        // Border and focus ring lie on both sides of the label, hence twice their sum: a border of
        // 3 and a ring of 2 take 10 pixels from the width and from the height.
        const int inset = 2 * (number(call({path, "cget", "-borderwidth"})) +
                               number(call({path, "cget", "-highlightthickness"})));
        const std::string font = call({path, "cget", "-font"});
        EXPECT_LE(number(call({"font", "measure", font, "-displayof", path, label})),
                  number(call({"winfo", "width", path})) - inset);
        EXPECT_LE(linespace(path), number(call({"winfo", "height", path})) - inset);
    }
}

TEST_F(Scaled, EveryFontIsDrawnAtScaleTimesItsSizeAtOne) {
    const double scale = expected_scale();
    // Xft rounds a font's ascent and its descent up to whole pixels, at either size.
    const auto expect_scaled = [&](const std::string& widget) {
        const int at_one = reference_linespace(widget);
        EXPECT_NEAR(linespace(widget), scale * at_one, scale)
            << call({widget, "cget", "-font"}) << " against "
            << call_reference({widget, "cget", "-font"}) << " at 96 dpi, " << at_one;
    };
    show_on_both("7");
    for (const std::string& widget : {gui->display, gui->mode_btn, key("7"), key("nCr")}) {
        SCOPED_TRACE(widget);
        expect_scaled(widget);
    }
    // Two hundred digits push the display down to its smallest font, so the fitted size is
    // compared as well as the one a single digit gets.
    show_on_both(std::string(200, '7'));
    EXPECT_EQ(call({gui->display, "cget", "-font"}), smallest_display_font());
    expect_scaled(gui->display);
    // Tk's named fonts belong to no single widget, so they are measured against the main window's
    // screen.
    for (const char* font : {"TkDefaultFont", "TkMenuFont", "TkCaptionFont", "TkTextFont"}) {
        SCOPED_TRACE(font);
        const int at_one =
            number(call_reference({"font", "metrics", font, "-displayof", ".", "-linespace"}));
        EXPECT_NEAR(number(call({"font", "metrics", font, "-displayof", ".", "-linespace"})),
                    scale * at_one, scale);
    }
}

TEST_F(Scaled, TheErrorBoxIconsAreScaleTimesTheirSizeAtOne) {
    // Tk 9.0 draws them while it starts, before the program has read the desktop's scale;
    // Tk 8.6 has them as images of a fixed size.
    for (const std::string icon : {"error", "warning", "information", "question"}) {
        SCOPED_TRACE(icon);
        const std::string image = "::tk::icons::" + icon;
        for (const char* dimension : {"width", "height"}) {
            // Icons must match exactly, with no room for rounding as fonts have: one 32 pixels
            // wide at 96 dpi has to be 48 at 150 %.
            EXPECT_EQ(number(call({"image", dimension, image})),
                      scaled(number(call_reference({"image", dimension, image}))));
        }
    }
}

TEST_F(Scaled, DisplayFitsAsAtOneAndTheKeypadStaysPut) {
    // Each text takes the same share of the display's width as at 96 dpi, so it changes
    // size where it does there, within the pixel that rounding gives.
    const std::string texts[] = {"7", "123456789+987654321", "9999800001.0",
                                 "-1.2345678901234567e+308", std::string(500, '7')};
    script("update");
    // The top of the keypad is noted before the first text, and after each one it must be
    // unchanged: a smaller font in the display may not pull the keys up.
    const std::string keypad_top = call({"winfo", "rooty", gui->buttons_frame});
    for (const std::string& text : texts) {
        // Only the start of the text goes into the trace, as the last one is five hundred digits
        // long.
        SCOPED_TRACE(text.substr(0, 30));
        show_on_both(text);
        const std::string font = call({gui->display, "cget", "-font"});
        const std::string reference_font = call_reference({reference->display, "cget", "-font"});
        // Both windows must leave this font for the same texts. Its size is in points and would
        // not compare with the pixel sizes below, so it is left out of that step.
        EXPECT_EQ(font == "Arial 42", reference_font == "Arial 42") << font;
        if (font != "Arial 42" && reference_font != "Arial 42") {
            // Tk writes a font size in pixels as a negative number, so the sign is turned to get
            // the size itself.
            const int pixels = -number(call({"lindex", font, "1"}));
            const int reference_pixels = -number(call_reference({"lindex", reference_font, "1"}));
            // The reference size is a whole pixel, worth one scale here, and this window's own
            // rounding adds one more: 20 pixels at 96 dpi allow 27.5 to 32.5 at 150 %.
            EXPECT_NEAR(pixels, expected_scale() * reference_pixels, expected_scale() + 1);
        }
        // The text shown must agree as well as its size, so that a long number reads the same on
        // both.
        EXPECT_EQ(call({"set", gui->shown_var}), call_reference({"set", reference->shown_var}));
        EXPECT_EQ(call({"winfo", "rooty", gui->buttons_frame}), keypad_top);
    }
}

} // namespace window_test
