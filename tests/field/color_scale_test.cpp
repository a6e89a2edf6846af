// Colour scale: gradients, ranges, even and automatic levels, lookup, copies and host settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "common/color.h"
#include "field/color_scale.h"

namespace {

using kv::Color;
using kv::ColorScale;
using kv::packColor;

// ColorScale is 15 KiB; keep it off the test's stack frames.
std::unique_ptr<ColorScale> makeScale() { return std::make_unique<ColorScale>(); }

// A new scale has 239 colours and an all-zero colour table. colorsUnset stays 1 until a gradient
// or automatic levels fill the table.
TEST(ColorScale, StartsWithTheDefaults) {
    auto s = makeScale();
    EXPECT_EQ(s->colorsCount(), 239);
    EXPECT_EQ(s->minColor(), packColor(255, 255, 0));
    EXPECT_EQ(s->maxColor(), packColor(255, 125, 0));
    EXPECT_EQ(s->decimalPlaces(), 2);
    EXPECT_EQ(s->colorsUnset(), 1);
    EXPECT_EQ(s->fixedRange(), 0);
    for (int i = 0; i < ColorScale::kCapacity; ++i) ASSERT_EQ(s->colors()[i], 0u) << i;
}

// from and to are the table indices of the gradient's ends; c1 and c2 are the colours expected
// there.
struct GradientCase {
    const char* name;
    int from, to;
    Color c1, c2;
};

TEST(ColorScaleGradient, EndsAreExact) {
    // Whatever rounding the inner entries get, each end must carry its colour exactly. The cases
    // cover falling bytes, the top byte and index 1255, which is the last one getColor accepts.
    // Every gradient call clears colorsUnset.
    const GradientCase cases[] = {
        {"default band table", 0, 238, 0x00FFFF, 0x007DFF},
        {"one step", 5, 6, 0x000000, 0xFFFFFF},
        {"49 steps, 1/49 not exact", 0, 49, 0x000000, 0xFFFFFF},
        {"descending bytes", 10, 1010, 0xFFFFFF, 0x000000},
        {"top byte too", 0, 3, 0xFF000000, 0x01000000},
        {"whole table", 0, 1255, 0x0000FF, 0xFF0000},
    };
    for (const auto& c : cases) {
        auto s = makeScale();
        s->Gradient(c.from, c.to, c.c1, c.c2);
        EXPECT_EQ(s->colors()[c.from], c.c1) << c.name;
        EXPECT_EQ(s->colors()[c.to], c.c2) << c.name;
        EXPECT_EQ(s->colorsUnset(), 0) << c.name;
    }
}

// With from equal to to, only that one entry is written, with the first colour; the entry after it
// stays 0.
TEST(ColorScaleGradient, SingleEntryTakesTheFirstColour) {
    auto s = makeScale();
    s->Gradient(9, 9, 0x123456, 0x654321);
    EXPECT_EQ(s->colors()[9], 0x123456u);
    EXPECT_EQ(s->colors()[10], 0u);
}

TEST(ColorScaleGradient, InnerBytesAreTruncated) {
    auto s = makeScale();
    s->Gradient(0, 2, packColor(0, 255, 10), packColor(255, 0, 11));
    // red 0 + 255 / 2 = 127.5, green 255 - 127.5 = 127.5, blue 10.5: all truncated
    EXPECT_EQ(s->colors()[1], packColor(127, 127, 10));
}

// A reversed pair of indices writes no entry, yet it still counts as setting the colours.
TEST(ColorScaleGradient, FromAboveToWritesNothingButMarksColoursSet) {
    auto s = makeScale();
    s->Gradient(10, 5, 0xFFFFFF, 0xFFFFFF);
    for (int i = 0; i < ColorScale::kCapacity; ++i) ASSERT_EQ(s->colors()[i], 0u) << i;
    EXPECT_EQ(s->colorsUnset(), 0);
}

TEST(ColorScaleGradient, IndicesOutsideTheTableAreSkipped) {
    auto s = makeScale();
    // from -10 to 1300: only 0..1255 are written, at the positions of the full gradient
    s->Gradient(-10, 1300, packColor(0, 0, 0), packColor(0, 0, 0));
    // Index 0 is the last position of the ramp -255..0, so it gets the full second colour even
    // though the 255 earlier positions fall outside the table.
    s->Gradient(-255, 0, packColor(0, 0, 0), packColor(255, 0, 0));
    EXPECT_EQ(s->colors()[0], packColor(255, 0, 0));
    s->Gradient(-2000000000, 2000000000, 0, 0);  // must not walk four billion entries
    // Both ends are 0 here, so entry 0 goes back to 0, overwriting the red from the call before.
    EXPECT_EQ(s->colors()[0], 0u);
}

// Without a fixed range, SetRange copies the ends into the range, data and fixed values. The band
// step is the span over the colour count: 10 / 239 with the default 239 colours.
TEST(ColorScaleRange, UnfixedRangeFollowsTheData) {
    auto s = makeScale();
    s->SetRange(2, 12);
    EXPECT_EQ(s->rangeMin(), 2);
    EXPECT_EQ(s->rangeMax(), 12);
    EXPECT_EQ(s->dataMin(), 2);
    EXPECT_EQ(s->dataMax(), 12);
    EXPECT_EQ(s->fixedMin(), 2);
    EXPECT_EQ(s->fixedMax(), 12);
    EXPECT_DOUBLE_EQ(s->bandStep(), 10.0 / 239);
}

// setMinMax(1, 0, 100) fixes 0..100. Data of 10..90 lies inside it, so the range and the fixing
// stay.
TEST(ColorScaleRange, FixedRangeHoldsWhileTheDataStaysInside) {
    auto s = makeScale();
    ASSERT_TRUE(s->setMinMax(1, 0, 100));
    s->SetRange(10, 90);
    EXPECT_EQ(s->fixedRange(), 1);
    EXPECT_EQ(s->rangeMin(), 0);
    EXPECT_EQ(s->rangeMax(), 100);
}

// Only the end that the data crosses widens, here the top to 150. Any crossing ends the fixing, so
// the data and fixed values take the data range.
TEST(ColorScaleRange, DataLeavingTheFixedRangeWidensItAndDropsTheFixing) {
    auto s = makeScale();
    ASSERT_TRUE(s->setMinMax(1, 0, 100));
    s->SetRange(10, 150);
    EXPECT_EQ(s->fixedRange(), 0);
    EXPECT_EQ(s->rangeMin(), 0);  // the lower end stayed inside
    EXPECT_EQ(s->rangeMax(), 150);
    EXPECT_EQ(s->fixedMax(), 150);
    EXPECT_EQ(s->dataMin(), 10);  // no longer fixed: data and fixed ends take the data range
    EXPECT_EQ(s->fixedMin(), 10);
}

// Equal ends still become the range, but the call returns before the data ends and the band step
// change: dataMax stays 10 from the 0..10 call.
TEST(ColorScaleRange, EmptyRangeStopsAfterStoringTheEnds) {
    auto s = makeScale();
    s->SetRange(0, 10);
    const double step = s->bandStep();
    s->SetRange(5, 5);
    EXPECT_EQ(s->rangeMin(), 5);
    EXPECT_EQ(s->rangeMax(), 5);
    EXPECT_EQ(s->dataMax(), 10);
    EXPECT_EQ(s->bandStep(), step);
}

// n colours give n + 1 levels a span / n apart: 4 colours over 0..8 give a step of 2.
TEST(ColorScaleLevels, SpreadEvenly) {
    auto s = makeScale();
    ASSERT_TRUE(s->setColorsCount(4));
    s->SetRange(0, 8);
    s->SpreadLevels();
    const double expected[] = {0, 2, 4, 6, 8};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->levels()[i], expected[i]) << i;
}

