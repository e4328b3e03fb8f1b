#pragma once
// Input blocking: animations that carry a schedule of when they block input,
// and the running blockers that play them inside the event network.
//
// A schedule is a list of segments that follow one another from local time 0;
// after the last one input is free. It is independent of the animation's
// duration: it may end before the animation (input is free while frames still
// play) or run past it (input stays blocked on the final frame).

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Animation.hpp"
#include "platform/frp/Frp.hpp"

struct ScheduleSegment {
    bool blocks;
    float length;
    friend bool operator==(ScheduleSegment, ScheduleSegment) = default;
};

using Schedule = std::vector<ScheduleSegment>;

namespace detail {
// A sample function that keeps its own final frame: the sample at the
// duration it was last asked for, computed on first demand. The frame lives
// in the function's own shared block, so copies of an animation share it
// while they share the function, and giving a copy another function (or a
// whole other animation) gives it another cache; a duration other than the
// remembered one is sampled afresh and remembered in its place. The block is
// written through a const function: single-threaded, like the game.
template <class T>
class SampleKeepingFinalFrame {
public:
    explicit SampleKeepingFinalFrame(std::function<T(float)> sample)
        : block_(std::make_shared<Block>(Block{std::move(sample), std::nullopt})) {}

    T operator()(float t) const { return block_->sample(t); }

    [[nodiscard]] T finalFrameAt(float duration) const {
        std::optional<std::pair<float, T>>& kept = block_->finalFrame;
        // Compared bit for bit, so that a NaN duration is remembered too.
        if (!kept || std::bit_cast<std::uint32_t>(kept->first) != std::bit_cast<std::uint32_t>(duration)) {
            kept.emplace(duration, block_->sample(duration));
        }
        return kept->second;
    }

private:
    struct Block {
        std::function<T(float)> sample;
        std::optional<std::pair<float, T>> finalFrame;
    };
    std::shared_ptr<Block> block_;
};

// The animation with a sample function that keeps its final frame; one that
// already keeps it is returned as it is, its cache shared.
template <class T>
[[nodiscard]] Animation<T> keepingFinalFrame(Animation<T> a) {
    if (a.animationFunction.template target<SampleKeepingFinalFrame<T>>() == nullptr) {
        a.animationFunction = SampleKeepingFinalFrame<T>(std::move(a.animationFunction));
    }
    return a;
}
}  // namespace detail

// An animation with its blocking schedule. Its final frame is computed at
// most once, when it is first asked for, and copies share that work: the
// frame is kept with the animation's sample function (see
// SampleKeepingFinalFrame), so a copy whose ibaAnimation is later given
// another animation, function or duration shows that one's final frame and
// leaves the original's alone. An animation assigned to ibaAnimation that no
// InputBlockingAnimation was built with keeps no frame: its final frame is
// sampled at each request.
template <class T>
struct InputBlockingAnimation {
    Animation<T> ibaAnimation;
    Schedule ibaSchedule;

    InputBlockingAnimation(Animation<T> animation, Schedule schedule)
        : ibaAnimation(detail::keepingFinalFrame(std::move(animation))), ibaSchedule(std::move(schedule)) {}

    // The sample at exactly the animation's own duration: the frame kept
    // after it ends.
    [[nodiscard]] friend T finalFrame(const InputBlockingAnimation& a) {
        const Animation<T>& animation = a.ibaAnimation;
        if (const auto* keeping = animation.animationFunction.template target<detail::SampleKeepingFinalFrame<T>>()) {
            return keeping->finalFrameAt(animation.animationDuration);
        }
        return animation.animationFunction(animation.animationDuration);
    }
};

// ---- single blocking animations ----

// The one-segment schedule (flag, the animation's duration).
template <class T>
[[nodiscard]] InputBlockingAnimation<T> blockingFor(bool flag, Animation<T> a) {
    const float d = a.animationDuration;
    return {std::move(a), Schedule{{flag, d}}};
}

template <class T>
[[nodiscard]] InputBlockingAnimation<T> blocking(Animation<T> a) {
    return blockingFor(true, std::move(a));
}

template <class T>
[[nodiscard]] InputBlockingAnimation<T> nonBlocking(Animation<T> a) {
    return blockingFor(false, std::move(a));
}

template <class T>
[[nodiscard]] float ibaDuration(const InputBlockingAnimation<T>& a) {
    return a.ibaAnimation.animationDuration;
}

// Whether the schedule blocks input at local time t. The lengths are
// subtracted one at a time, never summed beforehand, so a zero-length segment
// never decides, and a NaN time or length makes the answer false.
[[nodiscard]] bool scheduleBlockedAt(const Schedule& s, float t);

