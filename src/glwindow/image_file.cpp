// image_file.cpp - writes saved views and DIBs through a renamed temporary file; reads them back.
#include "glwindow/image_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/error.h"

namespace kv {

namespace {

// Compares the last four characters to ".png", folding ASCII capitals to lower case. "shot.PNG"
// matches; a path shorter than four characters, such as "png", never does.
bool endsWithPng(const char* path) {
    const size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* ext = path + n - 4;
    const char* want = ".png";
    for (int i = 0; i < 4; ++i) {
        char c = ext[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != want[i]) return false;
    }
    return true;
}

// The file a save to `path` writes: the path itself, or the file its symbolic links lead
// to, so that saving through a link replaces the file and keeps the link.
bool resolveTarget(const char* path, std::string* target) {
    std::string current = path;
    // Follows at most 40 links, then gives up with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        // A path that does not exist, or is not a link, is the target itself, so saving to a new
        // file name works.
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = std::move(current);
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(current.c_str(), link.data(), link.size());
        // A length of 0 or less is a failure. A length that fills the whole buffer may be cut
        // short, so it is refused as too long.
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) {
            setLastError("Image: cannot follow the link '%s': %s", current.c_str(),
                         n < 0 ? std::strerror(errno) : "its target is too long");
            return false;
        }
        link.resize(static_cast<size_t>(n));
        const size_t slash = current.rfind('/');
        // A relative link is read from the folder of the link: "/a/b/l" pointing to "c" becomes
        // "/a/b/c". An absolute link, or a link path without a slash, is used as it stands.
        current = link[0] == '/' || slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
    }
    setLastError("Image: cannot follow the link '%s': %s", path, std::strerror(ELOOP));
    return false;
}

