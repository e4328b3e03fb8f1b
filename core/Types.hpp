#pragma once
// The values the game passes around: tiles, key changes, cell changes, the
// stage, level descriptions, moves, the player's appearance and the whole game
// state, with their equality and text forms. All of them are immutable; a
// "change" always builds a new value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ShowNumber.hpp"
#include "core/Vec2d.hpp"

// ---- Tile ----

// The variants of a tile, in declaration order.
enum class TileKind { Start, Goal, Empty, Floor, Wall, XWall, LockedDoor, UnlockedDoor, Key };

// One cell of the stage. The variants are made by the static functions below
// (Tile::start() ... Tile::key(n)) rather than by free functions named after
// the variants: the global name `Key` already means a keyboard key in the
// window layer, and a tile constructor of the same name would clash with it.
// Only a Key tile carries a number; every other tile holds 0 there, so the
// number never tells two tiles of another kind apart.
class Tile {
public:
    [[nodiscard]] static constexpr Tile start() { return Tile(TileKind::Start, 0); }
    [[nodiscard]] static constexpr Tile goal() { return Tile(TileKind::Goal, 0); }
    [[nodiscard]] static constexpr Tile empty() { return Tile(TileKind::Empty, 0); }
    [[nodiscard]] static constexpr Tile floor() { return Tile(TileKind::Floor, 0); }
    [[nodiscard]] static constexpr Tile wall() { return Tile(TileKind::Wall, 0); }
    [[nodiscard]] static constexpr Tile xWall() { return Tile(TileKind::XWall, 0); }
    [[nodiscard]] static constexpr Tile lockedDoor() { return Tile(TileKind::LockedDoor, 0); }
    [[nodiscard]] static constexpr Tile unlockedDoor() { return Tile(TileKind::UnlockedDoor, 0); }
    [[nodiscard]] static constexpr Tile key(std::int64_t keyNumber) { return Tile(TileKind::Key, keyNumber); }

    [[nodiscard]] constexpr TileKind kind() const { return kind_; }
    // The key number of a Key tile; 0 for every other kind.
    [[nodiscard]] constexpr std::int64_t keyNumber() const { return keyNumber_; }

    friend constexpr bool operator==(Tile a, Tile b) { return a.kind_ == b.kind_ && a.keyNumber_ == b.keyNumber_; }

private:
    constexpr Tile(TileKind kind, std::int64_t keyNumber) : kind_(kind), keyNumber_(keyNumber) {}
    TileKind kind_;
    std::int64_t keyNumber_;
};

// ---- InventoryChange ----

enum class InventoryChangeKind { ReceiveKey, ConsumeKey };

// One change of the keys held. Made by InventoryChange::receiveKey(n) and
// InventoryChange::consumeKey(n), in the same style as the tiles.
class InventoryChange {
public:
    [[nodiscard]] static constexpr InventoryChange receiveKey(std::int64_t keyNumber) {
        return InventoryChange(InventoryChangeKind::ReceiveKey, keyNumber);
    }
    [[nodiscard]] static constexpr InventoryChange consumeKey(std::int64_t keyNumber) {
        return InventoryChange(InventoryChangeKind::ConsumeKey, keyNumber);
    }

    [[nodiscard]] constexpr InventoryChangeKind kind() const { return kind_; }
    [[nodiscard]] constexpr std::int64_t keyNumber() const { return keyNumber_; }

    friend constexpr bool operator==(InventoryChange a, InventoryChange b) {
        return a.kind_ == b.kind_ && a.keyNumber_ == b.keyNumber_;
    }

private:
    constexpr InventoryChange(InventoryChangeKind kind, std::int64_t keyNumber) : kind_(kind), keyNumber_(keyNumber) {}
    InventoryChangeKind kind_;
    std::int64_t keyNumber_;
};

// ---- CellChange ----

// The cell at `pos` holds `tile`: a change of a level, an undo record's entry
// (the tile from before), or the cell a move changes.
struct CellChange {
    IV pos;
    Tile tile;
    friend constexpr bool operator==(CellChange a, CellChange b) = default;
};

