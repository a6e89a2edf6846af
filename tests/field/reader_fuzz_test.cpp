// Mutated and truncated grid and points files: nothing crashes, every result is well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "field/grid_file.h"
#include "field/points_file.h"
#include "field/tokenizer.h"
#include "temp_dir.h"

namespace {

using kv::FieldGrid;

// Six columns and five rows, with separators and words among the coordinates, then exactly 30
// value lines with n/a, an empty line, a quoted comma number and an exponent, so the unmutated
// text fills the grid.
const std::string kGrid =
    "6\n0 0.5 1.0, 1.5; 2 2.5\n5\ny: -2 -1 0 1 2\n"
    "1\n2\n3.5\nn/a\n5\n6\n7e-1\n8\n\n10\n11\n12\n-13\n14\n15\n16\n\"1,7\"\n18\n"
    "19\n20\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30\n";
// A header, a comment, a four-token line and exponent forms, so mutations fall on point lines and
// on skipped lines alike.
const std::string kPoints = "x y z\n1 2 3\n4.5, 5.5; 6.5\n\"7\" 8 9 10\n# end\n1e3 -2e-3 .5\n";

// Applies one of six edits chosen uniformly; pos(n) draws from 0 to n inclusive.
std::string mutate(const std::string& text, std::mt19937& random) {
    static const char kBytes[] = "0123456789-+.eEdD,;\"\t\r\n xyz";
    std::string s = text;
    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
    auto pos = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(random); };
    switch (kind) {
        case 0:  // truncate
            s.resize(pos(s.size()));
            break;
        case 1:  // replace a few bytes with likely ones
            // The empty check matters because s.size() - 1 on an empty string wraps to the largest
            // size_t. sizeof kBytes - 2 is the last real character, so the terminator is never
            // drawn.
            for (int i = 0, n = 1 + int(pos(5)); i < n && !s.empty(); ++i)
                s[pos(s.size() - 1)] = kBytes[pos(sizeof kBytes - 2)];
            break;
        case 2:  // replace a few bytes with anything, NUL included
            for (int i = 0, n = 1 + int(pos(5)); i < n && !s.empty(); ++i)
                s[pos(s.size() - 1)] = static_cast<char>(pos(255));
            break;
        case 3: {  // delete or duplicate a stretch
            const size_t a = pos(s.size()), b = std::min(s.size(), a + pos(40));
            // pos(1) is a coin: either erase the stretch of up to 40 bytes, clipped at the end, or
            // insert a copy of it in front of itself.
            if (pos(1)) s.erase(a, b - a);
            else s.insert(a, s.substr(a, b - a));
            break;
        }
        case 4: {  // a new first count
            static const char* kCounts[] = {"0", "-1", "1", "2147483647", "2147483648", "1e300",
                                            "7", "99999999", "3.999", "nan", "\"6\""};
            const size_t lineEnd = s.find('\n');
            // The first line is replaced by a count, keeping everything from its newline on;
            // without a newline, the whole text becomes the count.
            s = kCounts[pos(std::size(kCounts) - 1)] + (lineEnd == s.npos ? "" : s.substr(lineEnd));
            break;
        }
        default:  // a very long line
            // Inserts 10240 to 13240 spaces or sevens at a random place.
            s.insert(pos(s.size()), std::string(10240 + pos(3000), pos(1) ? ' ' : '7'));
            break;
    }
    return s;
}

// Checks the padded grid: the dimensions multiply to nodeCount, every mask is 0, 1 or 2, the outer
// ring is masked out, every masked-in node is finite, and ValueRange matches those nodes' min and
// max. With no such node, the range must be 0 to 0.
void expectWellFormed(const FieldGrid& g, const std::string& text) {
    ASSERT_EQ(g.nodeCount(), g.nxp() * g.nyp()) << text;
    bool any = false;
    double lo = 0, hi = 0;
    for (int j = 0; j < g.nyp(); ++j) {
        for (int i = 0; i < g.nxp(); ++i) {
            const int m = g.mask()[g.NodeIndex(i, j)];
            ASSERT_TRUE(m == 0 || m == 1 || m == 2) << text;
            if (i == 0 || j == 0 || i == g.nxp() - 1 || j == g.nyp() - 1) {
                ASSERT_EQ(m, 0) << text;
            }
            if (!m) continue;
            const double v = g.values()[g.NodeIndex(i, j)];
            ASSERT_TRUE(std::isfinite(v)) << text;
            // The first masked-in node seeds both lo and hi.
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    EXPECT_EQ(g.ValueRange().min, lo) << text;
    EXPECT_EQ(g.ValueRange().max, hi) << text;
}

TEST(ReaderFuzz, MutatedGridFilesGiveNoGridOrAWellFormedOne) {
    kvtest::TempDir dir;
    // A fixed seed makes each round's file reproducible, and the text is printed on failure. Every
    // third round is mutated twice.
    std::mt19937 random(12345);
    int grids = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = mutate(kGrid, random);
        if (round % 3 == 0) text = mutate(text, random);
        const std::string path = dir.write("fuzz.grd", text);
        std::unique_ptr<FieldGrid> grid;
        const kv::LoadResult result = kv::loadGridFile(path.c_str(), &grid);
        // The file always exists, so CannotOpen must never come back.
        ASSERT_NE(result, kv::LoadResult::CannotOpen);
        if (result == kv::LoadResult::NoGrid) {
            ASSERT_FALSE(grid) << text;
            continue;
        }
        ASSERT_TRUE(grid);
        expectWellFormed(*grid, text);
        // autoLevels on each loaded grid must leave a colour count between 1 and kMaxColorsCount.
        grid->autoLevels();
        const kv::ColorScale& scale = grid->colorScale();
        ASSERT_GE(scale.colorsCount(), 1);
        ASSERT_LE(scale.colorsCount(), kv::ColorScale::kMaxColorsCount);
        ++grids;
    }
    EXPECT_GT(grids, 50);  // the mutations must leave enough valid grids to check
}

TEST(ReaderFuzz, MutatedPointsFilesHoldWholeTriples) {
    kvtest::TempDir dir;
    std::mt19937 random(54321);
    for (int round = 0; round < 300; ++round) {
        const std::string text = mutate(kPoints, random);
        const std::string path = dir.write("fuzz.pts", text);
        kv::DoubleArray points;
        const bool loaded = kv::loadPointsFile(path.c_str(), &points);
        // loaded is true exactly when points were added, and the count stays a multiple of 3, so
        // no partial triple is stored.
        EXPECT_EQ(loaded, points.count() > 0) << text;
        EXPECT_EQ(points.count() % 3, 0) << text;
    }
}

TEST(ReaderFuzz, TokenizerAdvancesOnAnyText) {
    std::mt19937 random(777);
    for (int round = 0; round < 2000; ++round) {
        // Random bytes, 0 to 60 of them, NUL included. Each token must be empty or a view inside
        // text, and ParseNumber must accept whatever token comes out.
        std::string text(std::uniform_int_distribution<size_t>(0, 60)(random), ' ');
        for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        std::string_view rest = text, token;
        size_t steps = 0;
        while (!rest.empty()) {
            const std::string_view before = rest;
            rest = kv::NextToken(rest, &token);
            ASSERT_LT(rest.size(), before.size());
            ASSERT_TRUE(token.empty() || (token.data() >= text.data() &&
                                          token.data() + token.size() <= text.data() + text.size()));
            kv::NumberValue number;
            kv::ParseNumber(token, number);
            // Each call removes at least one character, so more than size + 1 steps would mean a
            // loop.
            ASSERT_LE(++steps, text.size() + 1);
        }
    }
}

}  // namespace
