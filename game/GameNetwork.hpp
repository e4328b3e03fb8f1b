#pragma once
// The game as one event network: steps gated by the five input blockers,
// moves, level changes with their undo records, the title's return, the
// ending, and the four-layer frame.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"
#include "screens/Sprites.hpp"

// A level change: applied is true when the level rises (the changes are the
// reached level's, to be written), false when it falls (the changes are the
// tiles recorded at the raise, to be written back).
struct LevelChange {
    bool lcApplied;
    std::vector<CellChange> lcChanges;
    friend bool operator==(const LevelChange&, const LevelChange&) = default;
};

// One record per level reached, newest first; a record holds, for each cell
// that the raise changed, the tile it held just before.
using UndoStack = std::vector<std::vector<CellChange>>;

// ---- the small functions of the network ----
[[nodiscard]] FV vToFloat(IV v);
[[nodiscard]] CellChange moveCellChange(const Move& move);
[[nodiscard]] bool belowLevelCount(std::int64_t n);
[[nodiscard]] bool isPositive(std::int64_t n);
[[nodiscard]] bool isLevelZero(std::int64_t n);
[[nodiscard]] bool isLastLevel(std::int64_t n);
[[nodiscard]] bool isGoalTile(Tile tile);
[[nodiscard]] bool isStartTile(Tile tile);
// Requires 0 <= n < levelCount(): the changes of level n + 1.
[[nodiscard]] LevelChange levelUpChange(std::int64_t n);
// Requires a non-empty stack: its first record, to be written back.
[[nodiscard]] LevelChange levelDownChange(const UndoStack& stack);
// A raise pushes the record of the stage's present tiles at the change
// positions (the change's own tiles are not used); a lowering pops the first
// record.
[[nodiscard]] UndoStack recordChange(const Stage& stage, const LevelChange& change, UndoStack stack);
// Requires 1 <= n <= levelCount(): a ConsumeKey for each key that level n
// placed, in the order of its changes.
[[nodiscard]] std::vector<InventoryChange> levelKeyRemovals(std::int64_t n);
// The line followed by the list, cut to its first 10 lines.
[[nodiscard]] std::vector<std::string> keepRecentMessages(std::string line, std::vector<std::string> lines);

// The network's frame together with the game state it draws and whether the
// five blockers let steps through, so that callers other than the play loop
// (tests, tools) can watch the game between firings.
struct GameNetworkOutput {
    Behaviour<Picture> frame;
    Behaviour<GameState> gameState;
    Behaviour<bool> inputFree;
};

// Must run inside a network build; creates the nodes and nothing else. `step`
// occurs once per simulation step, `elapsed` is the sum of the step lengths
// (growing only in step firings), `input` carries every window event that
// reaches the game.
[[nodiscard]] GameNetworkOutput gameNetworkWithState(Sprites sprites, Event<Unit> step, Behaviour<float> elapsed,
                                                     Event<WindowEvent> input);

// The frame of gameNetworkWithState: the play screen, the title, the level
// card and the ending, bottom to top.
[[nodiscard]] Behaviour<Picture> gameNetwork(Sprites sprites, Event<Unit> step, Behaviour<float> elapsed,
                                             Event<WindowEvent> input);
