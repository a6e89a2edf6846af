// The kvview tool rendering without a window: the sample grid to an image, and clear
// refusals of bad options and unreadable files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "glwindow/image_file.h"

#ifdef KV_KVVIEW_BINARY
namespace {

// Runs kvview with the arguments; its exit code (or -1) and what it wrote to stderr.
int runKvview(const std::string& arguments, std::string* errors = nullptr) {
    // runKvview: stderr goes to a per-process file in the test temp folder and stdout is
    // discarded. std::system runs the line through the shell, so spaces split the arguments and
    // quotes group them.
    const std::string errFile = ::testing::TempDir() + "kvview_err" + std::to_string(getpid());
    const std::string cmd = std::string(KV_KVVIEW_BINARY) + " " + arguments + " >/dev/null 2>" + errFile;
    const int status = std::system(cmd.c_str());
    // The error file is read only when the caller asks for it, but it is removed either way.
    if (errors) {
        errors->clear();
        if (FILE* f = std::fopen(errFile.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, f)) *errors += buffer;
            std::fclose(f);
        }
    }
    std::remove(errFile.c_str());
    // A normal exit gives its exit code; a process ended any other way, for example by a signal,
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KvViewTool, RendersTheSampleGridToAnImage) {
    const std::string out = ::testing::TempDir() + "kvview_sample" + std::to_string(getpid()) + ".png";
    const std::string examples = KV_EXAMPLES;
    ASSERT_EQ(runKvview(examples + "/sample.grd --points " + examples + "/sample.pts --out " + out +
                        " --size 320x240 --rotate -60,0,30 --background 0,0,0"),
              0);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // a black background with a coloured surface on it
    int coloured = 0;
    // The stride of 4 steps over RGBA pixels and only red is tested. The surface must colour more
    // than 320 × 240 / 25 = 3072 pixels, while the top-left pixel keeps the black background.
    for (size_t i = 0; i < rgba.size(); i += 4) coloured += rgba[i] > 100;
    EXPECT_GT(coloured, 320 * 240 / 25);
    EXPECT_EQ(rgba[0], 0);
    std::remove(out.c_str());
}

TEST(KvViewTool, LaysTheSamplePictureUnderTheGrid) {
    const std::string out = ::testing::TempDir() + "kvview_picture" + std::to_string(getpid()) + ".png";
    const std::string examples = KV_EXAMPLES;
    // The sample map's river and lake blue (90, 150, 210) appears only with the picture.
    auto riverPixels = [&](const std::string& extra) {
        EXPECT_EQ(runKvview(examples + "/sample.grd --out " + out + " --size 320x240 " + extra), 0) << extra;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h)) << extra;
        int n = 0;
        // A pixel counts as river blue when each channel is within 7 of (90, 150, 210). The i + 3
        // bound keeps a partial last pixel from being read.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            n += std::abs(rgba[i] - 90) < 8 && std::abs(rgba[i + 1] - 150) < 8 && std::abs(rgba[i + 2] - 210) < 8;
        std::remove(out.c_str());
        return n;
    };
    // Without --picture no pixel may match. Seen from below, at least 200 must match; with an
    // offset and a tilted view from above, at least 50 must match.
    EXPECT_EQ(riverPixels(""), 0);
    EXPECT_GT(riverPixels("--picture " + examples + "/sample_picture.png --rotate 180,0,0"), 200)
        << "seen from below, the picture is in front of the surface";
    EXPECT_GT(riverPixels("--picture " + examples + "/sample_picture.png --picture-offset 0.3 --rotate -55,0,25"), 50);
}

