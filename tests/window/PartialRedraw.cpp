// Redrawing only what changed gives the pixels of drawing everything. In one
// 640 x 480 window a renderer redraws only what changed (Redraw::Changed), in
// another, beside it, a renderer draws every frame whole (Redraw::Everything),
// as the game drew every frame before; both get the same frames of
// the real game network with the shipped sprites (the directory given as the
// only argument), and after each frame the pixels that each window holds are
// read back and compared, every one of them. The sequences: the title leaving
// under the first steps of the shortest route to the ending, the walks of the
// route's first levels (keys picked up and doors opened among them), the
// level card with its flash for the first raise and the first lowering, and
// the ending's fade, scroll and last frame; and around them the cases where
// the kept frame must not be trusted: the windows given other sizes (larger,
// smaller, 1 x 1 and back), each followed by a step of the route, a bitmap
// replaced by another of its size, the atlas packed afresh, and the same frame
// drawn again as a window that must be painted again.
//
// Prints one line per sequence (frames compared, how many were redrawn only
// in part and how much of the window that took on average, how many differ
// from the frame before, how many pixels differ between the two renderers,
// and the first such pixel) and exits with 0 when no pixel differs and each
// sequence shows what it must: the frames change, and in the walks most
// frames are redrawn in small part only (where the display offers
// GLX_MESA_copy_sub_buffer; without it every frame is drawn whole).

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture/Picture.hpp"
#include "platform/picture/Renderer.hpp"
#include "screens/Sprites.hpp"
#include "tests/core/RouteSearch.hpp"
#include "tests/game/GameDriver.hpp"

namespace {

constexpr std::int64_t windowWidth = 640;
constexpr std::int64_t windowHeight = 480;

struct Size {
    std::int64_t width;
    std::int64_t height;
    friend bool operator==(Size, Size) = default;
};

std::string imageDirectory;
bool allGood = true;
int partialWindow = 0;
int wholeWindow = 0;
// Whether each window's first display callback has come (it is mapped).
bool partialShown = false;
bool wholeShown = false;
// The sizes freeglut last reported for the two windows, and the one the
// frames are drawn at.
Size partialSize{windowWidth, windowHeight};
Size wholeSize{windowWidth, windowHeight};
Size drawingSize{windowWidth, windowHeight};

// Whether the display offers the copy of part of the back buffer, without
// which every frame is drawn whole.
bool copyOffered = true;

bool copyExtensionOffered() {
    Display* display = glXGetCurrentDisplay();
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    return extensions != nullptr && std::strstr(extensions, "GLX_MESA_copy_sub_buffer") != nullptr;
}

// Gives both windows the size and waits until freeglut has reported it for
// both, so that the drawings after it find back buffers of the size before.
void resizeWindows(Size size) {
    for (const int window : {partialWindow, wholeWindow}) {
        glutSetWindow(window);
        glutReshapeWindow(static_cast<int>(size.width), static_cast<int>(size.height));
    }
    const auto start = std::chrono::steady_clock::now();
    while (!(partialSize == size && wholeSize == size)) {
        glutMainLoopEvent();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            std::printf("the windows did not become %lld x %lld\n", static_cast<long long>(size.width),
                        static_cast<long long>(size.height));
            std::exit(EXIT_FAILURE);
        }
    }
    drawingSize = size;
}

Key keyFor(IV step) {
    if (step == upV<>) return SpecialKey::Up;
    if (step == downV<>) return SpecialKey::Down;
    if (step == leftV<>) return SpecialKey::Left;
    return SpecialKey::Right;
}

std::vector<std::uint32_t> readBack(std::int64_t width, std::int64_t height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // The window may have no alpha channel; its colours are what shows.
    for (std::uint32_t& p : pixels) p |= 0xff000000u;
    return pixels;
}

// Both renderers, and the tally of the sequence under way.
class Comparison {
public:
    // Starts a sequence; `mostlyPartial`: most of its frames must be redrawn
    // in small part only.
    void begin(std::string name, bool mostlyPartial) {
        name_ = std::move(name);
        mostlyPartial_ = mostlyPartial;
        frames_ = partial_ = changed_ = 0;
        partialPixels_ = wrongPixels_ = 0;
        firstWrong_.clear();
    }

