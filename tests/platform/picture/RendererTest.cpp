/*
 * Checks the path from a Picture tree to what gets drawn, on plain data and with no graphics
 * context. flattenPicture turns a tree into vertices and batches, asking one callback for glyphs
 * and another for the textures that hold a bitmap; the helpers here supply fakes for both.
 * primitiveBoxes then gives the window box of each triangle, segment and quad in such a list, and
 * changedAreas compares two lists with their boxes to find what must be redrawn. textureParts,
 * isOpaque and circleSegments are tested directly, as the pieces these steps rest on.
 */
#include "platform/picture/Renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Every character is one stroke from (0, 0) to (1, 2), 10 units wide.
const Glyph& fakeGlyph(unsigned char) {
    // Static because a reference to it is returned. A character adds two line vertices, which the
    // counts in the tests rely on: "ab" adds four.
    static const Glyph glyph{{{0.0f, 0.0f}, {1.0f, 2.0f}}, 10.0f};
    return glyph;
}

// Every bitmap on a texture of its own, numbered by its address, whole and
// translucent.
TexturePlace ownPlace(const std::shared_ptr<const Bitmap>& b) {
    // Addresses differ from run to run, so tests call this again to get the texture number they
    // expect.
    return {static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(b.get())), 0.0f, 0.0f, 1.0f, 1.0f, false};
}

// Each bitmap in one piece, at the place `where` gives it.
DrawList flattenWith(const Picture& p, const std::function<TexturePlace(const std::shared_ptr<const Bitmap>&)>& where) {
    // Owns the pieces that the returned spans point into, so it has to outlive the flattenPicture
    // call. A std::map keeps its elements in place when others are added, so spans handed out
    // earlier stay valid.
    std::map<const Bitmap*, std::vector<TexturePiece>> pieces;
    return flattenPicture(p, fakeGlyph, [&](const std::shared_ptr<const Bitmap>& b) -> std::span<const TexturePiece> {
        const auto [it, added] = pieces.try_emplace(b.get());
        // Only the first use of a bitmap asks `where`; later uses within the same picture get the
        // stored piece.
        if (added) it->second = {{{0, 0, b->width, b->height}, where(b)}};
        return it->second;
    });
}

DrawList flatten(const Picture& p) { return flattenWith(p, ownPlace); }

// Looks bitmaps up in a table, as the renderer's atlas would place them.
DrawList flattenPlaced(const Picture& p, const std::map<const Bitmap*, TexturePlace>& places) {
    // at() throws for a bitmap missing from the table, so an incomplete table fails the test
    // instead of yielding a zeroed place.
    return flattenWith(p, [&](const std::shared_ptr<const Bitmap>& b) { return places.at(b.get()); });
}

// A triangle whose first corner is `at`, so the first vertex drawn is `at`
// transformed.
Picture marker(Point at) { return polygon({at, {at.x + 1.0f, at.y}, {at.x, at.y + 1.0f}}); }

// at() throws when nothing was drawn, where operator[] would read past the end.
Point firstVertex(const DrawList& list) { return {list.coloured.at(0).x, list.coloured.at(0).y}; }

float distanceFromOrigin(const ColouredVertex& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

std::shared_ptr<const Bitmap> solidBitmap(std::int64_t width, std::int64_t height) {
    // Pixels are solid white with full alpha. A batch still takes its opacity from the
    // TexturePlace and not from these bytes, so a test can call such a bitmap translucent.
    return std::make_shared<const Bitmap>(
        Bitmap{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255)});
}

constexpr Colour red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Colour green{0.0f, 1.0f, 0.0f, 1.0f};
// Half transparent, so comparing colours also shows that alpha is carried through.
constexpr Colour blue{0.0f, 0.0f, 1.0f, 0.5f};

