#include "platform/picture/X11Window.hpp"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/picture/ProgramName.hpp"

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

// The watched window and the watch's own connection, for the error handler;
// whether the window is known to be destroyed; the handler that was in place
// before.
Display* watchDisplay = nullptr;
unsigned long watchedWindow = 0;
bool watchedWindowGone = false;
XErrorHandler previousErrorHandler = nullptr;

// Whether another client has destroyed the watched window, asked about an
// error of connection `erring`. Freeglut and Mesa go on drawing into the
// window until the next turn reads the DestroyNotify, so an error about it
// can come first. The server sent that event before it refused the drawing,
// so a round trip on the watch's connection brings it in; it is put back for
// changes(). Xlib forbids a handler to use the connection whose error it
// handles, so the watch's own errors are judged by what is known already.
bool watchedWindowDestroyed(Display* erring) {
    if (watchedWindowGone) return true;
    if (watchDisplay == nullptr || erring == watchDisplay) return false;
    XSync(watchDisplay, False);
    XEvent event;
    if (!XCheckTypedWindowEvent(watchDisplay, watchedWindow, DestroyNotify, &event)) return false;
    XPutBackEvent(watchDisplay, &event);
    return true;
}

// Errors about the window once it has been destroyed are ignored: freeglut
// still holds the window and destroys it again at exit. Every other error
// goes to the handler that was in place.
int ignoreErrorsAboutDestroyedWindow(Display* display, XErrorEvent* error) {
    if (watchedWindow != 0 && error->resourceid == watchedWindow && watchedWindowDestroyed(display)) return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Xlib calls this when a connection to a display breaks (the server ended,
// or the network to it failed). Nothing may use such a connection again: a
// call that waits for a reply then returns whatever its reply buffer held
// (asked for an extension, Xlib may take one with made-up event numbers), and
// ending the process normally would run freeglut's exit handler, which closes
// the connection, and Mesa tidies up on it then (it detaches its shared
// memory through libXext, which asks the server for the MIT-SHM extension
// anew). So, as Xlib's own handler does, this ends the process at once, but
// with the one line of any error that ends the program, NAME: MESSAGE, in
// place of Xlib's message; no exit handler runs.
[[noreturn]] int endOnBrokenConnection(Display* display) {
    std::cerr << (programName() + ": lost the connection to the X display \"" + DisplayString(display) + "\"\n")
              << std::flush;
    std::_Exit(EXIT_FAILURE);
}

std::string noDisplayMessage() {
    const char* name = XDisplayName(nullptr);
    if (name == nullptr || *name == '\0') return "cannot open an X display: DISPLAY is not set";
    return "cannot open the X display \"" + std::string(name) + "\"";
}

}  // namespace

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error(noDisplayMessage());
    XSetIOErrorHandler(endOnBrokenConnection);
}

WindowWatch::~WindowWatch() { XCloseDisplay(display_); }

void WindowWatch::watch(unsigned long window) {
    window_ = window;
    XSelectInput(display_, window, FocusChangeMask | ExposureMask | StructureNotifyMask);
    // In effect before the first key can reach the window.
    XSync(display_, False);
    watchDisplay = display_;
    watchedWindow = window;
    previousErrorHandler = XSetErrorHandler(ignoreErrorsAboutDestroyedWindow);
}

std::vector<WindowChange> WindowWatch::changes() {
    std::vector<WindowChange> seen;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // A focus moving into a window inside this one still brings it the keys.
        if (event.type == FocusOut && event.xfocus.window == window_ && event.xfocus.detail != NotifyInferior)
            seen.push_back(WindowChange::FocusLost);
        // The last of a run of exposures stands for all of them.
        if (event.type == Expose && event.xexpose.window == window_ && event.xexpose.count == 0)
            seen.push_back(WindowChange::Exposed);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            watchedWindowGone = true;
            seen.push_back(WindowChange::Destroyed);
        }
    }
    return seen;
}
