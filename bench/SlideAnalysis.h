// The page-slide analysis of the wizard benchmark: where the incoming page's left edge was in each picture read
// from the screen during a page slide, and which rows of the window to read for it. Pure (pictures in, figures
// out), so that it can be checked on pictures made up for the purpose.
//
// A wizard page slides in from the right over the page before, which stays where it is until the slide ends. A
// picture taken during the slide is therefore a composite: the old page left of the edge, the new page (shifted
// right by the edge's offset) from the edge on, both within the page area. A picture is placed by the composite
// that matches it best; that also places the pictures in which only the new page's empty left margin is in view,
// as long as the old page shows content where the new page covers it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace SlideAnalysis {

// The animation's run: 50 steps of 10 ms.
constexpr int SlideSteps = 50;

// The pixels of a screen rectangle, as 0x00RRGGBB, rows top first; only every RowStep-th row is kept.
struct TFrame {
    int Width = 0;
    int Rows = 0;
    int RowStep = 1;
    int Top = 0;  // the window row of the first row kept
    std::vector<uint32_t> Pixels;
    double Time = 0;  // ms, when the read had finished
    uint32_t At(int X, int Row) const { return Pixels[size_t(Row) * Width + X]; }
    const uint32_t* Row(int R) const { return Pixels.data() + size_t(R) * Width; }
    int WindowRow(int R) const { return Top + R * RowStep; }
};

// The columns and rows of the frames (the window's client area) in which pages slide. Width is the slide
// distance: an incoming page starts one page width to the right of its place.
struct TPageArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // Whether row R of Frame lies in the area: rows outside it (the title bar, the navigation row) do not slide.
    bool HoldsRow(const TFrame& Frame, int R) const {
        const int Y = Frame.WindowRow(R);
        return Y >= Top && Y < Top + Height;
    }
};

// The offsets of the incoming page's left edge from its place along the slide, from the animation's curve:
// ReverseExpo from Distance to 0 over SlideSteps steps (value = V - s((|V| + 1)^(1 - t) - 1), truncated toward
// zero), each distinct offset once. The starting offset (the page wholly outside) is not a position on screen.
inline std::vector<int> SlidePositionsDue(int Distance) {
    std::vector<int> Positions;
    const double V = -Distance;
    for (int S = 0; S < SlideSteps; ++S) {
        const double T = double(S) / (SlideSteps - 1);
        const double Value = V + (std::pow(std::abs(V) + 1, 1 - T) - 1);
        const int Left = Distance + int(std::trunc(Value));
        if (Left < Distance && (Positions.empty() || Positions.back() != Left))
            Positions.push_back(Left);
    }
    return Positions;
}

// Where one picture places the edge.
struct TPlacement {
    int Shift = -1;        // the incoming page's offset from its place (Area.Width: not in view at all)
    int64_t Matched = 0;   // pixels that match the composite at Shift
    int64_t Compared = 0;  // pixels compared: the page area's columns in the picture's rows within the area
    int64_t RunnerUp = 0;  // the best match at any other offset
    // A placement counts when the composite explains nearly all of the picture, and what it leaves unexplained is
    // less than what sets it apart from the next best offset. A picture torn between two paints, caught while the
    // page was half painted, or showing something else, does not count.
    bool Clear() const {
        const int64_t Unexplained = Compared - Matched;
        return Shift >= 0 && Unexplained < Matched - RunnerUp && Unexplained * 20 <= Compared;
    }
};