// The transform nearest the shape applies first. For "rotate of translate" the corner (1, 0) moves
// to (11, 0) and then turns clockwise to (0, -11); for "translate of rotate" it turns to (0, -1)
// first and then moves to (10, -1).
TEST(Renderer, AppliesTransformsOutsideIn) {
    struct Case {
        std::string name;
        Picture picture;
        Point expected;
    };
    const Picture unit = marker({1.0f, 0.0f});
    const std::vector<Case> cases = {
        {"translate", translated(3.0f, -4.0f, unit), {4.0f, -4.0f}},
        {"scale", scaled(2.0f, 3.0f, marker({1.0f, 1.0f})), {2.0f, 3.0f}},
        {"rotate 90 is clockwise", rotated(90.0f, unit), {0.0f, -1.0f}},
        {"rotate -90 is anticlockwise", rotated(-90.0f, unit), {0.0f, 1.0f}},
        {"translate of rotate", translated(10.0f, 0.0f, rotated(90.0f, unit)), {10.0f, -1.0f}},
        {"rotate of translate", rotated(90.0f, translated(10.0f, 0.0f, unit)), {0.0f, -11.0f}},
        {"scale of translate", scaled(2.0f, 3.0f, translated(1.0f, 1.0f, unit)), {4.0f, 3.0f}},
        {"translate of scale", translated(1.0f, 1.0f, scaled(2.0f, 3.0f, unit)), {3.0f, 1.0f}},
        {"colour and list keep the transform",
         translated(5.0f, 0.0f, coloured(red, pictures({blank(), unit}))),
         {6.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Point at = firstVertex(flatten(c.picture));
        // A tolerance is needed because the sine and cosine of a right angle do not come out as
        // exact zeros and ones in floating point.
        EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5f) << c.name;
    }
}

TEST(Renderer, InnermostColourWinsAndBlackIsTheDefault) {
    struct Case {
        std::string name;
        Picture picture;
        std::vector<Colour> expected;  // per triangle, in drawing order
    };
    // One triangle, so a case's expected colours map to three vertices apiece.
    const Picture shape = marker({0.0f, 0.0f});
    const std::vector<Case> cases = {
        {"uncoloured", shape, {black}},
        {"coloured", coloured(blue, shape), {blue}},
        {"inner over outer", coloured(red, coloured(blue, shape)), {blue}},
        {"list under one colour", coloured(red, pictures({shape, coloured(green, shape), shape})), {red, green, red}},
        {"colour ends with its subtree", pictures({coloured(red, shape), shape}), {red, black}},
        {"alpha 0 leaves the shape out", coloured({1.0f, 1.0f, 1.0f, 0.0f}, shape), {}},
        {"an inner colour shows through a clear one",
         coloured({1.0f, 1.0f, 1.0f, 0.0f}, pictures({shape, coloured(red, shape)})),
         {red}},
    };
    for (const Case& c : cases) {
        const DrawList list = flatten(c.picture);
        // Has to stop the test on a mismatch, because the loop below indexes `expected` by vertex
        // number and would run past its end on a longer list.
        ASSERT_EQ(list.coloured.size(), 3 * c.expected.size()) << c.name;
        for (std::size_t i = 0; i < list.coloured.size(); ++i) {
            EXPECT_EQ(list.coloured[i].colour, c.expected[i / 3]) << c.name << ", vertex " << i;
        }
    }
}

TEST(Renderer, KeepsDrawingOrderAndBatchesNeighboursOfOneKind) {
    const Picture segment = line({{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 5.0f}});
    const Picture square = polygon(centredRectangleCorners(2.0f, 2.0f));
    const auto bitmapA = solidBitmap(2, 2);
    const auto bitmapB = solidBitmap(2, 2);
    // Ordered so that neighbours can merge in some places and not in others. The two squares
    // differ in colour yet share a batch, since colour is stored per vertex, while the last square
    // cannot join them because other kinds are drawn in between.
    const DrawList list = flatten(pictures({coloured(red, square), coloured(green, square), segment, text("ab"),
                                            bitmap(bitmapA), bitmap(bitmapA), bitmap(bitmapB), square}));
    ASSERT_EQ(list.batches.size(), 5u);
    EXPECT_EQ(list.batches[0].kind, BatchKind::Triangles);
    EXPECT_EQ(list.batches[0].count, 12u);  // two squares of two triangles
    EXPECT_EQ(list.batches[1].kind, BatchKind::Lines);
    // Triangles and lines index the same `coloured` array, so the lines start after the squares'
    // 12 vertices.
    EXPECT_EQ(list.batches[1].first, 12u);
    EXPECT_EQ(list.batches[1].count, 8u);  // two line segments and two strokes
    EXPECT_EQ(list.batches[2].kind, BatchKind::Bitmap);
    EXPECT_EQ(list.batches[2].texture, ownPlace(bitmapA).texture);
    EXPECT_EQ(list.batches[2].count, 12u);
    EXPECT_EQ(list.batches[3].texture, ownPlace(bitmapB).texture);
    // Bitmap batches index the separate `textured` array, so this counts only the two quads of
    // bitmapA, 6 vertices each.
    EXPECT_EQ(list.batches[3].first, 12u);
    EXPECT_EQ(list.batches[4].kind, BatchKind::Triangles);
    // Back in the `coloured` array: 12 triangle vertices and 8 line vertices come before this
    // square.
    EXPECT_EQ(list.batches[4].first, 20u);
}

TEST(Renderer, BitmapsShareABatchWhenTheyShareTextureAndOpacity) {
    const auto a = solidBitmap(2, 2);
    const auto b = solidBitmap(2, 2);
    const auto c = solidBitmap(2, 2);
    const auto d = solidBitmap(2, 2);
    // a, b and c in one atlas at different places, d on a texture of its own;
    // c has translucent pixels.
    const std::map<const Bitmap*, TexturePlace> places = {
        {a.get(), {7, 0.0f, 0.0f, 0.25f, 0.25f, true}},
        {b.get(), {7, 0.5f, 0.0f, 0.75f, 0.25f, true}},
        {c.get(), {7, 0.0f, 0.5f, 0.25f, 0.75f, false}},
        {d.get(), {9, 0.0f, 0.0f, 1.0f, 1.0f, true}},
    };
    // One expected batch. A `bitmaps` of 0 stands for a batch of triangles, whose other two fields
    // are not checked.
    struct Expected {
        unsigned int texture;
        bool opaque;
        std::size_t bitmaps;
    };
    struct Case {
        std::string name;
        Picture picture;
        std::vector<Expected> batches;
    };
    const Picture square = polygon(centredRectangleCorners(2.0f, 2.0f));
    // Only direct neighbours may merge. Joining the first and last bitmap across something drawn
    // between them would change what lies on top, so "another texture between" needs three batches
    // although two of them use texture 7.
    const std::vector<Case> cases = {
        {"different bitmaps of one atlas", pictures({bitmap(a), bitmap(b), bitmap(a), bitmap(b)}), {{7, true, 4}}},
        {"through transforms and colours",
         pictures({translated(5.0f, 0.0f, bitmap(a)), coloured(red, scaled(2.0f, 2.0f, bitmap(b)))}),
         {{7, true, 2}}},
        {"another texture between",
         pictures({bitmap(a), bitmap(d), bitmap(b)}),
         {{7, true, 1}, {9, true, 1}, {7, true, 1}}},
        {"a shape between", pictures({bitmap(a), square, bitmap(b)}), {{7, true, 1}, {0, false, 0}, {7, true, 1}}},
        {"opacity changes",
         pictures({bitmap(a), bitmap(b), bitmap(c), bitmap(a)}),
         {{7, true, 2}, {7, false, 1}, {7, true, 1}}},
    };
    for (const Case& k : cases) {
        const DrawList list = flattenPlaced(k.picture, places);
        ASSERT_EQ(list.batches.size(), k.batches.size()) << k.name;
        for (std::size_t i = 0; i < k.batches.size(); ++i) {
            const Batch& got = list.batches[i];
            if (k.batches[i].bitmaps == 0) {
                EXPECT_EQ(got.kind, BatchKind::Triangles) << k.name << ", batch " << i;
                continue;
            }
            EXPECT_EQ(got.kind, BatchKind::Bitmap) << k.name << ", batch " << i;
            EXPECT_EQ(got.texture, k.batches[i].texture) << k.name << ", batch " << i;
            EXPECT_EQ(got.opaque, k.batches[i].opaque) << k.name << ", batch " << i;
            // A bitmap is drawn as two triangles, so 6 vertices.
            EXPECT_EQ(got.count, 6 * k.batches[i].bitmaps) << k.name << ", batch " << i;
        }
    }
}

TEST(Renderer, BatchedBitmapsKeepTheirOrderAndTheirPlaces) {
    const auto a = solidBitmap(2, 2);
    const auto b = solidBitmap(2, 2);
    const std::map<const Bitmap*, TexturePlace> places = {
        {a.get(), {7, 0.0f, 0.0f, 0.25f, 0.25f, true}},
        {b.get(), {7, 0.5f, 0.25f, 0.75f, 0.5f, true}},
    };
    // Later ones are drawn over earlier ones: b, then a, then b again.
    const DrawList list = flattenPlaced(pictures({translated(1.0f, 0.0f, bitmap(b)), translated(2.0f, 0.0f, bitmap(a)),
                                                  translated(3.0f, 0.0f, bitmap(b))}),
                                        places);
    // Both bitmaps lie on texture 7 and are opaque, so the three quads form one batch of 18
    // vertices, and only the vertex order keeps the later ones on top.
    ASSERT_EQ(list.batches.size(), 1u);
    ASSERT_EQ(list.textured.size(), 18u);
    // The centre of each quad and the bitmap it must show, in drawing order. A 2 x 2 bitmap
    // reaches one unit to either side of its centre, so comparing x with the centre tells left
    // corners from right ones.
    const std::vector<std::pair<float, const Bitmap*>> expected = {{1.0f, b.get()}, {2.0f, a.get()}, {3.0f, b.get()}};
    for (std::size_t quad = 0; quad < expected.size(); ++quad) {
        const TexturePlace& at = places.at(expected[quad].second);
        for (std::size_t k = 0; k < 6; ++k) {
            const TexturedVertex& v = list.textured[6 * quad + k];
            // The top-left corner (x = centre - 1, y = +1) shows (left, top).
            EXPECT_EQ(v.u, v.x < expected[quad].first ? at.left : at.right) << quad << ", " << k;
            EXPECT_EQ(v.v, v.y > 0.0f ? at.top : at.bottom) << quad << ", " << k;
        }
    }
}

TEST(Renderer, TexturePartsCoverTheBitmapAndFitTheLargestTexture) {
    struct Case {
        std::int64_t width;
        std::int64_t height;
        std::int64_t largest;
        std::vector<AtlasRect> parts;  // empty: only checked for coverage and fit
    };
    // A bitmap that fits is kept whole; otherwise a part may be at most `largest` - 2 on a side.
    // So 20000 is cut into 16382 and 3618, and 16385 into 16382 and 3, while 16384 stays in one
    // part. With a limit of 5 the step is 3: columns of 3, 3 and 1 and rows of 3 and 2, listed row
    // by row. The 3 x 40 case is the tightest, leaving parts of a single pixel.
    const std::vector<Case> cases = {
        {20000, 1, 16384, {{0, 0, 16382, 1}, {16382, 0, 3618, 1}}},
        {1, 20000, 16384, {{0, 0, 1, 16382}, {0, 16382, 1, 3618}}},
        {16384, 16384, 16384, {{0, 0, 16384, 16384}}},
        {16385, 3, 16384, {{0, 0, 16382, 3}, {16382, 0, 3, 3}}},
        {7, 5, 5, {{0, 0, 3, 3}, {3, 0, 3, 3}, {6, 0, 1, 3}, {0, 3, 3, 2}, {3, 3, 3, 2}, {6, 3, 1, 2}}},
        {100, 70, 10, {}},
        {3, 40, 3, {}},
    };
    for (const Case& c : cases) {
        const std::vector<AtlasRect> parts = textureParts(c.width, c.height, c.largest);
        const std::string name =
            std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.largest);
        if (!c.parts.empty()) {
            EXPECT_EQ(parts, c.parts) << name;
        }
        // Inside the bitmap, overlapping none of the others and as large as
        // the bitmap together: they cover every pixel once.
        std::int64_t area = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const AtlasRect& part = parts[i];
            // Parts of a divided bitmap must leave two texels free in both directions; a bitmap in
            // one part may fill the texture completely.
            const std::int64_t frame = parts.size() == 1 ? 0 : 2;
            EXPECT_LE(part.width + frame, c.largest) << name;
            EXPECT_LE(part.height + frame, c.largest) << name;
            EXPECT_TRUE(part.x >= 0 && part.y >= 0 && part.width > 0 && part.height > 0 &&
                        part.x + part.width <= c.width && part.y + part.height <= c.height)
                << name;
            // Looks only at earlier parts, so a pair is compared once. Two rectangles are apart
            // when one ends before the other begins along x or along y.
            for (std::size_t j = 0; j < i; ++j) {
                const AtlasRect& other = parts[j];
                EXPECT_TRUE(part.x >= other.x + other.width || other.x >= part.x + part.width ||
                            part.y >= other.y + other.height || other.y >= part.y + part.height)
                    << name << ": parts " << j << " and " << i << " overlap";
            }
            area += part.width * part.height;
        }
        // With the parts inside the bitmap and free of overlap, an equal area leaves no room for
        // an uncovered pixel.
        EXPECT_EQ(area, c.width * c.height) << name;
    }
}

