/* kvlib.h - the public C interface of KvLib.
 *
 * KvLib shows a gridded field z = f(x, y) as a lit, colour-banded 3D surface with
 * contour lines, point markers, a base picture, an axes box, a colour bar legend and a
 * title, in a window of its own (X11) or off-screen (headless).
 *
 * None of the functions takes a handle: every call addresses the current view, the view
 * created last by KvCreateObject. Every function returns 0 on success and -1 on failure
 * (no current view, a lock that could not be taken, a missing object, a bad index),
 * unless its comment says otherwise. Getters write their out-arguments only on success.
 * Colours cross the interface as three ints r, g, b of which the low 8 bits count.
 */
#ifndef KVLIB_KVLIB_H
#define KVLIB_KVLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where a 32-bit Windows build would put __stdcall; x86-64 has one calling convention. */
#define KVAPI
#if defined(__GNUC__)
#define KVLIB_EXPORT __attribute__((visibility("default")))
#else
#define KVLIB_EXPORT
#endif

/* The font record: 60 bytes, laid out as the Windows LOGFONTA. */
typedef struct KvLogFont {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[32];
} KvLogFont;

#ifdef __cplusplus
static_assert(sizeof(KvLogFont) == 60, "KvLogFont must be 60 bytes");
#else
_Static_assert(sizeof(KvLogFont) == 60, "KvLogFont must be 60 bytes");
#endif

/* The host callback: 0 when the view's window is being destroyed, 1 when it is being
 * hidden or minimised. It runs on the view's window thread. */
typedef void(KVAPI* KvHostCallback)(int32_t reason);

/* A cursor handle: an X cursor id on X11; 0 brings back the default cursor. */
typedef uint32_t KvCursor;

/* ---- views and windows ---------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvCreateObject(void);   /* the new view's id, or -1 */
KVLIB_EXPORT int KVAPI KvClose(void);
KVLIB_EXPORT int KVAPI KvShowWindow(void);     /* window status: 0, -2, -3, -4, -100; or -1 */
KVLIB_EXPORT int KVAPI KvActivateWindow(void);
KVLIB_EXPORT int KVAPI KvHideWindow(void);
KVLIB_EXPORT int KVAPI KvMoveWindow(int x, int y, int width, int height);
KVLIB_EXPORT int KVAPI KvGetWindowPosition(int* x, int* y, int* width, int* height);

/* ---- navigation ------------------------------------------------------------------ */
KVLIB_EXPORT int KVAPI KvRotate(double x, double y, double z);
KVLIB_EXPORT int KVAPI KvGetRotate(double* x, double* y, double* z);
KVLIB_EXPORT int KVAPI KvTranslate(int x0, int y0, int x1, int y1);
KVLIB_EXPORT int KVAPI KvSetTranslation(double tx, double ty);
KVLIB_EXPORT int KVAPI KvGetTranslation(double* tx, double* ty);
KVLIB_EXPORT int KVAPI KvSetInitPosition(void);
KVLIB_EXPORT int KVAPI KvSetZoom(double zoom);
KVLIB_EXPORT int KVAPI KvGetZoom(double* zoom);
KVLIB_EXPORT int KVAPI KvSetZoomFactor(double factor);
KVLIB_EXPORT int KVAPI KvGetZoomFactor(double* factor);
KVLIB_EXPORT int KVAPI KvSetPerspective(int flag);
KVLIB_EXPORT int KVAPI KvGetPerspective(int* flag);
KVLIB_EXPORT int KVAPI KvSetPerspectiveAngle(double value);
KVLIB_EXPORT int KVAPI KvGetPerspectiveAngle(double* value);
KVLIB_EXPORT int KVAPI KvSetZStretch(double value);
KVLIB_EXPORT int KVAPI KvGetZStretch(double* value);
KVLIB_EXPORT int KVAPI KvSetYStretch(double value);
KVLIB_EXPORT int KVAPI KvGetYStretch(double* value);

