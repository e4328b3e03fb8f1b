/*
 * Checks the rules for entering a tile, changing the inventory and writing to a stage, all as
 * plain function calls whose results are compared with expected values. A step is tried with
 * tryMove, which yields a Move or nothing; the Move names the new tile, the target and the
 * inventory changes. Those changes are then applied with applyInventoryChanges, and tiles are
 * written with replaceCell or applyTileChanges. The tests share no state: stages are built inside
 * each test, and writes return new ones.
 */
#include "core/Rules.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Levels.hpp"

namespace {

// The error message a failing call ends the program with.
auto failsWith(const char* message) { return testing::ThrowsMessage<std::exception>(testing::StrEq(message)); }

using Keys = std::vector<std::int64_t>;

InventoryChange receive(std::int64_t n) { return InventoryChange::receiveKey(n); }
InventoryChange consume(std::int64_t n) { return InventoryChange::consumeKey(n); }

}  // namespace

TEST(Rules, EnteringEveryKindOfTile) {
    struct Case {
        Tile tile;
        Keys keys;
        std::optional<Tile> newTile;  // absent: refused
        std::vector<InventoryChange> changes;
    };
    // Walls refuse with or without a key. A locked door with keys {2, 0} takes the front key, 2,
    // and picking up key 3 while one is already held still adds another.
    const std::vector<Case> cases = {
        {Tile::start(), {}, Tile::start(), {}},
        {Tile::goal(), {}, Tile::goal(), {}},
        {Tile::empty(), {}, Tile::empty(), {}},
        {Tile::floor(), {1}, Tile::floor(), {}},
        {Tile::wall(), {}, std::nullopt, {}},
        {Tile::wall(), {0}, std::nullopt, {}},
        {Tile::xWall(), {}, std::nullopt, {}},
        {Tile::xWall(), {0}, std::nullopt, {}},
        {Tile::lockedDoor(), {}, std::nullopt, {}},
        {Tile::lockedDoor(), {2, 0}, Tile::unlockedDoor(), {consume(2)}},
        {Tile::unlockedDoor(), {}, Tile::unlockedDoor(), {}},
        {Tile::key(3), {}, Tile::floor(), {receive(3)}},
        {Tile::key(3), {3, 1}, Tile::floor(), {receive(3)}},
    };
    const IV target(6, 5);
    for (const Case& c : cases) {
        const std::string name = toText(c.tile) + " with keys " + toText(c.keys);
        // The tile under test is written to V 6 5 of the initial stage first, so tryMove finds it
        // by lookup, as it would in play.
        const Stage stage = replaceCell(CellChange{target, c.tile}, initialStage());
        const std::optional<Move> move = tryMove(stage, c.keys, target);
        const auto changes = inventoryChangesForEntering(c.keys, c.tile);
        // These two must stop the test on a mismatch: past the check on the move, both optionals
        // are dereferenced together with the expected tile.
        ASSERT_EQ(move.has_value(), c.newTile.has_value()) << name;
        ASSERT_EQ(changes.has_value(), c.newTile.has_value()) << name;
        if (!move) continue;
        EXPECT_EQ(move->mNewTile, *c.newTile) << name;
        EXPECT_EQ(tileAfterEntering(c.tile), *c.newTile) << name;
        EXPECT_EQ(move->mTargetTilePos, target) << name;
        EXPECT_EQ(move->mTargetScreenPos, FV(6.0f, 5.0f)) << name;
        EXPECT_EQ(move->mInventoryChanges, c.changes) << name;
        EXPECT_EQ(*changes, c.changes) << name;
    }
}

TEST(Rules, TargetsOutsideTheStageAreRefusedAndTheCornersAreInside) {
    // Each position lies one step past a different edge of the stage, whose x runs from 0 to 12
    // and y from 0 to 10.
    for (IV outside : {IV(-1, 5), IV(13, 5), IV(5, -1), IV(5, 11)}) {
        EXPECT_FALSE(tryMove(initialStage(), {}, outside).has_value()) << toText(outside);
        EXPECT_FALSE(lookupCell(initialStage(), outside).has_value()) << toText(outside);
    }
    for (IV corner : {IV(0, 0), IV(12, 10)}) {
        const std::optional<Move> move = tryMove(initialStage(), {}, corner);
        ASSERT_TRUE(move.has_value()) << toText(corner);
        EXPECT_EQ(move->mNewTile, Tile::goal());
    }
}

