#include "platform/picture/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

namespace {

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;

    [[nodiscard]] Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    [[nodiscard]] Affine translated(float dx, float dy) const {
        return {a, b, c, d, a * dx + c * dy + tx, b * dx + d * dy + ty};
    }

    [[nodiscard]] Affine scaled(float sx, float sy) const { return {a * sx, b * sx, c * sy, d * sy, tx, ty}; }

    // Clockwise for positive degrees: (1, 0) turns towards (0, -1).
    [[nodiscard]] Affine rotated(float degrees) const {
        const float radians = degrees * (3.14159265358979f / 180.0f);
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        return {a * cosine - c * sine, b * cosine - d * sine, a * sine + c * cosine, b * sine + d * cosine, tx, ty};
    }

    // How much the matrix stretches a length at most (exact for rotations and
    // uniform scales, the larger axis of a non-uniform scale).
    [[nodiscard]] float stretch() const { return std::sqrt(std::max(a * a + b * b, c * c + d * d)); }
};

constexpr Affine identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Bitmaps that fail this are not drawn: uploading one would read past its
// pixels.
bool hasPixelsOfItsSize(const Bitmap& b) {
    if (b.width <= 0 || b.height <= 0) return false;
    const auto row = 4 * static_cast<std::size_t>(b.width);
    return b.rgba.size() % row == 0 && b.rgba.size() / row == static_cast<std::size_t>(b.height);
}

struct Pending {
    const PictureNode* node;
    Affine matrix;
    Colour colour;
};

class Flattener {
public:
    Flattener(const GlyphLookup& glyph, const TexturePlacer& place) : glyph_(glyph), place_(place) {}

    DrawList run(const Picture& p) {
        std::vector<Pending> pending{{&p.node(), identity, black}};
        while (!pending.empty()) {
            const Pending item = pending.back();
            pending.pop_back();
            std::visit([&](const auto& node) { visit(node, item, pending); }, *item.node);
        }
        return std::move(out_);
    }

private:
    void visit(const Blank&, const Pending&, std::vector<Pending>&) {}

    void visit(const Polygon& polygon, const Pending& item, std::vector<Pending>&) {
        const Path& corners = polygon.corners;
        if (corners.size() < 3) return;
        const Point first = item.matrix.apply(corners[0]);
        Point previous = item.matrix.apply(corners[1]);
        for (std::size_t i = 2; i < corners.size(); ++i) {
            const Point next = item.matrix.apply(corners[i]);
            triangle(first, previous, next, item.colour);
            previous = next;
        }
    }

