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
 *
 * Units and layouts: coordinates and values are in the grid's own data units; grid arrays are
 * rows of nodes, the node in column i and row j at [j * nx + i], row 0 at the lowest y;
 * colours are r, g, b ints 0..255; angles are in degrees; window and image sizes in pixels.
 * A call works before the window exists (KvShowWindow) unless its comment says it needs the
 * window. After every -1, KvGetLastError says why on the calling thread.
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

/* The size of a buffer that always holds a text a getter copies back (title lines, the colour
 * bar title): the setters refuse texts of this many bytes or more. */
#define KV_TEXT_BUFFER_SIZE 1024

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
 * hidden or minimised. It runs on the view's window thread. A window whose X connection
 * breaks (the server goes away, or kills the client) is destroyed too, with 0, and later
 * calls on its view return -1 with that reason; the host process goes on. */
typedef void(KVAPI* KvHostCallback)(int32_t reason);

/* A cursor handle: an X cursor id on X11; 0 brings back the default cursor. */
typedef uint32_t KvCursor;

/* ---- views and windows ---------------------------------------------------------- */
/* Creates a view and makes it the current view; every later call addresses it until the next
 * KvCreateObject. The view starts without a window and without data. Returns the new view's
 * id (0, 1, 2, ... in creation order), or -1. */
KVLIB_EXPORT int KVAPI KvCreateObject(void);   /* the new view's id, or -1 */
/* Closes the current view: with a window, the window thread calls the host callback with 0,
 * releases the GL resources, takes the view out of the registry and destroys the window, and
 * calls made after it see no current view. A view whose window was never shown has nothing
 * to tear down and stays current. Returns 0, or -1 when there is no current view. */
KVLIB_EXPORT int KVAPI KvClose(void);
/* The first call opens the view's window (an X11 top-level window "3D view", or an off-screen
 * one when no display can be opened) on a thread of its own, with its GL context, and waits
 * for it; it returns the window status: 0 when the window is up, -2 no drawing surface, -3 no
 * pixel format, -4 no GL context, -100 the window cannot be created, -1 no current view or
 * no thread. After a failed start the view has no window and a later call may try again.
 * Later calls show the existing window again and repaint it, returning 0 or -1. Calls listed
 * below as needing the window refuse until this has returned 0. */
KVLIB_EXPORT int KVAPI KvShowWindow(void);     /* window status: 0, -2, -3, -4, -100; or -1 */
/* Shows the window, brings it to the front and repaints it. Needs the window: -1 without
 * one. */
KVLIB_EXPORT int KVAPI KvActivateWindow(void);
/* Hides the window; when it was visible, the host callback is called with 1 on the window
 * thread. Needs the window: -1 without one. */
KVLIB_EXPORT int KVAPI KvHideWindow(void);
/* Places the window: x, y of its top-left corner and its width and height, screen pixels of
 * the outer window. Before the window exists the rectangle is kept and used when
 * KvShowWindow opens it; with a window the move happens on the window thread shortly after
 * the call returns. Returns 0, or -1 with no current view. */
KVLIB_EXPORT int KVAPI KvMoveWindow(int x, int y, int width, int height);
/* Writes the window's outer rectangle: left, top (screen pixels), width and height. Needs the
 * window: -1 without one, or for a null pointer. */
KVLIB_EXPORT int KVAPI KvGetWindowPosition(int* x, int* y, int* width, int* height);

/* ---- navigation ------------------------------------------------------------------ */
/* Sets the scene's rotation about the x, y and z axes, in degrees (folded into (-180, 180]),
 * as the left mouse button would turn it, and repaints. Works with or without a window. */
KVLIB_EXPORT int KVAPI KvRotate(double x, double y, double z);
/* Writes the three rotation angles last set by KvRotate or the mouse, in degrees. */
KVLIB_EXPORT int KVAPI KvGetRotate(double* x, double* y, double* z);
/* Pans the scene as a Shift-drag of the left button from (x0, y0) to (x1, y1) would, in
 * client pixels (the low 16 bits of each, unsigned), and repaints. */
KVLIB_EXPORT int KVAPI KvTranslate(int x0, int y0, int x1, int y1);
/* Sets (tx) or writes (KvGetTranslation) the pan of the scene from its fitted position, in
 * the grid's data units along x and y. Setting it repaints. */
