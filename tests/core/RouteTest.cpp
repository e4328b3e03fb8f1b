#include "tests/core/RouteSearch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

bool onOuterRing(IV p) { return p.vx == 0 || p.vx == 12 || p.vy == 0 || p.vy == 10; }

std::int64_t manhattanLength(IV v) { return std::llabs(v.vx) + std::llabs(v.vy); }

}  // namespace

TEST(Route, ThroughAllLevelsToTheOuterRing) {
    const std::vector<IV> route = findRouteToEnding();
    const std::vector<RouteStep> played = replayRoute(route);
    ASSERT_FALSE(played.empty());

    std::int64_t level = 0;
    std::int64_t highest = 0;
    std::int64_t lowerings = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(manhattanLength(route[i]), 1) << "step " << i;
        const RouteStep& step = played[i];
        EXPECT_EQ(step.effect == RouteEffect::Ending, i + 1 == played.size()) << "step " << i;
        switch (step.effect) {
            case RouteEffect::Raise: EXPECT_EQ(step.after.gLevelNumber, level + 1); break;
            case RouteEffect::Lower:
                EXPECT_EQ(step.after.gLevelNumber, level - 1);
                ++lowerings;
                break;
            default: EXPECT_EQ(step.after.gLevelNumber, level);
        }
        level = step.after.gLevelNumber;
        highest = std::max(highest, level);
        // The undo stack holds one record per level reached.
        EXPECT_EQ(static_cast<std::int64_t>(step.after.gAccumulatedChanges.size()), level) << "step " << i;
    }
    EXPECT_EQ(highest, levelCount());
    EXPECT_EQ(played.back().after.gLevelNumber, levelCount());
    EXPECT_TRUE(onOuterRing(played.back().after.gPlayerTilePos)) << toText(played.back().after.gPlayerTilePos);
    // The level table needs keys from levels that only a lowering lets the
    // player collect again; the route shows the undo is part of the puzzle.
    EXPECT_GT(lowerings, 0);
}

// The replay model raises and lowers as the game does: the record holds the
// tiles from just before the raise, and a lowering takes back the keys of the
// undone level that are still held.
TEST(Route, RaiseAndLowerWithUndo) {
    const IV r = rightV<>, d = downV<>, l = leftV<>, u = upV<>;
    const std::vector<IV> toGoal = {r, r, r, d, d, d, d, r};  // V 4 7 to the goal V 8 3
    const std::vector<RouteStep> first = replayRoute(toGoal);
    EXPECT_EQ(first.back().effect, RouteEffect::Raise);
    const GameState& levelOne = first.back().after;
    EXPECT_EQ(levelOne.gLevelNumber, 1);
    EXPECT_EQ(levelOne.gPlayerTilePos, startTile);
    EXPECT_EQ(levelOne.gAccumulatedChanges, (std::vector<std::vector<CellChange>>{{{IV(6, 4), Tile::floor()}}}));
    EXPECT_EQ(levelOne.gStage.at(IV(6, 4)), Tile::wall());

    std::vector<IV> steps;
    for (int level = 0; level < 3; ++level) steps.insert(steps.end(), toGoal.begin(), toGoal.end());
    steps.insert(steps.end(), {r, r, d});  // onto the key of level 3 at V 6 6
    const GameState withKey = replayRoute(steps).back().after;
    EXPECT_EQ(withKey.gLevelNumber, 3);
    EXPECT_EQ(withKey.gInventory, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(withKey.gStage.at(IV(6, 6)), Tile::floor());

    steps.insert(steps.end(), {u, l, l});  // back onto the start square
    const RouteStep lowered = replayRoute(steps).back();
    EXPECT_EQ(lowered.effect, RouteEffect::Lower);
    EXPECT_EQ(lowered.after.gLevelNumber, 2);
    EXPECT_EQ(lowered.after.gPlayerTilePos, goalTile);
    EXPECT_TRUE(lowered.after.gInventory.empty());
    EXPECT_EQ(lowered.after.gStage.at(IV(6, 6)), Tile::floor());
    EXPECT_EQ(lowered.after.gAccumulatedChanges.size(), 2u);

    // The start square at level 0 brings back the title and changes no level.
    const std::optional<RouteStep> title = playRouteStep(replayRoute({r}).back().after, l);
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->effect, RouteEffect::Title);
    EXPECT_EQ(title->after.gLevelNumber, 0);
}
