// Draws bitmaps wider and taller than the largest texture that OpenGL takes
// here through the renderer in a 640 x 480 window titled "Harrowmere large
// bitmaps", reads the frame back and compares every pixel with the one worked
// out on the processor. The bitmaps are (L + 3616) x 1 and 1 x (L + 3616)
// pixels, L the largest texture side (20000 for Mesa's 16384), every pixel of
// its own colour; they are scaled by 6 with their pixel edges on whole window
// pixels, so each window pixel's centre lies well inside one bitmap pixel and
// the expected colour is beyond doubt. They are placed so that the window
// shows both ends of each bitmap and the places where it is cut for the
// textures. Prints one line per mismatch (at most 20) and a summary, and exits
// with 0 when every pixel matched, else 1.

#include <GL/freeglut.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/picture/Picture.hpp"
#include "platform/picture/Renderer.hpp"

namespace {

constexpr int windowWidth = 640;
constexpr int windowHeight = 480;
constexpr float scale = 6.0f;

// A bitmap drawn scaled by `scale`, its centre at (x, y) in picture units.
struct Placement {
    std::shared_ptr<const Bitmap> bitmap;
    float x;
    float y;
};

// Neighbouring pixels differ in every colour byte; none is white.
std::shared_ptr<const Bitmap> numberedBitmap(std::int64_t width, std::int64_t height) {
    Bitmap b{width, height, {}};
    b.rgba.reserve(static_cast<std::size_t>(width * height * 4));
    for (std::int64_t i = 0; i < width * height; ++i) {
        b.rgba.push_back(static_cast<std::uint8_t>(i % 251));
        b.rgba.push_back(static_cast<std::uint8_t>((i / 251) % 200));
        b.rgba.push_back(static_cast<std::uint8_t>(i % 7 * 30));
        b.rgba.push_back(255);
    }
    return std::make_shared<const Bitmap>(std::move(b));
}

// The colour of the window pixel (column, row from the bottom) when the
// placements are drawn in order over white.
std::uint32_t expectedPixel(const std::vector<Placement>& placements, int column, int row) {
    const float px = static_cast<float>(column) + 0.5f - static_cast<float>(windowWidth) / 2.0f;
    const float py = static_cast<float>(row) + 0.5f - static_cast<float>(windowHeight) / 2.0f;
    std::uint32_t colour = 0xffffffffu;
    for (const Placement& p : placements) {
        const Bitmap& b = *p.bitmap;
        const float bx = (px - p.x) / scale + static_cast<float>(b.width) / 2.0f;
        const float by = static_cast<float>(b.height) / 2.0f - (py - p.y) / scale;
        if (bx < 0.0f || by < 0.0f || bx >= static_cast<float>(b.width) || by >= static_cast<float>(b.height)) continue;
        const auto at =
            static_cast<std::size_t>(static_cast<std::int64_t>(by) * b.width + static_cast<std::int64_t>(bx));
        const std::uint8_t* rgba = b.rgba.data() + at * 4;
        colour = static_cast<std::uint32_t>(rgba[0]) | static_cast<std::uint32_t>(rgba[1]) << 8 |
                 static_cast<std::uint32_t>(rgba[2]) << 16 | 0xff000000u;
    }
    return colour;
}

void check() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const std::int64_t length = largest + 3616;
    const auto wide = numberedBitmap(length, 1);
    const auto tall = numberedBitmap(1, length);
    const auto half = static_cast<float>(length) / 2.0f;
    // Where a bitmap pixel k from the left (or top) begins, relative to the
    // bitmap's centre, in picture units.
    const auto offset = [half](std::int64_t k) { return (static_cast<float>(k) - half) * scale; };
    const std::int64_t cut = largest - 2;  // the first pixel of the second part
    const std::vector<Placement> placements = {
        {wide, -offset(cut) - 100.0f, 150.0f},    // the cut, 100 units left of the centre
        {wide, -offset(0) - 300.0f, 100.0f},      // the left end
        {wide, -offset(length) + 300.0f, 50.0f},  // the right end
        {tall, -200.0f, offset(cut) + 30.0f},     // the cut, 30 units above the centre
        {tall, 0.0f, offset(0) + 200.0f},         // the top end
        {tall, 200.0f, offset(length) - 200.0f},  // the bottom end
    };
    std::vector<Picture> drawn;
    for (const Placement& p : placements) drawn.push_back(translated(p.x, p.y, scaled(scale, scale, bitmap(p.bitmap))));

    Renderer renderer;
    renderer.draw(pictures(drawn), white, windowWidth, windowHeight);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(windowWidth * windowHeight));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    int wrong = 0;
    int coloured = 0;
    for (int row = 0; row < windowHeight; ++row) {
        for (int column = 0; column < windowWidth; ++column) {
            const std::uint32_t expected = expectedPixel(placements, column, row);
            const std::uint32_t got = pixels[static_cast<std::size_t>(row * windowWidth + column)] | 0xff000000u;
            if (expected != 0xffffffffu) ++coloured;
            if (got == expected) continue;
            if (++wrong <= 20) {
                std::printf("pixel (%d, %d from the bottom left): %08x, expected %08x\n", column, row,
                            static_cast<unsigned>(got), static_cast<unsigned>(expected));
            }
        }
    }
    std::printf("largest texture %d, bitmaps of %lld pixels: %d of %d pixels wrong, %d of them bitmap pixels\n",
                static_cast<int>(largest), static_cast<long long>(length), wrong, windowWidth * windowHeight, coloured);
    std::fflush(stdout);
    std::exit(wrong == 0 && coloured > 0 ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Harrowmere large bitmaps");
    // The first display callback comes once the window is mapped.
    glutDisplayFunc(check);
    glutMainLoop();
}