KVLIB_EXPORT int KVAPI KvSetTranslation(double tx, double ty);
KVLIB_EXPORT int KVAPI KvGetTranslation(double* tx, double* ty);
/* Fits the camera to the scene box again, so that KvGetZoom reads 1, and repaints. */
KVLIB_EXPORT int KVAPI KvSetInitPosition(void);
/* KvSetZoom puts the camera back at its fitted distance and then, in a parallel projection,
 * magnifies by zoom (2 shows the scene twice as large); in perspective it only divides the
 * mouse wheel's step by zoom. A zoom <= 0 just resets the camera. Repaints. KvGetZoom writes
 * how far the camera has moved in from its fitted distance: 1 at that distance (right after
 * KvSetInitPosition or KvSetZoom), more as the wheel moves it closer, 0 before the camera was
 * first fitted (that needs a grid and the window). */
KVLIB_EXPORT int KVAPI KvSetZoom(double zoom);
KVLIB_EXPORT int KVAPI KvGetZoom(double* zoom);
/* The step of one mouse-wheel notch, as a multiple of the default step (1); 0 makes the wheel
 * do nothing. The getter writes the value last set. */
KVLIB_EXPORT int KVAPI KvSetZoomFactor(double factor);
KVLIB_EXPORT int KVAPI KvGetZoomFactor(double* factor);
/* 1 for a perspective projection (the default), 0 for a parallel one; seen at the next paint.
 * The getter writes the flag in use. */
KVLIB_EXPORT int KVAPI KvSetPerspective(int flag);
KVLIB_EXPORT int KVAPI KvGetPerspective(int* flag);
/* The perspective setting as a percentage (default 15) of the field-of-view range 10 to 75
 * degrees: the field of view is 10 + value * 0.65 degrees. In perspective the scene is fitted
 * again with the new angle, keeping rotation, zoom and pan. The getter writes the value last
 * set. */
KVLIB_EXPORT int KVAPI KvSetPerspectiveAngle(double value);
KVLIB_EXPORT int KVAPI KvGetPerspectiveAngle(double* value);
/* Vertical exaggeration of the surface (1 = as the data's units; a grid sets an automatic
 * value when loaded). Takes effect at the next KvRedraw; -1 for NaN or an infinity. */
KVLIB_EXPORT int KVAPI KvSetZStretch(double value);
KVLIB_EXPORT int KVAPI KvGetZStretch(double* value);
/* Stretch of the y axis against the x axis (default 1). Takes effect at the next KvRedraw;
 * -1 for NaN or an infinity. */
KVLIB_EXPORT int KVAPI KvSetYStretch(double value);
KVLIB_EXPORT int KVAPI KvGetYStretch(double* value);

/* ---- appearance and host hooks ------------------------------------------------------ */
/* The scene's background colour as r, g, b, 0..255 each (only the low 8 bits of each int
 * count; the default is white). Seen at the next paint. */
KVLIB_EXPORT int KVAPI KvSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvGetBackgroundColor(int* r, int* g, int* b);
/* The cursor shown while dragging with the left button: which 0 for a plain drag (turning),
 * 1 for a Shift-drag (panning); other values change nothing and still return 0. A cursor of 0
 * brings back the default (a hand, or a four-way arrow). The cursor stays the caller's. */
KVLIB_EXPORT int KVAPI KvSetCursor(int which, KvCursor cursor);
/* Stores the host callback (null for none), one for the whole process. A current view must
 * exist: -1 before the first KvCreateObject. The callback runs on the window thread and must
 * not call exports for the view that calls it (those are refused). */
KVLIB_EXPORT int KVAPI KvSetCallbackfunction(KvHostCallback callback);
/* The window mode. Views always draw straight into their window (full-window mode), and
 * images are rendered off-screen when they are saved, so any flag leaves the view as it is
 * and returns 0; the getter writes 1. */
KVLIB_EXPORT int KVAPI KvSetFullWindow(int flag);
KVLIB_EXPORT int KVAPI KvGetFullWindow(int* flag);

/* ---- data -------------------------------------------------------------------------- */
/* Reads a grid text file and replaces the view's grid with it; the colour levels, the scene
 * box, the automatic z stretch and the cell window follow the new grid. -1, with the old grid
 * kept, for a null path, a file that cannot be opened or is not a regular file (the reason
 * names the file's error, e.g. "No such file or directory"), and a file that holds no grid
 * (bad counts, too few or non-finite coordinates) or one too wide to show (as KvSetGrid);
 * KvGetLastError tells which. Works without a window; the surface appears at the next
 * KvRedraw. */
