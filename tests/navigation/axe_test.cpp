// The axis drawer without GL: which values get ticks and how they are labelled, which box
// edges carry tick lines and labels, and which colours they take. A recorder stands in for
// the GL output; the font has no lists, so every label sits at its anchor.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/label_format.h"
#include "navigation/gl_axe.h"

using kv::AxeBox;
using kv::GGLAxe;

namespace {

// Each record takes the axis from the drawer's currentAxis at the moment of the call, not from the
// output call's arguments.
struct Line {
    int axis;
    double from[3], to[3];
    int color;
};
struct Label {
    int axis;
    double at[3], rotation[3];
    std::string text;
    int color;
};

// Holds a reference to the drawer, so the drawer must outlive the recorder. Every callback is
// tagged with the drawer's currentAxis at that moment, which splits one drawAll into per-axis
// lists.
class Recorder final : public kv::AxeOutput {
public:
    explicit Recorder(const GGLAxe& axe) : axe_(axe) {}
    void tickLine(const double from[3], const double to[3], int color) override {
        lines.push_back({axe_.currentAxis, {from[0], from[1], from[2]}, {to[0], to[1], to[2]}, color});
    }
    void label(const double at[3], const double rotation[3], const char* text, int color) override {
        labels.push_back({axe_.currentAxis, {at[0], at[1], at[2]}, {rotation[0], rotation[1], rotation[2]}, text, color});
    }
    // Texts come back in the order the drawer emitted them for that axis.
    std::vector<std::string> texts(int axis) const {
        std::vector<std::string> out;
        for (const Label& l : labels)
            if (l.axis == axis) out.push_back(l.text);
        return out;
    }
    int lineCount(int axis) const {
        int n = 0;
        for (const Line& l : lines) n += l.axis == axis;
        return n;
    }
    std::vector<Line> lines;
    std::vector<Label> labels;

private:
    const GGLAxe& axe_;
};

// The same data range on all three axes, mapped 1:1 into the scene.
AxeBox cube(double lo, double hi) {
    // Only lo and hi are set; scale and offset keep their defaults, which the mapping test treats
    // as identity unless it changes them.
    AxeBox box;
    for (int i = 0; i < 3; ++i) box.lo[i] = lo, box.hi[i] = hi;
    return box;
}

class AxeTest : public ::testing::Test {
protected:
    // The font is set for every test in this fixture, since a drawer without a font draws nothing.
    AxeTest() { axe.setFont(&font); }
    kv::CGLFont font;  // no lists: zero metrics
    GGLAxe axe;
};

struct TickCase {
    const char* name;
    double lo, hi;
    int count, decimals;
    std::vector<std::string> labels;
};

// For 0..100 with 3 ticks the values are 10, 55 and 100, the middle halfway between the ends.
// Counts of 1 or less give only the lower end, and a flat range repeats its single value.
TEST_F(AxeTest, TickValuesAndLabels) {
    const std::vector<std::string> hundred(GGLAxe::kMaxTickCount, "");
    const TickCase cases[] = {
        {"ends from the outer tenths", 0, 100, 3, 2, {"10.00", "55.00", "100.00"}},
        {"symmetric about zero", -5, 5, 3, 2, {"-5.00", "0.00", "5.00"}},
        {"count 1 gives the lower end", 0, 100, 1, 2, {"10.00"}},
        {"count 0 gives the lower end", 0, 100, 0, 2, {"10.00"}},
        {"negative count gives the lower end", 0, 100, -7, 2, {"10.00"}},
        {"no decimals", -5, 5, 3, 0, {"-5", "0", "5"}},
        {"default decimals", 4, 6, 2, 2, {"4.20", "6.00"}},
        {"two ticks are the two ends", 0.13, 2.7, 2, 1, {"0.3", "2.7"}},
        {"a flat range labels its value", 7, 7, 2, 1, {"7.0", "7.0"}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All three axes take the same count and decimals, so each axis is expected to produce the
        // same labels.
        for (auto& f : axe.formats) {
            f.tickCount = c.count;
            f.decimalPlaces = c.decimals;
        }
        Recorder out(axe);
        axe.drawAll(cube(c.lo, c.hi), 1.0, out);
        for (int axis = 0; axis < 3; ++axis) {
            // The default selectors put one edge under each axis: one line and label a value.
            EXPECT_EQ(out.texts(axis), c.labels) << "axis " << axis;
            EXPECT_EQ(out.lineCount(axis), static_cast<int>(c.labels.size())) << "axis " << axis;
        }
    }
}

TEST_F(AxeTest, TickCountsAreCappedSoAFrameStaysCheap) {
    for (int count : {GGLAxe::kMaxTickCount, GGLAxe::kMaxTickCount + 1, 1 << 30}) {
        std::vector<double> values;
        GGLAxe::tickValues(0, 1000, count, &values);
        EXPECT_EQ(values.size(), static_cast<size_t>(GGLAxe::kMaxTickCount)) << count;
        EXPECT_DOUBLE_EQ(values.front(), 100.0);
        EXPECT_NEAR(values.back(), 1000.0, 1e-9);
    }
}

TEST_F(AxeTest, DefaultEdgesOneEdgePerAxisWithOutwardTicks) {
    AxeBox box;
    box.lo[0] = 0, box.hi[0] = 10;
    box.lo[1] = 0, box.hi[1] = 20;
    box.lo[2] = 0, box.hi[2] = 5;
    Recorder out(axe);
    axe.drawAll(box, 1.0, out);
    // L is 0.01 × 10 = 0.1 even on the y and z axes, whose extents are 20 and 5.
    const double L = 0.01 * 10;  // tick length: a hundredth of the x extent, on every axis
    for (const Line& l : out.lines) {
        switch (l.axis) {
        case 0:  // along (y min, z min), pointing to -y
            EXPECT_EQ(std::make_tuple(l.from[1], l.from[2]), std::make_tuple(0.0, 0.0));
            EXPECT_DOUBLE_EQ(l.to[1], -L);
            EXPECT_EQ(l.to[0], l.from[0]);
            break;
        case 1:  // along (x max, z min), pointing to +x
            EXPECT_EQ(std::make_tuple(l.from[0], l.from[2]), std::make_tuple(10.0, 0.0));
            EXPECT_DOUBLE_EQ(l.to[0], 10 + L);
            break;
        case 2:  // along (x min, y min), pointing to -x
            EXPECT_EQ(std::make_tuple(l.from[0], l.from[1]), std::make_tuple(0.0, 0.0));
            EXPECT_DOUBLE_EQ(l.to[0], -L);
            break;
        }
    }
    // With zero metrics each label sits one tick length past its line's outer end.
    for (const Label& l : out.labels) {
        const double rotations[3][3] = {{0, 0, 90}, {0, 0, 0}, {90, 0, 0}};
        EXPECT_EQ(std::vector<double>(l.rotation, l.rotation + 3),
                  std::vector<double>(rotations[l.axis], rotations[l.axis] + 3));
        const double expected[3] = {-L, 10 + L, -L};
        EXPECT_DOUBLE_EQ(l.at[l.axis == 0 ? 1 : 0], expected[l.axis]) << "axis " << l.axis;
    }
    // The default setup is 3 axes × 3 default ticks × one edge each, giving 9 lines.
    EXPECT_EQ(out.lines.size(), 9u);
}

// Scene positions run through the box mapping; labels carry the data values.
TEST_F(AxeTest, TicksSitAtTheMappedPositionOfTheirValues) {
    AxeBox box = cube(0, 100);
    box.scale[2] = 0.5;
    box.offset[2] = 3;
    Recorder out(axe);
    axe.drawAll(box, 1.0, out);
    std::vector<double> zs;
    for (const Line& l : out.lines)
        if (l.axis == 2) zs.push_back(l.from[2]);
    // A z scene position is offset + scale × value: 3 + 0.5 × 10 = 8, 3 + 0.5 × 55 = 30.5, and 3 +
    // 0.5 × 100 = 53.
    const double expected[] = {3 + 5, 3 + 27.5, 3 + 50};  // values 10, 55, 100
    ASSERT_EQ(zs.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(zs[i], expected[i], 1e-12);
}

struct SelectorCase {
    const char* name;
    int axis;
    int xSide, ySide, zSide;
    int linesPerValue;
};

// A selector of 3 takes both sides of a coordinate, so two other coordinates at 3 give 2 × 2 = 4
// edges per tick value. 1 and 2 each pick one side, while 0 or an unknown value such as 7 on
// either other coordinate suppresses the axis.
TEST_F(AxeTest, SelectorsChooseTheEdges) {
    const SelectorCase cases[] = {
        {"X on both y and both z sides", 0, 3, 3, 3, 4},
        {"Y on both x and both z sides", 1, 3, 3, 3, 4},
        {"Z on both x and both y sides", 2, 3, 3, 3, 4},
        {"X at y max only", 0, 3, 2, 1, 1},
        {"Z ignores its own coordinate's selector", 2, 1, 1, 3, 1},
        {"a selector of 0 draws nothing", 1, 0, 3, 3, 0},
        {"an unknown selector draws nothing", 0, 3, 3, 7, 0},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        GGLAxe fresh;
        fresh.setFont(&font);
        fresh.formats[c.axis].xSide = c.xSide;
        fresh.formats[c.axis].ySide = c.ySide;
        fresh.formats[c.axis].zSide = c.zSide;
        Recorder out(fresh);
        fresh.drawAll(cube(0, 1), 1.0, out);
        EXPECT_EQ(out.lineCount(c.axis), 3 * c.linesPerValue);
        EXPECT_EQ(out.texts(c.axis).size(), static_cast<size_t>(3 * c.linesPerValue));
        // Every line starts on a box edge and points away from the box.
        std::set<std::tuple<double, double, double>> starts;
        for (const Line& l : out.lines) {
            if (l.axis != c.axis) continue;
            starts.insert({l.from[0], l.from[1], l.from[2]});
            for (int k = 0; k < 3; ++k) {
                if (l.to[k] == l.from[k]) continue;
                // Any coordinate that changes along a tick must start on a box face (0 or 1) and
                // move outside the unit cube.
                EXPECT_TRUE((l.from[k] == 0 && l.to[k] < 0) || (l.from[k] == 1 && l.to[k] > 1));
            }
        }
        // Distinct start points show that each value gets its own line on each selected edge, with
        // no duplicates.
        EXPECT_EQ(starts.size(), static_cast<size_t>(3 * c.linesPerValue));
    }
}

// textColor only recolours axis 1's labels; axes 0 and 2 keep their label colours, and every tick
// line keeps 0xFF00FF.
TEST_F(AxeTest, TextColourChangesLabelsNotLines) {
    axe.formats[1].textColor = 0x123456;
    Recorder out(axe);
    axe.drawAll(cube(0, 1), 1.0, out);
    for (const Label& l : out.labels) {
        const int defaults[3] = {0xFF0000, 0x123456, 0x00FF00};
        EXPECT_EQ(l.color, defaults[l.axis]);
    }
    for (const Line& l : out.lines) EXPECT_EQ(l.color, 0xFF00FF);
}

// selectAxis copies the chosen axis's decimals, tick count and a matching "%.Nlf" format into the
// current fields. Indices outside 0..2, whether -1, 3 or 1 << 30, leave all of them unchanged.
TEST_F(AxeTest, SelectingAnAxisOutsideTheRangeKeepsTheCurrentValues) {
    axe.formats[2].decimalPlaces = 5;
    axe.formats[2].tickCount = 9;
    axe.selectAxis(2);
    for (int bad : {-1, 3, 1 << 30}) {
        axe.selectAxis(bad);
        EXPECT_EQ(axe.currentAxis, 2);
        EXPECT_EQ(axe.decimalPlaces, 5);
        EXPECT_EQ(axe.tickCount, 9);
        EXPECT_STREQ(axe.labelFormat, "%.5lf");
    }
}

// No font was set on this drawer, so drawAll emits neither lines nor labels.
TEST_F(AxeTest, NothingIsDrawnWithoutAFont) {
    GGLAxe bare;
    Recorder out(bare);
    bare.drawAll(cube(0, 1), 1.0, out);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(out.labels.empty());
}

// During labels the font's y scale is the drawAll factor times the axis font size, 0.25 × 1.5 =
// 0.375, ignoring its own 3. Afterwards the original 2, 3 and 4 are back.
TEST_F(AxeTest, LabelScaleIsTheTextScaleTimesTheAxisFactorAndIsRestored) {
    font.setScale(2, 3, 4);
    axe.setFontSize(1.5);
    // A recorder that reads the font's scale while each label is drawn.
    struct ScaleRecorder final : kv::AxeOutput {
        const kv::CGLFont* font;
        std::vector<double> scales;
        void tickLine(const double*, const double*, int) override {}
        void label(const double*, const double*, const char*, int) override { scales.push_back(font->scaleY); }
    } out;
    out.font = &font;
    axe.drawAll(cube(0, 1), 0.25, out);
    ASSERT_FALSE(out.scales.empty());
    for (double s : out.scales) EXPECT_DOUBLE_EQ(s, 0.375);
    EXPECT_EQ(std::make_tuple(font.scaleX, font.scaleY, font.scaleZ), std::make_tuple(2.0, 3.0, 4.0));
}

// Negative decimals act as 0, so 1.5 prints "2", and 99 is held to 15 places.
TEST(LabelFormat, FitsAnyDoubleAndClampsDecimals) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {5, 0, "5"}, {5, 2, "5.00"}, {-0.125, 2, "-0.12"}, {1.5, -3, "2"}, {1, 99, "1.000000000000000"},
    };
    for (const Case& c : cases) {
        char out[kv::kLabelCapacity];
        kv::formatDecimals(out, sizeof out, c.v, c.decimals);
        EXPECT_STREQ(out, c.text) << c.v << " " << c.decimals;
    }
    char big[kv::kLabelCapacity];
    kv::formatDecimals(big, sizeof big, -1.7976931348623157e308, kv::kMaxDecimalPlaces);
    // The most negative double prints as a sign, 309 integer digits, a point and 15 decimals, 326
    // characters, and fits kLabelCapacity.
    EXPECT_EQ(std::strlen(big), 1u + 309u + 1u + 15u);
    char small[8];
    kv::formatDecimals(small, sizeof small, 123456789.0, 2);
    // An 8-byte buffer keeps the first 7 characters plus the terminator.
    EXPECT_STREQ(small, "1234567");
}

}  // namespace
