// api_pending.cpp - exports whose subsystems have not landed yet: they refuse with -1.
#include "kvlib/kvlib.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

int KVAPI KvLoadPicture(const char* path) { return -1; }
int KVAPI KvBoxSetShow(int flag) { return -1; }
int KVAPI KvContoursSetShow(int flag) { return -1; }
int KVAPI KvPointsSetShow(int flag) { return -1; }
int KVAPI KvBaseImageSetShow(int flag) { return -1; }
int KVAPI KvRedraw(void) { return -1; }
int KVAPI KvColorBarRedraw(void) { return -1; }
int KVAPI KvTitleRedraw(void) { return -1; }

}  // extern "C"
