#include "platform/picture/DrawList.hpp"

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

#include "tests/platform/picture/DrawListSupport.hpp"

namespace {

// A triangle whose first corner is `at`, so the first vertex drawn is `at`
// transformed.
Picture marker(Point at) { return polygon({at, {at.x + 1.0f, at.y}, {at.x, at.y + 1.0f}}); }

// Uses at(), so an empty list throws and fails the test instead of reading past the end.
Point firstVertex(const DrawList& list) { return {list.coloured.at(0).x, list.coloured.at(0).y}; }

float distanceFromOrigin(const ColouredVertex& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Nested transforms apply from the inside out to a point. In "rotate of translate" the corner (1,
// 0) first moves to (11, 0) and then turns clockwise to (0, -11); in "translate of rotate" it
// turns to (0, -1) and then moves to (10, -1). Each pair of cases in opposite order would give
// equal results only if the order were lost.
TEST(DrawList, AppliesTransformsOutsideIn) {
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
    // Compared with a tolerance because a quarter turn computed in floats need not give an exact
    // zero.
    for (const Case& c : cases) {
        const Point at = firstVertex(flatten(c.picture));
        EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5f) << c.name;
    }
}

// A colour holds for its subtree and is replaced, not mixed, by one further in. Shapes with alpha
// 0 add no vertices at all, but that is decided shape by shape: a clear outer colour must not cut
// off the whole subtree, since a shape inside may have a visible colour of its own.
TEST(DrawList, InnermostColourWinsAndBlackIsTheDefault) {
    struct Case {
        std::string name;
        Picture picture;
        std::vector<Colour> expected;  // per triangle, in drawing order
    };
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
        // Three vertices per expected triangle. This must be fatal, because the loop below indexes
        // `expected` by i / 3.
        ASSERT_EQ(list.coloured.size(), 3 * c.expected.size()) << c.name;
        for (std::size_t i = 0; i < list.coloured.size(); ++i) {
            EXPECT_EQ(list.coloured[i].colour, c.expected[i / 3]) << c.name << ", vertex " << i;
        }
    }
}

// Neighbours of one kind join into a batch even when their colours differ, since colour is stored
// per vertex. A later shape never joins an earlier batch across something else, as that would
// change what is drawn on top.
TEST(DrawList, KeepsDrawingOrderAndBatchesNeighboursOfOneKind) {
    const Picture segment = line({{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 5.0f}});
    const Picture square = polygon(centredRectangleCorners(2.0f, 2.0f));
    const auto bitmapA = solidBitmap(2, 2);
    const auto bitmapB = solidBitmap(2, 2);
    const DrawList list = flatten(pictures({coloured(red, square), coloured(green, square), segment, text("ab"),
                                            bitmap(bitmapA), bitmap(bitmapA), bitmap(bitmapB), square}));
    ASSERT_EQ(list.batches.size(), 5u);
    EXPECT_EQ(list.batches[0].kind, BatchKind::Triangles);
    EXPECT_EQ(list.batches[0].count, 12u);  // two squares of two triangles
    EXPECT_EQ(list.batches[1].kind, BatchKind::Lines);
    // Lines follow the 12 triangle vertices in the same coloured array. Text adds to the same
    // batch as the line, because its strokes are segments too.
    EXPECT_EQ(list.batches[1].first, 12u);
    EXPECT_EQ(list.batches[1].count, 8u);  // two line segments and two strokes
    EXPECT_EQ(list.batches[2].kind, BatchKind::Bitmap);
    EXPECT_EQ(list.batches[2].texture, ownPlace(bitmapA).texture);
    EXPECT_EQ(list.batches[2].count, 12u);
    EXPECT_EQ(list.batches[3].texture, ownPlace(bitmapB).texture);
    // Counted in the textured array: the two quads of bitmapA take vertices 0 to 11.
    EXPECT_EQ(list.batches[3].first, 12u);
    EXPECT_EQ(list.batches[4].kind, BatchKind::Triangles);
    // Back in the coloured array, after 12 triangle vertices and 8 line vertices; the bitmaps
    // between do not count.
    EXPECT_EQ(list.batches[4].first, 20u);
}

// Texture and opacity together decide whether neighbouring bitmaps join. Transforms and colours do
// not split a batch, but a change of opacity does even on the same texture, and a bitmap that
// follows the break starts a new batch instead of rejoining the earlier one.
TEST(DrawList, BitmapsShareABatchWhenTheyShareTextureAndOpacity) {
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
    struct Expected {
        unsigned int texture;
        bool opaque;
        // 0 marks a batch of triangles, for which the texture and opacity given are not compared.
        std::size_t bitmaps;
    };
    struct Case {
        std::string name;
        Picture picture;
        std::vector<Expected> batches;
    };
    const Picture square = polygon(centredRectangleCorners(2.0f, 2.0f));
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
            // A bitmap in one piece is a quad of two triangles, thus 6 vertices.
            EXPECT_EQ(got.count, 6 * k.batches[i].bitmaps) << k.name << ", batch " << i;
        }
    }
}

