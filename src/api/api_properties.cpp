// api_properties.cpp - exports that read and write view settings: background, cursors,
// stretches, the box and its axis formats, the title block, contour and point line
// settings, the base picture, index windows and the image-save request.
#include <cmath>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "api/kvlib_app.h"
#include "api/window_thread.h"
#include "common/color.h"
#include "common/label_format.h"
#include "glwindow/image_file.h"
#include "kvlib/kvlib.h"

using namespace kv;

namespace {

using View = OpenGL3DOdivaView;

// A setter of one field of the current view.
template <class Set>
int setOnView(Set&& set) {
    // Setters built on this pass a writer that returns nothing; the 0 result is added here, and
    // none of them asks for a redraw.
    return withCurrentView([&](View& v) {
        set(v);
        return 0;
    });
}

// A getter: -1 for a null target, else writes it.
template <class T, class Get>
int getFromView(T* out, Get&& get) {
    // The null check comes before the view is looked up, so a null target refuses without reading
    // the view; the getter's value is assigned to *out, converting to T.
    if (!out) return refuseNull();
    return withCurrentView([&](View& v) {
        *out = get(v);
        return 0;
    });
}

// How long KvImageSaveNow waits for the window thread: a 16384-pixel square renders and
// compresses in far less on any machine that can hold it.
constexpr int kSaveWaitSeconds = 60;
// Upper bound for KvSetAntialiasing; 0 is allowed as well.
constexpr int kMaxAntialiasSamples = 16;

// strnlen reads at most 512 bytes of the path, so a long text is never scanned past that; a
// 511-byte path fits with its terminator, a 512-byte one does not.
bool fitsPath(const char (&buffer)[512], const char* path) { return strnlen(path, sizeof buffer) < sizeof buffer; }

// Copies the text into a path buffer of the view; refuses null and paths that do not fit.
bool storePath(char (&buffer)[512], const char* path) {
    if (!path) return false;
    // Same bound as fitsPath: length 511 is the longest that leaves room for the terminator, and
    // the memcpy copies length + 1 bytes so the terminator comes along.
    const size_t length = strnlen(path, sizeof buffer);
    if (length >= sizeof buffer) return false;
    std::memcpy(buffer, path, length + 1);
    return true;
}

int refuseAxis(int axis) { return refuse("axis %d is outside 0..2", axis); }
// The upper bound printed is kLines - 1, the last valid index.
int refuseLine(int line) { return refuse("title line %d is outside 0..%d", line, TitleBlock::kLines - 1); }

}  // namespace

