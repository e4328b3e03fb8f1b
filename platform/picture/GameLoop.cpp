#include "platform/picture/GameLoop.hpp"

#include <GL/freeglut.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "platform/picture/HeldKeys.hpp"
#include "platform/picture/Renderer.hpp"
#include "platform/picture/X11Window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Loop {
    std::function<Picture()> picture;
    std::function<void(const WindowEvent&)> onEvent;
    std::function<void(float)> onStep;
    Colour background;
    std::int64_t stepsPerSecond;
    float stepLength;
    Clock::time_point start;
    float simulated;
    std::int64_t width;
    std::int64_t height;
    std::optional<Picture> drawn;
    Renderer renderer;
    std::unique_ptr<WindowWatch> watch;
    HeldKeys held;
    // Where the pointer was at the latest pointer or key event.
    Point pointer;
};

// The running loop. GLUT's callbacks are plain functions, so they find it
// here. Never freed: the process ends inside the loop, and tearing down the
// renderer then could touch a context that is already gone.
Loop* loop = nullptr;

std::int64_t millisecondsSinceStart() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - loop->start).count();
}

Point toPicture(int x, int y) {
    return {static_cast<float>(x) - static_cast<float>(loop->width) / 2.0f,
            static_cast<float>(loop->height) / 2.0f - static_cast<float>(y)};
}

// Only valid inside GLUT's key and mouse callbacks.
Modifiers currentModifiers() {
    const int held = glutGetModifiers();
    return {(held & GLUT_ACTIVE_SHIFT) != 0, (held & GLUT_ACTIVE_CTRL) != 0, (held & GLUT_ACTIVE_ALT) != 0};
}

// Asks for a redraw when the picture is not the one on screen. Called after
// every turn's steps and after every window event: a frame that an input
// changes is drawn as soon as freeglut has handled the events already waiting,
// not at the next step. An unchanged picture costs one comparison, which
// stops at the first shared node.
void redrawIfChanged() {
    if (!loop->drawn || !(loop->picture() == *loop->drawn)) glutPostRedisplay();
}

void deliver(HeldKeysUpdate update, Modifiers modifiers) {
    loop->held = std::move(update.held);
    for (const KeyChange& change : update.toDeliver)
        loop->onEvent(KeyEvent{change.key, change.state, modifiers, loop->pointer});
    redrawIfChanged();
}

// Runs before every key event, every turn and every redraw, so that a focus
// lost before a key event is handled before it, and a redraw that freeglut
// makes for an exposure repaints the whole window. An exposure that arrives
// here only after freeglut's redraw for it asks for another. The releases
// made at a focus loss carry no modifiers (none is known outside the
// toolkit's input callbacks).
void followWindowChanges() {
    for (const WindowChange change : loop->watch->changes()) {
        switch (change) {
            case WindowChange::Destroyed: std::exit(EXIT_SUCCESS);
            case WindowChange::Exposed:
                loop->renderer.windowLost();
                glutPostRedisplay();
                break;
            case WindowChange::FocusLost: deliver(loseFocus(loop->held), Modifiers{false, false, false}); break;
        }
    }
}

void deliverKey(Key key, KeyState state, int x, int y) {
    if (state == KeyState::Down && key == Key{SpecialKey::Escape}) std::exit(EXIT_SUCCESS);
    followWindowChanges();
    loop->pointer = toPicture(x, y);
    deliver(state == KeyState::Down ? pressKey(loop->held, key) : releaseKey(loop->held, key), currentModifiers());
}

Key characterKey(unsigned char c) {
    switch (c) {
        case 27: return SpecialKey::Escape;
        case ' ': return SpecialKey::Space;
        case '\r': return SpecialKey::Enter;
        case '\t': return SpecialKey::Tab;
        case 127: return SpecialKey::Delete;
        case '\b': return SpecialKey::Backspace;
        default: return CharKey{static_cast<char>(c)};
    }
}

SpecialKey specialKey(int key) {
    switch (key) {
        case GLUT_KEY_F1: return SpecialKey::F1;
        case GLUT_KEY_F2: return SpecialKey::F2;
        case GLUT_KEY_F3: return SpecialKey::F3;
        case GLUT_KEY_F4: return SpecialKey::F4;
        case GLUT_KEY_F5: return SpecialKey::F5;
        case GLUT_KEY_F6: return SpecialKey::F6;
        case GLUT_KEY_F7: return SpecialKey::F7;
        case GLUT_KEY_F8: return SpecialKey::F8;
        case GLUT_KEY_F9: return SpecialKey::F9;
        case GLUT_KEY_F10: return SpecialKey::F10;
        case GLUT_KEY_F11: return SpecialKey::F11;
        case GLUT_KEY_F12: return SpecialKey::F12;
        case GLUT_KEY_LEFT: return SpecialKey::Left;
        case GLUT_KEY_UP: return SpecialKey::Up;
        case GLUT_KEY_RIGHT: return SpecialKey::Right;
        case GLUT_KEY_DOWN: return SpecialKey::Down;
        case GLUT_KEY_PAGE_UP: return SpecialKey::PageUp;
        case GLUT_KEY_PAGE_DOWN: return SpecialKey::PageDown;
        case GLUT_KEY_HOME: return SpecialKey::Home;
        case GLUT_KEY_END: return SpecialKey::End;
        case GLUT_KEY_INSERT: return SpecialKey::Insert;
        case GLUT_KEY_DELETE: return SpecialKey::Delete;
        case GLUT_KEY_SHIFT_L: return SpecialKey::ShiftL;
        case GLUT_KEY_SHIFT_R: return SpecialKey::ShiftR;
        case GLUT_KEY_CTRL_L: return SpecialKey::CtrlL;
        case GLUT_KEY_CTRL_R: return SpecialKey::CtrlR;
        case GLUT_KEY_ALT_L: return SpecialKey::AltL;
        case GLUT_KEY_ALT_R: return SpecialKey::AltR;
        default: return SpecialKey::Other;
    }
}

