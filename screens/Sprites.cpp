/*
 * Turns a directory of bitmaps into the set of sprites the game draws, and looks sprites up by
 * tile. loadSprites tries twelve files in a fixed order; one that fails with IoFailure is reported
 * on standard error and replaced by a simple drawing or a blank, so loading goes on. A sprite
 * pairs a base with a top picture, the top being blank for those with a single image. The fallback
 * shapes are statics built on first use, and tileFallbackPicture serves them without any loaded
 * sprites.
 */
#include "screens/Sprites.hpp"

#include <iostream>
#include <utility>

#include "platform/picture/Bmp.hpp"
#include "screens/Drawing.hpp"

namespace {

// Loaded bitmaps are drawn at six times their pixel size: a 10 x 10 image
// fills one 60 x 60 tile.
constexpr float bitmapScale = 6.0f;

// The fallback drawings are constants, built on first use and shared.
const Picture& fallbackCircle() {
    // Radius 30 makes the circle as wide as a 60-unit tile, because fallbacks are not enlarged by
    // bitmapScale.
    static const Picture p = blackCircle(30.0f);
    return p;
}

Picture circleWithLetter(std::string letter) { return pictures({fallbackCircle(), debugLabel(std::move(letter))}); }

const Picture& circleWithS() {
    static const Picture p = circleWithLetter("S");
    return p;
}

const Picture& circleWithG() {
    static const Picture p = circleWithLetter("G");
    return p;
}

const Picture& circleWithK() {
    static const Picture p = circleWithLetter("K");
    return p;
}

const Picture& face() {
    // The white circle comes first so that it lies beneath the outline and the label.
    static const Picture p = pictures(
        {coloured(white, thickCircle(0.0f, 60.0f)), pictures({fallbackCircle(), rotated(90.0f, debugLabel(":)"))})});
    return p;
}

const Picture& unlockedDoor() {
    static const Picture p = pictures({fallbackCircle(), rotated(-90.0f, debugLabel("D"))});
    return p;
}

// The dash has the same label offset and rotation as the D, so the locked door is the unlocked one
// plus a single extra label.
const Picture& lockedDoor() {
    static const Picture p = pictures({unlockedDoor(), rotated(-90.0f, debugLabel("-"))});
    return p;
}

const Sprite& emptySprite() {
    static const Sprite s{blank(), blank()};
    return s;
}

// Adds a slash only when the directory does not end in one: "art" and "art/" both give
// "art/key.bmp".
std::string joinPath(const std::string& directory, const std::string& file) {
    if (!directory.empty() && directory.back() == '/') {
        return directory + file;
    }
    return directory + "/" + file;
}

}  // namespace

Picture debugLabel(std::string s) { return translated(-15.0f, -18.0f, scaleUniform(0.36f, blackText(std::move(s)))); }

Picture loadPictureOr(Picture fallback, const std::string& path) {
    try {
        // Only the loaded bitmap is scaled. Exceptions other than IoFailure pass through to the
        // caller.
        return scaleUniform(bitmapScale, readBmpPicture(path));
    } catch (const IoFailure& failure) {
        // One write per line, flushed at once, so the lines come out in file
        // order even when standard error is shared.
        std::cerr << (std::string(failure.what()) + "\n") << std::flush;
        return fallback;
    }
}

Sprite loadBaseSprite(Picture fallback, const std::string& path) {
    return Sprite{loadPictureOr(std::move(fallback), path), blank()};
}

// The two files fail independently: an unreadable top prints its own line and leaves a blank top
// with whatever base was obtained.
Sprite loadSpriteWithTop(Picture fallback, const std::string& basePath, const std::string& topPath) {
    Picture base = loadPictureOr(std::move(fallback), basePath);
    Picture top = loadPictureOr(blank(), topPath);
    return Sprite{std::move(base), std::move(top)};
}

Sprites loadSprites(const std::string& directory) {
    const auto path = [&directory](const char* file) { return joinPath(directory, file); };
    // Each statement reads its files before the next one starts: the order of
    // the reads is the order of the error lines.
    Sprite floor = loadBaseSprite(blank(), path("floor.bmp"));
    Sprite wall = loadBaseSprite(fallbackCircle(), path("wall.bmp"));
    Sprite start = loadSpriteWithTop(circleWithS(), path("start.bmp"), path("start-top.bmp"));
    Sprite goal = loadSpriteWithTop(circleWithG(), path("goal.bmp"), path("goal-top.bmp"));
    Sprite player = loadBaseSprite(face(), path("player.bmp"));
    Sprite locked = loadBaseSprite(lockedDoor(), path("locked.bmp"));
    Sprite unlocked = loadSpriteWithTop(unlockedDoor(), path("unlocked.bmp"), path("unlocked-top.bmp"));
    Sprite key = loadBaseSprite(circleWithK(), path("key.bmp"));
    Sprite inventoryKey = loadBaseSprite(circleWithK(), path("inventory-key.bmp"));
    // Filled by position, and since all nine values are of type Sprite a swapped pair would
    // compile unnoticed; keep this order in step with the members of Sprites.
    return Sprites{std::move(floor),  std::move(wall),     std::move(start), std::move(goal),        std::move(player),
                   std::move(locked), std::move(unlocked), std::move(key),   std::move(inventoryKey)};
}

Sprite tileSprite(Tile tile, const Sprites& sprites) {
    // With no default label, compilers that check enum switches can warn when a new kind has no
    // case; the return after the switch covers values outside the listed ones.
    switch (tile.kind()) {
        case TileKind::Start: return sprites.startSprite;
        case TileKind::Goal: return sprites.goalSprite;
        case TileKind::Empty: return emptySprite();
        case TileKind::Floor: return sprites.floorSprite;
        case TileKind::Wall: return sprites.wallSprite;
        case TileKind::XWall: return emptySprite();
        case TileKind::LockedDoor: return sprites.lockedDoorSprite;
        case TileKind::UnlockedDoor: return sprites.unlockedDoorSprite;
        case TileKind::Key: return sprites.keySprite;
    }
    return emptySprite();
}

// These choices mirror the fallbacks that loadSprites passes for the base pictures, so a change to
// one needs the same change in the other.
Picture tileFallbackPicture(Tile tile) {
    switch (tile.kind()) {
        case TileKind::Start: return circleWithS();
        case TileKind::Goal: return circleWithG();
        case TileKind::Empty: return blank();
        case TileKind::Floor: return blank();
        case TileKind::Wall: return fallbackCircle();
        case TileKind::XWall: return blank();
        case TileKind::LockedDoor: return lockedDoor();
        case TileKind::UnlockedDoor: return unlockedDoor();
        case TileKind::Key: return circleWithK();
    }
    return blank();
}

Sprite tileSpriteFor(const Sprites& sprites, Tile tile) { return tileSprite(tile, sprites); }

Picture tileBasePicture(const Sprites& sprites, Tile tile) { return tileSprite(tile, sprites).spriteBase; }

Picture tileTopPicture(const Sprites& sprites, Tile tile) { return tileSprite(tile, sprites).spriteTop; }

Picture playerPicture(const Sprites& sprites) { return sprites.playerSprite.spriteBase; }

// The key's number is ignored, so all held keys look alike.
Picture inventoryKeyPicture(const Sprites& sprites, std::int64_t /*keyNumber*/) {
    return sprites.inventoryKeySprite.spriteBase;
}
