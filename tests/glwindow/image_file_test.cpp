// Image files: BMP and PNG round trips, the file layout written, and all-or-nothing writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/error.h"
#include "glwindow/bmp_bytes.h"
#include "glwindow/dib.h"
#include "glwindow/image_file.h"

namespace fs = std::filesystem;
using kvtest::Bytes;

namespace {

// Each test gets its own fresh directory from mkdtemp, and TearDown removes it. Because of that,
// entries() lists only what the test itself created, so any temporary file a writer leaves behind
// shows up as an extra name.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer; the
        // non-const data() of std::string gives one.
        std::string templ = (fs::temp_directory_path() / "kv_image_XXXXXX").string();
        // A fatal failure inside SetUp stops the test before its body runs, so no test works in an
        // unset directory.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing from TearDown.
        fs::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The names are sorted so that comparing them with an expected list does not depend on the
    // order the directory is iterated in.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes fileBytes(const std::string& p) {
        // The file is read as raw bytes through istreambuf_iterator, so nothing is skipped or
        // translated; a missing file gives empty Bytes.
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

// Distinct colours per pixel and a varying alpha that the writers must drop.
std::vector<uint8_t> testPicture(int w, int h) {
    // The size is computed in size_t so that w * h * 4 cannot overflow int.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are stored top row first, four bytes each (red, green, blue, alpha), at index
            // (y * w + x) * 4.
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // The channels wrap modulo 256. For x = 5, y = 3 this gives red 188, green 166, blue
            // 115 and alpha 8. Since alpha is x + y and changes from pixel to pixel, a writer that
            // kept it would fail the check that alpha reads back as 255.
            p[0] = static_cast<uint8_t>(x * 37 + y);
            p[1] = static_cast<uint8_t>(y * 53 + 7);
            p[2] = static_cast<uint8_t>(x * y + 100);
            p[3] = static_cast<uint8_t>(x + y);
        }
    return rgba;
}

// The widths are chosen so that 24-bit BMP rows need padding: 1 pixel is 3 bytes padded to 4, 3
// pixels are 9 padded to 12, 5 are 15 padded to 16, and 33 are 99 padded to 100.
TEST_F(ImageFileTest, RoundTripKeepsEveryPixel) {
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {
        {"one.bmp", 1, 1}, {"odd.bmp", 3, 2},  {"five.bmp", 5, 7},  {"wide.bmp", 33, 4},
        {"one.png", 1, 1}, {"odd.png", 3, 2},  {"five.png", 5, 7},  {"tall.png", 2, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> src = testPicture(c.w, c.h);
        // If the write fails, lastError() is streamed into the assertion message so the reason
        // appears in the test output.
        ASSERT_TRUE(kv::writeImageFile(path(c.name).c_str(), src.data(), c.w, c.h)) << kv::lastError();
        std::vector<uint8_t> back;
        int w = 0, h = 0;
        ASSERT_TRUE(kv::readImageFile(path(c.name).c_str(), &back, &w, &h)) << kv::lastError();
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        ASSERT_EQ(back.size(), src.size());
        // Red, green and blue must come back exactly, but alpha must come back as 255 whatever the
        // source alpha was.
        for (size_t i = 0; i < src.size(); i += 4) {
            ASSERT_EQ(back[i + 0], src[i + 0]) << "pixel " << i / 4;
            ASSERT_EQ(back[i + 1], src[i + 1]) << "pixel " << i / 4;
            ASSERT_EQ(back[i + 2], src[i + 2]) << "pixel " << i / 4;
            ASSERT_EQ(back[i + 3], 255) << "pixel " << i / 4;
        }
    }
}

// Only the last extension counts, in any letter case. A name with no dot, the bare name "png",
// ".png.bmp" and ".jpg" all give BMP.
TEST_F(ImageFileTest, FormatFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        bool png;
    };
    const Case cases[] = {{"a.png", true}, {"b.PNG", true}, {"c.PnG", true}, {"d.bmp", false},
                          {"e", false},    {"f.png.bmp", false}, {"png", false}, {"g.jpg", false}};
    const std::vector<uint8_t> px = testPicture(2, 2);
    for (const auto& c : cases) {
        ASSERT_TRUE(kv::writeImageFile(path(c.name).c_str(), px.data(), 2, 2)) << c.name;
        const Bytes b = fileBytes(path(c.name));
        // Requiring at least 8 bytes keeps both of the slices below inside the file.
        ASSERT_GE(b.size(), 8u) << c.name;
        // In the PNG signature, bytes 1 to 3 spell "PNG"; a BMP starts with "BM".
        if (c.png)
            EXPECT_EQ(Bytes(b.begin() + 1, b.begin() + 4), (Bytes{'P', 'N', 'G'})) << c.name;
        else
            EXPECT_EQ(Bytes(b.begin(), b.begin() + 2), (Bytes{'B', 'M'})) << c.name;
    }
}

