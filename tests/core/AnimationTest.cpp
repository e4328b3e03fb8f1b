/*
 * Checks the animation combinators as plain functions of time, without a network. Most cases
 * sample an animation that returns its own local time, or a tagged one that also names itself, so
 * an expected value shows which part was sampled and when. Durations and samples are checked
 * separately, because sampling does not stop at the duration. Many comparisons are exact on
 * purpose: they fix the order of the floating-point operations as well as the result.
 */
#include "core/Animation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const float notANumber = std::numeric_limits<float>::quiet_NaN();

// The local time it was sampled at, so tests can see where a sample landed.
Animation<float> clock(float d) {
    return {[](float t) { return t; }, d};
}

// Which animation of a composition was sampled, and at what time.
struct Hit {
    std::string name;
    float at;
};
Animation<Hit> tagged(std::string name, float d) {
    return {[name](float t) { return Hit{name, t}; }, d};
}

// NaN compares unequal to itself, so a plain EXPECT_EQ would fail where NaN is the right answer.
void expectSameFloat(float expected, float actual) {
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(expected, actual);
}

}  // namespace

// The operands are not interchangeable: (NaN, 3) gives 3 but (3, NaN) gives NaN, as when the first
// is taken only if it compares less. The three parallel combinators must follow the same rule as
// minRule.
TEST(Animation, MinRulePicksTheShorterAndTheSecondOnNaN) {
    struct Case {
        float d1, d2, expected;
    };
    const std::vector<Case> cases = {
        {2.0f, infiniteDuration, 2.0f},
        {infiniteDuration, 2.0f, 2.0f},
        {notANumber, 3.0f, 3.0f},
        {3.0f, notANumber, notANumber},
        {1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << " vs " << c.d2);
        expectSameFloat(c.expected, minRule(c.d1, c.d2));
        auto apply = animationFmap([](float) { return [](float x) { return x; }; }, clock(c.d1));
        expectSameFloat(c.expected, animationAp(apply, clock(c.d2)).animationDuration);
        expectSameFloat(c.expected, animationApLeft(clock(c.d1), clock(c.d2)).animationDuration);
        expectSameFloat(c.expected, animationApRight(clock(c.d1), clock(c.d2)).animationDuration);
    }
}

TEST(Animation, ParallelCombinationSamplesBothAtTheSameTime) {
    // At 0.5 the left side supplies 0.5 and the tween is halfway from 10 to 20, hence 0.5 + 15.
    // The duration is the shorter of 2 and 1.
    auto sum = animationAp(animationFmap([](float a) { return [a](float b) { return a + b; }; }, clock(2.0f)),
                           tween(1.0f, 10.0f, 20.0f));
    EXPECT_EQ(sum.animationFunction(0.5f), 0.5f + 15.0f);
    EXPECT_EQ(sum.animationDuration, 1.0f);

    auto kept = animationApLeft(clock(2.0f), tagged("ignored", 1.0f));
    EXPECT_EQ(kept.animationFunction(0.25f), 0.25f);
    auto right = animationApRight(tagged("ignored", 1.0f), clock(2.0f));
    EXPECT_EQ(right.animationFunction(0.25f), 0.25f);
    EXPECT_EQ(right.animationDuration, 1.0f);

    // An endless hold of a function adds no limit of its own, so the other side's 3 s survive.
    auto neutral = animationAp(holdForever(std::function<float(float)>([](float x) { return x * 2.0f; })), clock(3.0f));
    EXPECT_EQ(neutral.animationDuration, 3.0f);
    EXPECT_EQ(neutral.animationFunction(1.5f), 3.0f);
}

