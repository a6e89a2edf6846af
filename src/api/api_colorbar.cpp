// api_colorbar.cpp - the colour scale and the colour bar legend exports.
// The colour calls act on the view's colour bar once the window made it, before that on the
// grid's own scale; the legend calls need the colour bar and refuse without it.
#include <cstring>

#include "api/kvlib_app.h"
#include "common/color.h"
#include "kvlib/kvlib.h"

using namespace kv;

namespace {

using View = OpenGL3DOdivaView;

// The active scale. Calls that set the colour bar's bands by hand (setsBands) mark it, so
// that a new grid keeps them.
template <class Op>
int withScale(Op&& op, bool setsBands = false) {
    // Runs op on whatever activeScale returns and passes op's result straight back; a null scale
    // is refused before op runs, so op always gets a real scale.
    return withCurrentView([&](View& v) {
        ColorScale* scale = v.activeScale();
        if (!scale) return refuse("the view has no colour scale before its first grid");
        const int result = op(*scale);
        // The mark is set only when op returned 0 and the scale it changed is the colour bar
        // itself. A change to the grid's own scale, or a refused call, leaves colorBarBandsSet as
        // it was.
        if (setsBands && result == 0 && scale == v.colorBar()) v.colorBarBandsSet = true;
        return result;
    });
}

// Legend calls: the colour bar must exist (it is made with the window).
template <class Op>
int withLegend(Op&& op) {
    return withCurrentView([&](View& v) {
        // Both the legend settings and the colour bar's scale are handed to op. Without a colour
        // bar, op never runs and the call is refused.
        return v.colorBar() ? op(v.colorBarLegend, *v.colorBar()) : refuse("the colour bar legend needs the window");
    });
}

int getRgb(Color c, int* r, int* g, int* b) {
    // All three outputs are required. One null pointer refuses the call, and none of them is
    // written.
    if (!r || !g || !b) return refuseNull();
    unpackColor(c, r, g, b);
    return 0;
}

}  // namespace

