/*
 * Checks how pictures are built, compared, printed and freed, and the exact wording of the bitmap
 * memory error. Two helpers build the inputs: one fills a bitmap with a single byte value, the
 * other wraps a circle in many layers. Equality goes by content, except that a node shared by both
 * sides counts as equal without its content being compared. The tests keep these two routes apart
 * by choosing whether the two sides share a node or are built separately. No test depends on
 * another's state.
 */
#include "platform/picture/Picture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

// Every byte, alpha included, gets `value`; 2 x 3 pixels make 24 bytes. Each call allocates anew,
// so two results with the same arguments are equal only by content, never by pointer.
std::shared_ptr<const Bitmap> solidBitmap(std::int64_t w, std::int64_t h, std::uint8_t value) {
    return std::make_shared<const Bitmap>(
        Bitmap{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), value)});
}

// A nest of `depth` alternating transforms around a circle.
Picture deepNest(int depth, float radius) {
    // Built from the inside out: each round makes the picture so far the only child of a new node,
    // so the circle ends up `depth` levels below the root.
    Picture p = circle(radius);
    for (int i = 0; i < depth; ++i) p = i % 2 == 0 ? translated(1.0f, 2.0f, p) : pictures({p});
    return p;
}

}  // namespace

TEST(Picture, DefaultIsBlankAndBlankIsShared) {
    EXPECT_EQ(Picture(), blank());
    EXPECT_EQ(&blank().node(), &blank().node());
    // Comparing addresses shows that a default picture uses the same node as blank(), not merely
    // an equal one.
    EXPECT_EQ(&Picture().node(), &blank().node());
    EXPECT_TRUE(std::holds_alternative<Blank>(Picture().node()));
    // An empty list draws nothing either, but it is a different kind of node, so the two are
    // unequal.
    EXPECT_NE(blank(), pictures({}));
}

