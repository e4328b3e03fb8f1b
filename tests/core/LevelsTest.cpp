/*
 * Pins the level data to literal tables: the initial world, the room's offset within it, the
 * thirteen level descriptions and a handful of constants. Stages are turned into rows of letters
 * by rowsOf and letterOf, so a mismatch reads as a picture of the map. The last level test writes
 * the whole table onto the initial stage in order, which ties the separate entries to one final
 * room.
 */
#include "core/Levels.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Rules.hpp"

namespace {

// One letter per tile: G Goal, . Empty, W Wall, X XWall, S Start, F Floor,
// D LockedDoor, U UnlockedDoor, digits Key numbers.
char letterOf(Tile t) {
    switch (t.kind()) {
        case TileKind::Start: return 'S';
        case TileKind::Goal: return 'G';
        case TileKind::Empty: return '.';
        case TileKind::Floor: return 'F';
        case TileKind::Wall: return 'W';
        case TileKind::XWall: return 'X';
        case TileKind::LockedDoor: return 'D';
        case TileKind::UnlockedDoor: return 'U';
        // This gives a readable digit for keys 0 to 9 only; the level table below uses 0 to 3.
        case TileKind::Key: return static_cast<char>('0' + t.keyNumber());
    }
    return '?';
}

// The stage's rows between the corners, top row first.
std::vector<std::string> rowsOf(const Stage& stage, IV lo, IV hi) {
    std::vector<std::string> rows;
    // Counting y down puts the top row first, as a map is drawn. The signed type matters: with
    // lo.vy at 0 the loop ends when y reaches -1.
    for (std::int64_t y = hi.vy; y >= lo.vy; --y) {
        std::string row;
        for (std::int64_t x = lo.vx; x <= hi.vx; ++x) row += letterOf(stage.at(IV(x, y)));
        rows.push_back(row);
    }
    return rows;
}

// Element r is world row 10 - r. The S is in element 3 at column 4, which is IV(4, 7), and the
// inner G is in element 7 at column 8, which is IV(8, 3).
const std::vector<std::string> worldTable = {
    "GGGGGGGGGGGGG",  // y = 10
    "G...........G", "G...WWWWW...G", "G..XSFFFW...G", "G...WFFFW...G", "G...WFFFW...G",
    "G...WFFFW...G", "G...WFFFGX..G", "G...WWWWW...G", "G...........G",
    "GGGGGGGGGGGGG",  // y = 0
};

}  // namespace

TEST(Levels, RoomToWorldShiftsIntoTheMiddleOfTheWorld) {
    // The shift is (3, 2), so room cell (1, 5) becomes world cell (4, 7).
    EXPECT_EQ(roomToWorld(IV(0, 0)), IV(3, 2));
    EXPECT_EQ(roomToWorld(IV(6, 6)), IV(9, 8));
    EXPECT_EQ(roomToWorld(IV(1, 5)), startTile);
    EXPECT_EQ(roomToWorld(IV(5, 1)), goalTile);
    // Only the position moves; the tile is carried over unchanged.
    EXPECT_EQ(shiftChange(CellChange{IV(3, 2), Tile::key(4)}), (CellChange{IV(6, 4), Tile::key(4)}));
}

TEST(Levels, InitialStageMatchesTheWorldTableCellByCell) {
    const Stage& stage = initialStage();
    // Both corners are inclusive, hence a width of 13 and a height of 11.
    EXPECT_EQ(stage.bounds(), (GridBounds{IV(0, 0), IV(12, 10)}));
    EXPECT_EQ(worldWidth(), 13);
    EXPECT_EQ(worldHeight(), 11);
    EXPECT_EQ(rowsOf(stage, IV(0, 0), IV(12, 10)), worldTable);

    // worldRows is bottom first: its element y is world row y.
    ASSERT_EQ(worldRows().size(), 11u);
    for (std::int64_t y = 0; y < 11; ++y)
        for (std::int64_t x = 0; x < 13; ++x)
            EXPECT_EQ(worldRows()[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], stage.at(IV(x, y)));

    // Cells run column by column with y changing fastest, so the index is x * 11 + y. The last
    // one, IV(12, 10), is 12 * 11 + 10 = 142.
    const auto cells = stage.cells();
    EXPECT_EQ(cells[0].first, IV(0, 0));
    EXPECT_EQ(cells[10].first, IV(0, 10));
    EXPECT_EQ(cells[11].first, IV(1, 0));
    EXPECT_EQ(cells[142].first, IV(12, 10));
    EXPECT_EQ(stage.at(startTile), Tile::start());
    EXPECT_EQ(stage.at(goalTile), Tile::goal());
}

TEST(Levels, RoomRowsAreStoredTopFirst) {
    // Row r, column c is room cell (c, 6 - r), the reverse of worldRows. The start at [1][1] is
    // therefore room cell (1, 5).
    ASSERT_EQ(roomRows().size(), 7u);
    EXPECT_EQ(roomRows()[1][0], Tile::xWall());
    EXPECT_EQ(roomRows()[1][1], Tile::start());
    EXPECT_EQ(roomRows()[5][5], Tile::goal());
    EXPECT_EQ(roomRows()[5][6], Tile::xWall());
}

