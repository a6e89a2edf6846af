// line_reader.h - opens text files for the field readers and hands out their lines.
// A line is a physical line of the file, whatever its length: the reader's buffering never cuts
// a line or a token in two. The file is read in large chunks and lines are views into the chunk,
// so nothing is copied per line; the chunk grows only for a line longer than itself, up to
// kMaxLineLength, and a longer line ends the read with a reason instead of an unbounded buffer.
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

// The longest line the readers take, newline included; a longer one ends the read. The
// coordinate line of the largest grid (8190 numbers) needs a small part of it.
constexpr size_t kMaxLineLength = size_t(1) << 24;

// Opens path for reading in text mode; null (with the reason in lastError) for a null path, a
// file that cannot be opened, or anything but a regular file: a directory reads nothing and a
// device such as /dev/zero would never end.
FileHandle OpenForReading(const char* path);

class LineReader {
public:
    explicit LineReader(std::FILE* file);

    // False when the chunk buffer could not be allocated; next() then reports the end at once.
    bool ok() const { return buffer_ != nullptr; }
    // True when reading stopped before the end of the file: a line longer than kMaxLineLength,
    // a read error or no memory for a long line. The reason is in lastError.
    bool failed() const { return failed_; }

    // The next line, its newline kept (the last line may lack one); false at the end of the file
    // or when reading failed.
    // Inline for the common case of a whole line inside the chunk: value lines are short and
    // there are millions of them.
    bool next(std::string_view* line) {
        const size_t available = end_ - begin_;
        if (available > 0) {
            const char* const start = buffer_.get() + begin_;
            if (const void* newline = std::memchr(start, '\n', available)) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start) + 1;
                if (length <= kMaxLineLength) {
                    *line = std::string_view(start, length);
                    begin_ += length;
                    return true;
                }
            }
        }
        return nextSlow(line);
    }

private:
    bool nextSlow(std::string_view* line);
    bool refill();
    bool fail();

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read from the file
    bool atEnd_ = false;
    bool failed_ = false;
};

}  // namespace kv