KVLIB_EXPORT int KVAPI KvLoadGrid(const char* path);
/* Replaces the view's grid with nx columns by ny rows of nodes (nx, ny >= 1):
 *   x     nx node coordinates along x, ascending;
 *   y     ny node coordinates along y, ascending;
 *   z     nx * ny values in row order: the node in column i and row j is z[j * nx + i], and
 *         row 0 lies at the lowest y (y[0]); null makes every node blank;
 *   mask  nx * ny ints in the same order, 0 for a blank node (no data, no surface there) and
 *         nonzero for a node with data; null marks every node as holding data.
 * A node whose value is NaN or infinite is blank as well. The arrays are copied; the caller
 * keeps them. -1 (the view keeps its old grid) for nx or ny below 1, a missing or non-finite
 * coordinate, a grid too large to hold, or one too wide to show: an x or y extent, a value
 * range or the room kept above the highest value past the largest double. Works without a
 * window; then as KvLoadGrid. */
KVLIB_EXPORT int KVAPI KvSetGrid(int nx, int ny, double* x, double* y, double* z, int* mask);
/* Appends the points of a points file to the view's point list; the points already there stay.
 * Each line that starts with three numbers x y z gives a point; other lines are skipped. -1, the
 * list unchanged, for a null path, a path of 512 bytes or more, a file that cannot be opened or
 * read, or a file without any point line. Works without a window; the markers appear at the
 * next KvRedraw. */
KVLIB_EXPORT int KVAPI KvLoadPoints(const char* path);
/* Replaces the point list with the count points (x[k], y[k], z[k]), data units. Each point
 * shows as a vertical line up to the top of the box, labelled with its z. 0 empties the list.
 * -1 for a negative count or a null array with a positive count. */
KVLIB_EXPORT int KVAPI KvSetPoints(int count, double* x, double* y, double* z);
/* Loads a BMP picture (path shorter than 512 bytes) to lie on the plane below the box,
 * stretched over the grid's x and y extent, replacing the previous one. -1 when the picture
 * cannot be read or has no pixels. */
KVLIB_EXPORT int KVAPI KvLoadPicture(const char* path);

/* ---- grid queries and index windows ---------------------------------------------------- */
/* Writes the grid's node counts nx and ny, as given to KvSetGrid or read from the file. -1
 * before the view has a grid. */
KVLIB_EXPORT int KVAPI KvGridGetSize(int* nx, int* ny);
/* Writes the smallest and largest value of the grid's non-blank nodes. -1 before the view
 * has a grid, and for a grid whose every node is blank. */
KVLIB_EXPORT int KVAPI KvGridGetMinMaxValues(double* min, double* max);
/* The cell window: only grid cells whose column lies in firstColumn..lastColumn and whose row
 * lies in firstRow..lastRow (0-based, bounds included) are drawn. Loading or setting a grid
 * resets it to the whole grid. The Ex form also sets the level window of
 * KvColorBarSetLevelsLimit. Takes effect at the next KvRedraw. */
KVLIB_EXPORT int KVAPI KvGridSetSlices(int firstColumn, int lastColumn, int firstRow, int lastRow);
KVLIB_EXPORT int KVAPI KvGridSetSlicesEx(int firstColumn, int lastColumn, int firstRow, int lastRow,
                                         int firstLevel, int lastLevel);
KVLIB_EXPORT int KVAPI KvGridGetSlices(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow);

/* ---- colour scale -------------------------------------------------------------------- */
/* The colour scale: count colour bands (1..1255; a count of 1257 or more is ignored without
 * an error) spread evenly over the value range, coloured from the minimum colour to the
 * maximum colour. Colours are r, g, b, 0..255 each. Once the window exists these calls act on
 * the colour bar's scale, which the surface and the legend use; before it they act on the
 * grid's own scale and refuse until a grid is loaded or set. Seen at the next KvRedraw.
 * KvColorBarGetColorsCount returns the count itself, or -1. */
KVLIB_EXPORT int KVAPI KvColorBarSetColorsCount(int count);
KVLIB_EXPORT int KVAPI KvColorBarGetColorsCount(void); /* the count, or -1 */
/* The colour of the lowest band (Min) and of the highest band (Max); setting either refills
 * the bands between as a gradient. */
