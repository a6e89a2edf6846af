// error.cpp - per-thread slot for the last failure reason.
#include "common/error.h"

#include <cstdarg>
#include <cstdio>

namespace kv {

namespace {
thread_local char g_lastError[512] = "";
}

void setLastError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_lastError, sizeof g_lastError, format, args);
    va_end(args);
}

const char* lastError() { return g_lastError; }

void clearLastError() { g_lastError[0] = '\0'; }

}  // namespace kv
