// The whole game through the real network: the shortest route through all 13
// levels, with the lowerings it needs, played as key presses and releases with
// simulation steps between them, on to the ending.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/Levels.hpp"
#include "game/GameNetwork.hpp"
#include "screens/Ending.hpp"
#include "tests/core/RouteSearch.hpp"
#include "tests/game/GameDriver.hpp"

// Letters and arrows by turns, so that both halves of the key table play.
static Key keyFor(IV step, std::size_t n) {
    const bool arrow = n % 2 == 0;
    if (step == upV<>) return arrow ? Key{SpecialKey::Up} : Key{CharKey{'w'}};
    if (step == downV<>) return arrow ? Key{SpecialKey::Down} : Key{CharKey{'j'}};
    if (step == leftV<>) return arrow ? Key{SpecialKey::Left} : Key{CharKey{'a'}};
    return arrow ? Key{SpecialKey::Right} : Key{CharKey{'l'}};
}

// Everything but the player's graphics, which the model leaves at rest.
static void expectSameGame(const GameState& actual, const GameState& expected, std::size_t n) {
    EXPECT_EQ(actual.gLevelNumber, expected.gLevelNumber) << "after step " << n;
    EXPECT_EQ(actual.gStage, expected.gStage) << "after step " << n;
    EXPECT_EQ(actual.gInventory, expected.gInventory) << "after step " << n;
    EXPECT_EQ(actual.gPlayerTilePos, expected.gPlayerTilePos) << "after step " << n;
    EXPECT_EQ(actual.gAccumulatedChanges, expected.gAccumulatedChanges) << "after step " << n;
    EXPECT_TRUE(actual.gDebugMessages.empty()) << "after step " << n;
}

TEST(Playthrough, ShortestRouteReachesTheEnding) {
    const std::vector<IV> route = findRouteToEnding();
    const std::vector<RouteStep> expected = replayRoute(route);
    ASSERT_EQ(expected.back().effect, RouteEffect::Ending);

    GameDriver g;
    std::size_t levelChanges = 0;
    for (std::size_t n = 0; n < route.size(); ++n) {
        const GameState before = g.game();
        const RouteStep& want = expected[n];
        const Key key = keyFor(route[n], n);
        g.press(key);
        if (want.effect == RouteEffect::Raise || want.effect == RouteEffect::Lower) {
            // The number changes at once; the room, the keys and the undo
            // stack wait for the level card.
            ++levelChanges;
            EXPECT_EQ(g.game().gLevelNumber, want.after.gLevelNumber) << "at step " << n;
            EXPECT_EQ(g.game().gInventory, before.gInventory) << "at step " << n;
            EXPECT_EQ(g.game().gAccumulatedChanges, before.gAccumulatedChanges) << "at step " << n;
            EXPECT_EQ(g.layer(3), blank()) << "at step " << n;
        }
        g.release(key);
        if (want.effect == RouteEffect::Ending) break;
        if (want.effect == RouteEffect::Walk) {
            ASSERT_GT(g.stepUntil([&] { return g.inputFree(); }, 60), 0) << "at step " << n;
        } else {
            g.settleLevelChange();
            ASSERT_TRUE(g.inputFree()) << "at step " << n;
            EXPECT_EQ(g.game().gPlayerGraphics, routeGraphicsAt(want.after.gPlayerTilePos)) << "at step " << n;
        }
        expectSameGame(g.game(), want.after, n);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(levelChanges, 23u);

    // The ending starts at the step onto the outer ring at level 13 and blocks
    // every later step; the play screen goes on beneath it.
    const GameState last = g.game();
    EXPECT_EQ(last.gLevelNumber, levelCount());
    EXPECT_EQ(last.gPlayerTilePos, expected.back().after.gPlayerTilePos);
    EXPECT_EQ(g.layer(3), endingFrame(0.0f));
    EXPECT_FALSE(g.inputFree());
    for (const Key& k : {Key{SpecialKey::Left}, Key{CharKey{'w'}}, Key{SpecialKey::Down}, Key{CharKey{'d'}}}) {
        g.step(30);
        g.tap(k);
    }
    g.press(SpecialKey::Left);
    g.step(30 * 60);
    const GameState end = g.game();
    EXPECT_EQ(end.gLevelNumber, last.gLevelNumber);
    EXPECT_EQ(end.gStage, last.gStage);
    EXPECT_EQ(end.gInventory, last.gInventory);
    EXPECT_EQ(end.gPlayerTilePos, last.gPlayerTilePos);
    EXPECT_EQ(end.gAccumulatedChanges, last.gAccumulatedChanges);
    EXPECT_FALSE(g.inputFree());
    EXPECT_EQ(g.layer(3), endingFrame(25.0f));
}
