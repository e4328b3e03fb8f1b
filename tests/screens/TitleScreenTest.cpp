/*
 * Checks the title screen at two levels. The steady picture and the appearing and disappearing
 * animations are sampled as functions of time; then the whole screen runs in a small event
 * network, where tests fire steps, window events and reappearances and read the current frame and
 * block. Animation frames are expected at the time since the animation began, while the steady
 * title takes its blink from the total elapsed time. Frames are compared exactly, which relies on
 * the test keeping the same float sum as the network.
 */
#include "screens/TitleScreen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float stepLength = 1.0f / 60.0f;

// The prompt's place is filled with blank() instead of being left out, so the grouping is the same
// as that of the full title.
const Picture& titleWithHiddenPrompt() {
    static const Picture p =
        pictures({whiteOverlay(0.9f), pictures({pictures({titleHeading(), subtitlePicture()}), blank()})});
    return p;
}

// Here t counts from the start of the animation. Tests with a network pass the difference between
// two readings of its elapsed time.
Picture appearFrame(float t) { return titleAppearAnimation().ibaAnimation.animationFunction(t); }
Picture disappearFrame(float t) { return titleDisappearAnimation().ibaAnimation.animationFunction(t); }

WindowEvent press(Key k) { return KeyEvent{k, KeyState::Down, Modifiers{false, false, false}, Point{0.0f, 0.0f}}; }
WindowEvent release(Key k) { return KeyEvent{k, KeyState::Up, Modifiers{false, false, false}, Point{0.0f, 0.0f}}; }

// A title screen in a network of its own, driven like the game's: one source
// of step lengths (the elapsed time is their running sum), one of window
// events, and one of reappearances. `elapsed` mirrors the network's sum with
// the same float additions, so local times can be computed exactly.
class TitleNetwork {
public:
    // The lambdas capture this, so the object must stay where it was constructed. The network is
    // started only after the build has connected the title and the counter to the sources.
    TitleNetwork()
        : title_(network_.build([this] {
              const Event<float> ticks = tick_.event();
              const Event<WindowEvent> input = input_.event();
              const Event<Unit> step = mapEvent([](float) { return Unit{}; }, ticks);
              // Each step length becomes a function that adds it to the running sum, so the time
              // starts at 0 and moves only when tick_ fires.
              const Behaviour<float> elapsed = accumulateValues(
                  0.0f,
                  mapEvent([](float d) { return std::function<float(float)>([d](float t) { return d + t; }); }, ticks));
              InputBlocking<Picture> title = titleScreen(reappear_.event(), step, elapsed, input);
              outputAction(title.ibUnblocked, std::function<void(const Unit&)>([this](const Unit&) { ++unblocked; }));
              return title;
          })) {
        network_.start();
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            tick_.fire(stepLength);
            elapsed = stepLength + elapsed;
        }
    }
    // Steps until the elapsed time reaches t.
    void stepUntil(float t) {
        while (elapsed < t) steps(1);
    }
    // Events are fired between steps and take no time themselves, so a frame read straight after a
    // press belongs to local time 0.
    void send(const WindowEvent& e) { input_.fire(e); }
    void reappear() { reappear_.fire(Unit{}); }

    Picture frame() const { return currentValue(title_.ibValue); }
    bool blocked() const { return currentValue(title_.ibBlocked); }

    float elapsed = 0.0f;
    int unblocked = 0;

private:
    // The sources and the network must be declared before title_, whose initialiser uses them all.
    EventSource<float> tick_;
    EventSource<WindowEvent> input_;
    EventSource<Unit> reappear_;
    Network network_;
    InputBlocking<Picture> title_;
};

}  // namespace

