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

// The getters copy into a buffer whose size they do not know, so the setters keep every text
// within KV_TEXT_BUFFER_SIZE: 1023 bytes are taken and come back whole in a 1024-byte buffer,
// 1024 bytes and more are refused and leave the text that was there.
TEST_F(OverlayTest, TextsTheGettersCopyBackFitTheDocumentedBuffer) {
    const struct {
        const char* name;
        int (*set)(const char*);
        int (*get)(char*);
    } setters[] = {
        {"title line 2", [](const char* t) { return KvTitleSetText(2, t); },
         [](char* b) { return KvTitleGetText(2, b); }},
        {"colour bar title", KvColorBarSetTitle, KvColorBarGetTitle},
    };
    static_assert(KV_TEXT_BUFFER_SIZE == 1024);
    const std::string longest(KV_TEXT_BUFFER_SIZE - 1, 'w');
    const std::string tooLong[] = {std::string(KV_TEXT_BUFFER_SIZE, 'x'), std::string(10 << 20, 'y')};
    for (const auto& s : setters) {
        ASSERT_EQ(s.set(longest.c_str()), 0) << s.name;
        // The buffer sits between guard bytes that must survive the copy.
        std::string buffer(KV_TEXT_BUFFER_SIZE + 16, '#');
        ASSERT_EQ(s.get(buffer.data() + 8), 0) << s.name;
        EXPECT_EQ(std::string(buffer.data() + 8), longest) << s.name;
        EXPECT_EQ(buffer.substr(0, 8), "########") << s.name;
        EXPECT_EQ(buffer.substr(KV_TEXT_BUFFER_SIZE + 8), "########") << s.name;
        for (const std::string& text : tooLong) {
            EXPECT_EQ(s.set(text.c_str()), -1) << s.name << ", " << text.size() << " bytes";
            EXPECT_NE(std::string(KvGetLastError()).find("1024 bytes"), std::string::npos) << KvGetLastError();
            ASSERT_EQ(s.get(buffer.data() + 8), 0) << s.name;
            EXPECT_EQ(std::string(buffer.data() + 8), longest) << s.name << ": the old text stays";
        }
    }
    // Such a title still lays out and draws.
    EXPECT_EQ(KvTitleRedraw(), 0);
    EXPECT_EQ(KvColorBarRedraw(), 0);
    paintAndRead();
}

}  // namespace
