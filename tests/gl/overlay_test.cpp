// The colour bar legend and the title block on the headless backend, on screen and in saved
// images; the legend's title and font calls through the exports.
#include "support/view_fixture.h"

namespace {
using OverlayView = kvtest::ShownView;
}  // namespace

#include "support/overlay_cases.h"

namespace {

// The legend's title through the exports: none until one is set; setting one creates it and
// turns it on even where it was turned off; its font getter waits for a font of its own.
TEST_F(OverlayTest, ALegendTitleIsMadeAndShownByItsFirstText) {
    char buffer[64] = "untouched";
    EXPECT_EQ(KvColorBarGetTitle(buffer), -1);
    EXPECT_STREQ(buffer, "untouched");
    KvLogFont font{};
    EXPECT_EQ(KvColorBarGetTitleLOGFONT(&font), -1);

    ASSERT_EQ(KvColorBarSetTitleShow(0), 0);
    ASSERT_EQ(KvColorBarSetTitle("Depth"), 0);
    int shown = 0;
    ASSERT_EQ(KvColorBarGetTitleShow(&shown), 0);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(KvColorBarGetTitle(buffer), 0);
    EXPECT_STREQ(buffer, "Depth");
    EXPECT_EQ(KvColorBarGetTitleLOGFONT(&font), -1) << "a title alone has no font of its own";
    EXPECT_EQ(KvColorBarSetTitle(nullptr), -1);

    ASSERT_EQ(KvColorBarSetTitleFont(-18, "Liberation Serif"), 0);
    ASSERT_EQ(KvColorBarGetTitleLOGFONT(&font), 0);
    EXPECT_EQ(font.lfHeight, -18);
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif");

    // The title on screen: the legend grows upwards by the title's rows.
    const auto untitled = legendPixels();
    ASSERT_EQ(KvColorBarRedraw(), 0);
    const auto titled = legendPixels();
    auto top = [](const std::vector<Pixel>& px) {
        int y = INT_MAX;
        for (const Pixel& p : px) y = std::min(y, p.y);
        return y;
    };
    ASSERT_FALSE(untitled.empty());
    ASSERT_FALSE(titled.empty());
    EXPECT_LT(top(titled), top(untitled) - 10);
}

}  // namespace
