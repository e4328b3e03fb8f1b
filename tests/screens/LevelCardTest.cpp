/*
 * Checks the scene that plays when the level changes: a white veil over the window, and above it a
 * card of two texts that swings in, rests and swings out. The tests call the animation function at
 * chosen times and take apart the picture tree it returns. Such a frame is a list with the veil at
 * index 0 and the card layer at index 1, and the tests rely on that order. Both directions share
 * the veil's timing, while the card's motion runs backwards when lowering.
 */
#include "screens/LevelCard.hpp"

#include <gtest/gtest.h>

#include "core/Levels.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float tolerance = 1e-4f;

Picture cardText(const std::string& s, float k, float dy) {
    return translated(-125.0f, dy, scaled(k, k, coloured(black, text(s))));
}

// The reference leads into `p`, so it must not outlive `p`. A picture that is not a list makes
// std::get throw, which fails the test.
const std::vector<Picture>& elements(const Picture& p) {
    const auto& [list] = std::get<Pictures>(p.node());
    return list;
}

// The alpha of a veil: a colour around the window's polygon.
float veilAlpha(const Picture& p) {
    const auto& [colour, inner] = std::get<Coloured>(p.node());
    EXPECT_TRUE(std::holds_alternative<Polygon>(inner.node()));
    return colour.a;
}

struct Pose {
    float scale;
    float angle;
};

// The pose of `card` inside a frame of the card layer: the card itself is at
// rest; otherwise it must be the swing's nesting around the card.
Pose poseOf(const Picture& frame, const Picture& card) {
    // The card is itself a list, so std::get<Translated> below would throw on a resting frame;
    // this case has to come first.
    if (frame == card) return {1.0f, 0.0f};
    // From the inside out: scale, move up by 960, rotate, move down by 960. Together this turns
    // the card about the point (0, -960), far below the origin.
    const auto& [dx1, dy1, rotatedPart] = std::get<Translated>(frame.node());
    const auto& [angle, liftedPart] = std::get<Rotated>(rotatedPart.node());
    const auto& [dx2, dy2, scaledPart] = std::get<Translated>(liftedPart.node());
    const auto& [sx, sy, inner] = std::get<Scaled>(scaledPart.node());
    EXPECT_EQ(dx1, 0.0f);
    EXPECT_EQ(dy1, -960.0f);
    EXPECT_EQ(dx2, 0.0f);
    EXPECT_EQ(dy2, 960.0f);
    EXPECT_EQ(sx, sy);
    EXPECT_EQ(inner, card);
    return {sx, angle};
}

}  // namespace

