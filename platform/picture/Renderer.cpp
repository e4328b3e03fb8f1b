#include "platform/picture/Renderer.hpp"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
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

// The strokes of one character, read back through OpenGL's feedback mode,
// which reports what glutStrokeCharacter draws without drawing it. The
// character is drawn at the centre of a 1024-pixel viewport with one unit per
// pixel, so no stroke of the font (about 150 units tall) is clipped.
Glyph captureGlyph(unsigned char c) {
    constexpr GLsizei viewportSize = 1024;
    constexpr float offset = 512.0f;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-offset, offset, -offset, offset, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, viewportSize, viewportSize);

    std::vector<GLfloat> feedback(4096);
    GLint used = -1;
    while (used < 0) {
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        glutStrokeCharacter(GLUT_STROKE_ROMAN, c);
        used = glRenderMode(GL_RENDER);
        if (used < 0) feedback.resize(feedback.size() * 2);
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    Glyph glyph{{}, glutStrokeWidthf(GLUT_STROKE_ROMAN, c)};
    const auto vertex = [&](std::size_t at) { return Point{feedback[at] - offset, feedback[at + 1] - offset}; };
    std::size_t i = 0;
    const auto end = static_cast<std::size_t>(used);
    while (i < end) {
        const auto token = static_cast<GLint>(feedback[i++]);
        if ((token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) && i + 4 <= end) {
            glyph.strokes.push_back(vertex(i));
            glyph.strokes.push_back(vertex(i + 2));
            i += 4;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 2;
        } else if (token == GL_POLYGON_TOKEN && i < end) {
            i += 1 + 2 * static_cast<std::size_t>(feedback[i]);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            break;
        }
    }
    return glyph;
}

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

namespace {

std::size_t verticesPerPrimitive(BatchKind kind) {
    switch (kind) {
        case BatchKind::Triangles: return 3;
        case BatchKind::Lines: return 2;
        case BatchKind::Bitmap: return 6;
    }
    return 1;
}

template <class Vertex>
PixelRect boxOf(const std::vector<Vertex>& vertices, std::size_t first, std::size_t count, std::int64_t width,
                std::int64_t height) {
    const PixelRect viewport{0, 0, width, height};
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    for (std::size_t i = first; i < first + count; ++i) {
        const float x = vertices[i].x;
        const float y = vertices[i].y;
        if (!std::isfinite(x) || !std::isfinite(y)) return viewport;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    constexpr float pad = 2.0f;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // Window coordinates put the picture origin at (w / 2, h / 2). Clamped
    // while still floats, so that far-off vertices convert safely.
    const auto clamped = [](float v, float most) { return static_cast<std::int64_t>(std::clamp(v, 0.0f, most)); };
    return {clamped(std::floor(minX + w / 2.0f) - pad, w), clamped(std::floor(minY + h / 2.0f) - pad, h),
            clamped(std::ceil(maxX + w / 2.0f) + pad, w), clamped(std::ceil(maxY + h / 2.0f) + pad, h)};
}

// Whether the two primitives make the same fragments: same kind, texture and
// blending, and equal vertices (a NaN never equals itself, so a primitive with
// one is always redrawn).
bool samePrimitive(const DrawList& a, const Primitive& p, const DrawList& b, const Primitive& q) {
    const Batch& s = a.batches[p.batch];
    const Batch& t = b.batches[q.batch];
    if (s.kind != t.kind || s.texture != t.texture || s.opaque != t.opaque || p.count != q.count) return false;
    if (s.kind == BatchKind::Bitmap) {
        return std::equal(a.textured.begin() + static_cast<std::ptrdiff_t>(p.first),
                          a.textured.begin() + static_cast<std::ptrdiff_t>(p.first + p.count),
                          b.textured.begin() + static_cast<std::ptrdiff_t>(q.first));
    }
    return std::equal(a.coloured.begin() + static_cast<std::ptrdiff_t>(p.first),
                      a.coloured.begin() + static_cast<std::ptrdiff_t>(p.first + p.count),
                      b.coloured.begin() + static_cast<std::ptrdiff_t>(q.first));
}

PixelRect unite(PixelRect a, PixelRect b) {
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

// Rectangles closer than this are redrawn as one: a few pixels drawn twice
// cost less than another pass over the draw list.
constexpr std::int64_t mergeGap = 8;

bool near(PixelRect a, PixelRect b) {
    return a.left < b.right + mergeGap && b.left < a.right + mergeGap && a.bottom < b.top + mergeGap &&
           b.bottom < a.top + mergeGap;
}

bool intersect(PixelRect a, PixelRect b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The rectangles to redraw for these non-empty boxes, as changedAreas gives
// them.
std::vector<PixelRect> mergeAreas(std::vector<PixelRect> boxes, std::int64_t width, std::int64_t height) {
    // Beyond these many, merging pairwise costs more than it saves.
    constexpr std::size_t mostPairwise = 64;
    constexpr std::size_t mostAreas = 16;
    const auto around = [](const std::vector<PixelRect>& rects) {
        PixelRect all = rects.front();
        for (const PixelRect& r : rects) all = unite(all, r);
        return std::vector<PixelRect>{all};
    };
    if (boxes.empty()) return boxes;
    if (boxes.size() > mostPairwise) boxes = around(boxes);
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
                if (!near(boxes[i], boxes[j])) continue;
                boxes[i] = unite(boxes[i], boxes[j]);
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
        }
    }
    if (boxes.size() > mostAreas) boxes = around(boxes);
    std::int64_t area = 0;
    for (const PixelRect& r : boxes) area += r.area();
    if (2 * area >= width * height) return {{0, 0, width, height}};
    return boxes;
}

}  // namespace

std::vector<Primitive> primitiveBoxes(const DrawList& list, std::int64_t width, std::int64_t height) {
    std::vector<Primitive> out;
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const Batch& batch = list.batches[b];
        const std::size_t per = verticesPerPrimitive(batch.kind);
        for (std::size_t first = batch.first; first + per <= batch.first + batch.count; first += per) {
            const PixelRect box = batch.kind == BatchKind::Bitmap ? boxOf(list.textured, first, per, width, height)
                                                                  : boxOf(list.coloured, first, per, width, height);
            out.push_back({b, first, per, box});
        }
    }
    return out;
}

