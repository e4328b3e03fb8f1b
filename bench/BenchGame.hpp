#pragma once
// The real game for benchmarks: the game network with the shipped sprites,
// driven through the real play-loop adapter as the game loop drives it, and
// the little walking the benchmarks need to put it into a given phase.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "game/GameNetwork.hpp"
#include "game/PlayLoop.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"
#include "screens/Sprites.hpp"

inline constexpr float benchStepLength = 1.0f / 60.0f;

// The repository's images directory: HARROWMERE_SOURCE_DIR/images when set
// (scripts/bench sets it), else images/ below the working directory.
[[nodiscard]] inline std::string benchImageDirectory() {
    const char* source = std::getenv("HARROWMERE_SOURCE_DIR");
    return source != nullptr ? std::string(source) + "/images" : std::string("images");
}

[[nodiscard]] inline WindowEvent benchKey(Key key, KeyState state) {
    return KeyEvent{key, state, Modifiers{false, false, false}, Point{0.0f, 0.0f}};
}

class BenchGame {
public:
    explicit BenchGame(Sprites sprites)
        : loop_([this, sprites](Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
              const GameNetworkOutput out = gameNetworkWithState(sprites, step, elapsed, input);
              state_ = out.gameState;
              inputFree_ = out.inputFree;
              return out.frame;
          }) {}

    [[nodiscard]] GameState game() const { return currentValue(state_); }
    [[nodiscard]] bool inputFree() const { return currentValue(inputFree_); }
    [[nodiscard]] Picture frame() const { return loop_.readPictureRef(); }

    void fire(const WindowEvent& e) { loop_.escapeOrForward(e); }
    void step() { loop_.fireStep(benchStepLength); }

    // Fires the event or the step and returns how long the firing took.
    double timedFire(const WindowEvent& e) { return timed([&] { fire(e); }); }
    double timedStep() { return timed([&] { step(); }); }

    // Steps until input is free again (a walk, a placement has ended).
    void settle() {
        for (int i = 0; i < 1000 && !inputFree(); ++i) step();
        if (!inputFree()) throw std::logic_error("the game did not settle");
    }
    // Taps the key and lets the walk it starts end.
    void walk(Key key) {
        fire(benchKey(key, KeyState::Down));
        fire(benchKey(key, KeyState::Up));
        settle();
    }
    // Dismisses the title with a key that moves nothing.
    void dismissTitle() {
        walk(CharKey{'x'});
        for (int i = 0; i < 120; ++i) step();
    }

private:
    template <class F>
    static double timed(F f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    Behaviour<GameState> state_;
    Behaviour<bool> inputFree_;
    PlayLoop loop_;
};