// "img.png" gives ".", "/img.png" gives "/", and "/a/b.png" gives "/a".
std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Checks what can be known before a write: a name, a folder that exists and takes new
// files, a name the folder can hold, and a target that is a regular file when it exists.
bool checkTarget(const char* path, std::string* target) {
    if (!path || !*path) {
        setLastError("Image: no file name was given");
        return false;
    }
    if (!resolveTarget(path, target)) return false;
    const std::string folder = folderOf(*target);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        setLastError("Image: cannot save '%s': folder '%s': %s", path, folder.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setLastError("Image: cannot save '%s': '%s' is not a folder", path, folder.c_str());
        return false;
    }
    // Creating and renaming the temporary file needs both write and search permission on the
    // folder.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        setLastError("Image: cannot save '%s': folder '%s': %s", path, folder.c_str(), std::strerror(errno));
        return false;
    }
    const size_t slash = target->rfind('/');
    // The part after the last slash is the name. A target that ends in '/' has a name of length 0
    // and is refused with EISDIR. When pathconf reports no limit (0 or less), only the empty-name
    // test applies.
    const size_t nameLength = target->size() - (slash == std::string::npos ? 0 : slash + 1);
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameLength == 0 || (nameMax > 0 && nameLength > static_cast<size_t>(nameMax))) {
        setLastError("Image: cannot save '%s': %s", path, std::strerror(nameLength ? ENAMETOOLONG : EISDIR));
        return false;
    }
    // stat follows links. A target that does not exist passes, since the save will create it.
    if (stat(target->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setLastError("Image: cannot save '%s': %s", path,
                     S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file");
        return false;
    }
    return true;
}

// Opens a temporary file with a short name (".kv" and six random characters) in the
// target's folder, created exclusively so that two writers never share one: a name built
// from the target's would be too long for a target whose own name is near the limit. The
// file gets the permission bits of the file it replaces, or those of an ordinary new file
// (0666 less the umask) rather than mkstemp's 0600.
std::FILE* openTemporaryBeside(const std::string& target, std::string* tempPath) {
    // The counter is shared by every caller and is atomic, so calls from different threads made in
    // the same clock tick still start from different seeds.
    static std::atomic<uint64_t> counter{0};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string folder = folderOf(target);
    struct stat existing {};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint64_t seed = static_cast<uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        seed ^= (static_cast<uint64_t>(getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        std::string name = folder + "/.kv";
        // Takes six base-36 digits from the seed, lowest first, one character from the table each.
        for (int i = 0; i < 6; ++i) {
            name += digits[seed % 36];
            seed /= 36;
        }
        // O_EXCL makes the open fail if the name already exists. A replacement starts with mode
        // 0600 until fchmod gives it the old file's bits.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0) {
            // Only a name collision is retried with a fresh name; any other failure stops at once.
            if (errno == EEXIST) continue;
            setLastError("Image: cannot create '%s': %s", name.c_str(), std::strerror(errno));
            return nullptr;
        }
        if (replacing) {
            // Owner first: a change of owner may clear the set-id bits the mode then restores.
            [[maybe_unused]] const int owned = fchown(fd, existing.st_uid, existing.st_gid);
            if (fchmod(fd, existing.st_mode & 07777) != 0) {
                setLastError("Image: cannot give '%s' the permissions of '%s': %s", name.c_str(), target.c_str(),
                             std::strerror(errno));
                close(fd);
                unlink(name.c_str());
                return nullptr;
            }
        }
        std::FILE* f = fdopen(fd, "wb");
        // A failed fdopen leaves the descriptor open, so it is closed here by hand.
        if (!f) {
            setLastError("Image: cannot open '%s': %s", name.c_str(), std::strerror(errno));
            close(fd);
            unlink(name.c_str());
            return nullptr;
        }
        *tempPath = std::move(name);
        return f;
    }
    setLastError("Image: cannot create a temporary file beside '%s': every name was taken", target.c_str());
    return nullptr;
}

// Runs write(FILE*) into a temporary file and renames it over the target; write sets its
// own reason when it returns false. A failure leaves the target as it was.
template <class WriteFn>
bool writeReplacing(const char* path, WriteFn&& write) {
    std::string target, temp;
    if (!checkTarget(path, &target)) return false;
    std::FILE* f = openTemporaryBeside(target, &temp);
    if (!f) return false;
    bool ok = false;
    // A bad_alloc thrown inside the writer becomes a false result, so the temporary file is still
    // closed and removed.
    try {
        ok = write(f);
    } catch (const std::bad_alloc&) {
        setLastError("Image: cannot write '%s': out of memory", path);
    }
    // The data is flushed and synced before the rename, so the name never points at a file whose
    // contents are not yet on disk.
    if (ok && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) {
        setLastError("Image: cannot write '%s': %s", path, std::strerror(errno));
        ok = false;
    }
    // The file is always closed. A close error counts only if nothing failed before, so the first
    // reason set is the one kept.
    if (std::fclose(f) != 0 && ok) {
        setLastError("Image: cannot write '%s': %s", path, std::strerror(errno));
        ok = false;
    }
    // The temporary file sits in the target's folder, so rename stays on one file system and swaps
    // the name in a single step.
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        setLastError("Image: cannot rename '%s' to '%s': %s", temp.c_str(), target.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

bool writeAll(std::FILE* f, const void* data, size_t bytes) {
    // A zero-byte write succeeds without calling fwrite.
    if (bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes) return true;
    setLastError("Image: cannot write: %s", std::strerror(errno));
    return false;
}

bool writeFileHeader(std::FILE* f, int64_t offBits, int64_t imageSize) {
    BITMAPFILEHEADER fh{};
    fh.bfType = kBmpSignature;
    // bfSize is the whole file: the headers and table before the bits, plus the bits themselves.
    fh.bfSize = static_cast<uint32_t>(offBits + imageSize);
    fh.bfOffBits = static_cast<uint32_t>(offBits);
    return writeAll(f, &fh, sizeof fh);
}

// 24-bit BI_RGB rows, bottom row first, from top-down RGBA.
bool writeBmpRows(std::FILE* f, const uint8_t* rgba, int width, int height) {
    const int64_t rowSize = dibRowSize(width, 24);
    const int64_t imageSize = rowSize * height;
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<uint32_t>(imageSize);
    if (!writeFileHeader(f, sizeof(BITMAPFILEHEADER) + sizeof h, imageSize) || !writeAll(f, &h, sizeof h))
        return false;
    std::string row(static_cast<size_t>(rowSize), '\0');  // padding bytes stay 0
    // BMP rows with a positive height are stored bottom row first, so the loop starts at the last
    // source row.
    for (int64_t y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgba + y * width * 4;
        for (int64_t x = 0; x < width; ++x) {
            // Swaps red and blue and drops alpha: RGBA (10, 20, 30, 255) is written as the bytes
            // 30, 20, 10.
            row[x * 3 + 0] = static_cast<char>(src[x * 4 + 2]);
            row[x * 3 + 1] = static_cast<char>(src[x * 4 + 1]);
            row[x * 3 + 2] = static_cast<char>(src[x * 4 + 0]);
        }
        if (!writeAll(f, row.data(), row.size())) return false;
    }
    return true;
}

struct PngFailure {
    char message[160];
};

// Copies libpng's message into the caller's PngFailure, then jumps back to the setjmp in
// writePngRows.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}  // the library never prints

// Kept free of objects with destructors: libpng leaves it by longjmp on an error.
bool writePngRows(std::FILE* f, const uint8_t* rgba, int width, int height) {
    // The failure record is passed as libpng's error pointer, so onPngError can fill it in.
    PngFailure failure{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) {
        setLastError("Image: cannot start the PNG writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        setLastError("Image: cannot start the PNG writer");
        return false;
    }
    // setjmp returns nonzero only when onPngError jumps back. Both structs are then freed, and the
    // stored message becomes the reason.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setLastError("Image: cannot write PNG: %s", failure.message);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With an RGB colour type, this tells libpng that each input pixel carries a fourth byte to be
    // skipped.
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte of each RGBA pixel
    // PNG stores rows top first, the same order as the input, so no flipping is needed.
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool checkImageTarget(const char* path) {
    std::string target;
    return checkTarget(path, &target);
}

bool writeImageFile(const char* path, const uint8_t* rgbaTopDown, int width, int height) {
    if (!path || !*path || !rgbaTopDown) {
        setLastError("Image: cannot write: no file name or no pixels");
        return false;
    }
    // The sides are checked before anything is created, so a bad size leaves no file and no
    // temporary file.
    if (width < 1 || height < 1 || width > kMaxDibSide || height > kMaxDibSide) {
        setLastError("Image: cannot write '%s': size %d x %d is outside 1..%lld per side", path, width,
                     height, static_cast<long long>(kMaxDibSide));
        return false;
    }
    if (endsWithPng(path))
        return writeReplacing(path, [&](std::FILE* f) { return writePngRows(f, rgbaTopDown, width, height); });
    return writeReplacing(path, [&](std::FILE* f) { return writeBmpRows(f, rgbaTopDown, width, height); });
}

bool writeBmpFile(const char* path, const PackedDib& dib) {
    if (!path || !*path) {
        setLastError("BMP: cannot write: no file name");
        return false;
    }
    if (!dib.valid()) {
        setLastError("BMP: cannot write '%s': the DIB is empty or inconsistent", path);
        return false;
    }
    // A copy of the header, so biSizeImage can be set from the computed image size without
    // changing the DIB.
    BITMAPINFOHEADER h = dib.header();
    const int64_t bitsAt = dibBitsOffset(h);
    const int64_t imageSize = dibImageSize(h.biWidth, h.biHeight, h.biBitCount);
    h.biSizeImage = static_cast<uint32_t>(imageSize);
    return writeReplacing(path, [&](std::FILE* f) {
        // After the 40-byte header, the DIB's own bytes are copied through to the end of the rows:
        // the colour table or masks, then the pixels.
        return writeFileHeader(f, sizeof(BITMAPFILEHEADER) + bitsAt, imageSize) &&
               writeAll(f, &h, sizeof h) &&
               writeAll(f, dib.data() + sizeof h, static_cast<size_t>(bitsAt + imageSize) - sizeof h);
    });
}

bool decodePng(const uint8_t* bytes, size_t size, std::vector<uint8_t>* rgbaTopDown, int* width, int* height) {
    if (!bytes || !rgbaTopDown || !width || !height) {
        setLastError("PNG: no data or no output");
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the PNG header, so the size limits can be checked before any pixel memory is
    // allocated.
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        setLastError("PNG: cannot read: %s", image.message);
        return false;
    }
    // The pixel count is multiplied in 64 bits, so two large sides cannot overflow before they are
    // compared with kMaxDibPixels.
    if (image.width < 1 || image.height < 1 || image.width > kMaxDibSide || image.height > kMaxDibSide ||
        static_cast<int64_t>(image.width) * image.height > kMaxDibPixels) {
        setLastError("PNG: size %u x %u is over the limit", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    // Asks libpng to turn any colour type and depth into 8-bit RGBA on the read.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        setLastError("PNG: cannot read: out of memory");
        png_image_free(&image);
        return false;
    }
    // A row stride of 0 tells libpng the rows are tightly packed, top row first.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        setLastError("PNG: cannot read: %s", image.message);
        png_image_free(&image);  // safe whether or not finish_read already freed it
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    *rgbaTopDown = std::move(pixels);
    return true;
}

bool isPng(const uint8_t* bytes, size_t size) {
    // Needs at least the 8 signature bytes; a shorter buffer is never taken for a PNG.
    return bytes && size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool readImageFile(const char* path, std::vector<uint8_t>* rgbaTopDown, int* width, int* height) {
    if (!rgbaTopDown || !width || !height) {
        setLastError("Image: cannot read: no output");
        return false;
    }
    std::vector<uint8_t> bytes;
    // The whole file is read into memory, up to kMaxBmpFileBytes, before its kind is decided.
    if (!readFileBytes(path, kMaxBmpFileBytes, &bytes, "Image")) return false;
    if (isPng(bytes.data(), bytes.size())) return decodePng(bytes.data(), bytes.size(), rgbaTopDown, width, height);

    // Anything without the PNG signature is parsed as a BMP. A parse or conversion failure returns
    // false with the reason that step set.
    const PackedDib dib = parseBmp(bytes.data(), bytes.size());
    std::vector<uint8_t> pixels;
    if (!dib || !dibToRgba(dib, &pixels)) return false;
    *width = dib.width();
    *height = dib.height();
    *rgbaTopDown = std::move(pixels);
    return true;
}

}  // namespace kv
