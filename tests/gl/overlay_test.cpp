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
    auto inkAboveTheTopCell = [&] {
        const auto px = legendPixels();
        return boxOf(px, kBlue).minY - darkBox(px).minY;
    };
    const int untitled = inkAboveTheTopCell();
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

    // On screen the title's ink stands above the top cell, higher than the top label did.
    ASSERT_EQ(KvColorBarRedraw(), 0);
    EXPECT_GT(inkAboveTheTopCell(), untitled + 8);
}

}  // namespace
