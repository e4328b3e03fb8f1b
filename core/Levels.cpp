/*
 * Builds the starting grid and the level table from two literals written in room coordinates. The
 * room rows are padded into world rows, flipped so that the row index equals y, then transposed
 * into the column order a Stage stores. The level entries take a separate path, each position
 * passing through roomToWorld. Both paths must agree on the offset of 3 columns and 2 rows, or
 * level changes would hit the wrong cells. Results sit in function-local statics, built on first
 * use, so callers need no set-up order.
 */
#include "core/Levels.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

constexpr Tile G = Tile::goal();
constexpr Tile E = Tile::empty();
constexpr Tile F = Tile::floor();
constexpr Tile W = Tile::wall();
constexpr Tile X = Tile::xWall();
constexpr Tile S = Tile::start();
constexpr Tile D = Tile::lockedDoor();

// The levels in room coordinates; levelTable moves them into the world.
std::vector<LevelDescription> roomLevels() {
    // Entry order sets the level number, so inserting or moving an entry renumbers those after it.
    // Entries may rewrite a cell set earlier: (2, 1) becomes a door in entry 4, floor in entry 7
    // and a door again in entry 12. The last entry replaces the room's goal at (5, 1) and the
    // XWall beside it.
    return {
        {{{IV(3, 2), W}}, "A new wall appears!", "(the wall disappears silently)"},
        {{{IV(3, 1), D}}, "A new door appears!", "(the door disappears silently)"},
        {{{IV(3, 4), Tile::key(0)}}, "A key appears!", "(the key disappears silently)"},
        {{{IV(2, 1), D}}, "Another door appears!", "(the door disappears silently)"},
        {{{IV(4, 2), W}}, "Another wall appears!", "(yes, better keep exploring)"},
        {{{IV(4, 4), W}}, "You got it!", "(where are you going?)"},
        {{{IV(3, 5), D}, {IV(2, 1), F}, {IV(3, 1), F}}, "New day, new door.", "(puzzle reset)"},
        {{{IV(3, 3), D}, {IV(3, 2), D}}, "A matching set!", "(no more matching set)"},
        {{{IV(2, 2), D}, {IV(2, 5), Tile::key(1)}}, "A key, finally!", "(no more keys)"},
        {{{IV(4, 3), Tile::key(2)}}, "Another key.", "(another key disappears)"},
        {{{IV(4, 5), Tile::key(3)}}, "Yay! I love keys :)", "(one key disappears)"},
        {{{IV(4, 1), D}, {IV(3, 1), D}, {IV(2, 1), D}, {IV(3, 2), W}}, "So many doors...", "(so many keys to find...)"},
        {{{IV(5, 1), F}, {IV(6, 1), E}}, "Freedom unlocked", ""},
    };
}

// Rows top first; a padded room row is G E E <room row> E E G.
std::vector<std::vector<Tile>> buildWorldRows() {
    const auto& room = roomRows();
    const auto width = static_cast<std::size_t>(worldWidth());
    const std::vector<Tile> goalRow(width, G);
    std::vector<Tile> marginRow(width, E);
    marginRow.front() = G;
    marginRow.back() = G;

    std::vector<std::vector<Tile>> topFirst{goalRow, marginRow};
    for (const std::vector<Tile>& row : room) {
        // Three tiles go in front because roomToWorld adds 3 to x; with three more behind, they
        // make up the 6 that worldWidth adds.
        std::vector<Tile> padded{G, E, E};
        padded.insert(padded.end(), row.begin(), row.end());
        padded.insert(padded.end(), {E, E, G});
        topFirst.push_back(std::move(padded));
    }
    topFirst.push_back(marginRow);
    topFirst.push_back(goalRow);
    // The literal reads from the top but y grows upward. The start's row has index 3 here and
    // lands at 11 - 1 - 3 = 7, which is startTile's y.
    std::reverse(topFirst.begin(), topFirst.end());
    return topFirst;
}

// The rows transposed into columns, the columns concatenated in ascending x:
// cell (x, y) lands at x * height + y, the stage's storage order.
Stage buildInitialStage() {
    const auto& rows = worldRows();
    const std::int64_t width = worldWidth();
    const std::int64_t height = worldHeight();
    std::vector<Tile> tiles;
    tiles.reserve(static_cast<std::size_t>(width * height));
    // x must be the outer loop, since fromTiles checks only the number of tiles, 13 * 11 = 143,
    // and would accept a wrong order unnoticed. Every room row must be as long as the first,
    // because the indexing below is unchecked.
    for (std::int64_t x = 0; x < width; ++x)
        for (std::int64_t y = 0; y < height; ++y)
            tiles.push_back(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    return Stage::fromTiles({IV(0, 0), IV(width - 1, height - 1)}, std::move(tiles));
}

std::vector<LevelDescription> buildLevelTable() {
    std::vector<LevelDescription> table;
    for (LevelDescription level : roomLevels()) table.push_back(shiftLevel(std::move(level)));
    return table;
}

}  // namespace

CellChange shiftChange(CellChange change) { return {roomToWorld(change.pos), change.tile}; }

// Works on its own copy of the level. Entries of levelTable have already been shifted, so passing
// one through here would move it a second time.
LevelDescription shiftLevel(LevelDescription level) {
    for (CellChange& change : level.ldChanges) change = shiftChange(change);
    return level;
}

const std::vector<std::vector<Tile>>& roomRows() {
    static const std::vector<std::vector<Tile>> rows{
        {E, W, W, W, W, W, E}, {X, S, F, F, F, W, E}, {E, W, F, F, F, W, E}, {E, W, F, F, F, W, E},
        {E, W, F, F, F, W, E}, {E, W, F, F, F, G, X}, {E, W, W, W, W, W, E},
    };
    return rows;
}

const std::vector<std::vector<Tile>>& worldRows() {
    static const std::vector<std::vector<Tile>> rows = buildWorldRows();
    return rows;
}

// Measured from roomRows rather than worldRows, because buildWorldRows calls this while the static
// in worldRows is still being initialised.
std::int64_t worldWidth() { return static_cast<std::int64_t>(roomRows().front().size()) + 6; }
std::int64_t worldHeight() { return static_cast<std::int64_t>(roomRows().size()) + 4; }

const Stage& initialStage() {
    static const Stage stage = buildInitialStage();
    return stage;
}

const std::vector<LevelDescription>& levelTable() {
    static const std::vector<LevelDescription> table = buildLevelTable();
    return table;
}

std::int64_t levelCount() { return static_cast<std::int64_t>(levelTable().size()); }

Path screenRectPath() { return centredRectangleCorners(640.0f, 480.0f); }
