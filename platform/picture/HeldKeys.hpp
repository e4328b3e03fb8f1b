#pragma once
// The keys and mouse buttons held down in the game's window, kept so that
// presses and releases reach the game consistent: every release ends the
// press that began it, and every key still held when the window loses the
// keyboard focus is released then, since its real release will go to another
// window. Pure values; the game loop feeds them from the toolkit's callbacks.

#include <vector>

#include "platform/picture/WindowEvent.hpp"

// A key press or release to pass on, as the toolkit would have reported it.
struct KeyChange {
    Key key;
    KeyState state;
    friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

struct HeldKeys {
    // Pressed and not yet released, in the order of their first press. One
    // entry per physical key: a letter's key is held once, whichever of its
    // characters (see sameKey) it was pressed as.
    std::vector<Key> down;
    // Released at a focus loss while still down; each swallows its key's
    // next release, unless the key is pressed again first.
    std::vector<Key> releasedEarly;
    friend bool operator==(const HeldKeys&, const HeldKeys&) = default;
};

struct HeldKeysUpdate {
    HeldKeys held;
    std::vector<KeyChange> toDeliver;
};

// True when both come from one physical key. The toolkit reports a letter's
// key as the character of the modifiers held at that moment, so 'w', 'W'
// (Shift, Caps Lock) and '\x17' (Ctrl) are one key, and a release may carry
// another of them than its press did. Other keys are only themselves.
[[nodiscard]] bool sameKey(const Key& a, const Key& b);

// A press is always delivered as it came, key auto-repeat included; a
// repeated press of a held key leaves it held once.
[[nodiscard]] HeldKeysUpdate pressKey(HeldKeys held, Key key);

// A release of a held key releases what that key's press pressed (the
// character of the press, not of the release). A release of a key released
// early at a focus loss is swallowed. A release of a key that is not held at
// all (it went down while another window had the focus) is delivered as it
// came.
[[nodiscard]] HeldKeysUpdate releaseKey(HeldKeys held, Key key);

// Releases every held key, in the order they were pressed.
[[nodiscard]] HeldKeysUpdate loseFocus(HeldKeys held);
