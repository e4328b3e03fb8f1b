#pragma once
// What the game loop needs of the X window behind freeglut's window and that
// freeglut does not offer: whether the display can be opened at all, the
// loss of the keyboard focus, the window's destruction by another client, the
// end of a broken connection, and a choice of the input events that the
// window receives. Xlib's own types stay out of this header (its macros clash
// with ordinary names).

#include <vector>

struct _XDisplay;

// freeglut's connection to the display and the window of the current OpenGL
// context (freeglut draws into the window itself). Requires a current context.
struct CurrentXWindow {
    _XDisplay* display;
    unsigned long window;
};
[[nodiscard]] CurrentXWindow currentXWindow();

// Stops the X input extension's events (XInput 2) that freeglut selects on
// the window, so that the window gets the core pointer events instead,
// which freeglut reads without the extension. The game uses no device that
// only the extension reports, and freeglut does not always free the
// extension's event data (an event it finds no window for keeps its data).
void selectCoreInputOnly(CurrentXWindow window);

enum class WindowChange { FocusLost, Exposed, Destroyed };

// A connection of its own to the display, watching one window from outside
// freeglut, whose event loop reads neither focus changes nor the window's
// destruction by another client. Single-threaded; neither copyable nor
// movable.
class WindowWatch {
public:
    // Opens the display that DISPLAY names. Throws std::runtime_error, with a
    // message that names the display, when there is none to open. From then
    // on, when Xlib finds a connection to a display broken (the server ended,
    // or the network to it failed), on any connection, the process ends at
    // once with exit status 1, no exit handler run, and one line on standard
    // error: NAME: lost the connection to the X display "DISPLAY", NAME being
    // the last path component of the name the program was started by.
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // Begins to watch the window (an X window of the same display). From
    // then on X errors about the window, on every connection, are ignored
    // once another client has destroyed it (freeglut and Mesa may still draw
    // into it before changes() reports it, and freeglut destroys it again at
    // exit); every other error goes to the error handler in place before.
    void watch(unsigned long window);

    // What happened to the window since the last call, in order. Never
    // blocks. FocusLost: the keyboard focus left the window (moved to another
    // window, or another client grabbed the keyboard), so its keys' releases
    // go elsewhere from now on. Exposed: parts of the window lost their
    // pixels (it was uncovered) and must be painted again. Destroyed: another
    // client destroyed the window.
    [[nodiscard]] std::vector<WindowChange> changes();

private:
    _XDisplay* display_;
    unsigned long window_ = 0;
};
