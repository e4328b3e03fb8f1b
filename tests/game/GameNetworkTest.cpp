/*
 * Plays the whole game network through GameDriver, with key events and fixed time steps, and
 * checks the resulting game state and picture layers. A key press acts at once, while walks, cards
 * and placements take steps and block input until they end. A level change therefore has two
 * moments: the number changes on entering the square, and the tiles, keys and player position
 * follow when the card lets go. Tests must let one change settle before walking on, since keys
 * tapped meanwhile are dropped.
 */
#include "game/GameNetwork.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Levels.hpp"
#include "core/Rules.hpp"
#include "screens/Ending.hpp"
#include "screens/TitleScreen.hpp"
#include "tests/core/RouteSearch.hpp"
#include "tests/game/GameDriver.hpp"

static const Key up = SpecialKey::Up;
static const Key down = SpecialKey::Down;
static const Key left = SpecialKey::Left;
static const Key right = SpecialKey::Right;

// Level 0 with no keys, no undo records and no messages. Comparing against the whole state catches
// a stray change in any field.
static GameState startState() { return GameState{0, initialStage(), {}, startTile, initialPlayerGraphics, {}, {}}; }

// A number of steps that lasts about `seconds`. A blocker lets go at the step
// after the one that took its local time past the end, and the rounding of the
// elapsed time can add one more: up to two steps late, never early by more
// than one.
static void expectStepsLast(std::int64_t steps, float seconds) {
    // For 0.25 s, which is 15 steps, the bounds are 13.5 and 17.5, so 14 to 17 steps pass. A
    // result of -1 from stepUntil fails the lower bound.
    const float lasted = static_cast<float>(steps) * stepLength;
    EXPECT_GE(lasted, seconds - 1.5f * stepLength) << steps << " steps";
    EXPECT_LE(lasted, seconds + 2.5f * stepLength) << steps << " steps";
}

static Tile tileAt(const GameDriver& g, IV p) { return g.game().gStage.at(p); }

// From the start square to the goal square while V 6 3 may hold a door: along
// the top row, down the right column, then right onto the goal.
static void walkStartToGoal(GameDriver& g) {
    // From V 4 7 to V 7 7, down to V 7 3, then onto V 8 3. The last move is a tap so that the
    // caller gets control back at the very start of the level change and decides how long to wait.
    for (const Key& k : {right, right, right, down, down, down, down}) g.walk(k);
    g.tap(right);
}

// From the goal square back onto the start square through the left column.
static void walkGoalToStart(GameDriver& g) {
    // This way runs through V 6 3, so it needs that square to be open, then climbs from V 5 3 to V
    // 5 7.
    for (const Key& k : {left, left, left, up, up, up, up}) g.walk(k);
    g.tap(left);
}

TEST(GameNetwork, SmallFunctions) {
    EXPECT_EQ(vToFloat(IV(4, -7)), FV(4.0f, -7.0f));
    const Move move{Tile::unlockedDoor(), IV(6, 3), FV(6.0f, 3.0f), {InventoryChange::consumeKey(0)}};
    EXPECT_EQ(moveCellChange(move), (CellChange{IV(6, 3), Tile::unlockedDoor()}));
    // The last level is 13: at 12 one more raise is possible, at 13 none.
    EXPECT_TRUE(belowLevelCount(12));
    EXPECT_FALSE(belowLevelCount(13));
    EXPECT_TRUE(isPositive(1));
    EXPECT_FALSE(isPositive(0));
    EXPECT_TRUE(isLevelZero(0));
    EXPECT_FALSE(isLevelZero(1));
    EXPECT_TRUE(isLastLevel(13));
    EXPECT_FALSE(isLastLevel(12));
    EXPECT_TRUE(isGoalTile(Tile::goal()));
    EXPECT_FALSE(isGoalTile(Tile::start()));
    EXPECT_TRUE(isStartTile(Tile::start()));
    EXPECT_FALSE(isStartTile(Tile::floor()));
}