TEST(Levels, LevelTableInWorldCoordinates) {
    const Tile D = Tile::lockedDoor();
    const Tile W = Tile::wall();
    const Tile F = Tile::floor();
    struct Entry {
        std::vector<CellChange> changes;
        std::string appear;
        std::string disappear;
    };
    // Entry n describes level n + 1, and the order of changes within an entry is compared too.
    // Level 7 turns the doors from levels 2 and 4 back into floor.
    const std::vector<Entry> expected = {
        {{{IV(6, 4), W}}, "A new wall appears!", "(the wall disappears silently)"},
        {{{IV(6, 3), D}}, "A new door appears!", "(the door disappears silently)"},
        {{{IV(6, 6), Tile::key(0)}}, "A key appears!", "(the key disappears silently)"},
        {{{IV(5, 3), D}}, "Another door appears!", "(the door disappears silently)"},
        {{{IV(7, 4), W}}, "Another wall appears!", "(yes, better keep exploring)"},
        {{{IV(7, 6), W}}, "You got it!", "(where are you going?)"},
        {{{IV(6, 7), D}, {IV(5, 3), F}, {IV(6, 3), F}}, "New day, new door.", "(puzzle reset)"},
        {{{IV(6, 5), D}, {IV(6, 4), D}}, "A matching set!", "(no more matching set)"},
        {{{IV(5, 4), D}, {IV(5, 7), Tile::key(1)}}, "A key, finally!", "(no more keys)"},
        {{{IV(7, 5), Tile::key(2)}}, "Another key.", "(another key disappears)"},
        {{{IV(7, 7), Tile::key(3)}}, "Yay! I love keys :)", "(one key disappears)"},
        {{{IV(7, 3), D}, {IV(6, 3), D}, {IV(5, 3), D}, {IV(6, 4), W}}, "So many doors...", "(so many keys to find...)"},
        {{{IV(8, 3), F}, {IV(9, 3), Tile::empty()}}, "Freedom unlocked", ""},
    };
    // Both sizes are asserted because the loop indexes the two tables together.
    ASSERT_EQ(levelCount(), 13);
    ASSERT_EQ(levelTable().size(), expected.size());
    std::set<std::string> appearMessages;
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const LevelDescription& level = levelTable()[n];
        EXPECT_EQ(level.ldChanges, expected[n].changes) << "level " << n + 1;
        EXPECT_EQ(level.ldAppearMessage, expected[n].appear) << "level " << n + 1;
        EXPECT_EQ(level.ldDisappearMessage, expected[n].disappear) << "level " << n + 1;
        appearMessages.insert(level.ldAppearMessage);
    }
    // The set drops duplicates, so a size of 13 proves that no two levels share an appear message.
    EXPECT_EQ(appearMessages.size(), 13u);
}

TEST(Levels, AllLevelsWrittenInOrderGiveTheFinalRoom) {
    Stage stage = initialStage();
    // Order matters because later levels overwrite earlier ones: IV(6, 4) becomes a wall at level
    // 1, a door at level 8 and a wall again at level 12.
    for (const LevelDescription& level : levelTable()) stage = applyTileChanges(level.ldChanges, stage);
    // The goal at IV(8, 3) is now floor and the XWall beside it is empty, both from level 13,
    // which opens the room's right side.
    EXPECT_EQ(rowsOf(stage, IV(3, 2), IV(9, 8)), (std::vector<std::string>{
                                                     ".WWWWW.",
                                                     "XS1D3W.",
                                                     ".WF0WW.",
                                                     ".WFD2W.",
                                                     ".WDWWW.",
                                                     ".WDDDF.",
                                                     ".WWWWW.",
                                                 }));
    // Outside the room nothing changes.
    EXPECT_EQ(rowsOf(stage, IV(0, 9), IV(12, 10)), rowsOf(initialStage(), IV(0, 9), IV(12, 10)));
}

TEST(Levels, FixedValues) {
    EXPECT_EQ(startTile, IV(4, 7));
    EXPECT_EQ(goalTile, IV(8, 3));
    // The graphics position repeats startTile as floats, so the two have to change together.
    EXPECT_EQ(initialPlayerGraphics, (PlayerGraphics{true, FV(4.0f, 7.0f)}));
    EXPECT_EQ(gameTitle, "Harrowmere");
    // The corners span 640 by 480 around the origin, and the first point is not repeated at the
    // end.
    EXPECT_EQ(screenRectPath(), (Path{{-320.0f, -240.0f}, {-320.0f, 240.0f}, {320.0f, 240.0f}, {320.0f, -240.0f}}));
    EXPECT_EQ(roomMargin, IV(2, 1));
    EXPECT_EQ(goalTileScreenPos, FV(8.0f, 3.0f));
}
