// Grid text file: the layout rules, blank nodes, refusals and resource bounds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "field/grid_file.h"
#include "temp_dir.h"

namespace {

using kv::GridArrays;
using kv::LoadResult;
using namespace std::string_literals;
constexpr double B = kv::FieldGrid::kBlankValue;

struct GridCase {
    const char* name;
    std::string text;
    int nx, ny;
    std::vector<double> x, y;
    std::vector<double> values;  // row order, row 0 first; B for a blank node
};

TEST(GridFile, ReadsTheLayout) {
    const std::string longLine = "5" + std::string(10238, ' ') + "7\n";  // 10240 characters
    const GridCase cases[] = {
        {"plain 3 x 2: top row first", "3\n0 1 2\n2\n10 20\n1\n2\n3\n4\n5\n6\n", 3, 2,
         {0, 1, 2}, {10, 20}, {4, 5, 6, 1, 2, 3}},
        {"2 x 2: a b over c d", "2\n0 1\n2\n0 1\na\nb\nc\nd\n", 2, 2, {0, 1}, {0, 1},
         {B, B, B, B}},
        {"top row first with numbers", "2\n0 1\n2\n0 1\n1\n2\n3\n4\n", 2, 2, {0, 1}, {0, 1},
         {3, 4, 1, 2}},
        {"coordinates spread and mixed with words", "3\nx: 0, 1; 2\n1\ny =\n\n 5\n7\n8\n9\n", 3,
         1, {0, 1, 2}, {5}, {7, 8, 9}},
        {"one coordinate per line, extras ignored", "3\n0\n1\n2 99\n1\n4\n1\n2\n3\n", 3, 1,
         {0, 1, 2}, {4}, {1, 2, 3}},
        {"count 3.9 means 3, rest of the line ignored", "3.9 columns\n0 1 2\n1.2\n0\n1\n2\n3\n",
         3, 1, {0, 1, 2}, {0}, {1, 2, 3}},
        {"n/a, empty and blank lines are holes", "4\n0 1 2 3\n1\n0\nn/a\n\n   \n5\n", 4, 1,
         {0, 1, 2, 3}, {0}, {B, B, B, 5}},
        {"only the first token counts", "2\n0 1\n1\n0\n1.5 2.5\n3;4\n", 2, 1, {0, 1}, {0},
         {1.5, 3}},
        {"a quoted 1,5 reads as 15", "2\n0 1\n1\n0\n\"1,5\"\n1,5\n", 2, 1, {0, 1}, {0}, {15, 1}},
        {"CRLF line ends", "2\r\n0 1\r\n1\r\n7\r\n1\r\n2\r\n", 2, 1, {0, 1}, {7}, {1, 2}},
        {"lines after the last node are ignored", "1\n0\n1\n0\n4\n5\n6\n", 1, 1, {0}, {0}, {4}},
        {"no newline at the end", "1\n0\n1\n0\n4", 1, 1, {0}, {0}, {4}},
        {"file ends early: the rest are holes", "2\n0 1\n2\n0 1\n1\n2\n3\n", 2, 2, {0, 1},
         {0, 1}, {3, B, 1, 2}},
        {"no value lines at all", "2\n0 1\n1\n0\n", 2, 1, {0, 1}, {0}, {B, B}},
        {"a long line arrives in pieces", "2\n0 1\n1\n0\n" + longLine, 2, 1, {0, 1}, {0},
         {5, 7}},
        {"numbers cut at a piece boundary", "3\n" + std::string(10237, ' ') + "123 4\n1\n0\n1\n2\n3\n",
         3, 1, {12, 3, 4}, {0}, {1, 2, 3}},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.grd", c.text);
        GridArrays a;
        ASSERT_EQ(kv::readGridFile(path.c_str(), &a), LoadResult::Ok) << c.name;
        EXPECT_EQ(a.nx, c.nx) << c.name;
        EXPECT_EQ(a.ny, c.ny) << c.name;
        EXPECT_EQ(a.x, c.x) << c.name;
        EXPECT_EQ(a.y, c.y) << c.name;
        ASSERT_EQ(c.values.size(), size_t(c.nx) * c.ny) << c.name;
        for (size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_EQ(a.values[k], c.values[k]) << c.name << " node " << k;
            EXPECT_EQ(a.mask[k], c.values[k] == B ? 0 : 1) << c.name << " node " << k;
        }
    }
}

struct NoGridCase {
    const char* name;
    std::string text;
};

TEST(GridFile, EndsWithoutAGrid) {
    const NoGridCase cases[] = {
        {"empty file", ""},
        {"first token not a number", "columns 3\n0 1 2\n"},
        {"empty first line", "\n3\n0 1 2\n"},
        {"zero columns", "0\n"},
        {"count truncates to zero", "0.9\n0\n"},
        {"negative count", "-3\n0 1 2\n"},
        {"count beyond int", "1e10\n0\n"},
        {"infinite count", "1e999\n0\n"},
        {"too few x", "3\n0 1\n"},
        {"no row count", "2\n0 1\n"},
        {"row count not a number", "2\n0 1\nrows\n0\n"},
        {"zero rows", "2\n0 1\n0\n"},
        {"too few y", "2\n0 1\n3\n0 1\n"},
        {"non-finite coordinate", "2\n0 1e999\n1\n0\n1\n2\n"},
        {"huge column count, two coordinates", "2000000000\n0 1\n"},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.grd", c.text);
        std::unique_ptr<kv::FieldGrid> grid;
        EXPECT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::NoGrid) << c.name;
        EXPECT_FALSE(grid) << c.name;
    }
}

