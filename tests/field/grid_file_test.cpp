// Grid text file: the layout rules, blank nodes, long lines, refusals and resource bounds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/error.h"
#include "field/grid_file.h"
#include "field/line_reader.h"
#include "temp_dir.h"

namespace {

using kv::LoadResult;
using namespace std::string_literals;
// Expected values use B for a node the loader leaves blank; expectGrid then also requires that
// node's mask to be 0, and every other node's mask to be nonzero.
constexpr double B = kv::FieldGrid::kBlankValue;

// One file text and the grid it must load into: nx and ny count input nodes only, and values holds
// nx * ny entries.
struct GridCase {
    const char* name;
    std::string text;
    int nx, ny;
    std::vector<double> x, y;
    std::vector<double> values;  // row order, row 0 first; B for a blank node
};

// The input nodes of a grid (the padding ring left out), as the file gave them.
struct InputNodes {
    std::vector<double> x, y, values;
    std::vector<int> valid;
};
// The grid keeps one padding node on each side, so input coordinates start at offset 1 of x() and
// y(), and input nodes run over i in 1..nx and j in 1..ny. Values come out row by row, so entry k
// is node (k % nx + 1, k / nx + 1).
InputNodes inputNodes(const kv::FieldGrid& g) {
    InputNodes n;
    const kv::GridSize size = g.Size();
    n.x.assign(g.x() + 1, g.x() + 1 + size.nx);
    n.y.assign(g.y() + 1, g.y() + 1 + size.ny);
    for (int j = 1; j <= size.ny; ++j) {
        for (int i = 1; i <= size.nx; ++i) {
            n.values.push_back(g.values()[g.NodeIndex(i, j)]);
            n.valid.push_back(g.mask()[g.NodeIndex(i, j)] != 0);
        }
    }
    return n;
}

// The value count is asserted before the loop, so a grid of the wrong shape stops the case instead
// of indexing past either vector.
void expectGrid(const std::string& path, const GridCase& c) {
    std::unique_ptr<kv::FieldGrid> grid;
    ASSERT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::Ok) << c.name << ": " << kv::lastError();
    ASSERT_TRUE(grid) << c.name;
    EXPECT_EQ(grid->Size().nx, c.nx) << c.name;
    ASSERT_EQ(grid->Size().ny, c.ny) << c.name;
    const InputNodes n = inputNodes(*grid);
    EXPECT_EQ(n.x, c.x) << c.name;
    EXPECT_EQ(n.y, c.y) << c.name;
    ASSERT_EQ(c.values.size(), n.values.size()) << c.name;
    for (size_t k = 0; k < c.values.size(); ++k) {
        EXPECT_EQ(n.values[k], c.values[k]) << c.name << " node " << k;
        EXPECT_EQ(n.valid[k], c.values[k] == B ? 0 : 1) << c.name << " node " << k;
    }
}

// Counts are truncated (3.9 gives 3 columns, 1.2 gives 1 row) and words among coordinates are
// skipped. Only a value line's first token is used: a quoted "1,5" has its comma dropped and reads
// as 15, while an unquoted 1,5 is cut at the comma and reads as 1.
TEST(GridFile, ReadsTheLayout) {
    // 10241 characters, built by appending (g++ 12 at -O3 misreads a literal + string).
    const std::string longLine = std::string("5").append(10238, ' ').append("7\n");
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
        {"a long value line is one node", "2\n0 1\n1\n0\n" + longLine + "8\n", 2, 1, {0, 1}, {0},
         {5, 8}},
        {"a number across the old 10239-character piece", "3\n" + std::string(10237, ' ') + "123 4 5\n1\n0\n1\n2\n3\n",
         3, 1, {123, 4, 5}, {0}, {1, 2, 3}},
    };
    // One scratch file is rewritten for every case; write truncates it, so no case sees bytes of
    // the one before.
    kvtest::TempDir dir;
    for (const auto& c : cases) expectGrid(dir.write("case.grd", c.text), c);
}

struct NoGridCase {
    const char* name;
    std::string text;
};

// Each text must give NoGrid, leave the pointer empty and set a message. 0.9 truncates to 0
// columns, 1e10 and 1e999 exceed an int, and the two-billion column count comes with only two
// coordinates.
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
        {"non-finite x coordinate", "2\n0 1e999\n1\n0\n1\n2\n"},
        {"non-finite y coordinate", "2\n0 1\n2\n-1e400 0\n1\n2\n3\n4\n"},
        {"padding overflows", "2\n-1.7e308 1.7e308\n1\n0\n1\n2\n"},
        {"password file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n"},
        {"BMP header", "BM6\x03\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s},
        {"huge column count, two coordinates", "2000000000\n0 1\n"},
    };
    kvtest::TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.write("case.grd", c.text);
        std::unique_ptr<kv::FieldGrid> grid;
        // Clearing first makes the non-empty check below show that this load wrote the message,
        // not an earlier case.
        kv::clearLastError();
        EXPECT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::NoGrid) << c.name;
        EXPECT_FALSE(grid) << c.name;
        EXPECT_STRNE(kv::lastError(), "") << c.name;
    }
}

