#pragma once
// Picture values: an immutable tree of shapes, transforms and lists that the
// renderer draws in one pass. A Picture is a cheap handle to a shared node, so
// a frame that reuses parts of the previous one shares those subtrees, and
// comparing the two frames stops at every shared subtree.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct Point {
    float x;
    float y;
    friend bool operator==(Point, Point) = default;
};

using Path = std::vector<Point>;

// Red, green, blue and alpha from 0 to 1.
struct Colour {
    float r;
    float g;
    float b;
    float a;
    friend bool operator==(Colour, Colour) = default;
};

inline constexpr Colour white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Colour black{0.0f, 0.0f, 0.0f, 1.0f};

// Rows top row first, 4 bytes per pixel (R, G, B, A); rgba.size() is
// width * height * 4. `source` says where the pixels came from (the path of
// the file they were read from; empty for a bitmap made otherwise), for
// messages about the bitmap. It changes nothing that is drawn, so equality
// ignores it.
struct Bitmap {
    std::int64_t width;
    std::int64_t height;
    std::vector<std::uint8_t> rgba;
    std::string source{};
    friend bool operator==(const Bitmap& a, const Bitmap& b) {
        return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
    }
};

// The pixels of a bitmap, or what drawing them takes, do not fit in memory.
// what() is one line, "SOURCE: W × H pixels do not fit in memory", or only
// "W × H pixels do not fit in memory" when the source is empty.
struct BitmapMemoryError : std::runtime_error {
    BitmapMemoryError(const std::string& source, std::int64_t width, std::int64_t height);
};

class Picture;
struct Blank;
struct Polygon;
struct Line;
struct Circle;
struct ThickCircle;
struct Text;
struct BitmapNode;
struct Coloured;
struct Translated;
struct Rotated;
struct Scaled;
struct Pictures;

using PictureNode = std::variant<Blank, Polygon, Line, Circle, ThickCircle, Text, BitmapNode, Coloured, Translated,
                                 Rotated, Scaled, Pictures>;

namespace detail {
struct PictureAccess;
}

// Immutable and cheap to copy. The node is never null; a default-constructed
// Picture is blank(). Freeing a deeply nested picture does not recurse, so
// nests of any depth can be dropped safely.
class Picture {
public:
    Picture();
    [[nodiscard]] const PictureNode& node() const;

private:
    explicit Picture(std::shared_ptr<const PictureNode> node) : node_(std::move(node)) {}
    friend struct detail::PictureAccess;

    std::shared_ptr<const PictureNode> node_;
};

struct Blank {};
struct Polygon {
    Path corners;
};
struct Line {
    Path points;
};
struct Circle {
    float radius;
};
// The ring from radius - thickness/2 to radius + thickness/2.
struct ThickCircle {
    float radius;
    float thickness;
};
struct Text {
    std::string text;
};
// Never null.
struct BitmapNode {
    std::shared_ptr<const Bitmap> bitmap;
};
struct Coloured {
    Colour colour;
    Picture picture;
};
struct Translated {
    float dx;
    float dy;
    Picture picture;
};
struct Rotated {
    float degrees;
    Picture picture;
};
struct Scaled {
    float sx;
    float sy;
    Picture picture;
};
struct Pictures {
    std::vector<Picture> pictures;
};

inline const PictureNode& Picture::node() const { return *node_; }

// The empty picture. Every call returns the same shared node, without
// allocating.
[[nodiscard]] Picture blank();
[[nodiscard]] Picture polygon(Path corners);  // filled
[[nodiscard]] Picture line(Path points);
[[nodiscard]] Picture circle(float radius);
[[nodiscard]] Picture thickCircle(float radius, float thickness);
// GLUT's Roman stroke font, from the origin along the baseline, in font units.
[[nodiscard]] Picture text(std::string s);
// w x h pixels centred on the origin. Throws std::invalid_argument for a null
// bitmap.
[[nodiscard]] Picture bitmap(std::shared_ptr<const Bitmap> b);
// An inner colour wins over an outer one; uncoloured shapes are black.
[[nodiscard]] Picture coloured(Colour c, Picture p);
[[nodiscard]] Picture translated(float dx, float dy, Picture p);
// Clockwise for positive angles.
[[nodiscard]] Picture rotated(float degrees, Picture p);
[[nodiscard]] Picture scaled(float sx, float sy, Picture p);
// Drawn in order, later ones over earlier ones.
[[nodiscard]] Picture pictures(std::vector<Picture> ps);

// Structural equality. Shared nodes (and shared bitmaps) are equal without
// looking inside, at every level; floats compare with ==, so a NaN anywhere
// makes two separately built pictures unequal and 0.0f equals -0.0f. Works
// without recursion, so any depth of nesting is safe.
bool operator==(const Picture& a, const Picture& b);

// One node per line, children indented by two spaces under their parent, e.g.
// "Translated (-120, 120)\n  Scaled (6, 6)\n    Bitmap 10x10". No trailing
// newline. Floats are written with the fewest digits that read back exactly.
// Works without recursion.
std::string toDebugText(const Picture& p);
std::ostream& operator<<(std::ostream& out, const Picture& p);

// (-w/2, -h/2), (-w/2, h/2), (w/2, h/2), (w/2, -h/2), in that order.
[[nodiscard]] Path centredRectangleCorners(float w, float h);
