#pragma once
// The play screen: the level label, the world grid in two layers with the
// player figure between them, the keys held and the debug lines, as one
// picture of a game state.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "platform/picture/Picture.hpp"
#include "screens/Sprites.hpp"

// Width and height of one cell of the world grid, in screen units.
inline constexpr float cellSize = 60.0f;

// The picture translated by (60 px, 60 py): a position in tile units
// becomes a screen offset.
[[nodiscard]] Picture cellToScreen(FV screenPos, Picture p);
// Empty when the player is invisible, else the player picture at its screen
// position (not yet centred on the stage).
[[nodiscard]] Picture playerGraphicsPicture(const Sprites& sprites, PlayerGraphics graphics);
// The picture translated by (-(60 ux) / 2, -(60 uy) / 2), (ux, uy) the stage's
// upper corner; the lower corner is not read.
[[nodiscard]] Picture centerOnStage(const Stage& stage, Picture p);
// The base (respectively top) pictures of the stage's tiles, one per cell at
// its cell position, the grid centred.
[[nodiscard]] Picture drawStageBase(const Sprites& sprites, const Stage& stage);
[[nodiscard]] Picture drawStageTop(const Sprites& sprites, const Stage& stage);
// The keys held, newest (first) leftmost, 35 apart, each at half size, the
// row starting at (-300, 180).
[[nodiscard]] Picture inventoryPicture(const Sprites& sprites, const std::vector<std::int64_t>& keys);
// "Level n" in the upper left corner.
[[nodiscard]] Picture levelLabel(std::int64_t levelNumber);
// One debug line, beginning at (-315, -235).
[[nodiscard]] Picture debugMessageLine(std::string text);
// The lines stacked 11 apart, the first (newest) one lowest.
[[nodiscard]] Picture debugMessageLines(const std::vector<std::string>& texts);

// [levelLabel, [base layer, [centred player, [top layer, [inventory, debug lines]]]]]:
// drawn in that order, so the tops of the start, goal and unlocked door
// cover the figure.
[[nodiscard]] Picture renderGameState(const Sprites& sprites, const GameState& gs);
