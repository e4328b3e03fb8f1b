/*
 * Drives a PlayLoop directly with steps and window events and checks what reaches the network and
 * which picture can be read back. A PlayLoop is built from a function that receives the step
 * event, the elapsed time and the window events, and returns the frame picture. Some tests pass a
 * recorder's function, which notes its inputs and shows a constant frame; others pass small
 * networks whose picture depends on what was fired.
 */
#include "game/PlayLoop.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float stepLength = 1.0f / 60.0f;

KeyEvent keyEvent(Key key, KeyState state) { return {key, state, {false, false, false}, {0.0f, 0.0f}}; }

// Records what the network receives: the elapsed time sampled at every step,
// every window event, and the elapsed-time behaviour itself.
struct Recorder {
    std::vector<float> sampledElapsed;
    std::vector<WindowEvent> events;
    // Filled when the PlayLoop constructor runs the network function, so tests may read it only
    // after building the loop.
    std::optional<Behaviour<float>> elapsed;

    // The returned function keeps a pointer to this recorder, so the recorder must outlive the
    // loop. The tests declare it first for that reason.
    NetworkFunction network(Picture frame) {
        return [this, frame](Event<Unit> step, Behaviour<float> elapsedTime, Event<WindowEvent> input) {
            elapsed = elapsedTime;
            // A sample taken at a step sees the elapsed time from before that step is added, so
            // the first one is 0.
            outputAction(sampleBehaviour(elapsedTime, step),
                         std::function<void(const float&)>([this](const float& t) { sampledElapsed.push_back(t); }));
            outputAction(
                input, std::function<void(const WindowEvent&)>([this](const WindowEvent& e) { events.push_back(e); }));
            return constantBehaviour(frame);
        };
    }
};

TEST(PlayLoop, FirstStepSamplesElapsedZeroAndLeavesOneStepLength) {
    Recorder recorder;
    PlayLoop loop(recorder.network(blank()));
    EXPECT_EQ(currentValue(*recorder.elapsed), 0.0f);
    loop.fireStep(stepLength);
    EXPECT_EQ(recorder.sampledElapsed, std::vector<float>{0.0f});
    // The comparison is exact: the value must be the float nearest to 1.0f / 60.0f, not merely
    // close to it.
    EXPECT_EQ(currentValue(*recorder.elapsed), 0.016666668f);
}

TEST(PlayLoop, ElapsedTimeSumsStepsInSinglePrecision) {
    Recorder recorder;
    PlayLoop loop(recorder.network(blank()));
    std::vector<float> expected;
    float sum = 0.0f;
    for (int k = 0; k < 60; ++k) {
        // Pushed before the addition, so entry k holds the sum of k steps and the last entry lacks
        // the final step.
        expected.push_back(sum);
        // The additions run one by one in float, as rounding depends on how the sum is formed.
        // Sixty of them end at 0.9999997f, not 1.
        sum = stepLength + sum;
        loop.fireStep(stepLength);
        // Window events leave the elapsed time alone.
        loop.escapeOrForward(MotionEvent{{1.0f, 2.0f}});
    }
    EXPECT_EQ(recorder.sampledElapsed, expected);
    EXPECT_EQ(currentValue(*recorder.elapsed), 0.9999997f);
    EXPECT_NE(currentValue(*recorder.elapsed), 1.0f);
}

TEST(PlayLoop, ForwardsEveryWindowEventButAnEscapePress) {
    // The release of Escape is in the list because only its press is held back. The Space press
    // has modifiers and a position that differ from the defaults of keyEvent.
    const std::vector<WindowEvent> events = {
        keyEvent(SpecialKey::Escape, KeyState::Up),
        MotionEvent{{-3.0f, 4.5f}},
        ResizeEvent{800, 600},
        keyEvent(CharKey{'d'}, KeyState::Down),
        keyEvent(SpecialKey::Right, KeyState::Down),
        keyEvent(MouseButton::Left, KeyState::Down),
        keyEvent(MouseButton::Left, KeyState::Up),
        KeyEvent{SpecialKey::Space, KeyState::Down, {true, true, true}, {10.0f, -20.0f}},
    };
    Recorder recorder;
    PlayLoop loop(recorder.network(blank()));
    for (const WindowEvent& e : events) loop.escapeOrForward(e);
    EXPECT_EQ(recorder.events, events);
    // Forwarding a window event must not count as a step.
    EXPECT_TRUE(recorder.sampledElapsed.empty());
}