TEST(Renderer, PiecesOfABitmapMeetWithoutGapsWhereverItIsDrawn) {
    // A 7 x 5 bitmap in the six parts textureParts gives for textures of 5
    // texels, each on a texture numbered by its index.
    const auto b = solidBitmap(7, 5);
    std::vector<TexturePiece> pieces;
    for (const AtlasRect& part : textureParts(7, 5, 5)) {
        // Numbers start at 1 and are all different, so no two pieces can share a batch and batch i
        // belongs to piece i.
        const auto texture = static_cast<unsigned int>(pieces.size() + 1);
        // In a texture of 5 texels, 0.2 to 0.8 spans texels 1 to 4, which is a 3-texel part with
        // one texel around it. The test below uses the two values only to tell a piece's left and
        // top edges from its right and bottom ones.
        pieces.push_back({part, {texture, 0.2f, 0.2f, 0.8f, 0.8f, true}});
    }
    // The span points into `pieces`, which must not grow once the placer is in use.
    const TexturePlacer place = [&](const std::shared_ptr<const Bitmap>&) {
        return std::span<const TexturePiece>(pieces);
    };
    // The second case combines a mirrored, uneven scale with a rotation and a fractional offset,
    // so that corners fall on values that need rounding and a piece computed on its own could
    // drift from its neighbour.
    const std::vector<Picture> cases = {
        bitmap(b),
        translated(100.5f, -3.25f, rotated(33.0f, scaled(6.0f, -1.5f, bitmap(b)))),
    };
    for (const Picture& p : cases) {
        const DrawList list = flattenPicture(p, fakeGlyph, place);
        // The same picture with the bitmap as a single quad, used as the reference for where the
        // pieces belong.
        const DrawList whole = flatten(p);
        ASSERT_EQ(list.textured.size(), 6 * pieces.size()) << p;
        ASSERT_EQ(list.batches.size(), pieces.size()) << p;
        // Every piece's corners are where the whole bitmap's quad puts the
        // part's corners, and corners that pieces share are the same floats.
        const TexturedVertex& topLeft = whole.textured[0];
        // Vertices 0, 1 and 5 of a quad are its top-left, top-right and bottom-left corners. These
        // three fix the whole quad, since a point inside it is the top-left corner plus a share of
        // the top edge and a share of the left edge.
        const TexturedVertex& topRight = whole.textured[1];
        const TexturedVertex& bottomLeft = whole.textured[5];
        // Position first seen for a corner, keyed by its column and row in the bitmap's pixels.
        std::map<std::pair<std::int64_t, std::int64_t>, std::pair<float, float>> corners;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(list.batches[i].texture, pieces[i].place.texture) << p;
            const AtlasRect& part = pieces[i].part;
            for (std::size_t k = 0; k < 6; ++k) {
                const TexturedVertex& v = list.textured[6 * i + k];
                // Exact comparison works because texture coordinates are passed through from the
                // place unchanged; 0.2 marks the left edge here and the top edge in the next line.
                const std::int64_t column = v.u == 0.2f ? part.x : part.x + part.width;
                const std::int64_t row = v.v == 0.2f ? part.y : part.y + part.height;
                // For example, column 3 of 7 lies 3/7 of the way along the top edge.
                const float across = static_cast<float>(column) / 7.0f;
                const float down = static_cast<float>(row) / 5.0f;
                EXPECT_NEAR(v.x, topLeft.x + across * (topRight.x - topLeft.x) + down * (bottomLeft.x - topLeft.x),
                            1e-3f);
                EXPECT_NEAR(v.y, topLeft.y + across * (topRight.y - topLeft.y) + down * (bottomLeft.y - topLeft.y),
                            1e-3f);
                // Keeps the position from the first piece that has this corner. Later pieces must
                // match it bit for bit, as even a rounding difference could open a visible seam,
                // whereas the checks above allow a small tolerance.
                const auto [at, added] = corners.try_emplace({column, row}, v.x, v.y);
                EXPECT_TRUE(at->second == std::make_pair(v.x, v.y)) << p << ": corner " << column << ", " << row;
            }
        }
        // The cuts give columns 0, 3, 6 and 7 and rows 0, 3 and 5, so 12 distinct corners.
        EXPECT_EQ(corners.size(), 4u * 3u) << p;
    }
}

