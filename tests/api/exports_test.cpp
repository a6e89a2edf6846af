// The shared object's face: only Kv* functions exported, and KvGetProcAddress resolving
// every plain and decorated name to the function of that name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "kvlib/kvlib.h"

namespace {

struct ExportName {
    const char* plain;
    const char* decorated;
};

// export_list.h names each export once as KV_EXPORT_ENTRY(name, bytes). Here each entry becomes
// the plain name and its decorated form, so name with N bytes becomes "_name@N".
#define KV_EXPORT_ENTRY(name, bytes) {#name, "_" #name "@" #bytes},
const ExportName kNames[] = {
#include "api/export_list.h"
};
#undef KV_EXPORT_ENTRY

// Collects the names that nm reports as defined in the library's dynamic symbol table. Each line
// holds an address, a type and a name, and lines with fewer fields are skipped. If nm cannot
// start, the set comes back empty, and the test reports that.
std::set<std::string> dynamicSymbols(const char* library) {
    std::set<std::string> names;
    const std::string cmd = std::string("nm -D --defined-only ") + library;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char address[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
    }
    pclose(p);
    return names;
}

TEST(SharedObject, ExportsOnlyTheKvFunctions) {
    const auto names = dynamicSymbols(KV_SHARED_LIBRARY);
    ASSERT_FALSE(names.empty()) << "nm gave nothing for " << KV_SHARED_LIBRARY;
    // KvGetProcAddress is the one export that is not in the list.
    std::set<std::string> expected = {"KvGetProcAddress"};
    for (const auto& n : kNames) expected.insert(n.plain);
    for (const auto& n : names) {
        // Sanitizer runtimes and the linker add their own entry points; ours all start with Kv.
        if (n.rfind("__", 0) == 0 || n == "_init" || n == "_fini" || n == "_edata" || n == "_end") continue;
        if (n.rfind("Kv", 0) == 0) {
            EXPECT_TRUE(expected.count(n)) << "unexpected export " << n;
        } else {
            ADD_FAILURE() << "non-Kv symbol exported: " << n;
        }
    }
    for (const auto& n : expected) EXPECT_TRUE(names.count(n)) << "missing export " << n;
}

TEST(SharedObject, ProcAddressResolvesEveryPlainAndDecoratedName) {
    void* lib = dlopen(KV_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using GetProc = void* (*)(const char*);
    auto getProc = reinterpret_cast<GetProc>(dlsym(lib, "KvGetProcAddress"));
    ASSERT_NE(getProc, nullptr);
    int resolved = 0;
    for (const auto& n : kNames) {
        void* plain = dlsym(lib, n.plain);
        ASSERT_NE(plain, nullptr) << n.plain;
        // Both the plain name and the decorated name must return the very address that dlsym gives
        // for the plain name.
        EXPECT_EQ(getProc(n.plain), plain) << n.plain;
        EXPECT_EQ(getProc(n.decorated), plain) << n.decorated;
        resolved += 2;
    }
    // the 117, KvGetLastError, KvImageSaveNow, KvSetAntialiasing, KvFrameWholeBox, KvGridGetDrawableCells
    EXPECT_EQ(resolved, 244);
    // Near misses are wrong in one way each: an empty name, a bare prefix, a changed decoration, a
    // missing decoration, different case, or a non-Kv symbol. All must give null, so lookup
    // accepts only exact names.
    const char* unknown[] = {"", "Kv", "KvLoadGrid@4", "_KvLoadGrid@8", "_KvLoadGrid", "kvloadgrid", "dlopen"};
    for (const char* name : unknown) EXPECT_EQ(getProc(name), nullptr) << name;
    EXPECT_EQ(getProc(nullptr), nullptr);
    dlclose(lib);
}

}  // namespace
