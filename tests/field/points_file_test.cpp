// Points file and point list setter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/points_file.h"
#include "temp_dir.h"

namespace {

std::vector<double> contents(const kv::DoubleArray& a) {
    return std::vector<double>(a.data(), a.data() + a.count());
}

struct PointsCase {
    const char* name;
    std::string text;
    std::vector<double> points;
};

TEST(PointsFile, ReadsPointLinesAndSkipsTheRest) {
    const std::string longLine = "1 2 3" + std::string(1100, ' ') + "4 5 6\n";
    const PointsCase cases[] = {
        {"mixed separators", "1.5, 2.5; 3.5\n", {1.5, 2.5, 3.5}},
        {"third token not a number", "1.5 2.5 abc\n", {}},
        {"fourth token ignored", "1 2 3 4\n", {1, 2, 3}},
        {"header, comment and empty lines", "x y z\n# points\n\n7 8 9\n", {7, 8, 9}},
        {"two numbers only", "1 2\n", {}},
        {"no comma removal: 1,5 is two tokens", "1,5 2 3\n", {1, 5, 2}},
        {"quoted numbers", "\"1\" 2 3\n", {1, 2, 3}},
        {"tabs and CRLF", "1\t2\t3\r\n4 5 6\r\n", {1, 2, 3, 4, 5, 6}},
        {"empty field breaks the point", "1,,2,3\n", {}},
        {"no newline at the end", "1 2 3", {1, 2, 3}},
        {"a long line arrives in pieces", longLine, {1, 2, 3, 4, 5, 6}},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.pts", c.text);
        kv::DoubleArray points;
        ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points)) << c.name;
        EXPECT_EQ(contents(points), c.points) << c.name;
        EXPECT_EQ(points.growBy(), kv::kPointsGrowBy) << c.name;
    }
}

TEST(PointsFile, LoadingAppends) {
    kvtest::TempDir dir;
    const std::string path = dir.write("p.pts", "1 2 3\n4 5 6\n");
    kv::DoubleArray points;
    ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points));
    ASSERT_TRUE(kv::loadPointsFile(path.c_str(), &points));
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
}

TEST(PointsFile, UnopenableFileLeavesTheList) {
    kvtest::TempDir dir;
    kv::DoubleArray points;
    const double p[] = {1, 2, 3};
    ASSERT_TRUE(kv::setPoints(&points, 1, p, p + 1, p + 2));
    EXPECT_FALSE(kv::loadPointsFile(nullptr, &points));
    EXPECT_FALSE(kv::loadPointsFile((dir.path() + "/missing.pts").c_str(), &points));
    EXPECT_FALSE(kv::loadPointsFile(dir.path().c_str(), &points));
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3}));
}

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
    EXPECT_FALSE(kv::setPoints(&points, 1 << 30, x, y, z));  // 3 * count overflows int
    EXPECT_EQ(contents(points), (std::vector<double>{1, 2, 3}));
}

TEST(PathFits, LeavesRoomForTheTerminator) {
    EXPECT_FALSE(kv::pathFits(nullptr));
    EXPECT_TRUE(kv::pathFits(""));
    EXPECT_TRUE(kv::pathFits(std::string(511, 'a').c_str()));
    EXPECT_FALSE(kv::pathFits(std::string(512, 'a').c_str()));
    EXPECT_FALSE(kv::pathFits(std::string(100000, 'a').c_str()));
}

}  // namespace