extern "C" {

// ---- colour scale ---------------------------------------------------------------------------
int KVAPI KvColorBarSetColorsCount(int count) {
    return withScale([&](ColorScale& s) {
        // Counts from 1257 up have always been ignored (the levels are spread again) without
        // an error; 1256 and counts below 1 have no room for their levels and are refused.
        const bool taken = s.setColorsCount(count);
        if (taken || count >= 1257) return 0;
        return refuse("colour count %d is outside 1..%d", count, ColorScale::kMaxColorsCount);
    }, true);
}
int KVAPI KvColorBarGetColorsCount(void) {
    // Unlike the other getters here, this one gives the count as its return value instead of 0.
    return withScale([](ColorScale& s) { return s.colorsCount(); });
}
int KVAPI KvColorBarSetMinColor(int r, int g, int b) {
    // The min and max colour setters do not pass setsBands, so changing them leaves
    // colorBarBandsSet as it was.
    return withScale([&](ColorScale& s) {
        s.setMinColor(packColor(r, g, b));
        return 0;
    });
}
int KVAPI KvColorBarGetMinColor(int* r, int* g, int* b) {
    return withScale([&](ColorScale& s) { return getRgb(s.minColor(), r, g, b); });
}
int KVAPI KvColorBarSetMaxColor(int r, int g, int b) {
    return withScale([&](ColorScale& s) {
        s.setMaxColor(packColor(r, g, b));
        return 0;
    });
}
int KVAPI KvColorBarGetMaxColor(int* r, int* g, int* b) {
    return withScale([&](ColorScale& s) { return getRgb(s.maxColor(), r, g, b); });
}
int KVAPI KvColorBarSetColors(int from, int r1, int g1, int b1, int to, int r2, int g2, int b2) {
    return withScale([&](ColorScale& s) {
        // Passes setsBands, so a band edit on the colour bar is kept when a new grid arrives. from
        // and to are handed to setColors without a check here.
        s.setColors(from, packColor(r1, g1, b1), to, packColor(r2, g2, b2));
        return 0;
    }, true);
}
int KVAPI KvColorBarGetColor(int index, int* r, int* g, int* b) {
    // The outputs are checked before withCurrentView is called, so a null pointer is refused
    // before any view is looked up.
    if (!r || !g || !b) return refuseNull();
    return withScale([&](ColorScale& s) {
        Color c = 0;
        // getColor returns false for an index outside the scale's capacity, and c is then left
        // unused.
        if (!s.getColor(index, &c))
            return refuse("colour index %d is outside 0..%d", index, ColorScale::kCapacity - 1);
        return getRgb(c, r, g, b);
    });
}
int KVAPI KvColorBarSetMinMax(int fixed, double min, double max) {
    return withScale([&](ColorScale& s) {
        // When setMinMax returns false, the call is refused. Because the result is then not 0,
        // colorBarBandsSet is not marked.
        return s.setMinMax(fixed, min, max) ? 0 : refuse("a fixed colour range needs finite bounds");
    }, true);
}
int KVAPI KvColorBarGetMinMax(int* fixed, double* min, double* max) {
    // All three outputs are checked before the view is looked up, and one null pointer means none
    // is written.
    if (!fixed || !min || !max) return refuseNull();
    return withScale([&](ColorScale& s) {
        *fixed = s.fixedRange();
        *min = s.fixedMin();
        *max = s.fixedMax();
        return 0;
    });
}
int KVAPI KvColorBarSetDecimalPlaces(int places) {
    return withScale([&](ColorScale& s) {
        // setDecimalPlaces decides the range. When it returns false, the message quotes
        // kMaxDecimalPlaces as the upper bound.
        if (s.setDecimalPlaces(places)) return 0;
        return refuse("decimal places %d are outside 0..%d", places, ColorScale::kMaxDecimalPlaces);
    });
}
int KVAPI KvColorBarGetDecimalPlaces(int* places) {
    if (!places) return refuseNull();
    return withScale([&](ColorScale& s) {
        *places = s.decimalPlaces();
        return 0;
    });
}

// ---- legend --------------------------------------------------------------------------------
int KVAPI KvColorBarSetShow(int flag) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // The flag is stored as given, with no range check, and reads back unchanged through
        // KvColorBarGetShow.
        l.shown = flag;
        return 0;
    });
}
int KVAPI KvColorBarGetShow(int* flag) {
    if (!flag) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *flag = l.shown;
        return 0;
    });
}
int KVAPI KvColorBarSetPosition(int position) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // The position is stored without any range check here.
        l.position = position;
        return 0;
    });
}
int KVAPI KvColorBarGetPosition(int* position) {
    if (!position) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *position = l.position;
        return 0;
    });
}
int KVAPI KvColorBarSetUpDown(int upDown) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        l.upDown = upDown;
        return 0;
    });
}
int KVAPI KvColorBarGetUpDown(int* upDown) {
    if (!upDown) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *upDown = l.upDown;
        return 0;
    });
}
int KVAPI KvColorBarSetFont(int height, const char* faceName) {
    KvLogFont font;
    // The font is built before the legend is reached, so a face that logFontFromFace rejects is
    // refused without touching the legend.
    if (!logFontFromFace(height, faceName, &font)) return refuseFace();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        l.font = font;
        return 0;
    });
}
int KVAPI KvColorBarSetLOGFONT(const KvLogFont* font) {
    if (!font) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        l.font = *font;
        return 0;
    });
}
int KVAPI KvColorBarGetLOGFONT(KvLogFont* font) {
    if (!font) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *font = l.font;
        return 0;
    });
}
int KVAPI KvColorBarSetVerticalMargins(double top, double bottom) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // Both margins are stored together, without checks.
        l.topMargin = top;
        l.bottomMargin = bottom;
        return 0;
    });
}
int KVAPI KvColorBarGetVerticalMargins(double* top, double* bottom) {
    if (!top || !bottom) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *top = l.topMargin;
        *bottom = l.bottomMargin;
        return 0;
    });
}
int KVAPI KvColorBarSetCellColor(int flag, int r, int g, int b) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // The colour is kept when the border is turned off.
        l.cellBorder = flag;
        if (flag != 0) l.cellBorderColor = packColor(r, g, b);
        return 0;
    });
}
int KVAPI KvColorBarGetCellColor(int* flag, int* r, int* g, int* b) {
    // All four outputs are checked before the view is looked up.
    if (!flag || !r || !g || !b) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *flag = l.cellBorder;
        return getRgb(l.cellBorderColor, r, g, b);
    });
}
int KVAPI KvColorBarSetBackgroundColor(int r, int g, int b) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        l.backgroundColor = packColor(r, g, b);
        return 0;
    });
}
int KVAPI KvColorBarGetBackgroundColor(int* r, int* g, int* b) {
    // Null pointers are caught only inside getRgb, so a missing colour bar is reported here before
    // a null pointer is.
    return withLegend([&](ColorBarLegend& l, ColorScale&) { return getRgb(l.backgroundColor, r, g, b); });
}
int KVAPI KvColorBarSetTitle(const char* text) {
    // The text is checked before the legend is reached, so a refused title leaves any existing
    // title as it was.
    if (!textFits(text)) return refuseText("colour bar title");
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // The title object is created on first use. Setting its text also turns titleShown on, so
        // a title set after KvColorBarSetTitleShow(0) is shown again.
        if (!l.title) l.title = std::make_unique<OverlayText>();
        l.title->text = text;
        l.titleShown = 1;
        return 0;
    });
}
int KVAPI KvColorBarGetTitle(char* buffer) {
    if (!buffer) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // Until one of the title setters has created the title, there is nothing to copy, and the
        // call is refused.
        if (!l.title) return refuse("the colour bar has no title");
        // The copy includes the terminating zero, so it writes text.size() + 1 bytes into buffer.
        std::memcpy(buffer, l.title->text.c_str(), l.title->text.size() + 1);
        return 0;
    });
}
int KVAPI KvColorBarSetTitleShow(int flag) {
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        l.titleShown = flag;
        return 0;
    });
}
int KVAPI KvColorBarGetTitleShow(int* flag) {
    if (!flag) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        *flag = l.titleShown;
        return 0;
    });
}
int KVAPI KvColorBarSetTitleFont(int height, const char* faceName) {
    KvLogFont font;
    if (!logFontFromFace(height, faceName, &font)) return refuseFace();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // Setting the title font creates the title when needed, but it does not change titleShown.
        if (!l.title) l.title = std::make_unique<OverlayText>();
        l.title->setFont(font);
        return 0;
    });
}
int KVAPI KvColorBarSetTitleLOGFONT(const KvLogFont* font) {
    if (!font) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        if (!l.title) l.title = std::make_unique<OverlayText>();
        l.title->setFont(*font);
        return 0;
    });
}
int KVAPI KvColorBarGetTitleLOGFONT(KvLogFont* font) {
    if (!font) return refuseNull();
    return withLegend([&](ColorBarLegend& l, ColorScale&) {
        // A title whose font pointer is empty is refused, and *font is left unwritten.
        if (!l.title || !l.title->font) return refuse("the colour bar title has no font of its own");
        *font = *l.title->font;
        return 0;
    });
}

}  // extern "C"
