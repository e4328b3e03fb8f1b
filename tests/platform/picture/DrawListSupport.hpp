#pragma once
// Test support: pictures flattened into draw lists without OpenGL, with a
// stand-in for the stroke font and for the renderer's texture places.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/picture/DrawList.hpp"
#include "platform/picture/Picture.hpp"

// Every character is one stroke from (0, 0) to (1, 2), 10 units wide.
inline const Glyph& fakeGlyph(unsigned char) {
    static const Glyph glyph{{{0.0f, 0.0f}, {1.0f, 2.0f}}, 10.0f};
    return glyph;
}

// Every bitmap on a texture of its own, numbered by its address, whole and
// translucent.
inline TexturePlace ownPlace(const std::shared_ptr<const Bitmap>& b) {
    return {static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(b.get())), 0.0f, 0.0f, 1.0f, 1.0f, false};
}

// Each bitmap in one piece, at the place `where` gives it.
inline DrawList flattenWith(const Picture& p,
                            const std::function<TexturePlace(const std::shared_ptr<const Bitmap>&)>& where) {
    std::map<const Bitmap*, std::vector<TexturePiece>> pieces;
    return flattenPicture(p, fakeGlyph, [&](const std::shared_ptr<const Bitmap>& b) -> std::span<const TexturePiece> {
        const auto [it, added] = pieces.try_emplace(b.get());
        if (added) it->second = {{{0, 0, b->width, b->height}, where(b)}};
        return it->second;
    });
}

inline DrawList flatten(const Picture& p) { return flattenWith(p, ownPlace); }

// Looks bitmaps up in a table, as the renderer's atlas would place them.
inline DrawList flattenPlaced(const Picture& p, const std::map<const Bitmap*, TexturePlace>& places) {
    return flattenWith(p, [&](const std::shared_ptr<const Bitmap>& b) { return places.at(b.get()); });
}

inline std::shared_ptr<const Bitmap> solidBitmap(std::int64_t width, std::int64_t height) {
    return std::make_shared<const Bitmap>(
        Bitmap{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255)});
}

inline constexpr Colour red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Colour green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Colour blue{0.0f, 0.0f, 1.0f, 0.5f};