// A value at or above level i and below level i + 1 takes colour i, so exactly 1 gives 0xB. Values
// below the first level take the first band and values at or above the last take the last band.
TEST(ColorScaleColorOf, PicksTheBandAndClampsToTheEnds) {
    auto s = makeScale();
    ASSERT_TRUE(s->setColorsCount(3));
    s->SetRange(0, 3);
    s->SpreadLevels();
    s->setColors(0, 0xA, 0, 0xA);
    s->setColors(1, 0xB, 1, 0xB);
    s->setColors(2, 0xC, 2, 0xC);
    const struct {
        double v;
        Color c;
    } cases[] = {{-1, 0xA}, {0, 0xA}, {0.5, 0xA}, {1, 0xB}, {2.5, 0xC}, {3, 0xC}, {10, 0xC}};
    for (const auto& c : cases) EXPECT_EQ(s->ColorOf(c.v), c.c) << c.v;
}

// With one colour every value, however far out, maps to colour 0; colour 1 is never read.
TEST(ColorScaleColorOf, OneBandAlwaysGivesTheFirstColour) {
    auto s = makeScale();
    ASSERT_TRUE(s->setColorsCount(1));
    s->setColors(0, 0x42, 0, 0x42);
    s->setColors(1, 0x99, 1, 0x99);
    for (double v : {-1e30, 0.0, 1e30}) EXPECT_EQ(s->ColorOf(v), 0x42u) << v;
}

