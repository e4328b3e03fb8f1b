/*
 * Checks how blocking schedules and the animations that carry them combine, first as plain values
 * and then in a running network. The Blocker fixture drives one inputBlocking with simulated steps
 * of 1/60 s and records the steps at which it unblocks. Its own copy of the elapsed time follows
 * the network's arithmetic, so values can be compared exactly even where rounding matters. The
 * later tests rely on two facts: an animation shows its final frame as soon as its time is up,
 * while the unblocked event waits for the first step that begins at or after that time.
 */
#include "core/InputBlocking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = infiniteDuration;
// A 0.25 s walk is 15 of these steps, but the summed single-precision time can fall just short of
// it, which is why some tests accept two neighbouring counts.
const float stepLength = 1.0f / 60.0f;

Animation<float> clock(float d) {
    return {[](float t) { return t; }, d};
}

// A 0.25 s walk whose frame is its local time, blocking while it runs.
InputBlockingAnimation<float> walk() { return blocking(clock(0.25f)); }

}  // namespace

// ---- schedules ----

TEST(InputBlocking, ScheduleBlockedAtPassesSegmentsInTurn) {
    struct Case {
        Schedule s;
        float t;
        bool blocked;
    };
    // Each segment is a flag and a length. A lookup passes whole segments, taking their lengths
    // off the time, until the remaining time lies inside one: in card, 1.5 passes two segments of
    // 0.75 and lands at the start of the third, which is free.
    const Schedule quarter{{true, 0.25f}};
    const Schedule card{{true, 0.75f}, {true, 0.75f}, {false, 2.0f}, {false, inf}};
    const std::vector<Case> cases = {
        {{}, 0.0f, false},
        {{}, -1.0f, false},
        {quarter, 0.0f, true},
        {quarter, 0.2499f, true},
        {quarter, 0.25f, false},
        {quarter, -0.01f, false},
        {quarter, notANumber, false},
        {card, 0.0f, true},
        {card, 1.4999f, true},
        {card, 1.5f, false},
        {card, 100.0f, false},
        // A zero-length segment never decides.
        {{{true, 1.0f}, {false, 0.0f}}, 0.999f, true},
        {{{true, 1.0f}, {false, 0.0f}}, 1.0f, false},
        {{{false, 0.0f}, {true, 1.0f}}, 0.0f, true},
        {{{true, inf}}, 0.0f, true},
        {{{true, inf}}, 1.0e30f, true},
        {{{true, inf}}, inf, false},
        {{{true, notANumber}, {true, 1.0f}}, 0.5f, false},
    };
    // Times before the start, at infinity or NaN lie in no segment and count as not blocked. A NaN
    // length likewise ends the search, since nothing compares less than it or than the time left
    // after subtracting it.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " at " << cases[i].t);
        EXPECT_EQ(scheduleBlockedAt(cases[i].s, cases[i].t), cases[i].blocked);
    }
}

TEST(InputBlocking, MergeSchedulesCutsTheLongerSegment) {
    struct Case {
        Schedule s1, s2, merged;
    };
    const Schedule s{{true, 0.5f}, {false, 1.0f}};
    // Each overlap blocks if either side does and lasts as long as the shorter segment; the rest
    // of the longer one is carried on. In the second case 0.5 is cut from the first segment,
    // leaving 0.5 to pair with the 2.0, then 1.0, then a tail of 0.5.
    const std::vector<Case> cases = {
        {{{true, 0.75f}}, {{false, 2.0f}, {false, inf}}, {{true, 0.75f}, {false, 1.25f}, {false, inf}}},
        {{{true, 1.0f}, {false, 1.0f}},
         {{false, 0.5f}, {true, 2.0f}},
         {{true, 0.5f}, {true, 0.5f}, {true, 1.0f}, {true, 0.5f}}},
        {s, {}, s},
        {{}, s, s},
        {{}, {}, {}},
        {{{true, 0.75f}}, {{false, 0.75f}}, {{true, 0.75f}}},
        {{{true, 0.75f}, {true, 0.75f}, {false, 2.0f}},
         {{false, inf}},
         {{true, 0.75f}, {true, 0.75f}, {false, 2.0f}, {false, inf}}},
        {{{true, inf}}, {{false, inf}}, {{true, inf}}},
    };
    // Neighbouring segments with the same flag stay separate, and two segments of equal length
    // leave no remainder, not even two infinite ones. The empty schedule changes nothing on either
    // side.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(mergeSchedules(cases[i].s1, cases[i].s2), cases[i].merged);
    }
}

