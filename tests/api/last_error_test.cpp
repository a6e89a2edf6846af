// KvGetLastError: each refusal leaves a reason naming what was wrong, a success clears it,
// reading it changes nothing, and every thread has its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "kvlib/kvlib.h"

namespace {

class LastErrorTest : public ::testing::Test {
protected:
    // Each test starts on a new view with a 2 x 2 grid, so a refusal comes from the argument under
    // test and not from missing data.
    void SetUp() override {
        ASSERT_GE(KvCreateObject(), 0);
        ASSERT_EQ(KvSetGrid(2, 2, x_, y_, z_, nullptr), 0);
    }
    // Members rather than locals, so the lambdas that capture this can pass them after SetUp
    // returns.
    double x_[2] = {0, 1}, y_[2] = {0, 1}, z_[4] = {1, 2, 3, 4};
};

struct RefusalCase {
    const char* name;
    std::function<int()> call;
    // Matched as a substring, so the reason may carry more text around it.
    const char* reasonPart;  // the reason must contain this
};

// Each case runs right after a success, so the reason it leaves is its own.
template <size_t N>
void expectReasons(const RefusalCase (&cases)[N]) {
    for (const auto& c : cases) {
        // If the clearing call fails, the test stops, because the reason read next could not be
        // told apart from the earlier one.
        ASSERT_EQ(KvRotate(0, 0, 0), 0) << c.name;
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_NE(std::string(KvGetLastError()).find(c.reasonPart), std::string::npos)
            << c.name << ": \"" << KvGetLastError() << "\"";
    }
}

TEST_F(LastErrorTest, EachFamilySaysWhyItRefused) {
    const std::string dir = ::testing::TempDir();
    double d = 0;
    int i = 0;
    char longFace[40];
    // 39 characters and a terminator, longer than the face name accepts. properties_test shows 31
    // characters accepted and 32 refused.
    std::fill(std::begin(longFace), std::end(longFace), 'A');
    longFace[39] = '\0';
    // 600 bytes, longer than the paths the exports accept.
    const std::string longPath(600, 'p');
    const RefusalCase cases[] = {
        {"grid file missing", [] { return KvLoadGrid("/nonexistent/field.grd"); }, "No such file or directory"},
        {"grid file names a folder", [&] { return KvLoadGrid(dir.c_str()); }, "not a regular file"},
        {"grid path null", [] { return KvLoadGrid(nullptr); }, "path is null"},
        {"grid arrays too small a grid", [&] { return KvSetGrid(0, 2, x_, y_, z_, nullptr); }, "0 x 2"},
        {"grid x missing", [&] { return KvSetGrid(2, 2, nullptr, y_, z_, nullptr); }, "no x coordinates"},
        {"points file missing", [] { return KvLoadPoints("/nonexistent/p.pts"); }, "No such file or directory"},
        {"points path too long", [&] { return KvLoadPoints(longPath.c_str()); }, "too long"},
        {"points count negative", [&] { return KvSetPoints(-1, &d, &d, &d); }, "-1 points"},
        {"colour index", [&] { return KvColorBarGetColor(1300, &i, &i, &i); }, "colour index 1300 is outside 0..1255"},
        {"colour count", [] { return KvColorBarSetColorsCount(0); }, "colour count 0 is outside 1..1255"},
        {"decimal places", [] { return KvColorBarSetDecimalPlaces(99); }, "decimal places 99"},
        {"fixed range not finite", [] { return KvColorBarSetMinMax(1, 0, std::numeric_limits<double>::infinity()); }, "finite"},
        {"legend before the window", [] { return KvColorBarSetShow(1); }, "needs the window"},
        {"legend font face too long", [&] { return KvColorBarSetFont(12, longFace); }, "face name"},
        {"title line", [] { return KvTitleSetText(3, "t"); }, "title line 3 is outside 0..2"},
        {"title line without text", [] {
             char buffer[8];
             return KvTitleGetText(2, buffer);
         }, "title line 2 has no text"},
        {"box axis", [] { return KvBoxSetCount(5, 4); }, "axis 5 is outside 0..2"},
        {"points array missing", [&] { return KvSetPoints(2, &d, nullptr, &d); }, "an array is missing"},
        {"title font face too long", [&] { return KvTitleSetFont(1, 12, longFace); }, "face name"},
        {"title line without a font", [&] {
             KvLogFont font;
             return KvTitleGetLOGFONT(1, &font);
         }, "title line 1 has no font of its own"},
        {"navigation null out-argument", [&] { return KvGetRotate(&d, nullptr, &d); }, "null"},
        {"appearance null out-argument", [&] { return KvGetBackgroundColor(&i, nullptr, &i); }, "null"},
        {"grid query null out-argument", [&] { return KvGridGetSize(nullptr, &i); }, "null"},
        {"index window null out-argument", [&] { return KvGridGetSlices(&i, &i, nullptr, &i); }, "null"},
        {"contour lines null out-argument", [&] { return KvGetContours(&d, &i, &i, nullptr); }, "null"},
        {"point lines null out-argument", [&] { return KvPointsGetLines(nullptr, &i, &i, &i); }, "null"},
        {"base picture null out-argument", [] { return KvBaseImageGetOffset(nullptr); }, "null"},
        {"window before it exists", [] { return KvHideWindow(); }, "has no window"},
        {"activate before the window", [] { return KvActivateWindow(); }, "has no window"},
        {"window position before the window", [&] { return KvGetWindowPosition(&i, &i, &i, &i); }, "has no window"},
        {"image path null", [] { return KvImageSave(nullptr); }, "image path is null"},
        {"image path too long", [&] { return KvImageSave(longPath.c_str()); }, "longer than"},
    };
    expectReasons(cases);
}

TEST_F(LastErrorTest, AViewWithoutDataSaysWhatIsMissing) {
    // Makes a second view current. Unlike the view filled in SetUp, it has no grid.
    ASSERT_GE(KvCreateObject(), 0);  // current from here on, without a grid
    int a = 0, b = 0;
    double lo = 0, hi = 0;
    const RefusalCase cases[] = {
        {"grid size", [&] { return KvGridGetSize(&a, &b); }, "the view has no grid"},
        {"value range", [&] { return KvGridGetMinMaxValues(&lo, &hi); }, "the view has no grid"},
        {"colour count", [] { return KvColorBarSetColorsCount(12); }, "no colour scale"},
        {"colour count read", [] { return KvColorBarGetColorsCount(); }, "no colour scale"},
    };
    expectReasons(cases);
}

TEST_F(LastErrorTest, ASuccessOfAnyKindLeavesItEmpty) {
    int nx = 0, ny = 0, r = 0, g = 0, b = 0;
    // Covers each kind of success: plain 0, a count, an id, and a close that keeps a view without
    // a window. Each clears the reason even when the result is not 0.
    const std::function<int()> successes[] = {
        [] { return KvRotate(10, 0, 0); },
        [&] { return KvGridGetSize(&nx, &ny); },
        [] { return KvColorBarGetColorsCount(); },  // a count, not 0
        [&] { return KvColorBarGetColor(3, &r, &g, &b); },
        [] { return KvCreateObject(); },             // an id
        [] { return KvClose(); },                    // a view without a window stays
    };
    for (const auto& call : successes) {
        // Box axis 9 is outside 0..2, which sets a known reason before each success.
        ASSERT_EQ(KvBoxSetCount(9, 1), -1);
        ASSERT_STRNE(KvGetLastError(), "");
        EXPECT_GE(call(), 0);
        EXPECT_STREQ(KvGetLastError(), "");
    }
}

TEST_F(LastErrorTest, ReadingItOrResolvingItKeepsTheReason) {
    ASSERT_EQ(KvTitleSetText(7, "x"), -1);
    const std::string reason = KvGetLastError();
    using GetLastError = const char* (*)(void);
    auto viaProc = reinterpret_cast<GetLastError>(KvGetProcAddress("KvGetLastError"));
    ASSERT_NE(viaProc, nullptr);
    // The decorated name ends in @0 because the function takes no arguments.
    EXPECT_EQ(KvGetProcAddress("_KvGetLastError@0"), reinterpret_cast<void*>(viaProc));
    EXPECT_EQ(KvGetProcAddress("NoSuchExport"), nullptr);
    // Neither reading the reason nor looking up a name clears it, not even a lookup that fails.
    EXPECT_EQ(viaProc(), reason);
    EXPECT_EQ(KvGetLastError(), reason);
}

TEST_F(LastErrorTest, EachThreadHasItsOwn) {
    // The main thread's reason, from axis 4, must still be there after both threads have run.
    ASSERT_EQ(KvBoxSetCount(4, 1), -1);
    std::string first, second, secondAfterSuccess;
    std::thread a([&] {
        KvTitleSetText(5, "x");
        first = KvGetLastError();
    });
    std::thread b([&] {
        // A thread that has made no calls yet starts with an empty reason, whatever the main
        // thread left.
        second = KvGetLastError();  // nothing called on this thread yet
        KvRotate(1, 2, 3);
        secondAfterSuccess = KvGetLastError();
    });
    a.join();
    b.join();
    EXPECT_NE(first.find("title line 5"), std::string::npos) << first;
    EXPECT_EQ(second, "");
    EXPECT_EQ(secondAfterSuccess, "");
    EXPECT_NE(std::string(KvGetLastError()).find("axis 4"), std::string::npos) << KvGetLastError();
}

}  // namespace
