/*
 * Checks what the play screen draws: the two stage layers, the player between them, the inventory,
 * the level label, the debug lines and the way renderGameState nests them. Some tests compare
 * whole picture trees, where even an empty picture inside a translation counts. Others flatten the
 * tree with placements into positions and pictures, so that the nesting no longer matters. The
 * marked sprites give each sprite picture a text of its own, which shows exactly which one was
 * drawn.
 */
#include "screens/PlayScreen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/Levels.hpp"
#include "core/Rules.hpp"
#include "screens/Drawing.hpp"

namespace {

// A picture below its translations and lists: where it ends up and what it
// is, in drawing order.
struct Placed {
    Point at;
    Picture picture;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// Only translations and lists are opened. Scalings and colours stay part of the collected picture,
// so a translation inside a scaling is not added to the position. Lists are walked in order, which
// keeps the drawing order. A list holding q and translated(35, 0, q), moved by (-300, 180), gives
// q at (-300, 180) and at (-265, 180).
void collect(const Picture& p, Point at, std::vector<Placed>& out) {
    if (const auto* t = std::get_if<Translated>(&p.node())) {
        collect(t->picture, Point{at.x + t->dx, at.y + t->dy}, out);
    } else if (const auto* list = std::get_if<Pictures>(&p.node())) {
        for (const Picture& q : list->pictures) collect(q, at, out);
    } else if (!std::holds_alternative<Blank>(p.node())) {
        out.push_back(Placed{at, p});
    }
}

// The non-empty pictures of p with their positions, in drawing order.
std::vector<Placed> placements(const Picture& p) {
    std::vector<Placed> out;
    collect(p, Point{0.0f, 0.0f}, out);
    return out;
}

// Sprites whose every picture is told apart by its text.
Sprites markedSprites(const std::string& tag = "") {
    const auto sprite = [&tag](const std::string& name) {
        return Sprite{text(tag + name + " base"), text(tag + name + " top")};
    };
    // Positional, so the order must be that of the fields of Sprites.
    return Sprites{sprite("floor"),  sprite("wall"),     sprite("start"), sprite("goal"),         sprite("player"),
                   sprite("locked"), sprite("unlocked"), sprite("key"),   sprite("inventory key")};
}

// The layers as their definition composes them, without any caching.
Picture baseByDefinition(const Sprites& s, const Stage& stage) {
    return drawArrayGrid(cellSize, cellSize, stage.mapCells([&s](Tile t) { return tileSprite(t, s).spriteBase; }));
}
Picture topByDefinition(const Sprites& s, const Stage& stage) {
    return drawArrayGrid(cellSize, cellSize, stage.mapCells([&s](Tile t) { return tileSprite(t, s).spriteTop; }));
}

GameState stateWith(std::int64_t level, PlayerGraphics graphics, std::vector<std::int64_t> keys,
                    std::vector<std::string> debug) {
    return GameState{level, initialStage(), std::move(keys), startTile, graphics, {}, std::move(debug)};
}

TEST(PlayScreen, EveryCellOfTheWorldSitsAtItsScreenPositionColumnByColumn) {
    const Sprites s = markedSprites();
    std::vector<Placed> expected;
    for (const auto& [position, tile] : initialStage().cells()) {
        const Picture base = tileSprite(tile, s).spriteBase;
        // placements drops empty pictures, so the expected list must leave them out too.
        if (std::holds_alternative<Blank>(base.node())) continue;
        // Cells are 60 wide and the stage is shifted by (-360, -300): cell (4, 7) lies at 60 * 4 -
        // 360 = -120 and 60 * 7 - 300 = 120.
        expected.push_back(
            {Point{60.0f * static_cast<float>(position.vx) - 360.0f, 60.0f * static_cast<float>(position.vy) - 300.0f},
             base});
    }
    EXPECT_EQ(placements(drawStageBase(s, initialStage())), expected);
}

TEST(PlayScreen, StartTileAndRoomCornersLieWhereTheLayoutPutsThem) {
    const Sprites s = markedSprites();
    const std::vector<Placed> tops = placements(drawStageTop(s, initialStage()));
    // The tops of the world: the start square and every goal square.
    ASSERT_FALSE(tops.empty());
    bool startSeen = false;
    for (const Placed& p : tops) {
        if (p.picture == text("start top")) {
            EXPECT_EQ(p.at, (Point{-120.0f, 120.0f}));
            startSeen = true;
        }
    }
    // Without this the loop would also pass if no start square had been drawn.
    EXPECT_TRUE(startSeen);
    const std::vector<Placed> bases = placements(drawStageBase(s, initialStage()));
    EXPECT_EQ(bases.front().at, (Point{-360.0f, -300.0f}));  // cell V 0 0, a goal square
    EXPECT_EQ(bases.back().at, (Point{360.0f, 300.0f}));     // cell V 12 10
}

TEST(PlayScreen, StageLayersEqualTheirDefinitionWhateverWasDrawnBefore) {
    const Sprites s = markedSprites();
    const Sprites other = markedSprites("other ");
    const Stage first = initialStage();
    // walled and keyed each set one cell of the stage before, so a layer remembered from the wrong
    // stage may be off by a single cell.
    const Stage walled = replaceCell(CellChange{IV{6, 4}, Tile::wall()}, first);
    const Stage keyed = replaceCell(CellChange{IV{6, 6}, Tile::key(0)}, walled);
    // Repeated stages, two stages by turns (as a flicker draws them), a
    // stage met again after two others, and the same stages with other
    // sprites.
    const std::vector<std::pair<const Sprites*, Stage>> draws = {
        {&s, first}, {&s, first}, {&s, walled},    {&s, first},     {&s, walled},
        {&s, keyed}, {&s, first}, {&other, first}, {&other, keyed}, {&s, keyed}};
    for (const auto& [sprites, stage] : draws) {
        EXPECT_EQ(drawStageBase(*sprites, stage), baseByDefinition(*sprites, stage));
        EXPECT_EQ(drawStageTop(*sprites, stage), topByDefinition(*sprites, stage));
    }
}

TEST(PlayScreen, RenderGameStateIsTheNestOfLayers) {
    // Invisible player, no keys, no debug lines.
    const Sprites s = markedSprites();
    const PlayerGraphics hidden{false, FV{4.0f, 7.0f}};
    // The order decides what covers what: base, player, tops, then inventory and debug lines. The
    // hidden player and the empty inventory stay in the tree as moved blanks, and equality sees
    // them.
    const Picture expected = pictures({
        translated(-315.0f, 200.0f, scaled(0.2f, 0.2f, coloured(black, text("Level 3")))),
        pictures({
            baseByDefinition(s, initialStage()),
            pictures({
                translated(-360.0f, -300.0f, blank()),
                pictures({
                    topByDefinition(s, initialStage()),
                    pictures({translated(-300.0f, 180.0f, blank()), blank()}),
                }),
            }),
        }),
    });
    EXPECT_EQ(renderGameState(s, stateWith(3, hidden, {}, {})), expected);
}

TEST(PlayScreen, PlayerStandsOnTheCellOfItsScreenPosition) {
    const Sprites s = markedSprites();
    struct Case {
        FV screenPos;
        Point at;
    };
    // A position between two cells is scaled the same way: 4.5 gives 60 * 4.5 - 360 = -90.
    const std::vector<Case> cases = {
        {FV{4.0f, 7.0f}, Point{-120.0f, 120.0f}},
        {FV{4.5f, 7.0f}, Point{-90.0f, 120.0f}},
        {FV{8.0f, 3.0f}, Point{120.0f, -120.0f}},
    };
    for (const Case& c : cases) {
        const Picture player =
            centerOnStage(initialStage(), playerGraphicsPicture(s, PlayerGraphics{true, c.screenPos}));
        EXPECT_EQ(placements(player), (std::vector<Placed>{{c.at, text("player base")}}));
    }
    EXPECT_EQ(playerGraphicsPicture(s, PlayerGraphics{false, FV{4.0f, 7.0f}}), blank());
    // cellToScreen multiplies by 60 and does not centre; centerOnStage adds that shift.
    EXPECT_EQ(cellToScreen(FV{1.5f, -2.0f}, text("p")), translated(90.0f, -120.0f, text("p")));
}

TEST(PlayScreen, StageIsCentredByItsUpperCornerAlone) {
    // The shift is -30 times the upper corner: 4 gives -120, 12 gives -360, 10 gives -300. The
    // lower corner (2, 2) has no influence.
    const Stage small = Stage::fromTiles({IV{2, 2}, IV{4, 4}}, std::vector<Tile>(9, Tile::floor()));
    EXPECT_EQ(centerOnStage(small, text("p")), translated(-120.0f, -120.0f, text("p")));
    EXPECT_EQ(centerOnStage(initialStage(), text("p")), translated(-360.0f, -300.0f, text("p")));
}

TEST(PlayScreen, InventoryKeysRunRightwardFromTheNewest) {
    const Sprites s = markedSprites();
    const Picture key = scaled(0.5f, 0.5f, text("inventory key base"));
    // Keys stand 35 apart, the first of the list leftmost. Two keys of the same number are drawn
    // twice, and the number does not change the picture.
    EXPECT_EQ(placements(inventoryPicture(s, {2, 2, 0})),
              (std::vector<Placed>{
                  {Point{-300.0f, 180.0f}, key}, {Point{-265.0f, 180.0f}, key}, {Point{-230.0f, 180.0f}, key}}));
    // The empty inventory keeps its translation, while debugMessageLines gives a plain blank for
    // no lines.
    EXPECT_EQ(inventoryPicture(s, {}), translated(-300.0f, 180.0f, blank()));
}

TEST(PlayScreen, DebugLinesRiseFromTheNewest) {
    const auto line = [](const std::string& t) { return scaled(0.1f, 0.1f, coloured(black, text(t))); };
    // The first line of the list is the lowest; each further one sits 11 higher.
    EXPECT_EQ(placements(debugMessageLines({"newest", "older", "oldest"})),
              (std::vector<Placed>{{Point{-315.0f, -235.0f}, line("newest")},
                                   {Point{-315.0f, -224.0f}, line("older")},
                                   {Point{-315.0f, -213.0f}, line("oldest")}}));
    EXPECT_EQ(debugMessageLines({}), blank());
}

TEST(PlayScreen, LevelLabelNamesTheLevel) {
    for (const std::int64_t level : {0, 13}) {
        EXPECT_EQ(
            levelLabel(level),
            translated(-315.0f, 200.0f, scaled(0.2f, 0.2f, coloured(black, text("Level " + std::to_string(level))))));
    }
}

TEST(PlayScreen, KeysAndDebugLinesAreTheTopLayers) {
    const Sprites s = markedSprites();
    const GameState gs = stateWith(1, PlayerGraphics{true, FV{5.0f, 7.0f}}, {1, 0}, {"hello"});
    const std::vector<Placed> all = placements(renderGameState(s, gs));
    // Guards the subtractions below: the size is unsigned and would wrap on a shorter list.
    ASSERT_GE(all.size(), 4u);
    const Picture key = scaled(0.5f, 0.5f, text("inventory key base"));
    EXPECT_EQ(all[all.size() - 3], (Placed{Point{-300.0f, 180.0f}, key}));
    EXPECT_EQ(all[all.size() - 2], (Placed{Point{-265.0f, 180.0f}, key}));
    EXPECT_EQ(all.back(), (Placed{Point{-315.0f, -235.0f}, scaled(0.1f, 0.1f, coloured(black, text("hello")))}));
}

}  // namespace
