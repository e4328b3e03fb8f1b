// Times how long a window takes to show the answer to a key press: from the
// XTEST press of the right arrow until the window's pixels differ from what
// they were just before it (told by XDamage when the window is drawn, then
// checked on its pixels). Prints the median over the samples in milliseconds.
//   KeyToFrame WINDOW_ID reference SAMPLES
//       a window that changes at every press (bench/LatencyReference)
//   KeyToFrame WINDOW_ID game SAMPLES
//       the game on its title screen, the figure on the start square at level
//       0: the right arrow dismisses the title (timed) and walks the figure
//       off the start square, the left arrow walks it back, which brings the
//       title back for the next sample
// The window is given the keyboard focus first. Exits 1 with a message when
// the display lacks XTEST or DAMAGE or a wait runs out.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

class Probe {
public:
    Probe(Display* display, Window window) : display_(display), window_(window) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) fail("no XTEST extension");
        if (!XDamageQueryExtension(display_, &damageEvent_, &errorBase)) fail("no DAMAGE extension");
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window_, &attributes) == 0) fail("no such window");
        width_ = attributes.width;
        height_ = attributes.height;
        damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    // The window's pixels, rows one after the other.
    [[nodiscard]] std::vector<char> pixels() const {
        XImage* image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        if (image == nullptr) fail("cannot read the window's pixels");
        const std::vector<char> copy(image->data, image->data + image->bytes_per_line * image->height);
        XDestroyImage(image);
        return copy;
    }

    // Whether the pixel at (x, y) is light grey or white in every channel.
    [[nodiscard]] bool isLight(int x, int y) const {
        XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) fail("cannot read the window's pixels");
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return (pixel >> 16 & 0xFF) >= 230 && (pixel >> 8 & 0xFF) >= 230 && (pixel & 0xFF) >= 230;
    }

    void key(KeySym symbol, bool down) const {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XFlush(display_);
    }

    // Presses the right arrow and returns the milliseconds until the window
    // shows something else than before the press.
    [[nodiscard]] double timedPress() {
        drain();
        const std::vector<char> before = pixels();
        const Clock::time_point pressed = Clock::now();
        key(XK_Right, true);
        const Clock::time_point deadline = pressed + std::chrono::seconds(5);
        for (;;) {
            const std::optional<Clock::time_point> drawn = nextDrawing(deadline);
            if (!drawn) fail("the window did not change within 5 s of the key press");
            if (pixels() != before) {
                key(XK_Right, false);
                return Milliseconds(*drawn - pressed).count();
            }
        }
    }

    // Waits until the window has not been drawn for `quiet`.
    void waitForRest(std::chrono::milliseconds quiet) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        while (nextDrawing(std::min(deadline, Clock::now() + quiet))) {
            if (Clock::now() > deadline) fail("the window kept changing for 30 s");
        }
    }

    // Waits until (x, y) is light and the window rests.
    void waitForLight(int x, int y) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            waitForRest(std::chrono::milliseconds(300));
            if (isLight(x, y)) return;
            if (Clock::now() > deadline) fail("the window's pixel did not turn light within 30 s");
        }
    }

private:
    [[noreturn]] static void fail(const std::string& message) { throw std::runtime_error(message); }

    // Discards the drawings reported so far.
    void drain() {
        while (nextDrawing(Clock::now())) {
        }
    }

    // The moment a drawing of the window was reported, once one is, or
    // nothing at the deadline.
    std::optional<Clock::time_point> nextDrawing(Clock::time_point deadline) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == damageEvent_ + XDamageNotify) {
                    const Clock::time_point now = Clock::now();
                    XDamageSubtract(display_, damage_, None, None);
                    XFlush(display_);
                    return now;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(std::max<std::int64_t>(1, left.count())));
        }
    }

    Display* display_;
    Window window_;
    int width_ = 0;
    int height_ = 0;
    int damageEvent_ = 0;
    Damage damage_ = 0;
};

// The room's bottom wall: light under the title's veil, darker without it.
constexpr int veiledWallX = 299;
constexpr int veiledWallY = 393;

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "reference") != 0 && std::strcmp(argv[2], "game") != 0) ||
        std::atoi(argv[3]) < 1) {
        std::fprintf(stderr, "usage: KeyToFrame WINDOW_ID reference|game SAMPLES\n");
        return EXIT_FAILURE;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "KeyToFrame: cannot open the display\n");
        return EXIT_FAILURE;
    }
    try {
        Probe probe(display, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)));
        const bool game = std::strcmp(argv[2], "game") == 0;
        std::vector<double> samples;
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            if (game) probe.waitForLight(veiledWallX, veiledWallY);
            samples.push_back(probe.timedPress());
            if (game) {
                probe.waitForRest(std::chrono::milliseconds(300));
                probe.key(XK_Left, true);
                probe.key(XK_Left, false);
            } else {
                probe.waitForRest(std::chrono::milliseconds(20));
            }
        }
        std::printf("%.2f\n", median(samples));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KeyToFrame: %s\n", e.what());
        return EXIT_FAILURE;
    }
    XCloseDisplay(display);
    return EXIT_SUCCESS;
}
