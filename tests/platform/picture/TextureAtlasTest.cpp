/*
 * Checks how rectangles are packed into a square sheet and how the one-texel frame around a
 * picture is filled. The packing tests feed sizes to pack on a fresh atlas and test the returned
 * places against two helpers, which widen each rectangle by its frame. The pixel tests give
 * framedPixels small numbered bitmaps, so each output byte tells which source pixel it was copied
 * from.
 */
#include "platform/picture/TextureAtlas.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Whether the rectangles, each grown by its one-texel frame, overlap.
bool framesOverlap(const AtlasRect& p, const AtlasRect& q) {
    // Both ranges are half-open, so frames that merely touch do not count as overlapping: a 10
    // wide rectangle at x = 1 has a frame over 0 to 12, and a neighbour at x = 13 starts its frame
    // at 12.
    return p.x - 1 < q.x + q.width + 1 && q.x - 1 < p.x + p.width + 1 && p.y - 1 < q.y + q.height + 1 &&
           q.y - 1 < p.y + p.height + 1;
}

bool insideWithFrame(const AtlasRect& r, std::int64_t side) {
    return r.x >= 1 && r.y >= 1 && r.x + r.width + 1 <= side && r.y + r.height + 1 <= side;
}

TEST(TextureAtlas, PlacesNeverOverlapAndKeepTheirFrameInside) {
    TextureAtlas atlas(64);
    const std::vector<std::pair<std::int64_t, std::int64_t>> sizes = {
        {10, 10}, {10, 10}, {5, 20}, {30, 3}, {10, 8}, {1, 1}, {20, 20}, {10, 10}, {7, 9}, {40, 4}, {3, 3}};
    std::vector<AtlasRect> placed;
    for (const auto& [width, height] : sizes) {
        const std::optional<AtlasRect> at = atlas.pack(width, height);
        // Stops the test on a refusal, since the lines below dereference the optional.
        ASSERT_TRUE(at.has_value()) << width << "x" << height;
        EXPECT_EQ(at->width, width);
        EXPECT_EQ(at->height, height);
        EXPECT_TRUE(insideWithFrame(*at, atlas.side())) << at->x << "," << at->y;
        for (const AtlasRect& other : placed) EXPECT_FALSE(framesOverlap(*at, other)) << at->x << "," << at->y;
        placed.push_back(*at);
    }
}

TEST(TextureAtlas, RefusesWhatCannotFit) {
    struct Case {
        std::string name;
        std::int64_t width;
        std::int64_t height;
    };
    const std::vector<Case> cases = {{"empty", 0, 4},
                                     {"negative", 4, -1},
                                     {"as wide as the sheet, no room for the frame", 16, 4},
                                     {"too tall", 2, 15}};
    for (const Case& c : cases) {
        TextureAtlas atlas(16);
        EXPECT_FALSE(atlas.pack(c.width, c.height).has_value()) << c.name;
    }
    TextureAtlas atlas(16);
    // The largest square that fits: 1 + 14 + 1 = 16.
    EXPECT_TRUE(atlas.pack(14, 14).has_value()) << "exactly the sheet with its frame";
}

TEST(TextureAtlas, FillsUpAndClearStartsAfresh) {
    // Four 10 x 10 cells with their frames fit a 24 x 24 sheet, no fifth.
    TextureAtlas atlas(24);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(atlas.pack(10, 10).has_value()) << i;
    EXPECT_FALSE(atlas.pack(10, 10).has_value());
    EXPECT_TRUE(atlas.pack(0, 0) == std::nullopt);
    atlas.clear();
    // After clearing, the first place is again (1, 1), which leaves row 0 and column 0 to the
    // frame.
    EXPECT_EQ(atlas.pack(10, 10), (AtlasRect{1, 1, 10, 10}));
}

TEST(TextureAtlas, ARectangleGoesToTheShelfThatWastesLeastHeight) {
    TextureAtlas atlas(100);
    const AtlasRect tall = *atlas.pack(10, 30);
    EXPECT_EQ(atlas.pack(10, 5)->y, tall.y) << "the only shelf has room";
    // With frames, the first two take 24 of 100 columns; this one needs 92, so it opens a second
    // shelf.
    const AtlasRect wide = *atlas.pack(90, 5);  // too wide for what is left of it
    EXPECT_GT(wide.y, tall.y + tall.height);
    // The low shelf has 100 - 92 = 8 columns left and this needs 5. Its height matches exactly,
    // while the tall shelf would waste 25.
    EXPECT_EQ(atlas.pack(3, 5)->y, wide.y) << "both shelves have room; the low one fits better";
    EXPECT_EQ(atlas.pack(20, 20)->y, tall.y) << "too tall for the low shelf";
}

TEST(TextureAtlas, FrameRepeatsTheEdgePixels) {
    // 2 x 2 pixels; each pixel's bytes are its number, alpha included.
    const Bitmap b{2, 2, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}};
    const std::vector<std::uint8_t> framed = framedPixels(b);
    const std::vector<std::uint8_t> expected = {1, 1, 2, 2,  //
                                                1, 1, 2, 2,  //
                                                3, 3, 4, 4,  //
                                                3, 3, 4, 4};
    ASSERT_EQ(framed.size(), expected.size() * 4);
    // Four bytes make a texel, so i / 4 turns a byte index into a texel index.
    for (std::size_t i = 0; i < framed.size(); ++i) EXPECT_EQ(framed[i], expected[i / 4]) << "byte " << i;
}

TEST(TextureAtlas, FrameOfAPartHoldsThePixelsAroundIt) {
    // 4 x 3 pixels numbered 1 to 12 row by row; each pixel's bytes are its
    // number.
    Bitmap b{4, 3, {}};
    for (std::uint8_t n = 1; n <= 12; ++n) b.rgba.insert(b.rgba.end(), 4, n);
    struct Case {
        AtlasRect part;
        std::vector<std::uint8_t> expected;
    };
    // Real neighbours fill the frame where the bitmap has them, and edge pixels repeat where it
    // ends. The second part touches the top and right edges, so 4 is doubled there, while 3 and
    // the bottom row 11, 12 come from the bitmap.
    const std::vector<Case> cases = {
        {{1, 1, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{3, 0, 1, 2}, {3, 4, 4, 3, 4, 4, 7, 8, 8, 11, 12, 12}},
        {{0, 2, 2, 1}, {5, 5, 6, 7, 9, 9, 10, 11, 9, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> framed = framedPixels(b, c.part);
        ASSERT_EQ(framed.size(), c.expected.size() * 4);
        for (std::size_t i = 0; i < framed.size(); ++i) {
            EXPECT_EQ(framed[i], c.expected[i / 4]) << "part at " << c.part.x << ", " << c.part.y << ", byte " << i;
        }
    }
}

}  // namespace
