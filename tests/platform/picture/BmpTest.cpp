/*
 * Builds BMP files as bytes, feeds them to the decoder or the file reader, and checks the
 * resulting bitmap or the text of the error. One layout description goes both to the writer and to
 * the function that computes the expected bitmap, and the two share a pixel formula, so a case is
 * just a change to the default layout. Broken files come from such changes or from patching and
 * cutting finished bytes. The file tests work in a fresh temporary directory and cover open
 * failures, the number of bytes read and images too large for memory. The memory limit holds for a
 * whole process, so it is set in child processes.
 */
#include "platform/picture/Bmp.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/FileAccess.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the test's BMP writer puts into a file. The pixel at (x, y), y counted
// from the top row, is testPixel(x, y); the writer stores rows bottom-up for
// a positive height, as the format says.
struct BmpLayout {
    // The defaults give a valid file of 78 bytes: 54 of headers and two rows of 12. Many expected
    // numbers in the cases below rest on this, such as the sizes 18, 26 and 28 around the 24 bytes
    // of rows.
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t depth = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t paletteColours = 0;
    // Red, green, blue, alpha, in the order the masks are stored. These values describe pixels
    // whose bytes lie in the file as blue, green, red, alpha.
    std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    // Optional, because 0 is itself a value under test: an unset field is computed, a set one is
    // written as it is, even when it contradicts the rest of the file.
    std::optional<std::uint32_t> dataOffset;  // default: right after headers, masks and palette
    std::optional<std::uint32_t> imageSize;   // default: the padded pixel rows' size
    std::optional<std::uint32_t> fileSize;    // default: the real size
    std::uint32_t trailingBytes = 0;
};

// Neighbouring columns differ by 17, rows by 71 and channels by 29, so swapped channels, flipped
// rows or a wrong stride change the result. The sum wraps modulo 256. The pixel (0, 0) has red 5,
// green 34, blue 63 and alpha 92.
std::uint8_t pixelByte(std::int64_t x, std::int64_t y, int channel) {
    return static_cast<std::uint8_t>(17 * x + 71 * y + 29 * channel + 5);
}

// Writes little-endian over bytes that must exist already; the vector does not grow. 0x100 becomes
// the bytes 0 and 1, so the second reserved field case has its only set bit in the high byte.
void putU16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Signed fields come in cast to unsigned and keep their two's complement pattern: -3 is stored as
// FD FF FF FF.
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Sizes the whole buffer first, zero-filled, then writes the fields at their fixed positions and
// the pixels last. What is not written stays zero: row padding, colour table, trailing bytes and
// any gap before the rows.
Bytes writeBmp(const BmpLayout& l) {
    // Widened before the negation, since the lowest 32-bit height has no positive counterpart in
    // 32 bits.
    const std::int64_t rows = l.height < 0 ? -static_cast<std::int64_t>(l.height) : l.height;
    const std::int64_t bytesPerPixel = l.depth / 8;
    // Rounds each row up to a multiple of 4 bytes. Width 3 at 24 bits: 72 + 31 = 103, 103 / 32 =
    // 3, times 4 is 12, so 9 bytes of pixels and 3 of padding. Width 4 also gives 12, with no
    // padding.
    const std::int64_t stride = (static_cast<std::int64_t>(l.width) * l.depth + 31) / 32 * 4;
    // With a 40-byte header the three colour masks follow the header as 12 extra bytes. Longer
    // headers have them inside, so they add nothing to the offset.
    const std::uint32_t separateMasks = l.compression == 3 && l.headerSize == 40 ? 12 : 0;
    const std::uint32_t offset = l.dataOffset.value_or(14 + l.headerSize + separateMasks + 4 * l.paletteColours);
    const auto pixelBytes = static_cast<std::uint32_t>(stride * rows);
    // The larger of the two keeps room for all header fields when a case sets a data offset that
    // lies inside the headers, such as 53.
    Bytes b(std::max<std::size_t>(offset, 14 + l.headerSize + separateMasks) + pixelBytes + l.trailingBytes, 0);

    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 2, l.fileSize.value_or(static_cast<std::uint32_t>(b.size())));
    putU16(b, 6, l.reserved1);
    putU16(b, 8, l.reserved2);
    putU32(b, 10, offset);
    putU32(b, 14, l.headerSize);
    putU32(b, 18, static_cast<std::uint32_t>(l.width));
    putU32(b, 22, static_cast<std::uint32_t>(l.height));
    putU16(b, 26, l.planes);
    putU16(b, 28, l.depth);
    putU32(b, 30, l.compression);
    putU32(b, 34, l.imageSize.value_or(pixelBytes));
    putU32(b, 38, 2835);
    putU32(b, 42, 2835);
    putU32(b, 46, l.paletteColours);
    // The masks begin at byte 54 either way: directly after a 40-byte header, or at the same place
    // within a longer one. Only the longer header has a fourth, for alpha.
    if (l.headerSize >= 56 || separateMasks != 0) {
        for (int i = 0; i < (separateMasks != 0 ? 3 : 4); ++i)
            putU32(b, 54 + 4 * static_cast<std::size_t>(i), l.masks[i]);
    }
    // Depths 8 and 16 leave the rows zero. Their cases expect the decoder to refuse the depth, so
    // no pixel values are needed.
    const bool pixelsWritable = (bytesPerPixel == 3 || bytesPerPixel == 4) && offset + pixelBytes <= b.size();
    for (std::int64_t y = 0; pixelsWritable && y < rows; ++y) {
        // A positive height stores the bottom row first: with two rows, y = 0 goes to stored row 1
        // and y = 1 to stored row 0.
        const std::int64_t stored = l.height < 0 ? y : rows - 1 - y;
        for (std::int64_t x = 0; x < l.width; ++x) {
            const auto at = static_cast<std::size_t>(offset + stored * stride + x * bytesPerPixel);
            b[at] = pixelByte(x, y, 2);      // blue
            b[at + 1] = pixelByte(x, y, 1);  // green
            b[at + 2] = pixelByte(x, y, 0);  // red
            if (bytesPerPixel == 4) b[at + 3] = pixelByte(x, y, 3);
        }
    }
    return b;
}