TEST(Animation, AndThenSwitchesAtTheSeam) {
    auto both = andThen(tagged("a", 0.5f), tagged("b", 1.0f));
    EXPECT_EQ(both.animationDuration, 1.5f);
    struct Case {
        float t;
        std::string name;
        float at;
    };
    // The seam belongs to the second part: 0.5 is b at local time 0. A time before the start stays
    // with the first part, unshifted.
    const std::vector<Case> cases = {
        {0.0f, "a", 0.0f}, {0.4999f, "a", 0.4999f}, {0.5f, "b", 0.0f}, {1.2f, "b", 1.2f - 0.5f}, {-1.0f, "a", -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Hit h = both.animationFunction(c.t);
        EXPECT_EQ(h.name, c.name);
        EXPECT_EQ(h.at, c.at);
    }
    // NaN is not less than the first duration, so the sample falls through to the second part.
    EXPECT_EQ(both.animationFunction(notANumber).name, "b");

    auto endless = andThen(tagged("a", infiniteDuration), tagged("b", 1.0f));
    EXPECT_EQ(endless.animationDuration, infiniteDuration);
    EXPECT_EQ(endless.animationFunction(1.0e30f).name, "a");
}

TEST(Animation, SequenceSubtractsEachDurationInTurn) {
    const float d1 = 0.85f;
    const float d2 = 2.0f;
    auto seq = sequenceAnimations<Hit>({tagged("a", d1), tagged("b", d2), tagged("c", 1.0f)});
    // The durations add up from the right, ending in the empty animation's 0. The parentheses
    // matter, since another grouping may round differently and break the exact comparison.
    EXPECT_EQ(seq.animationDuration, d1 + (d2 + (1.0f + 0.0f)));
    EXPECT_EQ(seq.animationFunction(0.84f).name, "a");
    EXPECT_EQ(seq.animationFunction(d1).name, "b");
    EXPECT_EQ(seq.animationFunction(d1).at, 0.0f);
    // d1 + d2 rounds so that subtracting d1 again falls just short of d2: the
    // sequence is still in b there, which a summed seam would miss.
    const float summedSeam = d1 + d2;
    ASSERT_LT(summedSeam - d1, d2);
    EXPECT_EQ(seq.animationFunction(summedSeam).name, "b");
    EXPECT_EQ(seq.animationFunction(3.0f).name, "c");
    EXPECT_EQ(seq.animationFunction(3.0f).at, (3.0f - d1) - d2);
}

TEST(Animation, EmptySequencesAndRepeatsLastNoTime) {
    EXPECT_EQ(sequenceAnimations<float>({}).animationDuration, 0.0f);
    EXPECT_EQ(emptyAnimation<float>().animationDuration, 0.0f);
    EXPECT_EQ(repeatTimes(0, clock(0.5f)).animationDuration, 0.0f);
    // A negative count behaves like zero and gives an empty animation.
    EXPECT_EQ(repeatTimes(-3, clock(0.5f)).animationDuration, 0.0f);

    auto thrice = repeatTimes(3, clock(0.5f));
    EXPECT_EQ(thrice.animationDuration, 1.5f);
    // 1.2 passes two copies of 0.5 s and lands 0.2 into the third; the subtractions round, so the
    // check allows a tolerance.
    EXPECT_NEAR(thrice.animationFunction(1.2f), 0.2f, 1e-6f);
}

TEST(Animation, TweenExtrapolatesWithoutClamping) {
    auto t = tween(1.0f, 0.0f, 10.0f);
    struct Case {
        float t, expected;
    };
    // Times outside the duration continue the same line, so 1.5 gives 15. Code that must stop at
    // the end value has to check the duration itself, as sampleOr does.
    for (const Case& c : std::vector<Case>{{-0.5f, -5.0f}, {0.0f, 0.0f}, {1.0f, 10.0f}, {1.5f, 15.0f}}) {
        EXPECT_EQ(t.animationFunction(c.t), c.expected) << c.t;
    }
    EXPECT_EQ(t.animationDuration, 1.0f);

    auto walk = tween(0.25f, FV{4.0f, 7.0f}, FV{5.0f, 9.0f});
    EXPECT_EQ(walk.animationFunction(0.125f), (FV{4.5f, 8.0f}));
    EXPECT_EQ(walk.animationFunction(0.25f), (FV{5.0f, 9.0f}));
}

TEST(Animation, EasingReshapesTimeInsideTheDuration) {
    // At 0.375 of 0.75 s the fraction is 0.5. Easing in squares it to 0.25 and samples at 0.25 *
    // 0.75 = 0.1875; easing out takes its root and samples at about 0.5303.
    auto in = easeIn(clock(0.75f));
    auto out = easeOut(clock(0.75f));
    EXPECT_EQ(in.animationDuration, 0.75f);
    EXPECT_EQ(out.animationDuration, 0.75f);
    // Exactly (t / d)^2 / (1 / d) and sqrt(t / d) / (1 / d), in that order.
    EXPECT_EQ(in.animationFunction(0.375f), 0.1875f);
    EXPECT_EQ(out.animationFunction(0.375f), std::sqrt(0.375f / 0.75f) / (1.0f / 0.75f));
    EXPECT_NEAR(out.animationFunction(0.375f), 0.5303f, 1e-4f);
    // A time before the start puts a negative number under the square root.
    EXPECT_TRUE(std::isnan(out.animationFunction(-0.1f)));

    // With an infinite duration both t / d and 1 / d are 0, and the plain formula would divide 0
    // by 0. The expected result is a sample at local time 0 instead of NaN.
    auto endlessIn = easeIn(clock(infiniteDuration));
    auto endlessOut = easeOut(clock(infiniteDuration));
    for (float t : {0.0f, 3.0f, 1000.0f}) {
        EXPECT_EQ(endlessIn.animationFunction(t), 0.0f) << t;
        EXPECT_EQ(endlessOut.animationFunction(t), 0.0f) << t;
    }
}

TEST(Animation, StretchToScalesFiniteAndKeepsEndlessSamples) {
    auto stretched = stretchTo(3.0f, clock(1.5f));
    EXPECT_EQ(stretched.animationDuration, 3.0f);
    // The sample time scales by 1.5 / 3, so 2.0 reads the original at 1.0.
    EXPECT_EQ(stretched.animationFunction(2.0f), 1.0f);

    // No finite factor maps an endless animation onto 3 s, so the sample times pass through and
    // only the duration changes.
    auto endless = stretchTo(3.0f, clock(infiniteDuration));
    EXPECT_EQ(endless.animationDuration, 3.0f);
    EXPECT_EQ(endless.animationFunction(7.0f), 7.0f);
}

// Samples and durations must move together: slowing by 2 doubles the duration and halves the
// sample time, speeding up does the reverse, and dropping 0.5 s starts the samples at 0.5 and
// shortens the rest to 1.5.
TEST(Animation, TimeShiftsMoveTheSamples) {
    auto reversed = reverseAnimation(clock(2.0f));
    EXPECT_EQ(reversed.animationFunction(0.0f), 2.0f);
    EXPECT_EQ(reversed.animationFunction(2.0f), 0.0f);

    auto dropped = dropTime(0.5f, clock(2.0f));
    EXPECT_EQ(dropped.animationDuration, 1.5f);
    EXPECT_EQ(dropped.animationFunction(0.0f), 0.5f);

    auto slow = slowDown(2.0f, clock(1.0f));
    EXPECT_EQ(slow.animationDuration, 2.0f);
    EXPECT_EQ(slow.animationFunction(1.0f), 0.5f);

    auto fast = speedUp(2.0f, clock(1.0f));
    EXPECT_EQ(fast.animationDuration, 0.5f);
    EXPECT_EQ(fast.animationFunction(0.25f), 0.5f);
}

TEST(Animation, FloatModIsFloored) {
    struct Case {
        float x, y, expected;
    };
    // The result takes the sign of the divisor: -2.5 mod 1 is -2.5 + 3 = 0.5, while 2.5 mod -1 is
    // -0.5. In the last row the quotient, 1e60, is beyond single precision, and the expected
    // answer is NaN.
    const std::vector<Case> cases = {
        {-0.1f, 0.5f, -0.1f + 0.5f},
        {1.2f, 0.5f, 1.2f - 2.0f * 0.5f},
        {-1.0f, 0.5f, 0.0f},
        {0.0f, 0.5f, 0.0f},
        {-2.5f, 1.0f, 0.5f},
        {2.5f, -1.0f, -0.5f},
        {1.0f, 0.0f, notANumber},
        {infiniteDuration, 1.0f, notANumber},
        {1.0e30f, 1.0e-30f, notANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " mod " << c.y);
        expectSameFloat(c.expected, floatMod(c.x, c.y));
    }
}

TEST(Animation, LoopForeverWrapsNegativeTimesToo) {
    auto loop = loopForever(clock(0.5f));
    EXPECT_EQ(loop.animationDuration, infiniteDuration);
    EXPECT_NEAR(loop.animationFunction(1.2f), 0.2f, 1e-6f);
    EXPECT_NEAR(loop.animationFunction(-0.1f), 0.4f, 1e-6f);

    // An endless animation has no turn to wrap into. Taking the time modulo infinity would
    // multiply 0 by infinity and give NaN, so the time must pass through unchanged.
    auto endless = loopForever(clock(infiniteDuration));
    EXPECT_EQ(endless.animationDuration, infiniteDuration);
    EXPECT_EQ(endless.animationFunction(-7.0f), -7.0f);
}

TEST(Animation, BlinksAlternateAndRoundAtExactTenths) {
    // Both have a period of 0.2 s. The second runs half a period ahead, so at 0.1 it samples the
    // start of a visible half. The player's blink and the stage's flicker are made with
    // blinkOffFirst.
    auto on = blink(0.1f, 0.1f);
    auto off = blinkOffFirst(0.1f);
    EXPECT_EQ(on.animationDuration, infiniteDuration);
    EXPECT_EQ(off.animationDuration, infiniteDuration);
    struct Case {
        float t;
        bool blinkOn, offFirst;
    };
    const std::vector<Case> cases = {
        {0.0f, true, false},
        {0.05f, true, false},
        {0.1f, false, true},
        {0.15f, false, true},
        {0.2f, true, false},
        {0.25f, true, false},
        {0.35f, false, true},
        // [0.4, 0.5) is an off tenth, but 0.4 + 0.1 rounds to a remainder just
        // below 0.1: visible.
        {0.4f, true, true},
        {0.45f, true, false},
        {10.05f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(on.animationFunction(c.t), c.blinkOn);
        EXPECT_EQ(off.animationFunction(c.t), c.offFirst);
    }
}

TEST(Animation, RunningEndsAtTheDuration) {
    auto a = clock(2.0f);
    struct Case {
        float t;
        bool running;
    };
    // The end is exclusive: at exactly 2.0 the animation is over and sampleOr gives its default. A
    // NaN time or duration counts as not running.
    for (const Case& c :
         std::vector<Case>{{0.0f, true}, {1.999f, true}, {2.0f, false}, {3.0f, false}, {notANumber, false}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(isRunning(a, c.t), c.running);
        EXPECT_EQ(sampleOr(-1.0f, a, c.t), c.running ? c.t : -1.0f);
    }
    EXPECT_FALSE(isRunning(clock(notANumber), 0.0f));
    EXPECT_EQ(sampleOr(-1.0f, clock(notANumber), 0.0f), -1.0f);
}

TEST(Animation, SampleFramesCountsWholeSeconds) {
    struct Case {
        float d;
        std::size_t frames;
    };
    // Frames are taken at 0, 1, 2 and so on while time remains, so 2.5 s give three. Either
    // infinity gives 15 frames, although a finite negative duration gives none.
    const std::vector<Case> cases = {
        {2.5f, 3}, {2.0f, 2}, {0.0f, 0}, {-1.0f, 0}, {infiniteDuration, 15}, {-infiniteDuration, 15}, {notANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        std::vector<float> frames = sampleFrames(clock(c.d));
        ASSERT_EQ(frames.size(), c.frames);
        for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], static_cast<float>(k));
    }
    // Too long to count down in single precision: stops instead of hanging.
    EXPECT_LE(sampleFrames(clock(1.0e30f)).size(), 1u);
}

TEST(Animation, HoldsAndReplacementsKeepTheirValue) {
    // The value holds at 5.0 too, past the 2 s duration, since a hold ignores the time.
    EXPECT_EQ(holdFor(2.0f, 7).animationFunction(5.0f), 7);
    EXPECT_EQ(holdFor(2.0f, 7).animationDuration, 2.0f);
    EXPECT_EQ(holdForever(7).animationDuration, infiniteDuration);
    EXPECT_EQ(setDuration(4.0f, clock(1.0f)).animationDuration, 4.0f);
    auto replaced = animationReplace(std::string("x"), clock(1.5f));
    EXPECT_EQ(replaced.animationFunction(0.3f), "x");
    EXPECT_EQ(replaced.animationDuration, 1.5f);
    auto mapped = animationFmap([](float t) { return t * 2.0f; }, clock(1.5f));
    EXPECT_EQ(mapped.animationFunction(0.5f), 1.0f);
    EXPECT_EQ(mapped.animationDuration, 1.5f);
}