template <class T>
[[nodiscard]] bool isBlockingAt(const InputBlockingAnimation<T>& a, float t) {
    return scheduleBlockedAt(a.ibaSchedule, t);
}

// The frame at t while the animation runs, otherwise the default (also for
// a NaN t or duration).
template <class T>
[[nodiscard]] T animatedValueOr(T defaultValue, const InputBlockingAnimation<T>& a, float t) {
    return sampleOr(std::move(defaultValue), a.ibaAnimation, t);
}

// ---- sequential composition ----

// a's animation andThen b's; a's schedule followed by b's.
template <class T>
[[nodiscard]] InputBlockingAnimation<T> appendBlockingAnimations(InputBlockingAnimation<T> a,
                                                                 InputBlockingAnimation<T> b) {
    Schedule s = std::move(a.ibaSchedule);
    s.insert(s.end(), b.ibaSchedule.begin(), b.ibaSchedule.end());
    return {andThen(std::move(a.ibaAnimation), std::move(b.ibaAnimation)), std::move(s)};
}

// The empty animation with the empty schedule: lasts 0.0 s, never blocks.
template <class T>
[[nodiscard]] InputBlockingAnimation<T> emptyBlockingAnimation() {
    return {emptyAnimation<T>(), Schedule{}};
}

// The right fold a1 + (a2 + (... + (an + emptyBlockingAnimation))). Its final
// frame is the empty animation's sample (see emptyAnimation).
template <class T>
[[nodiscard]] InputBlockingAnimation<T> concatBlockingAnimations(std::vector<InputBlockingAnimation<T>> as) {
    return detail::foldRight(std::move(as), emptyBlockingAnimation<T>(), appendBlockingAnimations<T>);
}

// n copies of x in sequence; the empty blocking animation for n <= 0.
template <class T>
[[nodiscard]] InputBlockingAnimation<T> repeatTimes(std::int64_t n, InputBlockingAnimation<T> x) {
    return detail::repeatRight(n, std::move(x), emptyBlockingAnimation<T>(), appendBlockingAnimations<T>);
}

// ---- parallel composition ----

// The two schedules played at once: blocked whenever either blocks, as long
// as the longer (up to rounding). The longer first segment is cut at the end
// of the shorter; once one schedule runs out, the rest of the other follows
// unchanged.
[[nodiscard]] Schedule mergeSchedules(Schedule s1, Schedule s2);

// af's frame at t applied to ax's; duration by the min rule, schedules merged.
template <class F, class T>
[[nodiscard]] auto parallelBlockingAnimations(InputBlockingAnimation<F> af, InputBlockingAnimation<T> ax)
    -> InputBlockingAnimation<std::decay_t<std::invoke_result_t<const F&, T>>> {
    Schedule s = mergeSchedules(std::move(af.ibaSchedule), std::move(ax.ibaSchedule));
    return {animationAp(std::move(af.ibaAnimation), std::move(ax.ibaAnimation)), std::move(s)};
}

// x forever, never blocking: the neutral element of the parallel combination.
template <class T>
[[nodiscard]] InputBlockingAnimation<T> blockingAnimationHoldForever(T x) {
    return {holdForever(std::move(x)), Schedule{{false, infiniteDuration}}};
}

template <class T, class U>
[[nodiscard]] InputBlockingAnimation<T> blockingAnimationApLeft(InputBlockingAnimation<T> a,
                                                                InputBlockingAnimation<U> b) {
    Schedule s = mergeSchedules(std::move(a.ibaSchedule), std::move(b.ibaSchedule));
    return {animationApLeft(std::move(a.ibaAnimation), std::move(b.ibaAnimation)), std::move(s)};
}

template <class T, class U>
[[nodiscard]] InputBlockingAnimation<U> blockingAnimationApRight(InputBlockingAnimation<T> a,
                                                                 InputBlockingAnimation<U> b) {
    Schedule s = mergeSchedules(std::move(a.ibaSchedule), std::move(b.ibaSchedule));
    return {animationApRight(std::move(a.ibaAnimation), std::move(b.ibaAnimation)), std::move(s)};
}

// ---- mappings ----

template <class G, class T>
[[nodiscard]] auto blockingAnimationFmap(G g, InputBlockingAnimation<T> a)
    -> InputBlockingAnimation<std::decay_t<std::invoke_result_t<const G&, T>>> {
    return {animationFmap(std::move(g), std::move(a.ibaAnimation)), std::move(a.ibaSchedule)};
}

template <class U, class T>
[[nodiscard]] InputBlockingAnimation<U> blockingAnimationReplace(U x, InputBlockingAnimation<T> a) {
    return {animationReplace(std::move(x), std::move(a.ibaAnimation)), std::move(a.ibaSchedule)};
}

