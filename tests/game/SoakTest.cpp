// A long run of random input through the real game network and the real
// play-loop adapter: window events of every kind mixed with steps, from a
// fixed seed, with the game's invariants checked after every firing and the
// live heap compared between the end of a warm-up and the end of the run.
//
// The run has 1 000 000 firings, or 100 000 in a build with AddressSanitizer,
// where each firing costs many times more; HARROWMERE_SOAK_FIRINGS overrides
// both.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>

#include "bench/BenchGame.hpp"
#include "core/Levels.hpp"
#include "core/Rules.hpp"
#include "screens/Sprites.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

#ifdef SOAK_UNDER_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr std::uint64_t seed = 20261221;

std::int64_t firingCount() {
    if (const char* count = std::getenv("HARROWMERE_SOAK_FIRINGS")) return std::stoll(count);
#ifdef SOAK_UNDER_ASAN
    return 100'000;
#else
    return 1'000'000;
#endif
}

// Bytes allocated and not yet freed.
std::size_t liveHeapBytes() {
#ifdef SOAK_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// One firing's input: a step, or a window event. Escape presses are left out
// (the adapter ends the process on them); everything else the window can
// deliver is in: the game's direction keys pressed and released in any order
// (auto-repeated presses and releases without a press included), other
// characters, special keys and mouse buttons, motion and resizes.
class RandomInput {
public:
    explicit RandomInput(std::uint64_t s) : random_(s) {}

    std::optional<WindowEvent> next() {
        const int kind = pick(100);
        if (kind < 40) return std::nullopt;
        if (kind < 80) return directionKey();
        if (kind < 90) return otherKey();
        if (kind < 97) return MotionEvent{position()};
        return ResizeEvent{pick(2000), pick(2000)};
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    Point position() { return {static_cast<float>(pick(1400) - 700), static_cast<float>(pick(1000) - 500)}; }
    Modifiers modifiers() { return {pick(8) == 0, pick(8) == 0, pick(8) == 0}; }
    WindowEvent key(Key k, KeyState state) { return KeyEvent{k, state, modifiers(), position()}; }

    // Mostly a press of a key not held or the release of one held, so that
    // the figure walks; now and then a repeated press or a lone release, as
    // auto-repeat and a focus change deliver them. Each key's presses minus
    // its releases stay between -1 and 2, as a keyboard keeps them.
    WindowEvent directionKey() {
        static const std::vector<Key> keys = {CharKey{'w'},   CharKey{'a'},     CharKey{'s'},     CharKey{'d'},
                                              CharKey{'h'},   CharKey{'j'},     CharKey{'k'},     CharKey{'l'},
                                              SpecialKey::Up, SpecialKey::Down, SpecialKey::Left, SpecialKey::Right};
        const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(keys.size())));
        bool press = held_[i] <= 0;
        if (pick(20) == 0 && held_[i] + (press ? -1 : 1) >= -1 && held_[i] + (press ? -1 : 1) <= 2) press = !press;
        held_[i] += press ? 1 : -1;
        return key(keys[i], press ? KeyState::Down : KeyState::Up);
    }

    WindowEvent otherKey() {
        const KeyState state = pick(2) == 0 ? KeyState::Down : KeyState::Up;
        switch (pick(3)) {
            case 0: {
                // The direction keys come from directionKey, which keeps their
                // presses and releases in balance.
                char c = 'w';
                while (std::string_view("wasdhjkl").find(c) != std::string_view::npos) {
                    c = static_cast<char>(pick(256) - 128);
                }
                return key(CharKey{c}, state);
            }
            case 1: {
                auto special = SpecialKey::Up;
                while (special == SpecialKey::Up || special == SpecialKey::Down || special == SpecialKey::Left ||
                       special == SpecialKey::Right) {
                    special = static_cast<SpecialKey>(pick(static_cast<int>(SpecialKey::Other) + 1));
                }
                return key(special, special == SpecialKey::Escape ? KeyState::Up : state);
            }
            default: return key(static_cast<MouseButton>(pick(static_cast<int>(MouseButton::Other) + 1)), state);
        }
    }

    std::mt19937_64 random_;
    std::vector<int> held_ = std::vector<int>(12, 0);
};

