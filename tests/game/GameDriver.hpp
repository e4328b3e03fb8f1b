#pragma once
// Test support: the real game network driven through the real play-loop
// adapter, with steps of 1/60 s and window events, as the game loop drives it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <variant>

#include "core/Types.hpp"
#include "game/GameNetwork.hpp"
#include "game/PlayLoop.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"
#include "screens/Sprites.hpp"

inline constexpr float stepLength = 1.0f / 60.0f;

// A press or release of the key, without modifiers, at the window's centre.
[[nodiscard]] inline WindowEvent keyEvent(Key key, KeyState state) {
    return KeyEvent{key, state, Modifiers{false, false, false}, Point{0.0f, 0.0f}};
}
[[nodiscard]] inline WindowEvent keyDown(Key key) { return keyEvent(key, KeyState::Down); }
[[nodiscard]] inline WindowEvent keyUp(Key key) { return keyEvent(key, KeyState::Up); }

class GameDriver {
public:
    // Sprites of empty pictures by default: the game's logic does not depend
    // on what it draws.
    explicit GameDriver(Sprites sprites = Sprites{})
        : loop_([this, sprites](Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
              const GameNetworkOutput out = gameNetworkWithState(sprites, step, elapsed, input);
              state_ = out.gameState;
              inputFree_ = out.inputFree;
              return out.frame;
          }) {}

    [[nodiscard]] GameState game() const { return currentValue(state_); }
    [[nodiscard]] bool inputFree() const { return currentValue(inputFree_); }
    [[nodiscard]] Picture frame() const { return loop_.readPictureRef(); }
    // Layer 0 is the play screen, then the title, the level card, the ending.
    [[nodiscard]] Picture layer(std::size_t n) const { return std::get<Pictures>(frame().node()).pictures.at(n); }
    [[nodiscard]] std::size_t layerCount() const { return std::get<Pictures>(frame().node()).pictures.size(); }

    void fire(const WindowEvent& e) { loop_.escapeOrForward(e); }
    void press(Key key) { fire(keyDown(key)); }
    void release(Key key) { fire(keyUp(key)); }
    void tap(Key key) {
        press(key);
        release(key);
    }
    void step(std::int64_t n = 1) {
        for (std::int64_t i = 0; i < n; ++i) loop_.fireStep(stepLength);
    }
    // Steps until `done` holds after a step; returns the number of steps, or
    // -1 when `limit` steps did not get there.
    std::int64_t stepUntil(const std::function<bool()>& done, std::int64_t limit = 1000) {
        for (std::int64_t i = 1; i <= limit; ++i) {
            step();
            if (done()) return i;
        }
        return -1;
    }
    // Taps the key, then steps until the walk it started (if any) has ended.
    void walk(Key key) {
        tap(key);
        stepUntil([this] { return inputFree(); }, 60);
    }
    // Enough time for a level change to take effect and its placement to end.
    void settleLevelChange() { step(200); }

private:
    Behaviour<GameState> state_;
    Behaviour<bool> inputFree_;
    PlayLoop loop_;
};

// Readable failure messages for the values the tests compare most.
inline void PrintTo(const IV& v, std::ostream* os) { *os << toText(v); }
inline void PrintTo(const PlayerGraphics& g, std::ostream* os) { *os << toText(g); }
