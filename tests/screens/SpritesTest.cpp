/*
 * Checks how the twelve sprite images are read from disk, what is drawn in place of one that
 * cannot be opened, and which sprite each tile gets. A missing or unreadable file, or a directory
 * in its place, costs one line on stderr and is replaced by its fallback drawing, and loading goes
 * on; a file that opens but is no bitmap ends it with BmpFormatError. Many tests therefore capture
 * stderr before the load and compare its lines, in file order, with the expected ones. Those that
 * alter files work in the fixture's own temporary directory.
 */
#include "screens/Sprites.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture/Bmp.hpp"
#include "tests/FileAccess.hpp"

namespace {

namespace fs = std::filesystem;

// The order is that in which loadSprites reads the files. Expected messages and filePictures are
// matched with it by index, so the three must change together.
const std::vector<std::string> fileNames = {"floor.bmp",    "wall.bmp",         "start.bmp",  "start-top.bmp",
                                            "goal.bmp",     "goal-top.bmp",     "player.bmp", "locked.bmp",
                                            "unlocked.bmp", "unlocked-top.bmp", "key.bmp",    "inventory-key.bmp"};

// Falls back to the working directory, so without the variable the tests must be started from the
// directory that holds images.
fs::path shippedImages() {
    const char* source = std::getenv("HARROWMERE_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "images";
}

std::vector<std::string> linesOf(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string doesNotExist(const std::string& path) {
    return path + ": openBinaryFile: does not exist (No such file or directory)";
}

// The fallback drawings, spelled out from the picture primitives.
Picture label(const std::string& s) {
    // The shift lies outside the scaling and is therefore in unscaled units. Where a drawing
    // rotates a label, it turns the already shifted text about the origin, which carries the
    // letter to another place.
    return translated(-15.0f, -18.0f, scaled(0.36f, 0.36f, coloured(black, text(s))));
}
Picture ring() { return coloured(black, circle(30.0f)); }
Picture ringWith(const std::string& s) { return pictures({ring(), label(s)}); }
Picture faceDrawing() {
    return pictures({coloured(white, thickCircle(0.0f, 60.0f)), pictures({ring(), rotated(90.0f, label(":)"))})});
}
Picture unlockedDrawing() { return pictures({ring(), rotated(-90.0f, label("D"))}); }
Picture lockedDrawing() { return pictures({unlockedDrawing(), rotated(-90.0f, label("-"))}); }

// A loaded image is 10 by 10 pixels under a scale of 6, which makes 60 units, the side of a stage
// cell. The fallbacks lack this shape, so a true result means that the file itself was used.
bool isLoadedBitmap(const Picture& p) {
    const auto* scale = std::get_if<Scaled>(&p.node());
    if (scale == nullptr || scale->sx != 6.0f || scale->sy != 6.0f) return false;
    const auto* bitmapNode = std::get_if<BitmapNode>(&scale->picture.node());
    return bitmapNode != nullptr && bitmapNode->bitmap->width == 10 && bitmapNode->bitmap->height == 10;
}

// The twelve pictures of loadSprites in file order.
std::vector<Picture> filePictures(const Sprites& s) {
    // Index 3 is start-top.bmp and so the top of the start sprite; 5 and 9 are the other two tops.
    return {s.floorSprite.spriteBase,       s.wallSprite.spriteBase,       s.startSprite.spriteBase,
            s.startSprite.spriteTop,        s.goalSprite.spriteBase,       s.goalSprite.spriteTop,
            s.playerSprite.spriteBase,      s.lockedDoorSprite.spriteBase, s.unlockedDoorSprite.spriteBase,
            s.unlockedDoorSprite.spriteTop, s.keySprite.spriteBase,        s.inventoryKeySprite.spriteBase};
}

// A fresh directory under the system's temporary directory, removed again
// after the test.
class SpriteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X characters, so it needs this modifiable
        // string; the finished path is read back from it.
        std::string pattern = (fs::temp_directory_path() / "harrowmere-sprites-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A test may have taken away permissions, and a directory that cannot be entered cannot be
        // emptied. Rights are therefore added before the removal, starting at the root, and errors
        // of these calls go into `ignored` instead of being thrown.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(root, ignored);
    }

    // A directory holding copies of the shipped images.
    std::string imagesCopy() {
        const fs::path dir = root / "images";
        fs::create_directory(dir);
        // copy_file throws if the target exists, so a test can call this only once.
        for (const auto& name : fileNames) fs::copy_file(shippedImages() / name, dir / name);
        return dir.string();
    }

    static void writeFile(const fs::path& path, const std::string& content) {
        // Replaces existing content; the stream's destructor flushes and closes the file before
        // the loader opens it.
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    fs::path root;
};

TEST(Sprites, ShippedImagesAreTwelveTenByTenBitmapsReadWithoutComplaint) {
    testing::internal::CaptureStderr();
    const Sprites s = loadSprites(shippedImages().string());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const Picture& p : filePictures(s)) EXPECT_TRUE(isLoadedBitmap(p)) << p;
    // Tops that come from no file stay empty.
    for (const Sprite& sprite :
         {s.floorSprite, s.wallSprite, s.playerSprite, s.lockedDoorSprite, s.keySprite, s.inventoryKeySprite}) {
        EXPECT_EQ(sprite.spriteTop, blank());
    }
}

TEST(Sprites, LoadedPictureIsTheBitmapScaledBySix) {
    const std::string path = (shippedImages() / "wall.bmp").string();
    EXPECT_EQ(loadPictureOr(ring(), path), scaled(6.0f, 6.0f, readBmpPicture(path)));
}

TEST_F(SpriteFiles, NoDirectoryGivesTwelveLinesInOrderAndEveryFallback) {
    const std::string dir = (root / "images").string();
    testing::internal::CaptureStderr();
    const Sprites s = loadSprites(dir);
    std::vector<std::string> expected;
    for (const auto& name : fileNames) expected.push_back(doesNotExist(dir + "/" + name));
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()), expected);