// Levels 0, 10, ..., 90, the accumulated eleventh candidate just short of 100, then 100 closing.
TEST(AutoLevels, ZeroToHundred) {
    auto s = makeScale();
    s->AutoLevels(0, 100);
    ASSERT_EQ(s->colorsCount(), 11);
    EXPECT_EQ(s->levels()[0], 0);
    for (int i = 1; i <= 10; ++i) EXPECT_NEAR(s->levels()[i], 10.0 * i, 1e-9) << i;
    EXPECT_LT(s->levels()[10], 100);
    EXPECT_EQ(s->levels()[11], 100);
    EXPECT_EQ(s->rangeMin(), 0);
    EXPECT_EQ(s->rangeMax(), 100);
    // The bands are coloured from minColor in band 0 to maxColor in the last band, 10.
    EXPECT_EQ(s->colors()[0], s->minColor());
    EXPECT_EQ(s->colors()[10], s->maxColor());
    EXPECT_EQ(s->colorsUnset(), 0);
}

// Here the tenth step of 3 lands exactly on 30, so no extra closing level is added and 0..30 gets
// 10 bands, against 11 for 0..100.
TEST(AutoLevels, ZeroToThirty) {
    auto s = makeScale();
    s->AutoLevels(0, 30);
    ASSERT_EQ(s->colorsCount(), 10);
    for (int i = 0; i <= 9; ++i) EXPECT_NEAR(s->levels()[i], 3.0 * i, 1e-9) << i;
    EXPECT_EQ(s->levels()[10], 30);
    EXPECT_EQ(s->rangeMax(), 30);
}

TEST(AutoLevels, LeadingLevelWhenTheRoundStartLiesAboveTheData) {
    auto s = makeScale();
    s->AutoLevels(3.7, 8.2);
    const int n = s->colorsCount();
    ASSERT_GE(n, 9);
    EXPECT_EQ(s->levels()[0], 3.7);
    EXPECT_EQ(s->levels()[n], 8.2);
    for (int i = 0; i < n; ++i) EXPECT_LT(s->levels()[i], s->levels()[i + 1]) << i;
    EXPECT_EQ(s->rangeMin(), 3.7);
    EXPECT_EQ(s->rangeMax(), 8.2);
}

