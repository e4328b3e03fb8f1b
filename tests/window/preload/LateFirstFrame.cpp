// Preloaded into a program under test (LD_PRELOAD) to hold back its first
// buffer swap by 700 ms, as a loaded machine may: the window is mapped but
// shows nothing drawn until then. A window test that passes with it waits for
// the frame it checks rather than for the window.

#include <dlfcn.h>

#include <chrono>
#include <thread>

extern "C" void glutSwapBuffers() {
    using Swap = void (*)();
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    static bool first = true;
    if (first) {
        first = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    next();
}
