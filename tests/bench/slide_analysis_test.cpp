// The wizard benchmark's page-slide analysis on made-up pictures: an old page with text across its width, a new
// page whose content is centred (so that while only its left part is in view, that part is plain background).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../bench/SlideAnalysis.h"

using namespace SlideAnalysis;

namespace {

constexpr uint32_t Background = 0xF3F3F3;
constexpr uint32_t Ink = 0x101010;
constexpr uint32_t Bar = 0x3399FF;
constexpr int Width = 130;  // the client area's columns: a side part, then the page area
constexpr int Rows = 12;
const TPageArea Area{20, 0, 100, Rows};

TFrame Blank(double Time = 0) {
    TFrame Frame;
    Frame.Width = Width;
    Frame.Rows = Rows;
    Frame.Pixels.assign(size_t(Width) * Rows, Background);
    Frame.Time = Time;
    // The side part never moves.
    for (int R = 0; R < Rows; ++R)
        for (int X = 0; X < Area.Left; ++X)
            Frame.Pixels[size_t(R) * Width + X] = 0x2B579A;
    return Frame;
}

void Set(TFrame& Frame, int PageX, int Row, uint32_t Colour) {
    Frame.Pixels[size_t(Row) * Width + Area.Left + PageX] = Colour;
}

// Text in rows 2-6 over page columns 5-94: every column has some ink, no two neighbouring columns alike.
TFrame OldPage() {
    TFrame Page = Blank();
    for (int X = 5; X < 95; ++X)
        for (int R = 2; R < 7; ++R)
            if ((X * 7 + R * 3) % 5 < 2 || R == 2 + X % 5)
                Set(Page, X, R, Ink);
    return Page;
}

// The old page with its progress bar (rows 9-10) filled up to Filled columns.
TFrame OldPageWithBar(int Filled) {
    TFrame Page = OldPage();
    for (int X = 5; X < 5 + Filled; ++X)
        for (int R = 9; R < 11; ++R)
            Set(Page, X, R, Bar);
    return Page;
}

// Centred content: a block in page columns 45-54, and a progress bar in rows 9-10 filled up to Filled columns.
TFrame NewPage(int Filled = 0) {
    TFrame Page = Blank();
    for (int X = 45; X < 55; ++X)
        for (int R = 3; R < 8; ++R)
            if ((X + R) % 3 != 0)
                Set(Page, X, R, Ink);
    for (int X = 5; X < 5 + Filled; ++X)
        for (int R = 9; R < 11; ++R)
            Set(Page, X, R, Bar);
    return Page;
}

// What the screen shows with the new page's left edge Shift pixels right of its place.
TFrame Composite(const TFrame& Old, const TFrame& New, int Shift, double Time = 0) {
    TFrame Frame = Old;
    Frame.Time = Time;
    for (int R = 0; R < Rows; ++R)
        for (int X = Shift; X < Area.Width; ++X)
            Frame.Pixels[size_t(R) * Width + Area.Left + X] = New.At(Area.Left + X - Shift, R);
    return Frame;
}

TEST(SlideAnalysis, PositionsDueFollowTheAnimationCurve) {
    const std::vector<int> Due = SlidePositionsDue(458);
    ASSERT_EQ(Due.size(), 40u);
    EXPECT_EQ(Due.front(), 405);
    EXPECT_EQ(Due.back(), 0);
    for (size_t I = 1; I < Due.size(); ++I)
        EXPECT_LT(Due[I], Due[I - 1]);
}

TEST(SlideAnalysis, PlacesEveryEdgeTheOldPagesContentOrTheNewPagesContentGivesAway) {
    const TFrame Old = OldPage(), New = NewPage();
    for (int Shift = 0; Shift <= Area.Width; ++Shift) {
        const TPlacement P = PlaceFrame(Composite(Old, New, Shift), Old, New, Area);
        if (Shift < 95) {
            // From 55 on only the new page's empty margin is in view: the covered text places the edge.
            EXPECT_TRUE(P.Clear()) << Shift;
            EXPECT_EQ(P.Shift, Shift);
            EXPECT_EQ(P.Matched, P.Compared) << Shift;
        } else {
            // Background meets background at the edge: 95 to 100 look the same, none of them is counted.
            EXPECT_FALSE(P.Clear()) << Shift;
        }
    }
}

TEST(SlideAnalysis, PicturesThatAreNoCompositeAreNotPlaced) {
    const TFrame Old = OldPage(), New = NewPage();
    // Torn between two paints: the top rows at one position, the bottom rows at another far off.
    TFrame Torn = Composite(Old, New, 70);
    const TFrame Lower = Composite(Old, New, 10);
    std::copy(Lower.Pixels.begin() + 5 * Width, Lower.Pixels.end(), Torn.Pixels.begin() + 5 * Width);
    // Something else altogether over the page area.
    TFrame Other = Blank();
    for (int X = 0; X < Area.Width; X += 2)
        for (int R = 0; R < Rows; ++R)
            Set(Other, X, R, 0xAA0000);
    // Caught half painted: the new page's content not drawn yet (the window shows black there).
    TFrame HalfPainted = Composite(Old, New, 30);
    for (int X = 75; X < 85; ++X)
        for (int R = 3; R < 8; ++R)
            Set(HalfPainted, X, R, 0x000000);
    for (const TFrame* Frame : {&Torn, &Other, &HalfPainted})
        EXPECT_FALSE(PlaceFrame(*Frame, Old, New, Area).Clear());
    // Pictures of other sizes are not compared at all.
    TFrame Narrow = Old;
    Narrow.Width = 60;
    Narrow.Pixels.resize(size_t(60) * Rows);
    EXPECT_EQ(PlaceFrame(Narrow, Old, New, Area).Shift, -1);
}

TEST(SlideAnalysis, FollowsBothPagesChangingAndCountsEachPositionOnce) {
    // The progress bar moves on the old page before the slide (and under the new page during it), and on the new
    // page once it is in place: the last picture is not how the new page looked while it slid.
    const TFrame Before = OldPageWithBar(10), New = NewPage(), LastSeen = OldPageWithBar(90);
    const std::vector<int> Due = SlidePositionsDue(Area.Width);
    std::vector<TFrame> Frames;
    double T = 1000;
    for (int Filled = 20; Filled <= 90; Filled += 10)
        Frames.push_back(OldPageWithBar(Filled));
    for (int Shift : Due) {
        Frames.push_back(Composite(LastSeen, New, Shift));
        Frames.push_back(Frames.back());  // read twice before the next step
    }
    for (int Filled = 0; Filled <= 90; Filled += 15)
        Frames.push_back(NewPage(Filled));
    for (TFrame& Frame : Frames)
        Frame.Time = T += 10;

    // Where the slide starts: after the eight pictures of the old page with its bar moving.
    EXPECT_EQ(FirstInView(Frames, Before, Frames.back(), Area), 8u);
    const TSlide Slide = AnalyseSlide(Frames, Before, Frames.back(), Area, 1000);
    ASSERT_TRUE(Slide.Valid);
    std::vector<int> Placeable;
    for (int P : Due)
        if (P < 95)
            Placeable.push_back(P);
    EXPECT_EQ(Slide.Painted, Placeable);
    ASSERT_EQ(Slide.PaintedAt.size(), Placeable.size());
    EXPECT_EQ(Slide.Unclear, 0);
    EXPECT_DOUBLE_EQ(Slide.LastMs - Slide.FirstMs, Slide.PaintedAt.back() - Slide.PaintedAt.front());
    const TIntervals Gaps = PaintIntervals(Slide);
    EXPECT_DOUBLE_EQ(Gaps.Median, 20);  // each position read twice, 10 ms apart
    EXPECT_GE(Gaps.Longest, 20);
}

TEST(SlideAnalysis, APictureThatCannotBePlacedDuringTheSlideIsCountedAsSuch) {
    const TFrame Old = OldPage(), New = NewPage();
    TFrame Torn = Composite(Old, New, 60, 30);
    const TFrame Lower = Composite(Old, New, 10);
    std::copy(Lower.Pixels.begin() + 5 * Width, Lower.Pixels.end(), Torn.Pixels.begin() + 5 * Width);
    const std::vector<TFrame> Frames = {Composite(Old, New, 80, 10), Composite(Old, New, 70, 20), Torn,
                                        Composite(Old, New, 20, 40), Composite(New, New, 0, 50)};
    const TSlide Slide = AnalyseSlide(Frames, Old, New, Area, 0);
    EXPECT_EQ(Slide.Painted, (std::vector<int>{80, 70, 20, 0}));
    EXPECT_EQ(Slide.Unclear, 1);
    EXPECT_DOUBLE_EQ(Slide.FirstMs, 10);
    EXPECT_DOUBLE_EQ(Slide.LastMs, 50);
}

TEST(SlideAnalysis, PagesThatLookAlikeGiveNoSlide) {
    const TFrame Old = OldPage();
    EXPECT_FALSE(AnalyseSlide({Old}, Old, Old, Area, 0).Valid);
}

TEST(SlideAnalysis, RowsTheNewPageChangesInAfterArrivingAreFound) {
    const TFrame Old = OldPage();
    std::vector<TFrame> Frames = {Composite(Old, NewPage(), 60), Composite(Old, NewPage(), 20), NewPage(), NewPage(10),
                                  NewPage(20)};
    const std::vector<bool> Changing = ChangingRows(Frames, Old, Frames.back(), Area);
    for (int R = 0; R < Rows; ++R)
        EXPECT_EQ(Changing[size_t(R)], R == 9 || R == 10) << R;
}

TEST(SlideAnalysis, BandWhereBothPagesHaveContentIsChosen) {
    // Rows 0-19: only the new page's centred content. Rows 24-35: the old page's text across the page and a
    // row of the new page that starts at its left margin. Rows 40-47: the pages' own rows outside the page area.
    constexpr int Tall = 48;
    auto Page = [] {
        TFrame Frame;
        Frame.Width = Width;
        Frame.Rows = Tall;
        Frame.Pixels.assign(size_t(Width) * Tall, Background);
        return Frame;
    };
    auto Put = [](TFrame& Frame, int PageX, int Row, uint32_t Colour) {
        Frame.Pixels[size_t(Row) * Width + Area.Left + PageX] = Colour;
    };
    TFrame Before = Page(), After = Page();
    for (int R = 4; R < 16; ++R)
        for (int X = 40; X < 60; ++X)
            Put(After, X, R, (X + R) % 2 ? Ink : Background);
    for (int R = 26; R < 34; ++R)
        for (int X = 5; X < 95; ++X) {
            Put(Before, X, R, (X * 3 + R) % 4 == 0 ? Ink : Background);
            if (R == 30)
                Put(After, X, R, X % 7 == 0 ? Ink : Bar);
        }
    // Differences everywhere below the page area: not rows a slide can be read in.
    for (int R = 40; R < Tall; ++R)
        for (int X = 0; X < Area.Width; ++X)
            Put(Before, X, R, X % 2 ? Ink : Bar);
    const TPageArea Tallish{Area.Left, 0, Area.Width, 40};
    const int Top = PlaceableBandTop(Before, After, Tallish, 12, SlidePositionsDue(Area.Width));
    EXPECT_GE(Top, 22);
    EXPECT_LE(Top, 26);
    // Unless the new page changes in those rows by itself: then the band of its centred content.
    std::vector<bool> Changing(Tall, false);
    Changing[30] = true;
    const int Steady = PlaceableBandTop(Before, After, Tallish, 12, SlidePositionsDue(Area.Width), Changing);
    EXPECT_LE(Steady, 4);
    EXPECT_GE(Steady + 12, 16);
}

}  // namespace
