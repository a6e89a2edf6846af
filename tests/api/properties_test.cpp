// View settings through the exports on a view without a window: defaults, round trips,
// refusals of bad indices and null arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kvlib/kvlib.h"

namespace {

class PropertiesTest : public ::testing::Test {
protected:
    // Each test starts on a new view, so the defaults below are those of a view that nothing has
    // touched.
    void SetUp() override { ASSERT_GE(KvCreateObject(), 0); }
};

struct IntDefault {
    const char* name;
    // std::function wraps the plain getters, so every getter of this shape fits one table.
    std::function<int(int*)> get;
    int expected;
};

TEST_F(PropertiesTest, IntegerDefaultsReadBack) {
    // Every value here is 0 or 1, and the getters are preset to -99, so a getter that wrote
    // nothing would fail.
    const IntDefault cases[] = {
        {"box hidden", KvBoxGetShow, 0},
        {"axes hidden", KvAxesGetShow, 0},
        {"title shown", KvTitleGetShow, 1},
        {"points shown", KvPointsGetShow, 1},
        {"contours shown", KvContoursGetShow, 1},
        {"base picture shown", KvBaseImageGetShow, 1},
        {"full window", KvGetFullWindow, 1},
    };
    for (const auto& c : cases) {
        int value = -99;
        ASSERT_EQ(c.get(&value), 0) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

struct DoubleDefault {
    const char* name;
    std::function<int(double*)> get;
    double expected;
};

TEST_F(PropertiesTest, DoubleDefaultsReadBack) {
    const DoubleDefault cases[] = {
        {"base picture offset", KvBaseImageGetOffset, 0.1},
        {"z stretch", KvGetZStretch, 1.0},
        {"y stretch", KvGetYStretch, 1.0},
        {"perspective angle", KvGetPerspectiveAngle, 15.0},
        {"box font size", KvBoxGetFontSize, 1.0},
    };
    for (const auto& c : cases) {
        double value = -99;
        ASSERT_EQ(c.get(&value), 0) << c.name;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.name;
    }
}

TEST_F(PropertiesTest, BackgroundKeepsTheLowByteOfEachComponent) {
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(KvGetBackgroundColor(&r, &g, &b), 0);
    EXPECT_EQ(r + g + b, 3 * 255);  // white at first
    // Each component keeps only its low 8 bits. 256 becomes 0, 0x1FF becomes 255, 0x102 becomes 2,
    // and -253 (low byte 0x03) becomes 3.
    ASSERT_EQ(KvSetBackgroundColor(256, 0, 0), 0);
    ASSERT_EQ(KvGetBackgroundColor(&r, &g, &b), 0);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(KvSetBackgroundColor(0x1FF, 0x102, -253), 0);
    ASSERT_EQ(KvGetBackgroundColor(&r, &g, &b), 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
}

TEST_F(PropertiesTest, CursorChoiceOutsideZeroAndOneIsAcceptedAndIgnored) {
    // A first argument other than 0 or 1 still returns 0.
    EXPECT_EQ(KvSetCursor(2, 1234), 0);
    EXPECT_EQ(KvSetCursor(-1, 1234), 0);
    EXPECT_EQ(KvSetCursor(0, 0), 0);
}

TEST_F(PropertiesTest, AxisFormatsAreAddressedByIndexAndOthersRefused) {
    // Axes are indexed 0..2. Setting axis 2 leaves x at its default of 2 places.
    ASSERT_EQ(KvBoxSetDecimalPlaces(2, 3), 0);
    int places = -1;
    ASSERT_EQ(KvBoxGetDecimalPlaces(2, &places), 0);
    EXPECT_EQ(places, 3);
    ASSERT_EQ(KvBoxGetDecimalPlaces(0, &places), 0);
    EXPECT_EQ(places, 2);  // x untouched
    int r, g, b;
    ASSERT_EQ(KvBoxGetTextColor(0, &r, &g, &b), 0);
    EXPECT_EQ(b, 255);  // x labels 0xFF0000 is blue in 0x00BBGGRR
    ASSERT_EQ(KvBoxSetCount(1, 7), 0);
    int count = 0;
    ASSERT_EQ(KvBoxGetCount(1, &count), 0);
    EXPECT_EQ(count, 7);
    // -1, 3 and 1000 are all outside 0..2. untouched stays 42, which shows that a refused getter
    // writes nothing.
    for (int axis : {-1, 3, 1000}) {
        int untouched = 42;
        EXPECT_EQ(KvBoxSetDecimalPlaces(axis, 1), -1) << axis;
        EXPECT_EQ(KvBoxGetCount(axis, &untouched), -1) << axis;
        EXPECT_EQ(KvBoxSetTextColor(axis, 1, 2, 3), -1) << axis;
        EXPECT_EQ(untouched, 42);
    }
}

// Label decimals reach a printf format; outside 0..15 they are refused and change nothing.
TEST_F(PropertiesTest, DecimalPlacesOutsideZeroToFifteenAreRefused) {
    struct Case {
        int places;
        int result;
        int stored;
    } cases[] = {{0, 0, 0}, {15, 0, 15}, {16, -1, 15}, {-1, -1, 15}, {1 << 30, -1, 15}, {3, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(KvBoxSetDecimalPlaces(1, c.places), c.result) << c.places;
        if (c.result != 0) {
            EXPECT_NE(std::string(KvGetLastError()).find("decimal places"), std::string::npos);
        }
        int places = -1;
        ASSERT_EQ(KvBoxGetDecimalPlaces(1, &places), 0);
        EXPECT_EQ(places, c.stored) << c.places;
    }
}

// Tick counts are stored as given; the drawing takes counts below 1 as one tick and caps
// large ones.
TEST_F(PropertiesTest, TickCountsAreStoredAsGiven) {
    // 0, negative and very large counts all read back exactly as they were set.
    for (int count : {0, -4, 1, 100, 1 << 30}) {
        ASSERT_EQ(KvBoxSetCount(2, count), 0);
        int stored = 7;
        ASSERT_EQ(KvBoxGetCount(2, &stored), 0);
        EXPECT_EQ(stored, count);
    }
}

TEST_F(PropertiesTest, TitleLinesAndFonts) {
    char buffer[64] = "untouched";
    // The buffer keeps its text when the read is refused, so the caller's memory is left alone.
    EXPECT_EQ(KvTitleGetText(0, buffer), -1);  // no text yet
    EXPECT_STREQ(buffer, "untouched");
    ASSERT_EQ(KvTitleSetText(1, "Depth of layer A"), 0);
    ASSERT_EQ(KvTitleGetText(1, buffer), 0);
    EXPECT_STREQ(buffer, "Depth of layer A");
    EXPECT_EQ(KvTitleSetText(3, "x"), -1);
    EXPECT_EQ(KvTitleSetText(-1, "x"), -1);
    EXPECT_EQ(KvTitleSetText(0, nullptr), -1);

    KvLogFont font{};
    EXPECT_EQ(KvTitleGetLOGFONT(0, &font), -1);  // no font of its own
    ASSERT_EQ(KvTitleSetFont(0, -24, "DejaVu Sans"), 0);
    ASSERT_EQ(KvTitleGetLOGFONT(0, &font), 0);
    EXPECT_EQ(font.lfHeight, -24);
    // The charset of 1 and the weight of 0 come from KvTitleSetFont, which takes only a height and
    // a face.
    EXPECT_EQ(font.lfCharSet, 1);
    EXPECT_EQ(font.lfWeight, 0);
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(KvTitleSetLOGFONT(0, nullptr), -1);
    EXPECT_EQ(KvTitleGetLOGFONT(0, nullptr), -1);
    const std::string longName(32, 'a');
    // A 32-character face is refused and a 31-character one is accepted: 31 characters plus the
    // terminator fill a 32-byte face field.
    EXPECT_EQ(KvTitleSetFont(0, 10, longName.c_str()), -1);
    EXPECT_EQ(KvTitleSetFont(0, 10, std::string(31, 'b').c_str()), 0);
}

TEST_F(PropertiesTest, LineSettingsRoundTrip) {
    ASSERT_EQ(KvSetContours(2.5, 10, 20, 300), 0);
    double width = 0;
    int r, g, b;
    ASSERT_EQ(KvGetContours(&width, &r, &g, &b), 0);
    EXPECT_EQ(width, 2.5);
    // Line colours keep their low byte too: 300 & 0xFF is 44.
    EXPECT_EQ(b, 300 & 0xFF);
    ASSERT_EQ(KvPointsSetLines(3.0, 1, 2, 3), 0);
    ASSERT_EQ(KvPointsGetLines(&width, &r, &g, &b), 0);
    EXPECT_EQ(width, 3.0);
    EXPECT_EQ(r + g + b, 6);
}

TEST_F(PropertiesTest, IndexWindowsRoundTrip) {
    // Columns 1..5 and rows 2..6 sum to 14, and levels 3..4 read back separately.
    ASSERT_EQ(KvGridSetSlicesEx(1, 5, 2, 6, 3, 4), 0);
    int c0, c1, r0, r1, l0, l1;
    ASSERT_EQ(KvGridGetSlices(&c0, &c1, &r0, &r1), 0);
    EXPECT_EQ(c0 + c1 + r0 + r1, 14);
    ASSERT_EQ(KvColorBarGetLevelsLimit(&l0, &l1), 0);
    EXPECT_EQ(l0, 3);
    EXPECT_EQ(l1, 4);
    // -1 for both ends is accepted and read back unchanged.
    ASSERT_EQ(KvColorBarSetLevelsLimit(-1, -1), 0);
    ASSERT_EQ(KvColorBarGetLevelsLimit(&l0, &l1), 0);
    EXPECT_EQ(l0, -1);
}

TEST_F(PropertiesTest, ImageSaveRefusesNullAndOverlongPaths) {
    EXPECT_EQ(KvImageSetSize(200, 150), 0);
    EXPECT_EQ(KvImageSave(nullptr), -1);
    // 512 bytes are refused while 511 are accepted, so a path plus its terminator must fit in 512
    // bytes.
    EXPECT_EQ(KvImageSave(std::string(512, 'p').c_str()), -1);
    // 511 bytes that name a file in this folder: stored; there is no window to post to yet
    std::string p511;
    // 253 copies of "./" make 506 bytes, and "x.bmp" adds 5, for 511.
    for (int i = 0; i < 253; ++i) p511 += "./";
    p511 += "x.bmp";
    ASSERT_EQ(p511.size(), 511u);
    EXPECT_EQ(KvImageSave(p511.c_str()), 0) << KvGetLastError();
}

TEST_F(PropertiesTest, GettersRefuseNullTargets) {
    // Each getter with a null target returns -1 instead of writing through it.
    EXPECT_EQ(KvBoxGetShow(nullptr), -1);
    EXPECT_EQ(KvGetBackgroundColor(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(KvGridGetSlices(nullptr, nullptr, nullptr, nullptr), -1);
}

}  // namespace