TEST(PlayLoop, EscapePressExitsWithSuccessAndFiresNothing) {
    Recorder recorder;
    PlayLoop loop([&recorder](Event<Unit> step, Behaviour<float> elapsed, Event<WindowEvent> input) {
        // Writes to stderr if the press reaches the network, which makes the empty-output pattern
        // below fail.
        outputAction(input,
                     std::function<void(const WindowEvent&)>([](const WindowEvent&) { std::fputs("fired", stderr); }));
        return recorder.network(blank())(step, elapsed, input);
    });
    // The call runs in a child process, so the exit does not end the test run. It must end with
    // code 0 and leave stderr empty.
    EXPECT_EXIT(loop.escapeOrForward(keyEvent(SpecialKey::Escape, KeyState::Down)), testing::ExitedWithCode(0), "^$");
}

TEST(PlayLoop, ShowsTheInitialFrameBeforeAnyFiring) {
    const Picture initial = text("initial");
    PlayLoop loop([initial](Event<Unit>, Behaviour<float>, Event<WindowEvent> input) {
        // Any forwarded event would replace the picture, so reading the initial one shows that
        // building the loop fires none.
        return holdLatest(initial, mapEvent([](const WindowEvent&) { return text("later"); }, input));
    });
    EXPECT_EQ(loop.readPictureRef(), initial);
}

// The frame picture counts the steps and shows the latest window event's kind.
TEST(PlayLoop, FrameReferenceHoldsTheFrameAfterTheLatestFiring) {
    PlayLoop loop([](Event<Unit> step, Behaviour<float>, Event<WindowEvent> input) {
        // Each step is mapped to a function that adds one, and the accumulator applies it to the
        // count so far, starting from 0.
        const Behaviour<std::int64_t> steps = accumulateValues<std::int64_t>(
            0, mapEvent(
                   [](const Unit&) {
                       return std::function<std::int64_t(std::int64_t)>([](std::int64_t n) { return n + 1; });
                   },
                   step));
        const Behaviour<std::string> lastEvent = holdLatest<std::string>(
            "none",
            mapEvent([](const WindowEvent& e) { return std::string(e.index() == 1 ? "motion" : "other"); }, input));
        return combineBehaviours(
            [](const std::int64_t& n, const std::string& e) { return text(std::to_string(n) + " " + e); }, steps,
            lastEvent);
    });
    struct Case {
        std::function<void(PlayLoop&)> fire;
        std::string shown;
    };
    // The cases share one loop and must run in this order, since counts carry over: one step gives
    // 1, and the two steps after the motion event give 3. The first case fires nothing and reads
    // the starting picture.
    const std::vector<Case> cases = {
        {[](PlayLoop&) {}, "0 none"},
        {[](PlayLoop& l) { l.fireStep(stepLength); }, "1 none"},
        {[](PlayLoop& l) {
             l.escapeOrForward(MotionEvent{{0.0f, 0.0f}});
         },
         "1 motion"},
        {[](PlayLoop& l) {
             l.fireStep(stepLength);
             l.fireStep(stepLength);
         },
         "3 motion"},
        {[](PlayLoop& l) {
             l.escapeOrForward(ResizeEvent{10, 10});
         },
         "3 other"},
    };
    for (const Case& c : cases) {
        c.fire(loop);
        EXPECT_EQ(loop.readPictureRef(), text(c.shown));
    }
}

}  // namespace