extern "C" {

// ---- appearance -------------------------------------------------------------------------
int KVAPI KvSetBackgroundColor(int r, int g, int b) {
    // The three parts are packed as given, with no range check here; KvGetBackgroundColor unpacks
    // the same field.
    return setOnView([&](View& v) { v.backgroundColor = packColor(r, g, b); });
}
int KVAPI KvGetBackgroundColor(int* r, int* g, int* b) {
    if (!r || !g || !b) return refuseNull();
    return withCurrentView([&](View& v) {
        unpackColor(v.backgroundColor, r, g, b);
        return 0;
    });
}

// which selects the plain drag cursor (0) or the shift-drag cursor (1); any other value changes
// nothing and still returns 0.
int KVAPI KvSetCursor(int which, KvCursor cursor) {
    return setOnView([&](View& v) {
        if (which == 0) v.customDragCursor = cursor;
        if (which == 1) v.customShiftDragCursor = cursor;
    });
}

int KVAPI KvSetFullWindow(int flag) {
    // The switch itself happens on the window thread, which owns the off-screen target;
    // before the window exists the wish waits for it.
    return setOnView([&](View& v) {
        // Flag 0 asks for memory-DC mode, any other value for on-screen (full window) mode.
        v.memoryDCWanted = flag == 0 ? 1 : 0;
        if (platform::isWindow(v.window())) platform::postMessage(v.window(), KV_MSG_WINDOW_MODE, 0, 0);
    });
}
// Reads memoryDC, the mode in force, not memoryDCWanted, so right after KvSetFullWindow it can
// still report the old mode until the window thread has switched.
int KVAPI KvGetFullWindow(int* flag) {
    return getFromView(flag, [](View& v) { return v.memoryDC != 1 ? 1 : 0; });
}

// ---- stretches ------------------------------------------------------------------------------
int KVAPI KvSetZStretch(double value) {
    // Checked before the view is taken, so a NaN or infinity never reaches zStretch.
    if (!std::isfinite(value)) return refuse("the Z stretch is not a finite number");
    return setOnView([&](View& v) { v.zStretch = value; });
}
int KVAPI KvGetZStretch(double* value) {
    return getFromView(value, [](View& v) { return v.zStretch; });
}
int KVAPI KvSetYStretch(double value) {
    if (!std::isfinite(value)) return refuse("the Y stretch is not a finite number");
    return setOnView([&](View& v) {
        v.yStretch = value;
        // yScale is derived on each set: a stretch of 2 with baseScale 0.5 gives yScale 1. The Z
        // stretch keeps no such derived value.
        v.yScale = value * v.baseScale;
    });
}
int KVAPI KvGetYStretch(double* value) {
    return getFromView(value, [](View& v) { return v.yStretch; });
}
int KVAPI KvGetPerspectiveAngle(double* value) {
    return getFromView(value, [](View& v) { return v.perspectiveAngle; });
}

// ---- box, ticks, axis formats, 3D axes --------------------------------------------------------
int KVAPI KvBoxGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.boxShown; });
}
int KVAPI KvBoxTicksSetShow(int flag) {
    return setOnView([&](View& v) { v.boxTicksShown = flag; });
}
int KVAPI KvBoxTicksGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.boxTicksShown; });
}
int KVAPI KvBoxSetTextColor(int axis, int r, int g, int b) {
    // The axis is checked before the view is taken, since it indexes formats directly.
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    // textColor is an int field, so the packed color is cast in here and cast back to Color by
    // KvBoxGetTextColor.
    return setOnView([&](View& v) { v.axes.formats[axis].textColor = static_cast<int>(packColor(r, g, b)); });
}
int KVAPI KvBoxGetTextColor(int axis, int* r, int* g, int* b) {
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    if (!r || !g || !b) return refuseNull();
    return withCurrentView([&](View& v) {
        unpackColor(static_cast<Color>(v.axes.formats[axis].textColor), r, g, b);
        return 0;
    });
}
int KVAPI KvBoxSetDecimalPlaces(int axis, int places) {
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    if (!validDecimalPlaces(places)) return refuse("%d decimal places is outside 0..%d", places, kMaxDecimalPlaces);
    return setOnView([&](View& v) { v.axes.formats[axis].decimalPlaces = places; });
}
int KVAPI KvBoxGetDecimalPlaces(int axis, int* places) {
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    return getFromView(places, [&](View& v) { return v.axes.formats[axis].decimalPlaces; });
}
int KVAPI KvBoxSetCount(int axis, int count) {
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    // The tick count is stored as given; only the axis is checked.
    return setOnView([&](View& v) { v.axes.formats[axis].tickCount = count; });
}
int KVAPI KvBoxGetCount(int axis, int* count) {
    if (!GGLAxe::validAxis(axis)) return refuseAxis(axis);
    return getFromView(count, [&](View& v) { return v.axes.formats[axis].tickCount; });
}
int KVAPI KvBoxSetFontSize(double factor) {
    // The font size goes through axes.setFontSize rather than a field, and KvBoxGetFontSize reads
    // it back the same way.
    return setOnView([&](View& v) { v.axes.setFontSize(factor); });
}
int KVAPI KvBoxGetFontSize(double* factor) {
    return getFromView(factor, [](View& v) { return v.axes.getFontSize(); });
}
int KVAPI KvAxesSetShow(int flag) {
    return setOnView([&](View& v) { v.axesShown = flag; });
}
int KVAPI KvAxesGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.axesShown; });
}

