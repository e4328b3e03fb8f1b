#include "platform/picture/X11Window.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <stdexcept>
#include <string>

CurrentXWindow currentXWindow() { return {glXGetCurrentDisplay(), glXGetCurrentDrawable()}; }

void selectCoreInputOnly(CurrentXWindow window) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(window.display, "XInputExtension", &opcode, &firstEvent, &firstError)) return;
    unsigned char nothing[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof nothing), nothing};
    XISelectEvents(window.display, window.window, &mask, 1);
    XFlush(window.display);
}

namespace {

// The window destroyed by another client, and the error handler that was in
// place before errors about it were ignored.
unsigned long destroyedWindow = 0;
XErrorHandler previousErrorHandler = nullptr;

int ignoreErrorsAboutDestroyedWindow(Display* display, XErrorEvent* error) {
    if (error->resourceid == destroyedWindow) return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

std::string noDisplayMessage() {
    const char* name = XDisplayName(nullptr);
    if (name == nullptr || *name == '\0') return "cannot open an X display: DISPLAY is not set";
    return "cannot open the X display \"" + std::string(name) + "\"";
}

}  // namespace

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error(noDisplayMessage());
}

WindowWatch::~WindowWatch() { XCloseDisplay(display_); }

void WindowWatch::watch(unsigned long window) {
    window_ = window;
    XSelectInput(display_, window, FocusChangeMask | StructureNotifyMask);
    // In effect before the first key can reach the window.
    XSync(display_, False);
}

std::vector<WindowChange> WindowWatch::changes() {
    std::vector<WindowChange> seen;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A focus moving into a window inside this one still brings it the keys.
        if (event.type == FocusOut && event.xfocus.window == window_ && event.xfocus.detail != NotifyInferior)
            seen.push_back(WindowChange::FocusLost);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            destroyedWindow = window_;
            previousErrorHandler = XSetErrorHandler(ignoreErrorsAboutDestroyedWindow);
            seen.push_back(WindowChange::Destroyed);
        }
    }
    return seen;
}