std::vector<PixelRect> changedAreas(const DrawList& before, const std::vector<Primitive>& beforePrimitives,
                                    const DrawList& after, const std::vector<Primitive>& afterPrimitives,
                                    std::int64_t width, std::int64_t height) {
    // Only primitives that touch the viewport are compared: one outside it
    // changes no pixel, so an off-screen card or line of credits coming or
    // going shifts nothing that follows it.
    const auto onScreen = [](const std::vector<Primitive>& primitives) {
        std::vector<const Primitive*> visible;
        visible.reserve(primitives.size());
        for (const Primitive& p : primitives) {
            if (!p.box.empty()) visible.push_back(&p);
        }
        return visible;
    };
    const std::vector<const Primitive*> was = onScreen(beforePrimitives);
    const std::vector<const Primitive*> is = onScreen(afterPrimitives);
    const std::size_t n = was.size();
    const std::size_t m = is.size();
    const auto same = [&](std::size_t i, std::size_t j) { return samePrimitive(before, *was[i], after, *is[j]); };
    std::size_t head = 0;
    while (head < n && head < m && same(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
    std::vector<PixelRect> boxes;
    if (n == m) {
        for (std::size_t i = head; i < n - tail; ++i) {
            if (same(i, i)) continue;
            boxes.push_back(was[i]->box);
            boxes.push_back(is[i]->box);
        }
    } else {
        for (std::size_t i = head; i < n - tail; ++i) boxes.push_back(was[i]->box);
        for (std::size_t j = head; j < m - tail; ++j) boxes.push_back(is[j]->box);
    }
    return mergeAreas(std::move(boxes), width, height);
}

bool isOpaque(const Bitmap& b) {
    for (std::size_t i = 3; i < b.rgba.size(); i += 4) {
        if (b.rgba[i] != 255) return false;
    }
    return true;
}

Renderer::Renderer(Redraw redraw) : redraw_(redraw) {}

Renderer::~Renderer() {
    for (const auto& entry : placed_) {
        if (!entry.second.inAtlas) forget(entry.second);
    }
    if (atlasTexture_ != 0) glDeleteTextures(1, &atlasTexture_);
}

const Glyph& Renderer::glyph(unsigned char c) {
    std::optional<Glyph>& slot = glyphs_[c];
    if (!slot) slot = captureGlyph(c);
    return *slot;
}

namespace {

// Nearest sampling keeps pixel art crisp at any scale; clamping keeps a
// bitmap's edge from wrapping around to its opposite side.
void setSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A new texture of width x height texels, its contents undefined.
unsigned int newTexture(std::int64_t width, std::int64_t height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    setSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    return name;
}

TexturePlace wholeTexture(const Bitmap& b, bool opaque) {
    const unsigned int name = newTexture(b.width, b.height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(b.width), static_cast<GLsizei>(b.height), GL_RGBA,
                    GL_UNSIGNED_BYTE, b.rgba.data());
    return {name, 0.0f, 0.0f, 1.0f, 1.0f, opaque};
}

// Writes `part` of b and its frame around `at` in `texture`, which is
// sheetWidth x sheetHeight texels. Edges at whole texels: with nearest
// sampling every pixel centre inside the quad reads a texel of the part, and
// one landing exactly on an edge reads the frame, which holds what lies beyond
// that edge.
TexturePlace uploadFramed(unsigned int texture, std::int64_t sheetWidth, std::int64_t sheetHeight, AtlasRect at,
                          const Bitmap& b, AtlasRect part, bool opaque) {
    const std::vector<std::uint8_t> framed = framedPixels(b, part);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(at.x - 1), static_cast<GLint>(at.y - 1),
                    static_cast<GLsizei>(at.width + 2), static_cast<GLsizei>(at.height + 2), GL_RGBA, GL_UNSIGNED_BYTE,
                    framed.data());
    const auto across = [sheetWidth](std::int64_t texels) {
        return static_cast<float>(texels) / static_cast<float>(sheetWidth);
    };
    const auto down = [sheetHeight](std::int64_t texels) {
        return static_cast<float>(texels) / static_cast<float>(sheetHeight);
    };
    return {texture, across(at.x), down(at.y), across(at.x + at.width), down(at.y + at.height), opaque};
}

TexturePlace uploadToAtlas(unsigned int atlas, std::int64_t side, AtlasRect at, const Bitmap& b, bool opaque) {
    return uploadFramed(atlas, side, side, at, b, {0, 0, b.width, b.height}, opaque);
}

// Runs upload, which puts b's pixels into textures (making them as needed),
// and returns what it returns. A lack of memory for them, for a copy on the
// processor or for a texture in OpenGL (whose texels would then be
// undefined), throws BitmapMemoryError naming b. The errors that OpenGL
// recorded before are not the upload's and are dropped.
template <class Upload>
auto uploading(const Bitmap& b, Upload upload) {
    while (glGetError() != GL_NO_ERROR) {}
    try {
        auto uploaded = upload();
        bool outOfMemory = false;
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
            outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
        if (!outOfMemory) return uploaded;
    } catch (const std::bad_alloc&) {}
    throw BitmapMemoryError(b.source, b.width, b.height);
}

}  // namespace

std::span<const TexturePiece> Renderer::place(const std::shared_ptr<const Bitmap>& bitmap) {
    const auto found = placed_.find(bitmap.get());
    if (found != placed_.end()) {
        if (!found->second.bitmap.expired()) return found->second.pieces;
        // The bitmap that had this address is gone; this is a new one.
        forget(found->second);
        placed_.erase(found);
    }
    const bool opaque = isOpaque(*bitmap);
    const std::optional<TexturePlace> shared = uploading(*bitmap, [&] { return placeInAtlas(*bitmap, opaque); });
    std::vector<TexturePiece> pieces = shared
                                           ? std::vector<TexturePiece>{{{0, 0, bitmap->width, bitmap->height}, *shared}}
                                           : uploading(*bitmap, [&] { return ownTextures(*bitmap, opaque); });
    // Elements of an unordered_map stay where they are while others come and
    // go, so the pieces stay put for the rest of the flattening.
    return placed_.insert_or_assign(bitmap.get(), Placed{bitmap, std::move(pieces), shared.has_value()})
        .first->second.pieces;
}

std::vector<TexturePiece> Renderer::ownTextures(const Bitmap& bitmap, bool opaque) {
    if (largestTexture_ == 0) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        // OpenGL guarantees at least 64 (1024 from version 3.0 on).
        largestTexture_ = std::max<std::int64_t>(largest, 64);
    }
    const std::vector<AtlasRect> parts = textureParts(bitmap.width, bitmap.height, largestTexture_);
    if (parts.size() == 1) return {{parts[0], wholeTexture(bitmap, opaque)}};
    std::vector<TexturePiece> pieces;
    for (const AtlasRect& part : parts) {
        const unsigned int texture = newTexture(part.width + 2, part.height + 2);
        pieces.push_back({part, uploadFramed(texture, part.width + 2, part.height + 2, {1, 1, part.width, part.height},
                                             bitmap, part, opaque)});
    }
    return pieces;
}

