// The framework's text and layout helpers, checked on memory bitmaps: wrapping, alignment, trimming, measuring,
// font fitting, glyphs, text splitting, and the placement rectangles of every draw mode.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Orvex.Graphics.h"
#include "Orvex.StringUtils.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Graphics.h"
#include "PixelHelpers.h"

using namespace Orvex::Graphics;
using Orvex::StringUtils::SplitText;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TSize;
using TestSupport::ColorAt;
using TestSupport::InkBounds;

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0x000000;

std::string Narrow(const std::wstring& Text) {
    std::string Result;
    for (wchar_t C : Text) {
        if (C == L'\r' || C == L'\n') {
            Result.push_back('\\');
            Result.push_back(C == L'\r' ? 'r' : 'n');
        } else {
            Result.push_back(char(C));
        }
    }
    return Result;
}

std::string RectText(const TRect& R) {
    char Text[80];
    std::snprintf(Text, sizeof Text, "(%ld, %ld, %ld, %ld)", long(R.left), long(R.top), long(R.right), long(R.bottom));
    return Text;
}

bool SameRect(const TRect& A, const TRect& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
    for (int Y = 0; Y < A.Height(); ++Y)
        for (int X = 0; X < A.Width(); ++X)
            if (ColorAt(A, X, Y) != ColorAt(B, X, Y))
                return false;
    return true;
}