// ---- title block ---------------------------------------------------------------------------
int KVAPI KvTitleSetShow(int flag) {
    return setOnView([&](View& v) { v.titleShown = flag; });
}
int KVAPI KvTitleGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.titleShown; });
}
int KVAPI KvTitleSetText(int line, const char* text) {
    if (!TitleBlock::validLine(line)) return refuseLine(line);
    // Both checks run before the view is taken. Each title setter bumps title.generation after its
    // change; KvTitleSetShow and KvTitleRedraw do not.
    if (!textFits(text)) return refuseText("title text");
    return setOnView([&](View& v) {
        v.title.lines[line].text = text;
        ++v.title.generation;
    });
}
int KVAPI KvTitleGetText(int line, char* buffer) {
    if (!TitleBlock::validLine(line)) return refuseLine(line);
    if (!buffer) return refuseNull();
    return withCurrentView([&](View& v) {
        const std::string& text = v.title.lines[line].text;
        if (text.empty()) return refuse("title line %d has no text", line);
        // No buffer size is passed: the caller's buffer must hold the text plus its terminator,
        // text.size() + 1 bytes. A line never given text is refused instead of copied.
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return 0;
    });
}
int KVAPI KvTitleSetFont(int line, int height, const char* faceName) {
    KvLogFont font;
    if (!TitleBlock::validLine(line)) return refuseLine(line);
    // The face name and height are turned into a KvLogFont before the view is taken, so a face
    // that cannot be resolved refuses without touching the title.
    if (!logFontFromFace(height, faceName, &font)) return refuseFace();
    return setOnView([&](View& v) {
        v.title.lines[line].setFont(font);
        ++v.title.generation;
    });
}
int KVAPI KvTitleSetLOGFONT(int line, const KvLogFont* font) {
    if (!TitleBlock::validLine(line)) return refuseLine(line);
    if (!font) return refuseNull();
    return setOnView([&](View& v) {
        v.title.lines[line].setFont(*font);
        ++v.title.generation;
    });
}
int KVAPI KvTitleGetLOGFONT(int line, KvLogFont* font) {
    if (!TitleBlock::validLine(line)) return refuseLine(line);
    if (!font) return refuseNull();
    return withCurrentView([&](View& v) {
        // A line whose font tests false has no font of its own and is refused rather than reported
        // with some default, so the caller's font is left unchanged.
        if (!v.title.lines[line].font) return refuse("title line %d has no font of its own", line);
        *font = *v.title.lines[line].font;
        return 0;
    });
}
int KVAPI KvTitleSetBackgroundColor(int r, int g, int b) {
    return setOnView([&](View& v) {
        // Unlike the view background, the title background counts as a title change and bumps
        // generation.
        v.title.backgroundColor = packColor(r, g, b);
        ++v.title.generation;
    });
}
int KVAPI KvTitleGetBackgroundColor(int* r, int* g, int* b) {
    if (!r || !g || !b) return refuseNull();
    return withCurrentView([&](View& v) {
        unpackColor(v.title.backgroundColor, r, g, b);
        return 0;
    });
}

// ---- contour and point lines ------------------------------------------------------------------
int KVAPI KvContoursGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.contoursShown; });
}
int KVAPI KvSetContours(double width, int r, int g, int b) {
    return setOnView([&](View& v) {
        // Width and color are stored as given, with no range check; KvPointsSetLines does the same
        // for the point lines.
        v.contourWidth = width;
        v.contourColor = packColor(r, g, b);
    });
}
int KVAPI KvGetContours(double* width, int* r, int* g, int* b) {
    if (!width || !r || !g || !b) return refuseNull();
    return withCurrentView([&](View& v) {
        *width = v.contourWidth;
        unpackColor(v.contourColor, r, g, b);
        return 0;
    });
}
int KVAPI KvPointsGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.pointsShown; });
}
int KVAPI KvPointsSetLines(double width, int r, int g, int b) {
    return setOnView([&](View& v) {
        v.pointWidth = width;
        v.pointColor = packColor(r, g, b);
    });
}
int KVAPI KvPointsGetLines(double* width, int* r, int* g, int* b) {
    if (!width || !r || !g || !b) return refuseNull();
    return withCurrentView([&](View& v) {
        *width = v.pointWidth;
        unpackColor(v.pointColor, r, g, b);
        return 0;
    });
}

// ---- base picture -----------------------------------------------------------------------------
int KVAPI KvBaseImageGetShow(int* flag) {
    return getFromView(flag, [](View& v) { return v.basePictureShown; });
}
int KVAPI KvBaseImageSetOffset(double offset) {
    // The plane's height comes from it: a NaN or infinite offset would leave no plane.
    if (!std::isfinite(offset)) return refuse("the base picture offset is not a finite number");
    return setOnView([&](View& v) { v.basePictureOffset = offset; });
}
int KVAPI KvBaseImageGetOffset(double* offset) {
    return getFromView(offset, [](View& v) { return v.basePictureOffset; });
}

// ---- index windows ---------------------------------------------------------------------------
int KVAPI KvGridSetSlices(int firstColumn, int lastColumn, int firstRow, int lastRow) {
    // The four bounds are stored as given, with no ordering check between first and last.
    return setOnView([&](View& v) {
        v.firstColumn = firstColumn;
        v.lastColumn = lastColumn;
        v.firstRow = firstRow;
        v.lastRow = lastRow;
    });
}
// Also writes firstLevel and lastLevel, the same fields KvColorBarSetLevelsLimit sets, so
// whichever call comes last wins.
int KVAPI KvGridSetSlicesEx(int firstColumn, int lastColumn, int firstRow, int lastRow, int firstLevel,
                            int lastLevel) {
    return setOnView([&](View& v) {
        v.firstColumn = firstColumn;
        v.lastColumn = lastColumn;
        v.firstRow = firstRow;
        v.lastRow = lastRow;
        v.firstLevel = firstLevel;
        v.lastLevel = lastLevel;
    });
}
// Returns only columns and rows; the levels come back through KvColorBarGetLevelsLimit.
int KVAPI KvGridGetSlices(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow) {
    if (!firstColumn || !lastColumn || !firstRow || !lastRow) return refuseNull();
    return withCurrentView([&](View& v) {
        *firstColumn = v.firstColumn;
        *lastColumn = v.lastColumn;
        *firstRow = v.firstRow;
        *lastRow = v.lastRow;
        return 0;
    });
}
int KVAPI KvColorBarSetLevelsLimit(int firstLevel, int lastLevel) {
    return setOnView([&](View& v) {
        v.firstLevel = firstLevel;
        v.lastLevel = lastLevel;
    });
}
int KVAPI KvColorBarGetLevelsLimit(int* firstLevel, int* lastLevel) {
    if (!firstLevel || !lastLevel) return refuseNull();
    return withCurrentView([&](View& v) {
        *firstLevel = v.firstLevel;
        *lastLevel = v.lastLevel;
        return 0;
    });
}