// With 15..55 fixed, the data 0..100 does not bound the levels. The round levels 20..50 that fall
// inside get the fixed ends added before and after, which gives 6 levels and 5 bands.
TEST(AutoLevels, FixedRangeBoundsTheLevels) {
    auto s = makeScale();
    ASSERT_TRUE(s->setMinMax(1, 15, 55));
    s->AutoLevels(0, 100);
    const double expected[] = {15, 20, 30, 40, 50, 55};
    ASSERT_EQ(s->colorsCount(), 5);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s->levels()[i], expected[i], 1e-9) << i;
    EXPECT_EQ(s->rangeMin(), 15);  // the fixed range stays
    EXPECT_EQ(s->rangeMax(), 55);
}

// An infinite or NaN end leaves the default scale as it was: 239 colours, still unset.
TEST(AutoLevels, NonFiniteRangeChangesNothing) {
    const std::pair<double, double> ranges[] = {{0.0, HUGE_VAL}, {NAN, 1.0}, {-HUGE_VAL, 0.0}};
    for (const auto& range : ranges) {
        auto s = makeScale();
        s->AutoLevels(range.first, range.second);
        EXPECT_EQ(s->colorsCount(), 239);
        EXPECT_EQ(s->colorsUnset(), 1);
    }
}

// Values near the largest double: round levels would widen, step or sum past it and give
// infinite levels, which the legend and the mesher cannot place. The levels stay finite,
// ordered and hold the data.
TEST(AutoLevels, ValuesNearTheLargestDoubleGiveFiniteLevels) {
    // kMax is the largest finite double, so a span from -kMax to kMax cannot itself be
    // represented.
    constexpr double kMax = 1.7976931348623157e308;
    const struct {
        const char* name;
        double lo, hi;
    } cases[] = {{"constant at the lowest double", -kMax, -kMax},
                 {"constant near the largest", 1.7e308, 1.7e308},
                 {"span wider than the largest double", -1e308, 1e308},
                 {"whole double range", -kMax, kMax},
                 {"top near the largest", 0.0, 1.7e308}};
    for (const auto& c : cases) {
        auto s = makeScale();
        s->AutoLevels(c.lo, c.hi);
        const int n = s->colorsCount();
        ASSERT_GE(n, 1) << c.name;
        // n bands have n + 1 levels, so index n is checked too.
        for (int i = 0; i <= n; ++i) ASSERT_TRUE(std::isfinite(s->levels()[i])) << c.name << " level " << i;
        for (int i = 0; i < n; ++i) EXPECT_LE(s->levels()[i], s->levels()[i + 1]) << c.name << " level " << i;
        // The first level at or below lo and the last at or above hi mean every data value falls
        // inside some band.
        EXPECT_LE(s->levels()[0], c.lo) << c.name;
        EXPECT_GE(s->levels()[n], c.hi) << c.name;
    }
}

// A constant field must still have a band to be drawn in: the levels bracket its value with
// room on both sides, and the value's band is an inner one, not an end band.
TEST(AutoLevels, ConstantRangeGetsLevelsAroundTheValue) {
    struct Case {
        const char* name;
        double lo, hi;
    };
    // The cases include widths below what the value's magnitude can resolve (1 + 1e-21 is 1) and a
    // tiny but nonzero width at 1e12, both of which must be handled as constant ranges.
    const Case cases[] = {{"forty-two", 42.0, 42.0},
                          {"zero", 0.0, 0.0},
                          {"below the resolution", 1.0, 1.0 + 1e-21},
                          {"huge", 1e12, 1e12 + 1e-4},
                          {"negative", -5000.0, -5000.0},
                          {"tiny", 3e-30, 3e-30}};
    for (const Case& c : cases) {
        auto s = makeScale();
        s->AutoLevels(c.lo, c.hi);
        const int n = s->colorsCount();
        // At least two bands are needed for the value to sit in an inner band. The strict
        // comparisons below check that the levels leave room on both sides of the value.
        ASSERT_GE(n, 2) << c.name;
        const double* levels = s->levels();
        EXPECT_LT(levels[0], c.lo) << c.name;
        EXPECT_GT(levels[n], c.hi) << c.name;
        for (int i = 0; i < n; ++i) EXPECT_LT(levels[i], levels[i + 1]) << c.name << " level " << i;
        EXPECT_EQ(s->colorsUnset(), 0) << c.name;
    }
}

