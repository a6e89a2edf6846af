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
int KVAPI KvLoadGrid(const char* path) { return -1; }
int KVAPI KvSetGrid(int nx, int ny, double* x, double* y, double* z, int* mask) { return -1; }
int KVAPI KvLoadPoints(const char* path) { return -1; }
int KVAPI KvSetPoints(int count, double* x, double* y, double* z) { return -1; }
int KVAPI KvLoadPicture(const char* path) { return -1; }
int KVAPI KvGridGetSize(int* nx, int* ny) { return -1; }
int KVAPI KvGridGetMinMaxValues(double* min, double* max) { return -1; }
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
int KVAPI KvBoxSetShow(int flag) { return -1; }
int KVAPI KvContoursSetShow(int flag) { return -1; }
int KVAPI KvPointsSetShow(int flag) { return -1; }
int KVAPI KvBaseImageSetShow(int flag) { return -1; }
int KVAPI KvRedraw(void) { return -1; }
int KVAPI KvColorBarRedraw(void) { return -1; }
int KVAPI KvTitleRedraw(void) { return -1; }

}  // extern "C"
