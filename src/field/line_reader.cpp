// line_reader.cpp - file opening and chunked line reading for the field readers.
#include "field/line_reader.h"

#include <sys/stat.h>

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

LinePieceReader::LinePieceReader(std::FILE* file, size_t lineBufferSize)
    : file_(file), maxPiece_(lineBufferSize > 1 ? lineBufferSize - 1 : 1) {
    capacity_ = kChunkSize + maxPiece_;
    buffer_.reset(new (std::nothrow) char[capacity_]);
    if (!buffer_) {
        setLastError("File: cannot read: no memory for a %zu-byte buffer", capacity_);
        capacity_ = 0;
        atEnd_ = true;
    }
}

// Moves the unread tail to the front and reads the next chunk behind it.
bool LinePieceReader::refill() {
    if (atEnd_ || !file_) return false;
    const size_t tail = end_ - begin_;
    if (tail > 0 && begin_ > 0) std::memmove(buffer_.get(), buffer_.get() + begin_, tail);
    begin_ = 0;
    end_ = tail;
    const size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
    end_ += got;
    if (got == 0) atEnd_ = true;
    return got > 0;
}

// A long line, a line across the chunk's end, or the end of the file.
bool LinePieceReader::nextSlow(std::string_view* piece) {
    if (!buffer_) return false;
    for (;;) {
        const size_t available = end_ - begin_;
        const size_t window = available < maxPiece_ ? available : maxPiece_;
        const char* const start = buffer_.get() + begin_;
        if (const void* newline = std::memchr(start, '\n', window)) {
            const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start) + 1;
            *piece = std::string_view(start, length);
            begin_ += length;
            return true;
        }
        if (available >= maxPiece_) {  // a long line: hand out a full piece
            *piece = std::string_view(start, maxPiece_);
            begin_ += maxPiece_;
            return true;
        }
        if (!refill()) {
            if (available == 0) return false;
            *piece = std::string_view(buffer_.get() + begin_, available);  // last line, no newline
            begin_ = end_;
            return true;
        }
    }
}

}  // namespace kv
