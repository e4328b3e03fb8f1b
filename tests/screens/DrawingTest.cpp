/*
 * Checks the helpers that build pictures out of smaller ones, and one event helper. Pictures are
 * compared as values, so the expected side spells out the nesting and order of lists and
 * translations, not just where things end up. The event test differs: it wires a small network,
 * starts it, fires its sources and counts what reaches an output.
 */
#include "screens/Drawing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Picture named(const std::string& s) { return text(s); }

TEST(Drawing, EmptyRowAndColumnAreTheEmptyPicture) {
    EXPECT_EQ(rowOfPictures(35.0f, {}), blank());
    EXPECT_EQ(columnOfPictures(11.0f, {}), blank());
}

// The offsets add up through the nesting: a lies at 0, b at 35, c at 70. The last element is
// followed by a translated blank as well, because the recursion ends in the empty row.
TEST(Drawing, RowNestsEachRestInOneMoreTranslation) {
    const Picture a = named("a"), b = named("b"), c = named("c");
    const Picture expected = pictures(
        {a, translated(35.0f, 0.0f,
                       pictures({b, translated(35.0f, 0.0f, pictures({c, translated(35.0f, 0.0f, blank())}))}))});
    EXPECT_EQ(rowOfPictures(35.0f, {a, b, c}), expected);
}

TEST(Drawing, ColumnStacksUpwardFromTheFirst) {
    const Picture a = named("a"), b = named("b");
    const Picture expected = pictures({a, translated(0.0f, 20.0f, pictures({b, translated(0.0f, 20.0f, blank())}))});
    EXPECT_EQ(columnOfPictures(20.0f, {a, b}), expected);
}

TEST(Drawing, GridPlacesEveryCellColumnByColumnAndCentresTheWhole) {
    // Each cell's picture names its own index, so a cell at the wrong place
    // or in the wrong order shows.
    std::vector<Picture> names;
    std::vector<Picture> expected;
    // Both bounds are inclusive, giving 13 x 11 cells, and y runs fastest. The names are handed to
    // fromCells in the same order in which the drawn cells are expected.
    for (std::int64_t x = 0; x <= 12; ++x) {
        for (std::int64_t y = 0; y <= 10; ++y) {
            names.push_back(named(toText(IV{x, y})));
            expected.push_back(translated(60.0f * static_cast<float>(x), 60.0f * static_cast<float>(y), names.back()));
        }
    }
    const auto array = GridArray<Picture>::fromCells({IV{0, 0}, IV{12, 10}}, names);
    // The shift is half the upper corner times the spacing: -60 * 12 / 2 = -360 and -60 * 10 / 2 =
    // -300.
    EXPECT_EQ(drawArrayGrid(60.0f, 60.0f, array), translated(-360.0f, -300.0f, pictures(expected)));
}

TEST(Drawing, GridIsCentredByItsUpperCornerOnly) {
    const auto array = GridArray<Picture>::fromCells({IV{2, 2}, IV{4, 4}}, std::vector<Picture>(9, blank()));
    // Only (4, 4) counts: -10 * 4 / 2 = -20 and -20 * 4 / 2 = -40. The middle of the cells, (3,
    // 3), would give -30 and -60 instead.
    EXPECT_EQ(centerGrid(10.0f, 20.0f, array, named("p")), translated(-20.0f, -40.0f, named("p")));
    // The cells themselves start at the lower corner, (2, 2).
    const Picture grid = drawArrayGrid(10.0f, 20.0f, array);
    // Unwraps the centring translation to reach the list of cells; std::get throws if the picture
    // is built differently.
    const auto& list = std::get<Pictures>(std::get<Translated>(grid.node()).picture.node()).pictures;
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.front(), translated(20.0f, 40.0f, blank()));
    EXPECT_EQ(list.back(), translated(40.0f, 80.0f, blank()));
}

TEST(Drawing, ThickPictureCopiesAtEveryWholeOffset) {
    const Picture p = named("p");
    std::vector<Picture> copies;
    for (int x = 0; x <= 8; ++x) {
        for (int y = 0; y <= 2; ++y) copies.push_back(translated(static_cast<float>(x), static_cast<float>(y), p));
    }
    // Offsets run from 0 to the given corner inclusive, so (8, 2) makes 9 x 3 = 27 copies and (0,
    // 0) still makes one. A negative component leaves its range empty, hence no copies at all.
    EXPECT_EQ(thickPicture(IV{8, 2}, p), pictures(copies));
    EXPECT_EQ(thickPicture(IV{0, 0}, p), pictures({translated(0.0f, 0.0f, p)}));
    EXPECT_EQ(thickPicture(IV{-1, 3}, p), pictures({}));
    EXPECT_EQ(boldPicture(p), pictures({translated(0.0f, 0.0f, p), translated(1.0f, 0.0f, p)}));
}

TEST(Drawing, SmallWrappers) {
    const Path path = {{0.0f, 0.0f}, {1.0f, 2.0f}};
    EXPECT_EQ(blackLine(path), coloured(black, line(path)));
    EXPECT_EQ(blackCircle(3.0f), coloured(black, circle(3.0f)));
    EXPECT_EQ(blackText("hi"), coloured(black, text("hi")));
    EXPECT_EQ(scaleUniform(0.5f, named("p")), scaled(0.5f, 0.5f, named("p")));
    EXPECT_EQ(visibleIf(false, named("p")), blank());
    EXPECT_EQ(visibleIf(true, named("p")), named("p"));
    EXPECT_EQ(ifThenElse(true, 1, 2), 1);
    EXPECT_EQ(ifThenElse(false, 1, 2), 2);
    // Cells may be fractional or negative: 60 * 1.5 = 90 and 30 * -2 = -60.
    EXPECT_EQ(translateToCell(60.0f, 30.0f, FV{1.5f, -2.0f})(named("p")), translated(90.0f, -60.0f, named("p")));
}

TEST(Drawing, OccurrencesEqualToCountsTheMatchesOfAFiring) {
    EventSource<Unit> fire;
    EventSource<int> single;
    Network network;
    std::vector<int> counts;  // matches per firing
    network.build([&] {
        // One firing of `fire` carries the occurrences 7, 8, 7.
        const Event<Unit> f = fire.event();
        const Event<int> several =
            mergeEvents(mergeEvents(mapEvent([](Unit) { return 7; }, f), mapEvent([](Unit) { return 8; }, f)),
                        mapEvent([](Unit) { return 7; }, f));
        // Merging keeps simultaneous occurrences apart, so one firing can match more than once.
        const Event<Unit> matches = occurrencesEqualTo(7, mergeEvents(several, single.event()));
        const Event<int> perFiring = mapEvent([](Unit) { return 1; }, matches);
        outputAction<int>(perFiring, [&counts](const int&) { counts.push_back(1); });
        return 0;
    });
    network.start();
    fire.fire(Unit{});
    // Both sevens count and the eight is dropped. The list is cleared next so that the later
    // checks see their own firing alone.
    EXPECT_EQ(counts.size(), 2u);
    counts.clear();
    single.fire(8);
    EXPECT_TRUE(counts.empty());
    single.fire(7);
    EXPECT_EQ(counts.size(), 1u);
}

}  // namespace