// Merging must not sort quads by bitmap. The three quads lie at x = 1, 2 and 3, and each must
// still carry the texture coordinates of its own bitmap, although all are in one batch.
TEST(DrawList, BatchedBitmapsKeepTheirOrderAndTheirPlaces) {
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
    ASSERT_EQ(list.batches.size(), 1u);
    ASSERT_EQ(list.textured.size(), 18u);
    const std::vector<std::pair<float, const Bitmap*>> expected = {{1.0f, b.get()}, {2.0f, a.get()}, {3.0f, b.get()}};
    for (std::size_t quad = 0; quad < expected.size(); ++quad) {
        const TexturePlace& at = places.at(expected[quad].second);
        for (std::size_t k = 0; k < 6; ++k) {
            // Quads are 2 wide, so comparing x with the centre tells left corners from right ones;
            // y is above or below 0 likewise. Exact comparison of u and v works because they are
            // copied from the place without arithmetic and the quarters used are exact in floats.
            const TexturedVertex& v = list.textured[6 * quad + k];
            // The top-left corner (x = centre - 1, y = +1) shows (left, top).
            EXPECT_EQ(v.u, v.x < expected[quad].first ? at.left : at.right) << quad << ", " << k;
            EXPECT_EQ(v.v, v.y > 0.0f ? at.top : at.bottom) << quad << ", " << k;
        }
    }
}

// A bitmap that fits is one part using the full size. Otherwise parts may be at most 2 texels
// smaller than the largest texture in both directions, which leaves room for a frame: 20000 in
// 16384 splits into 16382 and 3618. For 7 x 5 in 5 the height alone would fit, but since the width
// forces a split, the limit of 3 holds there too and gives rows of 3 and 2.
TEST(DrawList, TexturePartsCoverTheBitmapAndFitTheLargestTexture) {
    struct Case {
        std::int64_t width;
        std::int64_t height;
        std::int64_t largest;
        // With 3 x 40 in 3 the frame leaves room for a single pixel, so the checks below force 120
        // parts of 1 x 1.
        std::vector<AtlasRect> parts;  // empty: only checked for coverage and fit
    };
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
            // A lone part needs no frame; when there are several, one texel on each side is set
            // aside.
            const std::int64_t frame = parts.size() == 1 ? 0 : 2;
            EXPECT_LE(part.width + frame, c.largest) << name;
            EXPECT_LE(part.height + frame, c.largest) << name;
            EXPECT_TRUE(part.x >= 0 && part.y >= 0 && part.width > 0 && part.height > 0 &&
                        part.x + part.width <= c.width && part.y + part.height <= c.height)
                << name;
            // Two rectangles are apart when one ends at or before the start of the other along
            // either axis. Comparing each part with the earlier ones covers every pair once.
            for (std::size_t j = 0; j < i; ++j) {
                const AtlasRect& other = parts[j];
                EXPECT_TRUE(part.x >= other.x + other.width || other.x >= part.x + part.width ||
                            part.y >= other.y + other.height || other.y >= part.y + part.height)
                    << name << ": parts " << j << " and " << i << " overlap";
            }
            area += part.width * part.height;
        }
        EXPECT_EQ(area, c.width * c.height) << name;
    }
}

