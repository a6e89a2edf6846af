// Shared helpers: the roundest-number rule, safe division, colour packing, owning arrays.
#include <gtest/gtest.h>

#include <cmath>

#include "common/color.h"
#include "common/gtarray.h"
#include "common/kvmath.h"

namespace {

// Each case gives the interval ends a and b and the value NiceNumber must return; name only labels
// a failure.
struct NiceCase {
    const char* name;
    double a, b, expected;
};

TEST(NiceNumber, PicksTheRoundestNumberInTheInterval) {
    // The cases show the rule's edges: an interval containing zero gives 0, equal ends give that
    // end, and an end that is itself round can be the answer, as 5 in 4..5 or -5 in -5..-4.
    const NiceCase cases[] = {
        {"units", 3.7, 8.2, 8.0},
        {"straddles zero", -2.0, 5.0, 0.0},
        {"tenths", 0.13, 0.27, 0.2},
        {"tens", 3.2, 17.5, 10.0},
        {"negative tens", -17.5, -3.2, -10.0},
        {"from zero", 0.0, 0.5, 0.5},
        {"hundred", 90.0, 100.0, 100.0},
        {"equal ends", 4.25, 4.25, 4.25},
        {"level start 0..100", -10.0, 2.5, 0.0},
        {"lower end -5", -5.0, -4.0, -5.0},
        {"upper end 5", 4.0, 5.0, 5.0},
    };
    // The 1e-9 tolerance is needed because results such as 0.2 or 10 built from tenths are not
    // exact in binary.
    for (const auto& c : cases) EXPECT_NEAR(kv::NiceNumber(c.a, c.b), c.expected, 1e-9) << c.name;
}

// At these magnitudes only finiteness is checked, not which round number comes back.
TEST(NiceNumber, TinyAndHugeIntervalsStayFinite) {
    EXPECT_TRUE(std::isfinite(kv::NiceNumber(1e-25, 2e-25)));
    EXPECT_TRUE(std::isfinite(kv::NiceNumber(1e25, 3e25)));
    // the step of automatic levels for 0..100 is 10 up to rounding
    EXPECT_NEAR(kv::NiceNumber(100.0 / 15, 100.0 / 9), 10.0, 1e-9);
}

// A divisor of magnitude 1e-12 or less gives 0 instead of a huge quotient, whatever its sign,
// while 2e-12 already divides normally: 1 / 2e-12 = 5e11.
TEST(SafeDiv, TreatsTinyDivisorsAsZeroResults) {
    EXPECT_EQ(kv::safeDiv(1.0, 0.0), 0.0);
    EXPECT_EQ(kv::safeDiv(1.0, 1e-12), 0.0);
    EXPECT_EQ(kv::safeDiv(1.0, -1e-13), 0.0);
    EXPECT_DOUBLE_EQ(kv::safeDiv(1.0, 2e-12), 5e11);
    EXPECT_DOUBLE_EQ(kv::safeDiv(-6.0, 3.0), -2.0);
}

// Red takes the lowest byte, then green, then blue, and each argument keeps only its low byte: -1
// becomes 0xFF and 0x1FF becomes 0xFF, so (-1, 0x1FF, 2) packs to 0x02FFFF.
TEST(Color, PacksLowBytesRedFirst) {
    EXPECT_EQ(kv::packColor(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(kv::packColor(0, 0, 255), 0xFF0000u);
    EXPECT_EQ(kv::packColor(256, 0, 0), 0u);           // only the low byte counts
    EXPECT_EQ(kv::packColor(-1, 0x1FF, 2), 0x02FFFFu);
    int r = -1, g = -1, b = -1;
    kv::unpackColor(kv::packColor(1, 2, 3), &r, &g, &b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
}

// Counts live instances and records the id of the last one destroyed, so the test can see that
// GTArray deletes what it holds and in what order.
struct Tracked {
    static inline int alive = 0;
    static inline int lastDeleted = -1;
    int id;
    explicit Tracked(int i) : id(i) { ++alive; }
    ~Tracked() {
        --alive;
        lastDeleted = id;
    }
};

TEST(GTArray, OwnsItsObjectsAndDeletesLastToFirst) {
    {
        // Starting at 2 and growing by 2, five adds leave capacity 6. detach removes an entry
        // without deleting it, so the caller deletes it. Indexes outside 0..count-1 return
        // nullptr.
        kv::GTArray<Tracked> a(2);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(a.add(new Tracked(i)));
        EXPECT_EQ(a.count(), 5);
        EXPECT_EQ(a.capacity(), 6);
        Tracked* t = a.detach(1);
        EXPECT_EQ(a.count(), 4);
        EXPECT_EQ(a[1]->id, 2);  // order of the rest kept
        delete t;
        a.replace(0, new Tracked(10));
        EXPECT_EQ(a[0]->id, 10);
        EXPECT_EQ(a.indexOf(a[3]), 3);
        EXPECT_EQ(a[4], nullptr);
        EXPECT_EQ(a[-1], nullptr);
    }
    EXPECT_EQ(Tracked::alive, 0);
    // Entry 0 holds id 10 after the replace, so seeing 10 as the last deletion shows destruction
    // runs from the last entry to the first.
    EXPECT_EQ(Tracked::lastDeleted, 10);  // the first entry goes last
}

// The step of 300 is both the first capacity and the growth, so the 301st add takes capacity to
// 600.
TEST(GTArrayConstant, GrowsByItsStep) {
    kv::GTArrayConstant<double> a(300);
    for (int i = 0; i < 301; ++i) ASSERT_TRUE(a.add(i));
    EXPECT_EQ(a.count(), 301);
    EXPECT_EQ(a.capacity(), 600);
    EXPECT_EQ(a[300], 300.0);
    a.clear();
    EXPECT_EQ(a.count(), 0);
}

}  // namespace
