#pragma once
// The game loop: one GLUT window that shows a picture, advances a simulation
// in fixed steps by the wall clock and passes on the window's events.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"

// Size in pixels; (x, y) is the window's top-left corner on the screen.
struct WindowDescription {
    std::string title;
    std::int64_t width;
    std::int64_t height;
    std::int64_t x;
    std::int64_t y;
};

// Opens the window and runs until the process ends; an Escape press ends it
// at once with exit status 0, ahead of onEvent. So does the window's end,
// whether closed through the window manager or destroyed by another client:
// exit status 0, nothing printed. Without a display to open it throws
// std::runtime_error, before any window exists. When the connection to the
// display breaks (the X server ends, or the network to it fails), the
// process ends at once with exit status 1 and one line on standard error,
// NAME: lost the connection to the X display "DISPLAY", NAME being the last
// path component of the name the program was started by, and nothing runs on
// the broken connection after it. An exception thrown by a callback, or by
// drawing (BitmapMemoryError, when a bitmap's textures do not fit in
// memory), ends the loop: the window is closed and runGameLoop rethrows it.
// Requires stepsPerSecond > 0.
//
// Each turn, woken by a timer when the next step is due, calls onStep with
// 1/stepsPerSecond once for every step the wall clock (read to the
// millisecond) is ahead of the simulated time, then asks for a redraw only if
// picture() differs from the picture last drawn (or when the window system
// asks). Every other window event goes to onEvent as it arrives, key
// auto-repeat included, and when picture() differs afterwards it is drawn
// right after the events already waiting, without waiting for the next step.
// Between turns the process sleeps, so a still picture costs next to nothing.
// A redraw clears to the background and draws picture() with the origin at
// the window's centre, y upward, one unit per pixel.
//
// Key and mouse-button events reach onEvent consistent: a release releases
// the key that its press pressed (a letter's key pressed as 'W' under Shift
// is released as 'W', whatever the modifiers at the release), and when the
// window loses the keyboard focus every key and button still held is
// released at once; the real release that follows later, if it reaches the
// window, is then dropped (unless the key is pressed again first). A release
// with no press at all (the key went down while another window had the
// focus) is passed on as it came.
// All callbacks run on the calling thread.
void runGameLoop(const WindowDescription& window, Colour background, std::int64_t stepsPerSecond,
                 std::function<Picture()> picture, std::function<void(const WindowEvent&)> onEvent,
                 std::function<void(float)> onStep);