// Matches Frame against every composite of Old (left of the edge) and New (from the edge on, shifted) over the
// page area's columns. The three pictures hold the same rows of the window.
inline TPlacement PlaceFrame(const TFrame& Frame, const TFrame& Old, const TFrame& New, const TPageArea& Area) {
    TPlacement Result;
    const int W = Area.Width, L = Area.Left;
    if (W <= 0 || L < 0 || Frame.Width < L + W || Frame.Width != Old.Width || Frame.Width != New.Width ||
        Frame.Rows != Old.Rows || Frame.Rows != New.Rows || Frame.Rows == 0)
        return Result;
    // Score(S) = pixels left of the edge that match the old page + pixels from the edge on that match the new page
    // shifted by S. The first part is a running sum over the columns.
    std::vector<int64_t> OldBefore(size_t(W) + 1, 0);  // OldBefore[S]: matches of the old page in columns < S
    std::vector<int64_t> Score(size_t(W) + 1, 0);
    int RowsCompared = 0;
    for (int R = 0; R < Frame.Rows; ++R)
        RowsCompared += Area.HoldsRow(Frame, R);
    if (RowsCompared == 0)
        return Result;
    for (int R = 0; R < Frame.Rows; ++R) {
        if (!Area.HoldsRow(Frame, R))
            continue;
        const uint32_t* F = Frame.Row(R) + L;
        const uint32_t* O = Old.Row(R) + L;
        const uint32_t* N = New.Row(R) + L;
        int64_t Running = 0;
        for (int X = 0; X < W; ++X) {
            Running += F[X] == O[X];
            OldBefore[size_t(X) + 1] += Running;
        }
        for (int S = 0; S < W; ++S) {
            int64_t Same = 0;
            for (int X = S; X < W; ++X)
                Same += F[X] == N[X - S];
            Score[size_t(S)] += Same;
        }
    }
    for (int S = 0; S <= W; ++S)
        Score[size_t(S)] += OldBefore[size_t(S)];
    Result.Compared = int64_t(RowsCompared) * W;
    Result.Shift = int(std::max_element(Score.begin(), Score.end()) - Score.begin());
    Result.Matched = Score[size_t(Result.Shift)];
    Result.RunnerUp = -1;
    for (int S = 0; S <= W; ++S)
        if (S != Result.Shift)
            Result.RunnerUp = std::max(Result.RunnerUp, Score[size_t(S)]);
    return Result;
}

struct TSlide {
    bool Valid = false;
    std::vector<int> Painted;        // offsets placed clearly, in order, consecutive repeats removed
    std::vector<double> PaintedAt;   // when each was first read (the frames' clock)
    double FirstMs = 0;              // the first of them, relative to the key press
    double LastMs = 0;               // the last (the page in place), relative to the key press
    int Unclear = 0;                 // pictures read during the slide not counted (half painted, torn)
    std::vector<TPlacement> Frames;  // every picture's placement, in order (for tracing)
};

namespace Detail {

// Where a pass over a slide's pictures saw the new page first in view and first in its place (Frames.size():
// never).
struct TMoments {
    size_t InView = 0;
    size_t InPlace = 0;
};

// One pass over the pictures of a slide (see AnalyseSlide). Loose: a unique best offset is enough, to find where
// the slide starts and where the new page first stood in its place.
inline TSlide FollowSlide(const std::vector<TFrame>& Frames,
                          const TFrame& Before,
                          const TFrame& NewPage,
                          const TPageArea& Area,
                          double KeyTime,
                          bool Loose,
                          TMoments& Moments) {
    TSlide Result;
    Result.Valid = true;
    Moments = {Frames.size(), Frames.size()};
    const TFrame* Old = &Before;
    bool Sliding = false;  // a picture has shown the new page in view (though perhaps half painted)
    for (size_t I = 0; I < Frames.size(); ++I) {
        const TFrame& Frame = Frames[I];
        const TPlacement P = PlaceFrame(Frame, *Old, NewPage, Area);
        Result.Frames.push_back(P);
        if (!Result.Painted.empty() && Result.Painted.back() == 0)
            continue;  // the slide is over
        const bool Placed = P.Matched > P.RunnerUp && P.Shift < Area.Width;
        const bool InView = Placed && (Loose || P.Clear());
        if (!Sliding && !Placed)
            Old = &Frame;
        if (!Sliding && Placed)
            Moments.InView = I;
        Sliding = Sliding || Placed;
        if (!InView) {
            if (Sliding)
                ++Result.Unclear;
            continue;
        }
        if (P.Shift == 0)
            Moments.InPlace = I;
        if (!Result.Painted.empty() && Result.Painted.back() == P.Shift)
            continue;
        if (Result.Painted.empty())
            Result.FirstMs = Frame.Time - KeyTime;
        Result.LastMs = Frame.Time - KeyTime;
        Result.Painted.push_back(P.Shift);
        Result.PaintedAt.push_back(Frame.Time);
    }
    return Result;
}

inline bool LookAlike(const TFrame& A, const TFrame& B, const TPageArea& Area) {
    int64_t Differ = 0;
    for (int R = 0; R < A.Rows; ++R)
        for (int X = Area.Left; X < Area.Left + Area.Width && Area.HoldsRow(A, R); ++X)
            Differ += A.At(X, R) != B.At(X, R);
    return Differ < 50;
}

inline bool Comparable(const std::vector<TFrame>& Frames,
                       const TFrame& Before,
                       const TFrame& After,
                       const TPageArea& Area) {
    return !Frames.empty() && Before.Pixels.size() == After.Pixels.size() && Before.Width == After.Width &&
           Before.Rows == After.Rows && Area.Width > 0 && Area.Left >= 0 && After.Width >= Area.Left + Area.Width;
}

inline TMoments FindMoments(const std::vector<TFrame>& Frames,
                            const TFrame& Before,
                            const TFrame& After,
                            const TPageArea& Area) {
    TMoments Moments{Frames.size(), Frames.size()};
    if (Comparable(Frames, Before, After, Area) && !LookAlike(Before, After, Area))
        FollowSlide(Frames, Before, After, Area, 0, true, Moments);
    return Moments;
}

}  // namespace Detail

