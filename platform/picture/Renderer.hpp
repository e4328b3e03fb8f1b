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
#include <span>
#include <unordered_map>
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
};

// Texture coordinates as the bitmap's TexturePlace gives them.
struct TexturedVertex {
    float x;
    float y;
    float u;
    float v;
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
// none; bitmaps show their own colours, read from where `place` puts them, one
// quad per piece (the quads of neighbouring pieces share their corners
// exactly, so no pixel falls between them or is drawn twice).
// Needs no OpenGL context; the glyphs come from `glyph`, which must return a
// reference that stays valid until flattenPicture returns.
[[nodiscard]] DrawList flattenPicture(const Picture& p, const GlyphLookup& glyph, const TexturePlacer& place);

// Whether every pixel of b has alpha 255.
[[nodiscard]] bool isOpaque(const Bitmap& b);

// To be called before the OpenGL context is created. Mesa's software
// rasterizer starts a worker thread per processor core by default; for
// frames of a few hundred thousand pixels, waking them all costs more than
// sharing the pixels among them saves (a play-screen frame took 5.0 ms of
// processor time and 1.6 ms of wall time with 15 threads, 3.3 ms and 2.2 ms
// with two; the running game's share of a core while walking fell from 31 %
// to 18 %). So it asks for two, unless the user has chosen a number. Other
// OpenGL drivers do not read the setting.
void limitSoftwareRasterizerThreads();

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
    // origin at its centre, y upward, one unit per pixel, alpha-blended
    // (opaque bitmaps are drawn unblended, which looks the same and costs
    // less). Each bitmap is uploaded once, at its first drawing, and its space
    // freed after a drawing in which it is no longer alive; each character's
    // strokes are read from the font once.
    //
    // Bitmaps of at most atlasLargest pixels a side share one atlas texture
    // while it has room, so that neighbours in the drawing order draw in one
    // call; others get a texture each. A freed bitmap's atlas space stays
    // unused until the atlas runs out of room: then, after that drawing, the
    // atlas is packed afresh from the bitmaps still alive. The atlas texture
    // is made at the first bitmap that goes into it. A bitmap wider or taller
    // than the largest texture that OpenGL takes (GL_MAX_TEXTURE_SIZE) is cut
    // into parts that fit (textureParts), each on a texture of its own inside
    // a frame of the pixels around it, so that it looks as it would from one
    // texture.
    void draw(const Picture& p, Colour background, std::int64_t width, std::int64_t height);

    // Room for sixteen of the largest bitmaps; the game's sprites take a
    // sliver of it.
    static constexpr std::int64_t atlasSide = 512;
    static constexpr std::int64_t atlasLargest = 256;

private:
    // In the atlas, a bitmap has one piece.
    struct Placed {
        std::weak_ptr<const Bitmap> bitmap;
        std::vector<TexturePiece> pieces;
        bool inAtlas;
    };

    const Glyph& glyph(unsigned char c);
    std::span<const TexturePiece> place(const std::shared_ptr<const Bitmap>& bitmap);
    std::vector<TexturePiece> ownTextures(const Bitmap& bitmap, bool opaque);
    std::optional<TexturePlace> placeInAtlas(const Bitmap& bitmap, bool opaque);
    void forget(const Placed& placed);
    void freeDead();
    void repackAtlas();

    std::array<std::optional<Glyph>, 256> glyphs_;
    std::unordered_map<const Bitmap*, Placed> placed_;
    TextureAtlas atlas_{atlasSide};
    unsigned int atlasTexture_ = 0;
    // Read from OpenGL when first needed; 0 until then.
    std::int64_t largestTexture_ = 0;
    // Atlas space of freed bitmaps lies unused.
    bool atlasHasHoles_ = false;
    // A bitmap small enough for the atlas found no room in it this drawing.
    bool atlasOverflowed_ = false;
};