// Neighbouring pieces are separate quads, so a shared corner that differs even in the last bit
// could leave a visible crack. The test therefore wants positions close to the ideal ones, but
// shared corners exactly equal, also under a rotation with a mirrored, uneven scale.
TEST(DrawList, PiecesOfABitmapMeetWithoutGapsWhereverItIsDrawn) {
    // A 7 x 5 bitmap in the six parts textureParts gives for textures of 5
    // texels, each on a texture numbered by its index.
    const auto b = solidBitmap(7, 5);
    std::vector<TexturePiece> pieces;
    for (const AtlasRect& part : textureParts(7, 5, 5)) {
        const auto texture = static_cast<unsigned int>(pieces.size() + 1);
        // The texture coordinates stop at 0.2 and 0.8, so code that assumed 0 to 1 for each piece
        // would be noticed. They also let the check below tell which corner a vertex is.
        pieces.push_back({part, {texture, 0.2f, 0.2f, 0.8f, 0.8f, true}});
    }
    // The span points into `pieces`, so the vector must be complete before flattening starts and
    // must not grow while the placer is in use.
    const TexturePlacer place = [&](const std::shared_ptr<const Bitmap>&) {
        return std::span<const TexturePiece>(pieces);
    };
    const std::vector<Picture> cases = {
        bitmap(b),
        translated(100.5f, -3.25f, rotated(33.0f, scaled(6.0f, -1.5f, bitmap(b)))),
    };
    for (const Picture& p : cases) {
        const DrawList list = flattenPicture(p, fakeGlyph, place);
        const DrawList whole = flatten(p);
        ASSERT_EQ(list.textured.size(), 6 * pieces.size()) << p;
        // Each piece has a texture number of its own, so none can share a batch.
        ASSERT_EQ(list.batches.size(), pieces.size()) << p;
        // Every piece's corners are where the whole bitmap's quad puts the
        // part's corners, and corners that pieces share are the same floats.
        const TexturedVertex& topLeft = whole.textured[0];
        const TexturedVertex& topRight = whole.textured[1];
        const TexturedVertex& bottomLeft = whole.textured[5];
        std::map<std::pair<std::int64_t, std::int64_t>, std::pair<float, float>> corners;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(list.batches[i].texture, pieces[i].place.texture) << p;
            const AtlasRect& part = pieces[i].part;
            for (std::size_t k = 0; k < 6; ++k) {
                const TexturedVertex& v = list.textured[6 * i + k];
                // Turns a vertex back into a pixel corner of the bitmap. The second part starts at
                // column 3 and is 3 wide, so its vertices map to column 3 or 6.
                const std::int64_t column = v.u == 0.2f ? part.x : part.x + part.width;
                const std::int64_t row = v.v == 0.2f ? part.y : part.y + part.height;
                const float across = static_cast<float>(column) / 7.0f;
                const float down = static_cast<float>(row) / 5.0f;
                // Starts at the top left and goes the given fraction along the top edge and down
                // the left edge, which works for any rotation or scale. Column 3 of 7 lies 3/7 of
                // the way across.
                EXPECT_NEAR(v.x, topLeft.x + across * (topRight.x - topLeft.x) + down * (bottomLeft.x - topLeft.x),
                            1e-3f);
                EXPECT_NEAR(v.y, topLeft.y + across * (topRight.y - topLeft.y) + down * (bottomLeft.y - topLeft.y),
                            1e-3f);
                // The first vertex seen at a corner is stored, and later ones must match it
                // exactly. The corner (3, 3), for example, is shared by four pieces.
                const auto [at, added] = corners.try_emplace({column, row}, v.x, v.y);
                EXPECT_TRUE(at->second == std::make_pair(v.x, v.y)) << p << ": corner " << column << ", " << row;
            }
        }
        // Columns 0, 3, 6 and 7 with rows 0, 3 and 5 give 12 distinct corners, which shows that
        // each was visited.
        EXPECT_EQ(corners.size(), 4u * 3u) << p;
    }
}