// Computes the result from the formula and not from the written bytes, so it does not repeat the
// writer's row order or padding. Rows run from the top, pixels are RGBA, and a depth without alpha
// gets 255.
Bitmap expectedBitmap(const BmpLayout& l) {
    const std::int64_t rows = l.height < 0 ? -static_cast<std::int64_t>(l.height) : l.height;
    Bitmap out{l.width, rows, {}};
    for (std::int64_t y = 0; y < rows; ++y) {
        for (std::int64_t x = 0; x < l.width; ++x) {
            for (int c = 0; c < 3; ++c) out.rgba.push_back(pixelByte(x, y, c));
            out.rgba.push_back(l.depth == 32 ? pixelByte(x, y, 3) : std::uint8_t{255});
        }
    }
    return out;
}

// Turns acceptance into a text as well, so a case that should be refused but is not shows up as a
// plain mismatch. Exceptions of other types pass through and fail the test.
std::string decodeError(const Bytes& bytes) {
    try {
        (void)decodeBmp(bytes);
    } catch (const BmpFormatError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

// The bytes are spelled out instead of coming from writeBmp, so a mistake made alike in the writer
// and the decoder would still be noticed here. The size field 70 is 54 bytes of headers plus two
// rows of 8.
TEST(Bmp, DecodesAHandWrittenBottomUpFile) {
    // 2 x 2, 24-bit, bottom row stored first, each row padded from 6 to 8 bytes.
    const Bytes file = {
        'B', 'M', 70,  0, 0,   0, 0, 0, 0, 0, 54, 0, 0, 0,                     // file header
        40,  0,   0,   0, 2,   0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header ...
        16,  0,   0,   0, 0,   0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // ... image size 16
        0,   0,   255, 0, 255, 0, 0, 0,                                        // bottom: red, green
        255, 0,   0,   1, 2,   3, 0, 0,                                        // top: blue, (3, 2, 1)
    };
    const auto bitmap = decodeBmp(file);
    // The top row comes first although it is stored last, and the stored bytes 1, 2, 3 turn into
    // red 3, green 2, blue 1.
    EXPECT_EQ(*bitmap, (Bitmap{2, 2, {0, 0, 255, 255, 3, 2, 1, 255, 255, 0, 0, 255, 0, 255, 0, 255}}));
}

TEST(Bmp, DecodesTheAcceptedLayouts) {
    const auto layout = [](std::int32_t w, std::int32_t h, std::uint16_t depth, std::function<void(BmpLayout&)> more) {
        BmpLayout l;
        l.width = w;
        l.height = h;
        l.depth = depth;
        // Passing nullptr makes an empty std::function, and calling that would throw, hence the
        // test.
        if (more) more(l);
        return l;
    };
    const std::vector<std::pair<const char*, BmpLayout>> cases = {
        {"24-bit bottom-up, width 1", layout(1, 3, 24, nullptr)},
        {"24-bit bottom-up, width 3", layout(3, 2, 24, nullptr)},
        {"24-bit top-down, width 5", layout(5, -4, 24, nullptr)},
        {"24-bit, no padding at width 4", layout(4, 2, 24, nullptr)},
        {"32-bit bottom-up keeps alpha", layout(3, 3, 32, nullptr)},
        {"32-bit top-down keeps alpha", layout(1, -2, 32, nullptr)},
        {"image size 0 when uncompressed", layout(5, 2, 24, [](BmpLayout& l) { l.imageSize = 0; })},
        {"image size beyond the rows", layout(3, 2, 24,
                                              [](BmpLayout& l) {
                                                  // The rows take 24 bytes; with the 2 trailing ones,
                                                  // 26 is exactly what follows the headers. The same
                                                  // field at 28 is refused in the next test, as it
                                                  // reaches past the end of the file.
                                                  l.imageSize = 26;
                                                  l.trailingBytes = 2;
                                              })},
        {"file size field smaller than the file", layout(3, 2, 24, [](BmpLayout& l) { l.fileSize = 0; })},
        {"gap before the pixel rows", layout(3, 2, 24, [](BmpLayout& l) { l.dataOffset = 100; })},
        {"unused colour table", layout(3, 2, 24, [](BmpLayout& l) { l.paletteColours = 2; })},
        {"V4 header", layout(3, -2, 24, [](BmpLayout& l) { l.headerSize = 108; })},
        {"V5 header, 32-bit", layout(3, 2, 32, [](BmpLayout& l) { l.headerSize = 124; })},
        {"BGRA bit fields after a 40-byte header", layout(3, 2, 32, [](BmpLayout& l) { l.compression = 3; })},
        {"BGRA bit fields in a V5 header", layout(5, -3, 32,
                                                  [](BmpLayout& l) {
                                                      l.compression = 3;
                                                      l.headerSize = 124;
                                                  })},
    };
    for (const auto& [name, l] : cases) {
        std::shared_ptr<const Bitmap> decoded;
        // The second decoding, for the reason of a refusal, runs only when the assertion fails. It
        // has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NO_THROW(decoded = decodeBmp(writeBmp(l))) << name << ": " << decodeError(writeBmp(l));
        EXPECT_EQ(*decoded, expectedBitmap(l)) << name;
    }
}

TEST(Bmp, RejectsWhatItDoesNotAccept) {
    struct Case {
        const char* name;
        std::function<Bytes()> file;
        std::string message;  // the start of the message
    };
    // Returns a function that builds the file when the case runs, from the default layout with one
    // change applied.
    const auto with = [](std::function<void(BmpLayout&)> change) {
        return [change] {
            BmpLayout l;
            change(l);
            return writeBmp(l);
        };
    };
    // Changes the finished bytes of a valid file, for contents that writeBmp cannot lay out
    // itself. A width of -3, for example, would give it a negative stride to size its buffer with.
    const auto patched = [](std::function<void(Bytes&)> change) {
        return [change] {
            Bytes b = writeBmp(BmpLayout{});
            change(b);
            return b;
        };
    };
    const std::vector<Case> cases = {
        {"empty file", [] { return Bytes{}; }, "no BMP signature"},
        {"text file", [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }, "no BMP signature"},
        {"wrong signature", patched([](Bytes& b) { b[1] = 'A'; }), "no BMP signature"},
        {"signature only",
         [] {
             return Bytes{'B', 'M'};
         },
         "truncated"},
        {"cut inside the file header", patched([](Bytes& b) { b.resize(10); }), "truncated"},
        {"cut inside the info header", patched([](Bytes& b) { b.resize(30); }), "truncated"},
        {"cut pixel rows", patched([](Bytes& b) { b.pop_back(); }), "truncated"},
        {"cut pixel rows, file size field agreeing", patched([](Bytes& b) {
             // The size field is set to the new length of 77, so the only thing left to object to
             // is that the last row lacks a byte.
             b.pop_back();
             putU32(b, 2, static_cast<std::uint32_t>(b.size()));
         }),
         "truncated"},
        {"depth 8", with([](BmpLayout& l) { l.depth = 8; }), "colour depth 8 is not 24 or 32"},
        {"depth 16", with([](BmpLayout& l) { l.depth = 16; }), "colour depth 16 is not 24 or 32"},
        {"run-length 8", with([](BmpLayout& l) { l.compression = 1; }), "compressed (method 1)"},
        {"run-length 4", with([](BmpLayout& l) { l.compression = 2; }), "compressed (method 2)"},
        {"bit fields at 24 bits", with([](BmpLayout& l) { l.compression = 3; }), "compressed (method 3)"},
        {"RGBA bit fields", with([](BmpLayout& l) {
             l.depth = 32;
             l.compression = 3;
             // Red and blue trade places, which describes pixels stored as red, green, blue,
             // alpha. The expected text stops before the closing bracket, so the decoder may add
             // details after the method.
             l.masks[0] = 0x000000FFu;
             l.masks[2] = 0x00FF0000u;
         }),
         "compressed (method 3"},
        {"bit fields without alpha in a V5 header", with([](BmpLayout& l) {
             l.depth = 32;
             l.compression = 3;
             l.headerSize = 124;
             l.masks[3] = 0;
         }),
         "compressed (method 3"},
        {"PNG inside", with([](BmpLayout& l) { l.compression = 5; }), "compressed (method 5)"},
        {"OS/2 core header", patched([](Bytes& b) { putU32(b, 14, 12); }), "unsupported header size 12"},
        {"OS/2 version 2 header", patched([](Bytes& b) { putU32(b, 14, 64); }), "unsupported header size 64"},
        {"two planes", with([](BmpLayout& l) { l.planes = 2; }), "plane count 2"},
        {"first reserved field", with([](BmpLayout& l) { l.reserved1 = 1; }), "reserved field not zero"},
        {"second reserved field", with([](BmpLayout& l) { l.reserved2 = 0x100; }), "reserved field not zero"},
        {"data offset inside the headers", with([](BmpLayout& l) { l.dataOffset = 53; }), "bad data offset 53"},
        {"data offset inside the colour table", with([](BmpLayout& l) {
             // Two colours take 8 bytes, so the table ends at 62 and an offset of 54 points at its
             // start.
             l.paletteColours = 2;
             l.dataOffset = 54;
         }),
         "bad data offset 54"},
        {"data offset beyond the file", patched([](Bytes& b) { putU32(b, 10, 1000); }), "bad data offset 1000"},
        {"image size below the padded rows", with([](BmpLayout& l) { l.imageSize = 18; }), "bad image size 18"},
        {"image size beyond the file", with([](BmpLayout& l) { l.imageSize = 28; }), "bad image size 28"},
        {"image size 0 with bit fields", with([](BmpLayout& l) {
             l.depth = 32;
             l.compression = 3;
             // A size of 0 is accepted for uncompressed rows, as the previous test shows, but not
             // together with bit fields.
             l.imageSize = 0;
         }),
         "bad image size 0"},
        {"zero width", with([](BmpLayout& l) { l.width = 0; }), "width 0 is not positive"},
        {"negative width", patched([](Bytes& b) { putU32(b, 18, static_cast<std::uint32_t>(-3)); }),
         "width -3 is not positive"},
        {"zero height", with([](BmpLayout& l) { l.height = 0; }), "height is zero"},
        {"huge image in a tiny file", patched([](Bytes& b) {
             // The height is the lowest 32-bit value, so 2^31 rows stored top-down. At 24 bits a
             // row takes 3 * 2^31 bytes and all rows 3 * 2^62, more than a signed 64-bit number
             // holds; the answer must still be that the file is truncated.
             putU32(b, 18, 0x7FFFFFFFu);
             putU32(b, 22, 0x80000000u);
         }),
         "truncated"},
        {"wide image in a tiny file", patched([](Bytes& b) {
             // The rows need 300000 * 100000 bytes, which is 3 * 10^10 and too much for 32 bits.
             putU32(b, 18, 100000);
             putU32(b, 22, 100000);
         }),
         "truncated"},
    };
    for (const Case& c : cases) {
        const std::string message = decodeError(c.file());
        // Compares only as many characters as the case gives, so a case may leave out the end of a
        // message.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
        // The message has to stay on a single line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
    }
}

TEST(Bmp, TruncationNamesThePartThatIsCutAndTheBytesItNeeds) {
    // Each file is cut short, its size field cleared so that only the cut
    // part can be found wanting.
    const auto cut = [](BmpLayout l, std::size_t size) {
        l.fileSize = 0;
        Bytes b = writeBmp(l);
        b.resize(size);
        return b;
    };
    BmpLayout withMasks;
    // Bit fields after a 40-byte header: the masks take bytes 54 to 65, so a cut at 60 leaves half
    // of them.
    withMasks.depth = 32;
    withMasks.compression = 3;
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // The needed sizes count from the start of the file: 14 for the file header, 18 to include the
    // header size field, 54 for both headers and 66 with the masks. Unlike the test above, these
    // messages are compared in full.
    const std::vector<Case> cases = {
        {"signature only", {'B', 'M'}, "truncated: the file header needs 14 bytes, the file has 2"},
        {"cut before the header size", cut(BmpLayout{}, 16),
         "truncated: the info header needs 18 bytes, the file has 16"},
        {"cut inside the info header", cut(BmpLayout{}, 30),
         "truncated: the info header needs 54 bytes, the file has 30"},
        {"cut inside the colour masks", cut(withMasks, 60),
         "truncated: the colour masks need 66 bytes, the file has 60"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeError(c.file), c.message) << c.name;
}

// Gives each test a directory of its own, so tests running at the same time cannot meet each
// other's files.
class BmpFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // final name is known only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "bmp-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Collects errors without throwing, since locked.bmp exists in one test only and a failed
        // cleanup should not fail a test.
        std::error_code ignored;
        std::filesystem::permissions(dir_ / "locked.bmp", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned. An existing file of that name is emptied first.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Catches only IoFailure. A BmpFormatError would escape and fail the test, which keeps
    // failures to open apart from bad contents.
    static std::string ioFailure(const std::string& path) {
        try {
            (void)readBmpPicture(path);
        } catch (const IoFailure& e) {
            return e.what();
        }
        return "(no IoFailure)";
    }

private:
    std::filesystem::path dir_;
};

TEST_F(BmpFile, ReadsABitmapPictureOfThePixelSize) {
    BmpLayout l;
    l.width = 5;
    l.height = 3;
    l.depth = 32;
    const std::string path = write("five.bmp", writeBmp(l));
    const Picture p = readBmpPicture(path);
    // The pictures compare equal although only the one read from disk carries the path as its
    // source, so equality has to leave the source out.
    EXPECT_EQ(p, bitmap(std::make_shared<const Bitmap>(expectedBitmap(l))));
    EXPECT_EQ(std::get<BitmapNode>(p.node()).bitmap->source, path);
    EXPECT_EQ(decodeBmp(writeBmp(l))->source, "");
}

TEST_F(BmpFile, OpenFailuresHaveTheSystemsTextForm) {
    EXPECT_EQ(ioFailure(path("missing.bmp")),
              path("missing.bmp") + ": openBinaryFile: does not exist (No such file or directory)");
    EXPECT_EQ(ioFailure(path("no-such-dir/floor.bmp")),
              path("no-such-dir/floor.bmp") + ": openBinaryFile: does not exist (No such file or directory)");

    // On Linux a directory can be opened for reading and fails only at the first read, so the
    // expected text depends on the reader noticing the file's type.
    std::filesystem::create_directory(path("wall.bmp"));
    EXPECT_EQ(ioFailure(path("wall.bmp")), path("wall.bmp") + ": openBinaryFile: inappropriate type (is a directory)");

    // A FIFO would block a plain open and never end a read.
    ASSERT_EQ(::mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    EXPECT_EQ(ioFailure(path("pipe.bmp")),
              path("pipe.bmp") + ": openBinaryFile: inappropriate type (not a regular file)");
}

TEST_F(BmpFile, UnreadableFileIsPermissionDenied) {
    const std::string locked = write("locked.bmp", writeBmp(BmpLayout{}));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Must live until the read below is done, and starts only after the file is written and its
    // permissions are removed.
    const WithoutFileAccessOverride asAnyUser;
    // Any user but root is refused by the permissions alone, so the test is skipped only for root
    // with the override still in force.
    if (!asAnyUser.active() && ::geteuid() == 0) {
        GTEST_SKIP() << "root may read any file, and this thread could not give up that capability";
    }
    EXPECT_EQ(ioFailure(locked), locked + ": openBinaryFile: permission denied (Permission denied)");
}

TEST_F(BmpFile, RejectedFileNamesThePathOnOneLine) {
    const std::string empty = write("player.bmp", {});
    try {
        (void)readBmpPicture(empty);
        FAIL() << "an empty file was accepted";
    } catch (const BmpFormatError& e) {
        // The reader puts the path and a fixed phrase before the decoder's own message, which
        // decodeError sees without them.
        EXPECT_EQ(std::string(e.what()), empty + ": not a BMP file: no BMP signature");
    }
}

// The bytes this process has taken in through read() and its kin so far,
// or nothing where the system does not count them.
std::optional<std::int64_t> bytesReadSoFar() {
    // The file consists of pairs of a name with a colon and a number. Where it cannot be opened,
    // the first extraction fails and the function returns nothing.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

// The headers of an uncompressed image of width x height pixels, and nothing
// after them; the pixel rows start right after them.
Bytes headersOnly(std::int32_t width, std::int32_t height, std::uint16_t depth) {
    Bytes h = writeBmp(BmpLayout{});
    // Cuts a small valid file back to its headers and patches the size in. Laying out 30000 x
    // 30000 pixels with writeBmp would allocate all the rows.
    h.resize(54);
    putU32(h, 18, static_cast<std::uint32_t>(width));
    putU32(h, 22, static_cast<std::uint32_t>(height));
    putU16(h, 28, depth);
    // The field still holds the 24 bytes of the small image, which would be refused as a bad image
    // size; 0 is accepted for uncompressed rows.
    putU32(h, 34, 0);
    return h;
}

TEST_F(BmpFile, ReadsNoFurtherThanTheHeadersDescribe) {
    constexpr std::int64_t gib = std::int64_t{1} << 30;
    const auto headers = [](std::int32_t width, std::int32_t height) { return headersOnly(width, height, 32); };
    struct Case {
        const char* name;
        Bytes start;          // the file's first bytes; the rest reads as zeros
        std::int64_t size;    // the file's size
        std::string message;  // the start of the rejection; empty: accepted
    };
    // 30000 rows of 120000 bytes are 3.6 * 10^9 bytes. The file offers 2^30 - 54 = 1073741770, the
    // number in the message, which counts only what follows the headers. For the largest image the
    // rows come to almost 2^64 bytes, beyond a signed 64-bit number.
    const std::vector<Case> cases = {
        {"a valid image and 1 GiB of trailing bytes", writeBmp(BmpLayout{}), gib, ""},
        {"1 GiB of zeros", {}, gib, "no BMP signature"},
        {"64 GiB of zeros", {}, 64 * gib, "no BMP signature"},
        {"30000 x 30000 pixels described in 1 GiB", headers(30000, 30000), gib,
         "truncated: 30000x30000 pixels need 30000 rows of 120000 bytes, the file has 1073741770 bytes"},
        {"the largest image described in 64 GiB", headers(0x7FFFFFFF, -0x7FFFFFFF), 64 * gib, "truncated"},
    };
    for (const Case& c : cases) {
        const std::string file = write("floor.bmp", c.start);
        // Extends the file without writing the new bytes, so even 64 GiB takes next to no time or
        // disk space where the file system supports sparse files.
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(c.size));
        const std::optional<std::int64_t> before = bytesReadSoFar();
        std::string outcome = "(accepted)";
        try {
            const Picture p = readBmpPicture(file);
            EXPECT_EQ(p, bitmap(std::make_shared<const Bitmap>(expectedBitmap(BmpLayout{})))) << c.name;
        } catch (const BmpFormatError& e) {
            outcome = e.what();
        }
        const std::optional<std::int64_t> after = bytesReadSoFar();
        if (c.message.empty()) {
            EXPECT_EQ(outcome, "(accepted)") << c.name;
        } else {
            const std::string expected = file + ": not a BMP file: " + c.message;
            EXPECT_EQ(outcome.substr(0, expected.size()), expected) << c.name;
        }
        if (before && after) {
            // The 78 bytes of the valid image fit well below this bound. The rest leaves room for
            // reading in blocks and for the counter file itself, whose first reading falls between
            // the two values.
            EXPECT_LE(*after - *before, 4096) << c.name << ": bytes read";
        }
    }
}

// The bytes of address space that this process takes now.
std::int64_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The value follows the 7 characters of the name and is given in kB; stoll skips the
        // blanks before it and stops at the unit.
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    }
    return 0;
}

// For a death test, as it changes the process for good: reads the file with
// the address space allowed to grow by `room` bytes only, and ends the process
// with status 0 when the outcome is `expected`, else writes the outcome on
// standard error and ends it with status 1. The outcome is the message of the
// error thrown, or "accepted W x H from SOURCE".
[[noreturn]] void readWithinMemory(const std::string& path, std::int64_t room, const std::string& expected) {
    // The limit covers the whole address space, including what is mapped already, so the room is
    // added to the present use.
    const auto limit = static_cast<rlim_t>(addressSpaceInUse() + room);
    const rlimit memory{limit, limit};
    if (::setrlimit(RLIMIT_AS, &memory) != 0) {
        std::fputs("the address space could not be limited\n", stderr);
        // Status 2 keeps a failure to set the limit apart from a wrong outcome, which ends with 1.
        std::_Exit(2);
    }
    std::string outcome;
    try {
        const Picture p = readBmpPicture(path);
        const Bitmap& b = *std::get<BitmapNode>(p.node()).bitmap;
        outcome = "accepted " + std::to_string(b.width) + " x " + std::to_string(b.height) + " from " + b.source;
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    // _Exit runs no destructors or exit handlers, so nothing more needs memory under the limit.
    // Standard error is unbuffered, so the message below gets out without a flush.
    if (outcome == expected) std::_Exit(0);
    std::fprintf(stderr, "%s\n", outcome.c_str());
    std::_Exit(1);
}

TEST_F(BmpFile, PixelsThatDoNotFitInMemoryAreRefusedNamingTheFileAndTheSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    constexpr std::int64_t mib = std::int64_t{1} << 20;
    // Sparse files, all zeros after the headers. The 24-bit image takes
    // 150 MB to read and 200 MB as RGBA.
    const std::string huge = write("huge.bmp", headersOnly(30000, 30000, 32));
    std::filesystem::resize_file(huge, 54 + std::uintmax_t{30000} * 30000 * 4);
    const std::string large = write("large.bmp", headersOnly(10000, 5000, 24));
    // A row of 10000 pixels takes 30000 bytes, already a multiple of 4, so no padding has to be
    // added to the size.
    std::filesystem::resize_file(large, 54 + std::uintmax_t{10000} * 5000 * 3);
    struct Case {
        const char* name;
        std::string path;
        std::int64_t room;
        std::string outcome;
    };
    // The first file needs 3.6 GB and has 1 GiB of room. For the second, 300 MiB (about 315 MB)
    // hold the 150 MB read from the file but not the 200 MB of pixels on top, while 500 MiB (about
    // 524 MB) hold both. Reading and converting must therefore not need a third large buffer.
    const std::vector<Case> cases = {
        {"no room to read the file", huge, 1024 * mib, huge + ": 30000 × 30000 pixels do not fit in memory"},
        {"room to read the file, none for its pixels", large, 300 * mib,
         large + ": 10000 × 5000 pixels do not fit in memory"},
        {"room for both", large, 500 * mib, "accepted 10000 x 5000 from " + large},
    };
    for (const Case& c : cases) {
        // Each case runs in a child process, so the lowered limit does not reach the test program
        // or the next case. The empty pattern accepts any text on standard error.
        EXPECT_EXIT(readWithinMemory(c.path, c.room, c.outcome), testing::ExitedWithCode(0), "") << c.name;
    }
}

TEST(Bmp, AcceptsTheGamesOwnImages) {
    const char* source = std::getenv("HARROWMERE_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "HARROWMERE_SOURCE_DIR is not set";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "images")) {
        if (entry.path().extension() != ".bmp") continue;
        const Picture p = readBmpPicture(entry.path().string());
        // The node belongs to the picture, so p has to stay alive while the pointer is used.
        const auto* node = std::get_if<BitmapNode>(&p.node());
        ASSERT_NE(node, nullptr) << entry.path();
        EXPECT_EQ(node->bitmap->width, 10) << entry.path();
        EXPECT_EQ(node->bitmap->height, 10) << entry.path();
        ++count;
    }
    // Without this, a directory that holds no .bmp files would pass the test with nothing checked.
    EXPECT_GT(count, 0);
}