std::optional<TexturePlace> Renderer::placeInAtlas(const Bitmap& bitmap, bool opaque) {
    if (bitmap.width > atlasLargest || bitmap.height > atlasLargest) return std::nullopt;
    const std::optional<AtlasRect> at = atlas_.pack(bitmap.width, bitmap.height);
    if (!at) {
        atlasOverflowed_ = true;
        return std::nullopt;
    }
    // Unwritten texels are never sampled, so they are left undefined.
    if (atlasTexture_ == 0) atlasTexture_ = newTexture(atlas_.side(), atlas_.side());
    return uploadToAtlas(atlasTexture_, atlas_.side(), *at, bitmap, opaque);
}

void Renderer::forget(const Placed& placed) {
    texturesChanged_ = true;
    if (placed.inAtlas) {
        atlasHasHoles_ = true;
        return;
    }
    for (const TexturePiece& piece : placed.pieces) glDeleteTextures(1, &piece.place.texture);
}

void Renderer::freeDead() {
    for (auto it = placed_.begin(); it != placed_.end();) {
        if (it->second.bitmap.expired()) {
            forget(it->second);
            it = placed_.erase(it);
        } else {
            ++it;
        }
    }
}

// Only between drawings: the places of this drawing's bitmaps move.
void Renderer::repackAtlas() {
    std::vector<std::pair<std::shared_ptr<const Bitmap>, Placed*>> live;
    for (auto& entry : placed_) {
        if (!entry.second.inAtlas) continue;
        if (std::shared_ptr<const Bitmap> b = entry.second.bitmap.lock())
            live.emplace_back(std::move(b), &entry.second);
    }
    // Tallest first, so each shelf is opened by the tallest bitmap it holds.
    std::sort(live.begin(), live.end(), [](const auto& p, const auto& q) { return p.first->height > q.first->height; });
    atlas_.clear();
    for (auto& [bitmap, placed] : live) {
        const std::optional<AtlasRect> at = atlas_.pack(bitmap->width, bitmap->height);
        TexturePlace& place = placed->pieces.front().place;
        if (at) {
            place = uploading(*bitmap,
                              [&] { return uploadToAtlas(atlasTexture_, atlas_.side(), *at, *bitmap, place.opaque); });
        } else {
            place = uploading(*bitmap, [&] { return wholeTexture(*bitmap, place.opaque); });
            placed->inAtlas = false;
        }
    }
    atlasHasHoles_ = false;
    texturesChanged_ = true;
}

