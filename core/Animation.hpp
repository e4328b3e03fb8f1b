#pragma once
// Animations: values that change with local time over a duration.
//
// An animation is a sample function from local time (seconds, 0 at the start)
// to a value, and a duration, possibly +infinity. The sample function is
// defined at every time, also before 0, past the duration and for NaN; the
// duration does not restrict it. Whoever plays an animation decides what to
// show at or after the duration (sampleOr, isRunning, the input blockers).
//
// Every time computation is single-precision and done in the order written
// here: the game's edge cases (where a blink flips, where a seam falls)
// depend on the rounding of each step.
//
// Sample functions are copyable and pure. Each operation keeps what it
// captures in one shared, immutable block, so copying an animation copies a
// pointer, building one allocates a couple of small blocks, and sampling one
// allocates nothing beyond what the values themselves need.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Vec2d.hpp"

template <class T>
struct Animation {
    std::function<T(float)> animationFunction;
    float animationDuration;
};

// +infinity: the duration of an endless animation. IEEE arithmetic defines
// 1.0f / 0.0f as exactly this value; it is spelled as the library constant so
// that no compiler warns about a division by zero.
inline constexpr float infiniteDuration = std::numeric_limits<float>::infinity();

// Duration of a parallel combination: d1 when d1 <= d2, otherwise d2. The
// shorter wins, an infinite duration yields to a finite one, and when either
// is NaN the result is d2.
[[nodiscard]] float minRule(float d1, float d2);

// The floored remainder x - floor(x / y) * y, the floor taken by truncating
// x / y to a 64-bit integer and stepping down by one where that overshoots.
// For y > 0 the result lies in [0, y) up to rounding, negative x included
// (-0.1 mod 0.5 is 0.4). When x / y is not finite or is at least 2^63 in
// magnitude (y = 0 among others) there is no such integer, and the result is
// NaN.
[[nodiscard]] float floatMod(float x, float y);

namespace detail {

// A sample function whose captured data live in one shared immutable block:
// `sample(data, t)` computes the value. `Sample` must be a captureless
// lambda (or another empty callable), so the closure is just the pointer.
template <class T, class Data, class Sample>
[[nodiscard]] std::function<T(float)> sharedSample(Data data, Sample /*rule*/) {
    static_assert(std::is_empty_v<Sample>, "the sample rule must capture nothing; put its data in the block");
    auto block = std::make_shared<const Data>(std::move(data));
    return [block = std::move(block)](float t) -> T { return Sample{}(*block, t); };
}

// A tween's factor as a value of the tweened type: plain numbers convert, a
// vector gets the factor in both components.
template <class T>
struct TweenFactor {
    static T of(float k) { return static_cast<T>(k); }
};
template <class U>
struct TweenFactor<V<U>> {
    static V<U> of(float k) { return vecFromScalar<U>(k); }
};

}  // namespace detail

// ---- construction ----

// The empty animation lasts 0.0 s and has no values of its own; it ends every
// sequenceAnimations list. Nothing plays it, but it is sampled as the final
// frame of a sequence; it then gives a default-constructed T, or throws
// std::logic_error for a T that has no default.
template <class T>
[[nodiscard]] Animation<T> emptyAnimation() {
    return {[](float) -> T {
                if constexpr (std::is_default_constructible_v<T>) {
                    return T{};
                } else {
                    throw std::logic_error("the empty animation has no value to sample");
                }
            },
            0.0f};
}

template <class T>
[[nodiscard]] Animation<T> holdFor(float d, T x) {
    return {detail::sharedSample<T>(std::move(x), [](const T& v, float) { return v; }), d};
}

template <class T>
[[nodiscard]] Animation<T> holdForever(T x) {
    return holdFor(infiniteDuration, std::move(x));
}

template <class T>
[[nodiscard]] Animation<T> setDuration(float d, Animation<T> a) {
    return {std::move(a.animationFunction), d};
}

// ---- mapping and parallel combination ----

template <class G, class T>
[[nodiscard]] auto animationFmap(G g, Animation<T> a) -> Animation<std::decay_t<std::invoke_result_t<const G&, T>>> {
    using R = std::decay_t<std::invoke_result_t<const G&, T>>;
    struct Data {
        G g;
        std::function<T(float)> a;
    };
    const float d = a.animationDuration;
    return {detail::sharedSample<R>(Data{std::move(g), std::move(a.animationFunction)},
                                    [](const Data& p, float t) -> R { return p.g(p.a(t)); }),
            d};
}

