// line_reader.h - opens text files for the field readers and hands out their lines.
// Lines come as a fixed-size line read would return them: a line longer than the line buffer
// arrives in pieces, each piece read as a line of its own. The file is read in large chunks and
// the pieces are views into the chunk, so nothing is copied per line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace kv {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading in text mode; null (with the reason in lastError) for a null path, a
// file that cannot be opened, or anything but a regular file: a directory reads nothing and a
// device such as /dev/zero would never end.
FileHandle OpenForReading(const char* path);

class LinePieceReader {
public:
    // lineBufferSize counts the terminating NUL of the line read it stands for: pieces hold at
    // most lineBufferSize - 1 characters, the newline included.
    LinePieceReader(std::FILE* file, size_t lineBufferSize);

    // False when the chunk buffer could not be allocated; next() then reports the end at once.
    bool ok() const { return buffer_ != nullptr; }

    // The next piece, its newline kept; false at the end of the file or on a read error.
    // Inline for the common case of a whole line inside the chunk: value lines are short and
    // there are millions of them.
    bool next(std::string_view* piece) {
        const size_t available = end_ - begin_;
        if (available > 0) {
            const char* const start = buffer_.get() + begin_;
            const size_t window = available < maxPiece_ ? available : maxPiece_;
            if (const void* newline = std::memchr(start, '\n', window)) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start) + 1;
                *piece = std::string_view(start, length);
                begin_ += length;
                return true;
            }
        }
        return nextSlow(piece);
    }

private:
    bool nextSlow(std::string_view* piece);
    bool refill();

    std::FILE* file_;
    size_t maxPiece_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read from the file
    bool atEnd_ = false;
};

}  // namespace kv
