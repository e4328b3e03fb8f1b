#pragma once
// The game's fixed content: the room, the world grid built around it, the
// start and goal squares, the table of the 13 levels, the title and the
// full-window rectangle. Everything here is a constant; the functions build
// their value once and hand out the same value on every call.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "platform/picture/Picture.hpp"

// Room coordinates (x 0..6, y 0..6 from the bottom) to world coordinates: the
// room occupies world x 3..9 and y 2..8.
[[nodiscard]] constexpr IV roomToWorld(IV p) { return p + IV(3, 2); }
[[nodiscard]] CellChange shiftChange(CellChange change);
// The same description with every change moved to world coordinates, in order.
[[nodiscard]] LevelDescription shiftLevel(LevelDescription level);

// The room's seven rows of seven tiles, top row first.
[[nodiscard]] const std::vector<std::vector<Tile>>& roomRows();
// The world's 11 rows of 13 tiles, bottom row first: element y is world row y.
[[nodiscard]] const std::vector<std::vector<Tile>>& worldRows();
[[nodiscard]] std::int64_t worldWidth();   // 13: the room's width plus 6
[[nodiscard]] std::int64_t worldHeight();  // 11: the room's height plus 4
// The world grid every game starts from: bounds V 0 0 to V 12 10.
[[nodiscard]] const Stage& initialStage();

// Entry n - 1 describes level n, its changes in world coordinates.
[[nodiscard]] const std::vector<LevelDescription>& levelTable();
[[nodiscard]] std::int64_t levelCount();  // 13

inline constexpr IV startTile{4, 7};  // room V 1 5
inline constexpr IV goalTile{8, 3};   // room V 5 1
inline constexpr PlayerGraphics initialPlayerGraphics{
    true, FV(static_cast<float>(startTile.vx), static_cast<float>(startTile.vy))};
inline const std::string gameTitle = "Harrowmere";

// The corners of the whole 640 x 480 window in screen coordinates.
[[nodiscard]] Path screenRectPath();

// Kept with the room's data although nothing reads them: the width of the
// empty margin (two columns beside the room, one row above and below) and the
// goal tile in tile units.
inline constexpr IV roomMargin{2, 1};
inline constexpr FV goalTileScreenPos{8.0f, 3.0f};
