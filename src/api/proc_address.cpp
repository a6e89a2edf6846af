// proc_address.cpp - KvGetProcAddress: plain and decorated export names to functions.
// Decorated names ("_KvLoadGrid@4") cannot be ELF symbols ('@' marks a symbol version), so
// a host that carries them resolves them here.
#include <cstring>

#include "kvlib/kvlib.h"

namespace {

struct ExportEntry {
    const char* plain;
    const char* decorated;
    void* function;
};

#define KV_EXPORT_ENTRY(name, bytes) {#name, "_" #name "@" #bytes, reinterpret_cast<void*>(&name)},
const ExportEntry kExports[] = {
#include "api/export_list.h"
};
#undef KV_EXPORT_ENTRY

}  // namespace

extern "C" void* KVAPI KvGetProcAddress(const char* name) {
    if (!name) return nullptr;
    for (const ExportEntry& e : kExports)
        if (std::strcmp(name, e.plain) == 0 || std::strcmp(name, e.decorated) == 0) return e.function;
    return nullptr;
}
