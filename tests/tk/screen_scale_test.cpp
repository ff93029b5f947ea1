// The scale factor from the desktop's X resources and the server's resolution, without
// an X server: the resource string is what the root window's RESOURCE_MANAGER holds.
#include "tk/screen_scale.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace {

// The result is an optional, so a missing line and an unusable value look the same to the caller:
// "large", 0 and -96 each give nullopt, not a made-up default. The name has to match whole, which
// is why "Xft.dpinot" is passed over, while the looser "*.dpi" counts as well.
TEST(XftDpi, IsReadFromTheResourceStringAsTheDesktopWritesIt) {
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192.0},
        {"Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
        {"Xft.dpi: 120.5\n", 120.5},
        // xrdb -merge of a file that says it twice keeps the later line.
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},
        {"*.dpi:\t168\n", 168.0},
        {"", std::nullopt},
        {"Xcursor.size:\t48\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t0\n", std::nullopt},
        {"Xft.dpi:\t-96\n", std::nullopt},
        {"Xft.dpinot:\t192\n", std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases differ only in their resource text, so the trace prints that text to tell
        // which one failed.
        SCOPED_TRACE(c.resources);
        EXPECT_EQ(calc::xft_dpi(c.resources), c.dpi);
    }
    EXPECT_EQ(calc::xft_dpi(nullptr), std::nullopt) << "no RESOURCE_MANAGER at all";
}

TEST(ScreenScale, FollowsXftDpiFirstThenTheServerInQuartersAndNeverShrinks) {
    struct Case {
        const char* name;
        std::optional<double> xft_dpi;
        double server_dpi;
        double font_dpi;
        double factor;
    };
    const Case cases[] = {
        {"an ordinary screen", std::nullopt, 96.0, 96.0, 1.0},
        {"Xvfb's default 100 dpi", std::nullopt, 100.0, 100.0, 1.0},
        {"a monitor of its true size", std::nullopt, 93.0, 93.0, 1.0},
        {"server at 144 dpi", std::nullopt, 143.86, 143.86, 1.5},
        {"server at 192 dpi", std::nullopt, 192.38, 192.38, 2.0},
        {"desktop at 200 % on a 96 dpi server", 192.0, 96.0, 192.0, 2.0},
        {"desktop at 150 % on a 96 dpi server", 144.0, 96.0, 144.0, 1.5},
        {"desktop at 125 %", 120.0, 96.0, 120.0, 1.25},
        {"the desktop's word wins over the server's", 96.0, 192.0, 96.0, 1.0},
        {"large text, between quarters", 110.0, 96.0, 110.0, 1.25},
        {"a small font resolution keeps the window whole", 72.0, 96.0, 72.0, 1.0},
        {"a low server resolution as well", std::nullopt, 60.0, 60.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const calc::ScreenScale scale = calc::screen_scale(c.xft_dpi, c.server_dpi);
        EXPECT_DOUBLE_EQ(scale.font_dpi, c.font_dpi);
        // The flag records whose resolution was used. It is set even where both sources would lead
        // to the same factor.
        EXPECT_EQ(scale.from_resources, c.xft_dpi.has_value());
        EXPECT_DOUBLE_EQ(scale.factor, c.factor);
    }
}

// The percentage goes in steps of 25, so the first border above 100 lies at 112.5 %, which is 108
// dpi: 107.99 still gives 100 and 108.0 gives 125. A resolution of 0 ends at the floor of 25.
TEST(ScalingPercent, RoundsAsTkDoes) {
    // ::tk::ScalingPct: half a step rounds up, and nothing goes below 25.
    struct Case {
        double dpi;
        int percent;
    };
    const Case cases[] = {{96.0, 100},  {100.0, 100}, {107.99, 100}, {108.0, 125}, {120.0, 125},
                          {144.0, 150}, {192.0, 200}, {288.0, 300},  {10.0, 25},   {0.0, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(calc::scaling_percent(c.dpi), c.percent);
    }
}

// At 1.25, 19 pixels become 23.75 and round to 24, while 320 become exactly 400.
TEST(ScreenScale, PixelSizesAreRoundedToTheNearestPixel) {
    const calc::ScreenScale quarter{120.0, true, 1.25};
    EXPECT_EQ(quarter.pixels(320), 400);
    EXPECT_EQ(quarter.pixels(2), 3) << "2.5 rounds away from zero";
    EXPECT_EQ(quarter.pixels(19), 24);
    // A default-made scale has the factor 1, so sizes pass through unchanged.
    const calc::ScreenScale one{};
    EXPECT_EQ(one.pixels(19), 19);
}

} // namespace