    // Draws p with both renderers at the windows' size and compares the two
    // read-back frames.
    void frame(const Picture& p) {
        const auto [width, height] = drawingSize;
        glutSetWindow(partialWindow);
        const Redrawn redrawn = partialRenderer_.draw(p, white, width, height);
        std::vector<std::uint32_t> kept = readBack(width, height);
        glutSetWindow(wholeWindow);
        wholeRenderer_.draw(p, white, width, height);
        const std::vector<std::uint32_t> whole = readBack(width, height);
        ++frames_;
        if (!redrawn.whole) {
            ++partial_;
            partialPixels_ += redrawn.pixels;
        }
        if (kept != previous_) ++changed_;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (kept[i] == whole[i]) continue;
            if (wrongPixels_++ == 0) {
                char at[160];
                std::snprintf(
                    at, sizeof at, "; first at frame %lld, pixel (%lld, %lld) from the bottom left: %08x, whole %08x",
                    static_cast<long long>(frames_ - 1), static_cast<long long>(i % static_cast<std::size_t>(width)),
                    static_cast<long long>(i / static_cast<std::size_t>(width)), static_cast<unsigned>(kept[i]),
                    static_cast<unsigned>(whole[i]));
                firstWrong_ = at;
            }
        }
        previous_ = std::move(kept);
    }

    // Reports the sequence; `changes`: at least this many frames must differ
    // from the frame before.
    void end(std::int64_t changes = 1) {
        const double share = partial_ == 0 ? 0.0
                                           : 100.0 * static_cast<double>(partialPixels_) /
                                                 static_cast<double>(partial_ * windowWidth * windowHeight);
        std::printf(
            "%s: %lld frames, %lld redrawn in part (%.1f %% of the window on average), %lld changed, %lld "
            "pixels differ%s\n",
            name_.c_str(), static_cast<long long>(frames_), static_cast<long long>(partial_), share,
            static_cast<long long>(changed_), static_cast<long long>(wrongPixels_), firstWrong_.c_str());
        bool good = wrongPixels_ == 0 && changed_ >= changes;
        if (copyOffered) {
            if (mostlyPartial_ && !(partial_ * 10 >= frames_ * 8 && share < 10.0)) good = false;
        } else if (partial_ > 0) {
            good = false;
        }
        if (!good) std::printf("%s: FAILED\n", name_.c_str());
        std::fflush(stdout);
        allGood = allGood && good;
    }

private:
    // Each draws only in its own window's context.
    Renderer partialRenderer_{Redraw::Changed};
    Renderer wholeRenderer_{Redraw::Everything};

    std::vector<std::uint32_t> previous_;
    std::string name_;
    bool mostlyPartial_ = false;
    std::int64_t frames_ = 0;
    std::int64_t partial_ = 0;
    std::int64_t changed_ = 0;
    std::int64_t partialPixels_ = 0;
    std::int64_t wrongPixels_ = 0;
    std::string firstWrong_;
};

// A solid width x height bitmap of the colour.
std::shared_ptr<const Bitmap> solid(std::int64_t width, std::int64_t height, std::uint8_t r, std::uint8_t g,
                                    std::uint8_t b) {
    Bitmap out{width, height, {}};
    for (std::int64_t i = 0; i < width * height; ++i) out.rgba.insert(out.rgba.end(), {r, g, b, 255});
    return std::make_shared<const Bitmap>(std::move(out));
}

// Twenty distinct 120 x 120 bitmaps in a grid over the frame: more than the
// atlas holds at once.
Picture overAtlasFull(const Picture& frame, std::uint8_t shade) {
    std::vector<Picture> layers{frame};
    for (int k = 0; k < 20; ++k) {
        const auto b =
            solid(120, 120, shade, static_cast<std::uint8_t>(10 * k), static_cast<std::uint8_t>(200 - 5 * k));
        layers.push_back(translated(static_cast<float>(k % 5) * 110.0f - 220.0f,
                                    static_cast<float>(k / 5) * 100.0f - 150.0f, scaled(0.25f, 0.25f, bitmap(b))));
    }
    return pictures(std::move(layers));
}

