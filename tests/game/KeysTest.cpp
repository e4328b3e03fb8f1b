/*
 * Tests how key events become movement, first in plain functions and then in a small event
 * network. Tables and single calls check the map from keys to directions, the filter by press or
 * release, and the reduction of a sum of held directions to one step along one axis. The fixture
 * then wires the decoder to two sources, one for window events and one for the end of a walk. A
 * firing of either source puts its steps and candidates into two vectors that are cleared before
 * the next firing, while the held sum and the last axis are read as current values in between.
 */
#include "game/Keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The modifiers and the position stay fixed, so a test built on this varies the key alone.
static WindowEvent press(Key key) {
    return KeyEvent{key, KeyState::Down, Modifiers{false, false, false}, Point{0.0f, 0.0f}};
}
static WindowEvent release(Key key) {
    return KeyEvent{key, KeyState::Up, Modifiers{false, false, false}, Point{0.0f, 0.0f}};
}

TEST(Keys, DirectionTableCoversLowerCaseLettersAndArrowsOnly) {
    struct Case {
        Key key;
        std::optional<IV> direction;
    };
    const std::optional<IV> none;
    // Both ways of delivering a space, the character and the special key, are listed as giving no
    // direction, and upper-case W, S and D must not act as their lower-case forms.
    const std::vector<Case> cases = {
        {CharKey{'w'}, upV<>},     {CharKey{'k'}, upV<>},        {SpecialKey::Up, upV<>},
        {CharKey{'s'}, downV<>},   {CharKey{'j'}, downV<>},      {SpecialKey::Down, downV<>},
        {CharKey{'a'}, leftV<>},   {CharKey{'h'}, leftV<>},      {SpecialKey::Left, leftV<>},
        {CharKey{'d'}, rightV<>},  {CharKey{'l'}, rightV<>},     {SpecialKey::Right, rightV<>},
        {CharKey{'W'}, none},      {CharKey{'S'}, none},         {CharKey{'D'}, none},
        {CharKey{'x'}, none},      {CharKey{' '}, none},         {SpecialKey::Space, none},
        {SpecialKey::F1, none},    {SpecialKey::Enter, none},    {SpecialKey::Other, none},
        {MouseButton::Left, none}, {MouseButton::WheelUp, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyDirection(c.key), c.direction);
        const std::optional<FV> floatDirection = keyDirectionNum<float>(c.key);
        // This has to stop the test on a mismatch, because the next block reads c.direction once
        // floatDirection holds a value.
        ASSERT_EQ(floatDirection.has_value(), c.direction.has_value());
        if (floatDirection) {
            EXPECT_EQ(*floatDirection, (FV{static_cast<float>(c.direction->vx), static_cast<float>(c.direction->vy)}));
        }
    }
}

TEST(Keys, DirectionOfAnEventNeedsTheMatchingKeyState) {
    EXPECT_EQ(pressedDirection(press(CharKey{'d'})), rightV<>);
    EXPECT_EQ(pressedDirection(release(CharKey{'d'})), std::nullopt);
    EXPECT_EQ(releasedDirection(release(SpecialKey::Down)), downV<>);
    EXPECT_EQ(releasedDirection(press(SpecialKey::Down)), std::nullopt);
    // Motion and resize events carry no key, so asking them for a direction gives nullopt rather
    // than a zero vector.
    EXPECT_EQ(pressedDirection(WindowEvent{MotionEvent{Point{1.0f, 2.0f}}}), std::nullopt);
    EXPECT_EQ(releasedDirection(WindowEvent{ResizeEvent{1, 2}}), std::nullopt);
    EXPECT_EQ(pressDirectionNum<float>(press(CharKey{'h'})), leftV<float>);
    EXPECT_EQ(releaseDirectionNum<float>(release(CharKey{'k'})), upV<float>);
    EXPECT_EQ(releaseDirectionNum<float>(press(CharKey{'k'})), std::nullopt);
}

