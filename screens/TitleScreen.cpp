/*
 * Builds the title's pictures and animations once each, in function-local statics, and wires them
 * into the event network. titleScreen switches its output on one flag: while keys are accepted it
 * draws the steady, blinking title from the elapsed time, and otherwise it draws what the main
 * blocker is playing. A dismissal clears the flag and starts the disappearance; a reappear event
 * starts the appearance, whose end sets the flag again.
 */
#include "screens/TitleScreen.hpp"

#include <utility>

#include "core/KeyEvents.hpp"
#include "core/Levels.hpp"
#include "screens/Drawing.hpp"

namespace {

const Picture& headingAndSubtitle() {
    static const Picture p = pictures({titleHeading(), subtitlePicture()});
    return p;
}

// The steady title with its prompt hidden.
const Picture& titleWithoutPrompt() {
    // Nested like titlePicture, with the empty picture in the prompt's place, so it matches what
    // the general branch of titleAroundPrompt would build.
    static const Picture p = pictures({whiteOverlay(0.9f), pictures({headingAndSubtitle(), blank()})});
    return p;
}

// The steady title around the prompt as the blink leaves it. The blink gives
// the prompt itself or the empty picture, each of which has a prebuilt frame.
Picture titleAroundPrompt(const Picture& prompt) {
    if (prompt == pressAnyKeyPicture()) return titlePicture();
    if (prompt == blank()) return titleWithoutPrompt();
    return pictures({whiteOverlay(0.9f), pictures({headingAndSubtitle(), prompt})});
}

const Animation<Picture>& steadyTitleAnimation() {
    static const Animation<Picture> a =
        animationFmap([](const PictureTransform& blink) { return titleAroundPrompt(blink(pressAnyKeyPicture())); },
                      blinkPressAnyKey());
    return a;
}

}  // namespace

const Picture& titleHeading() {
    static const Picture p = boldPicture(translated(-312.0f, 100.0f, scaled(0.34f, 0.34f, blackText(gameTitle))));
    return p;
}

const Picture& subtitlePicture() {
    // The stroke is given in the text's own units and goes through the same scale and move: (650,
    // 80) lands at (-160, 66) and (670, 90) at (-156, 68).
    static const Picture p = translated(
        -290.0f, 50.0f,
        scaled(0.2f, 0.2f,
               pictures({blackText(subtitleText), blackLine({Point{650.0f, 80.0f}, Point{670.0f, 90.0f}})})));
    return p;
}

const Picture& pressAnyKeyPicture() {
    static const Picture p = translated(-250.0f, -100.0f, scaled(0.3f, 0.3f, blackText(pressAnyKeyText)));
    return p;
}

const Picture& titleTexts() {
    static const Picture p = pictures({headingAndSubtitle(), pressAnyKeyPicture()});
    return p;
}

const Picture& titlePicture() {
    static const Picture p = pictures({whiteOverlay(0.9f), titleTexts()});
    return p;
}

const Animation<PictureTransform>& blinkPressAnyKey() {
    static const Animation<PictureTransform> a =
        loopForever(Animation<PictureTransform>{[](float u) -> PictureTransform {
                                                    // u is the time within one 1.3 s turn: t = 2.4 gives
                                                    // 1.1 and hides the prompt, t = 2.8 gives 0.2 and
                                                    // shows it.
                                                    if (u < 1.0f) return [](Picture p) { return p; };
                                                    return [](Picture) { return blank(); };
                                                },
                                                1.3f});
    return a;
}

Picture steadyTitleFrame(float T) { return sampleOr(titlePicture(), steadyTitleAnimation(), T); }

const InputBlockingAnimation<Picture>& titleAppearAnimation() {
    static const InputBlockingAnimation<Picture> a =
        parallelBlockingAnimations(blockingAnimationFmap(drawnOver, blocking(whiteFadeIn())),
                                   blocking(applyTransformAnimation(swingIn(), titleTexts())));
    return a;
}

const InputBlockingAnimation<Picture>& titleDisappearAnimation() {
    // A parallel combination lasts as long as its shorter part. The endless blank hold after the
    // swing keeps the texts from cutting the veil's fade short, and leaves nothing of them on
    // screen while the veil finishes.
    static const InputBlockingAnimation<Picture> a = parallelBlockingAnimations(
        blockingAnimationFmap(drawnOver, nonBlocking(whiteFadeOut())),
        nonBlocking(andThen(applyTransformAnimation(swingOut(), titleTexts()), holdForever(blank()))));
    return a;
}

InputBlocking<Picture> titleScreen(Event<Unit> reappear, Event<Unit> step, Behaviour<float> time,
                                   Event<WindowEvent> input) {
    const Event<InputBlockingAnimation<Picture>> appearances =
        mapEvent([](Unit) { return titleAppearAnimation(); }, reappear);
    // Plays appearances alone, so its unblocked event marks the end of an appearance. It does not
    // depend on the dismissals, so acceptingKeys can be defined before the main blocker exists.
    const InputBlocking<Picture> titleReappearBlocker = inputBlocking(step, time, blank(), appearances);

    // The gate reads acceptingKeys as it stood before the firing, and the hold
    // changes only at the firing's end, so the cycle through the loop is sound.
    const BehaviourLoop<bool> acceptingKeysLoop;
    const Event<Key> titleDismissals = gateEvent(acceptingKeysLoop.behaviour(), keyPresses(input));
    // Dismissals are merged first: when both occur in one firing, the end of the
    // appearance wins and the title accepts keys.
    const Behaviour<bool> acceptingKeys =
        holdLatest(true, mergeEvents(mapEvent([](const Key&) { return false; }, titleDismissals),
                                     mapEvent([](Unit) { return true; }, titleReappearBlocker.ibUnblocked)));
    acceptingKeysLoop.define(acceptingKeys);

    const InputBlocking<Picture> mainBlocker = inputBlocking(
        step, time, titlePicture(),
        mergeEvents(appearances, mapEvent([](const Key&) { return titleDisappearAnimation(); }, titleDismissals)));

    // After a dismissal the flag stays false, so the blocker's blank final frame keeps the title
    // hidden until an appearance has played to its end.
    const Behaviour<Picture> value = combineBehaviours(
        [](bool accepting, float t, const Picture& playing) { return accepting ? steadyTitleFrame(t) : playing; },
        acceptingKeys, time, mainBlocker.ibValue);
    return InputBlocking<Picture>{value, mainBlocker.ibBlocked, mainBlocker.ibUnblocked};
}
