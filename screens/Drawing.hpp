#pragma once
// Helpers the screens compose their pictures with: stacks in a row or a
// column, arrays laid out as a centred grid of cells, bold strokes by
// overdrawing copies, the common black shapes, and one event helper.
//
// The nesting of the pictures built here is part of their contract: frames
// are compared structurally, so a row is always [first, translated rest],
// never a flat list of translated pictures.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Types.hpp"
#include "core/Vec2d.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"

template <class T>
[[nodiscard]] T ifThenElse(bool b, T x, T y) {
    return b ? std::move(x) : std::move(y);
}

[[nodiscard]] Picture scaleUniform(float s, Picture p);
[[nodiscard]] Picture blackLine(Path path);
[[nodiscard]] Picture blackCircle(float radius);
[[nodiscard]] Picture blackText(std::string s);
// The picture when b holds, else the empty picture.
[[nodiscard]] Picture visibleIf(bool b, Picture p);

// [p0, translated(dx, 0, [p1, translated(dx, 0, ... [pn, translated(dx, 0, blank)])])]:
// picture k sits at (k dx, 0) and is drawn after the ones before it. The
// empty list gives the empty picture.
[[nodiscard]] Picture rowOfPictures(float dx, std::vector<Picture> ps);
// As rowOfPictures, with the translation (0, dy): picture k sits at (0, k dy).
[[nodiscard]] Picture columnOfPictures(float dy, std::vector<Picture> ps);

// The picture translated by (-(cw ux) / 2, -(ch uy) / 2), (ux, uy) being the
// array's upper corner: the grid is centred when its lower corner is V 0 0.
template <class T>
[[nodiscard]] Picture centerGrid(float cw, float ch, const GridArray<T>& array, Picture p);
// The same centring for a grid whose upper corner is given directly.
[[nodiscard]] Picture centerByUpperCorner(float cw, float ch, IV upper, Picture p);
// The picture of the cell with this index, moved to the cell's position
// (x cw, y ch) as drawArrayGrid places it.
[[nodiscard]] Picture placeInCell(float cw, float ch, IV index, Picture p);

// The translation by (x cw, y ch).
[[nodiscard]] std::function<Picture(Picture)> translateToCell(float cw, float ch, FV cell);

// Every cell's picture translated by (x cw, y ch), listed column by column
// (x outer, y inner, both ascending, so later cells cover earlier ones), the
// list centred by centerGrid. Reads only indices between the array's corners.
[[nodiscard]] Picture drawArrayGrid(float cw, float ch, const GridArray<Picture>& array);

// Copies of the picture at every whole offset (x, y), 0 <= x <= w and
// 0 <= y <= h, x outer and y inner, starting with the untranslated copy;
// a negative extent gives an empty list picture.
[[nodiscard]] Picture thickPicture(IV extent, Picture p);
// thickPicture(V 1 0, p).
[[nodiscard]] Picture boldPicture(Picture p);

// One unit occurrence for every occurrence of e equal to x (compared as
// occurrence == x), in order. Only inside a network's build.
template <class T>
[[nodiscard]] Event<Unit> occurrencesEqualTo(T x, Event<T> e) {
    Event<std::optional<T>> matches =
        mapEvent([x](const T& v) { return v == x ? std::optional<T>(v) : std::optional<T>(); }, e);
    return mapEvent([](const T&) { return Unit{}; }, keepPresent(matches));
}

template <class T>
Picture centerGrid(float cw, float ch, const GridArray<T>& array, Picture p) {
    return centerByUpperCorner(cw, ch, array.bounds().second, std::move(p));
}