TEST(Renderer, PrimitiveBoxesArePaddedAndClippedToTheViewport) {
    struct Case {
        std::string name;
        Picture picture;
        PixelRect box;  // in a 100 x 80 viewport, origin at (50, 40)
    };
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
    // A box is the shape's extent moved by (50, 40), grown by 2 pixels, rounded outward and
    // clipped. For the line, x runs from 39.5 to 70.25, then 37.5 to 72.25, giving 37 to 73. A
    // shape wholly outside keeps an entry with an empty box, here left = right = 100. Values such
    // as 1e30 have to be clipped before they become integers, and a NaN or infinite corner gives
    // the whole viewport because no smaller box can be relied on.
    const std::vector<Case> cases = {
        {"triangle", polygon({{0.0f, 0.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}}), {48, 38, 62, 52}},
        {"line rounded outward", line({{-10.5f, 3.2f}, {20.25f, 3.2f}}), {37, 41, 73, 46}},
        {"bitmap quad", bitmap(solidBitmap(4, 2)), {46, 37, 54, 43}},
        {"partly outside", polygon({{-70.0f, -5.0f}, {-30.0f, -5.0f}, {-30.0f, 5.0f}}), {0, 33, 22, 47}},
        {"wholly outside", polygon({{1000.0f, 0.0f}, {1010.0f, 0.0f}, {1000.0f, 10.0f}}), {100, 38, 100, 52}},
        {"beyond any integer", line({{-1e30f, 0.0f}, {1e30f, 1.0f}}), {0, 38, 100, 43}},
        {"not a number", line({{0.0f, 0.0f}, {nan, 1.0f}}), {0, 0, 100, 80}},
        {"infinite", polygon({{0.0f, 0.0f}, {infinity, 0.0f}, {0.0f, 1.0f}}), {0, 0, 100, 80}},
    };
    for (const Case& c : cases) {
        const DrawList list = flatten(c.picture);
        const std::vector<Primitive> primitives = primitiveBoxes(list, 100, 80);
        ASSERT_EQ(primitives.size(), 1u) << c.name;
        EXPECT_EQ(primitives[0].box, c.box) << c.name;
        EXPECT_EQ(primitives[0].first, 0u) << c.name;
        EXPECT_EQ(primitives[0].count, list.batches[0].count) << c.name;
    }
    // Each triangle, segment and quad of a batch is a primitive of its own.
    const DrawList list = flatten(pictures({line({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}),
                                            polygon(centredRectangleCorners(4.0f, 4.0f)), bitmap(solidBitmap(2, 2))}));
    const std::vector<Primitive> primitives = primitiveBoxes(list, 100, 80);
    ASSERT_EQ(primitives.size(), 5u);
    const std::vector<std::size_t> batches = {0, 0, 1, 1, 2};
    // `first` counts in the array the batch draws from: segments at 0 and 2, triangles at 4 and 7
    // after the four line vertices, and the quad at 0 again because bitmaps have an array of their
    // own.
    const std::vector<std::size_t> firsts = {0, 2, 4, 7, 0};
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        EXPECT_EQ(primitives[i].batch, batches[i]) << i;
        EXPECT_EQ(primitives[i].first, firsts[i]) << i;
    }
}