TEST(ColorScaleColorsCount, ValidCountRefillsAndSpreads) {
    auto s = makeScale();
    s->SetRange(0, 10);
    const unsigned generation = s->picturesGeneration();
    // A valid count refills the colours from minColor to maxColor, spreads the levels over the
    // current range so that level 5 is 10, and changes picturesGeneration.
    ASSERT_TRUE(s->setColorsCount(5));
    EXPECT_EQ(s->colorsCount(), 5);
    EXPECT_EQ(s->colors()[0], s->minColor());
    EXPECT_EQ(s->colors()[4], s->maxColor());
    EXPECT_EQ(s->levels()[5], 10);
    EXPECT_NE(s->picturesGeneration(), generation);
    EXPECT_TRUE(s->setColorsCount(ColorScale::kMaxColorsCount));
    // At the largest accepted count, the last band is index 1254, and it receives maxColor.
    EXPECT_EQ(s->colors()[1254], s->maxColor());
}

TEST(ColorScaleColorsCount, RefusedCountsKeepTheCount) {
    struct {
        int n;
        bool spreads;
    } cases[] = {{0, false}, {-1, false}, {1256, false}, {1257, true}, {100000, true}};
    for (const auto& c : cases) {
        auto s = makeScale();
        s->AutoLevels(0, 100);  // round levels, 11 bands
        const double level1 = s->levels()[1];
        EXPECT_FALSE(s->setColorsCount(c.n)) << c.n;
        EXPECT_EQ(s->colorsCount(), 11) << c.n;
        // spreading 0..100 over 11 bands moves level 1 from 10 to 9.09
        EXPECT_EQ(s->levels()[1] != level1, c.spreads) << c.n;
    }
}

// Each end colour refills the table, and the other end keeps its colour.
TEST(ColorScaleColors, MinAndMaxColourRefillTheTable) {
    auto s = makeScale();
    ASSERT_TRUE(s->setColorsCount(10));
    s->setMinColor(packColor(1, 2, 3));
    EXPECT_EQ(s->colors()[0], packColor(1, 2, 3));
    s->setMaxColor(packColor(4, 5, 6));
    EXPECT_EQ(s->colors()[9], packColor(4, 5, 6));
    EXPECT_EQ(s->colors()[0], packColor(1, 2, 3));
}

// Indices 0..1255 are accepted. A refused index leaves the output as it was, here 1.
TEST(ColorScaleColors, GetColorChecksTheIndex) {
    auto s = makeScale();
    s->setColors(1255, 0x77, 1255, 0x77);
    Color c = 1;
    EXPECT_TRUE(s->getColor(1255, &c));
    EXPECT_EQ(c, 0x77u);
    c = 1;
    EXPECT_FALSE(s->getColor(1256, &c));
    EXPECT_FALSE(s->getColor(-1, &c));
    EXPECT_EQ(c, 1u);
}

// Fixing 0..10 with 2 colours spreads the levels to 0, 5, 10. Releasing the fixing brings back the
// data range 2..8 from the earlier SetRange and spreads the levels over it.
TEST(ColorScaleMinMax, FixAndRelease) {
    auto s = makeScale();
    s->SetRange(2, 8);
    ASSERT_TRUE(s->setColorsCount(2));
    ASSERT_TRUE(s->setMinMax(1, 0, 10));
    EXPECT_EQ(s->fixedRange(), 1);
    EXPECT_EQ(s->rangeMin(), 0);
    EXPECT_EQ(s->rangeMax(), 10);
    EXPECT_EQ(s->levels()[1], 5);
    ASSERT_TRUE(s->setMinMax(0, 0, 0));
    EXPECT_EQ(s->fixedRange(), 0);
    EXPECT_EQ(s->rangeMin(), 2);
    EXPECT_EQ(s->rangeMax(), 8);
    EXPECT_EQ(s->levels()[2], 8);
}