TEST(TitleScreen, PromptBlinksWithThePhaseOfTheElapsedTime) {
    // The prompt blinks with a period of 1.3 seconds, shown for the first 1.0 and hidden for the
    // other 0.3. So 2.3 = 1.3 + 1.0 begins the second hidden phase, and 13.1 = 10 x 1.3 + 0.1 is
    // shown.
    const struct {
        float t;
        bool shown;
    } cases[] = {{0.0f, true}, {0.99f, true}, {1.0f, false}, {1.29f, false},
                 {1.3f, true}, {2.29f, true}, {2.3f, false}, {13.1f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(steadyTitleFrame(c.t), c.shown ? titlePicture() : titleWithHiddenPrompt());
    }
    // Infinity and NaN have no phase in the blink; for them the prompt counts as shown.
    EXPECT_EQ(steadyTitleFrame(std::numeric_limits<float>::infinity()), titlePicture());
    EXPECT_EQ(steadyTitleFrame(std::numeric_limits<float>::quiet_NaN()), titlePicture());
}

TEST(TitleScreen, TitleIsTheVeilWithHeadingSubtitleAndPrompt) {
    const Picture heading = translated(-312.0f, 100.0f, scaled(0.34f, 0.34f, coloured(black, text("Harrowmere"))));
    EXPECT_EQ(titleHeading(), pictures({translated(0.0f, 0.0f, heading), translated(1.0f, 0.0f, heading)}));
    // The line is given in the unscaled space of the text. After scaling by 0.2 and moving, it
    // runs from (-160, 66) to (-156, 68).
    EXPECT_EQ(subtitlePicture(),
              translated(-290.0f, 50.0f,
                         scaled(0.2f, 0.2f,
                                pictures({coloured(black, text("Pellwick's entry for Quernfest")),
                                          coloured(black, line({Point{650.0f, 80.0f}, Point{670.0f, 90.0f}}))}))));
    EXPECT_EQ(pressAnyKeyPicture(),
              translated(-250.0f, -100.0f, scaled(0.3f, 0.3f, coloured(black, text("Press any key to begin!")))));
    EXPECT_EQ(titlePicture(), pictures({whiteOverlay(0.9f), pictures({pictures({titleHeading(), subtitlePicture()}),
                                                                      pressAnyKeyPicture()})}));
}

TEST(TitleScreen, AppearanceSwingsInAndBlocks) {
    const InputBlockingAnimation<Picture>& appear = titleAppearAnimation();
    EXPECT_EQ(ibaDuration(appear), 0.75f);
    EXPECT_EQ(appear.ibaSchedule, (Schedule{{true, 0.75f}}));
    // The swing goes from -1 to 0 and the veil from 0 to 0.9 over 0.75 seconds; halfway, at 0.375,
    // they are -0.5 and 0.45.
    EXPECT_EQ(appearFrame(0.0f), pictures({whiteOverlay(0.0f), swingTransform(-1.0f)(titleTexts())}));
    EXPECT_EQ(appearFrame(0.375f), pictures({whiteOverlay(0.45f), swingTransform(-0.5f)(titleTexts())}));
}

TEST(TitleScreen, DisappearanceSwingsOutWithoutBlocking) {
    const InputBlockingAnimation<Picture>& disappear = titleDisappearAnimation();
    EXPECT_EQ(ibaDuration(disappear), 2.0f);
    EXPECT_EQ(disappear.ibaSchedule, (Schedule{{false, 2.0f}, {false, infiniteDuration}}));
    // Texts and veil leave at different speeds. At 0.375 the texts are half out (0.375 / 0.75),
    // while the veil, fading over 2 seconds, is at 0.9 x (1 - 0.375 / 2) = 0.73125. By 1.0 the
    // texts are gone and half the veil is left.
    EXPECT_EQ(disappearFrame(0.375f), pictures({whiteOverlay(0.73125f), swingTransform(0.5f)(titleTexts())}));
    EXPECT_EQ(disappearFrame(1.0f), pictures({whiteOverlay(0.45f), blank()}));
    EXPECT_EQ(finalFrame(disappear), pictures({whiteOverlay(0.0f), blank()}));
}

TEST(TitleScreen, ShownAtStartWithoutBlocking) {
    TitleNetwork title;
    EXPECT_EQ(title.frame(), titlePicture());
    EXPECT_FALSE(title.blocked());
    title.stepUntil(1.1f);
    EXPECT_EQ(title.frame(), titleWithHiddenPrompt());
    EXPECT_FALSE(title.blocked());
    EXPECT_EQ(title.unblocked, 0);
}

TEST(TitleScreen, AnyKeyOrButtonPressDismisses) {
    const struct {
        std::string name;
        WindowEvent event;
    } presses[] = {
        {"right key", press(CharKey{'d'})},         {"upper-case letter", press(CharKey{'W'})},
        {"space", press(SpecialKey::Space)},        {"arrow", press(SpecialKey::Left)},
        {"mouse button", press(MouseButton::Left)}, {"wheel", press(MouseButton::WheelUp)},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        // Each case needs a network of its own, since the press dismisses the title.
        TitleNetwork title;
        title.stepUntil(1.1f);  // the prompt is in its hidden phase
        title.send(p.event);
        // The disappearance starts from its own first frame, prompt included.
        EXPECT_EQ(title.frame(), disappearFrame(0.0f));
        EXPECT_EQ(title.frame(), pictures({whiteOverlay(0.9f), swingTransform(0.0f)(titleTexts())}));
        EXPECT_FALSE(title.blocked());
        // 130 steps are about 2.17 seconds, just past the 2 seconds of the disappearance.
        title.steps(130);
        EXPECT_EQ(title.frame(), pictures({whiteOverlay(0.0f), blank()}));
        EXPECT_FALSE(title.blocked());
    }
}

TEST(TitleScreen, ReleasesMotionAndResizesDoNotDismiss) {
    const struct {
        std::string name;
        WindowEvent event;
    } others[] = {
        {"key release", release(CharKey{'d'})},
        {"button release", release(MouseButton::Left)},
        {"motion", MotionEvent{Point{10.0f, 20.0f}}},
        {"resize", ResizeEvent{800, 600}},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        TitleNetwork title;
        title.send(o.event);
        title.steps(3);
        EXPECT_EQ(title.frame(), titlePicture());
        // A real press must still dismiss the title, which shows that the earlier event left the
        // screen in its steady state.
        title.send(press(CharKey{'x'}));
        EXPECT_EQ(title.frame(), disappearFrame(0.0f));
    }
}

TEST(TitleScreen, PressesWhileGoneAreNoDismissals) {
    TitleNetwork title;
    title.send(press(CharKey{'d'}));
    const float start = title.elapsed;
    title.steps(30);
    title.send(press(CharKey{'d'}));
    // A second press that restarted the animation would give frame 0 here; instead it is half a
    // second in.
    EXPECT_EQ(title.frame(), disappearFrame(title.elapsed - start));
    title.steps(150);
    title.send(press(MouseButton::Right));
    EXPECT_EQ(title.frame(), pictures({whiteOverlay(0.0f), blank()}));
    EXPECT_FALSE(title.blocked());
}

TEST(TitleScreen, ReappearanceCutsADisappearanceShort) {
    TitleNetwork title;
    title.send(press(CharKey{'d'}));
    title.steps(30);
    title.reappear();
    EXPECT_EQ(title.frame(), appearFrame(0.0f));
    EXPECT_TRUE(title.blocked());
    // No step has run since the reappearance, so this is the time at which it began.
    const float start = title.elapsed;

    // Presses during the appearance dismiss nothing.
    title.steps(20);
    title.send(press(CharKey{'d'}));
    EXPECT_EQ(title.frame(), appearFrame(title.elapsed - start));
    EXPECT_TRUE(title.blocked());

    // This stops at 44 steps, about 0.733 seconds into the appearance and just short of its end at
    // 0.75. Three more steps reach about 0.783.
    title.stepUntil(start + 0.73f);
    EXPECT_TRUE(title.blocked());
    EXPECT_EQ(title.unblocked, 0);
    title.steps(3);
    EXPECT_FALSE(title.blocked());
    EXPECT_EQ(title.unblocked, 1);
    // The blink does not restart with the title: about 1.283 seconds have elapsed in total, so the
    // prompt is in its hidden phase.
    EXPECT_EQ(title.frame(), steadyTitleFrame(title.elapsed));

    // Shown again: the next press dismisses it again.
    title.send(press(SpecialKey::Enter));
    EXPECT_EQ(title.frame(), disappearFrame(0.0f));
}

TEST(TitleScreen, ReappearanceWhileShownStaysInvisibleButBlocks) {
    TitleNetwork title;
    title.steps(6);
    title.reappear();
    EXPECT_EQ(title.frame(), steadyTitleFrame(title.elapsed));
    EXPECT_TRUE(title.blocked());
    // 48 steps are 0.8 seconds, enough to outlast the block of 0.75.
    title.steps(48);
    EXPECT_FALSE(title.blocked());
    EXPECT_EQ(title.unblocked, 1);
    EXPECT_EQ(title.frame(), steadyTitleFrame(title.elapsed));
}

TEST(TitleScreen, PressDuringAnInvisibleReappearanceIsUndoneWhenItEnds) {
    TitleNetwork title;
    title.reappear();
    title.steps(10);
    // Unlike a press during a visible appearance, this one does dismiss the title, although input
    // is blocked.
    title.send(press(CharKey{'q'}));
    const float start = title.elapsed;
    EXPECT_EQ(title.frame(), disappearFrame(0.0f));
    title.steps(10);
    EXPECT_EQ(title.frame(), disappearFrame(title.elapsed - start));
    // The auxiliary appearance ends: the steady title is back at once.
    title.steps(40);
    EXPECT_EQ(title.unblocked, 1);
    // After 60 steps the elapsed time is about 1.0, right where the prompt hides, so a sum rounded
    // differently from the network's could expect the wrong phase.
    EXPECT_EQ(title.frame(), steadyTitleFrame(title.elapsed));
}
