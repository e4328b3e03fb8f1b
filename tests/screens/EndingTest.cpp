/*
 * Checks the closing sequence as a function of time: a fade to white, credits scrolling together
 * with the closing words, then those words alone. Most tests compare whole pictures with ones
 * built here. Where only positions matter, originsOf walks the picture tree and adds up the
 * translations above each copy of a given part. The last test covers the animation that wraps the
 * frames and its input blocking.
 */
#include "screens/Ending.hpp"

#include <gtest/gtest.h>

#include "core/Levels.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The nesting of scale, colour and text must match the credits' own, because pictures are compared
// as trees.
Picture creditText(const std::string& s) { return scaled(0.15f, 0.15f, coloured(black, text(s))); }

const Picture& whiteScreen() {
    static const Picture p = coloured(Colour{1.0f, 1.0f, 1.0f, 1.0f}, polygon(screenRectPath()));
    return p;
}

// Where copies of `target` lie in `root`: the sum of the translations above
// each copy, in drawing order. Only lists, colours and translations are
// entered, so the positions are in the root's units.
void collectOrigins(const Picture& root, const Picture& target, Point at, std::vector<Point>& found) {
    // Testing for a match before descending lets a whole list or translation be the target. A
    // match is not searched further, and its own translation is not part of the reported origin.
    if (root == target) {
        found.push_back(at);
        return;
    }
    if (const auto* list = std::get_if<Pictures>(&root.node())) {
        const auto& [elements] = *list;
        for (const Picture& p : elements) collectOrigins(p, target, at, found);
    } else if (const auto* shifted = std::get_if<Translated>(&root.node())) {
        const auto& [dx, dy, inner] = *shifted;
        collectOrigins(inner, target, Point{at.x + dx, at.y + dy}, found);
    } else if (const auto* painted = std::get_if<Coloured>(&root.node())) {
        const auto& [colour, inner] = *painted;
        collectOrigins(inner, target, at, found);
    }
}

std::vector<Point> originsOf(const Picture& root, const Picture& target) {
    std::vector<Point> found;
    collectOrigins(root, target, Point{0.0f, 0.0f}, found);
    return found;
}

}  // namespace

TEST(Ending, FadesToWhiteOverFiveSeconds) {
    EXPECT_EQ(endingFrame(0.0f), coloured(Colour{1.0f, 1.0f, 1.0f, 0.0f}, polygon(screenRectPath())));
    // The opacity is the time over five seconds: 2.5 / 5 = 0.5.
    EXPECT_EQ(endingFrame(2.5f), coloured(Colour{1.0f, 1.0f, 1.0f, 0.5f}, polygon(screenRectPath())));
}

TEST(Ending, ScrollsTheCreditsThenShowsTheEndAlone) {
    const Picture block = pictures({theEndPicture(), translated(-210.0f, 240.0f, creditColumn())});
    // Time 5 already belongs to the scroll, with the white at full opacity. From -800 at 5 to -400
    // at 15 is 40 units a second, which reaches 0 at 25, where the credits are gone.
    EXPECT_EQ(endingFrame(5.0f), pictures({whiteScreen(), translated(0.0f, -800.0f, block)}));
    EXPECT_EQ(endingFrame(15.0f), pictures({whiteScreen(), translated(0.0f, -400.0f, block)}));
    for (const float t : {25.0f, 26.0f, 1.0e6f}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(endingFrame(t), pictures({whiteScreen(), theEndPicture()}));
    }
}

TEST(Ending, TheEndIsThickenedOutsideItsTranslation) {
    // The search target includes the shift by -270, so the origins found are the thickening
    // offsets alone. Were the shift outside the copies, this target would not occur in the tree.
    const Picture word = translated(-270.0f, 0.0f, coloured(black, text("The End")));
    const std::vector<Point> copies = originsOf(theEndPicture(), word);
    // Offsets 0 to 8 across and 0 to 2 up give 9 x 3 copies. Up varies fastest, so the fourth copy
    // is the first one moved sideways.
    ASSERT_EQ(copies.size(), 27u);
    EXPECT_EQ(copies.front(), (Point{0.0f, 0.0f}));
    EXPECT_EQ(copies[1], (Point{0.0f, 1.0f}));
    EXPECT_EQ(copies[3], (Point{1.0f, 0.0f}));
    EXPECT_EQ(copies.back(), (Point{8.0f, 2.0f}));
}