// 10000 columns by 10000 rows is 10^8 nodes. Only one value line follows, and a short file
// otherwise loads with holes, so NoGrid here comes from the node count, and the message must name
// the limit.
TEST(GridFile, NodeCountBeyondTheLimitIsRefusedBeforeTheValues) {
    std::string text = "10000\n";
    for (int i = 0; i < 10000; ++i) text += std::to_string(i) + "\n";
    text += "10000\n0\n1\n";
    kvtest::TempDir dir;
    const std::string path = dir.write("big.grd", text);
    std::unique_ptr<kv::FieldGrid> grid;
    EXPECT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::NoGrid);
    EXPECT_NE(std::string(kv::lastError()).find("limit"), std::string::npos) << kv::lastError();
}

// A null path, a missing file and a directory all give CannotOpen rather than NoGrid.
TEST(GridFile, CannotOpen) {
    kvtest::TempDir dir;
    std::unique_ptr<kv::FieldGrid> grid;
    EXPECT_EQ(kv::loadGridFile(nullptr, &grid), LoadResult::CannotOpen);
    EXPECT_EQ(kv::loadGridFile((dir.path() + "/missing.grd").c_str(), &grid), LoadResult::CannotOpen);
    EXPECT_EQ(kv::loadGridFile(dir.path().c_str(), &grid), LoadResult::CannotOpen);  // a directory
}

// The good file has 2 columns at x 0 and 1, one row at y 5, and values 1 and 3, hence the range 1
// to 3. The bad one gives one x for two columns. Neither it nor the missing path may replace or
// reset the held grid, which is checked by comparing the pointer.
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
    // ru_maxrss is the peak resident size, in kilobytes on Linux, so the bound is 64 MB. Being a
    // peak, it grows only where this load goes beyond what earlier tests already reached.
    kvtest::TempDir dir;
    const std::string path = dir.write("huge.grd", "20000000\n0 1\n");
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::unique_ptr<kv::FieldGrid> grid;
    EXPECT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::NoGrid);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
}

// One physical line is one line however long it is: a coordinate line of 40000 numbers of
// varied widths puts a number across every boundary a buffer could have (the 10239 characters
// of a fixed line read, the reader's chunk, its growth), and a value line as long keeps only
// its first token. Every coordinate must come back in place.
TEST(GridFile, LongLinesKeepEveryToken) {
    constexpr int nx = 40000;
    std::string text = std::to_string(nx) + "\n";
    std::vector<double> x;
    for (int i = 0; i < nx; ++i) {
        // i = 3 gives 3.75 + 3000 = 3003.75 and i = 0 gives 0, so the printed widths vary from
        // number to number.
        x.push_back(i * 1.25 + (i % 7) * 1000.0);  // 1 to 9 characters
        char number[32];
        // %.17g prints enough digits for the text to parse back to the same double, so the exact
        // comparison below is fair.
        std::snprintf(number, sizeof number, "%.17g", x.back());
        text += number;
        text += i % 5 == 4 ? ", " : " ";
    }
    text += "\n1\n0\n";
    text += "42" + std::string(300000, ' ') + "43 44\n";  // one node, 300002 characters
    // Nodes 1 to nx - 1 get their own index as value, so with one row, n.values[k] == k shows the
    // order held after the long line.
    for (int i = 1; i < nx; ++i) text += std::to_string(i) + "\n";
    kvtest::TempDir dir;
    const std::string path = dir.write("long.grd", text);
    std::unique_ptr<kv::FieldGrid> grid;
    ASSERT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::Ok) << kv::lastError();
    const InputNodes n = inputNodes(*grid);
    ASSERT_EQ(n.x.size(), x.size());
    int wrong = 0;
    // Counting mismatches keeps a failure to one message instead of up to 40000.
    for (int i = 0; i < nx; ++i) wrong += n.x[i] != x[i];
    EXPECT_EQ(wrong, 0) << "coordinates out of place";
    ASSERT_EQ(n.values.size(), size_t(nx));
    EXPECT_EQ(n.values[0], 42);
    EXPECT_EQ(n.values[1], 1);
    EXPECT_EQ(n.values[nx - 1], nx - 1);
}

// A line beyond the reader's limit is refused with a reason rather than read into an ever
// larger buffer or cut into lines.
TEST(GridFile, LineBeyondTheLimitGivesNoGrid) {
    // A 1 x 1 grid whose single value line is kMaxLineLength + 10 sevens with no newline; "longer
    // than" in the message shows the length limit ended the load, not a bad number.
    std::string text = "1\n0\n1\n0\n";
    text += std::string(kv::kMaxLineLength + 10, '7');
    kvtest::TempDir dir;
    const std::string path = dir.write("huge_line.grd", text);
    std::unique_ptr<kv::FieldGrid> grid;
    EXPECT_EQ(kv::loadGridFile(path.c_str(), &grid), LoadResult::NoGrid);
    EXPECT_FALSE(grid);
    EXPECT_NE(std::string(kv::lastError()).find("longer than"), std::string::npos) << kv::lastError();
}

}  // namespace
