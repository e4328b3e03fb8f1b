#pragma once
// Drawing pictures through OpenGL, in two stages: flattenPicture walks a
// picture once and turns it into batches of screen-space vertices (all
// transforms applied on the CPU, so nests of any depth draw); Renderer sends
// those batches to OpenGL as vertex arrays, one draw call per batch.
//
// Redrawing only what changed. The renderer keeps the last frame it drew in
// the window's back buffer, which it never swaps, and the draw list that made
// it. For a new frame it compares the new draw list with the kept one,
// primitive by primitive (each triangle, line segment and bitmap quad), and
// redraws only the window rectangles that hold a primitive that differs
// (changedAreas): each is cleared to the background and gets, in drawing
// order and with the scissor set to it, every primitive of the new frame that
// can touch it. Then it copies just those rectangles from the back buffer to
// the window (glXCopySubBufferMESA), so that neither drawing nor copying nor
// the X server's work grows with the parts of the window that stay as they
// are; a frame that draws as the kept one copies nothing. A window that must
// be painted again (an expose) is told with windowLost(): the next drawing
// copies the whole kept frame, whatever changed.
//
// This gives exactly the pixels of drawing everything: a pixel's colour
// depends only on the primitives that cover it, in order, over the
// background; every primitive that covers a pixel of a redrawn rectangle is
// drawn there again, and a pixel outside them is covered by the same
// primitives in the same order in both frames. That needs conservative bounds
// (primitiveBoxes pads them, as lines are a pixel wide wherever they lie) and
// a draw list that names everything a primitive's pixels depend on: its
// vertices, colours, texture coordinates, texture and blending. What it does
// not name, the texels behind a texture place, can only change when a bitmap
// is freed or the atlas is packed afresh; the drawing after that redraws
// everything, and so does one whose previous frame is unknown: the first, one
// of another size (the window system reallocates the back buffer) or another
// background. It relies on the back buffer keeping its pixels between
// drawings while it is not swapped, which OpenGL promises for the pixels the
// window owns; Mesa's software rasterizer, which offers
// GLX_MESA_copy_sub_buffer, keeps them even where the window is covered.
// Without that extension every frame is drawn whole and swapped.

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

// Window pixels: columns left to right - 1 and rows bottom to top - 1, counted
// from the bottom-left corner (as OpenGL counts them). Empty when
// left >= right or bottom >= top.
struct PixelRect {
    std::int64_t left;
    std::int64_t bottom;
    std::int64_t right;
    std::int64_t top;

    [[nodiscard]] bool empty() const { return left >= right || bottom >= top; }
    [[nodiscard]] std::int64_t area() const { return empty() ? 0 : (right - left) * (top - bottom); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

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

// One triangle, line segment or bitmap quad of a draw list: `count` vertices
// (3, 2 or 6) from `first` of batch number `batch`, and `box`, the window
// pixels that drawing it can touch (empty when it lies outside the window).
struct Primitive {
    std::size_t batch;
    std::size_t first;
    std::size_t count;
    PixelRect box;
};

// The primitives of `list` in drawing order, with their boxes in a
// width x height viewport that has the picture origin at its centre. Boxes
// are rounded outward and padded by two pixels (a line touches pixels up to
// one pixel beside it, and OpenGL's transform may round a vertex a little
// differently from this), then clipped to the viewport; a primitive with a
// vertex that is not finite gets the whole viewport.
[[nodiscard]] std::vector<Primitive> primitiveBoxes(const DrawList& list, std::int64_t width, std::int64_t height);

// The rectangles to redraw so that a width x height viewport showing `before`
// comes to show `after` (same background, every texture holding the same
// texels): together they cover the box of every primitive of either list
// that has no identical counterpart in the other. Primitives outside the
// viewport (empty boxes) touch no pixel and are passed over; of the others,
// the lists' common beginning and common end match primitive for primitive;
// between them, primitives at the same position match when both middles are
// equally long, and none do otherwise. Nearby rectangles are merged, and many
// small ones become the one rectangle around them; when they would cover
// half the viewport or more, the result is the whole viewport. Empty when the
// two draw the same. The primitive lists are primitiveBoxes of the draw
// lists.
[[nodiscard]] std::vector<PixelRect> changedAreas(const DrawList& before,
                                                  const std::vector<Primitive>& beforePrimitives, const DrawList& after,
                                                  const std::vector<Primitive>& afterPrimitives, std::int64_t width,
                                                  std::int64_t height);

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

// How a Renderer brings a new frame to the window: Changed redraws only what
// changed in its kept frame (see the top of this file); Everything draws the
// whole frame each time and copies all of it, which costs more and gives the
// same pixels.
enum class Redraw { Changed, Everything };

// What one drawing redrew afresh, in window pixels; `whole`: all of them.
struct Redrawn {
    std::int64_t pixels;
    bool whole;
};

// Draws into the current OpenGL context's double-buffered window. Every call
// must find the same context and window current (textures and captured glyphs
// live in the one, the kept frame in the other), and freeglut must be
// initialised (the stroke font is read through it).
class Renderer {
public:
    Renderer() : Renderer(Redraw::Changed) {}
    explicit Renderer(Redraw redraw);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Brings p, over `background`, to the window: the current drawable's
    // width x height viewport shows it, with the origin at its centre, y
    // upward, one unit per pixel, alpha-blended (opaque bitmaps are drawn
    // unblended, which looks the same and costs less). Its back buffer holds
    // the frame afterwards; the caller must not swap it. The window's pixels
    // are those of clearing it and drawing all of p, whichever Redraw the
    // renderer uses, as long as the window kept what was copied to it; where
    // it did not, call windowLost() first.
    // Each bitmap is uploaded once, at its first drawing, and its space
    // freed after a drawing in which it is no longer alive; each character's
    // strokes are read from the font once. When the memory for a bitmap's
    // textures, or for copying its pixels into them, cannot be had, throws
    // BitmapMemoryError naming the bitmap.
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
    Redrawn draw(const Picture& p, Colour background, std::int64_t width, std::int64_t height);

    // The window's pixels are gone (it was uncovered, say): the next drawing
    // copies all of the kept frame to it, not only what changed.
    void windowLost() { windowLost_ = true; }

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
    // A texture's texels may have changed under a place that the kept frame
    // used.
    bool texturesChanged_ = false;

    Redraw redraw_;
    // glXCopySubBufferMESA, or null where it is missing; looked up at the
    // first drawing.
    std::optional<void (*)()> copySubBuffer_;
    // The frame that the back buffer holds, when the renderer keeps one.
    std::optional<DrawList> kept_;
    std::vector<Primitive> keptPrimitives_;
    std::int64_t keptWidth_ = 0;
    std::int64_t keptHeight_ = 0;
    Colour keptBackground_{};
    // Set by windowLost() until the next drawing.
    bool windowLost_ = false;
};
