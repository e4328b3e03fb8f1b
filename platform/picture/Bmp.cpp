#include "platform/picture/Bmp.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int64_t fileHeaderSize = 14;
constexpr std::int64_t infoHeaderSize = 40;
constexpr std::uint32_t biRgb = 0;
constexpr std::uint32_t biBitfields = 3;
constexpr std::uint32_t redMask = 0x00FF0000u;
constexpr std::uint32_t greenMask = 0x0000FF00u;
constexpr std::uint32_t blueMask = 0x000000FFu;
constexpr std::uint32_t alphaMask = 0xFF000000u;

[[noreturn]] void reject(const std::string& what) { throw BmpFormatError(what); }

// Little-endian field readers. The caller has checked that the field lies
// inside the buffer.
std::uint16_t u16At(std::span<const std::uint8_t> b, std::int64_t at) {
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}

std::uint32_t u32At(std::span<const std::uint8_t> b, std::int64_t at) {
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
           (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}

std::int32_t i32At(std::span<const std::uint8_t> b, std::int64_t at) { return static_cast<std::int32_t>(u32At(b, at)); }

// partNeeds names the part with its verb, which agrees with it: "the file
// header needs", "the colour masks need".
void requireBytes(std::int64_t fileSize, std::int64_t needed, const char* partNeeds) {
    if (needed > fileSize) {
        reject("truncated: " + std::string(partNeeds) + " " + std::to_string(needed) + " bytes, the file has " +
               std::to_string(fileSize));
    }
}

// The headers can take at most this many bytes: the file header and the
// largest info header, which holds the colour masks too. (A 40-byte header
// with its three masks ends earlier, at byte 66.)
constexpr std::int64_t headersMaxSize = fileHeaderSize + 124;

// Where checked headers say the pixel rows lie and how they are stored.
struct PixelRows {
    std::int64_t width;
    std::int64_t rows;
    bool topDown;
    std::int64_t bytesPerPixel;
    std::int64_t dataOffset;
    // Each row is padded to a multiple of 4 bytes.
    std::int64_t stride;

    // The byte after the last pixel row: all of the file that decoding needs.
    [[nodiscard]] std::int64_t end() const { return dataOffset + stride * rows; }
};

// Checks every header field of a file of fileSize bytes, of which `head`
// holds the first min(fileSize, headersMaxSize) or more. Every size check is
// made against fileSize, so a file is judged the same whether it was read
// whole or only its headers were; each field is read only once fileSize has
// been found to hold it, and so it lies inside `head`. The rows it returns
// end within fileSize.
PixelRows checkHeaders(std::span<const std::uint8_t> head, std::int64_t fileSize) {
    const std::int64_t size = fileSize;
    if (size < 2 || head[0] != 'B' || head[1] != 'M') reject("no BMP signature");
    requireBytes(size, fileHeaderSize, "the file header needs");

    const std::uint32_t declaredSize = u32At(head, 2);
    if (declaredSize > size) {
        reject("truncated: the header gives a file size of " + std::to_string(declaredSize) + " bytes, the file has " +
               std::to_string(size));
    }
    if (u16At(head, 6) != 0 || u16At(head, 8) != 0) reject("reserved field not zero");
    const std::int64_t dataOffset = u32At(head, 10);

    requireBytes(size, fileHeaderSize + 4, "the info header needs");
    const std::int64_t headerSize = u32At(head, fileHeaderSize);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) {
        reject("unsupported header size " + std::to_string(headerSize));
    }
    requireBytes(size, fileHeaderSize + headerSize, "the info header needs");

    const std::int64_t width = i32At(head, 18);
    const std::int64_t height = i32At(head, 22);
    const std::uint16_t planes = u16At(head, 26);
    const std::uint16_t depth = u16At(head, 28);
    const std::uint32_t compression = u32At(head, 30);
    const std::int64_t imageSize = u32At(head, 34);
    const std::int64_t paletteColours = u32At(head, 46);

    if (planes != 1) reject("plane count " + std::to_string(planes));
    if (depth != 24 && depth != 32) reject("colour depth " + std::to_string(depth) + " is not 24 or 32");

    // Bit fields follow a 40-byte header as three masks (red, green, blue) and
    // sit inside the larger headers, followed there by the alpha mask. Only
    // the layout that is byte for byte the same as uncompressed BGRA is taken.
    std::int64_t headersEnd = fileHeaderSize + headerSize;
    if (compression == biBitfields && depth == 32) {
        const std::int64_t masksAt = fileHeaderSize + infoHeaderSize;
        if (headerSize == infoHeaderSize) {
            headersEnd += 12;
            requireBytes(size, headersEnd, "the colour masks need");
        }
        const bool standard = u32At(head, masksAt) == redMask && u32At(head, masksAt + 4) == greenMask &&
                              u32At(head, masksAt + 8) == blueMask &&
                              (headerSize == infoHeaderSize || u32At(head, masksAt + 12) == alphaMask);
        if (!standard) reject("compressed (method 3 with colour masks other than BGRA)");
    } else if (compression != biRgb) {
        reject("compressed (method " + std::to_string(compression) + ")");
    }

    if (width <= 0) reject("width " + std::to_string(width) + " is not positive");
    if (height == 0) reject("height is zero");
    const bool topDown = height < 0;
    const std::int64_t rows = topDown ? -height : height;

    // A colour table is optional for these depths and is not used, but it
    // must lie between the headers and the pixel rows.
    const std::int64_t pixelsEarliest = headersEnd + paletteColours * 4;
    if (dataOffset < pixelsEarliest || dataOffset > size) {
        reject("bad data offset " + std::to_string(dataOffset) + " (the pixel rows must start between byte " +
               std::to_string(pixelsEarliest) + " and the end of the file at " + std::to_string(size) + ")");
    }

    // width < 2^31, so the stride stays far inside 64 bits; the product with
    // rows is checked by division so that it cannot overflow.
    const std::int64_t bytesPerPixel = depth / 8;
    const std::int64_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    const std::int64_t available = size - dataOffset;
    if (stride > available / rows) {
        reject("truncated: " + std::to_string(width) + "x" + std::to_string(rows) + " pixels need " +
               std::to_string(rows) + " rows of " + std::to_string(stride) + " bytes, the file has " +
               std::to_string(available) + " bytes after the data offset");
    }
    const std::int64_t pixelArraySize = stride * rows;
    if (!(imageSize == 0 && compression == biRgb) && (imageSize < pixelArraySize || imageSize > available)) {
        reject("bad image size " + std::to_string(imageSize) + " (the pixel rows take " +
               std::to_string(pixelArraySize) + " bytes, " + std::to_string(available) +
               " bytes follow the data offset)");
    }
    return {width, rows, topDown, bytesPerPixel, dataOffset, stride};
}