void run() {
    copyOffered = copyExtensionOffered();
    const Sprites sprites = loadSprites(imageDirectory);
    const std::vector<IV> route = findRouteToEnding();
    const std::vector<RouteStep> effects = replayRoute(route);
    GameDriver g(sprites);
    Comparison c;

    // Each step of the route: press, release, then the steps of its walk or
    // its level change, each frame drawn (and compared when `compare`).
    std::size_t next = 0;
    const auto play = [&](std::size_t steps, bool compare, std::int64_t extraSteps = 0) {
        for (std::size_t end = next + steps; next < end && next < route.size(); ++next) {
            const Key key = keyFor(route[next]);
            g.press(key);
            if (compare) c.frame(g.frame());
            g.release(key);
            if (effects[next].effect == RouteEffect::Ending) return;
            const bool levelChange =
                effects[next].effect == RouteEffect::Raise || effects[next].effect == RouteEffect::Lower;
            // A level change: until the flash has faded.
            std::int64_t left = levelChange ? 90 : extraSteps;
            while (!g.inputFree() || left-- > 0) {
                g.step();
                if (compare) c.frame(g.frame());
            }
        }
    };
    const auto upToEffect = [&](RouteEffect effect, std::size_t from) {
        std::size_t n = from;
        while (effects[n].effect != effect) ++n;
        return n - from;
    };

    c.begin("the title leaving", false);
    c.frame(g.frame());
    play(1, true, 130);
    c.end(60);

    c.begin("walks", true);
    play(upToEffect(RouteEffect::Raise, next), true);
    c.end(60);

    c.begin("level card going up", false);
    play(1, true);
    c.end(100);

    // The kept frame after a change of size, and after the same frame again.
    // Each size is followed by a step of the route drawn at it.
    c.begin("the windows resized, larger, smaller and back", false);
    for (const Size size : {Size{800, 600}, Size{641, 480}, Size{600, 440}, Size{1, 1}, Size{640, 480}}) {
        resizeWindows(size);
        c.frame(g.frame());
        c.frame(g.frame());
        play(1, true);
    }
    c.end(8);

    // A bitmap given a texture of its own (too large for the atlas) is freed
    // and another one of its size takes its place; then the atlas overflows
    // while space of freed bitmaps lies in it, so it is packed afresh and the
    // sprites move.
    c.begin("bitmaps freed and the atlas packed afresh", false);
    const Picture base = g.frame();
    // Each strip is freed once its frame is drawn.
    const auto withStrip = [&base](std::uint8_t r, std::uint8_t b) {
        return pictures({base, translated(0.0f, 100.0f, bitmap(solid(300, 10, r, 0, b)))});
    };
    c.frame(withStrip(255, 0));
    c.frame(withStrip(0, 255));
    c.frame(overAtlasFull(base, 40));
    c.frame(overAtlasFull(base, 90));
    c.frame(base);
    c.end(4);
    // The route goes on with the sprites at their new places: walks and two
    // more raises.
    c.begin("the route on to the first lowering", false);
    play(upToEffect(RouteEffect::Lower, next), true);
    c.end(300);

    c.begin("level card going down", false);
    play(1, true);
    c.end(100);

    // The rest of the route undrawn, up to the step that starts the ending.
    play(upToEffect(RouteEffect::Ending, next), false);
    c.begin("the ending", false);
    play(1, true);
    for (int n = 0; n < 25 * 60 + 30; ++n) {
        g.step();
        c.frame(g.frame());
    }
    c.end(1000);
    std::exit(allGood ? EXIT_SUCCESS : EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: PartialRedraw IMAGE_DIRECTORY\n");
        return EXIT_FAILURE;
    }
    imageDirectory = argv[1];
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
    // The first display callback of each comes once it is mapped; the run
    // starts when both have come, outside freeglut's callbacks, so that it
    // can wait for the windows' new sizes.
    glutInitWindowPosition(0, 0);
    partialWindow = glutCreateWindow("Harrowmere partial redraw");
    glutDisplayFunc([] { partialShown = true; });
    glutReshapeFunc([](int width, int height) { partialSize = {width, height}; });
    glutInitWindowPosition(static_cast<int>(windowWidth) + 20, 0);
    wholeWindow = glutCreateWindow("Harrowmere whole redraw");
    glutDisplayFunc([] { wholeShown = true; });
    glutReshapeFunc([](int width, int height) { wholeSize = {width, height}; });
    while (!partialShown || !wholeShown) glutMainLoopEvent();
    run();
}