// Only the fourth byte of each pixel counts, and a value of 254 is already enough to make the
// bitmap translucent.
TEST(DrawList, OpaqueWhenEveryAlphaIsFull) {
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

// The nest holds 200000 transforms and colours, so a walk that recursed once per level could
// exhaust the call stack, as could any stack of fixed size.
TEST(DrawList, DrawsNestsDeeperThanAnyMatrixStack) {
    Picture p = marker({0.0f, 0.0f});
    for (int i = 0; i < 100000; ++i) p = translated(1.0f, 0.0f, coloured(red, p));
    const DrawList list = flatten(p);
    // Exact equality holds because floats represent whole numbers up to 2^24 without error, so
    // adding 1 this often loses nothing.
    EXPECT_EQ(firstVertex(list).x, 100000.0f);
    EXPECT_EQ(list.coloured[0].colour, red);
}

// The number of segments depends on the radius after scaling, not on the one given to circle():
// radius 10 at scale 10 must get as many as radius 100. Radii of 0 and below are treated alike.
TEST(DrawList, CirclesGetSmootherWithTheirOnScreenSize) {
    EXPECT_LT(circleSegments(1.0f), circleSegments(100.0f));
    EXPECT_LT(circleSegments(100.0f), circleSegments(1000.0f));
    EXPECT_EQ(circleSegments(0.0f), circleSegments(-1.0f));

    const DrawList small = flatten(circle(10.0f));
    const DrawList large = flatten(scaled(10.0f, 10.0f, circle(10.0f)));
    // The outline is a list of separate segments, each with two vertices, hence twice the segment
    // count.
    EXPECT_EQ(small.coloured.size(), 2 * static_cast<std::size_t>(circleSegments(10.0f)));
    EXPECT_EQ(large.coloured.size(), 2 * static_cast<std::size_t>(circleSegments(100.0f)));
    for (const ColouredVertex& v : large.coloured) EXPECT_NEAR(distanceFromOrigin(v), 100.0f, 1e-3f);
    // The outline is closed: it ends where it began.
    EXPECT_EQ(large.coloured.front().x, large.coloured.back().x);
    // Exact on purpose: an end point computed afresh after a full turn could differ slightly from
    // the start.
    EXPECT_EQ(large.coloured.front().y, large.coloured.back().y);
}

// The thickness lies half inside and half outside the radius: 50 with 20 gives 40 to 60. With
// radius 0 the inner edge falls to 0 and the outer one is half the thickness, so 60 gives a disc
// of radius 30.
TEST(DrawList, ThickCircleIsTheRingAroundItsRadius) {
    struct Case {
        std::string name;
        Picture picture;
        float inner;
        float outer;
    };
    const std::vector<Case> cases = {
        {"ring", thickCircle(50.0f, 20.0f), 40.0f, 60.0f},
        {"radius 0 is a disc", thickCircle(0.0f, 60.0f), 0.0f, 30.0f},
        {"scaled", scaled(2.0f, 2.0f, thickCircle(50.0f, 20.0f)), 80.0f, 120.0f},
    };
    for (const Case& c : cases) {
        const DrawList list = flatten(c.picture);
        ASSERT_FALSE(list.coloured.empty()) << c.name;
        float area = 0.0f;
        for (std::size_t i = 0; i + 2 < list.coloured.size(); i += 3) {
            const ColouredVertex& p = list.coloured[i];
            const ColouredVertex& q = list.coloured[i + 1];
            const ColouredVertex& r = list.coloured[i + 2];
            // Half the cross product of two sides is the triangle's area; the absolute value makes
            // the winding irrelevant.
            area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2.0f;
        }
        for (const ColouredVertex& v : list.coloured) {
            const float d = distanceFromOrigin(v);
            // Vertices may lie on either edge but nowhere between, which alone would not reveal a
            // missing or doubled triangle; the summed area does that.
            EXPECT_TRUE(std::fabs(d - c.inner) < 1e-3f || std::fabs(d - c.outer) < 1e-3f) << c.name << ": " << d;
        }
        const float ring = 3.14159265f * (c.outer * c.outer - c.inner * c.inner);
        // Straight chords make the area differ a little from the true ring, hence 2 percent: about
        // 126 of 6283 for the first case.
        EXPECT_NEAR(area, ring, ring * 0.02f) << c.name;
    }
}

TEST(DrawList, TextAdvancesAlongTheBaselineInFontUnits) {
    const DrawList list = flatten(translated(100.0f, 50.0f, scaled(0.5f, 0.5f, text("abc"))));
    ASSERT_EQ(list.coloured.size(), 6u);
    const std::vector<Point> expected = {{100.0f, 50.0f}, {100.5f, 51.0f}, {105.0f, 50.0f},
                                         {105.5f, 51.0f}, {110.0f, 50.0f}, {110.5f, 51.0f}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.coloured[i].x, expected[i].x) << i;
        EXPECT_EQ(list.coloured[i].y, expected[i].y) << i;
        EXPECT_EQ(list.coloured[i].colour, black) << i;
    }
}

// A 4 x 2 bitmap centred on (10, 0) reaches from 8 to 12 and from -1 to 1. Texture coordinate v
// grows downward while y grows upward, so v = 0 belongs to the upper edge.
TEST(DrawList, BitmapIsCentredWithItsTopRowUp) {
    const DrawList list = flatten(translated(10.0f, 0.0f, bitmap(solidBitmap(4, 2))));
    ASSERT_EQ(list.textured.size(), 6u);
    for (const TexturedVertex& v : list.textured) {
        EXPECT_EQ(v.x, v.u == 0.0f ? 8.0f : 12.0f);
        EXPECT_EQ(v.y, v.v == 0.0f ? 1.0f : -1.0f);
    }
}

// Pictures with too few points, no characters, no thickness or no pixels draw nothing, and neither
// does a bitmap whose data does not match its size: here 63 bytes where 4 x 4 pixels need 64. They
// must not leave an empty batch behind either.
TEST(DrawList, SkipsWhatCannotBeDrawn) {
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
        EXPECT_TRUE(list.batches.empty()) << p;
        EXPECT_TRUE(list.coloured.empty() && list.textured.empty()) << p;
    }
}

}  // namespace