namespace {

// Consecutive vertices of one batch, drawn by one call.
struct Run {
    std::size_t batch;
    std::size_t first;
    std::size_t count;
};

std::vector<Run> wholeBatches(const DrawList& list) {
    std::vector<Run> runs;
    for (std::size_t b = 0; b < list.batches.size(); ++b)
        runs.push_back({b, list.batches[b].first, list.batches[b].count});
    return runs;
}

// The primitives whose boxes meet `area`, in drawing order, neighbours of one
// batch joined.
std::vector<Run> runsMeeting(const std::vector<Primitive>& primitives, PixelRect area) {
    std::vector<Run> runs;
    for (const Primitive& p : primitives) {
        if (!intersect(p.box, area)) continue;
        if (!runs.empty() && runs.back().batch == p.batch && runs.back().first + runs.back().count == p.first) {
            runs.back().count += p.count;
        } else {
            runs.push_back({p.batch, p.first, p.count});
        }
    }
    return runs;
}

// Sets up the width x height viewport with the picture origin at its centre
// and the state that every drawing starts from.
void beginDrawing(std::int64_t width, std::int64_t height, Colour background) {
    const float halfWidth = static_cast<float>(width) / 2.0f;
    const float halfHeight = static_cast<float>(height) / 2.0f;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(background.r, background.g, background.b, background.a);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
}

void endDrawing() {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

// Between beginDrawing and endDrawing.
void drawRuns(const DrawList& list, const std::vector<Run>& runs) {
    enum class Arrays { Unbound, Coloured, Textured };
    Arrays bound = Arrays::Unbound;
    bool blending = true;
    for (const Run& run : runs) {
        const Batch& batch = list.batches[run.batch];
        // Texture colours replace the fragment's, so an opaque bitmap's
        // alpha is exactly 1 and blending would leave its pixels unchanged.
        const bool blend = batch.kind != BatchKind::Bitmap || !batch.opaque;
        if (blend != blending) {
            if (blend) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            blending = blend;
        }
        if (batch.kind == BatchKind::Bitmap) {
            if (bound != Arrays::Textured) {
                glDisableClientState(GL_COLOR_ARRAY);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glEnable(GL_TEXTURE_2D);
                glVertexPointer(2, GL_FLOAT, sizeof(TexturedVertex), &list.textured[0].x);
                glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), &list.textured[0].u);
                bound = Arrays::Textured;
            }
            glBindTexture(GL_TEXTURE_2D, batch.texture);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        } else {
            if (bound != Arrays::Coloured) {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                glEnableClientState(GL_COLOR_ARRAY);
                glVertexPointer(2, GL_FLOAT, sizeof(ColouredVertex), &list.coloured[0].x);
                glColorPointer(4, GL_FLOAT, sizeof(ColouredVertex), &list.coloured[0].colour.r);
                bound = Arrays::Coloured;
            }
            glDrawArrays(batch.kind == BatchKind::Triangles ? GL_TRIANGLES : GL_LINES, static_cast<GLint>(run.first),
                         static_cast<GLsizei>(run.count));
        }
    }
}