TEST(Renderer, ChangedAreasCoverEveryPrimitiveThatDiffersAndNothingFarFromIt) {
    // A 640 x 480 scene: a row of eight squares along the bottom, a bitmap
    // figure in the middle and a line of text at the top.
    const auto figure = solidBitmap(10, 10);
    const auto other = solidBitmap(10, 10);
    const std::map<const Bitmap*, TexturePlace> places = {
        {figure.get(), {7, 0.0f, 0.0f, 0.5f, 0.5f, true}},
        {other.get(), {7, 0.5f, 0.0f, 1.0f, 0.5f, true}},
    };
    // What the cases vary; the defaults are the scene that the others are compared with. A null
    // figureBitmap means `figure`.
    struct Scene {
        Point figureAt{0.0f, 0.0f};
        float figureScale = 6.0f;
        std::shared_ptr<const Bitmap> figureBitmap;
        Colour thirdSquare = green;
        Colour lastSquare = green;
        bool extraSquare = false;
        bool withLastSquare = true;
        bool offScreenSquare = false;
    };
    const auto squareAt = [](float x, float y, Colour c) {
        return coloured(c, translated(x, y, polygon(centredRectangleCorners(20.0f, 20.0f))));
    };
    const auto picture = [&](const Scene& scene) {
        std::vector<Picture> squares;
        for (int k = 0; k < 8; ++k) {
            if (k == 7 && !scene.withLastSquare) continue;
            const Colour colour = k == 2 ? scene.thirdSquare : k == 7 ? scene.lastSquare : green;
            // Squares stand 80 apart from x = -280, so k = 2 is at -120 and k = 7 at 280.
            squares.push_back(squareAt(-280.0f + 80.0f * static_cast<float>(k), -200.0f, colour));
            // Inserted in the middle of the drawing order, so the later squares shift to new
            // positions in the list. They must still be recognised as unchanged.
            if (k == 3 && scene.extraSquare) squares.push_back(squareAt(-20.0f, -160.0f, blue));
        }
        const Picture figurePicture = bitmap(scene.figureBitmap ? scene.figureBitmap : figure);
        // blank() adds no primitives, so without the off-screen square the list simply ends after
        // the text.
        return pictures({pictures(std::move(squares)),
                         translated(scene.figureAt.x, scene.figureAt.y,
                                    scaled(scene.figureScale, scene.figureScale, figurePicture)),
                         translated(-300.0f, 200.0f, text("Level 1")),
                         scene.offScreenSquare ? squareAt(2000.0f, 2000.0f, blue) : blank()});
    };
    const auto changed = [](const std::function<void(Scene&)>& change) {
        Scene scene;
        change(scene);
        return scene;
    };
    // Window boxes (from the bottom left) of the pieces above.
    const auto squareBox = [](float x, float y) {
        // From scene to window coordinates: the origin is at (320, 240) and a square reaches 10 to
        // either side, hence 310 and 230. The square at (-120, -200) starts at (190, 30), and with
        // 2 pixels of padding its box is 188 to 212 by 28 to 52.
        const auto left = static_cast<std::int64_t>(x) + 310;
        const auto bottom = static_cast<std::int64_t>(y) + 230;
        return PixelRect{left - 2, bottom - 2, left + 22, bottom + 22};
    };
    const auto figureBox = [](float x) {
        // The 10 x 10 bitmap at scale 6 is 60 wide and high, so it starts 30 left of its centre:
        // 320 - 30 = 290. Vertically it spans 210 to 270, or 208 to 272 with padding.
        const auto left = static_cast<std::int64_t>(x) + 290;
        return PixelRect{left - 2, 208, left + 62, 272};
    };
    const PixelRect caption{0, 420, 640, 480};  // wherever its strokes lie
    const PixelRect whole{0, 0, 640, 480};
    struct Case {
        std::string name;
        Scene after;
        std::vector<PixelRect> covered;    // each inside one area
        std::vector<PixelRect> untouched;  // meeting none
        std::size_t areas;
    };
    // The first case builds equal content anew and expects no areas, so lists have to be compared
    // by what they draw.
    const std::vector<Case> cases = {
        {"the same scene built again", Scene{}, {}, {whole}, 0},
        {"the figure moved",
         changed([](Scene& s) {
             // The old box, x from 288 to 352, and the new one, 292 to 356, overlap, and one area
             // has to cover both.
             s.figureAt = {4.0f, 0.0f};
         }),
         {figureBox(0.0f), figureBox(4.0f)},
         {squareBox(-280.0f, -200.0f), caption},
         1},
        {"another bitmap in the figure's place",
         changed([&](Scene& s) { s.figureBitmap = other; }),
         {figureBox(0.0f)},
         {squareBox(-120.0f, -200.0f), caption},
         1},
        {"one square's colour",
         changed([](Scene& s) { s.thirdSquare = blue; }),
         {squareBox(-120.0f, -200.0f)},
         {figureBox(0.0f), squareBox(-280.0f, -200.0f), caption},
         1},
        {"one square's colour, and a square outside the window",
         changed([](Scene& s) {
             s.thirdSquare = blue;
             // Its box is clipped to nothing, so it must neither add an area nor widen the one
             // around the recoloured square.
             s.offScreenSquare = true;
         }),
         {squareBox(-120.0f, -200.0f)},
         {figureBox(0.0f), squareBox(40.0f, -200.0f), caption},
         1},
        {"a square inserted",
         changed([](Scene& s) { s.extraSquare = true; }),
         {squareBox(-20.0f, -160.0f)},
         {squareBox(40.0f, -200.0f), squareBox(-280.0f, -200.0f), figureBox(0.0f), caption},
         1},
        {"the last square gone",
         changed([](Scene& s) { s.withLastSquare = false; }),
         {squareBox(280.0f, -200.0f)},
         {squareBox(200.0f, -200.0f), figureBox(0.0f), caption},
         1},
        {"two changes far apart",
         changed([](Scene& s) {
             // The squares at x = -120 and x = 280 are too far apart to join: one area over both
             // would take in the unchanged square at 40.
             s.thirdSquare = blue;
             s.lastSquare = red;
         }),
         {squareBox(-120.0f, -200.0f), squareBox(280.0f, -200.0f)},
         {figureBox(0.0f), squareBox(40.0f, -200.0f), caption},
         2},
        {"the figure moved off the window",
         changed([](Scene& s) {
             // The new place lies beyond the right edge, so only the old one needs redrawing.
             s.figureAt = {900.0f, 0.0f};
         }),
         {figureBox(0.0f)},
         {squareBox(280.0f, -200.0f), caption},
         1},
        {"most of the window", changed([](Scene& s) { s.figureScale = 45.0f; }), {whole}, {}, 1},
    };
    // Shared by all cases as the state before the change. It uses the same table of places as the
    // later lists, so an unchanged bitmap keeps its texture coordinates.
    const DrawList first = flattenPlaced(picture(Scene{}), places);
    const std::vector<Primitive> firstPrimitives = primitiveBoxes(first, 640, 480);
    for (const Case& c : cases) {
        const DrawList next = flattenPlaced(picture(c.after), places);
        const std::vector<Primitive> nextPrimitives = primitiveBoxes(next, 640, 480);
        const std::vector<PixelRect> areas = changedAreas(first, firstPrimitives, next, nextPrimitives, 640, 480);
        EXPECT_EQ(areas.size(), c.areas) << c.name;
        for (const PixelRect& box : c.covered) {
            // Areas end at the window's edge, so an expected box is cut to the window before
            // looking for an area that contains it.
            const PixelRect inside{std::max<std::int64_t>(box.left, 0), std::max<std::int64_t>(box.bottom, 0),
                                   std::min<std::int64_t>(box.right, 640), std::min<std::int64_t>(box.top, 480)};
            bool found = false;
            // A single area has to hold the box completely; two areas covering half of it each do
            // not count.
            for (const PixelRect& a : areas) {
                found = found || (a.left <= inside.left && a.bottom <= inside.bottom && a.right >= inside.right &&
                                  a.top >= inside.top);
            }
            EXPECT_TRUE(found) << c.name << ": box " << box.left << " " << box.bottom << " " << box.right << " "
                               << box.top << " is not covered";
        }
        for (const PixelRect& box : c.untouched) {
            for (const PixelRect& a : areas) {
                // Right and top edges are exclusive, so an area that only touches a box does not
                // meet it.
                EXPECT_TRUE(a.left >= box.right || box.left >= a.right || a.bottom >= box.top || box.bottom >= a.top)
                    << c.name << ": area " << a.left << " " << a.bottom << " " << a.right << " " << a.top
                    << " meets an unchanged box";
            }
        }
        // Going back changes the same places.
        EXPECT_EQ(changedAreas(next, nextPrimitives, first, firstPrimitives, 640, 480), areas) << c.name;
    }
}