    const std::vector<Picture> fallbacks = {blank(),           ring(),  ringWith("S"), blank(),
                                            ringWith("G"),     blank(), faceDrawing(), lockedDrawing(),
                                            unlockedDrawing(), blank(), ringWith("K"), ringWith("K")};
    const std::vector<Picture> got = filePictures(s);
    ASSERT_EQ(got.size(), fallbacks.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], fallbacks[i]) << fileNames[i];
}

TEST_F(SpriteFiles, DirectoryEndingInSlashGetsNoSecondSlash) {
    const std::string dir = (root / "images").string() + "/";
    testing::internal::CaptureStderr();
    (void)loadSprites(dir);
    const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), doesNotExist(dir + "floor.bmp"));
    EXPECT_EQ(lines.back(), doesNotExist(dir + "inventory-key.bmp"));
}

TEST_F(SpriteFiles, DirectoryInPlaceOfAFileIsReportedAndReplaced) {
    const std::string dir = imagesCopy();
    fs::remove(fs::path(dir) / "wall.bmp");
    fs::create_directory(fs::path(dir) / "wall.bmp");
    testing::internal::CaptureStderr();
    const Sprites s = loadSprites(dir);
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{dir + "/wall.bmp: openBinaryFile: inappropriate type (is a directory)"});
    EXPECT_EQ(s.wallSprite.spriteBase, ring());
    // The floor is read before the wall and the start square after it, so loading went on past the
    // directory.
    EXPECT_TRUE(isLoadedBitmap(s.floorSprite.spriteBase));
    EXPECT_TRUE(isLoadedBitmap(s.startSprite.spriteBase));
}

TEST_F(SpriteFiles, UnreadableFileIsReportedAndReplaced) {
    const std::string dir = imagesCopy();
    fs::permissions(fs::path(dir) / "key.bmp", fs::perms::none);
    // Root ignores file modes, so this has to be in force before loadSprites runs. The test is
    // skipped only if that fails for root, and before stderr is captured, so no capture is left
    // open.
    const WithoutFileAccessOverride asAnyUser;
    if (!asAnyUser.active() && geteuid() == 0) {
        GTEST_SKIP() << "root may read every file, and this thread could not give up that capability";
    }
    testing::internal::CaptureStderr();
    const Sprites s = loadSprites(dir);
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{dir + "/key.bmp: openBinaryFile: permission denied (Permission denied)"});
    EXPECT_EQ(s.keySprite.spriteBase, ringWith("K"));
}

TEST_F(SpriteFiles, MalformedFileEndsLoadingAndTheLaterFilesAreNotRead) {
    // Files 1 to 6 are missing, file 7 is text, files 8 to 12 are missing: the
    // first six cost a line each, the seventh throws, and nothing is said
    // about the five after it.
    const fs::path dir = root / "images";
    fs::create_directory(dir);
    // Opening succeeds here, and the failure comes from the content, which throws instead of using
    // a fallback.
    writeFile(dir / "player.bmp", "this is not a bitmap\n");
    testing::internal::CaptureStderr();
    EXPECT_THROW((void)loadSprites(dir.string()), BmpFormatError);
    std::vector<std::string> expected;
    // player.bmp has index 6, so the six names before it were tried and reported.
    for (std::size_t i = 0; i < 6; ++i) expected.push_back(doesNotExist((dir / fileNames[i]).string()));
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()), expected);
}

