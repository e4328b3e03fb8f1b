#pragma once
// Text forms of the numbers inside the game's values, and the list form that
// every text form shares.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An integer in decimal; a negative one at a precedence above 6 is wrapped in
// parentheses ("(-3)" at 11, "-3" at 0).
[[nodiscard]] std::string showNumber(std::int64_t n, int precedence);

// A 32-bit float with the fewest digits that read back as the same float and
// at least one digit after the point: plain notation for 0 and for
// magnitudes in [0.1, 10^7), otherwise "d.ddde<exp>". "NaN", "Infinity",
// "-Infinity"; -0.0 keeps its sign. Floats never take parentheses.
[[nodiscard]] std::string showNumber(float x, int precedence);

// The game's booleans: "True" or "False".
[[nodiscard]] std::string showNumber(bool b, int precedence);

// "[" + show(x0) + "," + show(x1) ... + "]" with no blanks; "[]" when empty.
// The elements are written by `show`, which takes one element.
template <class T, class F>
[[nodiscard]] std::string showListWith(const std::vector<T>& xs, F show) {
    std::string out = "[";
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i != 0) out += ",";
        out += show(xs[i]);
    }
    return out + "]";
}