// ---- arrays indexed by integer vectors ----

using GridBounds = Bounds<std::int64_t>;

// An immutable array indexed by integer vectors between two corners (both
// included), stored column by column in the order of vecRange. Copies share
// the cells; nothing writes into the cells once the array is built.
template <class T>
class GridArray {
public:
    // The array without cells, bounds V 0 0 to V -1 -1.
    GridArray() : bounds_{IV(0, 0), IV(-1, -1)}, cells_(std::make_shared<const std::vector<T>>()) {}

    // Requires exactly one cell per position of the bounds, in storage order;
    // throws std::invalid_argument otherwise.
    [[nodiscard]] static GridArray fromCells(GridBounds bounds, std::vector<T> cells) {
        if (static_cast<std::int64_t>(cells.size()) != vecRangeSize(bounds))
            throw std::invalid_argument("array needs exactly one cell per position of its bounds");
        return GridArray(bounds, std::make_shared<const std::vector<T>>(std::move(cells)));
    }

    [[nodiscard]] GridBounds bounds() const { return bounds_; }
    [[nodiscard]] std::int64_t cellCount() const { return static_cast<std::int64_t>(cells_->size()); }

    // Throws std::out_of_range "Error in array index" for a position outside
    // the bounds.
    [[nodiscard]] T at(IV position) const { return (*cells_)[static_cast<std::size_t>(vecIndex(bounds_, position))]; }

    // Every (position, cell) pair in storage order.
    [[nodiscard]] std::vector<std::pair<IV, T>> cells() const {
        std::vector<std::pair<IV, T>> out;
        out.reserve(cells_->size());
        std::size_t i = 0;
        for (IV p : vecRange(bounds_.first, bounds_.second)) out.emplace_back(p, (*cells_)[i++]);
        return out;
    }

    // The cells alone, in storage order (element vecRawIndex(bounds, p) is p's).
    [[nodiscard]] const std::vector<T>& storage() const { return *cells_; }

    // The array of the same bounds holding f(cell) for every cell.
    template <class F>
    [[nodiscard]] auto mapCells(F f) const -> GridArray<std::decay_t<std::invoke_result_t<F&, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        std::vector<U> mapped;
        mapped.reserve(cells_->size());
        for (const T& cell : *cells_) mapped.push_back(f(cell));
        return GridArray<U>::fromCells(bounds_, std::move(mapped));
    }

    // Two arrays without cells are equal whatever their bounds; otherwise the
    // corners and then the cells in storage order must be equal. Arrays that
    // share their cells and bounds are equal without looking at the cells.
    friend bool operator==(const GridArray& a, const GridArray& b) {
        if (a.cells_->empty()) return b.cells_->empty();
        if (!(a.bounds_.first == b.bounds_.first) || !(a.bounds_.second == b.bounds_.second)) return false;
        if (a.cells_ == b.cells_) return true;
        return *a.cells_ == *b.cells_;
    }

private:
    GridArray(GridBounds bounds, std::shared_ptr<const std::vector<T>> cells)
        : bounds_(bounds), cells_(std::move(cells)) {}

    GridBounds bounds_;
    std::shared_ptr<const std::vector<T>> cells_;
};

// ---- Stage ----

// The world grid: an array of tiles. Every stage of the game has the bounds
// V 0 0 to V 12 10 (cell of (x, y) = x * 11 + y), but nothing here assumes
// them. A Stage is a GridArray<Tile>, so the grid helpers that take arrays
// take stages too.
class Stage : public GridArray<Tile> {
public:
    Stage() = default;
    explicit Stage(GridArray<Tile> tiles) : GridArray<Tile>(std::move(tiles)) {}

    // Requires exactly one tile per position, in storage order (column by
    // column); throws std::invalid_argument otherwise.
    [[nodiscard]] static Stage fromTiles(GridBounds bounds, std::vector<Tile> tiles) {
        return Stage(GridArray<Tile>::fromCells(bounds, std::move(tiles)));
    }
};

// ---- records ----

struct LevelDescription {
    std::vector<CellChange> ldChanges;
    std::string ldAppearMessage;
    std::string ldDisappearMessage;
};