TEST(GridFile, NodeCountBeyondTheLimitIsRefusedBeforeTheValues) {
    std::string text = "10000\n";
    for (int i = 0; i < 10000; ++i) text += std::to_string(i) + "\n";
    text += "10000\n0\n1\n";
    kvtest::TempDir dir;
    const std::string path = dir.write("big.grd", text);
    GridArrays a;
    EXPECT_EQ(kv::readGridFile(path.c_str(), &a), LoadResult::NoGrid);
    EXPECT_NE(std::string(kv::lastError()).find("limit"), std::string::npos) << kv::lastError();
    EXPECT_FALSE(a.values);
}

TEST(GridFile, CannotOpen) {
    kvtest::TempDir dir;
    GridArrays a;
    EXPECT_EQ(kv::readGridFile(nullptr, &a), LoadResult::CannotOpen);
    EXPECT_EQ(kv::readGridFile((dir.path() + "/missing.grd").c_str(), &a), LoadResult::CannotOpen);
    EXPECT_EQ(kv::readGridFile(dir.path().c_str(), &a), LoadResult::CannotOpen);  // a directory
}

TEST(GridFile, FailedLoadKeepsTheCallersGrid) {
    kvtest::TempDir dir;
    const std::string good = dir.write("good.grd", "2\n0 1\n1\n5\n1\n3\n");
    const std::string bad = dir.write("bad.grd", "2\n0\n");
    std::unique_ptr<kv::FieldGrid> grid;
    ASSERT_EQ(kv::loadGridFile(good.c_str(), &grid), LoadResult::Ok);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Size().nx, 2);
    EXPECT_EQ(grid->Size().ny, 1);
    EXPECT_EQ(grid->ValueRange().min, 1);
    EXPECT_EQ(grid->ValueRange().max, 3);
    const kv::FieldGrid* old = grid.get();
    EXPECT_EQ(kv::loadGridFile(bad.c_str(), &grid), LoadResult::NoGrid);
    EXPECT_EQ(kv::loadGridFile((dir.path() + "/missing").c_str(), &grid), LoadResult::CannotOpen);
    EXPECT_EQ(grid.get(), old);
}

// A count line may claim millions of columns; only the numbers actually present may be
// stored. 20 million columns would take 160 MB if the count drove the allocation.
TEST(GridFile, ClaimedCountsDoNotDriveAllocations) {
    kvtest::TempDir dir;
    const std::string path = dir.write("huge.grd", "20000000\n0 1\n");
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    GridArrays a;
    EXPECT_EQ(kv::readGridFile(path.c_str(), &a), LoadResult::NoGrid);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
    EXPECT_TRUE(a.x.empty());
}

}  // namespace
