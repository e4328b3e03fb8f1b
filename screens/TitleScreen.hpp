#pragma once

// The title screen: a white veil with the game's title, a subtitle and a
// blinking prompt over the play screen. Any key or mouse-button press swings
// and fades it away without blocking input; the reappear event swings and
// fades it back in, blocking input for 0.75 s.

#include <string>

#include "core/Animation.hpp"
#include "core/InputBlocking.hpp"
#include "platform/frp/Frp.hpp"
#include "platform/picture/Picture.hpp"
#include "platform/picture/WindowEvent.hpp"
#include "screens/LevelCard.hpp"

inline const std::string subtitleText = "Pellwick's entry for Quernfest";
inline const std::string pressAnyKeyText = "Press any key to begin!";

// The game's title in bold at scale 0.34 from (-312, 100).
[[nodiscard]] const Picture& titleHeading();
// The subtitle with its short rising stroke, scaled by 0.2 from (-290, 50).
[[nodiscard]] const Picture& subtitlePicture();
// The prompt at scale 0.3 from (-250, -100).
[[nodiscard]] const Picture& pressAnyKeyPicture();
// [[titleHeading, subtitlePicture], pressAnyKeyPicture].
[[nodiscard]] const Picture& titleTexts();
// [whiteOverlay(0.9), titleTexts].
[[nodiscard]] const Picture& titlePicture();

// Endless; at time t the transform keeps its picture while
// floatMod(t, 1.3) < 1.0 and gives the empty picture otherwise.
[[nodiscard]] const Animation<PictureTransform>& blinkPressAnyKey();

// The shown title at elapsed time T, its prompt blinking in the phase of T
// (counted from the program's start). Every frame is one of two shared values;
// an infinite or NaN T gives titlePicture.
[[nodiscard]] Picture steadyTitleFrame(float T);

// The veil fading in while the texts swing in from the right: 0.75 s, blocking.
[[nodiscard]] const InputBlockingAnimation<Picture>& titleAppearAnimation();
// The texts swinging out to the left and vanishing while the veil fades out:
// 2.0 s, never blocking; its final frame shows nothing.
[[nodiscard]] const InputBlockingAnimation<Picture>& titleDisappearAnimation();

// The title layer as a piece of the network being built. Its value is the
// picture to draw; it blocks input only while an appearance runs, and its
// unblocked event occurs when an appearance has ended. A key press dismisses
// the title when the title accepted keys as the firing began; the end of an
// appearance makes it accept keys again.
[[nodiscard]] InputBlocking<Picture> titleScreen(Event<Unit> reappear, Event<Unit> step, Behaviour<float> time,
                                                 Event<WindowEvent> input);