// ---- blocking animations ----

TEST(InputBlocking, ParallelCombinationLastsTheShorterAndBlocksTheLonger) {
    // The values stop with the shorter part, at 0.75 s, but the schedule covers the longer part's
    // 2 s: 0.75 blocked, then the remaining 1.25 free. A schedule may therefore outlast its
    // animation.
    auto slow = nonBlocking(animationFmap(
        [](float a) { return std::function<float(float)>([a](float b) { return a + b; }); }, clock(2.0f)));
    auto both = parallelBlockingAnimations(slow, blocking(tween(0.75f, 10.0f, 10.75f)));
    EXPECT_EQ(ibaDuration(both), 0.75f);
    EXPECT_EQ(both.ibaSchedule, (Schedule{{true, 0.75f}, {false, 1.25f}}));
    EXPECT_TRUE(isBlockingAt(both, 0.7f));
    EXPECT_FALSE(isBlockingAt(both, 0.75f));
    EXPECT_EQ(both.ibaAnimation.animationFunction(0.5f), 0.5f + 10.5f);

    auto held = parallelBlockingAnimations(
        blockingAnimationHoldForever(std::function<float(float)>([](float x) { return -x; })), walk());
    EXPECT_EQ(ibaDuration(held), 0.25f);
    // Cutting 0.25 off an infinite segment leaves it infinite.
    EXPECT_EQ(held.ibaSchedule, (Schedule{{true, 0.25f}, {false, inf}}));

    auto left = blockingAnimationApLeft(nonBlocking(clock(2.0f)), walk());
    EXPECT_EQ(ibaDuration(left), 0.25f);
    // The combined duration is 0.25, yet a direct sample at 1.0 still reads the left animation
    // there, because the sample functions do not clamp.
    EXPECT_EQ(left.ibaAnimation.animationFunction(1.0f), 1.0f);
    auto right = blockingAnimationApRight(nonBlocking(holdFor(2.0f, 5.0f)), walk());
    EXPECT_EQ(right.ibaAnimation.animationFunction(0.1f), 0.1f);
    EXPECT_EQ(right.ibaSchedule, (Schedule{{true, 0.25f}, {false, 1.75f}}));
}

TEST(InputBlocking, AppendingChainsAnimationsAndSchedules) {
    auto both = appendBlockingAnimations(blocking(clock(0.5f)), nonBlocking(tween(1.0f, 10.0f, 11.0f)));
    EXPECT_EQ(ibaDuration(both), 1.5f);
    EXPECT_EQ(both.ibaSchedule, (Schedule{{true, 0.5f}, {false, 1.0f}}));
    // 0.5 is already the second part at its local time 0, hence the tween's start value. The final
    // frame is taken at 1.5, which is the tween at 1.0.
    EXPECT_EQ(both.ibaAnimation.animationFunction(0.5f), 10.0f);
    EXPECT_EQ(finalFrame(both), 11.0f);

    auto none = concatBlockingAnimations<float>({});
    EXPECT_EQ(ibaDuration(none), 0.0f);
    EXPECT_TRUE(none.ibaSchedule.empty());
    auto three = concatBlockingAnimations<float>({walk(), nonBlocking(clock(1.0f)), walk()});
    // The same right-to-left sum as for plain sequences, written out because the comparison is
    // exact.
    EXPECT_EQ(ibaDuration(three), 0.25f + (1.0f + (0.25f + 0.0f)));
    EXPECT_EQ(three.ibaSchedule, (Schedule{{true, 0.25f}, {false, 1.0f}, {true, 0.25f}}));

    auto twice = repeatTimes(2, walk());
    EXPECT_EQ(ibaDuration(twice), 0.5f);
    // Two blocking segments in a row are not joined, but a lookup gives the same answers as for
    // one segment of 0.5.
    EXPECT_EQ(twice.ibaSchedule, (Schedule{{true, 0.25f}, {true, 0.25f}}));
    EXPECT_EQ(ibaDuration(repeatTimes(0, walk())), 0.0f);
}