// Whether the figure may stand on the tile: one that can be entered without a
// key and that entering leaves as it is (a key is taken and a door unlocked in
// the firing that enters them).
bool canStandOn(Tile tile) {
    return inventoryChangesForEntering({}, tile).has_value() && tileAfterEntering(tile) == tile;
}

// A raise or lowering from the firing that changes the level until the one in
// which the change takes effect under the level card (1.5 s later), when the
// undo stack gains or loses its record.
struct PendingChange {
    std::int64_t fromLevel;
    std::int64_t steps;
};
constexpr std::int64_t pendingStepLimit = 120;

struct Tally {
    std::int64_t moves = 0;
    std::int64_t movesWhilePending = 0;
    std::int64_t levelChanges = 0;
    std::int64_t highestLevel = 0;
};

}  // namespace

TEST(Soak, RandomInputKeepsTheGameWhole) {
    BenchGame game(loadSprites(benchImageDirectory()));
    RandomInput input(seed);
    const std::int64_t firings = firingCount();
    const std::int64_t warmUp = firings / 10;
    std::size_t heapAfterWarmUp = 0;

    GameState before = game.game();
    std::optional<PendingChange> pending;
    Tally tally;

    for (std::int64_t n = 0; n < firings; ++n) {
        const std::optional<WindowEvent> event = input.next();
        try {
            if (event) {
                game.fire(*event);
            } else {
                game.step();
            }
        } catch (const std::exception& e) {
            FAIL() << "firing " << n << " threw: " << e.what();
        }

        const GameState now = game.game();
        const std::int64_t level = now.gLevelNumber;
        const auto records = static_cast<std::int64_t>(now.gAccumulatedChanges.size());
        ASSERT_GE(level, 0) << "firing " << n;
        ASSERT_LE(level, levelCount()) << "firing " << n;

        const std::optional<Tile> standing = lookupCell(now.gStage, now.gPlayerTilePos);
        ASSERT_TRUE(standing.has_value())
            << "firing " << n << ": the figure left the stage at " << toText(now.gPlayerTilePos, 0);
        ASSERT_TRUE(canStandOn(*standing)) << "firing " << n << ": the figure stands on " << toText(*standing, 0)
                                           << " at " << toText(now.gPlayerTilePos, 0);

        const bool moved = now.gPlayerTilePos != before.gPlayerTilePos;
        if (level != before.gLevelNumber) {
            ASSERT_FALSE(pending.has_value()) << "firing " << n << ": a level change while one is pending";
            ASSERT_EQ(records, before.gLevelNumber) << "firing " << n << ": the undo stack changed with the level";
            pending = PendingChange{before.gLevelNumber, 0};
            ++tally.levelChanges;
        } else if (pending && records == level) {
            pending.reset();  // the change took effect in this firing
        } else if (pending) {
            ASSERT_EQ(records, pending->fromLevel) << "firing " << n << ": the undo stack changed before the change";
            if (!event) ++pending->steps;
            ASSERT_LE(pending->steps, pendingStepLimit) << "firing " << n << ": the level change never took effect";
            if (moved) ++tally.movesWhilePending;
        } else {
            ASSERT_EQ(records, level) << "firing " << n << ": the undo stack does not match the level";
        }

        if (moved) ++tally.moves;
        if (level > tally.highestLevel) tally.highestLevel = level;
        before = now;
        if (n + 1 == warmUp) heapAfterWarmUp = liveHeapBytes();
    }

    // The network's nodes are all built before the first firing, and nothing
    // the game holds grows with play; a per-firing leak of even a few bytes
    // would show here many times over.
    const std::size_t heapAtEnd = liveHeapBytes();
    constexpr std::size_t margin = 1u << 20u;
    EXPECT_LE(heapAtEnd, heapAfterWarmUp + margin)
        << "live heap grew from " << heapAfterWarmUp << " to " << heapAtEnd << " bytes";

    std::ostringstream summary;
    summary << firings << " firings: " << tally.moves << " moves (" << tally.movesWhilePending
            << " while a level change was pending), " << tally.levelChanges << " level changes, highest level "
            << tally.highestLevel << "; live heap " << heapAfterWarmUp << " -> " << heapAtEnd << " bytes";
    RecordProperty("summary", summary.str());
    std::cout << summary.str() << "\n";
    // A run that never moves or never changes the level proves little.
    EXPECT_GT(tally.moves, 0);
    EXPECT_GT(tally.levelChanges, 0);
}
