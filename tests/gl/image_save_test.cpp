// Saving a shown view: what is refused at once, what KvImageSaveNow reports, and what a save
// does to the file it replaces (permissions, links, failures that must leave it alone).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "glwindow/image_file.h"
#include "support/view_fixture.h"

namespace fs = std::filesystem;

namespace {

class ImageSave : public kvtest::ShownView {
protected:
    void SetUp() override {
        ShownView::SetUp();
        std::string templ = (fs::temp_directory_path() / "kv_save_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        ASSERT_EQ(KvImageSetSize(40, 30), 0);
    }
    void TearDown() override {
        ShownView::TearDown();
        std::error_code ec;
        fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string contents(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool readsAsImage(const std::string& p, int width, int height) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        return kv::readImageFile(p.c_str(), &rgba, &w, &h) && w == width && h == height;
    }
    fs::path dir_;
};

// Each case must be refused by both the queued save and the immediate one, with -1 and a non-empty
// last error, before anything is drawn. The "locked" folder gets only read and search rights, so
// no file can be created in it.
TEST_F(ImageSave, WhatCanBeKnownAtOnceIsRefusedAtOnce) {
    fs::create_directory(dir_ / "folder.png");
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores permission bits, so the read-only folder would accept a file; the cases marked
    // skipAsRoot are skipped for root.
    const bool rootIgnoresModes = geteuid() == 0;
    struct Case {
        const char* name;
        std::string path;
        bool skipAsRoot;
    };
    // The long case's name is 256 'n' plus ".bmp", 260 characters, longer than one folder entry
    // may be. The passwd case puts a regular file where a folder must be.
    const Case cases[] = {
        {"empty path", "", false},
        {"missing folder", path("no/such/folder/out.png"), false},
        {"a folder as target", path("folder.png"), false},
        {"a file as folder", "/etc/passwd/out.png", false},
        {"255-character name with a folder around it", path(std::string(256, 'n') + ".bmp"), false},
        {"read-only folder", path("locked/out.png"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.skipAsRoot && rootIgnoresModes) continue;
        // The last error is cleared first, so the non-empty check after KvImageSave can only pass
        // if this call set it.
        kv::clearLastError();
        EXPECT_EQ(KvImageSave(c.path.c_str()), -1);
        EXPECT_STRNE(KvGetLastError(), "");
        EXPECT_EQ(KvImageSaveNow(c.path.c_str()), -1);
        EXPECT_STRNE(KvGetLastError(), "");
    }
    // After all the refusals, pending window events are flushed and the window must still exist: a
    // refused save leaves the shown view alone.
    kvtest::flushWindow(window_);
    EXPECT_TRUE(kv::platform::isWindow(window_));
}

TEST_F(ImageSave, SaveNowReturnsOnceTheFileIsComplete) {
    for (const char* name : {"now.png", "now.bmp"}) {
        SCOPED_TRACE(name);
        // Each format must be readable as a 40 by 30 image, the size SetUp set, as soon as
        // KvImageSaveNow returns, and the last error must be empty.
        ASSERT_EQ(KvImageSaveNow(path(name).c_str()), 0) << KvGetLastError();
        EXPECT_STREQ(KvGetLastError(), "");
        EXPECT_TRUE(readsAsImage(path(name), 40, 30));
    }
    // A name of 255 characters, the most a folder holds: the temporary name must not be longer.
    const std::string longest = path(std::string(251, 'l') + ".png");
    ASSERT_EQ(KvImageSaveNow(longest.c_str()), 0) << KvGetLastError();
    EXPECT_TRUE(readsAsImage(longest, 40, 30));
    // 251 'l' plus ".png" is 255 characters. The folder holds exactly now.png, now.bmp and this
    // name; a fourth entry would be a temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "no temporary left";
}

TEST_F(ImageSave, SizesOutsideWhatASaveCanRenderAreRefused) {
    struct Case {
        const char* name;
        int width, height;
    };
    // Refused sizes cover zero, negative, one side zero, both sides far over 16384, and a single
    // side at 16385 with the other small.
    const Case refused[] = {{"zero", 0, 0},         {"negative", -5, -5},       {"zero height", 20, 0},
                            {"over 16384", 100000, 100000}, {"one side over", 16385, 10}};
    for (const Case& c : refused) {
        EXPECT_EQ(KvImageSetSize(c.width, c.height), -1) << c.name;
        EXPECT_STRNE(KvGetLastError(), "") << c.name;
    }
    // Every refusal must leave the 40 by 30 size from SetUp in force, so this save still reads
    // back at that size.
    ASSERT_EQ(KvImageSaveNow(path("kept.bmp").c_str()), 0) << KvGetLastError();
    EXPECT_TRUE(readsAsImage(path("kept.bmp"), 40, 30)) << "a refused size leaves the last good one";
    // A size of 1 by 1 is at the lower bound and must be accepted.
    EXPECT_EQ(KvImageSetSize(1, 1), 0);
}

TEST_F(ImageSave, AReplacedFileKeepsItsPermissionsAndLinksStay) {
    const std::string secret = path("secret.png");
    std::ofstream(secret) << "old";
    // The old file is plain text with mode 0600; after the save it must hold a 40 by 30 image and
    // still have that mode.
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(KvImageSaveNow(secret.c_str()), 0) << KvGetLastError();
    struct stat st {};
    ASSERT_EQ(stat(secret.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(readsAsImage(secret, 40, 30));

    fs::create_directory(dir_ / "real");
    const std::string target = path("real/target.bmp");
    std::ofstream(target) << "old";
    // The link's target is relative, so it resolves against dir_, the folder that holds the link.
    fs::create_symlink("real/target.bmp", dir_ / "link.bmp");
    ASSERT_EQ(KvImageSaveNow(path("link.bmp").c_str()), 0) << KvGetLastError();
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bmp"));
    EXPECT_TRUE(readsAsImage(target, 40, 30)) << "the file the link leads to is written";
    // Only target.bmp may remain in "real". The link must still be a link, so the file it leads to
    // is the one written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

TEST_F(ImageSave, SaveNowWithoutAWindowIsRefused) {
    // The new view becomes current and has no window, so an immediate save has nothing to read
    // pixels from. It must fail without creating the file, and a null path must also be refused.
    ASSERT_GE(KvCreateObject(), 0);  // a second view, never shown, is now current
    EXPECT_EQ(KvImageSaveNow(path("none.png").c_str()), -1);
    EXPECT_STRNE(KvGetLastError(), "");
    EXPECT_FALSE(fs::exists(path("none.png")));
    EXPECT_EQ(KvImageSaveNow(nullptr), -1);
}

TEST_F(ImageSave, ASaveAskedForBeforeCloseIsWrittenFirst) {
    // The save is only queued here. The 200 rotations that follow must not stop KvClose from
    // writing it at the 40 by 30 size.
    ASSERT_EQ(KvImageSave(path("before-close.png").c_str()), 0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(KvRotate(i, 2 * i, 0), 0);
    ASSERT_EQ(KvClose(), 0);
    EXPECT_TRUE(readsAsImage(path("before-close.png"), 40, 30));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// KV_SANITIZED is set under AddressSanitizer or ThreadSanitizer, found through GCC's predefined
// macros or clang's __has_feature.
#define KV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZED 1
#endif
#endif

// A save too big for the memory the process may have fails alone: the host lives on and so
// does the view. Run in a child process under an address-space limit (the sanitizers reserve
// more address space than any limit allows, so they skip it).
TEST(ImageSaveMemory, ASaveTooBigForMemoryFailsAndTheHostLivesOn) {
#ifdef KV_SANITIZED
    GTEST_SKIP() << "address-space limits and sanitizer runtimes do not mix";
#else
    // The "threadsafe" death-test style starts the child by re-running the test binary for this
    // test alone, rather than forking a process that may already hold window threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process id in the name keeps parallel runs from writing the same file.
    const std::string out = (fs::temp_directory_path() / ("kv_huge_" + std::to_string(getpid()) + ".bmp")).string();
    // The child exits with a distinct code for each step that fails (2 to 7), so a mismatch names
    // the step. The limit is the current virtual size from the first statm field, in pages times
    // the page size, plus 256 MiB. A 16384 by 16384 RGBA buffer is 16384 × 16384 × 4 = 1 GiB,
    // which cannot fit. A 20 by 10 save afterwards must still succeed.
    EXPECT_EXIT(
        {
            if (KvCreateObject() < 0 || KvMoveWindow(0, 0, 64, 48) != 0 || KvShowWindow() != 0) std::_Exit(2);
            if (KvImageSetSize(16384, 16384) != 0) std::_Exit(3);
            // About 1 GiB of pixels; the limit leaves the process far less than that.
            struct rlimit limit {};
            getrlimit(RLIMIT_AS, &limit);
            std::ifstream statm("/proc/self/statm");
            unsigned long pages = 0;
            statm >> pages;
            limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (256ul << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
            if (KvImageSaveNow(out.c_str()) != -1) std::_Exit(5);
            if (KvGetLastError()[0] == '\0') std::_Exit(6);
            if (KvImageSetSize(20, 10) != 0 || KvImageSaveNow(out.c_str()) != 0) std::_Exit(7);
            KvClose();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's last save leaves the output file in place, so it is removed here.
    std::remove(out.c_str());
#endif
}

}  // namespace