TEST(Rules, BoundsComeFromTheStageItself) {
    // The grid starts at V 2 2, so V 0 0, which is a goal tile in the initial stage, is refused
    // here.
    const Stage small = Stage::fromTiles({IV(2, 2), IV(3, 3)}, std::vector<Tile>(4, Tile::floor()));
    EXPECT_EQ(lookupCell(small, IV(2, 2)), Tile::floor());
    EXPECT_EQ(lookupCell(small, IV(3, 3)), Tile::floor());
    EXPECT_EQ(lookupCell(small, IV(1, 2)), std::nullopt);
    EXPECT_EQ(lookupCell(small, IV(2, 4)), std::nullopt);
    EXPECT_FALSE(tryMove(small, {}, IV(0, 0)).has_value());
}

TEST(Rules, InventoryChangesApplyFromLastToFirst) {
    struct Case {
        std::vector<InventoryChange> changes;
        Keys keys;
        Keys expected;
    };
    // Order shows in the second and third cases. With {receive(1), consume(1)} on no keys, the
    // consume runs first and finds nothing, then the receive leaves {1}; swapped, the key is
    // received and then consumed. A receive adds at the front, and a consume removes the first
    // match, so {0, 1, 0} becomes {1, 0}.
    const std::vector<Case> cases = {
        {{}, {3, 1}, {3, 1}},
        {{receive(1), consume(1)}, {}, {1}},
        {{consume(1), receive(1)}, {}, {}},
        {{consume(0)}, {0, 1, 0}, {1, 0}},
        {{consume(5)}, {0, 1}, {0, 1}},
        {{receive(1)}, {1}, {1, 1}},
        {{receive(2), receive(3)}, {0}, {2, 3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyInventoryChanges(c.changes, c.keys), c.expected)
            << toText(c.changes) << " on " << toText(c.keys);
}

TEST(Rules, WritesBuildNewStagesAndLeaveTheOldOnesAlone) {
    const Stage before = initialStage();
    const Stage one = replaceCell(CellChange{IV(6, 4), Tile::wall()}, before);
    EXPECT_EQ(one.at(IV(6, 4)), Tile::wall());
    EXPECT_EQ(before.at(IV(6, 4)), Tile::floor());
    EXPECT_EQ(one.bounds(), before.bounds());
    EXPECT_EQ(replaceCell(CellChange{IV(6, 4), Tile::floor()}, one), before);

    // V 3 4 is written twice, and the later write wins: Empty, then Wall, then Floor.
    const Stage many =
        applyTileChanges({{IV(3, 4), Tile::wall()}, {IV(5, 5), Tile::key(1)}, {IV(3, 4), Tile::floor()}}, before);
    EXPECT_EQ(many.at(IV(3, 4)), Tile::floor());
    EXPECT_EQ(many.at(IV(5, 5)), Tile::key(1));
    EXPECT_EQ(before.at(IV(3, 4)), Tile::empty());
    EXPECT_EQ(before.at(IV(5, 5)), Tile::floor());
    EXPECT_EQ(applyTileChanges({}, before), before);
}

TEST(Rules, WritingOutsideTheStageIsAnError) {
    const Stage before = initialStage();
    EXPECT_THAT(
        [&] {
            (void)replaceCell(CellChange{IV(13, 0), Tile::wall()}, before);
        },
        failsWith("Error in array index"));
    // The first write is valid and the second is not. The whole call fails, and the stage passed
    // in keeps its Floor at V 6 4.
    EXPECT_THAT(
        [&] {
            (void)applyTileChanges({{IV(6, 4), Tile::wall()}, {IV(0, -1), Tile::wall()}}, before);
        },
        failsWith("Error in array index"));
    EXPECT_EQ(before.at(IV(6, 4)), Tile::floor());
}
