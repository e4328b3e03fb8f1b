#pragma once
// Drawing pictures through OpenGL: Renderer sends the batches of a picture's
// draw list (flattenPicture) to OpenGL as vertex arrays, one draw call per
// batch, and brings the frame to the window.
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
// This gives exactly the pixels of drawing everything (see ChangedAreas.hpp)
// as long as the textures keep their texels. The texels behind a texture
// place can only change when a bitmap is freed or the atlas is packed afresh;
// the drawing after that redraws everything, and so does one whose previous
// frame is unknown: the first, one after a swap, of another size or on another
// background. It relies on the back buffer keeping its pixels between
// drawings while it is not swapped, which OpenGL promises for the pixels the
// window owns; Mesa's software rasterizer, which offers
// GLX_MESA_copy_sub_buffer, keeps them even where the window is covered.
//
// The window's size and the back buffer's. Mesa's software rasterizer gives
// the back buffer the window's size when it first draws after a swap (or
// after the context was first made current), and at no other time: copying
// to the window leaves it as it is, so a window that grew while frames were
// only copied still has the back buffer of its old size, and copying the
// window's new rectangle from it would read past its end (X refuses such a
// copy, and the program dies of the error). After a resize the buffer holds
// none of the kept frame. So a drawing for a size other than the back
// buffer's swaps first, which shows the kept frame once more and makes this
// drawing's buffer take the window's size; the drawing is then whole, and
// before the first copy the renderer reads the buffer's size back (with
// glReadPixels, which Mesa clips to the buffer). The window may have been
// given yet another size since the caller heard of it: then the buffer has
// that size, the frame is shown by a swap, which copies the buffer whole
// whatever its size, and the next drawing, for the size the caller hears of
// next, looks again. No copy ever asks for a pixel that the back buffer does
// not have. Without GLX_MESA_copy_sub_buffer every frame is drawn whole and
// swapped.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/picture/ChangedAreas.hpp"
#include "platform/picture/DrawList.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/TextureAtlas.hpp"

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
    // unblended, which looks the same and costs less). width x height is the
    // window's size as the caller last heard of it (any size from 1 x 1); the
    // window may have another by now (see the top of this file). Its back
    // buffer holds the frame afterwards; the caller must not swap it. Where
    // the window is width x height, its pixels are those of clearing it and
    // drawing all of p, whichever Redraw the renderer uses, as long as the
    // window kept what was copied to it; where it did not, call windowLost()
    // first.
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
    Colour keptBackground_{};
    // The back buffer's size, as the last copy found it (the whole of it);
    // unknown at first and after a swap.
    std::optional<PixelRect> backBuffer_;
    // Set by windowLost() until the next drawing.
    bool windowLost_ = false;
};
