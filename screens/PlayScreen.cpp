#include "screens/PlayScreen.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "screens/Drawing.hpp"

namespace {

constexpr float inventoryX = -300.0f;
constexpr float inventoryY = 180.0f;
constexpr float inventorySpacing = 35.0f;
constexpr float inventoryKeyScale = 0.5f;
constexpr float labelX = -315.0f;
constexpr float labelY = 200.0f;
constexpr float labelScale = 0.2f;
constexpr float debugX = -315.0f;
constexpr float debugY = -235.0f;
constexpr float debugScale = 0.1f;
constexpr float debugSpacing = 11.0f;

using LayerOf = Picture (*)(const Sprite&);

Picture baseOf(const Sprite& s) { return s.spriteBase; }
Picture topOf(const Sprite& s) { return s.spriteTop; }

// The layer's picture of each sprite that a tile can show, in field order:
// what a stage layer drawn with these sprites depends on.
std::array<Picture, 7> layerPictures(const Sprites& s, LayerOf layer) {
    return {layer(s.floorSprite),      layer(s.wallSprite),         layer(s.startSprite), layer(s.goalSprite),
            layer(s.lockedDoorSprite), layer(s.unlockedDoorSprite), layer(s.keySprite)};
}

// A cache of the pure function (sprites, stage) -> stage layer, holding the
// two latest results of each layer. Every frame draws both layers, but the
// stage changes only when a step writes a different tile or a level change
// flickers between two stages, so a frame normally finds its layers here.
// When the stage did change, the cells whose tile stayed keep the placed
// pictures of the latest result and only the changed ones are built again.
// An entry keeps the stage and the sprite pictures it was drawn from, and
// hits are decided by equality of those values, so the result is always the
// picture that the layer's definition gives.
struct LayerEntry {
    Stage stage;
    std::array<Picture, 7> sprites;
    Picture layer;
};

// The latest entry first; at most two. thread_local: each thread that draws
// has its own.
using LayerMemo = std::vector<LayerEntry>;

// The placed cell pictures of a layer, in storage order: the list inside the
// centring translation.
const std::vector<Picture>& placedCells(const Picture& layer) {
    return std::get<Pictures>(std::get<Translated>(layer.node()).picture.node()).pictures;
}

Picture drawStageLayer(const Sprites& sprites, const Stage& stage, LayerOf layer, LayerMemo& memo) {
    std::array<Picture, 7> spritePictures = layerPictures(sprites, layer);
    for (std::size_t k = 0; k < memo.size(); ++k) {
        if (memo[k].sprites == spritePictures && memo[k].stage == stage) {
            std::swap(memo[0], memo[k]);
            return memo[0].layer;
        }
    }
    const LayerEntry* latest = memo.empty() ? nullptr : &memo[0];
    const bool reuseCells =
        latest != nullptr && latest->sprites == spritePictures && latest->stage.bounds() == stage.bounds();
    const auto [lower, upper] = stage.bounds();
    const std::vector<Tile>& tiles = stage.storage();
    std::vector<Picture> placed;
    placed.reserve(tiles.size());
    // Storage order is the drawing order: x outer, y inner.
    std::size_t i = 0;
    for (std::int64_t x = lower.vx; x <= upper.vx; ++x) {
        for (std::int64_t y = lower.vy; y <= upper.vy; ++y, ++i) {
            if (reuseCells && latest->stage.storage()[i] == tiles[i]) {
                placed.push_back(placedCells(latest->layer)[i]);
            } else {
                placed.push_back(placeInCell(cellSize, cellSize, IV{x, y}, layer(tileSprite(tiles[i], sprites))));
            }
        }
    }
    Picture result = centerByUpperCorner(cellSize, cellSize, upper, pictures(std::move(placed)));
    if (memo.size() == 2) memo.pop_back();
    memo.insert(memo.begin(), LayerEntry{stage, std::move(spritePictures), result});
    return result;
}

}  // namespace

Picture cellToScreen(FV screenPos, Picture p) {
    return translated(cellSize * screenPos.vx, cellSize * screenPos.vy, std::move(p));
}

Picture playerGraphicsPicture(const Sprites& sprites, PlayerGraphics graphics) {
    if (!graphics.gPlayerVisible) {
        return blank();
    }
    return cellToScreen(graphics.gPlayerScreenPos, playerPicture(sprites));
}

Picture centerOnStage(const Stage& stage, Picture p) {
    return centerByUpperCorner(cellSize, cellSize, stage.bounds().second, std::move(p));
}

Picture drawStageBase(const Sprites& sprites, const Stage& stage) {
    thread_local LayerMemo memo;
    return drawStageLayer(sprites, stage, baseOf, memo);
}

Picture drawStageTop(const Sprites& sprites, const Stage& stage) {
    thread_local LayerMemo memo;
    return drawStageLayer(sprites, stage, topOf, memo);
}

Picture inventoryPicture(const Sprites& sprites, const std::vector<std::int64_t>& keys) {
    std::vector<Picture> row;
    row.reserve(keys.size());
    for (const std::int64_t key : keys) {
        row.push_back(scaleUniform(inventoryKeyScale, inventoryKeyPicture(sprites, key)));
    }
    return translated(inventoryX, inventoryY, rowOfPictures(inventorySpacing, std::move(row)));
}

Picture levelLabel(std::int64_t levelNumber) {
    return translated(labelX, labelY, scaleUniform(labelScale, blackText("Level " + std::to_string(levelNumber))));
}

Picture debugMessageLine(std::string text) {
    return translated(debugX, debugY, scaleUniform(debugScale, blackText(std::move(text))));
}

Picture debugMessageLines(const std::vector<std::string>& texts) {
    std::vector<Picture> lines;
    lines.reserve(texts.size());
    for (const std::string& t : texts) {
        lines.push_back(debugMessageLine(t));
    }
    return columnOfPictures(debugSpacing, std::move(lines));
}

Picture renderGameState(const Sprites& sprites, const GameState& gs) {
    Picture list5 = pictures({inventoryPicture(sprites, gs.gInventory), debugMessageLines(gs.gDebugMessages)});
    Picture list4 = pictures({drawStageTop(sprites, gs.gStage), std::move(list5)});
    Picture list3 =
        pictures({centerOnStage(gs.gStage, playerGraphicsPicture(sprites, gs.gPlayerGraphics)), std::move(list4)});
    Picture list2 = pictures({drawStageBase(sprites, gs.gStage), std::move(list3)});
    return pictures({levelLabel(gs.gLevelNumber), std::move(list2)});
}
