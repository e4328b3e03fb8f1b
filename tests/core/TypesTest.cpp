/*
 * Fixes the text forms, the equality and the indexing of the core types, along with the list
 * helpers beside them. Text is compared character for character, including the precedence argument
 * that decides on outer parentheses. Equality is tested by changing one part of a value at a time.
 * Stages are built with Stage::fromTiles from bounds and a flat tile list, so many tests depend on
 * the storage order, in which y runs fastest within a column.
 */
#include "core/Types.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The error message a failing call ends the program with.
auto failsWith(const char* message) { return testing::ThrowsMessage<std::exception>(testing::StrEq(message)); }

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// In storage order the tiles land at V 0 0, V 0 1, V 1 0 and V 1 1. The key number is negative so
// that stage text also covers a parenthesised argument.
Stage smallStage() {
    return Stage::fromTiles({IV(0, 0), IV(1, 1)}, {Tile::start(), Tile::key(-1), Tile::wall(), Tile::floor()});
}

// Built afresh on each call, so a test can change its copy without affecting another. No list is
// empty and the inventory order is not sorted, which lets the equality test alter the order alone.
GameState sampleState() {
    return GameState{1,
                     smallStage(),
                     {2, 0},
                     IV(4, 7),
                     PlayerGraphics{true, FV(4.0f, 7.0f)},
                     {{CellChange{IV(6, 4), Tile::floor()}}},
                     {"hello"}};
}

}  // namespace