// Alpha is the last of a pixel's four bytes, so only bytes 3 and 7 of these two-pixel bitmaps
// count. A single 254 is enough to make the answer false.
TEST(Renderer, OpaqueWhenEveryAlphaIsFull) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> rgba;
        bool opaque;
    };
    const std::vector<Case> cases = {
        {"all full", {0, 0, 0, 255, 10, 20, 30, 255}, true},
        {"one pixel translucent", {0, 0, 0, 255, 255, 255, 255, 254}, false},
        {"fully transparent", {255, 255, 255, 0, 255, 255, 255, 0}, false},
        {"colour bytes of 255 do not count", {255, 255, 255, 128, 255, 255, 255, 255}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOpaque(Bitmap{2, 1, c.rgba}), c.opaque) << c.name;
}

TEST(Renderer, DrawsNestsDeeperThanAnyMatrixStack) {
    Picture p = marker({0.0f, 0.0f});
    // Adds two levels per round, 200000 in total, which flattening with one call per level could
    // not be relied on to survive.
    for (int i = 0; i < 100000; ++i) p = translated(1.0f, 0.0f, coloured(red, p));
    const DrawList list = flatten(p);
    // Exact equality holds because whole numbers up to 2^24 are represented exactly in a float, so
    // adding 1 a hundred thousand times loses nothing.
    EXPECT_EQ(firstVertex(list).x, 100000.0f);
    EXPECT_EQ(list.coloured[0].colour, red);
}

