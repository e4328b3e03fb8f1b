/*
 * Builds the closing sequence as a function of local time. endingFrame picks one of three phases,
 * sampling the fade or the scroll for the first two, and endingAnimation wraps it as a single
 * endless animation that blocks input. The fixed pictures and the animations are function-local
 * statics, built on first use and then shared.
 */
#include "screens/Ending.hpp"

#include <string>
#include <utility>

#include "core/Vec2d.hpp"
#include "screens/Drawing.hpp"

namespace {

// A credit line: black text at scale 0.15. Headings thicken it outside the
// scale, so their offsets are in the column's unscaled units.
Picture creditLine(std::string s) { return scaled(0.15f, 0.15f, blackText(std::move(s))); }

// "Pellwick" with its short rising stroke, which lies outside the text's scale.
const Picture& programmerCredit() {
    static const Picture p = pictures({creditLine("Pellwick"), blackLine({Point{97.0f, 12.0f}, Point{101.0f, 14.0f}})});
    return p;
}

// "The End" and the credits above it, before the scroll moves them.
const Picture& scrollingBlock() {
    static const Picture p = pictures({theEndPicture(), translated(-210.0f, 240.0f, creditColumn())});
    return p;
}

}  // namespace

const Picture& theEndPicture() {
    // The shift to x = -270 lies inside the thickening, so the 27 copies spread from there by up
    // to 8 units in x and 2 in y.
    static const Picture p = thickPicture(IV{8, 2}, translated(-270.0f, 0.0f, blackText("The End")));
    return p;
}

const std::vector<Picture>& creditHeadings() {
    static const std::vector<Picture> headings{
        thickPicture(IV{2, 1}, creditLine("Credits")),
        thickPicture(IV{1, 1}, creditLine("Programming")),
        thickPicture(IV{1, 1}, creditLine("Art")),
        thickPicture(IV{1, 1}, creditLine("Playtesting")),
    };
    return headings;
}

const std::vector<Picture>& creditLines() {
    static const std::vector<Picture> lines = [] {
        // The indices below rely on the order in creditHeadings; reordering that list would put
        // headings over the wrong sections.
        const std::vector<Picture>& h = creditHeadings();
        return std::vector<Picture>{
            h[0],
            blank(),
            blank(),
            h[1],
            programmerCredit(),
            blank(),
            h[2],
            programmerCredit(),
            blank(),
            h[3],
            creditLine("Tarrosa"),
            blank(),
            blank(),
            creditLine("Created in 48h for Quernfest, with"),
            creditLine("the theme \"Undo\"."),
        };
    }();
    return lines;
}

const Picture& creditColumn() {
    // columnOfPictures puts its first picture at y = 0 and stacks upwards, so the entries go in
    // reversed: the last line lands at 0 and "Credits", 14 steps up, at 14 x 20 = 280.
    static const Picture p =
        columnOfPictures(20.0f, std::vector<Picture>(creditLines().rbegin(), creditLines().rend()));
    return p;
}

const Animation<Picture>& endingFade() {
    static const Animation<Picture> a = animationFmap(whiteOverlay, tween(5.0f, 0.0f, 1.0f));
    return a;
}

const Animation<PictureTransform>& creditsScroll() {
    static const Animation<PictureTransform> a = animationFmap(
        [](float y) -> PictureTransform { return [y](Picture p) { return translated(0.0f, y, std::move(p)); }; },
        tween(20.0f, -800.0f, 0.0f));
    return a;
}

Picture endingFrame(float t) {
    const Animation<Picture>& fade = endingFade();
    if (t < fade.animationDuration) return fade.animationFunction(t);
    // The scroll counts from the end of the fade: t = 15 gives s = 10, halfway, with the block 400
    // units below its final place.
    const float s = t - fade.animationDuration;
    const Animation<PictureTransform>& scroll = creditsScroll();
    if (s < scroll.animationDuration)
        return pictures({whiteOverlay(1.0f), scroll.animationFunction(s)(scrollingBlock())});
    // The scroll ends at offset 0, so "The End" stays where the block left it and only the credits
    // drop out.
    static const Picture theEndAlone = pictures({whiteOverlay(1.0f), theEndPicture()});
    return theEndAlone;
}

const InputBlockingAnimation<Picture>& endingAnimation() {
    static const InputBlockingAnimation<Picture> a = blocking(Animation<Picture>{endingFrame, endingDuration});
    return a;
}