// The expected size is 54 header bytes (14 for the file header, 40 for the info header) plus 3
// rows of 16 bytes, which makes 102.
TEST_F(ImageFileTest, BmpLayoutOfASavedView) {
    const int w = 5, h = 3;  // rows of 15 bytes padded to 16
    const std::vector<uint8_t> px = testPicture(w, h);
    ASSERT_TRUE(kv::writeImageFile(path("v.bmp").c_str(), px.data(), w, h));
    const Bytes b = fileBytes(path("v.bmp"));
    ASSERT_EQ(b.size(), 54u + 16 * 3);
    kv::BITMAPFILEHEADER fh;
    kv::BITMAPINFOHEADER ih;
    // The headers are copied out with memcpy instead of reading them through a cast pointer,
    // because the byte buffer has no alignment guarantee.
    std::memcpy(&fh, b.data(), 14);
    std::memcpy(&ih, b.data() + 14, 40);
    const uint32_t bfSize = fh.bfSize, bfOffBits = fh.bfOffBits;  // packed: copy, no references
    EXPECT_EQ(bfSize, b.size());
    EXPECT_EQ(bfOffBits, 54u);
    // OR-ing the two reserved fields yields a temporary, so it can be compared directly, and it is
    // zero only when both fields are zero.
    EXPECT_EQ(fh.bfReserved1 | fh.bfReserved2, 0);
    EXPECT_EQ(ih.biSize, 40u);
    EXPECT_EQ(ih.biWidth, w);
    EXPECT_EQ(ih.biHeight, h);  // bottom-up
    EXPECT_EQ(ih.biBitCount, 24);
    EXPECT_EQ(ih.biCompression, kv::BI_RGB);
    // biSizeImage is 16 bytes per row times 3 rows.
    EXPECT_EQ(ih.biSizeImage, 48u);
    EXPECT_EQ(ih.biClrUsed, 0u);
    // first stored row is the bottom one, blue first; padding zero
    const uint8_t* bottom = &px[(static_cast<size_t>(h) - 1) * w * 4];
    // BMP stores each pixel as blue, green, red, so the first file byte of the bits matches the
    // source's channel 2.
    EXPECT_EQ(b[54], bottom[2]);
    EXPECT_EQ(b[55], bottom[1]);
    EXPECT_EQ(b[56], bottom[0]);
    // Row y starts at 54 + 16 * y. Its byte 15 is the one padding byte after 15 bytes of pixels.
    for (int y = 0; y < h; ++y) EXPECT_EQ(b[54 + 16 * y + 15], 0) << y;
}

// The loop fills 3 rows of 8 bytes. The expected offset, 14 + 40 + 64, puts 64 bytes of colour
// table (16 four-byte entries) between the headers and the bits.
TEST_F(ImageFileTest, DibWrittenAsBmpReadsBackTheSame) {
    kv::PackedDib dib = kv::createBlankDib(9, 3, 4);
    ASSERT_TRUE(dib.valid());
    for (int i = 0; i < 3 * 8; ++i) dib.bits()[i] = static_cast<uint8_t>(i * 17);
    ASSERT_TRUE(kv::writeBmpFile(path("d.bmp").c_str(), dib)) << kv::lastError();
    const kv::PackedDib back = kv::readBmpFile(path("d.bmp").c_str());
    ASSERT_TRUE(back.valid()) << kv::lastError();
    // The block read back must match the one in memory byte for byte, including its header and
    // table.
    EXPECT_EQ(Bytes(back.data(), back.data() + back.size()), Bytes(dib.data(), dib.data() + dib.size()));
    const Bytes b = fileBytes(path("d.bmp"));
    kv::BITMAPFILEHEADER fh;
    std::memcpy(&fh, b.data(), 14);
    const uint32_t bfSize = fh.bfSize, bfOffBits = fh.bfOffBits;
    EXPECT_EQ(bfOffBits, 14u + 40 + 64);
    EXPECT_EQ(bfSize, b.size());

    // a full-table block writes only the table its header describes
    kv::PackedDib full = kv::createBlankDibFullTable(4, 2, 24);
    ASSERT_TRUE(kv::writeBmpFile(path("f.bmp").c_str(), full));
    EXPECT_EQ(fileBytes(path("f.bmp")).size(), 54u + 24);

    // A default-constructed, invalid block and a null path are both refused, and neither creates
    // e.bmp.
    EXPECT_FALSE(kv::writeBmpFile(path("e.bmp").c_str(), kv::PackedDib()));
    EXPECT_FALSE(kv::writeBmpFile(nullptr, dib));
    EXPECT_FALSE(fs::exists(path("e.bmp")));
}