// ---- image save request -------------------------------------------------------------------------
int KVAPI KvImageSetSize(int width, int height) {
    return withCurrentView([&](View& v) {
        // The limit comes from the view, so the check runs inside the lambda: with a largest side
        // of 16384, 16384 x 1 is taken while 0 x 100 and 16385 x 100 are refused.
        const int largest = v.largestImageSide();
        if (width < 1 || height < 1 || width > largest || height > largest)
            return refuse("image size %d x %d is outside 1..%d per side", width, height, largest);
        v.imageWidth = width;
        v.imageHeight = height;
        return 0;
    });
}
int KVAPI KvImageSave(const char* path) {
    if (!path) return refuse("the image path is null");
    return withCurrentView([&](View& v) {
        // The length is checked against the view's 512-byte imagePath before checkImageTarget,
        // whose failure is passed on as -1 with no reason added here.
        if (!fitsPath(v.imagePath, path)) return refuse("the image path is longer than %zu bytes", sizeof v.imagePath - 1);
        if (!checkImageTarget(path)) return -1;
        // Its result is not needed: path is non-null and fitsPath has already passed.
        storePath(v.imagePath, path);
        // Before the window exists the request waits for it (a later one replaces it): the
        // window thread saves it after the window's first paint.
        if (platform::isWindow(v.window()))
            platform::postMessage(v.window(), KV_MSG_SAVE_IMAGE, 0, 0);
        else
            v.imageSavePending = true;
        return 0;
    });
}

int KVAPI KvImageSaveNow(const char* path) {
    if (!path) return refuse("the image path is null");
    // Filled inside the lambda and used after it; this call's copy keeps the ticket alive for the
    // wait even after the window thread has finished with it.
    std::shared_ptr<ImageSaveTicket> ticket;
    const int posted = withCurrentView([&](View& v) {
        if (!fitsPath(v.imagePath, path)) return refuse("the image path is longer than %zu bytes", sizeof v.imagePath - 1);
        if (!checkImageTarget(path)) return -1;
        if (!platform::isWindow(v.window())) return refuse("the view has no window: show it before saving");
        // The window thread would be waiting on a save only it can perform, so that case is
        // refused at once instead of timing out.
        if (t_windowThreadOf == &v) return refuse("the view's own window thread cannot wait for its save");
        ticket = std::make_shared<ImageSaveTicket>(path);
        v.waitedSaves.push(ticket);
        if (!platform::postMessage(v.window(), KV_MSG_SAVE_IMAGE, KV_SAVE_WAITED, 0)) {
            // Removes the ticket pushed just above, so a failed post leaves no waited save queued
            // for a window that will not serve it.
            v.waitedSaves.dropNewest();
            return refuse("the view's window is gone");
        }
        return 0;
    });
    // The lambda's refusal already set the reason, so only -1 is returned here.
    if (posted != 0) return -1;
    // Outside the state lock, which the window thread needs to render.
    bool written = false;
    std::string reason;
    // A false return from waitFor is treated as the 60 s running out; otherwise written and reason
    // carry the outcome reported for the ticket.
    if (!ticket->waitFor(std::chrono::seconds(kSaveWaitSeconds), &written, &reason))
        return refuse("the image was not written within %d s", kSaveWaitSeconds);
    // A failure with an empty reason falls back to a fixed text, so KvGetLastError never reads
    // empty after a failed save.
    if (!written) return refuse("%s", reason.empty() ? "the image was not written" : reason.c_str());
    // exportResult(0) clears the last error, so a success leaves no stale reason behind.
    return exportResult(0);
}

int KVAPI KvSetAntialiasing(int samples) {
    // The sample count is checked before the view is taken; unlike the setOnView setters, this one
    // asks for a redraw.
    if (samples < 0 || samples > kMaxAntialiasSamples)
        return refuse("%d samples is outside 0..%d", samples, kMaxAntialiasSamples);
    return withCurrentView([&](View& v) {
        v.antialiasSamples = samples;
        v.redrawRequest();
        return 0;
    });
}

}  // extern "C"