TEST(GameNetwork, LevelChangesAndTheirRecords) {
    // The argument is the level being left, so 0 gives the change that leads to level 1 and 12 the
    // one that leads to 13.
    EXPECT_EQ(levelUpChange(0), (LevelChange{true, {{IV(6, 4), Tile::wall()}}}));
    EXPECT_EQ(levelUpChange(12), (LevelChange{true, {{IV(8, 3), Tile::floor()}, {IV(9, 3), Tile::empty()}}}));
    // The newest record is at the front, and that is the one a lowering plays back.
    const UndoStack stack{{{IV(6, 4), Tile::floor()}}, {{IV(1, 1), Tile::wall()}}};
    EXPECT_EQ(levelDownChange(stack), (LevelChange{false, {{IV(6, 4), Tile::floor()}}}));

    // The record holds the stage's present tiles, not the change's own.
    const Stage stage = replaceCell({IV(5, 3), Tile::unlockedDoor()}, initialStage());
    const LevelChange seventh = levelUpChange(6);
    const UndoStack pushed = recordChange(stage, seventh, stack);
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[0], (std::vector<CellChange>{
                             {IV(6, 7), Tile::floor()}, {IV(5, 3), Tile::unlockedDoor()}, {IV(6, 3), Tile::floor()}}));
    EXPECT_EQ(pushed[1], stack[0]);
    // A lowering drops the front record and adds none, so the stack shrinks from two to one.
    EXPECT_EQ(recordChange(stage, LevelChange{false, stack[0]}, stack), UndoStack{stack[1]});
}

TEST(GameNetwork, KeyRemovalsAndMessages) {
    // The argument is the level being undone. Levels without keys to take back give an empty list.
    EXPECT_EQ(levelKeyRemovals(3), std::vector<InventoryChange>{InventoryChange::consumeKey(0)});
    EXPECT_EQ(levelKeyRemovals(9), std::vector<InventoryChange>{InventoryChange::consumeKey(1)});
    EXPECT_EQ(levelKeyRemovals(1), std::vector<InventoryChange>{});
    EXPECT_EQ(levelKeyRemovals(13), std::vector<InventoryChange>{});

    std::vector<std::string> lines;
    // Messages 0 to 11 go in, each at the front. The limit of ten pushes out 0 and 1, which leaves
    // 2 as the oldest.
    for (int i = 0; i < 12; ++i) lines = keepRecentMessages(std::to_string(i), lines);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "11");
    EXPECT_EQ(lines.back(), "2");
}

TEST(GameNetwork, StartsAtTheStartSquareUnderTheTitle) {
    GameDriver g;
    EXPECT_EQ(g.game(), startState());
    EXPECT_TRUE(g.inputFree());
    ASSERT_EQ(g.layerCount(), 4u);
    EXPECT_EQ(g.layer(1), steadyTitleFrame(0.0f));
    EXPECT_EQ(g.layer(2), blank());
    EXPECT_EQ(g.layer(3), blank());
}

TEST(GameNetwork, FirstDirectionKeyDismissesTheTitleAndSteps) {
    GameDriver g;
    g.press(CharKey{'d'});
    EXPECT_EQ(g.game().gPlayerTilePos, IV(5, 7));
    // No step has run since the press, so the animation is still at its local time zero.
    EXPECT_EQ(g.layer(1), titleDisappearAnimation().ibaAnimation.animationFunction(0.0f));
    EXPECT_FALSE(g.inputFree());
}

TEST(GameNetwork, RefusedStepsChangeNothing) {
    GameDriver g;
    // From V 4 7 only the way right is open, so these six keys try the other three directions. A
    // refused step must not start a walk, or the block would swallow the next key.
    for (const Key& k : {Key{CharKey{'w'}}, Key{CharKey{'s'}}, Key{CharKey{'a'}}, up, down, left}) {
        g.press(k);
        EXPECT_EQ(g.game(), startState());
        EXPECT_TRUE(g.inputFree());
        g.release(k);
    }
    // No walk was started, so the next key acts at once.
    g.press(CharKey{'l'});
    EXPECT_EQ(g.game().gPlayerTilePos, IV(5, 7));
}

