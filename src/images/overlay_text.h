// overlay_text.h - the state of the 2D overlays: text items with optional fonts, the title
// block's three lines, and the colour bar legend's settings. Drawing lives elsewhere.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "kvlib/kvlib.h"

namespace kv {

// The library's default font record: "Arial", weight 400, character set 1.
inline KvLogFont defaultLogFont(int height) {
    KvLogFont f{};
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfCharSet = 1;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

// A font record from a height and a face name as the Set*Font exports build it: every field
// 0 but the height, character set 1 and the name. False for a null name or one that does not
// fit the record's 32 bytes with its terminator.
inline bool logFontFromFace(int height, const char* face, KvLogFont* out) {
    if (!face) return false;
    const size_t length = strnlen(face, sizeof out->lfFaceName);
    if (length >= sizeof out->lfFaceName) return false;
    KvLogFont f{};
    f.lfHeight = height;
    f.lfCharSet = 1;
    std::memcpy(f.lfFaceName, face, length + 1);
    *out = f;
    return true;
}

// One text item of an overlay: its own copy of the text and, optionally, its own font.
struct OverlayText {
    std::string text;
    std::unique_ptr<KvLogFont> font;  // null: the canvas font

    void setFont(const KvLogFont& f) { font = std::make_unique<KvLogFont>(f); }
};

// The title block: up to three centred lines above the scene.
struct TitleBlock {
    static constexpr int kLines = 3;
    static bool validLine(int i) { return i >= 0 && i < kLines; }

    int shown = 1;
    uint32_t backgroundColor = 0xFFFFFF;
    OverlayText lines[kLines];
    // Bumped by every change, so the overlay knows its texture is stale.
    int generation = 0;
};

// The colour bar legend's own settings (the colours and levels are the colour scale's).
struct ColorBarLegend {
    int shown = 1;
    int position = 1;  // 1 right of the scene, 0 left
    int upDown = 0;    // 0 largest value at the top
    KvLogFont font = defaultLogFont(-10);
    double topMargin = 0.4, bottomMargin = 0.15;
    int cellBorder = 1;
    uint32_t cellBorderColor = 0x000000;
    uint32_t backgroundColor = 0xFFFFFF;
    int fixedBarWidth = 0;
    int fullHeight = 0;
    std::unique_ptr<OverlayText> title;  // null until a title is set
    int titleShown = 1;

    ColorBarLegend() = default;
    ColorBarLegend(const ColorBarLegend& o) { *this = o; }
    ColorBarLegend& operator=(const ColorBarLegend& o) {
        if (this == &o) return *this;
        shown = o.shown;
        position = o.position;
        upDown = o.upDown;
        font = o.font;
        topMargin = o.topMargin;
        bottomMargin = o.bottomMargin;
        cellBorder = o.cellBorder;
        cellBorderColor = o.cellBorderColor;
        backgroundColor = o.backgroundColor;
        fixedBarWidth = o.fixedBarWidth;
        fullHeight = o.fullHeight;
        titleShown = o.titleShown;
        title.reset();
        if (o.title) {
            title = std::make_unique<OverlayText>();
            title->text = o.title->text;
            if (o.title->font) title->setFont(*o.title->font);
        }
        return *this;
    }
};

}  // namespace kv