TEST(InputBlocking, MappingsKeepTheSchedule) {
    auto doubled = blockingAnimationFmap([](float t) { return t * 2.0f; }, walk());
    EXPECT_EQ(doubled.ibaAnimation.animationFunction(0.125f), 0.25f);
    EXPECT_EQ(doubled.ibaSchedule, walk().ibaSchedule);
    auto replaced = blockingAnimationReplace(7, walk());
    EXPECT_EQ(replaced.ibaAnimation.animationFunction(0.1f), 7);
    EXPECT_EQ(ibaDuration(replaced), 0.25f);
    EXPECT_EQ(replaced.ibaSchedule, walk().ibaSchedule);
    EXPECT_EQ(blockingFor(false, clock(3.0f)).ibaSchedule, (Schedule{{false, 3.0f}}));
    // At 0.25 the walk is over and the default is returned rather than the final frame; a NaN time
    // gives the default too.
    EXPECT_EQ(animatedValueOr(-1.0f, walk(), 0.1f), 0.1f);
    EXPECT_EQ(animatedValueOr(-1.0f, walk(), 0.25f), -1.0f);
    EXPECT_EQ(animatedValueOr(-1.0f, walk(), notANumber), -1.0f);
}

// Counts the samples taken at or after the duration: the blocker takes those
// only for the final frame.
struct CountedAnimation {
    // Held through a shared pointer so that copies of the sample function count into one number,
    // also when the animation has been copied into a network.
    std::shared_ptr<int> lateSamples = std::make_shared<int>(0);
    InputBlockingAnimation<float> animation() const {
        // The function captures this pointer, not the struct, so the animation may outlive the
        // CountedAnimation that made it.
        auto counter = lateSamples;
        return blocking(Animation<float>{[counter](float t) {
                                             if (t >= 0.25f) ++*counter;
                                             return t;
                                         },
                                         0.25f});
    }
};

// Computing the final frame is left until it is first asked for, and the result is shared by
// copies of the animation: building and copying take no late sample, and three reads through two
// copies take one.
TEST(InputBlocking, FinalFrameIsComputedOnceAcrossCopies) {
    CountedAnimation counted;
    auto a = counted.animation();
    auto copy = a;
    EXPECT_EQ(*counted.lateSamples, 0);
    EXPECT_EQ(finalFrame(a), 0.25f);
    EXPECT_EQ(finalFrame(copy), 0.25f);
    EXPECT_EQ(finalFrame(a), 0.25f);
    EXPECT_EQ(*counted.lateSamples, 1);
}