// The box options reach the picture: blue X labels with the ticks, none without them, and
// the axes cross in its own green.
TEST(KvViewTool, BoxTicksAndAxesCrossOptions) {
    const std::string out = ::testing::TempDir() + "kvview_box" + std::to_string(getpid()) + ".png";
    const std::string sample = std::string(KV_EXAMPLES) + "/sample.grd --out " + out + " --size 400x400 ";
    struct Case {
        const char* name;
        const char* options;
        bool labels, cross;
    } cases[] = {
        {"box with ticks", "--box", true, false},
        {"more ticks, no decimals", "--box --ticks 6 --decimals 0", true, false},
        {"box without ticks", "--box --no-ticks", false, false},
        {"axes cross", "--axes --rotate -60,0,30", false, true},
    };
    // Label ink is strongly blue with red and green under 60. The cross's green is within 7 of 204
    // with red and blue under 8. Either colour counts as present above 30 pixels.
    auto labelBlue = [](const uint8_t* p) { return p[2] > 120 && p[0] < 60 && p[1] < 60; };
    auto crossGreen = [](const uint8_t* p) { return p[0] < 8 && std::abs(p[1] - 204) < 8 && p[2] < 8; };
    for (const Case& c : cases) {
        // All cases write the same output file, which is removed after each case is checked.
        ASSERT_EQ(runKvview(sample + c.options), 0) << c.name;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h)) << c.name;
        int blue = 0, green = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            blue += labelBlue(&rgba[i]);
            green += crossGreen(&rgba[i]);
        }
        // The cross's X half-axis is blue too; label ink is only told apart without it.
        if (!c.cross) {
            EXPECT_EQ(blue > 30, c.labels) << c.name << ": " << blue;
        }
        EXPECT_EQ(green > 30, c.cross) << c.name << ": " << green;
        std::remove(out.c_str());
    }
}

// The legend and title options, each seen as the pixels that differ from a render without
// it: the legend at the right edge or the left, gone with --no-legend; title lines centred
// at the top; a legend title above the bar; fewer legend decimals, narrower labels.
TEST(KvViewTool, LegendAndTitleOptions) {
    const std::string out = ::testing::TempDir() + "kvview_legend" + std::to_string(getpid()) + ".png";
    const std::string sample = std::string(KV_EXAMPLES) + "/sample.grd --out " + out + " --size 320x240 ";
    struct Image {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
    };
    auto render = [&](const std::string& options) {
        Image image;
        EXPECT_EQ(runKvview(sample + options), 0) << options;
        EXPECT_TRUE(kv::readImageFile(out.c_str(), &image.rgba, &image.w, &image.h)) << options;
        std::remove(out.c_str());
        return image;
    };
    struct Extent {
        // left and top start at 1 << 30, and right and bottom at -1, so the first differing pixel
        // sets all four.
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    };
    // difference gives the bounding box and count of pixels whose RGB differs, ignoring alpha.
    // Pictures of different sizes give an empty Extent with count 0, which fails the count checks.
    auto difference = [](const Image& a, const Image& b) {
        Extent e;
        if (a.rgba.size() != b.rgba.size()) return e;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                const size_t i = (size_t(y) * a.w + x) * 4;
                if (a.rgba[i] == b.rgba[i] && a.rgba[i + 1] == b.rgba[i + 1] && a.rgba[i + 2] == b.rgba[i + 2])
                    continue;
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
        return e;
    };
    // The render without a legend is the baseline for every option except the legend title.
    const Image bare = render("--no-legend");
    ASSERT_EQ(bare.w, 320);

    // On a 320-pixel-wide picture, the default legend's differences start past column 240 and
    // reach column 300.
    const Extent right = difference(render(""), bare);
    ASSERT_GT(right.count, 200) << "the legend shows by default";
    EXPECT_GT(right.left, 240);
    EXPECT_GE(right.right, 300);

    const Extent left = difference(render("--legend-position left"), bare);
    ASSERT_GT(left.count, 200);
    EXPECT_LT(left.right, 80);

    // The shell keeps "second line" as one argument. The title block must end above row 60, and
    // its centre must lie within 4 of column 160, the middle of 320 columns.
    const Extent title = difference(render("--no-legend --title Field --title2 \"second line\""), bare);
    ASSERT_GT(title.count, 30);
    // Two lines and the block behind them, which covers the top of the framed scene.
    EXPECT_LT(title.bottom, 60);
    EXPECT_NEAR((title.left + title.right) / 2.0, 160.0, 4);
    const Extent oneLine = difference(render("--no-legend --title Field"), bare);
    // Adding the second line must push the bottom of the changes at least 6 rows lower than the
    // first line alone.
    EXPECT_GT(title.bottom, oneLine.bottom + 5) << "the second line lies below the first";
    const Extent third = difference(render("--no-legend --title3 Third"), bare);
    ASSERT_GT(third.count, 30) << "a third line alone";

    const Image legend = render("");
    // The legend title is compared with a render that already has the legend, so only the title
    // and any move of the bar show. Its top must lie less than 20 rows below the default legend's
    // top.
    const Extent legendTitle = difference(render("--legend-title Metres"), legend);
    ASSERT_GT(legendTitle.count, 30);
    EXPECT_LT(legendTitle.top, right.top + 20) << "the title stands above the bar";
    // With no decimals the labels are shorter, so the legend's left edge must lie right of the
    // default one's.
    const Extent fewer = difference(render("--legend-decimals 0"), bare);
    ASSERT_GT(fewer.count, 200);
    EXPECT_GT(fewer.left, right.left) << "shorter labels, a narrower legend";

    struct Refusal {
        const char* options;
        const char* message;
    } refusals[] = {
        {"--legend-position top", "--legend-position wants left or right"},
        {"--legend-decimals 16", "--legend-decimals wants a number from 0 to 15"},
        {"--legend-decimals x", "--legend-decimals"},
        {"--legend-title", "needs a value"},
        {"--title2", "needs a value"},
    };
    for (const Refusal& r : refusals) {
        std::string errors;
        // Bad legend or title options must exit with 2 and name the problem on stderr. A trailing
        // option with no value must report that it needs one.
        EXPECT_EQ(runKvview(sample + r.options, &errors), 2) << r.options;
        EXPECT_NE(errors.find(r.message), std::string::npos) << r.options << ": " << errors;
    }
}

