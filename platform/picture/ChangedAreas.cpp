/*
 * Finds which window rectangles differ between two draw lists by comparing them primitive by
 * primitive. Data passes through in two steps: primitiveBoxes splits each list into primitives
 * with clipped pixel bounds, then changedAreas trims what the lists share at both ends, collects
 * the boxes of what is left and has mergeAreas reduce them to a few rectangles. The functions
 * share no state. A Primitive holds only indices, so it must be passed along with the very draw
 * list it was made from, and with the same width and height.
 */
#include "platform/picture/ChangedAreas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The fallback of 1 for a value outside the enum is not zero, so the loop in primitiveBoxes that
// steps by this number still advances.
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
        // The comparisons in std::min and std::max would silently pass over a NaN and leave the
        // box too small, so one such vertex settles the result here.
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
    // With w = 800, x from -10.5 to 20 gives left floor(389.5) - 2 = 387 and right ceil(420) + 2 =
    // 422. A primitive from x = 500 to 600 has both edges clamped to 800, which makes its box
    // empty.
    return {clamped(std::floor(minX + w / 2.0f) - pad, w), clamped(std::floor(minY + h / 2.0f) - pad, h),
            clamped(std::ceil(maxX + w / 2.0f) + pad, w), clamped(std::ceil(maxY + h / 2.0f) + pad, h)};
}

// Whether the two primitives make the same fragments: same kind, texture and
// blending, and equal vertices (a NaN never equals itself, so a primitive with
// one is always redrawn).
bool samePrimitive(const DrawList& a, const Primitive& p, const DrawList& b, const Primitive& q) {
    const Batch& s = a.batches[p.batch];
    const Batch& t = b.batches[q.batch];
    // Batch numbers and vertex positions may differ between the lists without making the
    // primitives different. Equal counts must be established here, because std::equal below takes
    // no end for the second range.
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

// Overlapping rectangles count as near too. With one ending at 100, another starting at 107 is
// near and one starting at 108 is not.
bool near(PixelRect a, PixelRect b) {
    return a.left < b.right + mergeGap && b.left < a.right + mergeGap && a.bottom < b.top + mergeGap &&
           b.bottom < a.top + mergeGap;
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
    // Must come before any call of around, which takes the front element.
    if (boxes.empty()) return boxes;
    if (boxes.size() > mostPairwise) boxes = around(boxes);
    // The search restarts after each merge, since the grown rectangle may now be near one that was
    // already passed over. Each merge removes a box, so the loop ends.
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
    // No two boxes left here are near each other, so they are disjoint and the sum counts no pixel
    // twice.
    for (const PixelRect& r : boxes) area += r.area();
    if (2 * area >= width * height) return {{0, 0, width, height}};
    return boxes;
}

}  // namespace

// Right and top edges are exclusive: a rectangle ending at 10 and one starting at 10 share no
// pixel.
bool intersect(PixelRect a, PixelRect b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

std::vector<Primitive> primitiveBoxes(const DrawList& list, std::int64_t width, std::int64_t height) {
    std::vector<Primitive> out;
    for (std::size_t b = 0; b < list.batches.size(); ++b) {
        const Batch& batch = list.batches[b];
        const std::size_t per = verticesPerPrimitive(batch.kind);
        // Vertices at the end of a batch that do not fill a whole primitive are left out.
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
        // These point into the caller's vectors, which must stay unchanged during the call.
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
    // Bounding the tail by what the head left keeps a primitive from being matched twice. Going
    // from A A to A gives head 1 and tail 0, so the second A is still redrawn.
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
    std::vector<PixelRect> boxes;
    if (n == m) {
        for (std::size_t i = head; i < n - tail; ++i) {
            if (same(i, i)) continue;
            // The old box is needed to clear what was there, the new one to draw what replaces it.
            boxes.push_back(was[i]->box);
            boxes.push_back(is[i]->box);
        }
    } else {
        // Going from A B C D to A C D gives head 1 and tail 2, so only the box of B is collected.
        for (std::size_t i = head; i < n - tail; ++i) boxes.push_back(was[i]->box);
        for (std::size_t j = head; j < m - tail; ++j) boxes.push_back(is[j]->box);
    }
    return mergeAreas(std::move(boxes), width, height);
}
