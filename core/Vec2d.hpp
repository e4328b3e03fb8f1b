#pragma once
// The game's two-dimensional vector: integer vectors are tile positions and
// unit steps, float vectors are positions in tile units. Every operation works
// component by component; y grows upward.

#include <compare>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/ShowNumber.hpp"

template <class T>
struct V {
    T vx{};
    T vy{};

    constexpr V() = default;
    constexpr V(T x, T y) : vx(x), vy(y) {}

    // x is compared first; y only when the x components are equal.
    friend constexpr bool operator==(const V& a, const V& b) { return a.vx == b.vx && a.vy == b.vy; }
};

using IV = V<std::int64_t>;
using FV = V<float>;

// ---- construction and access ----
template <class T>
[[nodiscard]] constexpr std::pair<T, T> vecToPair(V<T> v) {
    return {v.vx, v.vy};
}

template <class T>
[[nodiscard]] constexpr std::pair<std::pair<T, T>, std::pair<T, T>> vecBoundsToPairs(std::pair<V<T>, V<T>> b) {
    return {vecToPair(b.first), vecToPair(b.second)};
}

// ---- mapping ----
template <class T, class F>
[[nodiscard]] constexpr auto vecMap(F g, V<T> v) -> V<decltype(g(v.vx))> {
    return {g(v.vx), g(v.vy)};
}

template <class T>
[[nodiscard]] constexpr V<T> vecFill(T c) {
    return {c, c};
}

template <class F, class T>
[[nodiscard]] constexpr auto vecApply(V<F> fs, V<T> v) -> V<decltype(fs.vx(v.vx))> {
    return {fs.vx(v.vx), fs.vy(v.vy)};
}

template <class T, class U>
[[nodiscard]] constexpr V<T> vecReplace(T c, V<U> /*v*/) {
    return {c, c};
}

template <class T, class U>
[[nodiscard]] constexpr V<T> vecKeepFirst(V<T> u, V<U> /*v*/) {
    return u;
}

template <class T, class U>
[[nodiscard]] constexpr V<U> vecKeepSecond(V<T> /*u*/, V<U> v) {
    return v;
}

// ---- arithmetic ----
template <class T>
[[nodiscard]] constexpr V<T> operator+(V<T> a, V<T> b) {
    return {T(a.vx + b.vx), T(a.vy + b.vy)};
}
template <class T>
[[nodiscard]] constexpr V<T> operator-(V<T> a, V<T> b) {
    return {T(a.vx - b.vx), T(a.vy - b.vy)};
}
// Component by component: neither a dot product nor a cross product.
template <class T>
[[nodiscard]] constexpr V<T> operator*(V<T> a, V<T> b) {
    return {T(a.vx * b.vx), T(a.vy * b.vy)};
}
template <class T>
[[nodiscard]] constexpr V<T> operator-(V<T> a) {
    return {T(-a.vx), T(-a.vy)};
}
template <class T>
[[nodiscard]] constexpr V<T> operator/(V<T> a, V<T> b) {
    return {T(a.vx / b.vx), T(a.vy / b.vy)};
}

namespace vec_detail {
template <class T>
constexpr T absolute(T x) {
    return x < T(0) ? T(-x) : x;
}
template <class T>
constexpr T signum(T x) {
    return x > T(0) ? T(1) : (x < T(0) ? T(-1) : x);
}
}  // namespace vec_detail

template <class T>
[[nodiscard]] constexpr V<T> vecAbs(V<T> a) {
    return {vec_detail::absolute(a.vx), vec_detail::absolute(a.vy)};
}
template <class T>
[[nodiscard]] constexpr V<T> vecSignum(V<T> a) {
    return {vec_detail::signum(a.vx), vec_detail::signum(a.vy)};
}
template <class T>
[[nodiscard]] constexpr V<T> vecRecip(V<T> a) {
    return {T(T(1) / a.vx), T(T(1) / a.vy)};
}

