// Points file and point list setter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "field/line_reader.h"
#include "field/points_file.h"
#include "temp_dir.h"

namespace {

// Copies the count() doubles the array holds into a vector, so whole lists compare with one
// EXPECT_EQ.
std::vector<double> contents(const kv::DoubleArray& a) {
    return std::vector<double>(a.data(), a.data() + a.count());
}

// points is flat: the x, y and z of each point, in file order.
struct PointsCase {
    const char* name;
    std::string text;
    std::vector<double> points;
};

TEST(PointsFile, ReadsPointLinesAndSkipsTheRest) {
    // A line gives a point only when its first three tokens are numbers; later tokens are ignored.
    // In the long line's rest case, 9, 9 and the 4 after 1100 spaces make one point, and 5 6 must
    // not start a point of its own. longNumber puts 456 at characters 1023 to 1025, so a split
    // there would give a point 56 7 8 that the expected list lacks.
    const std::string longLine = "1 2 3" + std::string(1100, ' ') + "4 5 6\n";
    // An empty field (1,,2,3) leaves the second token empty, so that line gives no point. Commas
    // here only separate tokens: 1,5 gives 1 and 5.
    const std::string longNumber = "1 2 3" + std::string(1017, ' ') + "456 7 8\n";  // across 1023
    const PointsCase cases[] = {
        {"mixed separators", "1.5, 2.5; 3.5\n", {1.5, 2.5, 3.5}},
        {"third token not a number", "1.5 2.5 abc\n9 9 9\n", {9, 9, 9}},
        {"fourth token ignored", "1 2 3 4\n", {1, 2, 3}},
        {"header, comment and empty lines", "x y z\n# points\n\n7 8 9\n", {7, 8, 9}},
        {"two numbers only", "1 2\n9 9 9\n", {9, 9, 9}},
        {"no comma removal: 1,5 is two tokens", "1,5 2 3\n", {1, 5, 2}},
        {"quoted numbers", "\"1\" 2 3\n", {1, 2, 3}},
        {"tabs and CRLF", "1\t2\t3\r\n4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
        {"empty field breaks the point", "1,,2,3\n9 9 9\n", {9, 9, 9}},
        {"no newline at the end", "1 2 3", {1, 2, 3}},
        {"a long line is one line", longLine, {1, 2, 3}},
        {"a long line's rest is no line of its own", "9 9" + std::string(1100, ' ') + "4 5 6\n1 2 3\n",
         {9, 9, 4, 1, 2, 3}},
        {"a number past 1023 characters stays whole", "5 6 7\n" + longNumber, {5, 6, 7, 1, 2, 3}},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.pts", c.text);
        kv::DoubleArray points;
        ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points)) << c.name;
        EXPECT_EQ(contents(points), c.points) << c.name;
        // Each load leaves the array's growth step at kPointsGrowBy.
        EXPECT_EQ(points.growBy(), kv::kPointsGrowBy) << c.name;
    }
}

// The second load of the same file appends its two points after the first two.
TEST(PointsFile, LoadingAppends) {
    kvtest::TempDir dir;
    const std::string path = dir.write("p.pts", "1 2 3\n4 5 6\n");
    kv::DoubleArray points;
    ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points));
    ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points));
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
}

// Files that give no point are refused with a reason, and the list keeps what it held: a
// file that fails after some point lines adds none of them.
TEST(PointsFile, FileWithoutPointsLeavesTheList) {
    // An empty path stands for a null pointer in the call below. Each case first sets one point
    // through setPoints. The huge-line case reads 4 5 6 before the over-long line, and that point
    // must not be added.
    kvtest::TempDir dir;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"null path", ""},
        {"missing file", dir.path() + "/missing.pts"},
        {"directory", dir.path()},
        {"empty file", dir.write("empty.pts", "")},
        {"no point line", dir.write("words.pts", "x y z\n1 2\nroot:x:0:0\n")},
        {"BMP header", dir.write("picture.bmp", std::string("BM6\x03\0\0\0\0\0\0\x36\0\0\0", 14))},
        {"a line beyond the limit after a point",
         dir.write("huge.pts", "4 5 6\n" + std::string(kv::kMaxLineLength + 1, '7') + "\n")},
    };
    for (const auto& c : cases) {
        kv::DoubleArray points;
        const double p[] = {1, 2, 3};
        ASSERT_TRUE(kv::setPoints(&points, 1, p, p + 1, p + 2));
        kv::clearLastError();
        EXPECT_FALSE(kv::loadPointsFile(c.path.empty() ? nullptr : c.path.c_str(), &points)) << c.name;
        EXPECT_STRNE(kv::lastError(), "") << c.name;
        EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3})) << c.name;
    }
}

// setPoints interleaves three separate arrays: x 1, 4, y 2, 5 and z 3, 6 give 1, 2, 3, 4, 5, 6.
// The repeated call replaces rather than appends, and a count of 0 with null arrays empties the
// list.
TEST(SetPoints, ReplacesTheList) {
    const double x[] = {1, 4}, y[] = {2, 5}, z[] = {3, 6};
    kv::DoubleArray points;
    ASSERT_TRUE(kv::setPoints(&points, 2, x, y, z));
    ASSERT_TRUE(kv::setPoints(&points, 2, x, y, z));
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(points.growBy(), kv::kPointsGrowBy);
    ASSERT_TRUE(kv::setPoints(&points, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(points.count(), 0);
}

TEST(SetPoints, RefusesMissingArraysAndBadCounts) {
    const double x[] = {1}, y[] = {2}, z[] = {3};
    kv::DoubleArray points;
    ASSERT_TRUE(kv::setPoints(&points, 1, x, y, z));
    EXPECT_FALSE(kv::setPoints(&points, 1, nullptr, y, z));
    EXPECT_FALSE(kv::setPoints(&points, 1, x, nullptr, z));
    EXPECT_FALSE(kv::setPoints(&points, 1, x, y, nullptr));
    EXPECT_FALSE(kv::setPoints(&points, -1, x, y, z));
    // 3 * 2^30 is 3221225472, above INT_MAX, 2147483647.
    EXPECT_FALSE(kv::setPoints(&points, 1 << 30, x, y, z));  // 3 * count overflows int
    // Every refusal leaves the point set before it.
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3}));
}

// The longest accepted path is 511 characters, 512 bytes with its terminator; a null path never
// fits.
TEST(PathFits, LeavesRoomForTheTerminator) {
    EXPECT_FALSE(kv::pathFits(nullptr));
    EXPECT_TRUE(kv::pathFits(""));
    EXPECT_TRUE(kv::pathFits(std::string(511, 'a').c_str()));
    EXPECT_FALSE(kv::pathFits(std::string(512, 'a').c_str()));
    EXPECT_FALSE(kv::pathFits(std::string(100000, 'a').c_str()));
}

}  // namespace
