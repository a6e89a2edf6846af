// Grid, points and colour scale through the exports on a view without a window: the colour
// calls act on the grid's own scale until the window makes the view's colour bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"

namespace {

// Builds a path under gtest's temporary folder and appends the process id, so test processes
// running at the same time never share a file. The ofstream is a temporary, so it writes the text
// and closes at the end of its statement, before the path is returned.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name + std::to_string(getpid());
    std::ofstream(path) << text;
    return path;
}

class DataTest : public ::testing::Test {
protected:
    // Each test starts on a new view without a window. The exports that follow act on it as the
    // current view, so grid and colour state set by one test is not what the next one reads.
    void SetUp() override { ASSERT_GE(KvCreateObject(), 0); }
};

TEST_F(DataTest, QueriesAndColourCallsRefuseWithoutAGrid) {
    // The out-arguments are preset to 7, so the sums of 14 below prove that the refused queries
    // wrote neither of them.
    int nx = 7, ny = 7;
    double lo = 7, hi = 7;
    EXPECT_EQ(KvGridGetSize(&nx, &ny), -1);
    EXPECT_EQ(KvGridGetMinMaxValues(&lo, &hi), -1);
    EXPECT_EQ(nx + ny, 14);
    EXPECT_EQ(lo + hi, 14);
    // With no grid there is no colour scale either, so both the count read and a colour setter
    // return -1 instead of a count.
    EXPECT_EQ(KvColorBarGetColorsCount(), -1);
    EXPECT_EQ(KvColorBarSetMinColor(1, 2, 3), -1);
}

