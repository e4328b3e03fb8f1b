#pragma once

// The ending: the window fades to white, the credits scroll up from below
// while "The End" rises to the middle, and "The End" stays alone on white for
// good. Everything here depends on the ending's local time alone.

#include <vector>

#include "core/Animation.hpp"
#include "core/InputBlocking.hpp"
#include "platform/picture/Picture.hpp"
#include "screens/LevelCard.hpp"

// "The End" unscaled from (-270, 0), thickened over offsets (0..8, 0..2).
[[nodiscard]] const Picture& theEndPicture();

// The four headings, bold: "Credits", "Programming", "Art", "Playtesting".
[[nodiscard]] const std::vector<Picture>& creditHeadings();

// The 15 credit entries, top to bottom; the empty ones hold a line's space.
[[nodiscard]] const std::vector<Picture>& creditLines();

// The entries stacked 20 units apart: the last entry at y = 0, the first at
// y = 280.
[[nodiscard]] const Picture& creditColumn();

// The window fading from transparent to opaque white over 5 s.
[[nodiscard]] const Animation<Picture>& endingFade();

// The translation of the scrolling block, from (0, -800) to (0, 0) over 20 s.
[[nodiscard]] const Animation<PictureTransform>& creditsScroll();

// Endless: the fade's 5 s followed by the endless rest.
inline constexpr float endingDuration = 5.0f + (20.0f + infiniteDuration);

// The ending at local time t: the fade while t < 5, then opaque white under
// the scrolling block while t < 25, then "The End" alone on white.
[[nodiscard]] Picture endingFrame(float t);

// endingFrame for endingDuration, blocking input for good.
[[nodiscard]] const InputBlockingAnimation<Picture>& endingAnimation();