TEST(Renderer, CirclesGetSmootherWithTheirOnScreenSize) {
    EXPECT_LT(circleSegments(1.0f), circleSegments(100.0f));
    EXPECT_LT(circleSegments(100.0f), circleSegments(1000.0f));
    // A radius without extent still gets a usable count, the same for zero and for a negative
    // value.
    EXPECT_EQ(circleSegments(0.0f), circleSegments(-1.0f));

    const DrawList small = flatten(circle(10.0f));
    const DrawList large = flatten(scaled(10.0f, 10.0f, circle(10.0f)));
    // An outline is drawn as separate segments of two vertices each. The count follows the size
    // after scaling, so radius 10 under a scale of 10 gets as many segments as radius 100.
    EXPECT_EQ(small.coloured.size(), 2 * static_cast<std::size_t>(circleSegments(10.0f)));
    EXPECT_EQ(large.coloured.size(), 2 * static_cast<std::size_t>(circleSegments(100.0f)));
    for (const ColouredVertex& v : large.coloured) EXPECT_NEAR(distanceFromOrigin(v), 100.0f, 1e-3f);
    // The outline is closed: it ends where it began.
    EXPECT_EQ(large.coloured.front().x, large.coloured.back().x);
    // Compared exactly, because the last point has to be the first one again and not merely close
    // to it.
    EXPECT_EQ(large.coloured.front().y, large.coloured.back().y);
}

