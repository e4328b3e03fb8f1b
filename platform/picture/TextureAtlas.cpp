/*
 * Gives rectangles places on the shelves of a square sheet and builds the pixels to upload there.
 * Packing adds a texel on each side to the size asked for and returns the inner rectangle, so the
 * framed pixels start one texel left of and above it.
 */
#include "platform/picture/TextureAtlas.hpp"

#include <algorithm>
#include <cstddef>

TextureAtlas::TextureAtlas(std::int64_t side) : side_(side) {}

std::optional<AtlasRect> TextureAtlas::pack(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // The frame is a texel on each side.
    const std::int64_t cellWidth = width + 2;
    const std::int64_t cellHeight = height + 2;
    if (cellWidth > side_ || cellHeight > side_) return std::nullopt;
    // Of the shelves that fit, the lowest wastes the least height.
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
        // Shelves of equal height go to the earliest, since only a strictly lower one replaces the
        // choice.
        if (shelf.height >= cellHeight && side_ - shelf.used >= cellWidth &&
            (best == nullptr || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    if (best == nullptr) {
        // Only the height needs checking, as an empty shelf spans the sheet and the width was
        // tested above.
        if (side_ - nextTop_ < cellHeight) return std::nullopt;
        shelves_.push_back({nextTop_, cellHeight, 0});
        nextTop_ += cellHeight;
        best = &shelves_.back();
    }
    // On a fresh sheet, 10 x 10 lands at (1, 1) and uses 12 texels; a following 10 x 8 lands at
    // (13, 1).
    const AtlasRect place{best->used + 1, best->top + 1, width, height};
    best->used += cellWidth;
    return place;
}

void TextureAtlas::clear() {
    shelves_.clear();
    nextTop_ = 0;
}

std::vector<std::uint8_t> framedPixels(const Bitmap& b) { return framedPixels(b, {0, 0, b.width, b.height}); }

std::vector<std::uint8_t> framedPixels(const Bitmap& b, AtlasRect part) {
    const auto width = static_cast<std::size_t>(part.width);
    const auto height = static_cast<std::size_t>(part.height);
    const std::size_t framedWidth = width + 2;
    // The pixel of b at (column, row), both clamped into b.
    const auto pixel = [&b](std::int64_t column, std::int64_t row) {
        const std::int64_t x = std::clamp<std::int64_t>(column, 0, b.width - 1);
        const std::int64_t y = std::clamp<std::int64_t>(row, 0, b.height - 1);
        return b.rgba.data() + static_cast<std::size_t>(y * b.width + x) * 4;
    };
    std::vector<std::uint8_t> out(framedWidth * (height + 2) * 4);
    for (std::size_t row = 0; row < height + 2; ++row) {
        // Output row 0 is the frame row above the part, hence the -1.
        const std::int64_t from = part.y + static_cast<std::int64_t>(row) - 1;
        std::uint8_t* target = out.data() + row * framedWidth * 4;
        std::copy(pixel(part.x - 1, from), pixel(part.x - 1, from) + 4, target);
        // One run of width pixels, unclamped past its start, so the part must lie inside b.
        std::copy(pixel(part.x, from), pixel(part.x, from) + width * 4, target + 4);
        std::copy(pixel(part.x + part.width, from), pixel(part.x + part.width, from) + 4, target + (width + 1) * 4);
    }
    return out;
}