// Copies share their final frame, but a copy whose animation is then altered must not read the
// shared one or write its own into it. The cases alter the whole animation, its function alone and
// its duration alone.
TEST(InputBlocking, ACopyGivenAnotherAnimationKeepsItsOwnFinalFrame) {
    struct Case {
        const char* name;
        std::function<void(InputBlockingAnimation<float>&)> change;
        float copysFinalFrame;
    };
    // The last two expected values come from the original at 0.25 s: the new function gives 4 *
    // 0.25 = 1, and the original function read at the new duration gives 0.5.
    const std::vector<Case> cases = {
        {"a plain animation", [](auto& c) { c.ibaAnimation = holdFor(1.0f, 7.0f); }, 7.0f},
        {"another blocking animation's",
         [](auto& c) { c.ibaAnimation = nonBlocking(holdFor(2.0f, 8.0f)).ibaAnimation; }, 8.0f},
        {"a sample function", [](auto& c) { c.ibaAnimation.animationFunction = [](float t) { return 4.0f * t; }; },
         1.0f},
        {"a duration", [](auto& c) { c.ibaAnimation.animationDuration = 0.5f; }, 0.5f},
    };
    // Which of the two shows its final frame first, or whether the original
    // showed it before it was copied.
    enum class First { Original, Copy, OriginalBeforeCopying };
    for (const Case& c : cases) {
        // The order of the reads matters. A frame computed by either one first could leak into the
        // other, and one computed before copying is already there when the copy is made.
        for (First first : {First::Original, First::Copy, First::OriginalBeforeCopying}) {
            CountedAnimation counted;
            const InputBlockingAnimation<float> original = counted.animation();
            if (first == First::OriginalBeforeCopying) {
                EXPECT_EQ(finalFrame(original), 0.25f) << c.name;
            }
            InputBlockingAnimation<float> copy = original;
            c.change(copy);
            if (first == First::Copy) {
                EXPECT_EQ(finalFrame(copy), c.copysFinalFrame) << c.name;
            }
            // The original is read on both sides of the copy's read, which would expose a copy
            // that replaces the shared frame.
            EXPECT_EQ(finalFrame(original), 0.25f) << c.name;
            EXPECT_EQ(finalFrame(copy), c.copysFinalFrame) << c.name;
            EXPECT_EQ(finalFrame(original), 0.25f) << c.name;
            EXPECT_EQ(ibaDuration(original), 0.25f) << c.name;
        }
    }
    // The original keeps computing its frame only once however often the
    // copy, now another animation, is read in between.
    CountedAnimation counted;
    const InputBlockingAnimation<float> original = counted.animation();
    InputBlockingAnimation<float> copy = original;
    copy.ibaAnimation = holdFor(1.0f, 7.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(finalFrame(copy), 7.0f);
        EXPECT_EQ(finalFrame(original), 0.25f);
    }
    EXPECT_EQ(*counted.lateSamples, 1);
}

// ---- running blockers ----

namespace {

// A network with the play loop's step event and elapsed time, one blocker of
// floats with default -1, and a source standing in for window input that
// delivers up to two animations in one firing. Optionally the blocker also
// plays `onUnblocked` at each of its own unblocked occurrences.
class Blocker {
public:
    // The build runs in the initializer list and describe uses the other members, so blocker_ has
    // to stay the last member declared: members are initialized in declaration order, not in the
    // order of this list.
    explicit Blocker(std::optional<InputBlockingAnimation<float>> onUnblocked = std::nullopt)
        : blocker_(net_.build([&] { return describe(std::move(onUnblocked)); })) {
        net_.start();
    }

    // One simulation step; returns whether the blocker unblocked in it.
    bool step() {
        // Counted before the firing, so that the output action records the number of the step now
        // running, starting from 1.
        ++steps_;
        const std::size_t before = unblockedAt_.size();
        tick_.fire(stepLength);
        // Advanced after the firing with the same addition as the network's accumulator, so that
        // both hold the same rounded value between steps.
        elapsed_ = stepLength + elapsed_;
        return unblockedAt_.size() > before;
    }
    void steps(std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i) step();
    }
    // The whole batch goes into a single firing; animations played in separate calls would arrive
    // in separate firings.
    void play(std::vector<InputBlockingAnimation<float>> as) { input_.fire(as); }

