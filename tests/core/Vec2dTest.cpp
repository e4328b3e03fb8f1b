/*
 * Pins down the two-component vector: arithmetic, ordering, ranges, text forms and the mapping
 * helpers. Most operations work on each component alone, but order, vecMax and vecMin treat the
 * vector as a whole. Ranges and vecIndex share one numbering, with y running fastest, and stage
 * storage depends on it. The text tests cover showNumber separately from the vector forms that
 * contain numbers.
 */
#include "core/Vec2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

TEST(Vec2d, ArithmeticIsComponentwise) {
    EXPECT_EQ(IV(2, 3) + IV(1, -1), IV(3, 2));
    EXPECT_EQ(IV(2, 3) * IV(4, 5), IV(8, 15));
    EXPECT_EQ((vecFromScalar<std::int64_t>(2)), IV(2, 2));
    EXPECT_EQ(vecFromScalar<std::int64_t>(2) * IV(3, 4), IV(6, 8));
    EXPECT_EQ(vecSignum(IV(-5, 0)), IV(-1, 0));
    EXPECT_EQ(vecAbs(IV(-5, 3)), IV(5, 3));
    EXPECT_EQ(FV(1.0f, 2.0f) / FV(2.0f, 4.0f), FV(0.5f, 0.5f));
    EXPECT_EQ(vecRecip(FV(2.0f, 4.0f)), FV(0.5f, 0.25f));
}

TEST(Vec2d, OrderIsLexicographicAndMaxKeepsWholeVectors) {
    // The first component decides, and the second counts when the first ones are equal.
    EXPECT_TRUE(IV(1, 5) < IV(2, 0));
    EXPECT_TRUE(IV(1, 0) < IV(1, 5));
    // The result is one of the two arguments. A maximum taken per component would give V 2 5,
    // which is neither.
    EXPECT_EQ(vecMax(IV(1, 5), IV(2, 0)), IV(2, 0));
    EXPECT_EQ(vecMax(IV(3, 3), IV(3, 3)), IV(3, 3));
    EXPECT_EQ(vecMin(IV(3, 3), IV(3, 3)), IV(3, 3));
    EXPECT_NE(IV(1, 2), IV(2, 1));
}

TEST(Vec2d, FloatEqualityFollowsIeee) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(FV(nan, 0.0f), FV(nan, 0.0f));
    EXPECT_EQ(FV(0.0f, 0.0f), FV(-0.0f, 0.0f));
}

