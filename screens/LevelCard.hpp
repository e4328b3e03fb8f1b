#pragma once

// The level-change card: a full-window white flash with a card swinging in,
// resting and swinging out about a pivot far below the window. The white veil
// and the swings serve the title screen as well.

#include <cstdint>
#include <functional>

#include "core/Animation.hpp"
#include "core/InputBlocking.hpp"
#include "platform/picture/Picture.hpp"

// A picture transform; an Animation of them is a transform animation.
using PictureTransform = std::function<Picture(Picture)>;

// The whole window in white at the given alpha; only alphas above 1.0 are
// clamped (to 1.0). Every veil shares one polygon, and the veils at 0.9 (the
// full flash) and 1.0 are single shared values.
[[nodiscard]] Picture whiteOverlay(float alpha);

// The transform that draws `below` first and its argument over it.
[[nodiscard]] PictureTransform drawnOver(Picture below);

// "Level n" in black at scale 0.5, its origin at (-125, 100).
[[nodiscard]] Picture levelCaption(std::int64_t n);

// The message line for the new level n, origin at (-125, 0). Going up it is
// the appear message of level n at scale 0.3; going down it is the disappear
// message of level n + 1 (the level just undone) at scale 0.2.
// Requires 1 <= n <= 13 going up and 0 <= n <= 12 going down; other numbers
// address no level and throw from the table lookup.
[[nodiscard]] Picture levelMessagePicture(bool up, std::int64_t n);

// [levelCaption(n), levelMessagePicture(up, n)].
[[nodiscard]] Picture levelCardPicture(bool up, std::int64_t n);

// The card's scale and angle at swing parameter s: the straight lines
// 1 + 0.5 s and -45 s below s = 1 (extrapolated for negative s), 1.5 and -45
// from 1 on and for a NaN s.
[[nodiscard]] float scaleAt(float s);
[[nodiscard]] float angleAt(float s);

// The card's pose at swing parameter s: scaled by scaleAt(s), then turned by
// angleAt(s) about the pivot (0, -960).
[[nodiscard]] PictureTransform swingTransform(float s);

// Transform animations of 0.75 s: parameter -1 -> 0 and 0 -> 1.
[[nodiscard]] const Animation<PictureTransform>& swingIn();
[[nodiscard]] const Animation<PictureTransform>& swingOut();

// The transform animation applied to p: at t its transform at t applied to p,
// lasting as long as the transform animation.
[[nodiscard]] Animation<Picture> applyTransformAnimation(Animation<PictureTransform> transforms, Picture p);

// The veil fading in (alpha 0 -> 0.9, 0.75 s), held at 0.9 (0.75 s) and
// fading out (0.9 -> 0, 2.0 s).
[[nodiscard]] const Animation<Picture>& whiteFadeIn();
[[nodiscard]] const Animation<Picture>& whiteHold();
[[nodiscard]] const Animation<Picture>& whiteFadeOut();

// The three fades in a row, 3.5 s, blocking input for the first 1.5 s.
[[nodiscard]] const InputBlockingAnimation<Picture>& levelFlash();

// The card swinging in (eased out), resting 0.75 s and swinging out (eased
// in): 2.25 s.
[[nodiscard]] Animation<Picture> levelChangeScene(bool up, std::int64_t n);

// The card layers: the scene forwards (up) or backwards (down), then the empty
// picture for good.
[[nodiscard]] Animation<Picture> levelUpCard(std::int64_t n);
[[nodiscard]] Animation<Picture> levelDownCard(std::int64_t n);

// The flash with the card over it, 3.5 s, blocking input while t < 1.5; n is
// the new level number (1..13 going up, 0..12 going down).
[[nodiscard]] InputBlockingAnimation<Picture> levelUpAnimation(std::int64_t n);
[[nodiscard]] InputBlockingAnimation<Picture> levelDownAnimation(std::int64_t n);

// The card at rest over the full flash: [whiteOverlay(0.9), levelCardPicture(up, n)].
[[nodiscard]] Picture levelCardOnOverlay(bool up, std::int64_t n);

// The alphas of the fades on their own: 0 -> 0.9 over 0.75 s blocking input
// throughout, and 0.9 -> 0 over 2.0 s never blocking.
[[nodiscard]] const InputBlockingAnimation<float>& whiteFadeInAlpha();
[[nodiscard]] const InputBlockingAnimation<float>& whiteFadeOutAlpha();
