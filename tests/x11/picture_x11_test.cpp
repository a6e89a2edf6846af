// The base picture in a real X11 window under Xvfb: the same rendered cases as on the
// headless backend (quadrants in their corners and their own colours, PNG and BMP alike,
// hiding, the offset, the outline without a picture), read from the window's own frames.
#include "support/x11_shown_view.h"

namespace {
using PictureView = kvtest::X11ShownView;
}  // namespace

#include "support/picture_cases.h"