// ---- running blockers ----

// A running blocker: the frame to show now, whether input is blocked now, and
// an occurrence at each step that begins with input free after a step that
// began with it blocked.
template <class T>
struct InputBlocking {
    Behaviour<T> ibValue;
    Behaviour<bool> ibBlocked;
    Event<Unit> ibUnblocked;
};

// Plays each animation of `animations` from the moment it occurs, replacing
// whatever was playing (of several in one firing, the last). Its local time
// is `elapsed` minus the elapsed time from before the firing in which it
// occurred. The value is its frame while the local time is below its
// duration, its final frame from then on (computed when first shown), and
// `defaultValue` before the first animation. Blocked follows the schedule at
// the local time. Must be called while a network is built; `step` and
// `elapsed` are the play loop's step event and elapsed time.
template <class T>
[[nodiscard]] InputBlocking<T> inputBlocking(Event<Unit> step, Behaviour<float> elapsed, T defaultValue,
                                             Event<InputBlockingAnimation<T>> animations) {
    using Playing = InputBlockingAnimation<T>;
    Behaviour<float> startTime = holdLatest(0.0f, sampleBehaviour(elapsed, animations));
    // Before the first animation the blocker holds a 0-second animation that
    // never blocks and whose final frame is the default: the current animation
    // and the fallback frame live in one held value, and the fallback is only
    // computed when it is shown.
    Behaviour<Playing> current = holdLatest(Playing{holdFor(0.0f, std::move(defaultValue)), Schedule{}}, animations);

    Behaviour<T> value = combineBehaviours(
        [](const float& now, const float& start, const Playing& a) -> T {
            const float local = now - start;
            return isRunning(a.ibaAnimation, local) ? a.ibaAnimation.animationFunction(local) : finalFrame(a);
        },
        elapsed, startTime, current);
    Behaviour<bool> blocked = combineBehaviours(
        [](const float& now, const float& start, const Playing& a) { return isBlockingAt(a, now - start); }, elapsed,
        startTime, current);

    Behaviour<bool> blockedAtLastStep = holdLatest(false, sampleBehaviour(blocked, step));
    Behaviour<bool> justFreed = combineBehaviours([](const bool& before, const bool& now) { return before && !now; },
                                                  blockedAtLastStep, blocked);
    return {value, blocked, gateEvent(justFreed, step)};
}

template <class T>
[[nodiscard]] InputBlocking<T> constantInputBlocking(T x) {
    return {constantBehaviour(std::move(x)), constantBehaviour(false), neverEvent<Unit>()};
}

template <class G, class T>
[[nodiscard]] auto inputBlockingFmap(G g, InputBlocking<T> b)
    -> InputBlocking<std::decay_t<std::invoke_result_t<G&, const T&>>> {
    return {combineBehaviours(std::move(g), b.ibValue), b.ibBlocked, b.ibUnblocked};
}

template <class U, class T>
[[nodiscard]] InputBlocking<U> inputBlockingReplace(U x, InputBlocking<T> b) {
    return {constantBehaviour(std::move(x)), b.ibBlocked, b.ibUnblocked};
}

namespace detail {
// Blocked while either blocks; an unblocked occurrence of either passes only
// when the combination was free before the firing.
template <class R, class A, class B>
[[nodiscard]] InputBlocking<R> joinedBlocking(Behaviour<R> value, const InputBlocking<A>& a,
                                              const InputBlocking<B>& b) {
    Behaviour<bool> blocked =
        combineBehaviours([](const bool& x, const bool& y) { return x || y; }, a.ibBlocked, b.ibBlocked);
    Behaviour<bool> free = combineBehaviours([](const bool& x) { return !x; }, blocked);
    return {value, blocked, gateEvent(free, mergeEvents(a.ibUnblocked, b.ibUnblocked))};
}
}  // namespace detail

// f's value applied to x's value.
template <class F, class T>
[[nodiscard]] auto inputBlockingAp(InputBlocking<F> f, InputBlocking<T> x)
    -> InputBlocking<std::decay_t<std::invoke_result_t<const F&, const T&>>> {
    auto value = combineBehaviours([](const F& fv, const T& xv) { return fv(xv); }, f.ibValue, x.ibValue);
    return detail::joinedBlocking(value, f, x);
}

template <class T, class U>
[[nodiscard]] InputBlocking<T> inputBlockingApLeft(InputBlocking<T> a, InputBlocking<U> b) {
    return detail::joinedBlocking(a.ibValue, a, b);
}

template <class T, class U>
[[nodiscard]] InputBlocking<U> inputBlockingApRight(InputBlocking<T> a, InputBlocking<U> b) {
    return detail::joinedBlocking(b.ibValue, a, b);
}