TEST(Types, TextFormsOfVariants) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A precedence of 11 wraps a value that carries arguments, such as Key 2, but leaves a bare
    // name such as Wall as it is. Inside Key a negative number gets its own parentheses, while
    // inside a vector's record fields it does not.
    const std::vector<Case> cases = {
        {toText(Tile::key(0)), "Key 0"},
        {toText(Tile::key(-1)), "Key (-1)"},
        {toText(Tile::key(2), 11), "(Key 2)"},
        {toText(Tile::wall(), 11), "Wall"},
        {toText(std::vector<Tile>{Tile::start(), Tile::goal(), Tile::empty(), Tile::floor(), Tile::wall(),
                                  Tile::xWall(), Tile::lockedDoor(), Tile::unlockedDoor(), Tile::key(0)}),
         "[Start,Goal,Empty,Floor,Wall,XWall,LockedDoor,UnlockedDoor,Key 0]"},
        {toText(InventoryChange::consumeKey(-2)), "ConsumeKey (-2)"},
        {toText(InventoryChange::receiveKey(0), 11), "(ReceiveKey 0)"},
        {toText(std::vector<InventoryChange>{InventoryChange::receiveKey(1), InventoryChange::consumeKey(0)}),
         "[ReceiveKey 1,ConsumeKey 0]"},
        {toText(std::vector<InventoryChange>{}), "[]"},
        {toText(CellChange{IV(3, 2), Tile::wall()}, 11), "(V {vx = 3, vy = 2},Wall)"},
        {toText(CellChange{IV(-1, 2), Tile::key(-3)}), "(V {vx = -1, vy = 2},Key (-3))"},
        {toText(std::string("say \"hi\" \\ ok")), "\"say \\\"hi\\\" \\\\ ok\""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Types, TextFormsOfRecordsWrapOnlyTheWholeRecord) {
    // The outer parentheses come from the precedence of 11. The vector nested in a field stays
    // unwrapped, because fields are shown at precedence 0.
    EXPECT_EQ(toText(PlayerGraphics{false, FV(-1.5f, 0.25f)}, 11),
              "(PlayerGraphics {gPlayerVisible = False, gPlayerScreenPos = V {vx = -1.5, vy = 0.25}})");
    EXPECT_EQ(toText(PlayerGraphics{true, FV(4.0f, 7.0f)}),
              "PlayerGraphics {gPlayerVisible = True, gPlayerScreenPos = V {vx = 4.0, vy = 7.0}}");

    struct Case {
        FV position;
        std::string expected;
    };
    // Plain notation covers magnitudes from 0.1 up to, but not including, ten million; other
    // nonzero finite values get an exponent. So 9999999 is written out, while 1.0e7 and 0.05 are
    // not. The sign of negative zero is kept.
    const std::vector<Case> floats = {
        {FV(0.1f, 0.099999994f), "V {vx = 0.1, vy = 9.9999994e-2}"},
        {FV(9999999.0f, 1.0e7f), "V {vx = 9999999.0, vy = 1.0e7}"},
        {FV(notANumber, -0.0f), "V {vx = NaN, vy = -0.0}"},
        {FV(infinity, -infinity), "V {vx = Infinity, vy = -Infinity}"},
        {FV(-0.05f, 1234567.0f), "V {vx = -5.0e-2, vy = 1234567.0}"},
    };
    for (const Case& c : floats)
        EXPECT_EQ(toText(PlayerGraphics{true, c.position}),
                  "PlayerGraphics {gPlayerVisible = True, gPlayerScreenPos = " + c.expected + "}");
}

TEST(Types, StageTextListsEveryCellInStorageOrder) {
    const std::string text =
        "array (V {vx = 0, vy = 0},V {vx = 1, vy = 1}) [(V {vx = 0, vy = 0},Start),(V {vx = 0, vy = 1},Key (-1)),"
        "(V {vx = 1, vy = 0},Wall),(V {vx = 1, vy = 1},Floor)]";
    // V 0 1 comes before V 1 0 in the text: the column at x = 0 is finished before the next
    // begins.
    EXPECT_EQ(toText(smallStage()), text);
    EXPECT_EQ(toText(smallStage(), 11), "(" + text + ")");
}

TEST(Types, GameStateTextNestsFieldsAtPrecedenceZero) {
    GameState state = sampleState();
    state.gLevelNumber = -1;
    state.gInventory = {2, -1};
    // The first record is empty and must still appear as [], since the number and order of records
    // carry meaning.
    state.gAccumulatedChanges = {{}, {CellChange{IV(3, 2), Tile::wall()}}};
    state.gDebugMessages = {"a \"b\"", "c"};
    EXPECT_EQ(toText(state),
              "GameState {gLevelNumber = -1, gStage = " + toText(smallStage()) +
                  ", gInventory = [2,-1], gPlayerTilePos = V {vx = 4, vy = 7}, gPlayerGraphics = PlayerGraphics "
                  "{gPlayerVisible = True, gPlayerScreenPos = V {vx = 4.0, vy = 7.0}}, gAccumulatedChanges = "
                  "[[],[(V {vx = 3, vy = 2},Wall)]], gDebugMessages = [\"a \\\"b\\\"\",\"c\"]}");
    EXPECT_EQ(toText(state, 11), "(" + toText(state) + ")");
}

TEST(Types, VariantEquality) {
    EXPECT_EQ(Tile::key(1), Tile::key(1));
    EXPECT_NE(Tile::key(1), Tile::key(2));
    EXPECT_NE(Tile::start(), Tile::goal());
    EXPECT_NE(Tile::key(0), Tile::floor());
    EXPECT_NE(InventoryChange::receiveKey(1), InventoryChange::consumeKey(1));
    EXPECT_EQ(InventoryChange::consumeKey(3), InventoryChange::consumeKey(3));
    // Swapped coordinates and a different tile are tried separately, so leaving either member out
    // of the comparison fails one of these two lines.
    EXPECT_NE((CellChange{IV(1, 2), Tile::wall()}), (CellChange{IV(2, 1), Tile::wall()}));
    EXPECT_NE((CellChange{IV(1, 2), Tile::wall()}), (CellChange{IV(1, 2), Tile::floor()}));
}

TEST(Types, PlayerGraphicsCompareTheirPositionAsFloats) {
    // A NaN is unequal even to itself, so a record holding one differs from itself. Negative and
    // positive zero are equal although their bits differ, which a comparison of raw bytes would
    // get wrong.
    const PlayerGraphics withNan{true, FV(0.0f, notANumber)};
    EXPECT_NE(withNan, withNan);
    EXPECT_EQ((PlayerGraphics{true, FV(0.0f, 0.0f)}), (PlayerGraphics{true, FV(-0.0f, 0.0f)}));
    EXPECT_NE((PlayerGraphics{true, FV(0.0f, 0.0f)}), (PlayerGraphics{false, FV(0.0f, 0.0f)}));
}

TEST(Types, GameStatesDifferingInAnyOneFieldAreUnequal) {
    // One entry per field of GameState, in the order of the text form, so the index printed on
    // failure points to the field left out of the comparison. Each entry starts from a fresh
    // sample and changes nothing else.
    const std::vector<std::function<void(GameState&)>> changes = {
        [](GameState& s) { s.gLevelNumber = 2; },
        [](GameState& s) { s.gStage = Stage::fromTiles(s.gStage.bounds(), std::vector<Tile>(4, Tile::floor())); },
        [](GameState& s) {
            // The same keys in another order: the inventory compares as a list, not as a set.
            s.gInventory = {0, 2};
        },
        [](GameState& s) { s.gPlayerTilePos = IV(7, 4); },
        [](GameState& s) { s.gPlayerGraphics.gPlayerVisible = false; },
        [](GameState& s) { s.gAccumulatedChanges.push_back({}); },
        [](GameState& s) {
            // The first message stays the same, so the extra one has to be noticed.
            s.gDebugMessages = {"hello", "again"};
        },
    };
    // Two separately built samples must be equal first; otherwise the inequalities below would
    // hold for the wrong reason.
    EXPECT_EQ(sampleState(), sampleState());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        GameState changed = sampleState();
        changes[i](changed);
        EXPECT_NE(sampleState(), changed) << "field " << i;
    }
}