struct Move {
    Tile mNewTile;
    IV mTargetTilePos;
    FV mTargetScreenPos;
    std::vector<InventoryChange> mInventoryChanges;
};

// Equality compares the position as floats: a NaN component is unequal to
// everything, and 0.0 equals -0.0.
struct PlayerGraphics {
    bool gPlayerVisible;
    FV gPlayerScreenPos;
    friend constexpr bool operator==(PlayerGraphics a, PlayerGraphics b) = default;
};

// Equality compares the fields in order and stops at the first unequal one.
struct GameState {
    std::int64_t gLevelNumber;
    Stage gStage;
    std::vector<std::int64_t> gInventory;  // newest first
    IV gPlayerTilePos;
    PlayerGraphics gPlayerGraphics;
    std::vector<std::vector<CellChange>> gAccumulatedChanges;  // undo records, newest first
    std::vector<std::string> gDebugMessages;                   // newest first
    friend bool operator==(const GameState& a, const GameState& b) = default;
};

// ---- text forms ----
// `precedence` is 0 for a value standing alone and for every record field,
// list element and pair component, 11 for the payload of a variant; a form
// that would be ambiguous there is wrapped in parentheses at 11 or more.

[[nodiscard]] std::string toText(std::int64_t n, int precedence = 0);
// Between double quotes; a double quote and a backslash are escaped with a
// backslash, other non-printable characters as "\NNN" (decimal).
[[nodiscard]] std::string toText(const std::string& s, int precedence = 0);
[[nodiscard]] std::string toText(Tile tile, int precedence = 0);
[[nodiscard]] std::string toText(InventoryChange change, int precedence = 0);
// "(pos,tile)" at every precedence.
[[nodiscard]] std::string toText(CellChange change, int precedence = 0);
// "array (lower,upper) [(pos,tile),...]".
[[nodiscard]] std::string toText(const Stage& stage, int precedence = 0);
[[nodiscard]] std::string toText(PlayerGraphics graphics, int precedence = 0);
[[nodiscard]] std::string toText(const GameState& state, int precedence = 0);

// The list form at every precedence, the elements at precedence 0.
template <class T>
[[nodiscard]] std::string toText(const std::vector<T>& xs, int /*precedence*/ = 0) {
    return showListWith(xs, [](const T& x) { return toText(x, 0); });
}

// ---- lists of rows ----
// Row y is element y of the rows, column x is element x of a row; no flipping.

// The error of setListAt and setGridAt for an index outside the list.
[[nodiscard]] inline std::out_of_range outOfBoundsError() { return std::out_of_range("out of bounds"); }

// A copy of the list with element n replaced; throws outOfBoundsError() when
// n is negative or not below the length.
template <class T>
[[nodiscard]] std::vector<T> setListAt(std::int64_t n, T value, std::vector<T> list) {
    if (n < 0 || n >= static_cast<std::int64_t>(list.size())) throw outOfBoundsError();
    list[static_cast<std::size_t>(n)] = std::move(value);
    return list;
}

template <class T>
[[nodiscard]] std::vector<std::vector<T>> setGridAt(IV position, T value, std::vector<std::vector<T>> rows) {
    if (position.vy < 0 || position.vy >= static_cast<std::int64_t>(rows.size())) throw outOfBoundsError();
    auto y = static_cast<std::size_t>(position.vy);
    rows[y] = setListAt(position.vx, std::move(value), std::move(rows[y]));
    return rows;
}

template <class T>
[[nodiscard]] std::optional<T> safeIndex(const std::vector<T>& list, std::int64_t n) {
    if (n < 0 || n >= static_cast<std::int64_t>(list.size())) return std::nullopt;
    return list[static_cast<std::size_t>(n)];
}

template <class T>
[[nodiscard]] std::optional<T> gridLookup(const std::vector<std::vector<T>>& rows, IV position) {
    if (position.vy < 0 || position.vy >= static_cast<std::int64_t>(rows.size())) return std::nullopt;
    return safeIndex(rows[static_cast<std::size_t>(position.vy)], position.vx);
}