// The first of Frames (read during a slide from Before to After) that shows the new page in view, though perhaps
// half painted; Frames.size() when none does.
inline size_t FirstInView(const std::vector<TFrame>& Frames,
                          const TFrame& Before,
                          const TFrame& After,
                          const TPageArea& Area) {
    return Detail::FindMoments(Frames, Before, After, Area).InView;
}

// The first of Frames that shows the new page in its place; Frames.size() when none does.
inline size_t FirstInPlace(const std::vector<TFrame>& Frames,
                           const TFrame& Before,
                           const TFrame& After,
                           const TPageArea& Area) {
    return Detail::FindMoments(Frames, Before, After, Area).InPlace;
}

// Frames: the distinct pictures read after the key press, in order; Before: the old page as read before; After:
// the new page in place. Until the slide shows, the pictures are the old page as it is meanwhile (a progress bar
// may still move on it): each becomes the old page the later ones are matched with. Once the new page is in
// view the old page is taken as it was last seen whole, since the new page covers what changes on it later.
// The new page may change too once in place (its progress bar moves on): the pictures are matched with the new
// page as it first stood in its place, which is how it looked while it slid.
inline TSlide AnalyseSlide(const std::vector<TFrame>& Frames,
                           const TFrame& Before,
                           const TFrame& After,
                           const TPageArea& Area,
                           double KeyTime) {
    if (!Detail::Comparable(Frames, Before, After, Area) || Detail::LookAlike(Before, After, Area))
        return {};
    const size_t InPlace = FirstInPlace(Frames, Before, After, Area);
    Detail::TMoments Unused;
    return Detail::FollowSlide(Frames, Before, InPlace < Frames.size() ? Frames[InPlace] : After, Area, KeyTime, false,
                               Unused);
}

// The rows (of the frames) in which the new page changed by itself after it came into its place: where the first
// picture of Frames with it in place differs from the last one, within the page area.
inline std::vector<bool> ChangingRows(const std::vector<TFrame>& Frames,
                                      const TFrame& Before,
                                      const TFrame& After,
                                      const TPageArea& Area) {
    std::vector<bool> Changing(size_t(std::max(0, After.Rows)), false);
    const size_t InPlace = FirstInPlace(Frames, Before, After, Area);
    if (InPlace >= Frames.size() || Frames[InPlace].Pixels.size() != After.Pixels.size())
        return Changing;
    const TFrame& Arrived = Frames[InPlace];
    for (int R = 0; R < After.Rows; ++R)
        for (int X = Area.Left; X < Area.Left + Area.Width && Area.HoldsRow(After, R) && !Changing[size_t(R)]; ++X)
            Changing[size_t(R)] = Arrived.At(X, R) != After.At(X, R);
    return Changing;
}

// The times between successive painted positions: median and longest (0 when fewer than two).
struct TIntervals {
    double Median = 0;
    double Longest = 0;
};