// A white 32-bit page whose canvas draws black Tahoma text without a background; fonts of Segoe are not
// installed where the tests run.
class TPage {
public:
    TPage(int Width, int Height) : Bitmap(Width, Height, TPixelFormat::pf32bit) {
        Clear();
        Canvas().Font().SetName(L"Tahoma");
        Canvas().Font().SetHeight(-13);
        Canvas().Font().SetColor(Black);
        Canvas().Font().SetQuality(Platform::Graphics::TFontQuality::fqNonAntialiased);
    }
    void Clear() {
        Canvas().Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas().Brush().SetColor(White);
        Canvas().FillRect(TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
        Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    }
    TCanvas& Canvas() { return Bitmap.Canvas(); }
    TRect Ink() const { return InkBounds(Bitmap, White); }

    TBitmap Bitmap;
};

// Where the ink of Text lies inside the box that single-line drawing gives it at (0, 0).
TRect InkInOwnBox(const std::wstring& Text) {
    TPage Page(300, 60);
    Page.Canvas().TextOut(0, 0, Text);
    return Page.Ink();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TEST(SplitText, CutsAtTheEarliestSeparatorAndKeepsEmptyPieces) {
    struct {
        std::wstring Text;
        std::vector<std::wstring> Separators;
        std::vector<std::wstring> Expected;
    } Cases[] = {
        {L"one two three", {L" "}, {L"one", L"two", L"three"}},
        {L"a  b", {L" "}, {L"a", L"", L"b"}},
        {L"a ", {L" "}, {L"a", L""}},
        {L"", {L" "}, {L""}},
        {L"word", {L" "}, {L"word"}},
        // The separator listed first is not the one taken when another occurs earlier.
        {L"x-y z", {L" ", L"-"}, {L"x", L"y", L"z"}},
        {L"a::b:c", {L"::", L":"}, {L"a", L"b", L"c"}},
        {L"a b", {L"", L" "}, {L"a", L"b"}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(SplitText(Case.Text, Case.Separators), Case.Expected) << Narrow(Case.Text);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(WrapTextLines, BreaksAtWordsAndLineBreaks) {
    TPage Page(10, 10);
    TCanvas& C = Page.Canvas();
    const int OneTwo = C.TextWidth(L"one ") + C.TextWidth(L"two ");
    const int Short = C.TextWidth(L"a ");
    struct {
        const char* What;
        std::wstring Text;
        int Width;
        std::vector<std::wstring> Expected;
    } Cases[] = {
        {"words fill a line and the next one starts", L"one two three", OneTwo, {L"one two ", L"three"}},
        {"one pixel less moves a word down", L"one two three", OneTwo - 1, {L"one ", L"two ", L"three"}},
        {"a word wider than the line stands alone, unbroken",
         L"a enormouslylongword b",
         Short + 2,
         {L"a ", L"enormouslylongword ", L"b"}},
        {"a wide first word starts on the first line", L"enormouslylongword b", 5, {L"enormouslylongword ", L"b"}},
        {"two CR LF give an empty middle line", L"a\r\n\r\nb", 500, {L"a", L"", L"b"}},
        {"LF alone", L"a\nb", 500, {L"a", L"b"}},
        {"CR alone", L"a\rb", 500, {L"a", L"b"}},
        {"LF CR is one break", L"a\n\rb", 500, {L"a", L"b"}},
        {"a break resets the running width", L"one\r\ntwo three", OneTwo, {L"one", L"two ", L"three"}},
        {"empty text is one empty line", L"", 100, {L""}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(WrapTextLines(C, Case.Text, TRect{0, 0, Case.Width, 100}), Case.Expected) << Case.What;
}

TEST(WrapTextLines, AnEmptyLineIsAsHighAsABar) {
    TPage Page(10, 10);
    EXPECT_GT(GetLineHeight(Page.Canvas(), L""), 0);
    EXPECT_EQ(GetLineHeight(Page.Canvas(), L""), Page.Canvas().TextHeight(L"|"));
    EXPECT_EQ(GetLineHeight(Page.Canvas(), L"Ag"), Page.Canvas().TextHeight(L"Ag"));
}

// ---------------------------------------------------------------------------------------------------------------
// Single-line text: the ink lands left, centred or right, and at the top, centre or bottom of the rectangle.
TEST(DrawTextRect, AlignsASingleLineInAllNinePlaces) {
    const std::wstring Text = L"Hello";
    const TRect Own = InkInOwnBox(Text);
    TPage Probe(10, 10);
    const TSize Box = Probe.Canvas().TextExtent(Text);
    const TRect Area{20, 10, 220, 110};

    struct TAxis {
        FXTextFlag Flag;
        const char* Name;
    };
    const TAxis Horizontal[] = {
        {FXTextFlag::Left, "left"}, {FXTextFlag::Center, "centre"}, {FXTextFlag::Right, "right"}};
    const TAxis Vertical[] = {
        {FXTextFlag::Top, "top"}, {FXTextFlag::VerticalCenter, "middle"}, {FXTextFlag::Bottom, "bottom"}};
    for (int H = 0; H < 3; ++H)
        for (int V = 0; V < 3; ++V) {
            TPage Page(240, 130);
            DrawTextRect(Page.Canvas(), Area, Text, {Horizontal[H].Flag, Vertical[V].Flag});
            const TRect Ink = Page.Ink();
            const int BoxLeft = H == 0   ? Area.left
                                : H == 1 ? Area.left + (RectWidth(Area) - Box.cx) / 2
                                         : Area.right - Box.cx;
            const int BoxTop = V == 0   ? Area.top
                               : V == 1 ? Area.top + (RectHeight(Area) - Box.cy) / 2
                                        : Area.bottom - Box.cy;
            SCOPED_TRACE(std::string(Horizontal[H].Name) + " " + Vertical[V].Name + ": ink " + RectText(Ink));
            EXPECT_NEAR(Ink.left, BoxLeft + Own.left, 1);
            EXPECT_NEAR(Ink.right, BoxLeft + Own.right, 1);
            EXPECT_NEAR(Ink.top, BoxTop + Own.top, 1);
            EXPECT_NEAR(Ink.bottom, BoxTop + Own.bottom, 1);
        }
}

TEST(DrawTextRect, MarginShrinksTheRectangleOnEverySide) {
    const std::wstring Text = L"Hi";
    const TRect Own = InkInOwnBox(Text);
    TPage Page(100, 100);
    const TSize Box = Page.Canvas().TextExtent(Text);
    DrawTextRect(Page.Canvas(), TRect{0, 0, 100, 100}, Text, {FXTextFlag::Right, FXTextFlag::Bottom}, 10);
    EXPECT_EQ(Page.Ink().right, 90 - Box.cx + Own.right);
    EXPECT_EQ(Page.Ink().bottom, 90 - Box.cy + Own.bottom);
}

TEST(DrawTextRect, WrappedLinesStackFromTheAlignedStart) {
    TPage Probe(10, 10);
    TCanvas& P = Probe.Canvas();
    const int LineHeight = P.TextHeight(L"one");
    const int Width = P.TextWidth(L"one ") + P.TextWidth(L"two ");
    const std::wstring Text = L"one two three";  // "one two " and "three"
    const TRect Own = InkInOwnBox(L"one two ");
    const TRect OwnLast = InkInOwnBox(L"three");
    const int LastWidth = P.TextWidth(L"three");
    const TRect Area{10, 10, 10 + Width, 110};
    const int Total = 2 * LineHeight;

    struct {
        const char* What;
        FXTextFlags Flags;
        int BlockTop;
    } Cases[] = {
        {"top", {FXTextFlag::WordWrap, FXTextFlag::Top}, Area.top},
        {"middle",
         {FXTextFlag::WordWrap, FXTextFlag::VerticalCenter},
         Area.top + Orvex::Types::Round(RectHeight(Area) / 2.0 - Total / 2.0)},
        {"bottom", {FXTextFlag::WordWrap, FXTextFlag::Bottom}, Area.bottom - Total},
    };
    for (const auto& Case : Cases) {
        TPage Page(200, 130);
        DrawTextRect(Page.Canvas(), Area, Text, Case.Flags);
        EXPECT_EQ(Page.Ink().top, Case.BlockTop + Own.top) << Case.What;
        EXPECT_EQ(Page.Ink().bottom, Case.BlockTop + LineHeight + OwnLast.bottom) << Case.What;
        EXPECT_EQ(Page.Ink().left, Area.left + std::min(Own.left, OwnLast.left)) << Case.What;
    }

    // Right alignment puts the last line, which has no trailing space, flush against the right edge.
    TPage Page(200, 130);
    DrawTextRect(Page.Canvas(), Area, Text, {FXTextFlag::WordWrap, FXTextFlag::Right});
    int InkRight = 0;
    for (int Y = Area.top + LineHeight; Y < Area.top + 2 * LineHeight; ++Y)
        for (int X = 0; X < 200; ++X)
            if (ColorAt(Page.Bitmap, X, Y) != White)
                InkRight = std::max(InkRight, X + 1);
    EXPECT_EQ(InkRight, Area.right - LastWidth + OwnLast.right);
}

TEST(DrawTextRect, AutoWrapsOnlyTextThatIsTooWide) {
    TPage Probe(10, 10);
    const int LineHeight = Probe.Canvas().TextHeight(L"Ag");
    const TRect Area{0, 0, 120, 100};
    {
        TPage Page(120, 100);
        DrawTextRect(Page.Canvas(), Area, L"short text", {FXTextFlag::Auto});
        EXPECT_LE(RectHeight(Page.Ink()), LineHeight);
    }
    {
        TPage Page(120, 100);
        DrawTextRect(Page.Canvas(), Area, L"a text that is much wider than the area", {FXTextFlag::Auto});
        EXPECT_GT(RectHeight(Page.Ink()), LineHeight + 4);
        EXPECT_LE(Page.Ink().right, Area.right);
    }
}

TEST(DrawTextRect, EmptyTextDrawsNothing) {
    TPage Page(50, 50);
    DrawTextRect(Page.Canvas(), TRect{0, 0, 50, 50}, L"", {FXTextFlag::WordWrap});
    DrawTextRect(Page.Canvas(), TRect{0, 0, 50, 50}, L"", {});
    EXPECT_EQ(Page.Ink().right, 0);
}

TEST(DrawTextRect, AmpersandIsDrawnAsItselfUnlessAcceleratorsAreShown) {
    const std::wstring Text = L"&File";
    TPage Reference(100, 30);
    Reference.Canvas().TextOut(0, 0, Text);

    TPage Plain(100, 30);
    DrawTextRect(Plain.Canvas(), TRect{0, 0, 100, 30}, Text, {});
    EXPECT_TRUE(SamePixels(Plain.Bitmap, Reference.Bitmap));

    TPage Accel(100, 30);
    DrawTextRect(Accel.Canvas(), TRect{0, 0, 100, 30}, Text, {FXTextFlag::ShowAccelChar});
    EXPECT_FALSE(SamePixels(Accel.Bitmap, Reference.Bitmap));
    EXPECT_LT(Accel.Ink().right, Plain.Ink().right);  // the ampersand became an underline under the F
}

// A line that does not fit ends in an ellipsis: it shrinks into the rectangle even where clipping is off.
TEST(DrawTextRect, TrimmingEndsLongLinesWithAnEllipsis) {
    const std::wstring Text = L"Averyveryverylongword and more words";
    const TRect Area{0, 0, 90, 20};
    TPage Untrimmed(300, 20);
    DrawTextRect(Untrimmed.Canvas(), Area, Text, {FXTextFlag::NoClip});
    ASSERT_GT(Untrimmed.Ink().right, Area.right);

    const struct {
        FXTextFlag Trim;
        std::wstring Text;
    } Trims[] = {{FXTextFlag::TrimCutoff, Text},
                 {FXTextFlag::TrimWord, Text},
                 {FXTextFlag::TrimPath, L"C:\\Program Files\\Some Folder\\file.txt"}};
    for (const auto& Case : Trims) {
        TPage Page(300, 20);
        DrawTextRect(Page.Canvas(), Area, Case.Text, {FXTextFlag::NoClip, Case.Trim});
        EXPECT_LE(Page.Ink().right, Area.right) << int(Case.Trim);
        EXPECT_GT(Page.Ink().right, Area.right / 2) << int(Case.Trim);
    }

    // The end ellipsis is a prefix of the text followed by three dots.
    TPage Trimmed(300, 20);
    DrawTextRect(Trimmed.Canvas(), Area, Text, {FXTextFlag::TrimCutoff});
    bool Matched = false;
    for (size_t Keep = 0; Keep < Text.size() && !Matched; ++Keep) {
        TPage Candidate(300, 20);
        Candidate.Canvas().TextOut(0, 0, Text.substr(0, Keep) + L"...");
        Matched = SamePixels(Candidate.Bitmap, Trimmed.Bitmap);
    }
    EXPECT_TRUE(Matched);
}

// ---------------------------------------------------------------------------------------------------------------
// The measured band is where the lines are drawn, whatever the vertical alignment, empty lines included.
TEST(MeasureTextRect, EqualsWhereTheWrappedTextIsDrawn) {
    const std::wstring Texts[] = {L"one two three four five six", L"a\r\n\r\nb", L"\r\nlast"};
    const FXTextFlag Verticals[] = {FXTextFlag::Top, FXTextFlag::VerticalCenter, FXTextFlag::Bottom};
    const TRect Area{5, 5, 85, 155};
    for (const std::wstring& Text : Texts) {
        TPage Probe(10, 10);
        const std::vector<std::wstring> Lines = WrapTextLines(Probe.Canvas(), Text, Area);
        int Total = 0;
        for (const auto& Line : Lines)
            Total += GetLineHeight(Probe.Canvas(), Line);
        int FirstInkOffset = 0;
        for (FXTextFlag Vertical : Verticals) {
            const FXTextFlags Flags{FXTextFlag::WordWrap, Vertical};
            TPage Page(100, 170);
            DrawTextRect(Page.Canvas(), Area, Text, Flags);
            const TRect Measured = MeasureTextRect(Page.Canvas(), Area, Text, Flags);
            SCOPED_TRACE(Narrow(Text) + " vertical " + std::to_string(int(Vertical)) + ": measured " +
                         RectText(Measured) + ", ink " + RectText(Page.Ink()));
            EXPECT_EQ(Measured.left, Area.left);
            EXPECT_EQ(Measured.right, Area.right);
            EXPECT_EQ(RectHeight(Measured), Total);
            EXPECT_GE(Page.Ink().top, Measured.top);
            EXPECT_LE(Page.Ink().bottom, Measured.bottom);
            // The ink sits at the same place within the measured band for every alignment.
            if (Vertical == FXTextFlag::Top)
                FirstInkOffset = Page.Ink().top - Measured.top;
            else
                EXPECT_EQ(Page.Ink().top - Measured.top, FirstInkOffset);
        }
    }
}

TEST(MeasureTextRect, SingleLineTextGivesTheShrunkRectangle) {
    TPage Page(10, 10);
    EXPECT_TRUE(SameRect(MeasureTextRect(Page.Canvas(), TRect{0, 0, 500, 50}, L"Hello", {FXTextFlag::Auto}, 4),
                         TRect{4, 4, 496, 46}));
    // Auto turns into wrapping when the text is too wide.
    const TRect Wrapped =
        MeasureTextRect(Page.Canvas(), TRect{0, 0, 40, 500}, L"Hello there world", {FXTextFlag::Auto});
    EXPECT_GT(RectHeight(Wrapped), Page.Canvas().TextHeight(L"H"));
}

// ---------------------------------------------------------------------------------------------------------------
TEST(FitFontHeight, FindsTheLargestFontThatFits) {
    TPage Page(10, 10);
    TCanvas& C = Page.Canvas();
    const struct {
        const wchar_t* Text;
        int Width, Height;
    } Cases[] = {{L"Ag", 40, 30}, {L"Wide text", 60, 200}, {L"X", 200, 20}, {L"Tall", 300, 300}};
    for (const auto& Case : Cases) {
        const int Height = FitFontHeight(C, Case.Text, Case.Width, Case.Height);
        SCOPED_TRACE(Narrow(Case.Text) + " -> " + std::to_string(Height));
        EXPECT_LT(Height, 0);
        EXPECT_EQ(C.Font().Height(), Height);  // the canvas keeps the fitted font
        const TSize Fitted = C.TextExtent(Case.Text);
        EXPECT_LE(Fitted.cx, Case.Width);
        EXPECT_LE(Fitted.cy, Case.Height);
        C.Font().SetHeight(Height - 1);
        const TSize Larger = C.TextExtent(Case.Text);
        EXPECT_TRUE(Larger.cx >= Case.Width || Larger.cy >= Case.Height);
    }
}

TEST(FitFontHeight, EmptyTextAndTinyRectangles) {
    TPage Page(10, 10);
    EXPECT_EQ(FitFontHeight(Page.Canvas(), L"", 100, 100), 0);
    EXPECT_EQ(FitFontHeight(Page.Canvas(), L"Text", 1, 1), 1);
    EXPECT_EQ(Page.Canvas().Font().Height(), 1);
    EXPECT_EQ(FitFontHeight(Page.Canvas(), L"Text", 0, 0), 1);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(DrawGlyphText, CentresGlyphsSizedByTheFirstAndRestoresTheFont) {
    const TRect Box{20, 10, 60, 210};  // 40 wide, 200 high: width decides for a wide glyph
    TPage Page(80, 220);
    TCanvas& C = Page.Canvas();
    C.Font().SetName(L"Courier New");
    C.Font().SetHeight(-17);
    C.Font().SetColor(MakeColor(1, 2, 3));

    DrawGlyphText(C, L"W.", Black, Box, L"Tahoma");
    EXPECT_EQ(C.Font().Name(), L"Courier New");
    EXPECT_EQ(C.Font().Height(), -17);
    EXPECT_EQ(C.Font().Color(), MakeColor(1, 2, 3));
    EXPECT_EQ(C.Brush().Style(), TBrushStyle::bsClear);

    const TRect Ink = Page.Ink();
    SCOPED_TRACE("ink " + RectText(Ink));
    EXPECT_GE(Ink.left, Box.left);
    EXPECT_LE(Ink.right, Box.right);
    EXPECT_GT(RectWidth(Ink), RectWidth(Box) * 3 / 4);  // the W nearly fills the width
    EXPECT_NEAR((Ink.left + Ink.right) / 2.0, (Box.left + Box.right) / 2.0, 2.0);
    const int WideFirst = RectHeight(Ink);

    // With the narrow dot first the font grows to the box's height, and the W with it.
    Page.Clear();
    DrawGlyphText(C, L".W", Black, Box, L"Tahoma");
    EXPECT_GT(RectHeight(Page.Ink()), 2 * WideFirst);
}

TEST(DrawGlyphText, GlyphsLieOnTopOfEachOther) {
    const TRect Box{0, 0, 60, 60};
    TPage Both(60, 60), First(60, 60);
    DrawGlyphText(Both.Canvas(), L"Oo", Black, Box, L"Tahoma");
    DrawGlyphText(First.Canvas(), L"O", Black, Box, L"Tahoma");
    // The small o sits inside the big O: same outer ink, more pixels inside.
    EXPECT_TRUE(SameRect(Both.Ink(), First.Ink()));
    EXPECT_FALSE(SamePixels(Both.Bitmap, First.Bitmap));
}

TEST(DrawGlyphText, UsesTheThemeManagersIconFont) {
    auto& Theme = Orvex::ThemeManager::ThemeManager();
    const std::wstring Saved = Theme.IconFont();
    Theme.SetIconFont(L"Courier New");
    const TRect Box{0, 0, 40, 40};
    TPage Themed(40, 40), Explicit(40, 40);
    DrawGlyphText(Themed.Canvas(), L"W", Black, Box);
    DrawGlyphText(Explicit.Canvas(), L"W", Black, Box, L"Courier New");
    Theme.SetIconFont(Saved);
    EXPECT_TRUE(SamePixels(Themed.Bitmap, Explicit.Bitmap));
    EXPECT_EQ(Themed.Canvas().Font().Name(), L"Tahoma");
}

// ---------------------------------------------------------------------------------------------------------------
// Placement rectangles for every draw mode and the settings behind them.
TEST(ComputeDrawRects, EveryDrawModeAsATable) {
    struct {
        const char* What;
        TDrawMode Mode;
        TSize Image;
        TRect Area;
        std::vector<TRect> Expected;
    } Cases[] = {
        {"fill covers, from the top-left", TDrawMode::Fill, {200, 100}, {0, 0, 100, 100}, {{0, 0, 200, 100}}},
        {"fill of a tall picture fits the width", TDrawMode::Fill, {3, 7}, {0, 0, 10, 10}, {{0, 0, 10, 23}}},
        {"fit contains", TDrawMode::Fit, {200, 100}, {0, 0, 100, 100}, {{0, 0, 100, 50}}},
        {"fit truncates the other side", TDrawMode::Fit, {3, 7}, {0, 0, 10, 10}, {{0, 0, 4, 10}}},
        {"stretch takes the area", TDrawMode::Stretch, {7, 3}, {5, 5, 55, 25}, {{5, 5, 55, 25}}},
        {"center keeps the size", TDrawMode::Center, {40, 20}, {10, 10, 110, 110}, {{40, 50, 80, 70}}},
        {"center of a larger picture", TDrawMode::Center, {50, 50}, {0, 0, 20, 20}, {{-15, -15, 35, 35}}},
        {"centre fill", TDrawMode::CenterFill, {200, 100}, {0, 0, 100, 100}, {{-50, 0, 150, 100}}},
        {"centre fill truncates towards zero", TDrawMode::CenterFill, {4, 1}, {0, 0, 3, 3}, {{-4, 0, 8, 3}}},
        {"centre-third fill", TDrawMode::Center3Fill, {100, 100}, {0, 0, 300, 150}, {{0, -50, 300, 250}}},
        {"centre fit", TDrawMode::CenterFit, {200, 100}, {0, 0, 100, 100}, {{0, 25, 100, 75}}},
        {"centre fit of a small picture grows it",
         TDrawMode::CenterFit,
         {10, 20},
         {0, 0, 100, 100},
         {{25, 0, 75, 100}}},
        {"normal", TDrawMode::Normal, {40, 20}, {10, 10, 110, 110}, {{10, 10, 50, 30}}},
        {"empty picture", TDrawMode::Stretch, {0, 10}, {0, 0, 100, 100}, {}},
        {"picture without height", TDrawMode::Tile, {10, 0}, {0, 0, 100, 100}, {}},
    };
    for (const auto& Case : Cases) {
        const std::vector<TRect> Result = ComputeDrawRects(Case.Image, Case.Area, DrawModeToSettings(Case.Mode));
        SCOPED_TRACE(Case.What);
        ASSERT_EQ(Result.size(), Case.Expected.size());
        for (size_t I = 0; I < Result.size(); ++I)
            EXPECT_TRUE(SameRect(Result[I], Case.Expected[I])) << RectText(Result[I]);
    }
}

TEST(ComputeDrawRects, TilesRowByRowWithPartialTilesByFlag) {
    // 40 x 40 tiles in 100 x 90: two whole tiles and a partial one each way.
    const std::vector<TRect> Tiles = ComputeDrawRects({40, 40}, {0, 0, 100, 90}, DrawModeToSettings(TDrawMode::Tile));
    ASSERT_EQ(Tiles.size(), 9u);
    EXPECT_TRUE(SameRect(Tiles[0], {0, 0, 40, 40}));
    EXPECT_TRUE(SameRect(Tiles[1], {40, 0, 80, 40}));
    EXPECT_TRUE(SameRect(Tiles[3], {0, 40, 40, 80}));
    EXPECT_TRUE(SameRect(Tiles[8], {80, 80, 120, 120}));

    struct {
        uint8_t Flags;
        int Gap;
        size_t Columns, Rows;
    } Cases[] = {{3, 0, 4, 2}, {2, 0, 3, 2}, {1, 0, 4, 1}, {0, 0, 3, 1}, {3, 5, 3, 2}, {0, 5, 3, 1}};
    for (const auto& Case : Cases) {
        TDrawModeSettings S = DrawModeToSettings(TDrawMode::Tile);
        S.TileFlags = Case.Flags;
        S.TileGap = Case.Gap;
        // 30-pixel tiles over 100 x 40.
        const std::vector<TRect> Result = ComputeDrawRects({30, 30}, {0, 0, 100, 40}, S);
        EXPECT_EQ(Result.size(), Case.Columns * Case.Rows) << "flags " << int(Case.Flags) << " gap " << Case.Gap;
        if (Case.Gap != 0 && Result.size() > 1) {
            EXPECT_EQ(Result[1].left, 30 + Case.Gap);
        }
    }
}

TEST(ComputeDrawRects, SettingsForScalingAlignmentAndMargins) {
    auto Make = [](auto Change) {
        TDrawModeSettings S;
        Change(S);
        return S;
    };
    struct {
        const char* What;
        TDrawModeSettings Settings;
        TSize Image;
        TRect Area;
        std::vector<TRect> Expected;
    } Cases[] = {
        {"image size scaled, ties to even",
         Make([](auto& S) {
             S.Sizing = 4;
             S.Scale = {0.5f, 1.5f};
         }),
         {5, 5},
         {0, 0, 100, 100},
         {{0, 0, 2, 8}}},
        {"area size scaled",
         Make([](auto& S) {
             S.Sizing = 5;
             S.Scale = {0.25f, 0.5f};
         }),
         {1, 1},
         {0, 0, 10, 10},
         {{0, 0, 2, 5}}},
        {"aligned right and bottom",
         Make([](auto& S) {
             S.AlignHorizontal = 2;
             S.AlignVertical = 2;
         }),
         {10, 20},
         {0, 0, 100, 100},
         {{90, 80, 100, 100}}},
        {"custom divisor",
         Make([](auto& S) {
             S.AlignHorizontal = 1;
             S.CenterDivisor = {4, 2};
         }),
         {20, 20},
         {0, 0, 100, 100},
         {{20, 0, 40, 20}}},
        {"outer then inner margin",
         Make([](auto& S) {
             S.OuterMargin = 5;
             S.InnerMargin = 2;
         }),
         {10, 10},
         {0, 0, 100, 100},
         {{7, 7, 13, 13}}},
        {"outer margin shrinks the area that is stretched",
         Make([](auto& S) {
             S.Sizing = 1;
             S.OuterMargin = 10;
         }),
         {1, 1},
         {0, 0, 100, 50},
         {{10, 10, 90, 40}}},
        // A picture of negative size would be drawn mirrored, in the margin.
        {"a margin wider than the area leaves a stretched picture no room",
         Make([](auto& S) {
             S.Sizing = 1;
             S.OuterMargin = 8;
         }),
         {10, 10},
         {20, 20, 30, 30},
         {{28, 28, 28, 28}}},
        {"nor a centred fitted one",
         Make([](auto& S) {
             S.Sizing = 3;
             S.AlignHorizontal = S.AlignVertical = 1;
             S.OuterMargin = 8;
         }),
         {10, 10},
         {20, 20, 30, 30},
         {{25, 25, 25, 25}}},
        {"tiles aligned as one block",
         Make([](auto& S) {
             S.Tile = true;
             S.TileFlags = 0;
             S.AlignHorizontal = 2;
         }),
         {30, 30},
         {0, 0, 100, 30},
         {{10, 0, 40, 30}, {40, 0, 70, 30}, {70, 0, 100, 30}}},
        {"zero divisor leaves the picture in place",
         Make([](auto& S) {
             S.AlignHorizontal = 1;
             S.CenterDivisor = {0, 2};
         }),
         {20, 20},
         {0, 0, 100, 100},
         {{0, 0, 20, 20}}},
        {"tiles without size give nothing",
         Make([](auto& S) {
             S.Tile = true;
             S.Sizing = 4;
             S.Scale = {0, 0};
         }),
         {20, 20},
         {0, 0, 100, 100},
         {}},
    };
    for (const auto& Case : Cases) {
        const std::vector<TRect> Result = ComputeDrawRects(Case.Image, Case.Area, Case.Settings);
        SCOPED_TRACE(Case.What);
        ASSERT_EQ(Result.size(), Case.Expected.size());
        for (size_t I = 0; I < Result.size(); ++I)
            EXPECT_TRUE(SameRect(Result[I], Case.Expected[I])) << RectText(Result[I]);
    }
}

TEST(ComputeDrawRects, DrawModesExpandToTheirSettings) {
    const TDrawModeSettings Center3 = DrawModeToSettings(TDrawMode::Center3Fill, 7);
    EXPECT_EQ(Center3.Sizing, 2);
    EXPECT_EQ(Center3.AlignHorizontal, 1);
    EXPECT_EQ(Center3.AlignVertical, 1);
    EXPECT_EQ(Center3.CenterDivisor.X, 3.0f);
    EXPECT_EQ(Center3.OuterMargin, 7);
    const TDrawModeSettings Tile = DrawModeToSettings(TDrawMode::Tile);
    EXPECT_TRUE(Tile.Tile);
    EXPECT_EQ(Tile.TileFlags, 3);
    EXPECT_EQ(Tile.Sizing, 0);
    EXPECT_EQ(DrawModeToSettings(TDrawMode::Normal), TDrawModeSettings{});
}
