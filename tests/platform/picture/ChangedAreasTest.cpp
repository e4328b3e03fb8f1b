/*
 * Checks how two draw lists are compared to find the parts of a window that differ. Pictures are
 * flattened without OpenGL, primitiveBoxes gives each triangle, segment and quad a pixel box, and
 * changedAreas takes two lists with their boxes and returns rectangles. The first test pins the
 * boxes down exactly, because the second relies on the same padding when it states where each
 * piece of a scene lies. Picture coordinates have their origin in the middle of the viewport,
 * while boxes count pixels from its bottom left corner.
 */
#include "platform/picture/ChangedAreas.hpp"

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

TEST(ChangedAreas, PrimitiveBoxesArePaddedAndClippedToTheViewport) {
    // Expected boxes come from moving the origin, rounding outward to whole pixels, adding 2
    // pixels on each side and clipping. For the rounded line, x from -10.5 to 20.25 becomes 39.5
    // to 70.25, then 39 to 71, then 37 to 73; y = 3.2 becomes 43.2, then 43 to 44, then 41 to 46.
    struct Case {
        std::string name;
        Picture picture;
        PixelRect box;  // in a 100 x 80 viewport, origin at (50, 40)
    };
    // Coordinates that are not finite give no usable bounds, so the expected box is the whole
    // viewport. A huge but finite value such as 1e30 is clamped instead, and the other axis keeps
    // its tight range. A shape wholly outside ends up with left equal to right, which is an empty
    // box and not a missing primitive.
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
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
        // A fatal check, since the lines below read element 0.
        ASSERT_EQ(primitives.size(), 1u) << c.name;
        EXPECT_EQ(primitives[0].box, c.box) << c.name;
        EXPECT_EQ(primitives[0].first, 0u) << c.name;
        EXPECT_EQ(primitives[0].count, list.batches[0].count) << c.name;
    }
    // Each triangle, segment and quad of a batch is a primitive of its own.
    const DrawList list = flatten(pictures({line({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}),
                                            polygon(centredRectangleCorners(4.0f, 4.0f)), bitmap(solidBitmap(2, 2))}));
    // Expected are two segments, two triangles and one quad. `first` counts vertices: segments
    // take 2 each (0, 2) and triangles 3 each (4, 7) in the shared coloured array, while the quad
    // starts again at 0 because textured vertices are kept in an array of their own.
    const std::vector<Primitive> primitives = primitiveBoxes(list, 100, 80);
    ASSERT_EQ(primitives.size(), 5u);
    const std::vector<std::size_t> batches = {0, 0, 1, 1, 2};
    const std::vector<std::size_t> firsts = {0, 2, 4, 7, 0};
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        EXPECT_EQ(primitives[i].batch, batches[i]) << i;
        EXPECT_EQ(primitives[i].first, firsts[i]) << i;
    }
}