TEST(KvViewTool, RefusesBadOptionsAndUnreadableFiles) {
    const std::string grid = std::string(KV_EXAMPLES) + "/sample.grd";
    const std::string scratch = ::testing::TempDir() + "kvview_cases" + std::to_string(getpid());
    const std::string noPoints = scratch + ".pts", image = scratch + ".png";
    // The points file has a header, a row with only two numbers and a row that starts with text.
    // The expected result is exit 0 with a "holds no points" warning, not a failure.
    if (FILE* f = std::fopen(noPoints.c_str(), "w")) {
        std::fputs("x y z\n1 2\nlabel, 3, 4\n", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"no grid", "", 2, "usage"},
        {"unknown option", grid + " --frobnicate", 2, "unknown option"},
        {"bad size", grid + " --size 0x10 --out x.png", 2, "--size"},
        {"size without value", grid + " --size", 2, "needs a value"},
        {"bad bands", grid + " --bands 2000 --out x.png", 2, "--bands"},
        {"bad background", grid + " --background 1,2 --out x.png", 2, "--background"},
        {"no ticks", grid + " --ticks 0 --out x.png", 2, "--ticks wants a count from 1 to 100"},
        {"too many ticks", grid + " --ticks 101 --out x.png", 2, "--ticks"},
        {"ticks not a number", grid + " --ticks many --out x.png", 2, "--ticks"},
        {"too many decimals", grid + " --decimals 16 --out x.png", 2, "--decimals wants a number from 0 to 15"},
        {"negative decimals", grid + " --decimals -1 --out x.png", 2, "--decimals"},
        {"missing grid file", "/nonexistent/grid.grd --out x.png", 1,
         "cannot read grid file /nonexistent/grid.grd: No such file or directory"},
        {"grid file is a directory", "/tmp --out x.png", 1, "grid file /tmp is a directory"},
        {"missing points file", grid + " --points /nonexistent.pts --out x.png", 1,
         "cannot read points file /nonexistent.pts: No such file or directory"},
        {"points file is a directory", grid + " --points /tmp --out x.png", 1, "points file /tmp is a directory"},
        {"points file without points", grid + " --points " + noPoints + " --out " + image, 0, "holds no points"},
        {"image neither PNG nor BMP", grid + " --out view.jpg", 2, "must end in .png or .bmp"},
        {"image without extension", grid + " --out view", 2, "must end in .png or .bmp"},
        {"extension only in a folder name", grid + " --out out.png/view", 2, "must end in .png or .bmp"},
        {"not a grid", std::string(KV_EXAMPLES) + "/sample.pts --out /tmp/kv_never.png", 1,
         "cannot read grid file " + std::string(KV_EXAMPLES) + "/sample.pts: Grid file: bad column count"},
        {"missing picture file", grid + " --picture /nonexistent.png --out x.png", 1,
         "cannot read picture file /nonexistent.png: No such file or directory"},
        {"picture that is not one", grid + " --picture " + grid + " --out /tmp/kv_never.png", 1,
         "cannot read picture file " + grid + ": BMP: "},
        {"bad picture offset", grid + " --picture-offset low --out x.png", 2, "--picture-offset"},
        {"infinite picture offset", grid + " --picture-offset inf --out x.png", 2, "--picture-offset"},
    };
    // Option errors are expected to exit with 2, files that cannot be read with 1. Each message is
    // matched as a substring of stderr, so messages may carry more text.
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(runKvview(c.arguments, &errors), c.exitCode) << c.name;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    }
    // Help and version must both exit with 0.
    EXPECT_EQ(runKvview("--help"), 0);
    EXPECT_EQ(runKvview("--version"), 0);
    std::remove(noPoints.c_str());
    std::remove(image.c_str());
}