TEST(Ending, CreditsListFifteenEntries) {
    const Picture programmer =
        pictures({creditText("Pellwick"), coloured(black, line({Point{97.0f, 12.0f}, Point{101.0f, 14.0f}}))});
    const std::vector<Picture>& entries = creditLines();
    ASSERT_EQ(entries.size(), 15u);
    const struct {
        std::size_t entry;  // counted from 1, top to bottom
        Picture picture;
    } expected[] = {
        {2, blank()},
        {3, blank()},
        {5, programmer},
        {6, blank()},
        {8, programmer},
        {9, blank()},
        {11, creditText("Tarrosa")},
        {12, blank()},
        {13, blank()},
        {14, creditText("Created in 48h for Quernfest, with")},
        {15, creditText("the theme \"Undo\".")},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.entry);
        EXPECT_EQ(entries[e.entry - 1], e.picture);
    }
    const struct {
        std::size_t entry;
        std::string title;
        // Six copies come from offsets up to (2, 1), 3 x 2, and four from offsets up to (1, 1), 2
        // x 2; the last copy lies at that corner.
        std::size_t copies;
    } headings[] = {{1, "Credits", 6}, {4, "Programming", 4}, {7, "Art", 4}, {10, "Playtesting", 4}};
    ASSERT_EQ(creditHeadings().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& h = headings[i];
        SCOPED_TRACE(h.title);
        EXPECT_EQ(entries[h.entry - 1], creditHeadings()[i]);
        const std::vector<Point> copies = originsOf(creditHeadings()[i], creditText(h.title));
        ASSERT_EQ(copies.size(), h.copies);
        EXPECT_EQ(copies.back(), (Point{h.copies == 6 ? 2.0f : 1.0f, 1.0f}));
    }
}

TEST(Ending, CreditEntriesRiseTwentyUnitsApart) {
    // Entry k starts at (-210, 240 + 20 (15 - k) + y); at t = 15 the scroll's y is -400.
    const Picture frame = endingFrame(15.0f);
    // The blanks and the repeated entry are left out, since a search by value must find exactly
    // one place here. Entry 1 lies at 240 + 20 * 14 - 400 = 120, entry 15 at -160.
    for (const std::size_t k : {1u, 4u, 7u, 10u, 11u, 14u, 15u}) {
        SCOPED_TRACE(k);
        const std::vector<Point> at = originsOf(frame, creditLines()[k - 1]);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0], (Point{-210.0f, 240.0f + 20.0f * static_cast<float>(15 - k) - 400.0f}));
    }
    // The column is drawn bottom up: entry 8 before entry 5.
    const std::vector<Point> programmer = originsOf(frame, creditLines()[4]);
    // Entry 8 lies at 240 + 20 * 7 - 400 = -20 and entry 5 at 240 + 20 * 10 - 400 = 40.
    EXPECT_EQ(programmer, (std::vector<Point>{{-210.0f, -20.0f}, {-210.0f, 40.0f}}));
    EXPECT_EQ(originsOf(frame, theEndPicture()), (std::vector<Point>{{0.0f, -400.0f}}));
}

TEST(Ending, BlocksInputForGood) {
    const InputBlockingAnimation<Picture>& ending = endingAnimation();
    EXPECT_EQ(endingDuration, infiniteDuration);
    EXPECT_EQ(ibaDuration(ending), infiniteDuration);
    // A single blocking stretch of infinite length, so no later time falls past its end.
    EXPECT_EQ(ending.ibaSchedule, (Schedule{{true, infiniteDuration}}));
    EXPECT_TRUE(isBlockingAt(ending, 0.0f));
    EXPECT_TRUE(isBlockingAt(ending, 1.0e9f));
    EXPECT_EQ(ending.ibaAnimation.animationFunction(15.0f), endingFrame(15.0f));
}
