// error.h - the one-line reason of the last internal failure on this thread.
// Exports never print; tests and kvview read the reason after a -1 or a non-zero status.
#pragma once

namespace kv {

// printf-style; the text reads "Subsystem: what failed: why".
void setLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* lastError();
void clearLastError();

}  // namespace kv