inline TIntervals PaintIntervals(const TSlide& Slide) {
    TIntervals Result;
    std::vector<double> Gaps;
    for (size_t I = 1; I < Slide.PaintedAt.size(); ++I)
        Gaps.push_back(Slide.PaintedAt[I] - Slide.PaintedAt[I - 1]);
    if (Gaps.empty())
        return Result;
    std::sort(Gaps.begin(), Gaps.end());
    const size_t Mid = Gaps.size() / 2;
    Result.Median = Gaps.size() % 2 ? Gaps[Mid] : (Gaps[Mid - 1] + Gaps[Mid]) / 2;
    Result.Longest = Gaps.back();
    return Result;
}

// The top row (a window row) of the band of Height rows, within the page area, that can tell the most
// due positions apart, read from the whole old and new page (Before, After). A position can be told apart when
// its composite differs from those one pixel either side: in the band, the old page has content at the edge there,
// or the new page has content in the part in view. Among bands as good, the one with most such differences.
// Bands that hold a row marked in Changing (by the frames' rows: where the new page changes by itself, a
// progress bar, say) are taken only when every band holds one.
inline int PlaceableBandTop(const TFrame& Before,
                            const TFrame& After,
                            const TPageArea& Area,
                            int Height,
                            const std::vector<int>& Due,
                            const std::vector<bool>& Changing = {}) {
    const int W = Area.Width, L = Area.Left, Step = std::max(1, After.RowStep);
    if (Before.Pixels.size() != After.Pixels.size() || Before.Width != After.Width || After.Rows == 0 || W <= 0 ||
        After.Width < L + W)
        return Area.Top;
    // Edges[R][S]: pixels of row R in which the composites at S and S + 1 differ: column S (the old page there
    // against the new page's first column) and the new page's changes from column to column in the part in view.
    std::vector<std::vector<int>> Edges(size_t(After.Rows), std::vector<int>(size_t(W), 0));
    for (int R = 0; R < After.Rows; ++R) {
        const uint32_t* O = Before.Row(R) + L;
        const uint32_t* N = After.Row(R) + L;
        // InView[K]: changes between neighbouring columns among the new page's first K columns.
        std::vector<int> InView(size_t(W) + 1, 0);
        for (int K = 2; K <= W; ++K)
            InView[size_t(K)] = InView[size_t(K) - 1] + (N[K - 1] != N[K - 2]);
        for (int S = 0; S < W; ++S)
            Edges[size_t(R)][size_t(S)] = (O[S] != N[0]) + InView[size_t(W - S)];
    }
    const int Span = std::max(1, Height / Step);
    const int FirstRow = std::max(0, (Area.Top - After.Top + Step - 1) / Step);
    const int EndRow = std::min(After.Rows, (Area.Top + Area.Height - After.Top) / Step);
    int BestTop = FirstRow, BestPlaceable = -1;
    int64_t BestDifferences = -1;
    bool BestSteady = false;
    for (int Top = FirstRow; Top + Span <= EndRow; ++Top) {
        bool Steady = true;
        for (int R = Top; R < Top + Span; ++R)
            if (size_t(R) < Changing.size() && Changing[size_t(R)])
                Steady = false;
        if (BestSteady && !Steady)
            continue;
        int Placeable = 0;
        int64_t Differences = 0;
        for (int P : Due) {
            if (P < 0 || P >= W)
                continue;
            int64_t Left = 0, Right = 0;
            for (int R = Top; R < Top + Span; ++R) {
                Left += P > 0 ? Edges[size_t(R)][size_t(P) - 1] : 1;
                Right += Edges[size_t(R)][size_t(P)];
            }
            Placeable += Left > 0 && Right > 0;
            Differences += std::min(Left, Right);
        }
        if ((Steady && !BestSteady) || Placeable > BestPlaceable ||
            (Placeable == BestPlaceable && Differences > BestDifferences)) {
            BestSteady = Steady;
            BestPlaceable = Placeable;
            BestDifferences = Differences;
            BestTop = Top;
        }
    }
    return After.Top + BestTop * Step;
}

}  // namespace SlideAnalysis
