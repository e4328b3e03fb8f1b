/*
 * Decides whether a tile can be entered and works out the consequences as values, without applying
 * them. tryMove chains the checks: the cell is looked up, then the key changes are derived, and
 * only if both succeed is a Move put together. Its new tile and key changes have the form that
 * replaceCell and applyInventoryChanges work on.
 */
#include "core/Rules.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

// Does not test whether entry is allowed: a Wall comes back as a Wall, so the refusal has to come
// from inventoryChangesForEntering.
Tile tileAfterEntering(Tile tile) {
    switch (tile.kind()) {
        case TileKind::LockedDoor: return Tile::unlockedDoor();
        case TileKind::Key: return Tile::floor();
        default: return tile;
    }
}

std::optional<std::vector<InventoryChange>> inventoryChangesForEntering(const std::vector<std::int64_t>& keys,
                                                                        Tile tile) {
    switch (tile.kind()) {
        case TileKind::Wall:
        case TileKind::XWall: return std::nullopt;
        case TileKind::LockedDoor:
            if (keys.empty()) return std::nullopt;
            return std::vector<InventoryChange>{InventoryChange::consumeKey(keys.front())};
        case TileKind::Key: return std::vector<InventoryChange>{InventoryChange::receiveKey(tile.keyNumber())};
        // An empty list means entry without any key change, unlike nullopt, which means refusal.
        // An UnlockedDoor ends up here, so passing it again costs no key.
        default: return std::vector<InventoryChange>{};
    }
}

std::optional<Tile> lookupCell(const Stage& stage, IV position) {
    // This test comes first because at throws for a position outside the bounds.
    if (!vecInRange(stage.bounds(), position)) return std::nullopt;
    return stage.at(position);
}

std::optional<Move> tryMove(const Stage& stage, const std::vector<std::int64_t>& keys, IV target) {
    const std::optional<Tile> tile = lookupCell(stage, target);
    if (!tile) return std::nullopt;
    std::optional<std::vector<InventoryChange>> changes = inventoryChangesForEntering(keys, *tile);
    if (!changes) return std::nullopt;
    const FV screenPos(static_cast<float>(target.vx), static_cast<float>(target.vy));
    return Move{tileAfterEntering(*tile), target, screenPos, std::move(*changes)};
}

Stage replaceCell(CellChange change, const Stage& stage) { return applyTileChanges({change}, stage); }

Stage applyTileChanges(const std::vector<CellChange>& changes, const Stage& stage) {
    // Copies the cells, since storage refers to the vector that copies of the stage share.
    std::vector<Tile> cells = stage.storage();
    for (const CellChange& change : changes)
        cells[static_cast<std::size_t>(vecIndex(stage.bounds(), change.pos))] = change.tile;
    return Stage::fromTiles(stage.bounds(), std::move(cells));
}

std::vector<std::int64_t> applyInventoryChanges(const std::vector<InventoryChange>& changes,
                                                std::vector<std::int64_t> keys) {
    // Direction matters: with no keys held, [ConsumeKey 1, ReceiveKey 1] first adds 1 and then
    // removes it, leaving none. Front to back, the key would remain.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        if (change->kind() == InventoryChangeKind::ReceiveKey) {
            keys.insert(keys.begin(), change->keyNumber());
        } else if (auto held = std::find(keys.begin(), keys.end(), change->keyNumber()); held != keys.end()) {
            // The search starts at the newest key, so consuming 2 from [2, 1, 2] leaves [1, 2].
            keys.erase(held);
        }
    }
    return keys;
}