    float value() const { return currentValue(blocker_.ibValue); }
    bool blocked() const { return currentValue(blocker_.ibBlocked); }
    float elapsed() const { return elapsed_; }
    std::int64_t stepCount() const { return steps_; }
    // The step numbers (from 1) at which ibUnblocked occurred.
    const std::vector<std::int64_t>& unblockedAt() const { return unblockedAt_; }

private:
    InputBlocking<float> describe(std::optional<InputBlockingAnimation<float>> onUnblocked) {
        Event<float> ticks = tick_.event();
        Event<Unit> step = mapEvent([](const float&) { return Unit{}; }, ticks);
        // The blocker reads this time as it stood before the current firing. A step therefore
        // decides about unblocking on the time at which it begins, not the time it leads to.
        Behaviour<float> elapsed = accumulateValues(
            0.0f, mapEvent([](const float& d) { return std::function<float(float)>([d](float t) { return d + t; }); },
                           ticks));
        using Batch = std::vector<InputBlockingAnimation<float>>;
        Event<Batch> batches = input_.event();
        // Picks the i-th animation of a batch and drops the occurrence when the batch is shorter.
        // Merging the picks for 0 and 1 gives two occurrences in one firing; a third animation in
        // a batch would be ignored.
        auto nth = [&](std::size_t i) {
            return keepPresent(mapEvent(
                [i](const Batch& b) {
                    return i < b.size() ? std::optional<InputBlockingAnimation<float>>(b[i]) : std::nullopt;
                },
                batches));
        };
        Event<InputBlockingAnimation<float>> animations = mergeEvents(nth(0), nth(1));
        // The blocker's input may depend on its own unblocked event, which does not exist yet at
        // this point. The loop stands for it until define ties the two together below.
        EventLoop<Unit> unblocked;
        if (onUnblocked) {
            animations =
                mergeEvents(animations, mapEvent([a = *onUnblocked](const Unit&) { return a; }, unblocked.event()));
        }
        InputBlocking<float> b = inputBlocking(step, elapsed, -1.0f, animations);
        unblocked.define(b.ibUnblocked);
        outputAction<Unit>(b.ibUnblocked, [this](const Unit&) { unblockedAt_.push_back(steps_); });
        return b;
    }

    EventSource<float> tick_;
    EventSource<std::vector<InputBlockingAnimation<float>>> input_;
    Network net_;
    std::int64_t steps_ = 0;
    float elapsed_ = 0.0f;
    std::vector<std::int64_t> unblockedAt_;
    InputBlocking<float> blocker_;
};

}  // namespace

TEST(InputBlocking, ShowsTheDefaultBeforeAnyAnimation) {
    Blocker b;
    EXPECT_EQ(b.value(), -1.0f);
    EXPECT_FALSE(b.blocked());
    // 100 steps without an animation must not count as unblocking: nothing was blocked before.
    b.steps(100);
    EXPECT_EQ(b.value(), -1.0f);
    EXPECT_FALSE(b.blocked());
    EXPECT_TRUE(b.unblockedAt().empty());
}

TEST(InputBlocking, UnblocksAtTheFirstStepThatBeginsPastTheSchedule) {
    // The start time changes how the summed time rounds. After 10000 steps it is about 167 s,
    // where neighbouring float values lie roughly 0.000015 apart.
    for (std::int64_t stepsBefore : {0, 1, 7, 59, 600, 10000}) {
        SCOPED_TRACE(stepsBefore);
        Blocker b;
        b.steps(stepsBefore);
        const float start = b.elapsed();
        b.play({walk()});
        EXPECT_EQ(b.value(), 0.0f);
        EXPECT_TRUE(b.blocked());
        std::int64_t n = 0;
        bool unblocked = false;
        while (!unblocked && n < 40) {
            // Taken before the step, because the time at which a step begins decides whether it
            // unblocks. The value checked below goes by the time after the step, so the final
            // frame can show one step before the unblocking.
            const float localBefore = b.elapsed() - start;
            unblocked = b.step();
            ++n;
            EXPECT_EQ(unblocked, localBefore >= 0.25f) << "step " << n;
            const float local = b.elapsed() - start;
            EXPECT_EQ(b.value(), local < 0.25f ? local : 0.25f) << "step " << n;
        }
        // Step n begins at local time (n - 1) / 60, so the 16th is the first to begin at 0.25. If
        // the sum falls just short there, it is the 17th.
        EXPECT_TRUE(n == 16 || n == 17) << n;
        EXPECT_FALSE(b.blocked());
        EXPECT_EQ(b.value(), 0.25f);
        b.steps(30);
        EXPECT_EQ(b.unblockedAt().size(), 1u);
    }
}

