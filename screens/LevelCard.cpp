/*
 * Builds the level-change animation from two layers that run side by side, a white flash and a
 * text card. The flash turns alpha tweens into veils and alone decides how long input is blocked.
 * The card follows a swing parameter from -1 to 1, with 0 as its resting pose, and runs backwards
 * when a level is undone. flashUnder joins the layers by turning each flash frame into a function
 * that draws the card's frame on top.
 */
#include "screens/LevelCard.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/Levels.hpp"
#include "screens/Drawing.hpp"

namespace {

const Picture& screenPolygon() {
    static const Picture p = polygon(screenRectPath());
    return p;
}

Picture veil(float alpha) { return coloured(Colour{1.0f, 1.0f, 1.0f, alpha}, screenPolygon()); }

// The card's text at scale k with its origin at (-125, dy).
Picture cardLine(std::string s, float k, float dy) {
    // Scaling happens inside the translation, so -125 and dy are not multiplied by k.
    return translated(-125.0f, dy, scaled(k, k, blackText(std::move(s))));
}

}  // namespace

Picture whiteOverlay(float alpha) {
    static const Picture full = veil(0.9f);
    static const Picture opaque = veil(1.0f);
    const float clamped = 1.0f <= alpha ? 1.0f : alpha;
    // The exact comparisons let the held veil and the opaque one reuse shared pictures; other
    // alphas build a new coloured picture around the shared polygon.
    if (clamped == 1.0f) return opaque;
    if (clamped == 0.9f) return full;
    return veil(clamped);
}

PictureTransform drawnOver(Picture below) {
    return [below = std::move(below)](Picture above) { return pictures({below, std::move(above)}); };
}

Picture levelCaption(std::int64_t n) { return cardLine("Level " + std::to_string(n), 0.5f, 100.0f); }

// The table is indexed from 0, so level n sits at n - 1: going up to 3 reads entry 2, while going
// down to 3 reads entry 3, which belongs to level 4.
Picture levelMessagePicture(bool up, std::int64_t n) {
    const auto& table = levelTable();
    if (up) return cardLine(table.at(static_cast<std::size_t>(n - 1)).ldAppearMessage, 0.3f, 0.0f);
    return cardLine(table.at(static_cast<std::size_t>(n)).ldDisappearMessage, 0.2f, 0.0f);
}

Picture levelCardPicture(bool up, std::int64_t n) { return pictures({levelCaption(n), levelMessagePicture(up, n)}); }

float scaleAt(float s) {
    static const Animation<float> scaleTween = tween(1.0f, 1.0f, 1.5f);
    return sampleOr(1.5f, scaleTween, s);
}

float angleAt(float s) {
    static const Animation<float> angleTween = tween(1.0f, 0.0f, -45.0f);
    return sampleOr(-45.0f, angleTween, s);
}

// The card is raised by 960, turned about the origin and lowered again, which puts the pivot at
// (0, -960). At s = -1 the scale is 0.5 and the angle 45, s = 0 leaves the card as it is, and s =
// 1 gives 1.5 and -45.
PictureTransform swingTransform(float s) {
    const float k = scaleAt(s);
    const float a = angleAt(s);
    return [k, a](Picture p) {
        return translated(0.0f, -960.0f, rotated(a, translated(0.0f, 960.0f, scaled(k, k, std::move(p)))));
    };
}

const Animation<PictureTransform>& swingIn() {
    static const Animation<PictureTransform> a = animationFmap(swingTransform, tween(0.75f, -1.0f, 0.0f));
    return a;
}

const Animation<PictureTransform>& swingOut() {
    static const Animation<PictureTransform> a = animationFmap(swingTransform, tween(0.75f, 0.0f, 1.0f));
    return a;
}

Animation<Picture> applyTransformAnimation(Animation<PictureTransform> transforms, Picture p) {
    return animationAp(std::move(transforms), holdForever(std::move(p)));
}

const Animation<Picture>& whiteFadeIn() {
    // Only the animation part is taken from the alpha; levelFlash sets the blocking anew.
    static const Animation<Picture> a = animationFmap(whiteOverlay, whiteFadeInAlpha().ibaAnimation);
    return a;
}

const Animation<Picture>& whiteHold() {
    static const Animation<Picture> a = holdFor(0.75f, whiteOverlay(0.9f));
    return a;
}

const Animation<Picture>& whiteFadeOut() {
    static const Animation<Picture> a = animationFmap(whiteOverlay, whiteFadeOutAlpha().ibaAnimation);
    return a;
}

const InputBlockingAnimation<Picture>& levelFlash() {
    static const InputBlockingAnimation<Picture> a = appendBlockingAnimations(
        blocking(whiteFadeIn()), appendBlockingAnimations(blocking(whiteHold()), nonBlocking(whiteFadeOut())));
    return a;
}

Animation<Picture> levelChangeScene(bool up, std::int64_t n) {
    const Picture card = levelCardPicture(up, n);
    return andThen(easeOut(applyTransformAnimation(swingIn(), card)),
                   andThen(holdFor(0.75f, card), easeIn(applyTransformAnimation(swingOut(), card))));
}

// The scene lasts 2.25 s and the flash 3.5 s; the endless blank fills the card layer for the
// remaining 1.25 s.
Animation<Picture> levelUpCard(std::int64_t n) { return andThen(levelChangeScene(true, n), holdForever(blank())); }

Animation<Picture> levelDownCard(std::int64_t n) {
    // The finite scene is reversed before the blank is appended, since an endless animation has no
    // last moment to start from.
    return andThen(reverseAnimation(levelChangeScene(false, n)), holdForever(blank()));
}

namespace {

// The flash with the card layer drawn over it.
InputBlockingAnimation<Picture> flashUnder(Animation<Picture> card) {
    // The flash does not depend on n, so one mapped animation serves every level; the card joins
    // as non-blocking to leave input blocking to the flash.
    static const InputBlockingAnimation<PictureTransform> flashes = blockingAnimationFmap(drawnOver, levelFlash());
    return parallelBlockingAnimations(flashes, nonBlocking(std::move(card)));
}

}  // namespace

InputBlockingAnimation<Picture> levelUpAnimation(std::int64_t n) { return flashUnder(levelUpCard(n)); }

InputBlockingAnimation<Picture> levelDownAnimation(std::int64_t n) { return flashUnder(levelDownCard(n)); }

Picture levelCardOnOverlay(bool up, std::int64_t n) { return pictures({whiteOverlay(0.9f), levelCardPicture(up, n)}); }

const InputBlockingAnimation<float>& whiteFadeInAlpha() {
    static const InputBlockingAnimation<float> a = blocking(tween(0.75f, 0.0f, 0.9f));
    return a;
}

const InputBlockingAnimation<float>& whiteFadeOutAlpha() {
    static const InputBlockingAnimation<float> a = nonBlocking(tween(2.0f, 0.9f, 0.0f));
    return a;
}