TEST(GameNetwork, HeldRightArrowWalksOneTilePerQuarterSecondToTheWall) {
    GameDriver g;
    g.press(right);
    EXPECT_EQ(g.game().gPlayerTilePos, IV(5, 7));
    std::vector<std::int64_t> arrivals;
    std::vector<IV> tiles;
    IV last = g.game().gPlayerTilePos;
    // 120 steps are two seconds, far more than two further tiles need. The key stays down
    // throughout, so the figure stops at V 7 7 because the next tile refuses it, and input is free
    // again there.
    for (std::int64_t i = 1; i <= 120; ++i) {
        g.step();
        const IV now = g.game().gPlayerTilePos;
        if (!(now == last)) {
            arrivals.push_back(i);
            tiles.push_back(now);
            last = now;
        }
    }
    EXPECT_EQ(tiles, (std::vector<IV>{IV(6, 7), IV(7, 7)}));
    ASSERT_EQ(arrivals.size(), 2u);
    expectStepsLast(arrivals[0], 0.25f);
    expectStepsLast(arrivals[1] - arrivals[0], 0.25f);
    EXPECT_EQ(g.game().gPlayerGraphics, (PlayerGraphics{true, FV(7.0f, 7.0f)}));
    EXPECT_TRUE(g.inputFree());
}

TEST(GameNetwork, RaiseAtTheGoalTakesEffectUnderTheCard) {
    GameDriver g;
    for (const Key& k : {right, down, down, down, down, right, right}) g.walk(k);
    // Taken just before the raise, for comparison both while the card is up and during the
    // flicker.
    const Stage before = g.game().gStage;
    g.press(right);  // onto the goal square V 8 3
    g.release(right);
    // The level number rises on the press itself, while the figure is still on the goal.
    EXPECT_EQ(g.game().gLevelNumber, 1);
    EXPECT_EQ(g.game().gPlayerTilePos, goalTile);
    EXPECT_FALSE(g.inputFree());
    EXPECT_NE(g.layer(2), blank());

    // The room keeps its layout until the card stops blocking input.
    const std::int64_t untilPlacement = g.stepUntil([&] {
        const GameState s = g.game();
        EXPECT_EQ(s.gLevelNumber, 1);
        // The jump to the start tile marks the placement. It returns before the checks below,
        // because from this step on the new tiles may show and the undo record exists.
        if (s.gPlayerTilePos == startTile) return true;
        EXPECT_EQ(s.gStage, before);
        EXPECT_TRUE(s.gAccumulatedChanges.empty());
        return false;
    });
    expectStepsLast(untilPlacement, 1.5f);
    EXPECT_EQ(g.game().gAccumulatedChanges, (UndoStack{{{IV(6, 4), Tile::floor()}}}));

    // The wall flickers in while the figure glides, blinking, to the start.
    bool sawNew = false, sawHidden = false;
    // During the flicker the stage switches between old and new. The last step that shows the old
    // one is remembered, so the step after it is when the new layout stays for good. About 45
    // steps are expected for that and 60 for the end of the placement, both within the 90 run
    // here.
    std::int64_t lastOld = -1, placementEnd = -1;
    for (std::int64_t i = 1; i <= 90; ++i) {
        g.step();
        const GameState s = g.game();
        if (s.gStage == applyTileChanges(levelTable()[0].ldChanges, before)) {
            sawNew = true;
        } else {
            EXPECT_EQ(s.gStage, before);
            lastOld = i;
        }
        if (!s.gPlayerGraphics.gPlayerVisible) sawHidden = true;
        if (placementEnd < 0 && g.inputFree()) placementEnd = i;
    }
    EXPECT_TRUE(sawNew && sawHidden);
    expectStepsLast(lastOld + 1, 0.75f);
    expectStepsLast(placementEnd, 1.0f);
    const GameState after = g.game();
    EXPECT_EQ(after.gStage.at(IV(6, 4)), Tile::wall());
    EXPECT_EQ(after.gPlayerGraphics, initialPlayerGraphics);
    EXPECT_EQ(after.gAccumulatedChanges, (UndoStack{{{IV(6, 4), Tile::floor()}}}));
    EXPECT_EQ(after.gLevelNumber, 1);
    EXPECT_EQ(g.layer(3), blank());
}

