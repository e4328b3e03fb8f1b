#include "platform/picture/Bmp.hpp"

#include <cerrno>
#include <cstring>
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

void requireBytes(std::int64_t fileSize, std::int64_t needed, const char* part) {
    if (needed > fileSize) {
        reject("truncated: the " + std::string(part) + " needs " + std::to_string(needed) + " bytes, the file has " +
               std::to_string(fileSize));
    }
}

}  // namespace

std::shared_ptr<const Bitmap> decodeBmp(std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M') reject("no BMP signature");
    requireBytes(size, fileHeaderSize, "file header");

    const std::uint32_t declaredSize = u32At(bytes, 2);
    if (declaredSize > bytes.size()) {
        reject("truncated: the header gives a file size of " + std::to_string(declaredSize) + " bytes, the file has " +
               std::to_string(size));
    }
    if (u16At(bytes, 6) != 0 || u16At(bytes, 8) != 0) reject("reserved field not zero");
    const std::int64_t dataOffset = u32At(bytes, 10);

    requireBytes(size, fileHeaderSize + 4, "info header");
    const std::int64_t headerSize = u32At(bytes, fileHeaderSize);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) {
        reject("unsupported header size " + std::to_string(headerSize));
    }
    requireBytes(size, fileHeaderSize + headerSize, "info header");

    const std::int64_t width = i32At(bytes, 18);
    const std::int64_t height = i32At(bytes, 22);
    const std::uint16_t planes = u16At(bytes, 26);
    const std::uint16_t depth = u16At(bytes, 28);
    const std::uint32_t compression = u32At(bytes, 30);
    const std::int64_t imageSize = u32At(bytes, 34);
    const std::int64_t paletteColours = u32At(bytes, 46);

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
            requireBytes(size, headersEnd, "colour masks");
        }
        const bool standard = u32At(bytes, masksAt) == redMask && u32At(bytes, masksAt + 4) == greenMask &&
                              u32At(bytes, masksAt + 8) == blueMask &&
                              (headerSize == infoHeaderSize || u32At(bytes, masksAt + 12) == alphaMask);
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

    // Each row is padded to a multiple of 4 bytes. width < 2^31, so the
    // stride stays far inside 64 bits; the product with rows is checked by
    // division so that it cannot overflow.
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

    // The pixel rows fit in the buffer, so width * rows * 4 is at most 4/3 of
    // the buffer's size.
    Bitmap out{width, rows, std::vector<std::uint8_t>(static_cast<std::size_t>(width * rows * 4))};
    std::uint8_t* target = out.rgba.data();
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t storedRow = topDown ? row : rows - 1 - row;
        const std::uint8_t* source = bytes.data() + dataOffset + storedRow * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = depth == 32 ? source[3] : std::uint8_t{255};
            target += 4;
            source += bytesPerPixel;
        }
    }
    return std::make_shared<const Bitmap>(std::move(out));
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

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
    // file is refused below before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failOpen(path, errno);
    const FileDescriptor file(fd);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0) failOpen(path, errno);
    if (S_ISDIR(status.st_mode)) failOpen(path, EISDIR);
    if (!S_ISREG(status.st_mode)) failOpen(path, "inappropriate type", "not a regular file");

    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            failOpen(path, errno);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

}  // namespace

Picture readBmpPicture(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    try {
        return bitmap(decodeBmp(bytes));
    } catch (const BmpFormatError& e) {
        throw BmpFormatError(path + ": not a BMP file: " + e.what());
    }
}
