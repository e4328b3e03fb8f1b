// Preloaded into a program under test (LD_PRELOAD) to hold back the first
// frame it shows by 700 ms, as a loaded machine may: the window is mapped but
// shows nothing drawn until then. A window test that passes with it waits for
// the frame it checks rather than for the window.
//
// A frame reaches the window by a buffer swap (glutSwapBuffers, or
// glXSwapBuffers, which freeglut calls) or by copying part of the back buffer
// (glXCopySubBufferMESA, which a program finds through glXGetProcAddress); the
// first of any of them waits.

#include <GL/glx.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

void holdBackTheFirstFrame() {
    static bool first = true;
    if (!first) return;
    first = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
CopySubBuffer copySubBufferFound = nullptr;

void copySubBuffer(Display* display, GLXDrawable drawable, int x, int y, int width, int height) {
    holdBackTheFirstFrame();
    copySubBufferFound(display, drawable, x, y, width, height);
}

// The copy function in place of the one asked for, when it is the copy.
__GLXextFuncPtr instead(const GLubyte* name, __GLXextFuncPtr found) {
    if (found == nullptr || std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") != 0) return found;
    copySubBufferFound = reinterpret_cast<CopySubBuffer>(found);
    return reinterpret_cast<__GLXextFuncPtr>(copySubBuffer);
}

}  // namespace

extern "C" void glutSwapBuffers() {
    static const auto swap = next<void (*)()>("glutSwapBuffers");
    holdBackTheFirstFrame();
    swap();
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto swap = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    holdBackTheFirstFrame();
    swap(display, drawable);
}

extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    static const auto find = next<__GLXextFuncPtr (*)(const GLubyte*)>("glXGetProcAddressARB");
    return instead(name, find(name));
}

extern "C" __GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    static const auto find = next<__GLXextFuncPtr (*)(const GLubyte*)>("glXGetProcAddress");
    return instead(name, find(name));
}
