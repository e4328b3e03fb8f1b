// libFuzzer target for the BMP reader. Every input goes through decodeBmp
// directly and through readBmpPicture from an in-memory file, and must end in
// one of two ways: a bitmap that matches its own header, or a BmpFormatError
// with a one-line message. Any other exception escapes and aborts the run.
// Built without libFuzzer (a compiler other than clang), the same checks run
// over the files named on the command line, so the seeds stay a regression
// test of the ordinary build.

#include "platform/picture/Bmp.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// Under AddressSanitizer the allocator's hooks let the target count what the
// decoder asks for.
#if defined(__SANITIZE_ADDRESS__)
#define BMP_FUZZ_COUNTS_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BMP_FUZZ_COUNTS_ALLOCATIONS 1
#endif
#endif
#ifdef BMP_FUZZ_COUNTS_ALLOCATIONS
// The sanitizer runtime's hook registration (declared here because gcc ships
// no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "BmpFuzz: %s\n", what.c_str());
    std::abort();
}

#ifdef BMP_FUZZ_COUNTS_ALLOCATIONS
// Bytes requested from the allocator while `counting` is set. Frees are not
// subtracted: the figure bounds everything the decoder asks for, not only
// what it holds at once.
bool counting = false;
std::size_t requested = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (counting) requested += size;
}
void onFree(const volatile void*) {}

const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

// The decoder allocates its output only once the pixel rows are known to lie
// inside the input, so it may ask for 4 output bytes per 3 input bytes (24-bit
// rows of width 4k carry no padding) plus a small constant for the control
// block and a rejection's message.
constexpr std::size_t allocationSlack = 4096;
#endif

void checkBitmap(const Bitmap& b) {
    if (b.width <= 0 || b.height <= 0)
        fail("accepted an image of " + std::to_string(b.width) + "x" + std::to_string(b.height));
    if (static_cast<std::uint64_t>(b.rgba.size()) !=
        static_cast<std::uint64_t>(b.width) * static_cast<std::uint64_t>(b.height) * 4u) {
        fail("pixel buffer of " + std::to_string(b.rgba.size()) + " bytes for " + std::to_string(b.width) + "x" +
             std::to_string(b.height));
    }
}

void checkMessage(const std::string& message, const std::string& prefix) {
    if (message.size() <= prefix.size() || message.compare(0, prefix.size(), prefix) != 0) {
        fail("rejection message \"" + message + "\" does not start with \"" + prefix + "\"");
    }
    if (message.find('\n') != std::string::npos) fail("rejection message spans lines: " + message);
}

// Returns whether decodeBmp accepted the bytes.
bool decodeDirectly(std::span<const std::uint8_t> bytes) {
#ifdef BMP_FUZZ_COUNTS_ALLOCATIONS
    (void)hooksInstalled;
    requested = 0;
    counting = true;
#endif
    bool accepted = false;
    try {
        const auto bitmap = decodeBmp(bytes);
        if (!bitmap) fail("decodeBmp returned no bitmap");
        checkBitmap(*bitmap);
        accepted = true;
    } catch (const BmpFormatError& e) {
        checkMessage(e.what(), "");
    }
#ifdef BMP_FUZZ_COUNTS_ALLOCATIONS
    counting = false;
    const std::size_t bound = bytes.size() / 3 * 4 + 4 + allocationSlack;
    if (requested > bound) {
        fail("decodeBmp asked for " + std::to_string(requested) + " bytes for an input of " +
             std::to_string(bytes.size()));
    }
#endif
    return accepted;
}

// Writes the bytes into an anonymous in-memory file and reads it back by path,
// so the file reading and the message that names the path are covered too.
void readThroughAFile(std::span<const std::uint8_t> bytes, bool acceptedDirectly) {
    const int fd = ::memfd_create("bmp-fuzz", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create failed");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) fail("writing the in-memory file failed");
        written += static_cast<std::size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const Picture picture = readBmpPicture(path);
        const auto* node = std::get_if<BitmapNode>(&picture.node());
        if (node == nullptr || !node->bitmap) fail("readBmpPicture gave a picture that is not a bitmap");
        checkBitmap(*node->bitmap);
        if (!acceptedDirectly) fail("readBmpPicture accepted a file that decodeBmp rejects");
    } catch (const BmpFormatError& e) {
        checkMessage(e.what(), path + ": not a BMP file: ");
        if (acceptedDirectly) fail("readBmpPicture rejected a file that decodeBmp accepts");
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    readThroughAFile(bytes, decodeDirectly(bytes));
    return 0;
}

#ifndef BMP_FUZZ_WITH_LIBFUZZER
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) fail(std::string("cannot read ") + argv[i]);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("BmpFuzz: %d inputs checked\n", argc - 1);
    return 0;
}
#endif
