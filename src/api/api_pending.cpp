// api_pending.cpp - exports whose subsystems have not landed yet: they refuse with -1.
#include "kvlib/kvlib.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {

int KVAPI KvLoadPicture(const char* path) { return -1; }

}  // extern "C"