TEST(Types, StageEqualityLooksAtBoundsAndCellsButNotAtSharing) {
    const std::vector<Tile> floors(4, Tile::floor());
    const Stage a = Stage::fromTiles({IV(0, 0), IV(1, 1)}, floors);
    EXPECT_EQ(a, Stage::fromTiles({IV(0, 0), IV(1, 1)}, floors));
    // Four floors again, so the cell count and tiles match and the bounds alone tell the two
    // apart. The next case keeps the two by two shape and merely shifts it.
    EXPECT_NE(a, Stage::fromTiles({IV(0, 0), IV(3, 0)}, floors));
    EXPECT_NE(a, Stage::fromTiles({IV(1, 1), IV(2, 2)}, floors));
    EXPECT_NE(a, Stage::fromTiles({IV(0, 0), IV(1, 1)}, {Tile::floor(), Tile::floor(), Tile::floor(), Tile::wall()}));
    // Without cells the bounds do not matter.
    EXPECT_EQ(Stage::fromTiles({IV(0, 0), IV(-1, 5)}, {}), Stage::fromTiles({IV(3, 3), IV(2, 2)}, {}));
    EXPECT_NE(Stage::fromTiles({IV(0, 0), IV(-1, 5)}, {}), a);
}

TEST(Types, StageCellsAreNumberedColumnByColumn) {
    std::vector<Tile> tiles;
    // Each key carries its own cell number, so looking up a position reveals which cell was read.
    // With 11 cells per column the number is 11 * x + y: V 1 0 is cell 11, and V 12 10 is 11 * 12
    // + 10 = 142.
    for (std::int64_t i = 0; i < 143; ++i) tiles.push_back(Tile::key(i));
    const Stage world = Stage::fromTiles({IV(0, 0), IV(12, 10)}, tiles);
    EXPECT_EQ(world.cellCount(), 143);
    struct Case {
        IV position;
        std::int64_t cell;
    };
    for (const Case& c : std::vector<Case>{{IV(0, 0), 0}, {IV(0, 10), 10}, {IV(1, 0), 11}, {IV(12, 10), 142}}) {
        EXPECT_EQ(world.at(c.position), Tile::key(c.cell)) << toText(c.position);
        EXPECT_EQ(world.cells()[static_cast<std::size_t>(c.cell)].first, c.position);
    }
    for (IV outside : {IV(13, 0), IV(0, -1), IV(-1, 0), IV(0, 11)})
        EXPECT_THAT([&] { (void)world.at(outside); }, failsWith("Error in array index")) << toText(outside);
}

