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
        if (shelf.height >= cellHeight && side_ - shelf.used >= cellWidth &&
            (best == nullptr || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    if (best == nullptr) {
        if (side_ - nextTop_ < cellHeight) return std::nullopt;
        shelves_.push_back({nextTop_, cellHeight, 0});
        nextTop_ += cellHeight;
        best = &shelves_.back();
    }
    const AtlasRect place{best->used + 1, best->top + 1, width, height};
    best->used += cellWidth;
    return place;
}

void TextureAtlas::clear() {
    shelves_.clear();
    nextTop_ = 0;
}

std::vector<std::uint8_t> framedPixels(const Bitmap& b) {
    const auto width = static_cast<std::size_t>(b.width);
    const auto height = static_cast<std::size_t>(b.height);
    const std::size_t framedWidth = width + 2;
    std::vector<std::uint8_t> out(framedWidth * (height + 2) * 4);
    for (std::size_t row = 0; row < height + 2; ++row) {
        const std::size_t from = std::clamp<std::size_t>(row, 1, height) - 1;
        const std::uint8_t* source = b.rgba.data() + from * width * 4;
        std::uint8_t* target = out.data() + row * framedWidth * 4;
        std::copy(source, source + 4, target);
        std::copy(source, source + width * 4, target + 4);
        std::copy(source + (width - 1) * 4, source + width * 4, target + (width + 1) * 4);
    }
    return out;
}