TEST(Picture, EqualityIsStructural) {
    struct Case {
        const char* name;
        Picture a;
        Picture b;
        bool equal;
    };
    const Picture square = polygon(centredRectangleCorners(2.0f, 4.0f));
    // Numbers compare as floats, not as bytes: 0.0 equals -0.0, and NaN differs from NaN when the
    // nodes around it are built separately. Where both sides reuse `square`, the difference lies
    // in the node around it or in the kind of node.
    const std::vector<Case> cases = {
        {"rebuilt nested list", pictures({circle(1.0f), coloured(white, translated(1.0f, 2.0f, text("a")))}),
         pictures({circle(1.0f), coloured(white, translated(1.0f, 2.0f, text("a")))}), true},
        {"list order", pictures({circle(1.0f), circle(2.0f)}), pictures({circle(2.0f), circle(1.0f)}), false},
        {"list length", pictures({circle(1.0f)}), pictures({circle(1.0f), blank()}), false},
        {"deep leaf differs", translated(1.0f, 1.0f, pictures({blank(), circle(1.0f)})),
         translated(1.0f, 1.0f, pictures({blank(), circle(1.5f)})), false},
        {"second coordinate", translated(1.0f, 1.0f, blank()), translated(1.0f, 2.0f, blank()), false},
        {"scale y", scaled(6.0f, 6.0f, square), scaled(6.0f, 5.0f, square), false},
        {"alternative", line(centredRectangleCorners(2.0f, 4.0f)), square, false},
        {"thickness", thickCircle(0.0f, 60.0f), thickCircle(0.0f, 61.0f), false},
        {"colour alpha", coloured(Colour{1.0f, 0.0f, 0.0f, 1.0f}, square),
         coloured(Colour{1.0f, 0.0f, 0.0f, 0.5f}, square), false},
        {"rotation", rotated(90.0f, square), rotated(-90.0f, square), false},
        {"text", text("G"), text("S"), false},
        {"negative zero", circle(0.0f), circle(-0.0f), true},
        {"NaN in separately built pictures", rotated(nan, blank()), rotated(nan, blank()), false},
        {"equal bitmaps apart", bitmap(solidBitmap(2, 3, 7)), bitmap(solidBitmap(2, 3, 7)), true},
        {"bitmap pixels", bitmap(solidBitmap(2, 3, 7)), bitmap(solidBitmap(2, 3, 8)), false},
        {"bitmap shape", bitmap(solidBitmap(2, 3, 7)), bitmap(solidBitmap(3, 2, 7)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name << "\n" << c.a << "\nvs\n" << c.b;
        // Equality must not depend on which operand comes first.
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(Picture, SharedSubtreesAreEqualWithoutLookingInside) {
    // A NaN is unequal to itself, so only the pointer shortcut can make these equal.
    const Picture shared = coloured(black, rotated(nan, circle(nan)));
    EXPECT_EQ(shared, shared);
    EXPECT_EQ(pictures({shared, text("x")}), pictures({shared, text("x")}));
    // The right side rebuilds the subtree, so no pointer matches and the NaNs inside decide.
    EXPECT_NE(pictures({shared, text("x")}), pictures({coloured(black, rotated(nan, circle(nan))), text("x")}));
}

TEST(Picture, DeepNestsCompareDescribeAndFreeWithoutOverflow) {
    const int depth = 200000;
    const Picture a = deepNest(depth, 1.0f);
    EXPECT_EQ(a, deepNest(depth, 1.0f));
    // The nests differ only in the innermost circle, so the comparison has to go all the way down.
    EXPECT_NE(a, deepNest(depth, 2.0f));
    // Far shallower than the nests above because the indentation grows with each level: 2000
    // levels already give about 4 million spaces, while 200000 would give about 40 billion.
    const std::string text = toDebugText(deepNest(2000, 1.0f));
    // The circle is on the last line, which has no newline after it, so everything past the final
    // '\n' is its 4000 spaces and its label.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), std::string(2 * 2000, ' ') + "Circle 1");
}

TEST(Picture, DebugTextIsIndentedOneNodePerLine) {
    const Picture p =
        pictures({translated(-120.0f, 120.0f, scaled(6.0f, 6.0f, bitmap(solidBitmap(10, 10, 0)))),
                  coloured(Colour{1.0f, 0.5f, 0.0f, 1.0f}, rotated(-90.0f, scaled(0.36f, 0.36f, text("say \"hi\"")))),
                  thickCircle(0.0f, 60.0f), line({{0.0f, 0.0f}, {1.5f, -2.0f}}), blank()});
    EXPECT_EQ(toDebugText(p),
              "Pictures [5]\n"
              "  Translated (-120, 120)\n"
              "    Scaled (6, 6)\n"
              "      Bitmap 10x10\n"
              "  Coloured (1, 0.5, 0, 1)\n"
              "    Rotated -90\n"
              "      Scaled (0.36, 0.36)\n"
              "        Text \"say \\\"hi\\\"\"\n"
              "  ThickCircle 0 thickness 60\n"
              "  Line [(0, 0), (1.5, -2)]\n"
              "  Blank");
    std::ostringstream out;
    out << p;
    EXPECT_EQ(out.str(), toDebugText(p));
}

TEST(Picture, CentredRectangleCornersGoRoundFromBottomLeft) {
    // From the bottom left the corners go up the left side first, clockwise with y pointing up.
    EXPECT_EQ(centredRectangleCorners(640.0f, 480.0f),
              (Path{{-320.0f, -240.0f}, {-320.0f, 240.0f}, {320.0f, 240.0f}, {320.0f, -240.0f}}));
    // Odd sizes keep their halves: a width of 3 runs from -1.5 to 1.5.
    EXPECT_EQ(centredRectangleCorners(3.0f, 1.0f), (Path{{-1.5f, -0.5f}, {-1.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, -0.5f}}));
}

TEST(Picture, NullBitmapIsRefused) { EXPECT_THROW((void)bitmap(nullptr), std::invalid_argument); }

TEST(Picture, BitmapsOfTheSamePixelsAreEqualWhereverTheyCameFrom) {
    const std::vector<std::uint8_t> pixels(2 * 1 * 4, 7);
    // The fourth member names the source; `made` leaves it empty, and equality ignores the
    // difference.
    const auto fromFile = std::make_shared<const Bitmap>(Bitmap{2, 1, pixels, "images/key.bmp"});
    const auto made = std::make_shared<const Bitmap>(Bitmap{2, 1, pixels});
    EXPECT_EQ(bitmap(fromFile), bitmap(made));
    EXPECT_NE(bitmap(fromFile), bitmap(solidBitmap(2, 1, 8)));
}

TEST(Picture, BitmapMemoryErrorNamesTheSourceWhenThereIsOne) {
    EXPECT_STREQ(BitmapMemoryError("images/floor.bmp", 30000, 20000).what(),
                 "images/floor.bmp: 30000 × 20000 pixels do not fit in memory");
    // With an empty source the "name: " prefix is dropped as a whole, colon included.
    EXPECT_STREQ(BitmapMemoryError("", 4, 3).what(), "4 × 3 pixels do not fit in memory");
}
