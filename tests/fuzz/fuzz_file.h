// fuzz_file.h - hands a fuzz input to readers that take a path: the bytes go to one scratch
// file per process, rewritten for every input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kvfuzz {

inline const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/kv_fuzz_" + std::to_string(getpid());
    }();
    return path;
}

// Writes the input to the scratch file; its path, or null when the write failed.
inline const char* writeScratch(const uint8_t* data, size_t size) {
    const std::string& path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return nullptr;
    static const bool cleanup = [] { return std::atexit([] { std::remove(scratchPath().c_str()); }) == 0; }();
    (void)cleanup;
    return path.c_str();
}

// Stops the run with a message that libFuzzer reports as a crash, input saved.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace kvfuzz