/* ---- appearance and host hooks ------------------------------------------------------ */
KVLIB_EXPORT int KVAPI KvSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvGetBackgroundColor(int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvSetCursor(int which, KvCursor cursor);
KVLIB_EXPORT int KVAPI KvSetCallbackfunction(KvHostCallback callback);
KVLIB_EXPORT int KVAPI KvSetFullWindow(int flag);
KVLIB_EXPORT int KVAPI KvGetFullWindow(int* flag);

/* ---- data -------------------------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvLoadGrid(const char* path);
KVLIB_EXPORT int KVAPI KvSetGrid(int nx, int ny, double* x, double* y, double* z, int* mask);
KVLIB_EXPORT int KVAPI KvLoadPoints(const char* path);
KVLIB_EXPORT int KVAPI KvSetPoints(int count, double* x, double* y, double* z);
KVLIB_EXPORT int KVAPI KvLoadPicture(const char* path);

/* ---- grid queries and index windows ---------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvGridGetSize(int* nx, int* ny);
KVLIB_EXPORT int KVAPI KvGridGetMinMaxValues(double* min, double* max);
KVLIB_EXPORT int KVAPI KvGridSetSlices(int firstColumn, int lastColumn, int firstRow, int lastRow);
KVLIB_EXPORT int KVAPI KvGridSetSlicesEx(int firstColumn, int lastColumn, int firstRow, int lastRow,
                                         int firstLevel, int lastLevel);
KVLIB_EXPORT int KVAPI KvGridGetSlices(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow);

/* ---- colour scale -------------------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvColorBarSetColorsCount(int count);
KVLIB_EXPORT int KVAPI KvColorBarGetColorsCount(void); /* the count, or -1 */
KVLIB_EXPORT int KVAPI KvColorBarSetMinColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetMinColor(int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetMaxColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetMaxColor(int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetColors(int from, int r1, int g1, int b1, int to, int r2, int g2, int b2);
KVLIB_EXPORT int KVAPI KvColorBarGetColor(int index, int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetMinMax(int fixed, double min, double max);
KVLIB_EXPORT int KVAPI KvColorBarGetMinMax(int* fixed, double* min, double* max);
KVLIB_EXPORT int KVAPI KvColorBarSetLevelsLimit(int firstLevel, int lastLevel);
KVLIB_EXPORT int KVAPI KvColorBarGetLevelsLimit(int* firstLevel, int* lastLevel);

/* ---- colour bar legend --------------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvColorBarSetShow(int flag);
KVLIB_EXPORT int KVAPI KvColorBarGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvColorBarSetPosition(int position);
KVLIB_EXPORT int KVAPI KvColorBarGetPosition(int* position);
KVLIB_EXPORT int KVAPI KvColorBarSetUpDown(int upDown);
KVLIB_EXPORT int KVAPI KvColorBarGetUpDown(int* upDown);
KVLIB_EXPORT int KVAPI KvColorBarSetDecimalPlaces(int places);
KVLIB_EXPORT int KVAPI KvColorBarGetDecimalPlaces(int* places);
KVLIB_EXPORT int KVAPI KvColorBarSetFont(int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvColorBarSetLOGFONT(const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvColorBarGetLOGFONT(KvLogFont* font);
KVLIB_EXPORT int KVAPI KvColorBarSetVerticalMargins(double top, double bottom);
KVLIB_EXPORT int KVAPI KvColorBarGetVerticalMargins(double* top, double* bottom);
KVLIB_EXPORT int KVAPI KvColorBarSetCellColor(int flag, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetCellColor(int* flag, int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetBackgroundColor(int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetTitle(const char* text);
KVLIB_EXPORT int KVAPI KvColorBarGetTitle(char* buffer);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleShow(int flag);
KVLIB_EXPORT int KVAPI KvColorBarGetTitleShow(int* flag);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleFont(int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleLOGFONT(const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvColorBarGetTitleLOGFONT(KvLogFont* font);

/* ---- title (lines 0, 1, 2) ------------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvTitleSetShow(int flag);
KVLIB_EXPORT int KVAPI KvTitleGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvTitleSetText(int line, const char* text);
KVLIB_EXPORT int KVAPI KvTitleGetText(int line, char* buffer);
KVLIB_EXPORT int KVAPI KvTitleSetFont(int line, int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvTitleSetLOGFONT(int line, const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvTitleGetLOGFONT(int line, KvLogFont* font);
KVLIB_EXPORT int KVAPI KvTitleSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvTitleGetBackgroundColor(int* r, int* g, int* b);

/* ---- axes box, ticks and 3D axes (axis 0, 1, 2 for x, y, z) ------------------------------ */
KVLIB_EXPORT int KVAPI KvBoxSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBoxGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvBoxTicksSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBoxTicksGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvBoxSetTextColor(int axis, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvBoxGetTextColor(int axis, int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvBoxSetDecimalPlaces(int axis, int places);
KVLIB_EXPORT int KVAPI KvBoxGetDecimalPlaces(int axis, int* places);
KVLIB_EXPORT int KVAPI KvBoxSetCount(int axis, int count);
KVLIB_EXPORT int KVAPI KvBoxGetCount(int axis, int* count);
KVLIB_EXPORT int KVAPI KvBoxSetFontSize(double factor);
KVLIB_EXPORT int KVAPI KvBoxGetFontSize(double* factor);
KVLIB_EXPORT int KVAPI KvAxesSetShow(int flag);
KVLIB_EXPORT int KVAPI KvAxesGetShow(int* flag);

/* ---- contours, points and base picture ---------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvContoursSetShow(int flag);
KVLIB_EXPORT int KVAPI KvContoursGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvSetContours(double width, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvGetContours(double* width, int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvPointsSetShow(int flag);
KVLIB_EXPORT int KVAPI KvPointsGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvPointsSetLines(double width, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvPointsGetLines(double* width, int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvBaseImageSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBaseImageGetShow(int* flag);
KVLIB_EXPORT int KVAPI KvBaseImageSetOffset(double offset);
KVLIB_EXPORT int KVAPI KvBaseImageGetOffset(double* offset);

/* ---- redraw and image save ------------------------------------------------------------- */
KVLIB_EXPORT int KVAPI KvRedraw(void);
KVLIB_EXPORT int KVAPI KvColorBarRedraw(void);
KVLIB_EXPORT int KVAPI KvTitleRedraw(void);
KVLIB_EXPORT int KVAPI KvImageSetSize(int width, int height);
KVLIB_EXPORT int KVAPI KvImageSave(const char* path); /* ".png" writes PNG, else 24-bit BMP */
/* Saves like KvImageSave and waits (up to 60 s) until the window thread has written the
 * file: 0 once it is complete on disk, -1 with the reason (KvGetLastError) otherwise, for
 * instance when the view has no window yet or the folder takes no new files. A file that
 * is replaced keeps its permissions; a symbolic link stays and the file it leads to is
 * written; a failed save leaves an existing file as it was. */
KVLIB_EXPORT int KVAPI KvImageSaveNow(const char* path);

/* The reason of the last failure on the calling thread: short English text such as
 * "no current view" or "colour index 1300 is outside 0..1255", or "" when the thread's last
 * call succeeded. Each thread has its own; the text stays valid until that thread's next
 * call. Reading it (and KvGetProcAddress) leaves it as it is. */
KVLIB_EXPORT const char* KVAPI KvGetLastError(void);

/* Resolves a plain name ("KvLoadGrid") or a decorated one ("_KvLoadGrid@4") to its
 * function; null for any other name. */
KVLIB_EXPORT void* KVAPI KvGetProcAddress(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* KVLIB_KVLIB_H */