TEST_F(SpriteFiles, EmptyFileEndsLoadingToo) {
    const std::string dir = imagesCopy();
    // Truncates the copied image to zero bytes; the file still exists, so no fallback takes its
    // place.
    writeFile(fs::path(dir) / "player.bmp", "");
    EXPECT_THROW((void)loadSprites(dir), BmpFormatError);
}

TEST_F(SpriteFiles, OneMissingFileAmongGoodOnes) {
    const std::string dir = imagesCopy();
    fs::remove(fs::path(dir) / "inventory-key.bmp");
    testing::internal::CaptureStderr();
    const Sprites s = loadSprites(dir);
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()),
              std::vector<std::string>{doesNotExist(dir + "/inventory-key.bmp")});
    EXPECT_EQ(s.inventoryKeySprite.spriteBase, ringWith("K"));
    // Both key sprites have the same fallback, but each has its own file: the key on a tile keeps
    // its image while the inventory shows the letter.
    EXPECT_TRUE(isLoadedBitmap(s.keySprite.spriteBase));
    EXPECT_EQ(inventoryKeyPicture(s, 0), ringWith("K"));
    EXPECT_TRUE(isLoadedBitmap(tileBasePicture(s, Tile::key(0))));
}

// Sprites whose every picture is told apart by its text.
Sprites markedSprites() {
    const auto sprite = [](const std::string& name) { return Sprite{text(name + " base"), text(name + " top")}; };
    return Sprites{sprite("floor"),  sprite("wall"),     sprite("start"), sprite("goal"),         sprite("player"),
                   sprite("locked"), sprite("unlocked"), sprite("key"),   sprite("inventory key")};
}

TEST(Sprites, EveryTileHasItsSpriteAndFallback) {
    const Sprites s = markedSprites();
    struct Case {
        Tile tile;
        std::string sprite;  // empty: two empty pictures
        Picture fallback;
    };
    // The empty tile and xWall have no sprite, the floor has a sprite but an empty fallback, and
    // keys 0 and 3 share one sprite, so these key numbers make no difference.
    const std::vector<Case> cases = {
        {Tile::start(), "start", ringWith("S")},
        {Tile::goal(), "goal", ringWith("G")},
        {Tile::empty(), "", blank()},
        {Tile::floor(), "floor", blank()},
        {Tile::wall(), "wall", ring()},
        {Tile::xWall(), "", blank()},
        {Tile::lockedDoor(), "locked", lockedDrawing()},
        {Tile::unlockedDoor(), "unlocked", unlockedDrawing()},
        {Tile::key(0), "key", ringWith("K")},
        {Tile::key(3), "key", ringWith("K")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toText(c.tile));
        const Picture base = c.sprite.empty() ? blank() : text(c.sprite + " base");
        const Picture top = c.sprite.empty() ? blank() : text(c.sprite + " top");
        EXPECT_EQ(tileSprite(c.tile, s).spriteBase, base);
        EXPECT_EQ(tileSprite(c.tile, s).spriteTop, top);
        // tileSpriteFor takes its arguments the other way round but must agree with tileSprite,
        // and the two picture functions with its base and top.
        EXPECT_EQ(tileSpriteFor(s, c.tile).spriteBase, base);
        EXPECT_EQ(tileBasePicture(s, c.tile), base);
        EXPECT_EQ(tileTopPicture(s, c.tile), top);
        EXPECT_EQ(tileFallbackPicture(c.tile), c.fallback);
    }
    EXPECT_EQ(playerPicture(s), text("player base"));
    EXPECT_EQ(inventoryKeyPicture(s, 0), text("inventory key base"));
    EXPECT_EQ(inventoryKeyPicture(s, 7), text("inventory key base"));
}

TEST(Sprites, LoadBaseSpriteHasAnEmptyTop) {
    testing::internal::CaptureStderr();
    // The base-only loader writes one line, since its top comes from no file; the other writes
    // two, the base first, and its missing top becomes blank rather than the given fallback.
    const Sprite s = loadBaseSprite(ring(), "/nonexistent/wall.bmp");
    const Sprite t = loadSpriteWithTop(ring(), "/nonexistent/a.bmp", "/nonexistent/b.bmp");
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()),
              (std::vector<std::string>{doesNotExist("/nonexistent/wall.bmp"), doesNotExist("/nonexistent/a.bmp"),
                                        doesNotExist("/nonexistent/b.bmp")}));
    EXPECT_EQ(s.spriteBase, ring());
    EXPECT_EQ(s.spriteTop, blank());
    EXPECT_EQ(t.spriteBase, ring());
    EXPECT_EQ(t.spriteTop, blank());
}

}  // namespace
