/*
 * Builds the graph of events and behaviours that turns window input and simulation steps into the
 * game state and the picture drawn from it. Steps that tryMove allows become moves, which feed the
 * player, stage and inventory at once, and entering a goal or start square may also change the
 * level. A level change has two phases: the number changes with the move, but the teleport, stage
 * edit and key removals wait until the level card unblocks. The parts feed back into each other
 * only through loops, and the build function must define each loop it opens.
 */
#include "game/GameNetwork.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/InputBlocking.hpp"
#include "core/Levels.hpp"
#include "core/Rules.hpp"
#include "game/Keys.hpp"
#include "screens/Ending.hpp"
#include "screens/LevelCard.hpp"
#include "screens/PlayScreen.hpp"
#include "screens/StageAnimations.hpp"
#include "screens/TitleScreen.hpp"

FV vToFloat(IV v) { return {static_cast<float>(v.vx), static_cast<float>(v.vy)}; }

CellChange moveCellChange(const Move& move) { return {move.mTargetTilePos, move.mNewTile}; }

// These tests split the entries to goal and start squares between two outcomes. Below levelCount()
// a goal raises the level, at levelCount() it starts the ending; above 0 a start square lowers the
// level, at 0 it brings the title. Changing one test without its partner would let both outcomes
// or neither happen.
bool belowLevelCount(std::int64_t n) { return n < levelCount(); }
bool isPositive(std::int64_t n) { return 0 < n; }
bool isLevelZero(std::int64_t n) { return n == 0; }
bool isLastLevel(std::int64_t n) { return n == levelCount(); }
bool isGoalTile(Tile tile) { return tile.kind() == TileKind::Goal; }
bool isStartTile(Tile tile) { return tile.kind() == TileKind::Start; }

// The table is read with at(): a level outside it is a broken invariant and
// ends the program with an error rather than reading past the table.
static const LevelDescription& levelEntry(std::int64_t index) {
    return levelTable().at(static_cast<std::size_t>(index));
}

// The table counts from 0 and the levels it describes from 1, so the level before the raise is
// also the index of the one being reached: a raise from 0 to 1 reads entry 0.
LevelChange levelUpChange(std::int64_t n) { return {true, levelEntry(n).ldChanges}; }

LevelChange levelDownChange(const UndoStack& stack) { return {false, stack.at(0)}; }

// The stage must still be the one from before the change, since its tiles are what a later
// lowering restores: if a raise turns a start tile into a goal, the record keeps that position
// with the start tile. A lowering reads neither the stage nor the change's cells, and leaves an
// empty stack as it is.
UndoStack recordChange(const Stage& stage, const LevelChange& change, UndoStack stack) {
    if (change.lcApplied) {
        std::vector<CellChange> record;
        record.reserve(change.lcChanges.size());
        for (const CellChange& c : change.lcChanges) record.push_back({c.pos, stage.at(c.pos)});
        stack.insert(stack.begin(), std::move(record));
    } else if (!stack.empty()) {
        stack.erase(stack.begin());
    }
    return stack;
}

// Index n - 1 is the entry that the raise to n wrote, so a lowering from 2 to 1 looks up entry 1.
// With n = 0 the negative index wraps to a huge one in levelEntry's cast, and at() refuses it.
std::vector<InventoryChange> levelKeyRemovals(std::int64_t n) {
    std::vector<InventoryChange> removals;
    for (const CellChange& c : levelEntry(n - 1).ldChanges) {
        if (c.tile.kind() == TileKind::Key) removals.push_back(InventoryChange::consumeKey(c.tile.keyNumber()));
    }
    return removals;
}

std::vector<std::string> keepRecentMessages(std::string line, std::vector<std::string> lines) {
    lines.insert(lines.begin(), std::move(line));
    if (lines.size() > 10) lines.resize(10);
    return lines;
}

