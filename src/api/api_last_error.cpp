// api_last_error.cpp - KvGetLastError: the reason of this thread's last refused call.
// The exports leave it through refuse() and exportResult() (kvlib_app.h); reading it
// changes nothing, so a host may resolve this function with KvGetProcAddress after a
// failure and still read that failure's reason.
#include "common/error.h"
#include "kvlib/kvlib.h"

extern "C" const char* KVAPI KvGetLastError(void) { return kv::lastError(); }