TEST(Vec2d, RangesRunColumnByColumn) {
    EXPECT_EQ(vecRange(IV(0, 0), IV(1, 2)), (std::vector<IV>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
    // One reversed component is enough to empty the range, even though y still runs from 0 to 5.
    EXPECT_TRUE(vecRange(IV(2, 0), IV(1, 5)).empty());
    EXPECT_EQ(vecRange(IV(3, 3), IV(3, 3)), std::vector<IV>{IV(3, 3)});

    const Bounds<std::int64_t> stage{IV(0, 0), IV(12, 10)};
    EXPECT_EQ(vecRangeSize(stage), 143);
    // With 11 cells per column, 12 * 11 + 10 = 142, the last of 143.
    EXPECT_EQ(vecIndex(stage, IV(12, 10)), 142);
    EXPECT_EQ(vecIndex(stage, IV(1, 0)), 11);
    EXPECT_FALSE(vecInRange(stage, IV(13, 5)));
    // Both components have to be checked on their own: 5 * 11 - 1 is 54, a number that belongs to
    // a real cell.
    EXPECT_FALSE(vecInRange(stage, IV(5, -1)));
    // An x range from 0 to -1 has no columns, so the size is 0 whatever y holds.
    EXPECT_EQ(vecRangeSize(Bounds<std::int64_t>{IV(0, 0), IV(-1, 10)}), 0);
    EXPECT_EQ(vecRawRangeSize(stage), 143);
    try {
        (void)vecIndex(stage, IV(13, 5));
        // Reached when vecIndex returns normally, which turns a missing error into a failed test.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error in array index");
    }
}

TEST(Vec2d, TextForms) {
    EXPECT_EQ(toText(IV(4, 7)), "V {vx = 4, vy = 7}");
    EXPECT_EQ(toText(IV(-1, 0)), "V {vx = -1, vy = 0}");
    EXPECT_EQ(toText(IV(4, 7), 11), "(V {vx = 4, vy = 7})");
    EXPECT_EQ(toText(std::vector<IV>{IV(0, 1), IV(1, 0)}), "[V {vx = 0, vy = 1},V {vx = 1, vy = 0}]");
    EXPECT_EQ(toText(std::vector<IV>{}), "[]");
    EXPECT_EQ(toText(FV(4.0f, 7.0f)), "V {vx = 4.0, vy = 7.0}");
    // The last argument is text that follows the value directly, outside any parentheses.
    EXPECT_EQ(showsPrecV(0, IV(1, 2), "!"), "V {vx = 1, vy = 2}!");
}

TEST(Vec2d, FloatTextUsesShortestDigitsAndSwitchesNotationAtTheBounds) {
    struct Case {
        float value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The digits are the fewest that still identify the float: 0.1f prints as 0.1, and its
    // neighbour just below needs 9.9999994e-2. That pair also straddles the lower switch of
    // notation, as 9999999.0 and 1.0e7 do the upper one. At least one digit follows the point,
    // even in 1.0e-45.
    const Case cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {0.25f, "0.25"},
        {4.0f, "4.0"},
        {1234567.0f, "1234567.0"},
        {0.1f, "0.1"},
        {0.099999994f, "9.9999994e-2"},
        {0.05f, "5.0e-2"},
        {0.01f, "1.0e-2"},
        {1.0e7f, "1.0e7"},
        {1.5e7f, "1.5e7"},
        {9999999.0f, "9999999.0"},
        {-1.5f, "-1.5"},
        {0.016666668f, "1.6666668e-2"},
        {0.9999997f, "0.9999997"},
        {std::nanf(""), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {123.456f, "123.456"},
        {1.0e-45f, "1.0e-45"},
    };
    for (const Case& c : cases) EXPECT_EQ(showNumber(c.value, 0), c.text) << c.text;
}

TEST(Vec2d, NegativeIntegersTakeParenthesesAtHighPrecedence) {
    EXPECT_EQ(showNumber(std::int64_t{-3}, 11), "(-3)");
    EXPECT_EQ(showNumber(std::int64_t{-3}, 0), "-3");
    // Precedence 6 still leaves the minus sign bare, so a comparison that wraps from 6 upwards
    // would fail here.
    EXPECT_EQ(showNumber(std::int64_t{-3}, 6), "-3");
    EXPECT_EQ(showNumber(std::int64_t{3}, 11), "3");
}

TEST(Vec2d, DirectionsPointWithYUp) {
    EXPECT_EQ(rightV<>, IV(1, 0));
    EXPECT_EQ(leftV<>, IV(-1, 0));
    EXPECT_EQ(downV<>, IV(0, -1));
    EXPECT_EQ(upV<>, IV(0, 1));
    EXPECT_EQ(upV<float>, FV(0.0f, 1.0f));
}

TEST(Vec2d, MappingAndPairsWorkPerComponent) {
    EXPECT_EQ(vecMap([](std::int64_t c) { return static_cast<float>(c) / 2.0f; }, IV(1, 4)), FV(0.5f, 2.0f));
    EXPECT_EQ(vecFill(std::int64_t{3}), IV(3, 3));
    // The vector holds one function per component: the first turns 1 into 2, the second turns 2
    // into 20.
    const V<std::function<std::int64_t(std::int64_t)>> fs{[](std::int64_t c) { return c + 1; },
                                                          [](std::int64_t c) { return c * 10; }};
    EXPECT_EQ(vecApply(fs, IV(1, 2)), IV(2, 20));
    // Only the shape of the second vector is used; its values are dropped and the component type
    // changes from float to integer.
    EXPECT_EQ(vecReplace(std::int64_t{7}, FV(1.0f, 2.0f)), IV(7, 7));
    EXPECT_EQ(vecKeepFirst(IV(1, 2), FV(3.0f, 4.0f)), IV(1, 2));
    EXPECT_EQ(vecKeepSecond(IV(1, 2), FV(3.0f, 4.0f)), FV(3.0f, 4.0f));
    EXPECT_EQ(vecToPair(IV(1, 2)), (std::pair<std::int64_t, std::int64_t>{1, 2}));
    EXPECT_EQ(
        vecBoundsToPairs(Bounds<std::int64_t>{IV(0, 1), IV(2, 3)}),
        (std::pair<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>>{{0, 1}, {2, 3}}));
}
