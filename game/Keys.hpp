#pragma once
// Key decoding: window events become one-tile steps. The key layer says which
// direction a key stands for; the step layer, built inside the event network,
// keeps the running sum of the directions held and reduces it to a unit step
// at every press or release of a direction key and at every end of a walk.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "core/KeyEvents.hpp"
#include "core/Vec2d.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/WindowEvent.hpp"

// ---- key layer ----

// The direction of a key: "w", "k" and the up arrow are up; "s", "j" and the
// down arrow down; "a", "h" and the left arrow left; "d", "l" and the right
// arrow right. Every other key (upper-case letters included) and every mouse
// button has none.
template <class T>
[[nodiscard]] std::optional<V<T>> keyDirectionNum(const Key& key) {
    if (const auto* c = std::get_if<CharKey>(&key)) {
        switch (c->c) {
            case 'w':
            case 'k': return upV<T>;
            case 's':
            case 'j': return downV<T>;
            case 'a':
            case 'h': return leftV<T>;
            case 'd':
            case 'l': return rightV<T>;
            default: return std::nullopt;
        }
    }
    if (const auto* s = std::get_if<SpecialKey>(&key)) {
        switch (*s) {
            case SpecialKey::Up: return upV<T>;
            case SpecialKey::Down: return downV<T>;
            case SpecialKey::Left: return leftV<T>;
            case SpecialKey::Right: return rightV<T>;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<IV> keyDirection(const Key& key);

// The direction of the key that a keyboard event presses (releases); absent
// for events of the other key state, mouse motion and resizes.
template <class T>
[[nodiscard]] std::optional<V<T>> pressDirectionNum(const WindowEvent& event) {
    const std::optional<Key> key = keyPressedKey(event);
    return key ? keyDirectionNum<T>(*key) : std::nullopt;
}
template <class T>
[[nodiscard]] std::optional<V<T>> releaseDirectionNum(const WindowEvent& event) {
    const std::optional<Key> key = keyReleasedKey(event);
    return key ? keyDirectionNum<T>(*key) : std::nullopt;
}

// One occurrence for each key press of the input whose direction is up
// (down, left, right).
[[nodiscard]] Event<Unit> upPresses(Event<WindowEvent> input);
[[nodiscard]] Event<Unit> downPresses(Event<WindowEvent> input);
[[nodiscard]] Event<Unit> leftPresses(Event<WindowEvent> input);
[[nodiscard]] Event<Unit> rightPresses(Event<WindowEvent> input);

// ---- step layer ----

[[nodiscard]] std::optional<IV> pressedDirection(const WindowEvent& event);
[[nodiscard]] std::optional<IV> releasedDirection(const WindowEvent& event);

[[nodiscard]] std::int64_t intSignum(std::int64_t n);
[[nodiscard]] IV vSignum(IV v);
[[nodiscard]] IV vPlus(IV a, IV b);

template <class T, class F>
[[nodiscard]] auto applyTo(T x, F f) -> decltype(f(x)) {
    return f(x);
}

// The held sum reduced to a unit step (or V 0 0). With both components
// non-zero the axis flag decides: true takes the vertical one.
[[nodiscard]] IV cardinalStep(bool vertical, IV held);

// Absent for V 0 0, otherwise the vector itself.
[[nodiscard]] std::optional<IV> nonZeroVector(IV v);

// The nodes of the step layer. `heldDirection` is a running sum of presses
// minus releases (not a set of keys); `lastAxisVertical` tells whether the
// direction key pressed last was up or down (true at first).
struct DirectionDecoding {
    Behaviour<IV> heldDirection;
    Behaviour<bool> lastAxisVertical;
    Event<IV> stepCandidates;
    Event<IV> steps;
};

// Must run inside a network build. Candidates come from every press and
// release of a direction key (the held sum just after that key event) and from
// every occurrence of `walkEnded` (the held sum from before the firing), key
// candidates first. Each is reduced with the axis flag from before the firing;
// a zero result gives no step.
[[nodiscard]] DirectionDecoding directionDecoding(Event<Unit> walkEnded, Event<WindowEvent> input);

// The steps of directionDecoding.
[[nodiscard]] Event<IV> directionMoves(Event<Unit> walkEnded, Event<WindowEvent> input);
