// Draws what the game shows at rest after a sequence of keys, whole, at a
// given window size: the reference that a window test compares the game's
// window with, pixel by pixel, after it resized or moved the window.
//
//   FrameAtRest IMAGE_DIRECTORY WIDTH HEIGHT OUTPUT_PREFIX [KEY...]
//
// The keys are xdotool key names (a single character, or Right, Left, Up,
// Down); each is pressed and released through the real game network with the
// sprites of IMAGE_DIRECTORY, then the network runs on until every animation
// it started has ended, as the test waits for the game to come to rest before
// it sends the next key. What the game shows then depends on nothing else:
// the network is deterministic. At rest the frame may still alternate (the
// title's prompt blinks), so every distinct frame of the next seconds is
// drawn: each with a Renderer that draws the whole frame, in a WIDTH x HEIGHT
// window, read back from the back buffer and written as a binary PPM file,
// OUTPUT_PREFIX-1.ppm, OUTPUT_PREFIX-2.ppm, ... whose names go to standard
// output, one a line. Exits 1 with a message on a key it does not know, or
// when the frames do not come to rest.
//
// Run it on an X server without a window manager, whose screen is at least
// WIDTH x HEIGHT, so that its window keeps the size it asked for.

#include <GL/freeglut.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/Picture.hpp"
#include "platform/picture/Renderer.hpp"
#include "screens/Sprites.hpp"
#include "tests/game/GameDriver.hpp"

namespace {

// Longer than any animation that a key starts: the title leaving (2 s), the
// level card with its flash and the placement after it (under 4 s).
constexpr std::int64_t stepsToRest = 8 * 60;
// Longer than one blink of the title's prompt (1.3 s).
constexpr std::int64_t stepsWatchedAtRest = 3 * 60;
// The prompt's two frames.
constexpr std::size_t mostFramesAtRest = 2;

std::int64_t width = 0;
std::int64_t height = 0;
std::string outputPrefix;
std::vector<Picture> framesAtRest;

std::optional<Key> keyNamed(const std::string& name) {
    if (name.size() == 1) return CharKey{name[0]};
    if (name == "Right") return SpecialKey::Right;
    if (name == "Left") return SpecialKey::Left;
    if (name == "Up") return SpecialKey::Up;
    if (name == "Down") return SpecialKey::Down;
    return std::nullopt;
}

[[noreturn]] void quit(const std::string& message) {
    std::fprintf(stderr, "FrameAtRest: %s\n", message.c_str());
    std::exit(EXIT_FAILURE);
}

// The window's back buffer as binary PPM, top row first.
void writeBackBuffer(const std::string& path) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<unsigned char> rgb(w * h * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) quit("cannot write " + path);
    std::fprintf(out, "P6\n%zu %zu\n255\n", w, h);
    // OpenGL counts rows from the bottom.
    for (std::size_t row = h; row-- > 0;) std::fwrite(&rgb[row * w * 3], 1, w * 3, out);
    if (std::fclose(out) != 0) quit("cannot write " + path);
}

// Once the window is mapped.
void drawFramesAtRest() {
    Renderer renderer{Redraw::Everything};
    for (std::size_t n = 0; n < framesAtRest.size(); ++n) {
        renderer.draw(framesAtRest[n], white, width, height);
        const std::string path = outputPrefix + "-" + std::to_string(n + 1) + ".ppm";
        writeBackBuffer(path);
        std::printf("%s\n", path.c_str());
    }
    std::fflush(stdout);
    std::exit(EXIT_SUCCESS);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) quit("usage: FrameAtRest IMAGE_DIRECTORY WIDTH HEIGHT OUTPUT_PREFIX [KEY...]");
    width = std::atoll(argv[2]);
    height = std::atoll(argv[3]);
    if (width < 1 || height < 1) quit("the size must be at least 1 x 1");
    outputPrefix = argv[4];
    std::vector<Key> keys;
    for (int i = 5; i < argc; ++i) {
        const std::optional<Key> key = keyNamed(argv[i]);
        if (!key) quit(std::string("no such key: ") + argv[i]);
        keys.push_back(*key);
    }

    GameDriver game(loadSprites(argv[1]));
    for (const Key& key : keys) {
        game.tap(key);
        game.step(stepsToRest);
    }
    for (std::int64_t n = 0; n < stepsWatchedAtRest; ++n) {
        const Picture frame = game.frame();
        bool seen = false;
        for (const Picture& f : framesAtRest) seen = seen || f == frame;
        if (!seen) framesAtRest.push_back(frame);
        game.step();
    }
    if (framesAtRest.size() > mostFramesAtRest) quit("the game does not come to rest after these keys");

    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(static_cast<int>(width), static_cast<int>(height));
    glutInitWindowPosition(0, 0);
    glutCreateWindow("Harrowmere frame at rest");
    glutDisplayFunc(drawFramesAtRest);
    glutMainLoop();
}