// The README's host example, run as written with Enter already pressed.
TEST(MinimalHost, SavesTheImageAndCloses) {
    // stdin comes from /dev/null, so the host's wait for Enter ends at once at end of input. It
    // must then exit with 0 and have saved an 800 by 600 image.
    const std::string out = ::testing::TempDir() + "minimal_host" + std::to_string(getpid()) + ".bmp";
    const std::string cmd = std::string(KV_MINIMAL_HOST) + " " + KV_EXAMPLES + "/sample.grd " + out +
                            " </dev/null >/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    std::remove(out.c_str());
}

// Each grid file appears to give an x count and x values, a y count and y values, then z values,
// with "-" for a blank node. Every case must exit with 3 and print "has nothing to draw: "
// followed by its reason. In the checkerboard, 1 - 3 - 5 - 7 - 9 leaves each 2 by 2 cell two valid
// nodes on one diagonal.
TEST(KvViewTool, WarnsAndExitsWithThreeWhenTheGridHasNothingToDraw) {
    const std::string scratch = ::testing::TempDir() + "kvview_empty" + std::to_string(getpid());
    struct Case {
        const char* name;
        const char* text;
        const char* why;
    } cases[] = {
        {"one node", "1\n0\n1\n0\n5\n", "a surface needs at least 2 x 2 nodes"},
        {"one row", "3\n0 1 2\n1\n0\n5 6 7\n", "a surface needs at least 2 x 2 nodes"},
        {"every node blank", "2\n0 1\n2\n0 1\n- -\n- -\n", "every node is blank"},
        // Each cell of a checkerboard of blanks has two valid nodes.
        {"checkerboard of blanks", "3\n0 1 2\n3\n0 1 2\n1\n-\n3\n-\n5\n-\n7\n-\n9\n",
         "no cell has three valid nodes"},
        {"valid nodes on one row only", "3\n0 1 2\n2\n0 1\n1\n2\n3\n-\n-\n-\n", "no cell has three valid nodes"},
    };
    for (const Case& c : cases) {
        // The same scratch names are reused by every case and removed after each one.
        const std::string grid = scratch + ".grd", out = scratch + ".png";
        if (FILE* f = std::fopen(grid.c_str(), "w")) {
            std::fputs(c.text, f);
            std::fclose(f);
        }
        std::string errors;
        EXPECT_EQ(runKvview(grid + " --out " + out + " --size 64x64", &errors), 3) << c.name;
        EXPECT_NE(errors.find(std::string("has nothing to draw: ") + c.why), std::string::npos) << c.name << ": " << errors;
        std::remove(grid.c_str());
        std::remove(out.c_str());
    }
}

