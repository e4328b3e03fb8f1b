#pragma once
// The rules of one step: whether a cell may be entered, what it holds after,
// how the keys held change; and the reads and writes of stage cells. All are
// pure: a write builds a new stage and leaves the given one as it was.
//
// Keys held are a list of key numbers, newest first. A refused step and a read
// outside the stage are ordinary results (absent), never errors.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"

// LockedDoor becomes UnlockedDoor, every Key becomes Floor, any other tile
// stays as it is.
[[nodiscard]] Tile tileAfterEntering(Tile tile);

// Absent when the tile may not be entered (Wall, XWall, or LockedDoor with no
// key held); else [ConsumeKey newest] for a LockedDoor, [ReceiveKey n] for a
// Key n, and [] for every other tile. Any key opens any door.
[[nodiscard]] std::optional<std::vector<InventoryChange>> inventoryChangesForEntering(
    const std::vector<std::int64_t>& keys, Tile tile);

// Absent outside the stage's own bounds.
[[nodiscard]] std::optional<Tile> lookupCell(const Stage& stage, IV position);

// The move onto `target`, or absent when it is refused. Looks only at the
// target cell and the keys: adjacency, the level and input blocking are the
// caller's business, and so is applying the move.
[[nodiscard]] std::optional<Move> tryMove(const Stage& stage, const std::vector<std::int64_t>& keys, IV target);

// A new stage with the one cell written. Requires the position to lie inside
// the stage: outside throws std::out_of_range "Error in array index".
[[nodiscard]] Stage replaceCell(CellChange change, const Stage& stage);

// A new stage with the changes written in list order (a later change of the
// same cell wins); the cells are copied once per call. Same requirement and
// error as replaceCell; an error leaves no stage behind.
[[nodiscard]] Stage applyTileChanges(const std::vector<CellChange>& changes, const Stage& stage);

// The changes applied from the last to the first. ReceiveKey n puts n in front
// (also when already held); ConsumeKey n removes the newest n, and changes
// nothing when n is not held.
[[nodiscard]] std::vector<std::int64_t> applyInventoryChanges(const std::vector<InventoryChange>& changes,
                                                              std::vector<std::int64_t> keys);