// NaN or infinite ends are refused, and the scale stays unfixed.
TEST(ColorScaleMinMax, NonFiniteFixedRangeIsRefused) {
    auto s = makeScale();
    EXPECT_FALSE(s->setMinMax(1, NAN, 1));
    EXPECT_FALSE(s->setMinMax(1, 0, HUGE_VAL));
    EXPECT_EQ(s->fixedRange(), 0);
}

// With 2 decimals over 0..100 the format is fixed-point, "%.2lf". A range as small as
// -0.000001..0.000002 switches to "%lg", with the decimals used as significant digits:
// 0.0000012345 prints as "1.23e-06".
TEST(ColorScaleLabels, FormatFollowsPlacesAndRange) {
    auto s = makeScale();
    s->SetRange(0, 100);
    EXPECT_STREQ(s->labelFormat().text, "%.2lf");
    char text[64];
    s->formatLabel(3.14159, text, sizeof text);
    EXPECT_STREQ(text, "3.14");
    ASSERT_TRUE(s->setDecimalPlaces(3));
    s->SetRange(-0.000001, 0.000002);
    EXPECT_STREQ(s->labelFormat().text, "%.3lg");
    s->formatLabel(0.0000012345, text, sizeof text);
    EXPECT_STREQ(text, "1.23e-06");
}

TEST(ColorScaleLabels, DecimalPlacesOutsideTheFormatRangeAreRefused) {
    auto s = makeScale();
    EXPECT_FALSE(s->setDecimalPlaces(-1));
    EXPECT_FALSE(s->setDecimalPlaces(ColorScale::kMaxDecimalPlaces + 1));
    EXPECT_EQ(s->decimalPlaces(), 2);
    EXPECT_TRUE(s->setDecimalPlaces(0));
    EXPECT_STREQ(s->labelFormat().text, "%.0lg");  // range 0..0 lies inside the tiny range
}

// CopyFrom caps the count at kMaxCopiedColorsCount. The memcmp lengths show that 1254 colours and
// 1255 levels are copied. The range, band step, colours, decimals and data ends come across too,
// and the target's picturesGeneration changes.
TEST(ColorScaleCopy, TakesOverTheScaleCappingTheCount) {
    auto source = makeScale();
    source->SetRange(-5, 5);
    ASSERT_TRUE(source->setColorsCount(ColorScale::kMaxColorsCount));
    source->setMinColor(packColor(9, 8, 7));
    ASSERT_TRUE(source->setDecimalPlaces(4));
    auto target = makeScale();
    const unsigned generation = target->picturesGeneration();
    target->CopyFrom(*source);
    EXPECT_EQ(target->colorsCount(), ColorScale::kMaxCopiedColorsCount);
    EXPECT_EQ(std::memcmp(target->colors(), source->colors(), sizeof(Color) * 1254), 0);
    EXPECT_EQ(std::memcmp(target->levels(), source->levels(), sizeof(double) * 1255), 0);
    EXPECT_EQ(target->colors()[1254], 0u);  // beyond the cap: not copied
    EXPECT_EQ(target->rangeMin(), -5);
    EXPECT_EQ(target->rangeMax(), 5);
    EXPECT_EQ(target->bandStep(), source->bandStep());
    EXPECT_EQ(target->minColor(), packColor(9, 8, 7));
    EXPECT_EQ(target->decimalPlaces(), 4);
    EXPECT_EQ(target->dataMin(), -5);
    EXPECT_EQ(target->colorsUnset(), 0);
    EXPECT_NE(target->picturesGeneration(), generation);
}

}  // namespace
