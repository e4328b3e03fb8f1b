#pragma once
// The key layer of key decoding: which key a single window event presses or
// releases, and the events of all key presses and releases. Every keyboard key
// and every mouse button counts alike; modifiers and the position are never read.

#include <optional>

#include "platform/frp/Frp.hpp"
#include "platform/picture/WindowEvent.hpp"

// The key of a keyboard event whose key state is pressed; absent for a
// release, a mouse motion and a resize.
[[nodiscard]] std::optional<Key> keyPressedKey(const WindowEvent& event);
// The key of a keyboard event whose key state is released; absent otherwise.
[[nodiscard]] std::optional<Key> keyReleasedKey(const WindowEvent& event);

// One occurrence per pressed key event of the input, in order, whatever the key.
[[nodiscard]] Event<Key> keyPresses(Event<WindowEvent> input);
// One occurrence per released key event of the input, in order.
[[nodiscard]] Event<Key> keyReleases(Event<WindowEvent> input);
