#pragma once
// Pictures as draw lists: flattenPicture walks a picture once and turns it
// into batches of screen-space vertices (all transforms applied on the CPU, so
// nests of any depth draw), which the renderer sends to OpenGL as vertex
// arrays, one draw call per batch. Nothing here needs an OpenGL context: the
// strokes of the font's characters and the places of the bitmaps' pixels come
// from the caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/picture/Picture.hpp"
#include "platform/picture/TextureAtlas.hpp"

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
    friend bool operator==(const ColouredVertex&, const ColouredVertex&) = default;
};

// Texture coordinates as the bitmap's TexturePlace gives them.
struct TexturedVertex {
    float x;
    float y;
    float u;
    float v;
    friend bool operator==(const TexturedVertex&, const TexturedVertex&) = default;
};

// Where a bitmap's pixels are read from when it is drawn: texture `texture`
// (a number of the caller's choosing; bitmaps that give the same one can be
// drawn by one call), between the texture coordinates (left, top) at the
// bitmap's top-left corner and (right, bottom) at its bottom-right. `opaque`:
// every pixel has alpha 255, so drawing it blended or not gives the same
// result.
struct TexturePlace {
    unsigned int texture;
    float left;
    float top;
    float right;
    float bottom;
    bool opaque;
};

// The pixels of `part` of a bitmap (in pixels from its top-left corner), read
// from `place`.
struct TexturePiece {
    AtlasRect part;
    TexturePlace place;
};

// Where a bitmap's pixels are read from: pieces that cover the bitmap without
// overlapping, usually one for the whole of it. Must return the same pieces
// for a bitmap throughout one flattening, and they must stay where they are
// until the flattening returns.
using TexturePlacer = std::function<std::span<const TexturePiece>(const std::shared_ptr<const Bitmap>&)>;

// The parts that a width x height bitmap is cut into so that each fits a
// texture at most `largest` texels a side (largest >= 3): the whole bitmap
// when it fits as it is, else a grid of parts (largest - 2) pixels a side,
// smaller in the last column and row, which fit with a one-texel frame around
// them. Rows of parts from the top, each from the left.
[[nodiscard]] std::vector<AtlasRect> textureParts(std::int64_t width, std::int64_t height, std::int64_t largest);

enum class BatchKind { Triangles, Lines, Bitmap };

// count vertices from first, of the coloured vertices for Triangles and Lines
// (three per triangle, two per line), of the textured ones for Bitmap (six
// per bitmap: two triangles, all read from `texture`; `opaque` when every
// bitmap in the batch is, so the batch may be drawn without blending).
// texture and opaque are 0 and false for Triangles and Lines.
struct Batch {
    BatchKind kind;
    unsigned int texture;
    bool opaque;
    std::size_t first;
    std::size_t count;
};

// The batches in drawing order; consecutive shapes of one kind share a batch,
// whatever their colours, bitmaps when they also share their texture and
// their opacity.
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
// none, and a shape whose colour has alpha 0 is left out (it changes no
// pixel); bitmaps show their own colours, read from where `place` puts them, one
// quad per piece (the quads of neighbouring pieces share their corners
// exactly, so no pixel falls between them or is drawn twice).
// Needs no OpenGL context; the glyphs come from `glyph`, which must return a
// reference that stays valid until flattenPicture returns.
[[nodiscard]] DrawList flattenPicture(const Picture& p, const GlyphLookup& glyph, const TexturePlacer& place);

// Whether every pixel of b has alpha 255.
[[nodiscard]] bool isOpaque(const Bitmap& b);