// Runs allocate, which allocates memory for the pixels of `rows`; a lack of
// it becomes BitmapMemoryError naming `source` and the image's size.
template <class Allocate>
auto allocating(const PixelRows& rows, const std::string& source, Allocate allocate) {
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        throw BitmapMemoryError(source, rows.width, rows.rows);
    }
}

// A bitmap of the rows' size, with `source` as its source; every pixel 0.
Bitmap blankPixels(const PixelRows& rows, std::string source) {
    return {rows.width, rows.rows, std::vector<std::uint8_t>(static_cast<std::size_t>(rows.width * rows.rows * 4)),
            std::move(source)};
}

// The rows as RGBA, top row first, written into `out`, a blankPixels of
// them. `bytes` holds the file up to rows.end() at least, so width * rows * 4
// is at most 4/3 of its size.
std::shared_ptr<const Bitmap> convertRows(const PixelRows& rows, std::span<const std::uint8_t> bytes, Bitmap out) {
    std::uint8_t* target = out.rgba.data();
    for (std::int64_t row = 0; row < rows.rows; ++row) {
        const std::int64_t storedRow = rows.topDown ? row : rows.rows - 1 - row;
        const std::uint8_t* source = bytes.data() + rows.dataOffset + storedRow * rows.stride;
        for (std::int64_t x = 0; x < rows.width; ++x) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = rows.bytesPerPixel == 4 ? source[3] : std::uint8_t{255};
            target += 4;
            source += rows.bytesPerPixel;
        }
    }
    return std::make_shared<const Bitmap>(std::move(out));
}

}  // namespace