TEST_F(ImageFileTest, FailedWritesLeaveNoFile) {
    const std::vector<uint8_t> px = testPicture(4, 4);
    // The parent directories do not exist, so the output cannot be created at all.
    const std::string missing = path("no/such/dir/out.png");
    // The error is cleared first so that a message left over from an earlier call cannot satisfy
    // the check below.
    kv::clearLastError();
    EXPECT_FALSE(kv::writeImageFile(missing.c_str(), px.data(), 4, 4));
    EXPECT_NE(std::string(kv::lastError()), "");
    EXPECT_FALSE(fs::exists(missing));

    // the rename onto a directory fails after the whole temporary file was written
    fs::create_directory(path("taken.bmp"));
    fs::create_directory(path("taken.png"));
    EXPECT_FALSE(kv::writeImageFile(path("taken.bmp").c_str(), px.data(), 4, 4));
    EXPECT_FALSE(kv::writeImageFile(path("taken.png").c_str(), px.data(), 4, 4));
    // After the failed renames only the two directories remain, which shows the temporaries were
    // deleted.
    EXPECT_EQ(entries(), (std::vector<std::string>{"taken.bmp", "taken.png"}));

    struct Case {
        const char* name;
        const char* path;
        const uint8_t* pixels;
        int w, h;
    };
    const std::string ok = path("ok.bmp");
    // px holds only 4 x 4 pixels. The zero, negative and oversized cases therefore depend on the
    // sizes being checked before any pixel is read.
    const Case cases[] = {
        {"null path", nullptr, px.data(), 4, 4},  {"empty path", "", px.data(), 4, 4},
        {"null pixels", ok.c_str(), nullptr, 4, 4}, {"zero width", ok.c_str(), px.data(), 0, 4},
        {"negative height", ok.c_str(), px.data(), 4, -1}, {"side over limit", ok.c_str(), px.data(), 40000, 1},
    };
    for (const auto& c : cases) EXPECT_FALSE(kv::writeImageFile(c.path, c.pixels, c.w, c.h)) << c.name;
    // None of the refused calls created ok.bmp or left a temporary behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"taken.bmp", "taken.png"}));
}