TEST(LevelCard, WhiteOverlayClampsOnlyAboveOne) {
    const struct {
        float alpha;
        float drawn;
    } cases[] = {{1.7f, 1.0f}, {1.0f, 1.0f}, {0.9f, 0.9f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-0.25f, -0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        const Picture veil = whiteOverlay(c.alpha);
        EXPECT_EQ(veil, coloured(Colour{1.0f, 1.0f, 1.0f, c.drawn}, polygon(screenRectPath())));
    }
}

TEST(LevelCard, CardShowsTheLevelAndItsMessage) {
    const struct {
        bool up;
        std::int64_t n;
        std::string caption;
        std::string message;
        float scale;
    } cases[] = {
        {true, 1, "Level 1", "A new wall appears!", 0.3f},
        {false, 0, "Level 0", "(the wall disappears silently)", 0.2f},
        {true, 13, "Level 13", "Freedom unlocked", 0.3f},
        {false, 12, "Level 12", "", 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption + (c.up ? " up" : " down"));
        const Picture card = pictures({cardText(c.caption, 0.5f, 100.0f), cardText(c.message, c.scale, 0.0f)});
        EXPECT_EQ(levelCardPicture(c.up, c.n), card);
        EXPECT_EQ(levelCardOnOverlay(c.up, c.n), pictures({whiteOverlay(0.9f), card}));
        // At rest under the full flash, the game's own animation shows that card.
        const InputBlockingAnimation<Picture> change = c.up ? levelUpAnimation(c.n) : levelDownAnimation(c.n);
        // 1.0 lies between the end of the swing in at 0.75 and the start of the swing out at 1.5,
        // in both directions, so the bare card can be compared exactly.
        EXPECT_EQ(change.ibaAnimation.animationFunction(1.0f), pictures({whiteOverlay(0.9f), card}));
    }
}

TEST(LevelCard, NumbersOutsideTheTableThrow) {
    // Up takes levels 1 to 13 and down takes 0 to 12; the numbers tried here lie just outside
    // those ranges.
    EXPECT_ANY_THROW((void)levelCardPicture(true, 0));
    EXPECT_ANY_THROW((void)levelCardPicture(true, 14));
    EXPECT_ANY_THROW((void)levelCardPicture(false, 13));
    EXPECT_ANY_THROW((void)levelCardPicture(false, -1));
}

TEST(LevelCard, FlashRisesHoldsAndFades) {
    // The alpha climbs in a straight line to 0.9 within 0.75 s, stays there until 1.5 and falls to
    // zero over the next 2 s. At 2.5 half of the fall is done, giving 0.45; at 3.4 only 0.1 / 2 of
    // it is left, giving 0.9 * 0.05 = 0.045.
    const struct {
        float t;
        float alpha;
    } profile[] = {{0.0f, 0.0f}, {0.375f, 0.45f}, {0.75f, 0.9f}, {1.0f, 0.9f},
                   {1.5f, 0.9f}, {2.5f, 0.45f},   {3.4f, 0.045f}};
    for (const bool up : {true, false}) {
        const InputBlockingAnimation<Picture> change = up ? levelUpAnimation(5) : levelDownAnimation(5);
        for (const auto& p : profile) {
            SCOPED_TRACE(p.t);
            EXPECT_NEAR(veilAlpha(elements(change.ibaAnimation.animationFunction(p.t)).at(0)), p.alpha, tolerance);
        }
        EXPECT_EQ(ibaDuration(change), 3.5f);
        // After the end the blocker keeps this frame: nothing visible.
        EXPECT_EQ(finalFrame(change), pictures({whiteOverlay(0.0f), blank()}));
    }
}

TEST(LevelCard, InputIsBlockedForTheFirstOneAndAHalfSeconds) {
    // Each entry tells whether input is blocked and for how long, and the entries follow one
    // another. The two blocking spans end at 1.5, and that moment already belongs to the next
    // span.
    const Schedule expected{{true, 0.75f}, {true, 0.75f}, {false, 2.0f}, {false, infiniteDuration}};
    for (const bool up : {true, false}) {
        const InputBlockingAnimation<Picture> change = up ? levelUpAnimation(1) : levelDownAnimation(0);
        EXPECT_EQ(change.ibaSchedule, expected);
        EXPECT_TRUE(isBlockingAt(change, 0.0f));
        EXPECT_TRUE(isBlockingAt(change, 1.49f));
        EXPECT_FALSE(isBlockingAt(change, 1.5f));
        EXPECT_FALSE(isBlockingAt(change, 100.0f));
    }
}

TEST(LevelCard, CardSwingsInRestsAndSwingsOut) {
    // Raise: s = sqrt(t / 0.75) - 1 swinging in, s = ((t - 1.5) / 0.75)^2 out.
    // Lowering: the same scene backwards.
    const struct {
        bool up;
        float t;
        // The pose follows from s as scale 1 + s / 2 and angle -45 * s. Raising at 1.6875 gives s
        // = (0.1875 / 0.75)^2 = 0.0625, hence 1.03125 and -2.8125 degrees. Lowering at t shows the
        // pose of raising at 2.25 - t, so lowering at 0.5625 has that same pose.
        Pose pose;
    } cases[] = {
        {true, 0.0f, {0.5f, 45.0f}},   {true, 0.1875f, {0.75f, 22.5f}},
        {true, 0.75f, {1.0f, 0.0f}},   {true, 1.2f, {1.0f, 0.0f}},
        {true, 1.5f, {1.0f, 0.0f}},    {true, 1.6875f, {1.03125f, -2.8125f}},
        {false, 0.0f, {1.5f, -45.0f}}, {false, 0.5625f, {1.03125f, -2.8125f}},
        {false, 0.75f, {1.0f, 0.0f}},  {false, 1.2f, {1.0f, 0.0f}},
        {false, 1.5f, {1.0f, 0.0f}},   {false, 2.0625f, {0.75f, 22.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.up ? "up at " : "down at ") + std::to_string(c.t));
        const Picture card = levelCardPicture(c.up, 3);
        const InputBlockingAnimation<Picture> change = c.up ? levelUpAnimation(3) : levelDownAnimation(3);
        const Pose pose = poseOf(elements(change.ibaAnimation.animationFunction(c.t)).at(1), card);
        EXPECT_NEAR(pose.scale, c.pose.scale, tolerance);
        EXPECT_NEAR(pose.angle, c.pose.angle, tolerance);
    }
}

TEST(LevelCard, CardLayerIsEmptyAfterTheScene) {
    for (const bool up : {true, false}) {
        const InputBlockingAnimation<Picture> change = up ? levelUpAnimation(2) : levelDownAnimation(2);
        // The card's scene takes three spans of 0.75 s and is over at 2.25 exactly, while the veil
        // goes on fading until 3.5.
        for (const float t : {2.25f, 3.0f, 3.49f}) {
            SCOPED_TRACE(t);
            const Picture frame = change.ibaAnimation.animationFunction(t);
            const std::vector<Picture>& layers = elements(frame);
            ASSERT_EQ(layers.size(), 2u);
            EXPECT_EQ(layers[1], blank());
        }
    }
}

TEST(LevelCard, SwingParameterBeyondOneHoldsTheLastPose) {
    // NaN ends up in the same pose as values above one, the one for s = 1.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float s;
        float scale;
        float angle;
    } cases[] = {{-1.0f, 0.5f, 45.0f}, {0.0f, 1.0f, 0.0f},   {0.5f, 1.25f, -22.5f},
                 {1.0f, 1.5f, -45.0f}, {2.0f, 1.5f, -45.0f}, {nan, 1.5f, -45.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(scaleAt(c.s), c.scale);
        EXPECT_EQ(angleAt(c.s), c.angle);
    }
    const Picture p = circle(3.0f);
    EXPECT_EQ(swingTransform(0.0f)(p),
              translated(0.0f, -960.0f, rotated(0.0f, translated(0.0f, 960.0f, scaled(1.0f, 1.0f, p)))));
    EXPECT_EQ(swingTransform(2.0f)(p), swingTransform(1.0f)(p));
}

TEST(LevelCard, TransformAnimationLastsAsLongAsItsTransforms) {
    const Picture p = circle(3.0f);
    const Animation<Picture> swung = applyTransformAnimation(swingIn(), p);
    EXPECT_EQ(swung.animationDuration, 0.75f);
    // The bare swings are linear: 0.375 / 0.75 - 1 = -0.5 on the way in and 0.375 / 0.75 = 0.5 on
    // the way out. The square root and the square come in only with the level animations.
    EXPECT_EQ(swung.animationFunction(0.375f), swingTransform(-0.5f)(p));
    EXPECT_EQ(applyTransformAnimation(swingOut(), p).animationFunction(0.375f), swingTransform(0.5f)(p));
}

TEST(LevelCard, AlphaFadesOnTheirOwn) {
    EXPECT_EQ(whiteFadeInAlpha().ibaSchedule, (Schedule{{true, 0.75f}}));
    EXPECT_EQ(whiteFadeOutAlpha().ibaSchedule, (Schedule{{false, 2.0f}}));
    EXPECT_NEAR(whiteFadeInAlpha().ibaAnimation.animationFunction(0.375f), 0.45f, tolerance);
    EXPECT_NEAR(whiteFadeOutAlpha().ibaAnimation.animationFunction(1.0f), 0.45f, tolerance);
    EXPECT_EQ(finalFrame(whiteFadeOutAlpha()), 0.0f);
}