std::shared_ptr<const Bitmap> decodeBmp(std::span<const std::uint8_t> bytes) {
    const PixelRows rows = checkHeaders(bytes, static_cast<std::int64_t>(bytes.size()));
    return allocating(rows, "", [&] { return convertRows(rows, bytes, blankPixels(rows, "")); });
}

namespace {

// The kind word of a failed open or read.
const char* errorKind(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV: return "does not exist";
        case EACCES:
        case EPERM:
        case EROFS: return "permission denied";
        case EISDIR: return "inappropriate type";
        case EBUSY:
        case ETXTBSY: return "resource busy";
        case EMFILE:
        case ENFILE:
        case ENOMEM: return "resource exhausted";
        case ENAMETOOLONG:
        case ELOOP:
        case EINVAL: return "invalid argument";
        case EIO: return "hardware fault";
        default: return "failed";
    }
}

[[noreturn]] void failOpen(const std::string& path, const char* kind, const std::string& description) {
    throw IoFailure(path + ": openBinaryFile: " + kind + " (" + description + ")");
}

[[noreturn]] void failOpen(const std::string& path, int error) {
    if (error == EISDIR) failOpen(path, "inappropriate type", "is a directory");
    failOpen(path, errorKind(error), std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { ::close(fd_); }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// Appends up to `count` bytes read from the file's current position to
// `bytes`, fewer only where the file ends. Interrupted reads are retried.
void readUpTo(const std::string& path, int fd, std::vector<std::uint8_t>& bytes, std::int64_t count) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(count));
    std::size_t have = start;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            failOpen(path, errno);
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
}

}  // namespace

Picture readBmpPicture(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
    // file is refused below before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failOpen(path, errno);
    const FileDescriptor file(fd);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0) failOpen(path, errno);
    if (S_ISDIR(status.st_mode)) failOpen(path, EISDIR);
    if (!S_ISREG(status.st_mode)) failOpen(path, "inappropriate type", "not a regular file");

    // The headers are read and checked first, and then the file only up to
    // its last pixel row, so neither refusing a file nor loading one with
    // trailing bytes costs more for a larger file. The file is judged by its
    // size when it was opened; where it turns out shorter while read, by what
    // could be read.
    try {
        std::vector<std::uint8_t> bytes;
        std::int64_t fileSize = status.st_size;
        const std::int64_t headLength = std::min(fileSize, headersMaxSize);
        readUpTo(path, file.get(), bytes, headLength);
        if (static_cast<std::int64_t>(bytes.size()) < headLength) fileSize = static_cast<std::int64_t>(bytes.size());
        const PixelRows rows = checkHeaders(bytes, fileSize);
        return allocating(rows, path, [&] {
            // All the memory that decoding takes is allocated before the
            // pixel rows are read, the read buffer first (reserving it
            // touches none of it), so that pixels which do not fit are
            // refused at once, before any row is read or any pixel cleared.
            bytes.reserve(static_cast<std::size_t>(rows.end()));
            Bitmap out = blankPixels(rows, path);
            const auto have = static_cast<std::int64_t>(bytes.size());
            if (rows.end() > have) readUpTo(path, file.get(), bytes, rows.end() - have);
            requireBytes(static_cast<std::int64_t>(bytes.size()), rows.end(), "the pixel array needs");
            return bitmap(convertRows(rows, bytes, std::move(out)));
        });
    } catch (const BmpFormatError& e) {
        throw BmpFormatError(path + ": not a BMP file: " + e.what());
    }
}