// Builds one base scene, changes it in one respect per case and compares the two draw lists. Each
// case says which boxes must be covered, which must stay clear and how many areas are allowed, so
// both too small and too generous an answer fail.
TEST(ChangedAreas, ChangedAreasCoverEveryPrimitiveThatDiffersAndNothingFarFromIt) {
    // A 640 x 480 scene: a row of eight squares along the bottom, a bitmap
    // figure in the middle and a line of text at the top.
    const auto figure = solidBitmap(10, 10);
    const auto other = solidBitmap(10, 10);
    // Both bitmaps lie on texture 7 with the same opacity, so exchanging them changes only texture
    // coordinates; the batch and the box stay as they were. A further bitmap used in a scene needs
    // an entry here, because flattenPlaced looks it up with at(), which throws when the key is
    // absent.
    const std::map<const Bitmap*, TexturePlace> places = {
        {figure.get(), {7, 0.0f, 0.0f, 0.5f, 0.5f, true}},
        {other.get(), {7, 0.5f, 0.0f, 1.0f, 0.5f, true}},
    };
    struct Scene {
        Point figureAt{0.0f, 0.0f};
        // At scale 6 the 10 x 10 bitmap covers 60 pixels each way, the size figureBox assumes. The
        // case with scale 45 covers 450, from (95, 15) to (545, 465), and there a single area
        // spanning the whole window is expected.
        float figureScale = 6.0f;
        // Null stands for the base scene's `figure`.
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
            squares.push_back(squareAt(-280.0f + 80.0f * static_cast<float>(k), -200.0f, colour));
            // The extra square goes in after the fourth, not at the end, so everything drawn later
            // shifts its place in the vertex array. Those later pieces look the same and must not
            // be reported, which a comparison position by position would do.
            if (k == 3 && scene.extraSquare) squares.push_back(squareAt(-20.0f, -160.0f, blue));
        }
        const Picture figurePicture = bitmap(scene.figureBitmap ? scene.figureBitmap : figure);
        return pictures({pictures(std::move(squares)),
                         translated(scene.figureAt.x, scene.figureAt.y,
                                    scaled(scene.figureScale, scene.figureScale, figurePicture)),
                         translated(-300.0f, 200.0f, text("Level 1")),
                         scene.offScreenSquare ? squareAt(2000.0f, 2000.0f, blue) : blank()});
    };
    // Starts from the default Scene, so a case differs from the base only in what its function
    // sets.
    const auto changed = [](const std::function<void(Scene&)>& change) {
        Scene scene;
        change(scene);
        return scene;
    };
    // Window boxes (from the bottom left) of the pieces above.
    const auto squareBox = [](float x, float y) {
        // The centre moves by 320 and 240 and the side reaches 10 back from it, hence 310 and 230;
        // the box then adds the 2 pixels of padding. The square at (-120, -200) gives 188 to 212
        // across and 28 to 52 up. The casts drop fractions, so pass whole numbers.
        const auto left = static_cast<std::int64_t>(x) + 310;
        const auto bottom = static_cast<std::int64_t>(y) + 230;
        return PixelRect{left - 2, bottom - 2, left + 22, bottom + 22};
    };
    const auto figureBox = [](float x) {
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
        // An exact count: neither needless splitting nor joining across unchanged pieces passes.
        std::size_t areas;
    };
    const std::vector<Case> cases = {
        {"the same scene built again", Scene{}, {}, {whole}, 0},
        {"the figure moved",
         changed([](Scene& s) {
             // A move touches the old place and the new one. Here these are 288 to 352 and 292 to
             // 356 across, which overlap, so one area has to hold both.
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
             // The second change lies wholly outside the window, so it must add no area to the one
             // for the recoloured square.
             s.thirdSquare = blue;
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
             // The two boxes are 376 pixels apart, at 188 to 212 and 588 to 612. One area around
             // both would also take in the square at 348 to 372, which is listed as untouched.
             s.thirdSquare = blue;
             s.lastSquare = red;
         }),
         {squareBox(-120.0f, -200.0f), squareBox(280.0f, -200.0f)},
         {figureBox(0.0f), squareBox(40.0f, -200.0f), caption},
         2},
        {"the figure moved off the window",
         changed([](Scene& s) {
             // The figure now starts at x = 1190, beyond the right edge, so only the place it left
             // is reported.
             s.figureAt = {900.0f, 0.0f};
         }),
         {figureBox(0.0f)},
         {squareBox(280.0f, -200.0f), caption},
         1},
        {"most of the window", changed([](Scene& s) { s.figureScale = 45.0f; }), {whole}, {}, 1},
    };
    const DrawList first = flattenPlaced(picture(Scene{}), places);
    const std::vector<Primitive> firstPrimitives = primitiveBoxes(first, 640, 480);
    for (const Case& c : cases) {
        const DrawList next = flattenPlaced(picture(c.after), places);
        const std::vector<Primitive> nextPrimitives = primitiveBoxes(next, 640, 480);
        const std::vector<PixelRect> areas = changedAreas(first, firstPrimitives, next, nextPrimitives, 640, 480);
        EXPECT_EQ(areas.size(), c.areas) << c.name;
        for (const PixelRect& box : c.covered) {
            // Only the part of a box within the window has to be covered.
            const PixelRect inside{std::max<std::int64_t>(box.left, 0), std::max<std::int64_t>(box.bottom, 0),
                                   std::min<std::int64_t>(box.right, 640), std::min<std::int64_t>(box.top, 480)};
            bool found = false;
            for (const PixelRect& a : areas) {
                // One area must contain the box on its own; two areas that each hold half of it do
                // not count.
                found = found || (a.left <= inside.left && a.bottom <= inside.bottom && a.right >= inside.right &&
                                  a.top >= inside.top);
            }
            EXPECT_TRUE(found) << c.name << ": box " << box.left << " " << box.bottom << " " << box.right << " "
                               << box.top << " is not covered";
        }
        for (const PixelRect& box : c.untouched) {
            for (const PixelRect& a : areas) {
                // Edges are half open, so boxes that merely share an edge do not meet.
                EXPECT_TRUE(a.left >= box.right || box.left >= a.right || a.bottom >= box.top || box.bottom >= a.top)
                    << c.name << ": area " << a.left << " " << a.bottom << " " << a.right << " " << a.top
                    << " meets an unchanged box";
            }
        }
        // Going back changes the same places.
        EXPECT_EQ(changedAreas(next, nextPrimitives, first, firstPrimitives, 640, 480), areas) << c.name;
    }
}

}  // namespace
