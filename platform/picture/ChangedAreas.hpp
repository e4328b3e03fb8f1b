#pragma once
// What changed between two draw lists: the window rectangles to redraw, so
// that a window showing the one comes to show the other. Nothing here needs an
// OpenGL context.
//
// Redrawing just these rectangles gives exactly the pixels of drawing
// everything: a pixel's colour depends only on the primitives that cover it,
// in order, over the background; every primitive that covers a pixel of a
// redrawn rectangle is drawn there again, and a pixel outside them is covered
// by the same primitives in the same order in both frames. That needs
// conservative bounds (primitiveBoxes pads them, as lines are a pixel wide
// wherever they lie) and a draw list that names everything a primitive's
// pixels depend on: its vertices, colours, texture coordinates, texture and
// blending. What it does not name, the texels behind a texture place, must be
// the same for both lists, and so must the background and the viewport.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture/DrawList.hpp"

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

// Whether the two rectangles share a pixel.
[[nodiscard]] bool intersect(PixelRect a, PixelRect b);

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
