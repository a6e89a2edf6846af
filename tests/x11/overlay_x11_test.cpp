// The colour bar legend and the title block in a real X11 window under Xvfb: the same cases
// as on the headless backend (legend at the right edge with the last colour on top, moved
// left, removed, the title centred at the top, laid out again on resize and for saved
// images), read from the window's own frames.
#include "support/x11_shown_view.h"

namespace {
using OverlayView = kvtest::X11ShownView;
}  // namespace

#include "support/overlay_cases.h"