// freeglut reports each turn of the wheel as a press and a release of
// buttons 3 (up) and 4 (down) while no wheel callback is set.
MouseButton mouseButton(int button) {
    switch (button) {
        case GLUT_LEFT_BUTTON: return MouseButton::Left;
        case GLUT_MIDDLE_BUTTON: return MouseButton::Middle;
        case GLUT_RIGHT_BUTTON: return MouseButton::Right;
        case 3: return MouseButton::WheelUp;
        case 4: return MouseButton::WheelDown;
        default: return MouseButton::Other;
    }
}

KeyState keyState(int state) { return state == GLUT_DOWN ? KeyState::Down : KeyState::Up; }

void onKeyDown(unsigned char c, int x, int y) { deliverKey(characterKey(c), KeyState::Down, x, y); }
void onKeyUp(unsigned char c, int x, int y) { deliverKey(characterKey(c), KeyState::Up, x, y); }
void onSpecialDown(int key, int x, int y) { deliverKey(specialKey(key), KeyState::Down, x, y); }
void onSpecialUp(int key, int x, int y) { deliverKey(specialKey(key), KeyState::Up, x, y); }
void onMouse(int button, int state, int x, int y) { deliverKey(mouseButton(button), keyState(state), x, y); }
void onMotion(int x, int y) {
    loop->pointer = toPicture(x, y);
    loop->onEvent(MotionEvent{loop->pointer});
    redrawIfChanged();
}

void onReshape(int width, int height) {
    loop->width = width;
    loop->height = height;
    glutPostRedisplay();
    loop->onEvent(ResizeEvent{width, height});
}

void onDisplay() {
    followWindowChanges();
    Picture picture = loop->picture();
    // The renderer shows the frame itself: it keeps it in the back buffer.
    loop->renderer.draw(picture, loop->background, loop->width, loop->height);
    loop->drawn = std::move(picture);
}

// Milliseconds from now until the step after the simulated time is due; at
// least 1, so that a clock that reads a hair early cannot make the loop spin.
unsigned int millisecondsToNextStep() {
    const float dueAt = (loop->simulated + loop->stepLength) * 1000.0f;
    const float wait = std::ceil(dueAt - static_cast<float>(millisecondsSinceStart()));
    return wait > 1.0f ? static_cast<unsigned int>(wait) : 1u;
}

// The first exception that a callback let out. freeglut's loop is C code,
// which an exception must not pass through: the callback that throws leaves
// the loop instead (freeglut then closes the window and its display), the
// callbacks that freeglut still makes before its loop returns do nothing, and
// runGameLoop rethrows it.
std::exception_ptr failure;

template <auto callback, class... Args>
void guarded(Args... args) {
    if (failure) return;
    try {
        callback(args...);
    } catch (...) {
        failure = std::current_exception();
        // Without this freeglut would end the process once its loop is left.
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
        glutLeaveMainLoop();
    }
}

void onTurn(int) {
    followWindowChanges();
    const float elapsed = static_cast<float>(millisecondsSinceStart()) / 1000.0f;
    const float behind = static_cast<float>(loop->stepsPerSecond) * (elapsed - loop->simulated);
    const std::int64_t due = behind > 0.0f ? static_cast<std::int64_t>(behind) : 0;
    for (std::int64_t k = 0; k < due; ++k) loop->onStep(loop->stepLength);
    loop->simulated = loop->simulated + static_cast<float>(due) * loop->stepLength;
    redrawIfChanged();
    glutTimerFunc(millisecondsToNextStep(), guarded<onTurn>, 0);
}

}  // namespace

void runGameLoop(const WindowDescription& window, Colour background, std::int64_t stepsPerSecond,
                 std::function<Picture()> picture, std::function<void(const WindowEvent&)> onEvent,
                 std::function<void(float)> onStep) {
    char programName[] = "harrowmere";
    char* argv[] = {programName, nullptr};
    int argc = 1;
    // Opened ahead of freeglut, which would end the process with a message of
    // its own when there is no display.
    auto watch = std::make_unique<WindowWatch>();
    limitSoftwareRasterizerThreads();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(static_cast<int>(window.width), static_cast<int>(window.height));
    glutInitWindowPosition(static_cast<int>(window.x), static_cast<int>(window.y));
    glutCreateWindow(window.title.c_str());
    const CurrentXWindow xWindow = currentXWindow();
    selectCoreInputOnly(xWindow);
    watch->watch(xWindow.window);

    loop = new Loop{std::move(picture), std::move(onEvent),
                    std::move(onStep),  background,
                    stepsPerSecond,     1.0f / static_cast<float>(stepsPerSecond),
                    Clock::now(),       0.0f,
                    window.width,       window.height,
                    std::nullopt,       {},
                    std::move(watch),   {},
                    {0.0f, 0.0f}};

    glutDisplayFunc(guarded<onDisplay>);
    glutReshapeFunc(guarded<onReshape>);
    glutKeyboardFunc(guarded<onKeyDown>);
    glutKeyboardUpFunc(guarded<onKeyUp>);
    glutSpecialFunc(guarded<onSpecialDown>);
    glutSpecialUpFunc(guarded<onSpecialUp>);
    glutMouseFunc(guarded<onMouse>);
    glutMotionFunc(guarded<onMotion>);
    glutPassiveMotionFunc(guarded<onMotion>);
    glutTimerFunc(millisecondsToNextStep(), guarded<onTurn>, 0);
    glutMainLoop();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}
