// The colour bar legend and the title block in a real X11 window under Xvfb: the same cases
// as on the headless backend (legend at the right edge with the last colour on top, moved
// left, removed, the title centred at the top, laid out again on resize and for saved
// images), read from the window's own frames.
#include "support/x11_shown_view.h"

namespace {
using OverlayView = kvtest::X11ShownView;
}  // namespace

#include "support/overlay_cases.h"

#include "support/x11_screenshot.h"

namespace {

// What the X server shows of the window is the frame the cases above read: the legend's
// cells at the right edge and the title at the top reach the screen.
TEST_F(OverlayTest, TheServerShowsTheLegendAndTheTitle) {
    Display* peer = XOpenDisplay(nullptr);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(KvTitleSetText(0, "On the screen"), 0);
    ASSERT_EQ(KvTitleRedraw(), 0);
    const Frame frame = paintAndRead();
    const unsigned long xid = kv::platform::nativeWindowId(window_);
    Frame shown;
    // The server takes the swapped frame on the library's own connection: wait for it.
    EXPECT_TRUE(kvtest::waitUntil([&] {
        shown = kvtest::screenshot(peer, xid, frame.width, frame.height);
        return changed(shown, frame).empty();
    })) << "the server's pixels differ from the frame";
    ASSERT_EQ(KvColorBarSetShow(0), 0);
    const Frame noLegend = paintAndRead();
    ASSERT_EQ(KvColorBarSetShow(1), 0);
    ASSERT_EQ(KvTitleSetShow(0), 0);
    const Frame noTitle = paintAndRead();
    const Box cells = boxOf(changed(shown, noLegend), kBlue);
    EXPECT_GT(cells.count, 0);
    EXPECT_GT(cells.minX, kWidth / 2);
    EXPECT_GT(darkBox(changed(shown, noTitle)).count, 20);
    XCloseDisplay(peer);
}

}  // namespace
