#pragma once
// The bookkeeping of a texture atlas: one large texture holding many small
// bitmaps side by side, so that quads showing different bitmaps can be drawn
// by one call. Needs no OpenGL; the renderer uploads the pixels to the places
// found here.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/picture/Picture.hpp"

// In texels from the sheet's top-left corner (or, for a part of a bitmap, in
// pixels from the bitmap's).
struct AtlasRect {
    std::int64_t x;
    std::int64_t y;
    std::int64_t width;
    std::int64_t height;

    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

// Places rectangles on shelves in a square sheet: rows of rectangles, each
// row as high as the first rectangle opened it. A rectangle goes to the
// lowest shelf that is high enough and has room left, else opens a new one
// below the others. Space is never reclaimed one rectangle at a time; clear
// empties the whole sheet.
class TextureAtlas {
public:
    // side > 0.
    explicit TextureAtlas(std::int64_t side);

    [[nodiscard]] std::int64_t side() const { return side_; }

    // A place for width x height texels with a free one-texel frame around it,
    // all inside the sheet, overlapping no place (nor frame) given since the
    // last clear. Empty when width or height is not positive, or no room is
    // left for it.
    [[nodiscard]] std::optional<AtlasRect> pack(std::int64_t width, std::int64_t height);

    void clear();

private:
    struct Shelf {
        std::int64_t top;
        std::int64_t height;
        std::int64_t used;
    };

    std::int64_t side_;
    std::int64_t nextTop_ = 0;
    std::vector<Shelf> shelves_;
};

// The bitmap's pixels inside a one-texel frame that repeats the nearest edge
// pixel (the corners repeat the corner pixels): (width + 2) x (height + 2)
// pixels, 4 bytes each, rows top first. Uploaded around an atlas place, the
// frame makes a sample that strays just past the bitmap's edge read that edge,
// as it would from a texture of its own clamped at its edges, and never the
// neighbouring bitmap. Requires rgba to hold width x height pixels.
[[nodiscard]] std::vector<std::uint8_t> framedPixels(const Bitmap& b);

// The same for the part of b that `part` covers (which must lie inside b):
// its frame holds the pixels of b around the part, and repeats b's edge pixels
// only where it lies outside b. So a sample that strays just past the part's
// edge reads what one texture holding all of b would give there.
[[nodiscard]] std::vector<std::uint8_t> framedPixels(const Bitmap& b, AtlasRect part);