// Copies the rectangle of the current drawable's back buffer to its window,
// leaving the back buffer as it is; null where GLX_MESA_copy_sub_buffer is
// missing.
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

CopySubBuffer findCopySubBuffer() {
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return nullptr;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr) return nullptr;
    return reinterpret_cast<CopySubBuffer>(glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

}  // namespace

Redrawn Renderer::draw(const Picture& p, Colour background, std::int64_t width, std::int64_t height) {
    // Flattened first: reading a glyph for the first time borrows the
    // viewport and the matrices, which are set for drawing below.
    DrawList list = flattenPicture(
        p, [this](unsigned char c) -> const Glyph& { return glyph(c); },
        [this](const std::shared_ptr<const Bitmap>& b) { return place(b); });

    if (!copySubBuffer_) copySubBuffer_ = reinterpret_cast<void (*)()>(findCopySubBuffer());
    const auto copy = reinterpret_cast<CopySubBuffer>(*copySubBuffer_);
    const PixelRect whole{0, 0, width, height};
    std::vector<Primitive> primitives;
    std::vector<PixelRect> areas{whole};
    if (redraw_ == Redraw::Changed && copy != nullptr) {
        primitives = primitiveBoxes(list, width, height);
        const bool known =
            kept_ && keptWidth_ == width && keptHeight_ == height && keptBackground_ == background && !texturesChanged_;
        if (known) areas = changedAreas(*kept_, keptPrimitives_, list, primitives, width, height);
    }

    beginDrawing(width, height, background);
    glEnable(GL_SCISSOR_TEST);
    Redrawn redrawn{0, false};
    for (const PixelRect& area : areas) {
        glScissor(static_cast<GLint>(area.left), static_cast<GLint>(area.bottom),
                  static_cast<GLsizei>(area.right - area.left), static_cast<GLsizei>(area.top - area.bottom));
        glClear(GL_COLOR_BUFFER_BIT);
        drawRuns(list, area == whole ? wholeBatches(list) : runsMeeting(primitives, area));
        redrawn = {redrawn.pixels + area.area(), area == whole};
    }
    glDisable(GL_SCISSOR_TEST);
    endDrawing();

    if (copy == nullptr) {
        glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable());
    } else {
        if (windowLost_) areas = {whole};
        for (const PixelRect& area : areas) {
            copy(glXGetCurrentDisplay(), glXGetCurrentDrawable(), static_cast<int>(area.left),
                 static_cast<int>(area.bottom), static_cast<int>(area.right - area.left),
                 static_cast<int>(area.top - area.bottom));
        }
    }
    if (redraw_ == Redraw::Changed && copy != nullptr) {
        kept_ = std::move(list);
        keptPrimitives_ = std::move(primitives);
        keptWidth_ = width;
        keptHeight_ = height;
        keptBackground_ = background;
    }
    texturesChanged_ = false;
    windowLost_ = false;
    freeDead();
    if (atlasOverflowed_ && atlasHasHoles_) repackAtlas();
    atlasOverflowed_ = false;
    return redrawn;
}

void limitSoftwareRasterizerThreads() { setenv("LP_NUM_THREADS", "2", /*overwrite=*/0); }
