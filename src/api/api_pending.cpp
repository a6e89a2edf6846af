// api_pending.cpp - exports whose subsystems have not landed yet: they refuse with -1.
#include "kvlib/kvlib.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

int KVAPI KvRotate(double x, double y, double z) { return -1; }
int KVAPI KvGetRotate(double* x, double* y, double* z) { return -1; }
int KVAPI KvTranslate(int x0, int y0, int x1, int y1) { return -1; }
int KVAPI KvSetTranslation(double tx, double ty) { return -1; }
int KVAPI KvGetTranslation(double* tx, double* ty) { return -1; }
int KVAPI KvSetInitPosition(void) { return -1; }
int KVAPI KvSetZoom(double zoom) { return -1; }
int KVAPI KvGetZoom(double* zoom) { return -1; }
int KVAPI KvSetZoomFactor(double factor) { return -1; }
int KVAPI KvGetZoomFactor(double* factor) { return -1; }
int KVAPI KvSetPerspective(int flag) { return -1; }
int KVAPI KvGetPerspective(int* flag) { return -1; }
int KVAPI KvSetPerspectiveAngle(double value) { return -1; }
int KVAPI KvGetPerspectiveAngle(double* value) { return -1; }
int KVAPI KvSetZStretch(double value) { return -1; }
int KVAPI KvGetZStretch(double* value) { return -1; }
int KVAPI KvSetYStretch(double value) { return -1; }
int KVAPI KvGetYStretch(double* value) { return -1; }
int KVAPI KvSetBackgroundColor(int r, int g, int b) { return -1; }
int KVAPI KvGetBackgroundColor(int* r, int* g, int* b) { return -1; }
int KVAPI KvSetCursor(int which, KvCursor cursor) { return -1; }
int KVAPI KvSetFullWindow(int flag) { return -1; }
int KVAPI KvGetFullWindow(int* flag) { return -1; }
int KVAPI KvLoadGrid(const char* path) { return -1; }
int KVAPI KvSetGrid(int nx, int ny, double* x, double* y, double* z, int* mask) { return -1; }
int KVAPI KvLoadPoints(const char* path) { return -1; }
int KVAPI KvSetPoints(int count, double* x, double* y, double* z) { return -1; }
int KVAPI KvLoadPicture(const char* path) { return -1; }
int KVAPI KvGridGetSize(int* nx, int* ny) { return -1; }
int KVAPI KvGridGetMinMaxValues(double* min, double* max) { return -1; }
int KVAPI KvGridSetSlices(int firstColumn, int lastColumn, int firstRow, int lastRow) { return -1; }
int KVAPI KvGridSetSlicesEx(int firstColumn, int lastColumn, int firstRow, int lastRow, int firstLevel, int lastLevel) { return -1; }
int KVAPI KvGridGetSlices(int* firstColumn, int* lastColumn, int* firstRow, int* lastRow) { return -1; }
int KVAPI KvColorBarSetColorsCount(int count) { return -1; }
int KVAPI KvColorBarGetColorsCount(void) { return -1; }
int KVAPI KvColorBarSetMinColor(int r, int g, int b) { return -1; }
int KVAPI KvColorBarGetMinColor(int* r, int* g, int* b) { return -1; }
int KVAPI KvColorBarSetMaxColor(int r, int g, int b) { return -1; }
int KVAPI KvColorBarGetMaxColor(int* r, int* g, int* b) { return -1; }
int KVAPI KvColorBarSetColors(int from, int r1, int g1, int b1, int to, int r2, int g2, int b2) { return -1; }
int KVAPI KvColorBarGetColor(int index, int* r, int* g, int* b) { return -1; }
int KVAPI KvColorBarSetMinMax(int fixed, double min, double max) { return -1; }
int KVAPI KvColorBarGetMinMax(int* fixed, double* min, double* max) { return -1; }
int KVAPI KvColorBarSetLevelsLimit(int firstLevel, int lastLevel) { return -1; }
int KVAPI KvColorBarGetLevelsLimit(int* firstLevel, int* lastLevel) { return -1; }
int KVAPI KvColorBarSetShow(int flag) { return -1; }
int KVAPI KvColorBarGetShow(int* flag) { return -1; }
int KVAPI KvColorBarSetPosition(int position) { return -1; }
int KVAPI KvColorBarGetPosition(int* position) { return -1; }
int KVAPI KvColorBarSetUpDown(int upDown) { return -1; }
int KVAPI KvColorBarGetUpDown(int* upDown) { return -1; }
int KVAPI KvColorBarSetDecimalPlaces(int places) { return -1; }
int KVAPI KvColorBarGetDecimalPlaces(int* places) { return -1; }
int KVAPI KvColorBarSetFont(int height, const char* faceName) { return -1; }
int KVAPI KvColorBarSetLOGFONT(const KvLogFont* font) { return -1; }
int KVAPI KvColorBarGetLOGFONT(KvLogFont* font) { return -1; }
int KVAPI KvColorBarSetVerticalMargins(double top, double bottom) { return -1; }
int KVAPI KvColorBarGetVerticalMargins(double* top, double* bottom) { return -1; }
int KVAPI KvColorBarSetCellColor(int flag, int r, int g, int b) { return -1; }
int KVAPI KvColorBarGetCellColor(int* flag, int* r, int* g, int* b) { return -1; }
int KVAPI KvColorBarSetBackgroundColor(int r, int g, int b) { return -1; }
int KVAPI KvColorBarGetBackgroundColor(int* r, int* g, int* b) { return -1; }
int KVAPI KvColorBarSetTitle(const char* text) { return -1; }
int KVAPI KvColorBarGetTitle(char* buffer) { return -1; }
int KVAPI KvColorBarSetTitleShow(int flag) { return -1; }
int KVAPI KvColorBarGetTitleShow(int* flag) { return -1; }
int KVAPI KvColorBarSetTitleFont(int height, const char* faceName) { return -1; }
int KVAPI KvColorBarSetTitleLOGFONT(const KvLogFont* font) { return -1; }
int KVAPI KvColorBarGetTitleLOGFONT(KvLogFont* font) { return -1; }
int KVAPI KvTitleSetShow(int flag) { return -1; }
int KVAPI KvTitleGetShow(int* flag) { return -1; }
int KVAPI KvTitleSetText(int line, const char* text) { return -1; }
int KVAPI KvTitleGetText(int line, char* buffer) { return -1; }
int KVAPI KvTitleSetFont(int line, int height, const char* faceName) { return -1; }
int KVAPI KvTitleSetLOGFONT(int line, const KvLogFont* font) { return -1; }
int KVAPI KvTitleGetLOGFONT(int line, KvLogFont* font) { return -1; }
int KVAPI KvTitleSetBackgroundColor(int r, int g, int b) { return -1; }
int KVAPI KvTitleGetBackgroundColor(int* r, int* g, int* b) { return -1; }
int KVAPI KvBoxSetShow(int flag) { return -1; }
int KVAPI KvBoxGetShow(int* flag) { return -1; }
int KVAPI KvBoxTicksSetShow(int flag) { return -1; }
int KVAPI KvBoxTicksGetShow(int* flag) { return -1; }
int KVAPI KvBoxSetTextColor(int axis, int r, int g, int b) { return -1; }
int KVAPI KvBoxGetTextColor(int axis, int* r, int* g, int* b) { return -1; }
int KVAPI KvBoxSetDecimalPlaces(int axis, int places) { return -1; }
int KVAPI KvBoxGetDecimalPlaces(int axis, int* places) { return -1; }
int KVAPI KvBoxSetCount(int axis, int count) { return -1; }
int KVAPI KvBoxGetCount(int axis, int* count) { return -1; }
int KVAPI KvBoxSetFontSize(double factor) { return -1; }
int KVAPI KvBoxGetFontSize(double* factor) { return -1; }
int KVAPI KvAxesSetShow(int flag) { return -1; }
int KVAPI KvAxesGetShow(int* flag) { return -1; }
int KVAPI KvContoursSetShow(int flag) { return -1; }
int KVAPI KvContoursGetShow(int* flag) { return -1; }
int KVAPI KvSetContours(double width, int r, int g, int b) { return -1; }
int KVAPI KvGetContours(double* width, int* r, int* g, int* b) { return -1; }
int KVAPI KvPointsSetShow(int flag) { return -1; }
int KVAPI KvPointsGetShow(int* flag) { return -1; }
int KVAPI KvPointsSetLines(double width, int r, int g, int b) { return -1; }
int KVAPI KvPointsGetLines(double* width, int* r, int* g, int* b) { return -1; }
int KVAPI KvBaseImageSetShow(int flag) { return -1; }
int KVAPI KvBaseImageGetShow(int* flag) { return -1; }
int KVAPI KvBaseImageSetOffset(double offset) { return -1; }
int KVAPI KvBaseImageGetOffset(double* offset) { return -1; }
int KVAPI KvRedraw(void) { return -1; }
int KVAPI KvColorBarRedraw(void) { return -1; }
int KVAPI KvTitleRedraw(void) { return -1; }
int KVAPI KvImageSetSize(int width, int height) { return -1; }
int KVAPI KvImageSave(const char* path) { return -1; }

}  // extern "C"
