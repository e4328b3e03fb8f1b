/*
 * Checks how window events are sorted into key presses and key releases, first one event at a time
 * and then as streams. The table test puts each event to both keyPressedKey and keyReleasedKey,
 * and the second test wires keyPresses and keyReleases to two vectors, starts the network and then
 * fires a mixed sequence.
 */
#include "core/KeyEvents.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The modifiers default to all false and the position is fixed at the origin, since no expectation
// here depends on where the pointer was.
static WindowEvent keyEvent(Key key, KeyState state, Modifiers modifiers = {false, false, false}) {
    return KeyEvent{key, state, modifiers, Point{0.0f, 0.0f}};
}

TEST(KeyEvents, KeyOfPressAndOfRelease) {
    struct Case {
        const char* name;
        WindowEvent event;
        std::optional<Key> pressed;
        std::optional<Key> released;
    };
    // No row fills both answers, and motion and resize fill neither. The 'W' row expects the same
    // character back, so folding its case would fail.
    const std::vector<Case> cases = {
        {"character press", keyEvent(CharKey{'d'}, KeyState::Down), Key{CharKey{'d'}}, std::nullopt},
        {"character release", keyEvent(CharKey{'d'}, KeyState::Up), std::nullopt, Key{CharKey{'d'}}},
        {"upper-case press", keyEvent(CharKey{'W'}, KeyState::Down, {true, false, false}), Key{CharKey{'W'}},
         std::nullopt},
        {"special key press", keyEvent(SpecialKey::Up, KeyState::Down), Key{SpecialKey::Up}, std::nullopt},
        {"special key release", keyEvent(SpecialKey::Escape, KeyState::Up), std::nullopt, Key{SpecialKey::Escape}},
        {"mouse button press", keyEvent(MouseButton::Left, KeyState::Down), Key{MouseButton::Left}, std::nullopt},
        {"modifiers ignored", keyEvent(CharKey{'a'}, KeyState::Up, {true, true, true}), std::nullopt,
         Key{CharKey{'a'}}},
        {"mouse motion", MotionEvent{Point{3.0f, 4.0f}}, std::nullopt, std::nullopt},
        {"resize", ResizeEvent{640, 480}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyPressedKey(c.event), c.pressed) << c.name;
        EXPECT_EQ(keyReleasedKey(c.event), c.released) << c.name;
    }
}

TEST(KeyEvents, PressesAndReleasesKeepEveryKeyInOrder) {
    EventSource<WindowEvent> input;
    Network network;
    std::vector<Key> presses;
    std::vector<Key> releases;
    network.build([&] {
        const Event<WindowEvent> events = input.event();
        outputAction<Key>(keyPresses(events), [&](const Key& k) { presses.push_back(k); });
        outputAction<Key>(keyReleases(events), [&](const Key& k) { releases.push_back(k); });
        return Unit{};
    });
    network.start();
    input.fire(keyEvent(CharKey{'x'}, KeyState::Down));
    input.fire(MotionEvent{Point{1.0f, 1.0f}});
    input.fire(keyEvent(MouseButton::Right, KeyState::Down));
    input.fire(keyEvent(CharKey{'x'}, KeyState::Up));
    input.fire(ResizeEvent{10, 10});
    input.fire(keyEvent(SpecialKey::F1, KeyState::Down));
    // Seven events go in. The three Down events, a character, a mouse button and a special key,
    // arrive in firing order, while the single Up event lands in the other list.
    EXPECT_EQ(presses, (std::vector<Key>{CharKey{'x'}, MouseButton::Right, SpecialKey::F1}));
    EXPECT_EQ(releases, (std::vector<Key>{CharKey{'x'}}));
}
