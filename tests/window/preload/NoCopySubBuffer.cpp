// Preloaded into a program under test (LD_PRELOAD) to make its display look
// like one whose GLX has no GLX_MESA_copy_sub_buffer, as NVIDIA's own driver
// has none: the extension is left out of every extension string GLX gives,
// and looking up glXCopySubBufferMESA finds nothing. The program then takes
// the way that draws every frame whole and swaps it.
//
// Each wrapper calls the next definition (dlsym with RTLD_NEXT), so that this
// library combines with others preloaded beside it.

#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr const char* hidden = "GLX_MESA_copy_sub_buffer";

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The list without the hidden name, kept for as long as the program runs
// (the caller may hold on to it as to GLX's own); a null list stays null.
const char* withoutHidden(const char* extensions) {
    if (extensions == nullptr) return nullptr;
    static std::mutex guard;
    static std::map<std::string, std::string> lists;
    const std::lock_guard<std::mutex> lock(guard);
    auto [at, added] = lists.try_emplace(extensions);
    if (added) {
        // Names are separated by blanks; only a whole name goes.
        std::string out;
        const std::string all = extensions;
        std::size_t from = 0;
        while (from < all.size()) {
            std::size_t to = all.find(' ', from);
            if (to == std::string::npos) to = all.size();
            const std::string name = all.substr(from, to - from);
            if (!name.empty() && name != hidden) out += name + " ";
            from = to + 1;
        }
        at->second = out;
    }
    return at->second.c_str();
}

bool isCopySubBuffer(const GLubyte* name) {
    return name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") == 0;
}

}  // namespace

extern "C" const char* glXQueryExtensionsString(Display* display, int screen) {
    static const auto query = next<const char* (*)(Display*, int)>("glXQueryExtensionsString");
    return withoutHidden(query(display, screen));
}

extern "C" const char* glXQueryServerString(Display* display, int screen, int name) {
    static const auto query = next<const char* (*)(Display*, int, int)>("glXQueryServerString");
    const char* answer = query(display, screen, name);
    return name == GLX_EXTENSIONS ? withoutHidden(answer) : answer;
}

extern "C" const char* glXGetClientString(Display* display, int name) {
    static const auto query = next<const char* (*)(Display*, int)>("glXGetClientString");
    const char* answer = query(display, name);
    return name == GLX_EXTENSIONS ? withoutHidden(answer) : answer;
}

extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    static const auto find = next<__GLXextFuncPtr (*)(const GLubyte*)>("glXGetProcAddressARB");
    return isCopySubBuffer(name) ? nullptr : find(name);
}

extern "C" __GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    static const auto find = next<__GLXextFuncPtr (*)(const GLubyte*)>("glXGetProcAddress");
    return isCopySubBuffer(name) ? nullptr : find(name);
}

// A program that calls the copy by its name, not through a lookup, has not
// asked whether it exists: the run ends here, so that the test fails.
extern "C" void glXCopySubBufferMESA(Display*, GLXDrawable, int, int, int, int) {
    std::fprintf(stderr, "glXCopySubBufferMESA called on a display without it\n");
    std::abort();
}