KVLIB_EXPORT int KVAPI KvColorBarSetMinColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetMinColor(int* r, int* g, int* b);
KVLIB_EXPORT int KVAPI KvColorBarSetMaxColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetMaxColor(int* r, int* g, int* b);
/* Colours the band entries from..to (indices 0..1255) as a gradient from (r1, g1, b1) to
 * (r2, g2, b2); other entries stay. KvColorBarGetColor writes entry index; -1 for an index
 * outside 0..1255. */
KVLIB_EXPORT int KVAPI KvColorBarSetColors(int from, int r1, int g1, int b1, int to, int r2, int g2, int b2);
KVLIB_EXPORT int KVAPI KvColorBarGetColor(int index, int* r, int* g, int* b);
/* fixed 1 spreads the bands over min..max (data units, finite) instead of the grid's value
 * range; fixed 0 returns to the grid's range. The getter writes the flag and the fixed range
 * last set. */
KVLIB_EXPORT int KVAPI KvColorBarSetMinMax(int fixed, double min, double max);
KVLIB_EXPORT int KVAPI KvColorBarGetMinMax(int* fixed, double* min, double* max);
/* The level window: only bands numbered firstLevel..lastLevel are drawn on the surface (-1
 * leaves that end open). Kept in the view, so it works without a window. Takes effect at the
 * next KvRedraw. */
KVLIB_EXPORT int KVAPI KvColorBarSetLevelsLimit(int firstLevel, int lastLevel);
KVLIB_EXPORT int KVAPI KvColorBarGetLevelsLimit(int* firstLevel, int* lastLevel);

/* ---- colour bar legend --------------------------------------------------------------- */
/* The colour bar legend beside the scene. The calls of this group, except the decimal places,
 * need the window: the legend is made with it, and they return -1 before KvShowWindow has
 * returned 0. Changes are seen after KvColorBarRedraw.
 * Show: 1 shows the legend (the default), 0 hides it. */
KVLIB_EXPORT int KVAPI KvColorBarSetShow(int flag);
KVLIB_EXPORT int KVAPI KvColorBarGetShow(int* flag);
/* 1 puts the legend right of the scene (the default), 0 left of it. */
KVLIB_EXPORT int KVAPI KvColorBarSetPosition(int position);
KVLIB_EXPORT int KVAPI KvColorBarGetPosition(int* position);
/* 0 puts the largest value at the top of the legend (the default), 1 the smallest. */
KVLIB_EXPORT int KVAPI KvColorBarSetUpDown(int upDown);
KVLIB_EXPORT int KVAPI KvColorBarGetUpDown(int* upDown);
/* Decimal places of the legend's value labels (default 2). Like the colour scale calls above,
 * this works on the grid's scale before the window exists. */
KVLIB_EXPORT int KVAPI KvColorBarSetDecimalPlaces(int places);
KVLIB_EXPORT int KVAPI KvColorBarGetDecimalPlaces(int* places);
/* The label font: a height in pixels (as in a LOGFONT: negative for the character height,
 * positive for the cell height, 0 for a default size) and a face name of at most 31 bytes
 * ("Arial" finds a matching installed face); -1 for a null or longer name. The LOGFONT calls
 * set or read the whole 60-byte record; null is refused with -1. */
