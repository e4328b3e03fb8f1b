// Shows a known still picture through the play-loop adapter in a 640 x 480
// window titled "Harrowmere layers" at (800, 50), and writes every window
// event that reaches its network to standard output, one per line:
//   key char d down | key special Right up | key mouse Left down
//   motion X Y | resize WIDTH HEIGHT
// Runs until Escape. Where the shapes lie (in window pixels from the top-left):
//   red 100 x 80 rectangle centred on (120, 120);
//   a 2 x 2 bitmap scaled by 40 centred on (520, 120): magenta top-left, cyan
//     top-right, yellow bottom-left, black at alpha 128 bottom-right;
//   green text "Layers" at half size from (20, 420) along its baseline;
//   blue 120 x 20 bar centred on (520, 360), turned 45 degrees clockwise;
//   black disc of radius 10 on the origin, (320, 240).

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "game/PlayLoop.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"

namespace {

Picture demoPicture() {
    const std::shared_ptr<const Bitmap> quadrants = std::make_shared<const Bitmap>(
        Bitmap{2, 2, {255, 0, 255, 255, 0, 255, 255, 255, 255, 255, 0, 255, 0, 0, 0, 128}});
    return pictures({
        coloured({1.0f, 0.0f, 0.0f, 1.0f},
                 translated(-200.0f, 120.0f, polygon(centredRectangleCorners(100.0f, 80.0f)))),
        translated(200.0f, 120.0f, scaled(40.0f, 40.0f, bitmap(quadrants))),
        coloured({0.0f, 0.6f, 0.0f, 1.0f}, translated(-300.0f, -180.0f, scaled(0.5f, 0.5f, text("Layers")))),
        coloured({0.0f, 0.0f, 1.0f, 1.0f},
                 translated(200.0f, -120.0f,
                            rotated(45.0f, scaled(3.0f, 1.0f, polygon(centredRectangleCorners(40.0f, 20.0f)))))),
        thickCircle(0.0f, 20.0f),
    });
}

std::string keyName(const Key& key) {
    static const char* const specialNames[] = {"Escape", "Space",  "Enter",    "Tab",  "Delete", "Backspace", "Up",
                                               "Down",   "Left",   "Right",    "F1",   "F2",     "F3",        "F4",
                                               "F5",     "F6",     "F7",       "F8",   "F9",     "F10",       "F11",
                                               "F12",    "PageUp", "PageDown", "Home", "End",    "Insert",    "ShiftL",
                                               "ShiftR", "CtrlL",  "CtrlR",    "AltL", "AltR",   "Other"};
    static const char* const buttonNames[] = {"Left", "Middle", "Right", "WheelUp", "WheelDown", "Other"};
    if (const auto* c = std::get_if<CharKey>(&key)) return std::string("char ") + c->c;
    if (const auto* s = std::get_if<SpecialKey>(&key))
        return std::string("special ") + specialNames[static_cast<int>(*s)];
    return std::string("mouse ") + buttonNames[static_cast<int>(std::get<MouseButton>(key))];
}

void printEvent(const WindowEvent& e) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
        std::printf("key %s %s\n", keyName(k->key).c_str(), k->state == KeyState::Down ? "down" : "up");
    } else if (const auto* m = std::get_if<MotionEvent>(&e)) {
        std::printf("motion %g %g\n", static_cast<double>(m->position.x), static_cast<double>(m->position.y));
    } else {
        const auto& r = std::get<ResizeEvent>(e);
        std::printf("resize %lld %lld\n", static_cast<long long>(r.width), static_cast<long long>(r.height));
    }
    std::fflush(stdout);
}

}  // namespace

int main() {
    playNetwork({"Harrowmere layers", 640, 480, 800, 50}, white, 60,
                [](Event<Unit>, Behaviour<float>, Event<WindowEvent> input) {
                    outputAction(input, std::function<void(const WindowEvent&)>(printEvent));
                    return constantBehaviour(demoPicture());
                });
}