    void visit(const Line& line, const Pending& item, std::vector<Pending>&) {
        const Path& points = line.points;
        if (points.size() < 2) return;
        Point previous = item.matrix.apply(points[0]);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point next = item.matrix.apply(points[i]);
            segment(previous, next, item.colour);
            previous = next;
        }
    }

    void visit(const Circle& circle, const Pending& item, std::vector<Pending>&) {
        const float radius = std::fabs(circle.radius);
        const std::int64_t n = circleSegments(radius * item.matrix.stretch());
        Point previous = item.matrix.apply({radius, 0.0f});
        for (std::int64_t k = 1; k <= n; ++k) {
            const Point next = item.matrix.apply(onCircle(radius, k, n));
            segment(previous, next, item.colour);
            previous = next;
        }
    }

    void visit(const ThickCircle& ring, const Pending& item, std::vector<Pending>&) {
        const float half = std::fabs(ring.thickness) / 2.0f;
        const float outer = std::fabs(ring.radius) + half;
        const float inner = std::max(0.0f, std::fabs(ring.radius) - half);
        if (!(outer > inner)) return;
        const std::int64_t n = circleSegments(outer * item.matrix.stretch());
        Point innerPrevious = item.matrix.apply({inner, 0.0f});
        Point outerPrevious = item.matrix.apply({outer, 0.0f});
        for (std::int64_t k = 1; k <= n; ++k) {
            const Point innerNext = item.matrix.apply(onCircle(inner, k, n));
            const Point outerNext = item.matrix.apply(onCircle(outer, k, n));
            triangle(innerPrevious, outerPrevious, outerNext, item.colour);
            if (inner > 0.0f) triangle(innerPrevious, outerNext, innerNext, item.colour);
            innerPrevious = innerNext;
            outerPrevious = outerNext;
        }
    }

    void visit(const Text& text, const Pending& item, std::vector<Pending>&) {
        float origin = 0.0f;
        for (const char c : text.text) {
            const Glyph& g = glyph_(static_cast<unsigned char>(c));
            const Affine at = item.matrix.translated(origin, 0.0f);
            for (std::size_t i = 0; i + 1 < g.strokes.size(); i += 2) {
                segment(at.apply(g.strokes[i]), at.apply(g.strokes[i + 1]), item.colour);
            }
            origin = origin + g.advance;
        }
    }

    void visit(const BitmapNode& node, const Pending& item, std::vector<Pending>&) {
        const Bitmap& b = *node.bitmap;
        if (!hasPixelsOfItsSize(b)) return;
        const float halfWidth = static_cast<float>(b.width) / 2.0f;
        const float halfHeight = static_cast<float>(b.height) / 2.0f;
        // Corners from whole pixel offsets, so that neighbouring pieces compute
        // their shared corners from the same numbers.
        const auto x = [halfWidth](std::int64_t column) { return static_cast<float>(column) - halfWidth; };
        const auto y = [halfHeight](std::int64_t row) { return halfHeight - static_cast<float>(row); };
        for (const TexturePiece& piece : place_(node.bitmap)) {
            const AtlasRect& part = piece.part;
            const float left = x(part.x);
            const float right = x(part.x + part.width);
            const float top = y(part.y);
            const float bottom = y(part.y + part.height);
            const Point topLeft = item.matrix.apply({left, top});
            const Point topRight = item.matrix.apply({right, top});
            const Point bottomRight = item.matrix.apply({right, bottom});
            const Point bottomLeft = item.matrix.apply({left, bottom});
            const TexturePlace& at = piece.place;
            std::vector<TexturedVertex>& v = out_.textured;
            v.push_back({topLeft.x, topLeft.y, at.left, at.top});
            v.push_back({topRight.x, topRight.y, at.right, at.top});
            v.push_back({bottomRight.x, bottomRight.y, at.right, at.bottom});
            v.push_back({topLeft.x, topLeft.y, at.left, at.top});
            v.push_back({bottomRight.x, bottomRight.y, at.right, at.bottom});
            v.push_back({bottomLeft.x, bottomLeft.y, at.left, at.bottom});
            grow(BatchKind::Bitmap, at.texture, at.opaque, 6);
        }
    }

    void visit(const Coloured& node, const Pending& item, std::vector<Pending>& pending) {
        pending.push_back({&node.picture.node(), item.matrix, node.colour});
    }

    void visit(const Translated& node, const Pending& item, std::vector<Pending>& pending) {
        pending.push_back({&node.picture.node(), item.matrix.translated(node.dx, node.dy), item.colour});
    }

    void visit(const Rotated& node, const Pending& item, std::vector<Pending>& pending) {
        pending.push_back({&node.picture.node(), item.matrix.rotated(node.degrees), item.colour});
    }

    void visit(const Scaled& node, const Pending& item, std::vector<Pending>& pending) {
        pending.push_back({&node.picture.node(), item.matrix.scaled(node.sx, node.sy), item.colour});
    }

    // Pushed last first, so that they come off the stack in drawing order.
    void visit(const Pictures& node, const Pending& item, std::vector<Pending>& pending) {
        for (auto it = node.pictures.rbegin(); it != node.pictures.rend(); ++it) {
            pending.push_back({&it->node(), item.matrix, item.colour});
        }
    }

    static Point onCircle(float radius, std::int64_t k, std::int64_t n) {
        if (k == n) return {radius, 0.0f};
        const float angle = 2.0f * 3.14159265358979f * static_cast<float>(k) / static_cast<float>(n);
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }

    // A shape of alpha 0 (or less, which OpenGL clamps to 0) leaves every
    // pixel as it was, blended as shapes are, so it is left out: a faded-out
    // veil neither costs drawing nor marks the window as changed.
    static bool invisible(Colour colour) { return colour.a <= 0.0f; }

    void triangle(Point p0, Point p1, Point p2, Colour colour) {
        if (invisible(colour)) return;
        out_.coloured.push_back({p0.x, p0.y, colour});
        out_.coloured.push_back({p1.x, p1.y, colour});
        out_.coloured.push_back({p2.x, p2.y, colour});
        grow(BatchKind::Triangles, 0, false, 3);
    }

    void segment(Point p0, Point p1, Colour colour) {
        if (invisible(colour)) return;
        out_.coloured.push_back({p0.x, p0.y, colour});
        out_.coloured.push_back({p1.x, p1.y, colour});
        grow(BatchKind::Lines, 0, false, 2);
    }

    // Counts `added` vertices, just appended, into the last batch when it is
    // of the same kind, texture and opacity, else into a new one. Opaque and
    // translucent bitmaps are kept apart so that the opaque ones can be drawn
    // without blending, at the price of one call more where opacity changes.
    void grow(BatchKind kind, unsigned int texture, bool opaque, std::size_t added) {
        std::vector<Batch>& batches = out_.batches;
        if (!batches.empty() && batches.back().kind == kind && batches.back().texture == texture &&
            batches.back().opaque == opaque) {
            batches.back().count += added;
            return;
        }
        const std::size_t size = kind == BatchKind::Bitmap ? out_.textured.size() : out_.coloured.size();
        batches.push_back({kind, texture, opaque, size - added, added});
    }

    const GlyphLookup& glyph_;
    const TexturePlacer& place_;
    DrawList out_;
};

}  // namespace

std::int64_t circleSegments(float screenRadius) {
    constexpr float fewest = 16.0f;
    constexpr float most = 4096.0f;
    if (!(screenRadius > 0.0f)) return static_cast<std::int64_t>(fewest);
    // A chord of a circle of radius r over the angle 2 pi / n strays
    // r (1 - cos(pi / n)), about r pi^2 / (2 n^2), from the arc; a quarter of
    // a pixel needs n >= pi sqrt(2 r).
    const float wanted = std::ceil(3.14159265358979f * std::sqrt(2.0f * screenRadius));
    return static_cast<std::int64_t>(std::clamp(wanted, fewest, most));
}

std::vector<AtlasRect> textureParts(std::int64_t width, std::int64_t height, std::int64_t largest) {
    if (width <= largest && height <= largest) return {{0, 0, width, height}};
    const std::int64_t side = largest - 2;
    std::vector<AtlasRect> parts;
    for (std::int64_t y = 0; y < height; y += side) {
        for (std::int64_t x = 0; x < width; x += side) {
            parts.push_back({x, y, std::min(side, width - x), std::min(side, height - y)});
        }
    }
    return parts;
}

DrawList flattenPicture(const Picture& p, const GlyphLookup& glyph, const TexturePlacer& place) {
    return Flattener(glyph, place).run(p);
}

bool isOpaque(const Bitmap& b) {
    for (std::size_t i = 3; i < b.rgba.size(); i += 4) {
        if (b.rgba[i] != 255) return false;
    }
    return true;
}