// A disk that fills up half-way (a file-size limit stands in for it): the write fails, the
// file it would have replaced keeps its old bytes and no temporary is left.
TEST_F(ImageFileTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    // With the threadsafe style, the death-test statement runs in a freshly started copy of the
    // test binary instead of a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<uint8_t> px = testPicture(64, 48);
    for (const char* name : {"keep.bmp", "keep.png"}) {
        SCOPED_TRACE(name);
        const std::string target = path(name);
        // The target is seeded with known text so the parent can tell afterwards whether the file
        // was replaced.
        std::ofstream(target) << "old bytes";
        // The file-size limit is set only in the child, so the parent's later reads are
        // unaffected. Ignoring SIGXFSZ makes an oversized write fail with an error instead of
        // killing the process. The child exits with 2 if the limit cannot be set, with 1 if the
        // write succeeded or left no message, and with 0 only on a reported failure. A 64 x 48 BMP
        // holds 9216 bytes of bits alone, well past the 512-byte limit.
        EXPECT_EXIT(
            {
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit {};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 512;
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
                kv::clearLastError();
                const bool written = kv::writeImageFile(target.c_str(), px.data(), 64, 48);
                std::_Exit(!written && kv::lastError()[0] ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        // This runs in the parent after the child has exited; the target must still hold exactly
        // the seeded text.
        const Bytes kept = fileBytes(target);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "old bytes");
    }
    // No temporary from the child's failed write is left in the directory.
    EXPECT_EQ(entries(), (std::vector<std::string>{"keep.bmp", "keep.png"}));
}

TEST_F(ImageFileTest, SuccessfulWriteReplacesTheFileAndLeavesNoTemporary) {
    const std::vector<uint8_t> small = testPicture(2, 2), big = testPicture(6, 5);
    ASSERT_TRUE(kv::writeImageFile(path("out.png").c_str(), big.data(), 6, 5));
    // A larger PNG is overwritten with a smaller one. Reading back 2 x 2 below shows the new
    // picture fully replaced the old.
    ASSERT_TRUE(kv::writeImageFile(path("out.png").c_str(), small.data(), 2, 2));
    ASSERT_TRUE(kv::writeImageFile(path("out.bmp").c_str(), small.data(), 2, 2));
    EXPECT_EQ(entries(), (std::vector<std::string>{"out.bmp", "out.png"}));
    std::vector<uint8_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(kv::readImageFile(path("out.png").c_str(), &back, &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // an ordinary new file: 0666 less the umask, not the 0600 of a private temporary
    const mode_t mask = umask(022);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path("out.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Four writers, five writes each, all to one path, once for each format.
TEST_F(ImageFileTest, ConcurrentWritersLeaveOneCompleteFile) {
    // Views save from their own window threads; two saves to one path must not mix.
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(testPicture(64, 48));
        // Stepping by 4 touches the red byte of every pixel. Picture i is then red i * 60
        // throughout (0, 60, 120 or 180), so any pixel's red value names its writer.
        for (size_t j = 0; j < pictures.back().size(); j += 4) pictures.back()[j] = static_cast<uint8_t>(i * 60);
    }
    for (const char* name : {"same.bmp", "same.png"}) {
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] {
                for (int k = 0; k < 5; ++k)
                    if (!kv::writeImageFile(path(name).c_str(), pictures[i].data(), 64, 48)) ++failures;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(failures.load(), 0) << name;
        std::vector<uint8_t> back;
        int w = 0, h = 0;
        ASSERT_TRUE(kv::readImageFile(path(name).c_str(), &back, &w, &h)) << name << ": " << kv::lastError();
        // Dividing by 60 recovers i. Every pixel must carry the same writer's red, so a file that
        // mixed two writers fails here.
        const int writer = back[0] / 60;
        ASSERT_LT(writer, 4);
        for (size_t j = 0; j < back.size(); j += 4) ASSERT_EQ(back[j], writer * 60) << name << " pixel " << j / 4;
    }
    // No writer's temporary file survives the concurrent saves.
    EXPECT_EQ(entries(), (std::vector<std::string>{"same.bmp", "same.png"}));
}

TEST_F(ImageFileTest, ReaderRefusesWhatItCannotRead) {
    std::vector<uint8_t> px = {42};
    int w = -1, h = -1;
    std::ofstream(path("junk.bmp"), std::ios::binary) << "definitely not a picture";
    // The eight-byte PNG signature followed by the length and type of an IHDR chunk, with the
    // chunk's data missing.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::ofstream(path("cut.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                            static_cast<std::streamsize>(png.size()));
    // a real PNG cut in half: the header reads, the rows do not
    const std::vector<uint8_t> picture = testPicture(40, 40);
    ASSERT_TRUE(kv::writeImageFile(path("half.png").c_str(), picture.data(), 40, 40));
    // Halving the size keeps the signature and header but cuts into the compressed rows.
    fs::resize_file(path("half.png"), fs::file_size(path("half.png")) / 2);
    // A FIFO named .bmp is not a regular file, and the reader must still fail and set a message
    // for it.
    ASSERT_EQ(mkfifo(path("fifo.bmp").c_str(), 0600), 0);
    for (const char* name : {"missing.bmp", "junk.bmp", "cut.png", "half.png", "fifo.bmp"}) {
        kv::clearLastError();
        EXPECT_FALSE(kv::readImageFile(path(name).c_str(), &px, &w, &h)) << name;
        EXPECT_NE(std::string(kv::lastError()), "") << name;
    }
    // A null path or a null output vector is refused as well.
    EXPECT_FALSE(kv::readImageFile(nullptr, &px, &w, &h));
    EXPECT_FALSE(kv::readImageFile(path("junk.bmp").c_str(), nullptr, &w, &h));
    // outputs untouched on failure
    EXPECT_EQ(px, std::vector<uint8_t>{42});
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
}

TEST_F(ImageFileTest, ReaderTakesPalettedBmp) {
    // An 8-bit, 3-pixel row padded to 4 bytes, with a 3-entry ramp table. Index 2 maps to ramp
    // colour (2, 4, 6), index 1 to (1, 2, 3) and index 0 to black, each with alpha 255.
    const Bytes file = kvtest::bmpBytes(kvtest::infoHeader(3, 1, 8, 3), kvtest::rampTable(3), {2, 1, 0, 0});
    std::ofstream(path("p.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                          static_cast<std::streamsize>(file.size()));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(kv::readImageFile(path("p.bmp").c_str(), &rgba, &w, &h)) << kv::lastError();
    EXPECT_EQ(rgba, (std::vector<uint8_t>{2, 4, 6, 255, 1, 2, 3, 255, 0, 0, 0, 255}));
}

}  // namespace