// Each occurrence x of e becomes f(b, x), with b's value from before the firing.
template <class F, class B, class T>
static auto snapshotWith(F f, Behaviour<B> b, Event<T> e) {
    using R = std::decay_t<std::invoke_result_t<F&, const B&, const T&>>;
    // The behaviour becomes a behaviour of one-argument functions, which applyBehaviour applies to
    // the occurrences. f and value are captured by copy, so the built function does not depend on
    // the reference it was given.
    return applyBehaviour(
        combineBehaviours(
            [f](const B& value) { return std::function<R(T)>([f, value](const T& x) { return f(value, x); }); }, b),
        e);
}

// The occurrences of e for which keep holds, without their values.
template <class T, class P>
static Event<Unit> occurrencesWhere(P keep, Event<T> e) {
    return keepPresent(
        mapEvent([keep](const T& x) { return keep(x) ? std::optional<Unit>(Unit{}) : std::nullopt; }, e));
}

template <class T, class U>
static Event<T> replacedBy(T value, Event<U> e) {
    return mapEvent([value](const U&) { return value; }, e);
}

using HeldKeys = std::vector<std::int64_t>;

GameNetworkOutput gameNetworkWithState(Sprites sprites, Event<Unit> step, Behaviour<float> elapsed,
                                       Event<WindowEvent> input) {
    // Forward references. Every cycle of the game runs through the value one of
    // these behaviours had before the firing: a move reads the stage, keys, tile
    // and level that it changes; the steps read the blockers that the moves feed;
    // a lowering reads the undo stack its own level change pops.
    const EventLoop<Unit> walkEndedLoop;
    const BehaviourLoop<bool> inputFreeLoop;
    const BehaviourLoop<IV> playerTileLoop;
    const BehaviourLoop<Stage> stageLoop;
    const BehaviourLoop<HeldKeys> inventoryLoop;
    const BehaviourLoop<std::int64_t> levelLoop;
    const BehaviourLoop<UndoStack> undoLoop;
    const Behaviour<IV> playerTileBefore = playerTileLoop.behaviour();
    const Behaviour<Stage> stageBefore = stageLoop.behaviour();
    const Behaviour<HeldKeys> inventoryBefore = inventoryLoop.behaviour();
    const Behaviour<std::int64_t> levelBefore = levelLoop.behaviour();
    const Behaviour<UndoStack> undoBefore = undoLoop.behaviour();

    // Steps: dropped while any blocker blocked input as the firing began.
    const Event<IV> steps = gateEvent(inputFreeLoop.behaviour(), directionMoves(walkEndedLoop.event(), input));

    // Moves: a refused step leaves nothing behind.
    const Event<IV> targets = snapshotWith([](IV tile, IV s) { return vPlus(tile, s); }, playerTileBefore, steps);
    // Stage and keys are bound first, so that one function can judge any target tile. A refused
    // step is an empty result from tryMove, which keepPresent drops.
    const Behaviour<std::function<std::optional<Move>(IV)>> tryOnStage = combineBehaviours(
        [](const Stage& stage, const HeldKeys& keys) {
            return std::function<std::optional<Move>(IV)>([stage, keys](IV t) { return tryMove(stage, keys, t); });
        },
        stageBefore, inventoryBefore);
    const Event<Move> moves = keepPresent(applyBehaviour(tryOnStage, targets));

    // Entering never changes a goal or a start square, so the move's new tile
    // is the square's own.
    const Event<Unit> goalEntered = occurrencesWhere([](const Move& m) { return isGoalTile(m.mNewTile); }, moves);
    const Event<Unit> startEntered = occurrencesWhere([](const Move& m) { return isStartTile(m.mNewTile); }, moves);

    // Level: the new number holds from the end of the move's firing.
    const Event<std::int64_t> levelUp =
        gateEvent(combineBehaviours(belowLevelCount, levelBefore),
                  snapshotWith([](std::int64_t n, Unit) { return n + 1; }, levelBefore, goalEntered));
    // Both gates and both sums read the level from before the firing, which keeps the number
    // within 0 and levelCount(): from 0 it can only rise, from levelCount() only fall.
    const Event<std::int64_t> levelDown =
        gateEvent(combineBehaviours(isPositive, levelBefore),
                  snapshotWith([](std::int64_t n, Unit) { return n - 1; }, levelBefore, startEntered));
    const Behaviour<std::int64_t> level = holdLatest(std::int64_t{0}, mergeEvents(levelDown, levelUp));
    levelLoop.define(level);

    // What the change will do once the level card lets it take effect. The two
    // holds without a start value are read only at the card's unblocking, which
    // only a raise or a lowering can bring about.
    const Behaviour<IV> pendingTeleport =
        holdLatest(mergeEvents(replacedBy(startTile, levelUp), replacedBy(goalTile, levelDown)));
    // Built at the move's firing, because the level has already changed when the card unblocks. On
    // a raise from 0 to 1, levelBefore gives 0 here and picks entry 0; read at the unblocking it
    // would give 1 and pick level 2's changes. The lowering's record is still on the stack here,
    // since it is popped only when levelChange occurs.
    const Behaviour<LevelChange> pendingLevelChange = holdLatest(
        mergeEvents(snapshotWith([](std::int64_t n, std::int64_t) { return levelUpChange(n); }, levelBefore, levelUp),
                    snapshotWith([](const UndoStack& stack, std::int64_t) { return levelDownChange(stack); },
                                 undoBefore, levelDown)));
    // A lowering takes back the keys placed by the level being left. A raise stores an empty list,
    // because the hold would otherwise still carry the last lowering's removals and hand them out
    // again at the raise's own unblocking.
    const Behaviour<std::vector<InventoryChange>> pendingKeyRemovals = holdLatest(
        std::vector<InventoryChange>{},
        mergeEvents(
            snapshotWith([](std::int64_t n, std::int64_t) { return levelKeyRemovals(n); }, levelBefore, levelDown),
            replacedBy(std::vector<InventoryChange>{}, levelUp)));

    const InputBlocking<Picture> levelCardBlocker =
        inputBlocking(step, elapsed, blank(),
                      mergeEvents(mapEvent(levelDownAnimation, levelDown), mapEvent(levelUpAnimation, levelUp)));
    const Event<Unit> cardUnblocked = levelCardBlocker.ibUnblocked;
    const Event<IV> teleports = sampleBehaviour(pendingTeleport, cardUnblocked);
    const Event<LevelChange> levelChange = sampleBehaviour(pendingLevelChange, cardUnblocked);
    const Event<std::vector<InventoryChange>> keyRemovals = sampleBehaviour(pendingKeyRemovals, cardUnblocked);

    // Player.
    const Behaviour<IV> playerTile =
        holdLatest(startTile, mergeEvents(mapEvent([](const Move& m) { return m.mTargetTilePos; }, moves), teleports));
    playerTileLoop.define(playerTile);
    // The target enters playerTile in this same firing, so the start of the walk has to come from
    // the value before it; the new one would give a walk from the target to itself.
    const Event<InputBlockingAnimation<PlayerGraphics>> walks =
        snapshotWith([](IV tile, const Move& m) { return playerWalk(vToFloat(tile), vToFloat(m.mTargetTilePos)); },
                     playerTileBefore, moves);
    const Event<InputBlockingAnimation<PlayerGraphics>> placements = snapshotWith(
        [](IV tile, IV t) { return playerBlinkWalk(vToFloat(tile), vToFloat(t)); }, playerTileBefore, teleports);
    // Walks and placements share one blocker, so the unblocking passed to walkEndedLoop covers a
    // teleport's animation as well as a walk.
    const InputBlocking<PlayerGraphics> playerBlocker =
        inputBlocking(step, elapsed, initialPlayerGraphics, mergeEvents(walks, placements));
    walkEndedLoop.define(playerBlocker.ibUnblocked);

    // Stage and undo stack.
    const Event<InputBlockingAnimation<Stage>> flickers =
        snapshotWith([](const Stage& stage, const LevelChange& c) { return stageChangeAnimation(stage, c.lcChanges); },
                     stageBefore, levelChange);
    const Event<InputBlockingAnimation<Stage>> cellWrites =
        snapshotWith([](const Stage& stage, const Move& m) { return instantStageChange(stage, moveCellChange(m)); },
                     stageBefore, moves);
    const InputBlocking<Stage> stageBlocker =
        inputBlocking(step, elapsed, initialStage(), mergeEvents(flickers, cellWrites));
    const Behaviour<Stage> stage = stageBlocker.ibValue;
    stageLoop.define(stage);
    // The stack changes at the card's unblocking, the level number earlier, at the move. After a
    // raise from 0 to 1 the stack is still empty until the card lets go, and levelDownChange would
    // throw on it; the card's share in inputFree keeps steps out during that gap.
    const Behaviour<UndoStack> accumulatedChanges =
        accumulateValues(UndoStack{}, snapshotWith(
                                          [](const Stage& s, const LevelChange& c) {
                                              return std::function<UndoStack(UndoStack)>([s, c](UndoStack stack) {
                                                  return recordChange(s, c, std::move(stack));
                                              });
                                          },
                                          stageBefore, levelChange));
    undoLoop.define(accumulatedChanges);

    // Inventory: a move's changes and the keys taken back after a lowering.
    const auto applyingChanges = [](const std::vector<InventoryChange>& changes) {
        return std::function<HeldKeys(HeldKeys)>(
            [changes](HeldKeys keys) { return applyInventoryChanges(changes, keys); });
    };
    const Behaviour<HeldKeys> inventory = accumulateValues(
        HeldKeys{},
        mergeEvents(mapEvent([applyingChanges](const Move& m) { return applyingChanges(m.mInventoryChanges); }, moves),
                    mapEvent(applyingChanges, keyRemovals)));
    inventoryLoop.define(inventory);

    // Overlays.
    const InputBlocking<Picture> titleBlocker =
        titleScreen(gateEvent(combineBehaviours(isLevelZero, levelBefore), startEntered), step, elapsed, input);
    // At levelCount() the gate on levelUp is shut, so this goal entry brings no card, teleport or
    // stage change, and the player's tile stays on the goal.
    const InputBlocking<Picture> endingBlocker = inputBlocking(
        step, elapsed, blank(),
        replacedBy(endingAnimation(), gateEvent(combineBehaviours(isLastLevel, levelBefore), goalEntered)));

    // The value reaches the gate on steps through inputFreeLoop, because all five blockers are
    // built from events that descend from those steps.
    const Behaviour<bool> inputFree =
        combineBehaviours([](bool player, bool stageChanging, bool title, bool card,
                             bool ending) { return !(player || stageChanging || title || card || ending); },
                          playerBlocker.ibBlocked, stageBlocker.ibBlocked, titleBlocker.ibBlocked,
                          levelCardBlocker.ibBlocked, endingBlocker.ibBlocked);
    inputFreeLoop.define(inputFree);

    // Nothing in the game writes a debug message; the list stays empty.
    const Behaviour<std::vector<std::string>> debugMessages = accumulateValues(
        std::vector<std::string>{},
        mapEvent(
            [](const std::string& m) {
                return std::function<std::vector<std::string>(std::vector<std::string>)>(
                    [m](std::vector<std::string> lines) { return keepRecentMessages(m, std::move(lines)); });
            },
            neverEvent<std::string>()));

    // The tile and the graphics come from different sources: during a walk playerTile is already
    // the target, while the graphics follow the blocker's animation.
    const Behaviour<GameState> gameState = combineBehaviours(
        [](std::int64_t n, const Stage& s, const HeldKeys& keys, IV tile, PlayerGraphics graphics,
           const UndoStack& undo,
           const std::vector<std::string>& messages) { return GameState{n, s, keys, tile, graphics, undo, messages}; },
        level, stage, inventory, playerTile, playerBlocker.ibValue, accumulatedChanges, debugMessages);

    // Walk and stage animations need no layer of their own, since their current values are already
    // inside the game state.
    const Behaviour<Picture> frame = combineBehaviours(
        [sprites](const GameState& gs, const Picture& title, const Picture& card, const Picture& ending) {
            return pictures({renderGameState(sprites, gs), title, card, ending});
        },
        gameState, titleBlocker.ibValue, levelCardBlocker.ibValue, endingBlocker.ibValue);
    return {frame, gameState, inputFree};
}

Behaviour<Picture> gameNetwork(Sprites sprites, Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
    return gameNetworkWithState(std::move(sprites), step, elapsed, input).frame;
}