TEST(Renderer, ThickCircleIsTheRingAroundItsRadius) {
    struct Case {
        std::string name;
        Picture picture;
        float inner;
        float outer;
    };
    // The ring reaches half the thickness to either side of the radius: 50 with thickness 20 gives
    // 40 to 60. With radius 0 the inner edge cannot go below 0, which leaves a disc of radius 30.
    const std::vector<Case> cases = {
        {"ring", thickCircle(50.0f, 20.0f), 40.0f, 60.0f},
        {"radius 0 is a disc", thickCircle(0.0f, 60.0f), 0.0f, 30.0f},
        {"scaled", scaled(2.0f, 2.0f, thickCircle(50.0f, 20.0f)), 80.0f, 120.0f},
    };
    for (const Case& c : cases) {
        const DrawList list = flatten(c.picture);
        ASSERT_FALSE(list.coloured.empty()) << c.name;
        // Sums the triangles' areas, half the absolute cross product of two edges each. Vertex
        // distances alone would not reveal a missing or doubled triangle.
        float area = 0.0f;
        for (std::size_t i = 0; i + 2 < list.coloured.size(); i += 3) {
            const ColouredVertex& p = list.coloured[i];
            const ColouredVertex& q = list.coloured[i + 1];
            const ColouredVertex& r = list.coloured[i + 2];
            area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2.0f;
        }
        for (const ColouredVertex& v : list.coloured) {
            const float d = distanceFromOrigin(v);
            EXPECT_TRUE(std::fabs(d - c.inner) < 1e-3f || std::fabs(d - c.outer) < 1e-3f) << c.name << ": " << d;
        }
        const float ring = 3.14159265f * (c.outer * c.outer - c.inner * c.inner);
        // The straight edges of the triangles cut inside the true circles, so the sum falls
        // slightly short of the ring; 2 % allows for that.
        EXPECT_NEAR(area, ring, ring * 0.02f) << c.name;
    }
}

TEST(Renderer, TextAdvancesAlongTheBaselineInFontUnits) {
    const DrawList list = flatten(translated(100.0f, 50.0f, scaled(0.5f, 0.5f, text("abc"))));
    ASSERT_EQ(list.coloured.size(), 6u);
    // An advance of 10 at scale 0.5 is 5, so the characters start at x = 100, 105 and 110. The
    // stroke's end (1, 2) shrinks to (0.5, 1) above each start. These values are exact in floating
    // point, so no tolerance is needed.
    const std::vector<Point> expected = {{100.0f, 50.0f}, {100.5f, 51.0f}, {105.0f, 50.0f},
                                         {105.5f, 51.0f}, {110.0f, 50.0f}, {110.5f, 51.0f}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.coloured[i].x, expected[i].x) << i;
        EXPECT_EQ(list.coloured[i].y, expected[i].y) << i;
        EXPECT_EQ(list.coloured[i].colour, black) << i;
    }
}

TEST(Renderer, BitmapIsCentredWithItsTopRowUp) {
    const DrawList list = flatten(translated(10.0f, 0.0f, bitmap(solidBitmap(4, 2))));
    ASSERT_EQ(list.textured.size(), 6u);
    // A width of 4 around x = 10 spans 8 to 12, and a height of 2 spans -1 to 1. Texture row 0 is
    // the top of the bitmap, so v = 0 must land on y = 1.
    for (const TexturedVertex& v : list.textured) {
        EXPECT_EQ(v.x, v.u == 0.0f ? 8.0f : 12.0f);
        EXPECT_EQ(v.y, v.v == 0.0f ? 1.0f : -1.0f);
    }
}

TEST(Renderer, SkipsWhatCannotBeDrawn) {
    // Shapes with too few points, without thickness or without pixels, and a 4 x 4 bitmap whose
    // data is one byte short of the 64 it needs.
    const std::vector<Picture> cases = {
        blank(),
        polygon({{0.0f, 0.0f}, {1.0f, 1.0f}}),
        line({{3.0f, 3.0f}}),
        text(""),
        thickCircle(10.0f, 0.0f),
        bitmap(std::make_shared<const Bitmap>(Bitmap{4, 4, std::vector<std::uint8_t>(4 * 4 * 4 - 1, 0)})),
        bitmap(solidBitmap(0, 0)),
    };
    for (const Picture& p : cases) {
        const DrawList list = flatten(p);
        // No batch may be left behind either, not even one with a count of 0.
        EXPECT_TRUE(list.batches.empty()) << p;
        EXPECT_TRUE(list.coloured.empty() && list.textured.empty()) << p;
    }
}

}  // namespace
