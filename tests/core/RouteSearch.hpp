#pragma once
// Test support: the game played through the rules alone, one unit step at a
// time, and a breadth-first search for the shortest route from the start
// square through all 13 levels to the ending.
//
// A step is played as the game's network plays it once every animation has
// ended: tryMove against the stage and the keys held; the player's tile, the
// inventory and the entered cell follow the move. Entering a Goal below the
// last level raises the level (the undo record of the present tiles at the
// new level's change positions is pushed, the changes are written, the player
// is put on startTile); entering Start above level 0 lowers it (the newest
// record is popped and written back, the undone level's keys still held are
// consumed, the player is put on goalTile); entering Start at level 0 brings
// back the title and changes nothing else; entering a Goal at the last level
// ends the game.
//
// The shortest route has 178 unit steps and changes the level 23 times:
// 1 2 3 2 3 4 5 6 7 8 9 8 9 8 9 8 9 10 9 10 11 12 13, then out through the
// opened gap to the outer ring at V 12 3.

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Levels.hpp"
#include "core/Rules.hpp"
#include "core/Types.hpp"
#include "core/Vec2d.hpp"

enum class RouteEffect { Walk, Raise, Lower, Title, Ending };

struct RouteStep {
    GameState after;
    RouteEffect effect;
};

[[nodiscard]] inline GameState routeStartState() {
    return GameState{0, initialStage(), {}, startTile, initialPlayerGraphics, {}, {}};
}

[[nodiscard]] inline PlayerGraphics routeGraphicsAt(IV tile) {
    return PlayerGraphics{true, FV(static_cast<float>(tile.vx), static_cast<float>(tile.vy))};
}

// The state after one unit step, or absent when tryMove refuses it.
[[nodiscard]] inline std::optional<RouteStep> playRouteStep(const GameState& before, IV step) {
    const std::optional<Move> move = tryMove(before.gStage, before.gInventory, before.gPlayerTilePos + step);
    if (!move) return std::nullopt;
    GameState after = before;
    after.gPlayerTilePos = move->mTargetTilePos;
    after.gPlayerGraphics = routeGraphicsAt(move->mTargetTilePos);
    after.gInventory = applyInventoryChanges(move->mInventoryChanges, before.gInventory);
    after.gStage = replaceCell(CellChange{move->mTargetTilePos, move->mNewTile}, before.gStage);

    const TileKind entered = move->mNewTile.kind();
    if (entered == TileKind::Goal && before.gLevelNumber == levelCount()) return RouteStep{after, RouteEffect::Ending};
    if (entered == TileKind::Goal) {
        const auto& changes = levelTable()[static_cast<std::size_t>(before.gLevelNumber)].ldChanges;
        std::vector<CellChange> record;
        for (const CellChange& change : changes) record.push_back({change.pos, after.gStage.at(change.pos)});
        after.gAccumulatedChanges.insert(after.gAccumulatedChanges.begin(), record);
        after.gStage = applyTileChanges(changes, after.gStage);
        after.gLevelNumber = before.gLevelNumber + 1;
        after.gPlayerTilePos = startTile;
        after.gPlayerGraphics = routeGraphicsAt(startTile);
        return RouteStep{after, RouteEffect::Raise};
    }
    if (entered == TileKind::Start && before.gLevelNumber == 0) return RouteStep{after, RouteEffect::Title};
    if (entered == TileKind::Start) {
        const auto& undone = levelTable()[static_cast<std::size_t>(before.gLevelNumber - 1)].ldChanges;
        std::vector<InventoryChange> removals;
        for (const CellChange& change : undone)
            if (change.tile.kind() == TileKind::Key)
                removals.push_back(InventoryChange::consumeKey(change.tile.keyNumber()));
        after.gStage = applyTileChanges(after.gAccumulatedChanges.front(), after.gStage);
        after.gAccumulatedChanges.erase(after.gAccumulatedChanges.begin());
        after.gInventory = applyInventoryChanges(removals, after.gInventory);
        after.gLevelNumber = before.gLevelNumber - 1;
        after.gPlayerTilePos = goalTile;
        after.gPlayerGraphics = routeGraphicsAt(goalTile);
        return RouteStep{after, RouteEffect::Lower};
    }
    return RouteStep{after, RouteEffect::Walk};
}

// Every step of the route played from routeStartState(); throws
// std::logic_error when a step is refused.
[[nodiscard]] inline std::vector<RouteStep> replayRoute(const std::vector<IV>& route) {
    std::vector<RouteStep> played;
    GameState state = routeStartState();
    for (IV step : route) {
        std::optional<RouteStep> next = playRouteStep(state, step);
        if (!next) throw std::logic_error("route step refused at " + toText(state.gPlayerTilePos));
        state = next->after;
        played.push_back(*next);
    }
    return played;
}

namespace detail {

// Everything that decides what later steps do; the player's graphics follow
// from the tile and are left out.
inline std::string routeStateKey(const GameState& s) {
    std::string key = std::to_string(s.gLevelNumber) + ";" + std::to_string(s.gPlayerTilePos.vx) + "," +
                      std::to_string(s.gPlayerTilePos.vy) + ";" + toText(s.gInventory) + ";";
    for (Tile t : s.gStage.storage()) {
        key += static_cast<char>('A' + static_cast<int>(t.kind()));
        if (t.kind() == TileKind::Key) key += std::to_string(t.keyNumber());
    }
    return key + ";" + toText(s.gAccumulatedChanges);
}

}  // namespace detail

// The shortest list of unit steps from routeStartState() whose last step ends
// the game (breadth-first, the directions tried right, left, up, down).
// Throws std::logic_error when the ending cannot be reached.
[[nodiscard]] inline std::vector<IV> findRouteToEnding() {
    struct Node {
        GameState state;
        std::int64_t parent;
        IV step;
    };
    const IV directions[] = {rightV<>, leftV<>, upV<>, downV<>};
    std::vector<Node> nodes{{routeStartState(), -1, IV(0, 0)}};
    std::unordered_set<std::string> seen{detail::routeStateKey(nodes.front().state)};
    std::deque<std::int64_t> frontier{0};
    while (!frontier.empty()) {
        const std::int64_t current = frontier.front();
        frontier.pop_front();
        for (IV direction : directions) {
            std::optional<RouteStep> next = playRouteStep(nodes[static_cast<std::size_t>(current)].state, direction);
            if (!next) continue;
            if (next->effect == RouteEffect::Ending) {
                std::vector<IV> route{direction};
                for (std::int64_t n = current; nodes[static_cast<std::size_t>(n)].parent >= 0;
                     n = nodes[static_cast<std::size_t>(n)].parent)
                    route.insert(route.begin(), nodes[static_cast<std::size_t>(n)].step);
                return route;
            }
            if (!seen.insert(detail::routeStateKey(next->after)).second) continue;
            nodes.push_back({next->after, current, direction});
            frontier.push_back(static_cast<std::int64_t>(nodes.size()) - 1);
        }
    }
    throw std::logic_error("the ending cannot be reached");
}
