#pragma once
// Window events as the game loop delivers them: key presses and releases
// (keyboard characters, special keys and mouse buttons alike), mouse motion
// and window resizes. Positions are in picture coordinates: origin at the
// window's centre, y upward, one unit per pixel.

#include <cstdint>
#include <variant>

#include "platform/picture/Picture.hpp"

// Escape, the space bar, Enter, Tab, Delete and Backspace arrive as special
// keys, never as characters. A key that has no name here is Other.
// clang-format off
enum class SpecialKey {
    Escape, Space, Enter, Tab, Delete, Backspace,
    Up, Down, Left, Right,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PageUp, PageDown, Home, End, Insert,
    ShiftL, ShiftR, CtrlL, CtrlR, AltL, AltR,
    Other
};
// clang-format on

// Each turn of the mouse wheel is a press and a release of WheelUp or WheelDown.
enum class MouseButton { Left, Middle, Right, WheelUp, WheelDown, Other };

// A character as the keyboard produced it (shifted or controlled characters
// included, e.g. 'D' or '\x04' for Ctrl+D).
struct CharKey {
    char c;
    friend bool operator==(CharKey, CharKey) = default;
};

using Key = std::variant<CharKey, SpecialKey, MouseButton>;

enum class KeyState { Down, Up };

// The modifier keys held when the key event happened.
struct Modifiers {
    bool shift;
    bool ctrl;
    bool alt;
    friend bool operator==(Modifiers, Modifiers) = default;
};

// position: the mouse pointer when the key event happened.
struct KeyEvent {
    Key key;
    KeyState state;
    Modifiers modifiers;
    Point position;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct MotionEvent {
    Point position;
    friend bool operator==(MotionEvent, MotionEvent) = default;
};

// The window's new size in pixels.
struct ResizeEvent {
    std::int64_t width;
    std::int64_t height;
    friend bool operator==(ResizeEvent, ResizeEvent) = default;
};

using WindowEvent = std::variant<KeyEvent, MotionEvent, ResizeEvent>;