TEST(KvViewTool, ColormapsPaintTheBands) {
    const std::string out = ::testing::TempDir() + "kvview_colormap" + std::to_string(getpid()) + ".png";
    const std::string grid = std::string(KV_EXAMPLES) + "/sample.grd";
    // Pixels of the surface (not the white background) by a predicate on their colour.
    auto count = [&](const std::string& extra, bool (*pred)(int, int, int)) {
        // Contours are turned off so their line colour is not counted. Only non-white pixels are
        // tested with the predicate.
        EXPECT_EQ(runKvview(grid + " --out " + out + " --size 240x200 --no-contours " + extra), 0) << extra;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h)) << extra;
        int n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            if (!(r == 255 && g == 255 && b == 255)) n += pred(r, g, b);
        }
        return n;
    };
    // bluer needs blue above red by more than 40; redder needs red above both blue and green by
    // more than 60.
    auto bluer = [](int r, int, int b) { return b > r + 40; };
    auto redder = [](int r, int g, int b) { return r > b + 60 && r > g + 60; };
    // The library's palette runs from yellow to orange: nothing bluer than red.
    EXPECT_EQ(count("", bluer), 0);
    EXPECT_GT(count("--colormap viridis", bluer), 2000);
    // The upper-case CIVIDIS must be accepted like the lower-case names.
    EXPECT_GT(count("--colormap CIVIDIS", bluer), 1000);
    EXPECT_GT(count("--colormap coolwarm", bluer), 1000);
    EXPECT_GT(count("--colormap coolwarm", redder), 1000);
    EXPECT_GT(count("--colormap magma", redder), 1000);
    std::string errors;
    // An unknown map must exit with 2 and a message that names the option with its value.
    EXPECT_EQ(runKvview(grid + " --colormap jet --out " + out, &errors), 2);
    EXPECT_NE(errors.find("--colormap jet"), std::string::npos) << errors;
    std::remove(out.c_str());
}

TEST(KvViewTool, AntialiasSmoothsTheEdgesOnRequest) {
    const std::string out = ::testing::TempDir() + "kvview_aa" + std::to_string(getpid()) + ".png";
    const std::string grid = std::string(KV_EXAMPLES) + "/sample.grd";
    // Colours found in the picture: a multisampled edge mixes its neighbours into new ones.
    auto colours = [&](const std::string& extra) {
        EXPECT_EQ(runKvview(grid + " --out " + out + " --size 240x200 --no-legend --bands 4 " + extra), 0) << extra;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h)) << extra;
        std::set<uint32_t> seen;
        // Each pixel's RGB is packed into 24 bits; the channels are promoted to int before the
        // shifts, so nothing is lost.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) seen.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
        return seen.size();
    };
    const size_t sharp = colours("--antialias 0");
    // With four bands and no legend, the sharp picture has few colours. Four samples per pixel
    // must add more than 20 mixed edge colours.
    EXPECT_GT(colours("--antialias 4"), sharp + 20);
    // Values above 16, negative values and non-numbers must each exit with 2 and the "--antialias
    // wants" message.
    for (const char* bad : {"--antialias 17", "--antialias -1", "--antialias x"}) {
        std::string errors;
        EXPECT_EQ(runKvview(grid + " " + bad + " --out " + out, &errors), 2) << bad;
        EXPECT_NE(errors.find("--antialias wants"), std::string::npos) << errors;
    }
    std::remove(out.c_str());
}

TEST(KvViewTool, FramesTheWholeBoxAtAnyRotation) {
    const std::string out = ::testing::TempDir() + "kvview_frame" + std::to_string(getpid()) + ".png";
    const std::string grid = std::string(KV_EXAMPLES) + "/sample.grd";
    struct Case {
        const char* rotate;
        int width, height;
    } cases[] = {{"-60,0,30", 300, 300}, {"-60,0,30", 400, 200}, {"-60,0,30", 200, 400},
                 {"-80,0,45", 300, 240}, {"0,0,45", 300, 240},  {"-30,20,120", 240, 300}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.rotate) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_EQ(runKvview(grid + " --out " + out + " --box --rotate " + c.rotate + " --size " +
                            std::to_string(c.width) + "x" + std::to_string(c.height)),
                  0)
            << name;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(kv::readImageFile(out.c_str(), &rgba, &w, &h)) << name;
        // The scene's extent; the legend stands at the right edge and is left out.
        int left = w, right = -1, top = h, bottom = -1;
        // The right quarter of the columns is skipped because the legend stands there. For a 400
        // by 200 picture, columns 0 to 299 are measured.
        const int legendFree = w * 3 / 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < legendFree; ++x) {
                const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
                // Any channel at 250 or below counts as scene, not background.
                if (p[0] > 250 && p[1] > 250 && p[2] > 250) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        // Nothing cut at the picture's edges, and the scene fills the picture one way.
        EXPECT_GT(left, 0) << name;
        EXPECT_GT(top, 0) << name;
        EXPECT_LT(bottom, h - 1) << name;
        EXPECT_TRUE(right - left > w / 3 || bottom - top > h * 2 / 3) << name << ": " << left << ".." << right
                                                                       << " x " << top << ".." << bottom;
    }
    std::remove(out.c_str());
}

}  // namespace
#endif
