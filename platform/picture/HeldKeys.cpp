/*
 * Turns raw presses and releases into consistent ones: each function takes the held keys by value
 * and returns the next state together with the changes to deliver. A focus loss moves keys from
 * down to releasedEarly, and a key leaves that list at its next release or press. Callers must
 * store the returned state, or the next event is judged against a stale one.
 */
#include "platform/picture/HeldKeys.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace {

// The lower-case letter whose key gives c, if any.
std::optional<char> letterOf(char c) {
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    // Control codes count from Ctrl+A as 1, so 23 gives 22 + 'a', which is 'w'.
    if (c >= 1 && c <= 26) return static_cast<char>(c - 1 + 'a');
    return std::nullopt;
}

// The first entry of keys that comes from key's physical key, preferring an
// exact match.
std::vector<Key>::const_iterator findKey(const std::vector<Key>& keys, const Key& key) {
    const auto exact = std::find(keys.begin(), keys.end(), key);
    if (exact != keys.end()) return exact;
    return std::find_if(keys.begin(), keys.end(), [&key](const Key& k) { return sameKey(k, key); });
}

}  // namespace

bool sameKey(const Key& a, const Key& b) {
    const auto* ca = std::get_if<CharKey>(&a);
    const auto* cb = std::get_if<CharKey>(&b);
    if (ca != nullptr && cb != nullptr) {
        const std::optional<char> la = letterOf(ca->c);
        // Without the test of la, '1' and '2' would both give nullopt and pass as one key.
        if (la && la == letterOf(cb->c)) return true;
    }
    return a == b;
}

HeldKeysUpdate pressKey(HeldKeys held, Key key) {
    // An entry left here would outlive this press and swallow some later release.
    std::erase_if(held.releasedEarly, [&key](const Key& k) { return sameKey(k, key); });
    if (findKey(held.down, key) == held.down.end()) held.down.push_back(key);
    return {std::move(held), {{key, KeyState::Down}}};
}

HeldKeysUpdate releaseKey(HeldKeys held, Key key) {
    if (const auto pressed = findKey(held.down, key); pressed != held.down.end()) {
        // Copied first, because erase invalidates pressed.
        const Key ended = *pressed;
        held.down.erase(pressed);
        return {std::move(held), {{ended, KeyState::Up}}};
    }
    if (const auto early = findKey(held.releasedEarly, key); early != held.releasedEarly.end()) {
        held.releasedEarly.erase(early);
        return {std::move(held), {}};
    }
    return {std::move(held), {{key, KeyState::Up}}};
}

HeldKeysUpdate loseFocus(HeldKeys held) {
    std::vector<KeyChange> releases;
    for (const Key& key : held.down) {
        releases.push_back({key, KeyState::Up});
        held.releasedEarly.push_back(key);
    }
    held.down.clear();
    return {std::move(held), std::move(releases)};
}
