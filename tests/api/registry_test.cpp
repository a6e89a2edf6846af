// The export frame without windows: refusals before the first view, ids, the current view,
// closing a view that never got a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "api/kvlib_app.h"
#include "kvlib/kvlib.h"

namespace {

void KVAPI noCallback(int32_t) {}

// Every export except KvCreateObject refuses before any view exists, and says why. Runs in a fresh
// process so that views made by other tests do not exist yet.
int callEveryExportBeforeAnyView() {
    int failures = 0;
    double d = 0;
    int i = 0;
    KvLogFont font{};
    char text[64] = "";
    auto expectRefused = [&](int result) {
        if (result != -1 || std::strcmp(KvGetLastError(), "no current view") != 0) ++failures;
    };
    expectRefused(KvClose());
    expectRefused(KvShowWindow());
    expectRefused(KvActivateWindow());
    expectRefused(KvHideWindow());
    expectRefused(KvMoveWindow(0, 0, 10, 10));
    expectRefused(KvGetWindowPosition(&i, &i, &i, &i));
    expectRefused(KvSetCallbackfunction(&noCallback));
    expectRefused(KvRotate(1, 2, 3));
    expectRefused(KvGetRotate(&d, &d, &d));
    expectRefused(KvSetBackgroundColor(1, 2, 3));
    expectRefused(KvLoadGrid("/nonexistent"));
    expectRefused(KvGridGetSize(&i, &i));
    expectRefused(KvColorBarGetColorsCount());
    expectRefused(KvColorBarSetLOGFONT(&font));
    expectRefused(KvTitleGetText(0, text));
    expectRefused(KvRedraw());
    expectRefused(KvImageSave("/tmp/x.png"));
    expectRefused(KvSetFullWindow(1));
    return failures;
}

TEST(RegistryDeathTest, ExportsRefuseBeforeTheFirstView) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(callEveryExportBeforeAnyView()), ::testing::ExitedWithCode(0), "");
}

TEST(Registry, IdsCountUpAndTheLastCreatedViewIsCurrent) {
    const int first = KvCreateObject();
    const int second = KvCreateObject();
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    kv::OpenGL3DOdivaView* current = kv::theApp().useCurrent();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->id, second);
    current->dropUser();
    EXPECT_NE(kv::theApp().findById(first), nullptr);
}

TEST(Registry, ClosingANeverShownViewKeepsItCurrent) {
    const int id = KvCreateObject();
    ASSERT_GE(id, 0);
    EXPECT_EQ(KvClose(), 0);
    EXPECT_EQ(KvClose(), 0);  // still there: it had no window to destroy
    EXPECT_EQ(KvMoveWindow(1, 2, 30, 40), 0);
    EXPECT_NE(kv::theApp().findById(id), nullptr);
}

TEST(Registry, IdsAreNeverReused) {
    int last = KvCreateObject();
    for (int k = 0; k < 20; ++k) {
        const int id = KvCreateObject();
        EXPECT_GT(id, last);
        last = id;
    }
}

TEST(Registry, GettersLeaveArgumentsAloneWithoutAWindow) {
    ASSERT_GE(KvCreateObject(), 0);
    int x = 7, y = 7, w = 7, h = 7;
    EXPECT_EQ(KvGetWindowPosition(&x, &y, &w, &h), -1);
    EXPECT_EQ(x + y + w + h, 28);
    EXPECT_EQ(KvHideWindow(), -1);
    EXPECT_EQ(KvActivateWindow(), -1);
}

}  // namespace
