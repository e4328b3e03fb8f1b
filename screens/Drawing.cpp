/*
 * Composes pictures for the screens by wrapping them in scale, colour and translation. Rows and
 * columns share one stacking helper and differ only in which offset is zero. Grids work the other
 * way: each cell is placed from the origin by its own index, then the whole list is shifted once
 * by half the distance to its upper corner.
 */
#include "screens/Drawing.hpp"

#include <cstddef>
#include <utility>

namespace {

// Builds the nest from the last picture inwards, so that long lists need no
// recursion; the result is the same nest as the recursive definition.
Picture stackOfPictures(float dx, float dy, std::vector<Picture> ps) {
    if (ps.empty()) {
        return blank();
    }
    Picture rest = blank();
    // Testing before decrementing visits the last index down to 0 with an unsigned counter. For
    // two pictures, rest becomes [p1, translated blank], then [p0, translated [p1, translated
    // blank]].
    for (std::size_t i = ps.size(); i-- > 0;) {
        rest = pictures({std::move(ps[i]), translated(dx, dy, std::move(rest))});
    }
    return rest;
}

}  // namespace

Picture scaleUniform(float s, Picture p) { return scaled(s, s, std::move(p)); }

Picture blackLine(Path path) { return coloured(black, line(std::move(path))); }

Picture blackCircle(float radius) { return coloured(black, circle(radius)); }

Picture blackText(std::string s) { return coloured(black, text(std::move(s))); }

// Being an argument, p has already been built by the caller even when b is false.
Picture visibleIf(bool b, Picture p) { return b ? std::move(p) : blank(); }

Picture rowOfPictures(float dx, std::vector<Picture> ps) { return stackOfPictures(dx, 0.0f, std::move(ps)); }

Picture columnOfPictures(float dy, std::vector<Picture> ps) { return stackOfPictures(0.0f, dy, std::move(ps)); }

std::function<Picture(Picture)> translateToCell(float cw, float ch, FV cell) {
    const float dx = cell.vx * cw;
    const float dy = cell.vy * ch;
    return [dx, dy](Picture p) { return translated(dx, dy, std::move(p)); };
}

// With cw = 60 and ux = 4 the shift is -120, which puts columns 0 to 4 at -120 to 120.
Picture centerByUpperCorner(float cw, float ch, IV upper, Picture p) {
    const float ux = static_cast<float>(upper.vx);
    const float uy = static_cast<float>(upper.vy);
    return translated(-(cw * ux) / 2.0f, -(ch * uy) / 2.0f, std::move(p));
}

Picture placeInCell(float cw, float ch, IV index, Picture p) {
    return translated(static_cast<float>(index.vx) * cw, static_cast<float>(index.vy) * ch, std::move(p));
}

Picture drawArrayGrid(float cw, float ch, const GridArray<Picture>& array) {
    const auto [lower, upper] = array.bounds();
    std::vector<Picture> cells;
    for (std::int64_t x = lower.vx; x <= upper.vx; ++x) {
        for (std::int64_t y = lower.vy; y <= upper.vy; ++y) {
            cells.push_back(placeInCell(cw, ch, IV{x, y}, array.at(IV{x, y})));
        }
    }
    return centerGrid(cw, ch, array, pictures(std::move(cells)));
}

Picture thickPicture(IV extent, Picture p) {
    std::vector<Picture> copies;
    // Both bounds are inclusive, so extent (8, 2) makes 9 x 3 = 27 copies and extent (0, 0) still
    // makes one.
    for (std::int64_t x = 0; x <= extent.vx; ++x) {
        for (std::int64_t y = 0; y <= extent.vy; ++y) {
            copies.push_back(translated(static_cast<float>(x), static_cast<float>(y), p));
        }
    }
    return pictures(std::move(copies));
}

Picture boldPicture(Picture p) { return thickPicture(IV{1, 0}, std::move(p)); }