KVLIB_EXPORT int KVAPI KvColorBarSetFont(int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvColorBarSetLOGFONT(const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvColorBarGetLOGFONT(KvLogFont* font);
/* The space left free above and below the legend, as fractions of the window height
 * (defaults 0.4 and 0.15). */
KVLIB_EXPORT int KVAPI KvColorBarSetVerticalMargins(double top, double bottom);
KVLIB_EXPORT int KVAPI KvColorBarGetVerticalMargins(double* top, double* bottom);
/* flag 1 frames each band cell in colour r, g, b (0..255); flag 0 drops the frame and keeps
 * the colour for later. The getter writes the flag and the colour. */
KVLIB_EXPORT int KVAPI KvColorBarSetCellColor(int flag, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetCellColor(int* flag, int* r, int* g, int* b);
/* The legend's background colour, r, g, b 0..255. */
KVLIB_EXPORT int KVAPI KvColorBarSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvColorBarGetBackgroundColor(int* r, int* g, int* b);
/* The legend's title text (8-bit, bytes 128..255 read as Windows-1252); setting it also shows
 * it; -1 for a null text or one of KV_TEXT_BUFFER_SIZE (1024) bytes or more. KvColorBarGetTitle
 * copies the text with its terminator into buffer, and a 1024-byte buffer always suffices;
 * -1 when no title was set. The title's Show flag hides or shows it; its font calls work as
 * the label font's, and the LOGFONT getter returns -1 until a title font was set. */
KVLIB_EXPORT int KVAPI KvColorBarSetTitle(const char* text);
KVLIB_EXPORT int KVAPI KvColorBarGetTitle(char* buffer);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleShow(int flag);
KVLIB_EXPORT int KVAPI KvColorBarGetTitleShow(int* flag);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleFont(int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvColorBarSetTitleLOGFONT(const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvColorBarGetTitleLOGFONT(KvLogFont* font);

/* ---- title (lines 0, 1, 2) ------------------------------------------------------------- */
/* The three-line title above the scene; line is 0, 1 or 2, any other line returns -1. None of
 * these needs the window; changes are seen after KvTitleRedraw.
 * Show: 1 shows the title (the default), 0 hides it. */
KVLIB_EXPORT int KVAPI KvTitleSetShow(int flag);
KVLIB_EXPORT int KVAPI KvTitleGetShow(int* flag);
/* A line's text (8-bit, bytes 128..255 read as Windows-1252); null and texts of
 * KV_TEXT_BUFFER_SIZE (1024) bytes or more are refused with -1. KvTitleGetText copies it with
 * its terminator into buffer, and a 1024-byte buffer always suffices; -1 when the line has no
 * text. */
KVLIB_EXPORT int KVAPI KvTitleSetText(int line, const char* text);
KVLIB_EXPORT int KVAPI KvTitleGetText(int line, char* buffer);
/* A line's font: a height in pixels and a face name as for KvColorBarSetFont, or a whole
 * 60-byte LOGFONT record (null refused). KvTitleGetLOGFONT returns -1 while the line has no
 * font of its own. */
KVLIB_EXPORT int KVAPI KvTitleSetFont(int line, int height, const char* faceName);
KVLIB_EXPORT int KVAPI KvTitleSetLOGFONT(int line, const KvLogFont* font);
KVLIB_EXPORT int KVAPI KvTitleGetLOGFONT(int line, KvLogFont* font);
/* The title block's background colour, r, g, b 0..255. */
KVLIB_EXPORT int KVAPI KvTitleSetBackgroundColor(int r, int g, int b);
KVLIB_EXPORT int KVAPI KvTitleGetBackgroundColor(int* r, int* g, int* b);

/* ---- axes box, ticks and 3D axes (axis 0, 1, 2 for x, y, z) ------------------------------ */
/* The axes box around the scene with ticks and value labels. axis is 0, 1 or 2 for x, y and
 * z; any other axis returns -1. None of these needs the window; changes are seen at the next
 * KvRedraw.
 * Show: 1 shows the box, 0 hides it (the default). */
KVLIB_EXPORT int KVAPI KvBoxSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBoxGetShow(int* flag);
/* 1 draws the ticks and labels on the box, 0 leaves the bare box. */
KVLIB_EXPORT int KVAPI KvBoxTicksSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBoxTicksGetShow(int* flag);
/* The colour of one axis's labels, r, g, b 0..255 (defaults blue for x, red for y, green
 * for z). */
KVLIB_EXPORT int KVAPI KvBoxSetTextColor(int axis, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvBoxGetTextColor(int axis, int* r, int* g, int* b);
/* Decimal places of one axis's labels. */
KVLIB_EXPORT int KVAPI KvBoxSetDecimalPlaces(int axis, int places);
KVLIB_EXPORT int KVAPI KvBoxGetDecimalPlaces(int axis, int* places);
/* The number of ticks on one axis (default 3). */
KVLIB_EXPORT int KVAPI KvBoxSetCount(int axis, int count);
KVLIB_EXPORT int KVAPI KvBoxGetCount(int axis, int* count);
/* The size of the box labels as a factor of the default size (1), for all three axes. */
KVLIB_EXPORT int KVAPI KvBoxSetFontSize(double factor);
KVLIB_EXPORT int KVAPI KvBoxGetFontSize(double* factor);
/* 1 draws the three 3D axes, 0 hides them (the default). */
KVLIB_EXPORT int KVAPI KvAxesSetShow(int flag);
KVLIB_EXPORT int KVAPI KvAxesGetShow(int* flag);

/* ---- contours, points and base picture ---------------------------------------------------- */
/* The contour lines at the band boundaries: 1 shows them (the default), 0 hides them at once.
 * None of the calls in this group needs the window. */
KVLIB_EXPORT int KVAPI KvContoursSetShow(int flag);
KVLIB_EXPORT int KVAPI KvContoursGetShow(int* flag);
/* Contour line width in pixels and colour r, g, b 0..255. Seen at the next KvRedraw. */
KVLIB_EXPORT int KVAPI KvSetContours(double width, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvGetContours(double* width, int* r, int* g, int* b);
/* The point markers (vertical lines with value labels): 1 shows them (the default), 0 hides
 * them. */
KVLIB_EXPORT int KVAPI KvPointsSetShow(int flag);
KVLIB_EXPORT int KVAPI KvPointsGetShow(int* flag);
/* Point marker line width in pixels and colour r, g, b 0..255. Seen at the next KvRedraw. */
KVLIB_EXPORT int KVAPI KvPointsSetLines(double width, int r, int g, int b);
KVLIB_EXPORT int KVAPI KvPointsGetLines(double* width, int* r, int* g, int* b);
/* The base picture of KvLoadPicture on the plane below the box: 1 shows it (the default),
 * 0 hides it. */
KVLIB_EXPORT int KVAPI KvBaseImageSetShow(int flag);
KVLIB_EXPORT int KVAPI KvBaseImageGetShow(int* flag);
/* How far the base picture lies below the bottom of the box, in scene units: the longer of
 * the grid's x and y extents is 1 (default 0.1). */
KVLIB_EXPORT int KVAPI KvBaseImageSetOffset(double offset);
KVLIB_EXPORT int KVAPI KvBaseImageGetOffset(double* offset);

/* ---- redraw and image save ------------------------------------------------------------- */
/* Rebuilds the scene from the current data and settings (surface, contours, points, box,
 * base picture) and repaints the window if there is one. Without a window the rebuild waits
 * for KvShowWindow. */
KVLIB_EXPORT int KVAPI KvRedraw(void);
/* As KvRedraw, and the legend is rebuilt with its current settings. */
KVLIB_EXPORT int KVAPI KvColorBarRedraw(void);
/* Repaints with the title's current settings. */
KVLIB_EXPORT int KVAPI KvTitleRedraw(void);
/* The size of saved images in pixels (default 800 x 800; each side 1..16384 when saving). */
KVLIB_EXPORT int KVAPI KvImageSetSize(int width, int height);
/* Asks for the view to be saved to path (shorter than 512 bytes); the window thread renders it
 * off-screen at the KvImageSetSize size soon after the call returns. A path ending in ".png"
 * writes PNG, any other a 24-bit BMP. Asked before the window exists, the request waits and
 * is carried out right after the window's first frame (a later request replaces it). Returns 0
 * once the request is taken, -1 for a null or too long path; a failed write is not reported
 * through this call. */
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

/* Anti-aliasing of the current view's frames, in its window and in saved images: the samples
 * of each pixel (0 turns it off). Counts above what the driver offers are lowered to its most;
 * a driver without multisampling draws without. Until it is called a view uses 4 samples,
 * except on a software rasteriser, where multisampling costs several times the frame: there
 * frames and saved images are drawn without unless this asks for samples. Returns 0, or -1
 * for a count outside 0..16 or without a view. */
KVLIB_EXPORT int KVAPI KvSetAntialiasing(int samples);

/* Moves the current view's camera back along its line of sight (in a parallel projection:
 * widens the view) until the whole box around the data shows at the current rotation, with
 * the window's aspect and a small margin; the rotation and the focus stay. -1 without a
 * window. */
KVLIB_EXPORT int KVAPI KvFrameWholeBox(void);

/* Writes how many cells of the grid (the four nodes of two neighbouring columns and rows)
 * have at least three nodes with data: the cells the surface can draw, whatever the cell
 * window. 0 for a grid under 2 x 2 nodes, one whose every node is blank, or one whose valid
 * nodes never meet three to a cell (a checkerboard of blanks). -1 before the view has a
 * grid. */
KVLIB_EXPORT int KVAPI KvGridGetDrawableCells(int* count);

#ifdef __cplusplus
}
#endif

#endif /* KVLIB_KVLIB_H */