template <class U, class T>
[[nodiscard]] Animation<U> animationReplace(U x, Animation<T> a) {
    return holdFor(a.animationDuration, std::move(x));
}

// af's value at t applied to ax's value at t; duration by the min rule.
template <class F, class T>
[[nodiscard]] auto animationAp(Animation<F> af, Animation<T> ax)
    -> Animation<std::decay_t<std::invoke_result_t<const F&, T>>> {
    using R = std::decay_t<std::invoke_result_t<const F&, T>>;
    struct Data {
        std::function<F(float)> f;
        std::function<T(float)> x;
    };
    const float d = minRule(af.animationDuration, ax.animationDuration);
    return {detail::sharedSample<R>(Data{std::move(af.animationFunction), std::move(ax.animationFunction)},
                                    [](const Data& p, float t) -> R { return p.f(t)(p.x(t)); }),
            d};
}

// a's values (b is never sampled); duration by the min rule, a's first.
template <class T, class U>
[[nodiscard]] Animation<T> animationApLeft(Animation<T> a, Animation<U> b) {
    return {std::move(a.animationFunction), minRule(a.animationDuration, b.animationDuration)};
}

// b's values (a is never sampled); duration by the min rule, a's first.
template <class T, class U>
[[nodiscard]] Animation<U> animationApRight(Animation<T> a, Animation<U> b) {
    return {std::move(b.animationFunction), minRule(a.animationDuration, b.animationDuration)};
}

// ---- sequential composition ----

// a while t < da; from t = da on (and for NaN) b at t - da, so b starts at
// its own time 0 at the seam. Duration da + db; an endless a never reaches b.
template <class T>
[[nodiscard]] Animation<T> andThen(Animation<T> a, Animation<T> b) {
    struct Data {
        std::function<T(float)> a;
        float da;
        std::function<T(float)> b;
    };
    const float d = a.animationDuration + b.animationDuration;
    return {detail::sharedSample<T>(
                Data{std::move(a.animationFunction), a.animationDuration, std::move(b.animationFunction)},
                [](const Data& p, float t) -> T { return t < p.da ? p.a(t) : p.b(t - p.da); }),
            d};
}

namespace detail {
// x1 `then` (x2 `then` (... (xn `then` empty))): the sequential composition
// of a list, for animations and for anything else composed the same way.
template <class A, class Then>
[[nodiscard]] A foldRight(std::vector<A> xs, A empty, Then then) {
    A result = std::move(empty);
    for (auto it = xs.rbegin(); it != xs.rend(); ++it) result = then(std::move(*it), std::move(result));
    return result;
}

// n copies of x folded that way; just `empty` for n <= 0.
template <class A, class Then>
[[nodiscard]] A repeatRight(std::int64_t n, A x, A empty, Then then) {
    if (n <= 0) return empty;
    return foldRight(std::vector<A>(static_cast<std::size_t>(n), std::move(x)), std::move(empty), then);
}
}  // namespace detail

// a1 andThen (a2 andThen (... (an andThen emptyAnimation))): durations are
// added from the right, and each later animation is reached by subtracting
// the earlier durations one at a time.
template <class T>
[[nodiscard]] Animation<T> sequenceAnimations(std::vector<Animation<T>> as) {
    return detail::foldRight(std::move(as), emptyAnimation<T>(), andThen<T>);
}

// n copies of x in sequence; the empty animation for n <= 0.
template <class T>
[[nodiscard]] Animation<T> repeatTimes(std::int64_t n, Animation<T> x) {
    return detail::repeatRight(n, std::move(x), emptyAnimation<T>(), andThen<T>);
}

// ---- time shifts and scaling ----

namespace detail {
// a sampled at retime(x, t), with the given duration: every operation that
// only moves or scales local time.
template <class T, class Retime>
[[nodiscard]] Animation<T> retimed(Animation<T> a, float x, float duration, Retime /*rule*/) {
    struct Data {
        std::function<T(float)> a;
        float x;
    };
    return {sharedSample<T>(Data{std::move(a.animationFunction), x},
                            [](const Data& p, float t) -> T { return p.a(Retime{}(p.x, t)); }),
            duration};
}
}  // namespace detail

template <class T>
[[nodiscard]] Animation<T> reverseAnimation(Animation<T> a) {
    const float d = a.animationDuration;
    return detail::retimed(std::move(a), d, d, [](float da, float t) { return da - t; });
}

// Starts x seconds into a.
template <class T>
[[nodiscard]] Animation<T> dropTime(float x, Animation<T> a) {
    const float d = a.animationDuration - x;
    return detail::retimed(std::move(a), x, d, [](float x0, float t) { return t + x0; });
}

