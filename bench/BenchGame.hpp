#pragma once
// The real game for benchmarks: the game network with the shipped sprites,
// driven through the real play-loop adapter as the game loop drives it.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "game/GameNetwork.hpp"
#include "game/PlayLoop.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"
#include "screens/Sprites.hpp"
#include "tests/game/GameDriver.hpp"

// The repository's images directory: HARROWMERE_SOURCE_DIR/images when set
// (scripts/bench sets it), else images/ below the working directory.
[[nodiscard]] inline std::string benchImageDirectory() {
    const char* source = std::getenv("HARROWMERE_SOURCE_DIR");
    return source != nullptr ? std::string(source) + "/images" : std::string("images");
}

// The test driver of the game with the given sprites, plus timed firings and
// the little walking the benchmarks need to put the game into a phase.
class BenchGame {
public:
    explicit BenchGame(Sprites sprites) : driver_(std::move(sprites)) {}

    [[nodiscard]] GameState game() const { return driver_.game(); }
    [[nodiscard]] bool inputFree() const { return driver_.inputFree(); }
    [[nodiscard]] Picture frame() const { return driver_.frame(); }

    void fire(const WindowEvent& e) { driver_.fire(e); }
    void step() { driver_.step(); }

    // Fires the event or the step and returns how long the firing took.
    double timedFire(const WindowEvent& e) {
        return timed([&] { fire(e); });
    }
    double timedStep() {
        return timed([&] { step(); });
    }

    // Steps until input is free again (a walk, a placement has ended).
    void settle() {
        if (inputFree()) return;
        if (driver_.stepUntil([this] { return inputFree(); }) < 0) throw std::logic_error("the game did not settle");
    }
    // Taps the key and lets the walk it starts end.
    void walk(Key key) {
        driver_.tap(key);
        settle();
    }
    // Dismisses the title with a key that moves nothing.
    void dismissTitle() {
        walk(CharKey{'x'});
        driver_.step(120);
    }

private:
    template <class F>
    static double timed(F f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    GameDriver driver_;
};