TEST(Types, StageNeedsOneTilePerCell) {
    // Bounds of two by two need four tiles. Three raise std::invalid_argument when the stage is
    // built, before any lookup could go astray.
    EXPECT_THROW((void)Stage::fromTiles({IV(0, 0), IV(1, 1)}, std::vector<Tile>(3, Tile::floor())),
                 std::invalid_argument);
}

TEST(Types, MappedStageKeepsBoundsOrderAndIndexing) {
    // The bounds do not begin at zero, so the lower corner has to be subtracted on lookup. V 2 4
    // is (2 - 2) * 2 + (4 - 3) = cell 1, which holds Key (-1).
    const Stage stage =
        Stage::fromTiles({IV(2, 3), IV(3, 4)}, {Tile::start(), Tile::key(-1), Tile::wall(), Tile::floor()});
    const GridArray<std::string> names = stage.mapCells([](Tile t) { return toText(t); });
    EXPECT_EQ(names.bounds(), stage.bounds());
    EXPECT_EQ(names.storage(), (std::vector<std::string>{"Start", "Key (-1)", "Wall", "Floor"}));
    EXPECT_EQ(names.at(IV(2, 4)), "Key (-1)");
    EXPECT_THAT([&] { (void)names.at(IV(1, 3)); }, failsWith("Error in array index"));
}

TEST(Types, ListsOfRows) {
    const std::vector<int> ab{1, 2};
    EXPECT_EQ(setListAt(1, 9, ab), (std::vector<int>{1, 9}));
    // The index equal to the length and the index -1 are the nearest misses on either side.
    for (std::int64_t n : {std::int64_t{2}, std::int64_t{-1}})
        EXPECT_THAT([&] { (void)setListAt(n, 9, ab); }, failsWith("out of bounds")) << n;
    EXPECT_THAT([] { (void)setListAt(0, 9, std::vector<int>{}); }, failsWith("out of bounds"));

    // In a position vy picks the row and vx the place within it, so V 1 0 is the 2. Rows may
    // differ in length: V 1 1 exists in no row here, because the second row has one entry.
    const std::vector<std::vector<int>> rows{{1, 2}, {3}};
    EXPECT_EQ(setGridAt(IV(1, 0), 9, rows), (std::vector<std::vector<int>>{{1, 9}, {3}}));
    EXPECT_THAT([&] { (void)setGridAt(IV(1, 1), 9, rows); }, failsWith("out of bounds"));
    EXPECT_THAT([&] { (void)setGridAt(IV(0, 2), 9, rows); }, failsWith("out of bounds"));

    // The lookups report a miss as an absent value, where the setters above end in an error for
    // the same positions.
    EXPECT_EQ(safeIndex(ab, 1), 2);
    EXPECT_EQ(safeIndex(ab, -1), std::nullopt);
    EXPECT_EQ(safeIndex(ab, 2), std::nullopt);
    EXPECT_EQ(gridLookup(rows, IV(1, 0)), 2);
    EXPECT_EQ(gridLookup(rows, IV(1, 1)), std::nullopt);
    EXPECT_EQ(gridLookup(rows, IV(0, -1)), std::nullopt);
}
