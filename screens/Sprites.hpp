#pragma once
// The game's sprites: loaded once at start-up from twelve BMP files, each
// file that cannot be opened replaced by a small vector drawing.

#include <cstdint>
#include <string>

#include "core/Types.hpp"
#include "platform/picture/Picture.hpp"

// A base picture, drawn under the player figure, and a top picture, drawn
// over it.
struct Sprite {
    Picture spriteBase;
    Picture spriteTop;
};

struct Sprites {
    Sprite floorSprite;
    Sprite wallSprite;
    Sprite startSprite;
    Sprite goalSprite;
    Sprite playerSprite;
    Sprite lockedDoorSprite;
    Sprite unlockedDoorSprite;
    Sprite keySprite;
    Sprite inventoryKeySprite;
};

// Reads, in this order, floor.bmp, wall.bmp, start.bmp, start-top.bmp,
// goal.bmp, goal-top.bmp, player.bmp, locked.bmp, unlocked.bmp,
// unlocked-top.bmp, key.bmp and inventory-key.bmp from the directory (joined
// with "/" unless the directory already ends with one). Each file that cannot
// be opened or read costs one line on standard error, written when it
// happens, and is replaced by its fallback. A file the BMP reader rejects
// throws BmpFormatError out of here, one whose pixels do not fit in memory
// BitmapMemoryError, and the later files are not read.
[[nodiscard]] Sprites loadSprites(const std::string& directory);

// The file's bitmap scaled by 6 in both directions. On an input/output
// failure writes the failure's text and a newline to standard error and
// returns the fallback; every other failure passes through.
[[nodiscard]] Picture loadPictureOr(Picture fallback, const std::string& path);

// A sprite whose base is loadPictureOr(fallback, path) and whose top is empty.
[[nodiscard]] Sprite loadBaseSprite(Picture fallback, const std::string& path);
// A sprite whose base is loadPictureOr(fallback, basePath) and whose top is
// loadPictureOr(blank(), topPath), read in that order.
[[nodiscard]] Sprite loadSpriteWithTop(Picture fallback, const std::string& basePath, const std::string& topPath);

// Empty and XWall cells show a sprite of two empty pictures whatever was
// loaded; every key number shows the same key sprite.
[[nodiscard]] Sprite tileSprite(Tile tile, const Sprites& sprites);
[[nodiscard]] Sprite tileSpriteFor(const Sprites& sprites, Tile tile);
[[nodiscard]] Picture tileBasePicture(const Sprites& sprites, Tile tile);
[[nodiscard]] Picture tileTopPicture(const Sprites& sprites, Tile tile);
[[nodiscard]] Picture playerPicture(const Sprites& sprites);
// The key number is not drawn: every key in the inventory looks alike.
[[nodiscard]] Picture inventoryKeyPicture(const Sprites& sprites, std::int64_t keyNumber);

// The drawing that stands in for the tile's base picture when its file is
// missing.
[[nodiscard]] Picture tileFallbackPicture(Tile tile);

// The text in black, scaled by 0.36 and moved by (-15, -18) so that one
// letter sits about the centre of a tile.
[[nodiscard]] Picture debugLabel(std::string s);
