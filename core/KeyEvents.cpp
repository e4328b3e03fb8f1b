/*
 * Picks key presses and releases out of window events through one shared state test, then lifts
 * both to event streams without the absent results.
 */
#include "core/KeyEvents.hpp"

#include <variant>

static std::optional<Key> keyInState(const WindowEvent& event, KeyState state) {
    // The pointer is null for other kinds of event, so it is tested before the state.
    if (const auto* keyEvent = std::get_if<KeyEvent>(&event); keyEvent && keyEvent->state == state) {
        return keyEvent->key;
    }
    return std::nullopt;
}

std::optional<Key> keyPressedKey(const WindowEvent& event) { return keyInState(event, KeyState::Down); }

std::optional<Key> keyReleasedKey(const WindowEvent& event) { return keyInState(event, KeyState::Up); }

Event<Key> keyPresses(Event<WindowEvent> input) { return keepPresent(mapEvent(keyPressedKey, input)); }

Event<Key> keyReleases(Event<WindowEvent> input) { return keepPresent(mapEvent(keyReleasedKey, input)); }
