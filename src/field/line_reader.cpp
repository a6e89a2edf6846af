// line_reader.cpp - file opening and chunked line reading for the field readers.
#include "field/line_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/error.h"

namespace kv {

namespace {
// Large enough that the per-read cost vanishes, small enough to stay in the cache levels.
constexpr size_t kChunkSize = size_t(1) << 18;
}  // namespace

FileHandle OpenForReading(const char* path) {
    if (!path) {
        setLastError("File: cannot open: no path given");
        return nullptr;
    }
    FileHandle file(std::fopen(path, "r"));
    if (!file) {
        setLastError("File: cannot open %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        setLastError("File: cannot read %s: not a regular file", path);
        return nullptr;
    }
    return file;
}

LineReader::LineReader(std::FILE* file) : file_(file) {
    buffer_.reset(new (std::nothrow) char[kChunkSize]);
    if (!buffer_) {
        setLastError("File: cannot read: no memory for a %zu-byte buffer", kChunkSize);
        atEnd_ = failed_ = true;
        return;
    }
    capacity_ = kChunkSize;
}

bool LineReader::fail() {
    failed_ = atEnd_ = true;
    begin_ = end_ = 0;
    return false;
}

// Moves the unread tail to the front, makes room when the tail fills the buffer (one line longer
// than the chunk), and reads the next chunk behind it. False at the end of the file or on failure.
bool LineReader::refill() {
    if (atEnd_ || !file_) return false;
    const size_t tail = end_ - begin_;
    if (tail > 0 && begin_ > 0) std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
    begin_ = 0;
    end_ = tail;
    if (tail == capacity_) {  // nextSlow refused the line before it outgrew the largest buffer
        const size_t grown = std::min(capacity_ * 2, kMaxLineLength + kChunkSize);
        std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
        if (!bigger) {
            setLastError("File: no memory for a line of more than %zu bytes", tail);
            return fail();
        }
        std::memcpy(bigger.get(), buffer_.get(), tail);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    const size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
    end_ += got;
    if (got == 0) {
        atEnd_ = true;
        if (std::ferror(file_)) {
            setLastError("File: read error: %s", std::strerror(errno));
            return fail();
        }
    }
    return got > 0;
}

// A line across the chunk's end, a line longer than the chunk, or the end of the file.
bool LineReader::nextSlow(std::string_view* line) {
    if (!buffer_ || failed_) return false;
    size_t scanned = 0;  // bytes of the unread tail known to hold no newline
    for (;;) {
        const size_t available = end_ - begin_;
        const char* const start = buffer_.get() + begin_;
        const void* newline = std::memchr(start + scanned, '\n', available - scanned);
        const size_t length =
            newline ? static_cast<size_t>(static_cast<const char*>(newline) - start) + 1 : available;
        if (length > kMaxLineLength) {
            setLastError("File: a line is longer than %zu bytes", kMaxLineLength);
            return fail();
        }
        if (newline) {
            *line = std::string_view(start, length);
            begin_ += length;
            return true;
        }
        scanned = available;
        if (!refill()) {
            if (failed_ || available == 0) return false;
            *line = std::string_view(buffer_.get() + begin_, available);  // last line, no newline
            begin_ = end_;
            return true;
        }
    }
}

}  // namespace kv