TEST(GameNetwork, LoweringUndoesAndOnlyTheSecondEntryBringsTheTitleBack) {
    GameDriver g;
    walkStartToGoal(g);
    g.settleLevelChange();
    ASSERT_EQ(g.game().gLevelNumber, 1);
    // The title has faded by now. The same picture after the lowering proves that entering the
    // start square did not bring it back.
    const Picture hiddenTitle = g.layer(1);

    g.walk(right);
    g.press(left);  // onto the start square at level 1
    g.release(left);
    EXPECT_EQ(g.game().gLevelNumber, 0);
    // The number has dropped already, but the wall of level 1 stands until the card lets go.
    EXPECT_EQ(tileAt(g, IV(6, 4)), Tile::wall());
    const std::int64_t untilPlacement = g.stepUntil([&] { return g.game().gPlayerTilePos == goalTile; });
    expectStepsLast(untilPlacement, 1.5f);
    EXPECT_TRUE(g.game().gAccumulatedChanges.empty());
    g.settleLevelChange();
    EXPECT_EQ(g.game().gStage, initialStage());
    EXPECT_EQ(g.game().gLevelNumber, 0);
    EXPECT_EQ(g.layer(1), hiddenTitle);

    // Now there is no level left to undo, so the same square shows the title instead.
    walkGoalToStart(g);  // the start square again, now at level 0
    EXPECT_EQ(g.game().gLevelNumber, 0);
    EXPECT_EQ(g.layer(1), titleAppearAnimation().ibaAnimation.animationFunction(0.0f));
    EXPECT_FALSE(g.inputFree());
    // 20 steps are a third of a second, longer than a walk of a quarter second. A refusal of the
    // next key can thus come from the title alone.
    g.step(20);  // the walk has ended, the title still blocks
    g.tap(CharKey{'d'});
    EXPECT_EQ(g.game().gPlayerTilePos, startTile);
    g.step(40);
    EXPECT_TRUE(g.inputFree());
    g.press(CharKey{'d'});
    EXPECT_EQ(g.game().gPlayerTilePos, IV(5, 7));
    // The step right both moves the figure and sends the title away again, as the first key of the
    // game does.
    EXPECT_EQ(g.layer(1), titleDisappearAnimation().ibaAnimation.animationFunction(0.0f));
}

// Raises to level 3 from the start, the door of level 2 still locked.
static void raiseToLevelThree(GameDriver& g) {
    // Each raise puts the figure back on the start square, so the same walk serves three times. It
    // keeps clear of V 6 3, which matters in the third round, when the door stands there and no
    // key is held.
    walkStartToGoal(g);
    g.settleLevelChange();
    walkStartToGoal(g);
    g.settleLevelChange();
    walkStartToGoal(g);
    g.settleLevelChange();
    // A failed assertion in a helper leaves the helper but not the calling test, which then runs
    // on.
    ASSERT_EQ(g.game().gLevelNumber, 3);
    ASSERT_EQ(tileAt(g, IV(6, 6)), Tile::key(0));
}

TEST(GameNetwork, LoweringTakesBackTheKeyOfTheUndoneLevel) {
    GameDriver g;
    raiseToLevelThree(g);
    // From V 4 7 to V 6 7 and down onto the key at V 6 6.
    for (const Key& k : {right, right, down}) g.walk(k);
    EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{0});
    EXPECT_EQ(tileAt(g, IV(6, 6)), Tile::floor());

    for (const Key& k : {up, left}) g.walk(k);
    g.press(left);  // onto the start square: down to level 2
    g.release(left);
    EXPECT_EQ(g.game().gLevelNumber, 2);
    const std::int64_t untilPlacement = g.stepUntil([&] {
        if (g.game().gPlayerTilePos == goalTile) return true;
        // The key stays in hand while the card is up and goes in the same step that moves the
        // figure to the goal.
        EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{0});
        return false;
    });
    expectStepsLast(untilPlacement, 1.5f);
    EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{});
    g.settleLevelChange();
    // The record of level 3 holds Floor, the tile from before the key was placed. The undo thus
    // removes the key from the hand without putting it back on the ground.
    EXPECT_EQ(tileAt(g, IV(6, 6)), Tile::floor());
    EXPECT_EQ(g.game().gAccumulatedChanges.size(), 2u);
}

