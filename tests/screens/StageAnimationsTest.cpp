/*
 * Checks the player and stage animations as plain functions of time: the tests build an animation,
 * sample its frames at chosen seconds, and compare the block on input, the duration, the schedule
 * and the final frame. No clock or network runs, so one sample does not affect another. The stage
 * tests share a fixture that works out the changed stage apart from the animation, and they
 * compare storage addresses to see that frames share their cells.
 */
#include "screens/StageAnimations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Levels.hpp"
#include "core/Rules.hpp"

namespace {

// NaN compares false with every number, so a test such as t < duration fails for it. The cases
// below expect such a time to give the resting frame with input free.
const float nan = std::numeric_limits<float>::quiet_NaN();

PlayerGraphics sample(const InputBlockingAnimation<PlayerGraphics>& a, float t) {
    return a.ibaAnimation.animationFunction(t);
}

TEST(StageAnimations, WalkGoesStraightAndVisibleForAQuarterSecond) {
    const auto walk = playerWalk(FV{4.0f, 7.0f}, FV{5.0f, 7.0f});
    struct Case {
        float t;
        FV position;
        bool blocked;
    };
    // The third position is 4 + 0.2499 / 0.25, about 4.9996, written as a float expression because
    // EXPECT_EQ allows no tolerance. At exactly 0.25 the player stands on the target and input is
    // already free.
    const std::vector<Case> cases = {
        {0.0f, FV{4.0f, 7.0f}, true},
        {0.125f, FV{4.5f, 7.0f}, true},
        {0.2499f, FV{4.0f + 0.2499f / 0.25f, 7.0f}, true},
        {0.25f, FV{5.0f, 7.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(sample(walk, c.t), (PlayerGraphics{true, c.position}));
        EXPECT_EQ(isBlockingAt(walk, c.t), c.blocked);
    }
    EXPECT_EQ(ibaDuration(walk), 0.25f);
    EXPECT_EQ(walk.ibaSchedule, (Schedule{{true, 0.25f}}));
    EXPECT_EQ(finalFrame(walk), (PlayerGraphics{true, FV{5.0f, 7.0f}}));
}

TEST(StageAnimations, BlinkWalkBlinksWhileItGlidesThenStandsOnTheTarget) {
    const auto glide = playerBlinkWalk(FV{8.0f, 3.0f}, FV{4.0f, 7.0f});
    struct Case {
        float t;
        bool visible;
    };
    // 0.1 and 0.2 follow the pattern; at 0.4 the single-precision rounding
    // of the blink shows the figure in what would be a hidden tenth.
    const std::vector<Case> cases = {
        {0.0f, false}, {0.05f, false}, {0.1f, true},  {0.15f, true},  {0.2f, false}, {0.25f, false}, {0.35f, true},
        {0.4f, true},  {0.45f, false}, {0.55f, true}, {0.65f, false}, {0.75f, true}, {0.85f, false}, {0.95f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(sample(glide, c.t).gPlayerVisible, c.visible);
        EXPECT_TRUE(isBlockingAt(glide, c.t));
    }
    // Halfway from (8, 3) to (4, 7) is (6, 5). Only the position is compared, since 0.5 lies on
    // the border between two tenths of the blink.
    EXPECT_EQ(sample(glide, 0.5f).gPlayerScreenPos, (FV{6.0f, 5.0f}));
    for (const float t : {1.0f, 1.5f, 30.0f, nan}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(sample(glide, t), (PlayerGraphics{true, FV{4.0f, 7.0f}}));
        EXPECT_FALSE(isBlockingAt(glide, t));
    }
    EXPECT_EQ(ibaDuration(glide), 1.0f);
    // The trailing stretch of no length adds nothing to the duration (1 + 0 = 1); input is free
    // from 1.0 on.
    EXPECT_EQ(glide.ibaSchedule, (Schedule{{true, 1.0f}, {false, 0.0f}}));
    EXPECT_EQ(finalFrame(glide), (PlayerGraphics{true, FV{4.0f, 7.0f}}));
}

TEST(StageAnimations, SharedBlinksStartHiddenAndOldRespectively) {
    EXPECT_FALSE(playerBlink().animationFunction(0.05f));
    EXPECT_TRUE(playerBlink().animationFunction(0.15f));
    // The blink has no end of its own, so a limit such as the one second of the glide has to come
    // from elsewhere.
    EXPECT_TRUE(std::isinf(playerBlink().animationDuration));
    EXPECT_FALSE(stageFlicker().animationFunction(0.05f));  // the new stage first
    EXPECT_TRUE(stageFlicker().animationFunction(0.15f));
    EXPECT_TRUE(std::isinf(stageFlicker().animationDuration));
}

class StageChange : public ::testing::Test {
protected:
    const Stage before = initialStage();
    const std::vector<CellChange> changes = {CellChange{IV{6, 4}, Tile::wall()},
                                             CellChange{IV{6, 3}, Tile::lockedDoor()}};
    // Members are initialised in the order of their declaration, so this one must stay below the
    // two it reads.
    const Stage after = applyTileChanges(changes, before);
};

TEST_F(StageChange, FlickersBetweenTheStagesThenKeepsTheNewOne) {
    const auto change = stageChangeAnimation(before, changes);
    struct Case {
        float t;
        bool showsOld;
        bool blocked;
    };
    // The stages alternate every 0.1 seconds. At 0.72 the old stage is showing for the eighth
    // tenth; the end at 0.75 cuts that tenth short, and the new stage stays.
    const std::vector<Case> cases = {
        {0.0f, false, true}, {0.05f, false, true},  {0.15f, true, true},  {0.25f, false, true},
        {0.35f, true, true}, {0.45f, false, true},  {0.55f, true, true},  {0.65f, false, true},
        {0.72f, true, true}, {0.75f, false, false}, {2.0f, false, false}, {nan, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(change.ibaAnimation.animationFunction(c.t), c.showsOld ? before : after);
        EXPECT_EQ(isBlockingAt(change, c.t), c.blocked);
    }
    EXPECT_EQ(ibaDuration(change), 0.75f);
    EXPECT_EQ(change.ibaSchedule, (Schedule{{true, 0.75f}}));
    EXPECT_EQ(finalFrame(change), after);
    EXPECT_EQ(before, initialStage());  // the given stage keeps its tiles
}

TEST_F(StageChange, EachFrameShowsOneOfTwoExistingStages) {
    // The frames share the cells of the stage they show: the changed stage is
    // built once for the whole animation, not per frame.
    const auto change = stageChangeAnimation(before, changes);
    // Addresses are compared because comparing the stages themselves would also succeed for equal
    // copies. The pointers are not read through.
    const auto cellsAt = [&change](float t) { return &change.ibaAnimation.animationFunction(t).storage(); };
    EXPECT_EQ(cellsAt(0.05f), cellsAt(0.25f));
    EXPECT_EQ(cellsAt(0.05f), &finalFrame(change).storage());
    EXPECT_EQ(cellsAt(0.15f), &before.storage());
    const auto instant = instantStageChange(before, CellChange{IV{6, 5}, Tile::key(2)});
    EXPECT_EQ(&instant.ibaAnimation.animationFunction(0.0f).storage(),
              &instant.ibaAnimation.animationFunction(1.0f).storage());
}

TEST_F(StageChange, NoChangesStillBlockForTheFlicker) {
    // Without changes both stages are equal and the flicker cannot be seen, but the block still
    // lasts the full 0.75 seconds.
    const auto change = stageChangeAnimation(before, {});
    for (const float t : {0.0f, 0.15f, 0.5f, 0.75f}) {
        EXPECT_EQ(change.ibaAnimation.animationFunction(t), before);
    }
    EXPECT_TRUE(isBlockingAt(change, 0.7f));
    EXPECT_FALSE(isBlockingAt(change, 0.75f));
}

TEST_F(StageChange, InstantChangeShowsTheChangedStageAtOnceAndNeverBlocks) {
    const auto change = instantStageChange(before, CellChange{IV{6, 5}, Tile::key(2)});
    const Stage keyed = replaceCell(CellChange{IV{6, 5}, Tile::key(2)}, before);
    for (const float t : {0.0f, 0.1f, 5.0f, nan}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(change.ibaAnimation.animationFunction(t), keyed);
        EXPECT_FALSE(isBlockingAt(change, t));
    }
    EXPECT_EQ(ibaDuration(change), 0.0f);
    // A single stretch of no length that does not block: input is free even at time 0.
    EXPECT_EQ(change.ibaSchedule, (Schedule{{false, 0.0f}}));
    EXPECT_EQ(finalFrame(change), keyed);
    EXPECT_EQ(before, initialStage());
}

}  // namespace