TEST(InputBlocking, AnAnimationStartedOnUnblockingStartsOneStepIn) {
    Blocker b(walk());
    b.steps(3);
    b.play({walk()});
    b.steps(200);
    const std::vector<std::int64_t>& at = b.unblockedAt();
    ASSERT_GE(at.size(), 10u);
    // The first walk starts between two steps, after three of them, and so needs the usual 16 or
    // 17.
    const std::int64_t first = at[0] - 3;
    EXPECT_TRUE(first == 16 || first == 17) << first;
    for (std::size_t i = 1; i < at.size(); ++i) {
        // A walk started by the unblocking begins at the time before that step, and the same step
        // then moves the clock on. The next step thus begins 1/60 s into the walk, and the 15th
        // begins at 0.25, one fewer than for a walk started between steps.
        const std::int64_t gap = at[i] - at[i - 1];
        EXPECT_TRUE(gap == 15 || gap == 16) << "gap " << i << ": " << gap;
    }
    EXPECT_EQ(at[1] - at[0], 15);
}

TEST(InputBlocking, OfTwoAnimationsInOneFiringTheLaterPlays) {
    Blocker b;
    b.steps(5);
    b.play({walk(), blocking(tween(1.0f, 100.0f, 101.0f))});
    EXPECT_EQ(b.value(), 100.0f);
    // 20 steps are a third of a second, enough for the 0.25 s walk to have unblocked. Still being
    // blocked without an occurrence shows that the walk was replaced and left nothing behind.
    b.steps(20);
    EXPECT_TRUE(b.blocked());
    EXPECT_TRUE(b.unblockedAt().empty());
    b.steps(50);
    EXPECT_FALSE(b.blocked());
    EXPECT_EQ(b.value(), 101.0f);
    EXPECT_EQ(b.unblockedAt().size(), 1u);
}

TEST(InputBlocking, AZeroLengthFreeAnimationUnblocksOnlyABlockAStepSaw) {
    // It lasts no time and does not block, so its final frame, 42, shows at once and the block of
    // the walk it replaces ends with it.
    const auto instant = InputBlockingAnimation<float>{holdFor(0.0f, 42.0f), Schedule{{false, 0.0f}}};
    struct Case {
        bool stepSawTheBlock;
        std::size_t unblockings;
    };
    // The unblocked event comes from a step that finds the input free after an earlier step found
    // it blocked. A block that starts and is replaced between two steps is seen by neither, so it
    // gives no occurrence.
    for (const Case& c : std::vector<Case>{{true, 1}, {false, 0}}) {
        SCOPED_TRACE(c.stepSawTheBlock);
        Blocker b;
        b.steps(2);
        b.play({walk()});
        if (c.stepSawTheBlock) b.step();
        b.play({instant});
        EXPECT_EQ(b.value(), 42.0f);
        EXPECT_FALSE(b.blocked());
        EXPECT_EQ(b.step(), c.stepSawTheBlock);
        b.steps(30);
        EXPECT_EQ(b.value(), 42.0f);
        EXPECT_EQ(b.unblockedAt().size(), c.unblockings);
    }
}

TEST(InputBlocking, AnEndlessBlockNeverUnblocks) {
    Blocker b;
    b.play({InputBlockingAnimation<float>{holdForever(5.0f), Schedule{{true, inf}}}});
    // 2000 steps are over 33 s. Only another animation can end this block, and the walk played
    // next unblocks within its own 16 or 17 steps.
    b.steps(2000);
    EXPECT_TRUE(b.blocked());
    EXPECT_EQ(b.value(), 5.0f);
    EXPECT_TRUE(b.unblockedAt().empty());
    b.play({walk()});
    b.steps(20);
    EXPECT_EQ(b.unblockedAt().size(), 1u);
}