TEST(GameNetwork, KeyUsedOnADoorIsNotTakenBack) {
    GameDriver g;
    raiseToLevelThree(g);
    // Collects the key at V 6 6, then goes round by V 5 6 down to V 5 3, next to the door.
    for (const Key& k : {right, right, down, left, down, down, down}) g.walk(k);
    EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{0});
    g.walk(right);  // the locked door of level 2 at V 6 3
    EXPECT_EQ(g.game().gPlayerTilePos, IV(6, 3));
    EXPECT_EQ(tileAt(g, IV(6, 3)), Tile::unlockedDoor());
    EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{});

    for (const Key& k : {left, up, up, up, up}) g.walk(k);
    g.tap(left);
    EXPECT_EQ(g.game().gLevelNumber, 2);
    g.settleLevelChange();
    // The lowering still asks for key 0, but it was spent on the door, and consuming a key that is
    // not held changes nothing.
    EXPECT_EQ(g.game().gInventory, std::vector<std::int64_t>{});
    // The door belongs to level 2, which is still in force, so undoing level 3 leaves it unlocked.
    EXPECT_EQ(tileAt(g, IV(6, 3)), Tile::unlockedDoor());
    EXPECT_EQ(tileAt(g, IV(6, 6)), Tile::floor());
}

TEST(GameNetwork, KeysHeldWhileBlockedWalkOnWhenThePlacementEnds) {
    GameDriver g;
    for (const Key& k : {right, down, down, down, down, right, right}) g.walk(k);
    g.press(right);  // onto the goal, and held
    // Half a second in, the card still has about a second to run.
    g.step(30);
    g.tap(CharKey{'s'});  // dropped: the card blocks input
    g.step(1);
    EXPECT_EQ(g.game().gPlayerTilePos, goalTile);
    const std::int64_t untilPlacement = g.stepUntil([&] { return g.game().gPlayerTilePos == startTile; });
    ASSERT_GT(untilPlacement, 0);
    const std::int64_t untilWalk = g.stepUntil([&] { return !(g.game().gPlayerTilePos == startTile); });
    // Counted from the placement, the first walk comes after one second without a new press: the
    // held key is looked at again once the block ends.
    expectStepsLast(untilWalk, 1.0f);
    EXPECT_EQ(g.game().gPlayerTilePos, IV(5, 7));
}

// The route's steps up to and including its first raise to `level`.
static std::vector<IV> routeUpToLevel(std::int64_t level) {
    // Steps and replay results share their index, so result i belongs to route step i, and the
    // slice must end one past it. A level can be reached more than once when the route lowers in
    // between; the first time counts.
    const std::vector<IV> route = findRouteToEnding();
    const std::vector<RouteStep> played = replayRoute(route);
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (played[i].effect == RouteEffect::Raise && played[i].after.gLevelNumber == level)
            return {route.begin(), route.begin() + static_cast<std::ptrdiff_t>(i) + 1};
    }
    // An empty list means that the level was never reached, which the caller has to check.
    return {};
}

// Expects a unit step: whatever is not up, down or left is taken as right.
static Key keyFor(IV step) {
    if (step == upV<>) return up;
    if (step == downV<>) return down;
    if (step == leftV<>) return left;
    return right;
}

TEST(GameNetwork, UndoRestoresTheTilesAsTheyWereAtTheRaise) {
    const std::vector<IV> route = routeUpToLevel(7);
    ASSERT_FALSE(route.empty());
    GameDriver g;
    // The last step, the raise to level 7, is held back so that the stage can be checked just
    // before it.
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        g.walk(keyFor(route[i]));
        // walk gives up after 60 steps, and the card blocks for about 90, so the figure is still
        // on the start or goal square here and the check catches each level change. Without the
        // wait the next keys would be dropped and the route would go astray.
        if (g.game().gPlayerTilePos == startTile || g.game().gPlayerTilePos == goalTile) g.settleLevelChange();
    }
    // The door that level 2 placed has been unlocked before the raise to 7.
    ASSERT_EQ(g.game().gLevelNumber, 6);
    ASSERT_EQ(tileAt(g, IV(6, 3)), Tile::unlockedDoor());
    g.tap(keyFor(route.back()));
    g.settleLevelChange();
    ASSERT_EQ(g.game().gLevelNumber, 7);
    // Level 7 replaces the door with floor, so the undo has something to bring back.
    EXPECT_EQ(tileAt(g, IV(6, 3)), Tile::floor());

    g.walk(right);
    g.tap(left);  // onto the start square: level 7 is undone
    g.settleLevelChange();
    EXPECT_EQ(g.game().gLevelNumber, 6);
    // The door returns unlocked, as it was at the raise, not locked as level 2 had placed it.
    EXPECT_EQ(tileAt(g, IV(6, 3)), Tile::unlockedDoor());
    EXPECT_EQ(tileAt(g, IV(6, 7)), Tile::floor());
}
