#pragma once
// The play-loop adapter: runs one event network inside the game loop. The
// loop's simulation steps and window events become two event sources; the
// network's frame picture is kept in the frame reference, which the loop
// reads at every redraw.

#include <cstdint>
#include <functional>

#include "platform/frp/Frp.hpp"
#include "platform/picture/GameLoop.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"

// Given, in this order, one occurrence per simulation step, the seconds
// simulated so far (0.0 at the start, the sum of the step lengths in 32-bit
// floats) and every window event passed on, returns the frame picture. Runs
// once, while the network is built.
using NetworkFunction =
    std::function<Behaviour<Picture>(Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input)>;

// The adapter without the window: builds and starts the network on
// construction, so tests and benchmarks can drive it as the game loop would.
// Single-threaded; neither copyable nor movable (the network's output writes
// into this object).
class PlayLoop {
public:
    // Before any firing the frame reference holds the network's initial frame.
    explicit PlayLoop(NetworkFunction network);
    PlayLoop(const PlayLoop&) = delete;
    PlayLoop& operator=(const PlayLoop&) = delete;

    // The frame after the latest firing.
    [[nodiscard]] Picture readPictureRef() const;
    // An Escape press ends the process with status 0 and fires nothing; every
    // other event, the release of Escape included, is fired into the network.
    void escapeOrForward(const WindowEvent& e);
    // One simulation step of stepLength seconds.
    void fireStep(float stepLength);

private:
    Picture frame_;
    EventSource<float> step_;
    EventSource<WindowEvent> input_;
    Network network_;
};

// Runs the game: the network inside the game loop, with the loop's callbacks
// readPictureRef, escapeOrForward and fireStep. Returns only if the loop does.
void playNetwork(const WindowDescription& window, Colour background, std::int64_t stepsPerSecond,
                 NetworkFunction network);