TEST_F(DataTest, ALoadedGridReadsBackWithItsAutomaticLevels) {
    // 0..100 over a 3 x 2 grid: the automatic levels start at 0 and step by 10.
    const std::string path = writeFile("kv_data_grid", "3\n0 1 2\n2\n10 20\n0\n50\n100\n25\nn/a\n75\n");
    // The file gives 3 x coordinates, then 2 y coordinates, then six node values, one of which is
    // n/a. The range read back below, 0..100, comes from the five numeric values.
    ASSERT_EQ(KvLoadGrid(path.c_str()), 0);
    int nx = 0, ny = 0;
    ASSERT_EQ(KvGridGetSize(&nx, &ny), 0);
    EXPECT_EQ(nx, 3);
    EXPECT_EQ(ny, 2);
    double lo = 0, hi = 0;
    ASSERT_EQ(KvGridGetMinMaxValues(&lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    int c0, c1, r0, r1;
    // The index window starts out as the whole grid, with both ends inclusive: columns 0..nx-1
    // (0..2 here) and rows 0..ny-1 (0..1).
    ASSERT_EQ(KvGridGetSlices(&c0, &c1, &r0, &r1), 0);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(c1, 2);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r1, 1);
    const int bands = KvColorBarGetColorsCount();
    EXPECT_GE(bands, 10);
    EXPECT_LE(bands, 11);  // ten steps, and a narrow closing band when the sum falls short
    // If an ASSERT above fails, the test returns before this line and the temporary file is left
    // behind.
    std::remove(path.c_str());
}

TEST_F(DataTest, DrawableCellsAreTheCellsWithThreeValidNodes) {
    // Preset to -7 so the refusal before any grid is loaded can be seen to leave the out-argument
    // alone.
    int cells = -7;
    EXPECT_EQ(KvGridGetDrawableCells(&cells), -1) << "no grid yet";
    EXPECT_EQ(cells, -7);
    // The arrays are sized for the largest case, 4 x 3. Smaller cases pass the same arrays with
    // smaller counts.
    double x[] = {0, 1, 2, 3}, y[] = {0, 1, 2};
    double z[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The mask is row-major with nx entries per row; 1 marks a valid node. In the one-blank case,
    // index 5 is row 1, column 1. It touches four cells, and each of them keeps three valid
    // corners, so the count stays at (4-1)*(3-1) = 6.
    struct Case {
        const char* name;
        int nx, ny;
        std::vector<int> mask;  // empty: every node valid
        int expected;
    } cases[] = {
        {"every node valid", 4, 3, {}, 6},
        {"one row", 4, 1, {}, 0},
        {"one column", 1, 3, {}, 0},
        {"one blank node leaves its cells a triangle each", 4, 3, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, 6},
        {"two blanks in a cell", 2, 2, {1, 0, 0, 1}, 0},
        {"checkerboard of blanks", 4, 3, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0}, 0},
        {"valid nodes on one row only", 4, 3, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, 0},
        {"one corner cell", 4, 3, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        std::vector<int> mask = c.mask;
        // c is const, so the mask is copied to get a writable pointer. Each case replaces the
        // previous grid, so the cases do not depend on one another.
        ASSERT_EQ(KvSetGrid(c.nx, c.ny, x, y, z, mask.empty() ? nullptr : mask.data()), 0) << c.name;
        ASSERT_EQ(KvGridGetDrawableCells(&cells), 0) << c.name;
        EXPECT_EQ(cells, c.expected) << c.name;
    }
    // A null out-argument is refused even though a grid is loaded by now.
    EXPECT_EQ(KvGridGetDrawableCells(nullptr), -1);
}

TEST_F(DataTest, FailedLoadsKeepTheOldGrid) {
    double x[] = {0, 1}, y[] = {0, 1}, z[] = {1, 2, 3, 4};
    // The 2 x 2 grid with values 1..4 is the one that every refused call below must leave in
    // place.
    ASSERT_EQ(KvSetGrid(2, 2, x, y, z, nullptr), 0);
    const std::string notAGrid = writeFile("kv_data_bad", "columns: none\n");
    const std::string empty = writeFile("kv_data_empty", "");
    const std::string passwd = writeFile("kv_data_passwd", "root:x:0:0:root:/root:/bin/bash\n");
    // The length of 16 is passed explicitly because the literal contains zero bytes, and the const
    // char* constructor would stop at the first of them.
    const std::string bmp = writeFile("kv_data_bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0", 16));
    // 1e400 is larger than the largest double, so reading it as a number overflows to infinity.
    const std::string hugeY = writeFile("kv_data_inf", "2\n0 1\n2\n0 1e400\n1\n2\n3\n4\n");
    struct Case {
        const char* name;
        int expected;
        // std::function lets calls with different arguments and captures share one table.
        std::function<int()> call;
    } cases[] = {
        {"null path", -1, [] { return KvLoadGrid(nullptr); }},
        {"missing file", -1, [] { return KvLoadGrid("/nonexistent/file.grd"); }},
        {"a directory", -1, [] { return KvLoadGrid("/tmp"); }},
        {"no grid in the file", -1, [&] { return KvLoadGrid(notAGrid.c_str()); }},
        {"empty file", -1, [&] { return KvLoadGrid(empty.c_str()); }},
        {"password file", -1, [&] { return KvLoadGrid(passwd.c_str()); }},
        {"BMP file", -1, [&] { return KvLoadGrid(bmp.c_str()); }},
        {"infinite y coordinate", -1, [&] { return KvLoadGrid(hugeY.c_str()); }},
        {"zero columns", -1, [&] { return KvSetGrid(0, 2, x, y, z, nullptr); }},
        {"negative rows", -1, [&] { return KvSetGrid(2, -1, x, y, z, nullptr); }},
        {"null x", -1, [&] { return KvSetGrid(2, 2, nullptr, y, z, nullptr); }},
        {"null y", -1, [&] { return KvSetGrid(2, 2, x, nullptr, z, nullptr); }},
        {"node count overflow", -1, [&] { return KvSetGrid(2000000000, 2000000000, x, y, z, nullptr); }},
        {"values wider than a double", -1, [&] {
             // Both values are finite, but their difference, 2e308, is larger than the largest
             // double (about 1.8e308), so the span of values does not fit.
             double wide[] = {-1e308, 1e308, 0, 0};
             return KvSetGrid(2, 2, x, y, wide, nullptr);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_STRNE(KvGetLastError(), "") << c.name;
        int nx = 0, ny = 0;
        // ASSERT stops at the first case that lost the old grid, because every check after it
        // would read the wrong data.
        ASSERT_EQ(KvGridGetSize(&nx, &ny), 0) << c.name;
        EXPECT_EQ(nx, 2) << c.name;
        double lo, hi;
        ASSERT_EQ(KvGridGetMinMaxValues(&lo, &hi), 0);
        // 4 is the largest of the original values 1..4.
        EXPECT_EQ(hi, 4) << c.name;
    }
    // Removes the five temporary files. If an ASSERT ended the test early, this line never runs.
    for (const std::string& path : {notAGrid, empty, passwd, bmp, hugeY}) std::remove(path.c_str());
}

TEST_F(DataTest, ColourCallsActOnTheGridScaleAndReadBack) {
    double x[] = {0, 1, 2}, y[] = {0, 1}, z[] = {0, 10, 20, 30, 40, 50};
    ASSERT_EQ(KvSetGrid(3, 2, x, y, z, nullptr), 0);
    ASSERT_EQ(KvColorBarSetColorsCount(20), 0);
    EXPECT_EQ(KvColorBarGetColorsCount(), 20);
    // The accepted count range is 1..1255, so 0, a negative count and 1256 are all refused.
    for (int refused : {0, -3, 1256}) EXPECT_EQ(KvColorBarSetColorsCount(refused), -1) << refused;
    EXPECT_EQ(KvColorBarSetColorsCount(5000), 0);  // ignored, as it always was
    // The count stays at 20 after the 5000 call.
    EXPECT_EQ(KvColorBarGetColorsCount(), 20);

    // With 20 bands, the minimum colour lands on band 0 and the maximum colour on band 19, the
    // last one.
    ASSERT_EQ(KvColorBarSetMinColor(10, 20, 30), 0);
    ASSERT_EQ(KvColorBarSetMaxColor(200, 100, 0), 0);
    int r, g, b;
    ASSERT_EQ(KvColorBarGetColor(0, &r, &g, &b), 0);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 30);
    ASSERT_EQ(KvColorBarGetColor(19, &r, &g, &b), 0);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    // r is preset to -7 to show that a refused colour read writes nothing.
    r = -7;
    EXPECT_EQ(KvColorBarGetColor(1256, &r, &g, &b), -1);
    EXPECT_EQ(KvColorBarGetColor(-1, &r, &g, &b), -1);
    EXPECT_EQ(r, -7);
    ASSERT_EQ(KvColorBarGetMinColor(&r, &g, &b), 0);
    EXPECT_EQ(g, 20);

    // A first argument of 1 fixes the range at -5..60 instead of the data's 0..50, and the getter
    // reports that flag back.
    ASSERT_EQ(KvColorBarSetMinMax(1, -5, 60), 0);
    int fixed = 0;
    double lo = 0, hi = 0;
    ASSERT_EQ(KvColorBarGetMinMax(&fixed, &lo, &hi), 0);
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 60);
    ASSERT_EQ(KvColorBarSetDecimalPlaces(3), 0);
    int places = 0;
    ASSERT_EQ(KvColorBarGetDecimalPlaces(&places), 0);
    EXPECT_EQ(places, 3);
}

TEST_F(DataTest, LegendCallsNeedTheWindow) {
    double x[] = {0, 1}, y[] = {0, 1}, z[] = {1, 2, 3, 4};
    // A grid is loaded first, so each refusal below comes from the missing window and not from
    // missing data. flag stays 5, which shows the getter wrote nothing.
    ASSERT_EQ(KvSetGrid(2, 2, x, y, z, nullptr), 0);
    int flag = 5;
    KvLogFont font{};
    char title[8] = "";
    EXPECT_EQ(KvColorBarSetShow(0), -1);
    EXPECT_EQ(KvColorBarGetShow(&flag), -1);
    EXPECT_EQ(KvColorBarSetPosition(0), -1);
    EXPECT_EQ(KvColorBarSetFont(12, "Arial"), -1);
    EXPECT_EQ(KvColorBarGetLOGFONT(&font), -1);
    EXPECT_EQ(KvColorBarSetTitle("t"), -1);
    EXPECT_EQ(KvColorBarGetTitle(title), -1);
    EXPECT_EQ(KvColorBarSetCellColor(0, 1, 2, 3), -1);
    EXPECT_EQ(flag, 5);
}

TEST_F(DataTest, PointsLoadAppendAndSetReplaces) {
    const std::string path = writeFile("kv_data_points", "# header\n1.5, 2.5; 3.5\n1.5 2.5 abc\n1 2 3 4\n");
    ASSERT_EQ(KvLoadPoints(path.c_str()), 0);
    // Loading the same file twice appends. Each load adds two points of three values each, so the
    // list ends at 12.
    ASSERT_EQ(KvLoadPoints(path.c_str()), 0);
    // useCurrent gives direct access to the current view's points and pointsPath. Each use here is
    // released with dropUser before the next export call.
    kv::OpenGL3DOdivaView* v = kv::theApp().useCurrent();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->points.count(), 4 * 3);
    EXPECT_STREQ(v->pointsPath, path.c_str());
    v->dropUser();
    const std::string noPoints = writeFile("kv_data_no_points", "x y z\n1 2\n");
    // A file with no usable point line is refused, and the earlier points and their path are kept.
    EXPECT_EQ(KvLoadPoints(noPoints.c_str()), -1);
    EXPECT_NE(std::string(KvGetLastError()).find("no point line"), std::string::npos) << KvGetLastError();
    v = kv::theApp().useCurrent();
    EXPECT_EQ(v->points.count(), 4 * 3) << "the list stays";
    EXPECT_STREQ(v->pointsPath, path.c_str()) << "and so does the path it came from";
    v->dropUser();
    std::remove(noPoints.c_str());
    EXPECT_EQ(KvLoadPoints("/nonexistent.pts"), -1);
    EXPECT_EQ(KvLoadPoints(nullptr), -1);
    // A 600-byte path is refused as too long.
    EXPECT_EQ(KvLoadPoints(std::string(600, 'a').c_str()), -1);
    double x[] = {1, 2}, y[] = {3, 4}, z[] = {5, 6};
    EXPECT_EQ(KvSetPoints(2, x, y, nullptr), -1);
    // A missing z array is refused. A successful KvSetPoints replaces the list rather than
    // appending to it: two points make 6 values, not 18.
    EXPECT_EQ(KvSetPoints(2, x, y, z), 0);
    v = kv::theApp().useCurrent();
    EXPECT_EQ(v->points.count(), 6);
    v->dropUser();
    // A count of 0 with null arrays is accepted and empties the list.
    EXPECT_EQ(KvSetPoints(0, nullptr, nullptr, nullptr), 0);
    v = kv::theApp().useCurrent();
    EXPECT_EQ(v->points.count(), 0);
    v->dropUser();
    std::remove(path.c_str());
}

}  // namespace