TEST(Keys, CardinalStepReducesTheHeldSum) {
    struct Case {
        bool vertical;
        IV held;
        IV step;
    };
    // The flag matters just when both parts of the sum are non-zero: {-2, -1} gives {0, -1} with
    // it set and {-1, 0} without. If the preferred axis is zero the other one is used, so {5, 0}
    // still gives {1, 0} with the flag set. Sizes shrink to 1 and a zero sum stays zero.
    const std::vector<Case> cases = {
        {true, {0, 0}, {0, 0}},    {false, {0, 0}, {0, 0}},    {true, {0, 2}, {0, 1}}, {false, {0, -3}, {0, -1}},
        {true, {5, 0}, {1, 0}},    {false, {-2, 0}, {-1, 0}},  {true, {1, 1}, {0, 1}}, {false, {1, 1}, {1, 0}},
        {true, {-2, -1}, {0, -1}}, {false, {-2, -1}, {-1, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(cardinalStep(c.vertical, c.held), c.step) << toText(c.held);
}

TEST(Keys, SmallFunctions) {
    EXPECT_EQ(intSignum(-7), -1);
    EXPECT_EQ(intSignum(0), 0);
    EXPECT_EQ(intSignum(42), 1);
    EXPECT_EQ(vSignum(IV{-3, 9}), (IV{-1, 1}));
    EXPECT_EQ(vSignum(IV{0, -2}), (IV{0, -1}));
    EXPECT_EQ(vPlus(IV{4, 7}, IV{1, 0}), (IV{5, 7}));
    EXPECT_EQ(nonZeroVector(IV{0, 0}), std::nullopt);
    // One non-zero part is enough for the vector to pass through unchanged.
    EXPECT_EQ(nonZeroVector(IV{0, -1}), (IV{0, -1}));
    EXPECT_EQ(applyTo(3, [](int x) { return x * 2; }), 6);
}

// The step layer in a network of its own: a window-event source and a
// walk-ended source stand for the input and the player's unblocked event.
class KeysNetwork : public ::testing::Test {
protected:
    // The outputs are attached inside build, and the network is started before a test body can
    // fire a source. The decoding is returned from build so that its behaviours can be read later.
    void SetUp() override {
        decoding = network.build([&] {
            const DirectionDecoding d = directionDecoding(walkEnded.event(), input.event());
            outputAction<IV>(d.steps, [&](const IV& s) { steps.push_back(s); });
            outputAction<IV>(d.stepCandidates, [&](const IV& c) { candidates.push_back(c); });
            return d;
        });
        network.start();
    }

    // The steps and candidates that one firing produced.
    std::vector<IV> fire(const WindowEvent& e) {
        // Clearing first keeps the results of separate firings apart. Only the steps are returned,
        // so a test that wants the candidates must read them before the next fire or endWalk.
        steps.clear();
        candidates.clear();
        input.fire(e);
        return steps;
    }
    std::vector<IV> endWalk() {
        steps.clear();
        candidates.clear();
        walkEnded.fire(Unit{});
        return steps;
    }
    // Called between firings, this gives the sum as the latest firing left it.
    IV held() const { return currentValue(decoding->heldDirection); }

    // Members are destroyed in reverse order, so the decoding goes before the network and the two
    // sources go after it.
    EventSource<Unit> walkEnded;
    EventSource<WindowEvent> input;
    Network network;
    // Empty until SetUp has run; held() dereferences it without a check.
    std::optional<DirectionDecoding> decoding;
    std::vector<IV> steps;
    std::vector<IV> candidates;
};

using Steps = std::vector<IV>;

TEST_F(KeysNetwork, PressStepsAtOnceAndReleaseGivesAZeroCandidate) {
    EXPECT_EQ(fire(press(CharKey{'d'})), Steps{rightV<>});
    EXPECT_EQ(fire(release(CharKey{'d'})), Steps{});
    // The release takes the sum from (1, 0) back to (0, 0). That still produces a candidate, but a
    // zero candidate yields no step.
    EXPECT_EQ(candidates, Steps{IV(0, 0)});
    EXPECT_EQ(held(), IV(0, 0));
}

TEST_F(KeysNetwork, KeysWithoutDirectionChangeNothing) {
    for (const Key key :
         {Key{CharKey{'W'}}, Key{CharKey{'S'}}, Key{SpecialKey::Space}, Key{SpecialKey::F5}, Key{MouseButton::Left}}) {
        EXPECT_EQ(fire(press(key)), Steps{});
        // No candidate at all, unlike the zero candidate that the release of a direction key gives
        // when nothing stays held.
        EXPECT_EQ(candidates, Steps{});
        EXPECT_EQ(fire(release(key)), Steps{});
        EXPECT_EQ(held(), IV(0, 0));
    }
    EXPECT_EQ(fire(WindowEvent{MotionEvent{Point{5.0f, 5.0f}}}), Steps{});
    EXPECT_EQ(fire(WindowEvent{ResizeEvent{100, 100}}), Steps{});
    EXPECT_EQ(candidates, Steps{});
}

TEST_F(KeysNetwork, HeldSumIsARunningSumNotASet) {
    EXPECT_EQ(fire(press(CharKey{'w'})), Steps{upV<>});
    EXPECT_EQ(fire(press(SpecialKey::Up)), Steps{upV<>});
    EXPECT_EQ(held(), IV(0, 2));
    // The sum falls from (0, 2) to (0, 1), so up is still held and the release itself gives
    // another step.
    EXPECT_EQ(fire(release(CharKey{'w'})), Steps{upV<>});
    EXPECT_EQ(held(), IV(0, 1));
    EXPECT_EQ(endWalk(), Steps{upV<>});
    // A repeated press without a release counts once more.
    EXPECT_EQ(fire(press(SpecialKey::Up)), Steps{upV<>});
    EXPECT_EQ(held(), IV(0, 2));
}

TEST_F(KeysNetwork, OppositeKeysCancel) {
    EXPECT_EQ(fire(press(CharKey{'w'})), Steps{upV<>});
    // Up and down add to (0, 0), so this press gives no step. Releasing s below leaves (0, 1), and
    // the release then steps up.
    EXPECT_EQ(fire(press(CharKey{'s'})), Steps{});
    EXPECT_EQ(endWalk(), Steps{});
    EXPECT_EQ(fire(release(CharKey{'s'})), Steps{upV<>});
}

TEST_F(KeysNetwork, AxisOfTheEarlierPressDecidesADiagonal) {
    EXPECT_EQ(fire(press(SpecialKey::Up)), Steps{upV<>});
    // The sum is now (1, 1). This firing still goes by the axis of the press before it, so it
    // steps up; the walk ends that follow go by the axis of this press and step right.
    EXPECT_EQ(fire(press(SpecialKey::Right)), Steps{upV<>});
    EXPECT_EQ(endWalk(), Steps{rightV<>});
    EXPECT_EQ(endWalk(), Steps{rightV<>});
    EXPECT_EQ(currentValue(decoding->lastAxisVertical), false);
    // Releasing up leaves right alone.
    EXPECT_EQ(fire(release(SpecialKey::Up)), Steps{rightV<>});
}

// The mirror of the test above: the horizontal press comes first, so the k press still steps right
// and the next walk end turns up.
TEST_F(KeysNetwork, RightThenUpStepsRightOnceThenUp) {
    EXPECT_EQ(fire(press(CharKey{'l'})), Steps{rightV<>});
    EXPECT_EQ(fire(press(CharKey{'k'})), Steps{rightV<>});
    EXPECT_EQ(endWalk(), Steps{upV<>});
}

TEST_F(KeysNetwork, WalkEndingWithNothingHeldGivesNoStep) {
    EXPECT_EQ(endWalk(), Steps{});
    EXPECT_EQ(candidates, Steps{IV(0, 0)});
}

// The sum is not held at zero: a release with no press before it takes it to (-1, 0), which counts
// as left being held. The next press of the same key brings it back to (0, 0) and so gives no
// step.
TEST_F(KeysNetwork, ReleaseWithoutPressStepsTheOppositeWay) {
    EXPECT_EQ(fire(release(CharKey{'d'})), Steps{leftV<>});
    EXPECT_EQ(held(), IV(-1, 0));
    EXPECT_EQ(endWalk(), Steps{leftV<>});
    EXPECT_EQ(fire(press(CharKey{'d'})), Steps{});
    EXPECT_EQ(held(), IV(0, 0));
}