TEST(InputBlocking, TheFinalFrameIsComputedOnlyOnceWhenFirstShown) {
    CountedAnimation counted;
    Blocker b;
    b.play({counted.animation()});
    b.steps(10);
    // After 10 steps the walk is at about 0.17 s, so the blocker must not have asked for the final
    // frame ahead of time.
    EXPECT_EQ(*counted.lateSamples, 0);
    b.steps(200);
    EXPECT_EQ(b.value(), 0.25f);
    EXPECT_EQ(*counted.lateSamples, 1);
}

TEST(InputBlocking, ACombinationDropsUnblockingWhileEitherBlocks) {
    EventSource<float> tick;
    EventSource<InputBlockingAnimation<float>> playA;
    EventSource<InputBlockingAnimation<float>> playB;
    Network net;
    std::vector<int> unblocked(3, 0);  // a, b, the combination
    InputBlocking<float> both = net.build([&] {
        Event<float> ticks = tick.event();
        Event<Unit> step = mapEvent([](const float&) { return Unit{}; }, ticks);
        Behaviour<float> elapsed = accumulateValues(
            0.0f, mapEvent([](const float& d) { return std::function<float(float)>([d](float t) { return d + t; }); },
                           ticks));
        InputBlocking<float> a = inputBlocking(step, elapsed, 1.0f, playA.event());
        InputBlocking<float> b = inputBlocking(step, elapsed, 2.0f, playB.event());
        // Turns the first blocker's value into a function that adds it to the second's, so the
        // combination starts at the sum of the defaults, 1 + 2.
        auto plus = inputBlockingFmap(
            [](const float& x) { return std::function<float(float)>([x](float y) { return x + y; }); }, a);
        InputBlocking<float> c = inputBlockingAp(plus, b);
        outputAction<Unit>(a.ibUnblocked, [&](const Unit&) { ++unblocked[0]; });
        outputAction<Unit>(b.ibUnblocked, [&](const Unit&) { ++unblocked[1]; });
        outputAction<Unit>(c.ibUnblocked, [&](const Unit&) { ++unblocked[2]; });
        return c;
    });
    net.start();
    EXPECT_EQ(currentValue(both.ibValue), 3.0f);
    playA.fire(walk());
    playB.fire(blocking(holdFor(1.0f, 20.0f)));
    EXPECT_TRUE(currentValue(both.ibBlocked));
    // Half a second: a's 0.25 s block has ended but b's 1 s block has not. The occurrence from a
    // must not pass through the combination, or input would seem free while b still holds it.
    for (int i = 0; i < 30; ++i) tick.fire(stepLength);
    EXPECT_EQ(unblocked, (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(currentValue(both.ibBlocked));
    EXPECT_EQ(currentValue(both.ibValue), 0.25f + 20.0f);
    // At 1.5 s in all, b has unblocked as well, and with nothing left blocking its occurrence
    // passes through once.
    for (int i = 0; i < 60; ++i) tick.fire(stepLength);
    EXPECT_EQ(unblocked, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(currentValue(both.ibBlocked));
}

TEST(InputBlocking, ConstantAndReplacedBlockersKeepTheirValues) {
    Network net;
    // build hands back one result, so the two combinations leave it as a pair.
    auto pair = net.build([&] {
        InputBlocking<float> k = constantInputBlocking(4.0f);
        InputBlocking<int> r = inputBlockingReplace(9, k);
        return std::make_pair(inputBlockingApLeft(k, r), inputBlockingApRight(k, r));
    });
    net.start();
    // Each side keeps its own value, 4 from the left and 9 from the right. Neither input blocks,
    // so the combinations do not either.
    EXPECT_EQ(currentValue(pair.first.ibValue), 4.0f);
    EXPECT_EQ(currentValue(pair.second.ibValue), 9);
    EXPECT_FALSE(currentValue(pair.first.ibBlocked));
    EXPECT_FALSE(currentValue(pair.second.ibBlocked));
}