template <class T>
[[nodiscard]] Animation<T> slowDown(float k, Animation<T> a) {
    const float d = a.animationDuration * k;
    return detail::retimed(std::move(a), k, d, [](float k0, float t) { return t / k0; });
}

template <class T>
[[nodiscard]] Animation<T> speedUp(float k, Animation<T> a) {
    const float d = a.animationDuration / k;
    return detail::retimed(std::move(a), k, d, [](float k0, float t) { return t * k0; });
}

// Plays a in x seconds: slowed down by x / da, so the duration is da * k,
// equal to x up to rounding. An endless (either sign) a keeps its samples and
// just takes the duration x.
template <class T>
[[nodiscard]] Animation<T> stretchTo(float x, Animation<T> a) {
    if (std::isinf(a.animationDuration)) return {std::move(a.animationFunction), x};
    const float k = x / a.animationDuration;
    return slowDown(k, std::move(a));
}

// ---- tweens and easing ----

// from + (t / d) * (to - from), unclamped: times outside [0, d] extrapolate.
// T needs +, - and *; the factor enters as a T (both components of a vector).
template <class T>
[[nodiscard]] Animation<T> tween(float d, T from, T to) {
    struct Data {
        T from;
        T span;
        float d;
    };
    T span = to - from;
    return {detail::sharedSample<T>(
                Data{std::move(from), std::move(span), d},
                [](const Data& p, float t) -> T { return p.from + detail::TweenFactor<T>::of(t / p.d) * p.span; }),
            d};
}

// Easing reshapes time and keeps the duration: a is played in one second and
// sampled at shape(t / da), which for a finite da is a at
// shape(t / da) / (1 / da). For an endless a, t / da is 0 at every finite
// time, so the eased animation shows a(0) throughout.

// Slow start, fast end: shape s * s.
template <class T>
[[nodiscard]] Animation<T> easeIn(Animation<T> a) {
    const float d = a.animationDuration;
    return detail::retimed(stretchTo(1.0f, std::move(a)), d, d, [](float da, float t) {
        const float s = t / da;
        return s * s;
    });
}

// Fast start, slow end: shape sqrt(s), single precision, so a negative time
// samples a at NaN.
template <class T>
[[nodiscard]] Animation<T> easeOut(Animation<T> a) {
    const float d = a.animationDuration;
    return detail::retimed(stretchTo(1.0f, std::move(a)), d, d, [](float da, float t) { return std::sqrt(t / da); });
}

// ---- loops and blinks ----

// a at floatMod(t, da), endless; negative times wrap into [0, da) too. An
// endless (either sign) a is returned unchanged.
template <class T>
[[nodiscard]] Animation<T> loopForever(Animation<T> a) {
    if (std::isinf(a.animationDuration)) return a;
    const float d = a.animationDuration;
    return detail::retimed(std::move(a), d, infiniteDuration, [](float da, float t) { return floatMod(t, da); });
}

// True on [0, on), false on [on, on + off), repeating without end.
[[nodiscard]] Animation<bool> blink(float on, float off);

// False on [0, x), true on [x, 2x), repeating: blink(x, x) entered x seconds
// late. At exact multiples of x the rounding of t + x decides.
[[nodiscard]] Animation<bool> blinkOffFirst(float x);

// ---- reading ----

// t < da; false when either is NaN.
template <class T>
[[nodiscard]] bool isRunning(const Animation<T>& a, float t) {
    return t < a.animationDuration;
}

// a(t) while a runs at t, otherwise the default (NaN included).
template <class T>
[[nodiscard]] T sampleOr(T defaultValue, const Animation<T>& a, float t) {
    return isRunning(a, t) ? a.animationFunction(t) : std::move(defaultValue);
}

// The samples at t = 0, 1, 2, ...: ceil(da) of them for a finite positive da,
// none for da <= 0 or NaN, 15 for an endless animation. The count runs down
// in single precision; once it is too large for 1.0f to lower it (2^24 s and
// more) the list stops there instead of growing without end.
template <class T>
[[nodiscard]] std::vector<T> sampleFrames(const Animation<T>& a) {
    std::vector<T> frames;
    float n = std::isinf(a.animationDuration) ? 15.0f : a.animationDuration;
    float t = 0.0f;
    while (n > 0.0f) {
        frames.push_back(a.animationFunction(t));
        const float next = n - 1.0f;
        if (next == n) break;
        n = next;
        t = t + 1.0f;
    }
    return frames;
}
