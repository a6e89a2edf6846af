// One rule prints every label with a decimals setting: the colour bar's level labels follow
// the box's and the point labels' rule, switching to the general form only for a range
// too small for fixed decimals, and no count of decimals overflows the label buffer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "common/label_format.h"
#include "field/color_scale.h"

namespace {

std::string label(double v, int decimals, bool general = false) {
    char text[kv::kLabelCapacity];
    kv::formatLabel(text, sizeof text, v, decimals, general);
    return text;
}

TEST(LabelFormat, TheColourBarPrintsItsLevelsByTheSharedRule) {
    struct Case {
        double low, high;
        int decimals;
        double value;
        bool general;
    } cases[] = {
        {0, 100, 2, 12.345, false},
        {-5, 5, 0, 2.5, false},
        {0, 1, 15, 1.0 / 3, false},
        {-1e-6, 1e-6, 3, 1.234567e-7, true},  // a range inside +-0.00001
    };
    for (const Case& c : cases) {
        kv::ColorScale scale;
        scale.AutoLevels(c.low, c.high);
        ASSERT_TRUE(scale.setDecimalPlaces(c.decimals));
        char text[kv::kLabelCapacity];
        scale.formatLabel(c.value, text, sizeof text);
        EXPECT_EQ(std::string(text), label(c.value, c.decimals, c.general)) << c.low << ".." << c.high;
    }
}

TEST(LabelFormat, EveryAcceptedCountFitsTheLabelBuffer) {
    EXPECT_EQ(kv::ColorScale::kMaxDecimalPlaces, kv::kMaxDecimalPlaces);
    for (int decimals = 0; decimals <= kv::kMaxDecimalPlaces; ++decimals) {
        char text[kv::kLabelCapacity];
        const int wanted = kv::formatLabel(text, sizeof text, -DBL_MAX, decimals);
        EXPECT_LT(wanted, static_cast<int>(sizeof text)) << decimals;
        EXPECT_EQ(std::strlen(text), static_cast<size_t>(wanted)) << decimals;
    }
    kv::ColorScale scale;
    EXPECT_FALSE(scale.setDecimalPlaces(kv::kMaxDecimalPlaces + 1));
    EXPECT_FALSE(scale.setDecimalPlaces(-1));
    // Counts outside the range are clamped by the printer itself.
    EXPECT_EQ(label(1.5, 40), label(1.5, kv::kMaxDecimalPlaces));
    EXPECT_EQ(label(1.5, -3), "2");
}

}  // namespace