// A scalar enters vector arithmetic as the vector with both components equal
// to it: scaling by k is the product with vecFromScalar(k).
template <class T, class N>
[[nodiscard]] constexpr V<T> vecFromScalar(N n) {
    return {static_cast<T>(n), static_cast<T>(n)};
}

// ---- order: lexicographic, x first ----
template <class T>
[[nodiscard]] constexpr auto operator<=>(const V<T>& a, const V<T>& b) {
    if (auto c = a.vx <=> b.vx; c != 0) return c;
    return a.vy <=> b.vy;
}
// Whole vectors, never a mixture of components.
template <class T>
[[nodiscard]] constexpr V<T> vecMax(V<T> a, V<T> b) {
    return a <= b ? b : a;
}
template <class T>
[[nodiscard]] constexpr V<T> vecMin(V<T> a, V<T> b) {
    return a <= b ? a : b;
}

// ---- index ranges: arrays indexed by integer vectors, column by column ----
template <class T>
using Bounds = std::pair<V<T>, V<T>>;

// Every vector between the corners, both included: x outer, y inner, so the
// k-th element is the vector whose index is k.
template <class T>
[[nodiscard]] std::vector<V<T>> vecRange(V<T> lo, V<T> hi) {
    std::vector<V<T>> out;
    if (lo.vx > hi.vx || lo.vy > hi.vy) return out;
    out.reserve(static_cast<std::size_t>((hi.vx - lo.vx + 1) * (hi.vy - lo.vy + 1)));
    for (T x = lo.vx; x <= hi.vx; ++x)
        for (T y = lo.vy; y <= hi.vy; ++y) out.push_back({x, y});
    return out;
}

template <class T>
[[nodiscard]] constexpr bool vecInRange(Bounds<T> b, V<T> p) {
    return b.first.vx <= p.vx && p.vx <= b.second.vx && b.first.vy <= p.vy && p.vy <= b.second.vy;
}

template <class T>
[[nodiscard]] constexpr T vecRawIndex(Bounds<T> b, V<T> p) {
    return (p.vx - b.first.vx) * (b.second.vy - b.first.vy + 1) + (p.vy - b.first.vy);
}

// Raises "Error in array index" for a position outside the bounds: a
// programming error that nothing catches.
template <class T>
[[nodiscard]] T vecIndex(Bounds<T> b, V<T> p) {
    if (!vecInRange(b, p)) throw std::out_of_range("Error in array index");
    return vecRawIndex(b, p);
}

template <class T>
[[nodiscard]] constexpr T vecRangeSize(Bounds<T> b) {
    return vecInRange(b, b.second) ? vecRawIndex(b, b.second) + 1 : T(0);
}

template <class T>
[[nodiscard]] constexpr T vecRawRangeSize(Bounds<T> b) {
    return vecRawIndex(b, b.second) + 1;
}

// ---- text form ----
// "V {vx = X, vy = Y}" with the components at precedence 0; wrapped in
// parentheses at precedence 11 or more; `following` is appended.
template <class T>
[[nodiscard]] std::string showsPrecV(int precedence, V<T> v, const std::string& following = "") {
    std::string body = "V {vx = " + showNumber(v.vx, 0) + ", vy = " + showNumber(v.vy, 0) + "}";
    if (precedence >= 11) body = "(" + body + ")";
    return body + following;
}

template <class T>
[[nodiscard]] std::string toText(V<T> v, int precedence = 0) {
    return showsPrecV(precedence, v);
}

// A list takes the same form at every precedence; its elements stand at 0.
template <class T>
[[nodiscard]] std::string toText(const std::vector<V<T>>& vs, int /*precedence*/ = 0) {
    return showListWith(vs, [](V<T> v) { return toText(v, 0); });
}

// ---- directions (y grows upward) ----
template <class T = std::int64_t>
inline constexpr V<T> rightV{T(1), T(0)};
template <class T = std::int64_t>
inline constexpr V<T> leftV{T(-1), T(0)};
template <class T = std::int64_t>
inline constexpr V<T> downV{T(0), T(-1)};
template <class T = std::int64_t>
inline constexpr V<T> upV{T(0), T(1)};
