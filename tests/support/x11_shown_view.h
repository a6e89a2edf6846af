// x11_shown_view.h - the shown-view fixture for X11 tests: skips without a display and fails
// when the view did not get a real X11 window.
#pragma once

#include <cstdlib>

#include "support/view_fixture.h"

namespace kvtest {

class X11ShownView : public ShownView {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        ShownView::SetUp();
        ASSERT_EQ(kv::platform::activeBackend(), kv::platform::Backend::X11);
    }
};

}  // namespace kvtest
