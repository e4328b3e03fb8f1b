#pragma once
// Drawing pictures through OpenGL, in two stages: flattenPicture walks a
// picture once and turns it into batches of screen-space vertices (all
// transforms applied on the CPU, so nests of any depth draw); Renderer sends
// those batches to OpenGL as vertex arrays, one draw call per batch.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/picture/Picture.hpp"

// One character of the stroke font: straight strokes as pairs of end points,
// in font units from the character's origin on the baseline, and how far the
// next character's origin lies to the right.
struct Glyph {
    std::vector<Point> strokes;
    float advance;
};

struct ColouredVertex {
    float x;
    float y;
    Colour colour;
};

// (u, v) = (0, 0) is the bitmap's top-left corner, (1, 1) its bottom-right.
struct TexturedVertex {
    float x;
    float y;
    float u;
    float v;
};

enum class BatchKind { Triangles, Lines, Bitmap };

// count vertices from first, of the coloured vertices for Triangles and Lines
// (three per triangle, two per line), of the textured ones for Bitmap (six
// per bitmap: two triangles, all showing `bitmap`).
struct Batch {
    BatchKind kind;
    std::shared_ptr<const Bitmap> bitmap;
    std::size_t first;
    std::size_t count;
};

// The batches in drawing order; consecutive shapes of one kind (and one
// bitmap) share a batch, whatever their colours.
struct DrawList {
    std::vector<ColouredVertex> coloured;
    std::vector<TexturedVertex> textured;
    std::vector<Batch> batches;
};

using GlyphLookup = std::function<const Glyph&(unsigned char)>;

// The number of straight segments that make a circle of this on-screen radius
// look smooth: at least 16, growing with the radius so that no segment strays
// more than about a quarter of a pixel from the true circle.
[[nodiscard]] std::int64_t circleSegments(float screenRadius);

// p in screen coordinates (picture units, before the projection), drawn in
// order. Lines, circle outlines and text strokes become line segments (drawn
// one pixel wide); filled polygons become triangle fans from their first
// corner (exact for convex ones); a thick circle becomes the ring from
// r - t/2 to r + t/2 (inner radius clamped at 0). Rotations turn clockwise
// for positive degrees. The innermost colour applies, black where there is
// none; bitmaps show their own colours. Needs no OpenGL context; the glyphs
// come from `glyph`, which must return a reference that stays valid until
// flattenPicture returns.
[[nodiscard]] DrawList flattenPicture(const Picture& p, const GlyphLookup& glyph);

// Draws into the current OpenGL context. Every call must find the same
// context current (textures and captured glyphs live in it), and freeglut must
// be initialised (the stroke font is read through it).
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the width x height viewport to `background` and draws p with the
    // origin at its centre, y upward, one unit per pixel, alpha-blended.
    // Each bitmap is uploaded as a texture once, at its first drawing, and
    // freed after a drawing in which it is no longer alive; each character's
    // strokes are read from the font once.
    void draw(const Picture& p, Colour background, std::int64_t width, std::int64_t height);

private:
    struct Texture {
        std::weak_ptr<const Bitmap> bitmap;
        unsigned int name;
    };

    const Glyph& glyph(unsigned char c);
    unsigned int texture(const std::shared_ptr<const Bitmap>& bitmap);
    void freeDeadTextures();

    std::array<std::optional<Glyph>, 256> glyphs_;
    std::unordered_map<const Bitmap*, Texture> textures_;
};
