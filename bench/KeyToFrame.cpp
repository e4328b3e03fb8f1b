// Times how long a window takes to show the answer to a key press: from the
// XTEST press of an arrow key until the window's pixels differ from what they
// were just before it (told by XDamage when the window is drawn, then checked
// on its pixels). Prints the median over the samples in milliseconds.
//   KeyToFrame WINDOW_ID reference SAMPLES
//       a window that changes at every press of the right arrow
//       (bench_reference immediate or timer, bench/ReferencePrograms.cpp)
//   KeyToFrame WINDOW_ID level SAMPLES
//       the game just started, on its title screen: the probe walks the
//       figure next to the goal square, then times presses that change the
//       level, alternately onto the goal square (a raise) and, once the new
//       level is in place, onto the start square (a lowering); the level
//       label changes in the firing of the press
//   KeyToFrame WINDOW_ID title SAMPLES
//       the game on its title screen, the figure on the start square at level
//       0: times the right arrow that dismisses the title (the title starts
//       to leave from the next simulation step on) and walks the figure off
//       the start square; the left arrow walks it back, which brings the
//       title back for the next sample
// The window is given the keyboard focus first. Exits 1 with a message when
// the display lacks XTEST or DAMAGE or a wait runs out.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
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
#include <thread>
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

    // Presses and releases the key.
    void tap(KeySym symbol) const {
        key(symbol, true);
        key(symbol, false);
    }

    // Presses the key, returns the milliseconds until the window shows
    // something else than before the press, and releases the key.
    [[nodiscard]] double timedTap(KeySym symbol) {
        drain();
        const std::vector<char> before = pixels();
        const Clock::time_point pressed = Clock::now();
        key(symbol, true);
        const Clock::time_point deadline = pressed + std::chrono::seconds(5);
        for (;;) {
            const std::optional<Clock::time_point> drawn = nextDrawing(deadline);
            if (!drawn) fail("the window did not change within 5 s of the key press");
            if (pixels() != before) {
                key(symbol, false);
                return Milliseconds(*drawn - pressed).count();
            }
        }
    }

    // Taps the key and waits until the window rests again.
    void walk(KeySym symbol) {
        tap(symbol);
        waitForRest(restAfterWalk);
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

    // Longer than any pause in the game's animations.
    static constexpr std::chrono::milliseconds restAfterWalk{400};

private:
    [[noreturn]] static void fail(const std::string& message) { throw std::runtime_error(message); }

    // Discards the drawings reported so far.
    void drain() {
        while (nextDrawing(Clock::now())) {}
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

std::vector<double> referenceSamples(Probe& probe, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back(probe.timedTap(XK_Right));
        probe.waitForRest(std::chrono::milliseconds(20));
    }
    return samples;
}

// The figure starts on the start square, V 4 7, left of the room's floor;
// the goal square is V 8 3, right of its bottom row.
std::vector<double> levelSamples(Probe& probe, int count) {
    probe.waitForLight(veiledWallX, veiledWallY);
    for (const KeySym k : {XK_Right, XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Right}) probe.walk(k);
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        const bool raise = i % 2 == 0;
        // A raise places the figure on the start square, a lowering on the
        // goal square; one step off it leads back onto it.
        samples.push_back(probe.timedTap(raise ? XK_Right : XK_Left));
        // The level card blocks input for 1.5 s, partly while it stands
        // still, and the placement takes 1.0 s more.
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        probe.waitForRest(Probe::restAfterWalk);
        probe.walk(raise ? XK_Right : XK_Left);
    }
    return samples;
}

std::vector<double> titleSamples(Probe& probe, int count) {
    std::vector<double> samples;
    for (int i = 0; i < count; ++i) {
        probe.waitForLight(veiledWallX, veiledWallY);
        samples.push_back(probe.timedTap(XK_Right));
        probe.waitForRest(Probe::restAfterWalk);
        probe.tap(XK_Left);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 4 ? argv[2] : "";
    if ((kind != "reference" && kind != "level" && kind != "title") || std::atoi(argv[3]) < 1) {
        std::fprintf(stderr, "usage: KeyToFrame WINDOW_ID reference|level|title SAMPLES\n");
        return EXIT_FAILURE;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "KeyToFrame: cannot open the display\n");
        return EXIT_FAILURE;
    }
    try {
        Probe probe(display, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)));
        const int count = std::atoi(argv[3]);
        const std::vector<double> samples = kind == "reference" ? referenceSamples(probe, count)
                                            : kind == "level"   ? levelSamples(probe, count)
                                                                : titleSamples(probe, count);
        std::printf("%.2f\n", median(samples));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KeyToFrame: %s\n", e.what());
        return EXIT_FAILURE;
    }
    XCloseDisplay(display);
    return EXIT_SUCCESS;
}
