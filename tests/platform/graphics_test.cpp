// Canvas, graphics objects and bitmaps, checked pixel by pixel on memory bitmaps.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Platform.Graphics.h"
#include "Platform.Streams.h"
#include "PixelHelpers.h"

using namespace Platform::Graphics;
using Platform::Streams::TMemoryStream;
using TestSupport::Fill;
using TestSupport::InkBounds;
using TestSupport::Near;
using TestSupport::PixelAt;
using TestSupport::SetPixelAt;
using TestSupport::TPixel;

// ---------------------------------------------------------------------------------------------------------------
TEST(Colors, NamesNumbersAndSystemColoursConvert) {
    struct {
        const wchar_t* Text;
        TColor Expected;
    } Cases[] = {
        {L"clBtnFace", clBtnFace}, {L"CLWINDOW", clWindow},   {L"$00FF0000", clBlue},
        {L"255", clRed},           {L"-16777201", clBtnFace}, {L"4294967295", 0xFFFFFFFF},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(StringToColor(Case.Text), Case.Expected) << std::string(Case.Text, Case.Text + wcslen(Case.Text));
    EXPECT_THROW(StringToColor(L"clNoSuchColour"), Platform::SysUtils::EConvertError);
    EXPECT_THROW(StringToColor(L"$12G4"), Platform::SysUtils::EConvertError);
    EXPECT_EQ(ColorToString(clBtnFace), L"clBtnFace");
    EXPECT_EQ(ColorToString(MakeColor(1, 2, 3)), L"$00030201");
    EXPECT_EQ(ColorToRGB(clBtnFace), TColor(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(GetRed(MakeColor(10, 20, 30)), 10);
    EXPECT_EQ(GetBlue(MakeColor(10, 20, 30)), 30);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(GraphicsObjects, FontOnChangeFiresOncePerRealChange) {
    TFont Font;
    int Count = 0;
    Font.SetOnChange([&](TObject*) { ++Count; });
    struct {
        const char* What;
        std::function<void()> Change;
        int Expected;
    } Steps[] = {
        {"same height", [&] { Font.SetHeight(Font.Height()); }, 0},
        {"new height", [&] { Font.SetHeight(-20); }, 1},
        {"same name", [&] { Font.SetName(Font.Name()); }, 0},
        {"new name", [&] { Font.SetName(L"Tahoma"); }, 1},
        {"bold", [&] { Font.SetStyle({TFontStyle::fsBold}); }, 1},
        {"bold again", [&] { Font.SetStyle({TFontStyle::fsBold}); }, 0},
        {"colour", [&] { Font.SetColor(clRed); }, 1},
        {"size that gives the same height", [&] { Font.SetSize(15); }, 0},  // -20 px at 96 ppi is 15 pt
        {"size", [&] { Font.SetSize(9); }, 1},
        {"pixels per inch", [&] { Font.SetPixelsPerInch(144); }, 0},
        {"quality", [&] { Font.SetQuality(TFontQuality::fqClearType); }, 1},
    };
    for (auto& Step : Steps) {
        Count = 0;
        Step.Change();
        EXPECT_EQ(Count, Step.Expected) << Step.What;
    }
}

TEST(GraphicsObjects, FontAssignCopiesEverythingAndFiresOnceOrNotAtAll) {
    TFont Source;
    Source.SetName(L"Courier New");
    Source.SetHeight(-30);
    Source.SetStyle({TFontStyle::fsItalic, TFontStyle::fsUnderline});
    Source.SetColor(clGreen);

    TFont Dest;
    int Count = 0;
    Dest.SetOnChange([&](TObject*) { ++Count; });
    Dest.Assign(&Source);
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Dest.Name(), L"Courier New");
    EXPECT_EQ(Dest.Height(), -30);
    EXPECT_TRUE(Dest.Style() == (TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline}));
    EXPECT_EQ(Dest.Color(), clGreen);

    Count = 0;
    Dest.Assign(&Source);
    EXPECT_EQ(Count, 0);

    // A font at another resolution keeps the point size.
    TFont HighDpi;
    HighDpi.SetPixelsPerInch(192);
    HighDpi.Assign(&Source);
    EXPECT_EQ(HighDpi.Size(), Source.Size());
    EXPECT_EQ(HighDpi.Height(), -MulDiv(Source.Size(), 192, 72));
}

TEST(GraphicsObjects, FontPublishesItsPropertiesByName) {
    TFont Font;
    Platform::TypInfo::SetStrProp(&Font, L"Name", L"Tahoma");
    Platform::TypInfo::SetOrdProp(&Font, L"Height", -16);
    Platform::TypInfo::SetSetProp(&Font, L"Style", L"[fsBold,fsStrikeOut]");
    EXPECT_EQ(Font.Name(), L"Tahoma");
    EXPECT_EQ(Font.Height(), -16);
    EXPECT_TRUE(Font.Style() == (TFontStyles{TFontStyle::fsBold, TFontStyle::fsStrikeOut}));
    EXPECT_EQ(Platform::TypInfo::GetEnumProp(&Font, L"Quality"), L"fqDefault");
}

TEST(GraphicsObjects, BrushAndPenNotifyOnlyRealChanges) {
    TBrush Brush;
    TPen Pen;
    int Count = 0;
    Brush.SetOnChange([&](TObject*) { ++Count; });
    Pen.SetOnChange([&](TObject*) { ++Count; });
    Brush.SetColor(Brush.Color());
    Pen.SetWidth(1);
    Pen.SetWidth(0);  // taken as 1
    EXPECT_EQ(Count, 0);
    Brush.SetStyle(TBrushStyle::bsClear);
    Pen.SetWidth(3);
    Pen.SetStyle(TPenStyle::psDash);
    EXPECT_EQ(Count, 3);
    EXPECT_NE(Pen.Handle(), nullptr);  // a wide dashed pen can be made
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Canvas, FillRectPaintsExactlyTheRectangle) {
    TBitmap Bitmap(20, 20, TPixelFormat::pf24bit);
    Fill(Bitmap, clWhite);
    Bitmap.Canvas().Brush().SetColor(clRed);
    Bitmap.Canvas().FillRect(Rect(5, 6, 15, 16));
    const TRect Ink = InkBounds(Bitmap, clWhite);
    EXPECT_EQ(Ink.left, 5);
    EXPECT_EQ(Ink.top, 6);
    EXPECT_EQ(Ink.right, 15);
    EXPECT_EQ(Ink.bottom, 16);
    const TPixel Inside = PixelAt(Bitmap, 10, 10);
    EXPECT_EQ(Inside.R, 255);
    EXPECT_EQ(Inside.G, 0);
    EXPECT_EQ(Inside.B, 0);

    // A clear brush fills nothing.
    Bitmap.Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    Bitmap.Canvas().FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(PixelAt(Bitmap, 1, 1).G, 255);
}

TEST(Canvas, RoundRectLeavesTheCornersAndFillsTheMiddle) {
    TBitmap Bitmap(40, 40, TPixelFormat::pf24bit);
    Fill(Bitmap, clWhite);
    TCanvas& C = Bitmap.Canvas();
    C.Brush().SetColor(clBlue);
    C.Pen().SetColor(clBlue);
    C.RoundRect(0, 0, 40, 40, 20, 20);
    EXPECT_EQ(PixelAt(Bitmap, 1, 1).R, 255) << "corner stays white";
    EXPECT_EQ(PixelAt(Bitmap, 38, 38).R, 255) << "corner stays white";
    for (auto [X, Y] : {std::pair{20, 1}, {20, 20}, {1, 20}, {38, 20}}) {
        const TPixel P = PixelAt(Bitmap, X, Y);
        EXPECT_TRUE(P.B == 255 && P.R == 0 && P.G == 0) << X << "," << Y;
    }
}

TEST(Canvas, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    TBitmap Bitmap(20, 20, TPixelFormat::pf24bit);
    Fill(Bitmap, clWhite);
    TCanvas& C = Bitmap.Canvas();
    C.Pen().SetColor(clRed);
    C.Brush().SetColor(clLime);
    C.Rectangle(2, 2, 18, 18);
    EXPECT_EQ(PixelAt(Bitmap, 2, 10).R, 255);
    EXPECT_EQ(PixelAt(Bitmap, 17, 10).R, 255);
    EXPECT_EQ(PixelAt(Bitmap, 10, 10).G, 255);
    EXPECT_EQ(PixelAt(Bitmap, 10, 10).R, 0);
    EXPECT_EQ(PixelAt(Bitmap, 18, 10).B, 255) << "right edge excluded";
}

TEST(Canvas, TextAppearsWhereItIsDrawn) {
    TBitmap Bitmap(200, 60, TPixelFormat::pf24bit);
    Fill(Bitmap, clWhite);
    TCanvas& C = Bitmap.Canvas();
    C.Font().SetName(L"Tahoma");
    C.Font().SetHeight(-20);
    C.Font().SetColor(clBlack);
    C.Brush().SetStyle(TBrushStyle::bsClear);
    const TSize Extent = C.TextExtent(L"WMW");
    ASSERT_GT(Extent.cx, 10);
    ASSERT_GT(Extent.cy, 10);
    C.TextOut(30, 10, L"WMW");
    const TRect Ink = InkBounds(Bitmap, clWhite);
    ASSERT_LT(Ink.left, Ink.right) << "no text drawn";
    EXPECT_GE(Ink.left, 30);
    EXPECT_GE(Ink.top, 10);
    EXPECT_LE(Ink.right, 30 + Extent.cx + 1);
    EXPECT_LE(Ink.bottom, 10 + Extent.cy);
    EXPECT_EQ(C.PenPos().x, 30 + Extent.cx);
}

TEST(Canvas, TextRectCentresAndCalculates) {
    TBitmap Bitmap(200, 100, TPixelFormat::pf24bit);
    Fill(Bitmap, clWhite);
    TCanvas& C = Bitmap.Canvas();
    C.Font().SetName(L"Tahoma");
    C.Font().SetHeight(-16);
    C.Font().SetColor(clBlack);
    C.Brush().SetStyle(TBrushStyle::bsClear);
    const TTextFormat Centred{TTextFormatFlag::tfCenter, TTextFormatFlag::tfVerticalCenter,
                              TTextFormatFlag::tfSingleLine};
    C.TextRect(Rect(0, 0, 200, 100), L"HHHH", Centred);
    const TRect Ink = InkBounds(Bitmap, clWhite);
    ASSERT_LT(Ink.left, Ink.right) << "no text drawn";
    EXPECT_TRUE(Near((Ink.left + Ink.right) / 2, 100, 3)) << Ink.left << ".." << Ink.right;
    EXPECT_TRUE(Near((Ink.top + Ink.bottom) / 2, 50, 4)) << Ink.top << ".." << Ink.bottom;

    // Calculating draws nothing and gives the text's size; word breaks make it taller.
    Fill(Bitmap, clWhite);
    TRect One = Rect(0, 0, 1000, 0);
    C.TextRect(One, L"two words", {TTextFormatFlag::tfCalcRect, TTextFormatFlag::tfSingleLine});
    EXPECT_EQ(RectWidth(One), C.TextWidth(L"two words"));
    EXPECT_EQ(RectHeight(One), C.TextHeight(L"two words"));
    TRect Wrapped = Rect(0, 0, C.TextWidth(L"two") + 2, 0);
    C.TextRect(Wrapped, L"two words", {TTextFormatFlag::tfCalcRect, TTextFormatFlag::tfWordBreak});
    EXPECT_GE(RectHeight(Wrapped), 2 * C.TextHeight(L"two") - 1);
    EXPECT_GE(InkBounds(Bitmap, clWhite).left, InkBounds(Bitmap, clWhite).right) << "calculation drew";
}

TEST(Canvas, AmpersandIsDrawnAsItselfWithNoPrefix) {
    TBitmap With(100, 30, TPixelFormat::pf24bit), Without(100, 30, TPixelFormat::pf24bit);
    for (TBitmap* B : {&With, &Without}) {
        Fill(*B, clWhite);
        B->Canvas().Font().SetName(L"Tahoma");
        B->Canvas().Font().SetHeight(-16);
        B->Canvas().Font().SetColor(clBlack);
        B->Canvas().Brush().SetStyle(TBrushStyle::bsClear);
    }
    With.Canvas().TextRect(Rect(0, 0, 100, 30), L"&&", {TTextFormatFlag::tfSingleLine});
    Without.Canvas().TextRect(Rect(0, 0, 100, 30), L"&&", {TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfNoPrefix});
    // Prefix processing turns "&&" into one ampersand; without it both are drawn.
    EXPECT_GT(RectWidth(InkBounds(Without, clWhite)), RectWidth(InkBounds(With, clWhite)));
}

TEST(Canvas, TextFormatsMapToDrawTextFlags) {
    EXPECT_EQ(TextFormatToDrawTextFlags({}), 0u);
    EXPECT_EQ(TextFormatToDrawTextFlags({TTextFormatFlag::tfWordBreak, TTextFormatFlag::tfEndEllipsis,
                                         TTextFormatFlag::tfNoPrefix, TTextFormatFlag::tfCalcRect}),
              UINT(DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT));
    EXPECT_EQ(TextFormatToDrawTextFlags({TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfCenter,
                                         TTextFormatFlag::tfVerticalCenter, TTextFormatFlag::tfRight,
                                         TTextFormatFlag::tfPathEllipsis}),
              UINT(DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_RIGHT | DT_PATH_ELLIPSIS));
}

TEST(Canvas, EmptyTextMeasuresZero) {
    TBitmap Bitmap(10, 10);
    const TSize Size = Bitmap.Canvas().TextExtent(L"");
    EXPECT_EQ(Size.cx, 0);
    EXPECT_EQ(Size.cy, 0);
    EXPECT_GT(Bitmap.Canvas().TextHeight(L"|"), 0);
}

TEST(Canvas, FontChangesReachTheContext) {
    TBitmap Bitmap(10, 10);
    TCanvas& C = Bitmap.Canvas();
    C.Font().SetName(L"Tahoma");
    C.Font().SetHeight(-10);
    const int Small = C.TextHeight(L"Ag");
    C.Font().SetHeight(-40);
    const int Large = C.TextHeight(L"Ag");
    EXPECT_GT(Large, 2 * Small);
    C.Font().Assign(&C.Font());  // self-assignment changes nothing
    EXPECT_EQ(C.TextHeight(L"Ag"), Large);
}

TEST(Canvas, BorrowedContextGetsItsOwnObjectsBack) {
    HDC DC = CreateCompatibleDC(nullptr);
    HBITMAP Section = CreateCompatibleBitmap(DC, 8, 8);
    HGDIOBJ OldBitmap = SelectObject(DC, Section);
    const HGDIOBJ Font = GetCurrentObject(DC, OBJ_FONT);
    const HGDIOBJ Brush = GetCurrentObject(DC, OBJ_BRUSH);
    const HGDIOBJ Pen = GetCurrentObject(DC, OBJ_PEN);
    {
        TCanvas C(DC);
        C.Pen().SetColor(clRed);
        C.Rectangle(0, 0, 4, 4);
        C.TextOut(0, 0, L"x");
        EXPECT_NE(GetCurrentObject(DC, OBJ_FONT), Font);
        EXPECT_NE(GetCurrentObject(DC, OBJ_PEN), Pen);
    }
    EXPECT_EQ(GetCurrentObject(DC, OBJ_FONT), Font);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_BRUSH), Brush);
    EXPECT_EQ(GetCurrentObject(DC, OBJ_PEN), Pen);
    SelectObject(DC, OldBitmap);
    DeleteObject(Section);
    DeleteDC(DC);
}

TEST(Canvas, WithoutContextRefusesToDraw) {
    TCanvas C;
    EXPECT_FALSE(C.HandleAllocated());
    EXPECT_THROW(C.FillRect(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
}

TEST(Canvas, ReleaseRunsWhenTheContextIsReplaced) {
    int Released = 0;
    HDC DC = CreateCompatibleDC(nullptr);
    {
        TCanvas C;
        C.SetHandle(DC, [&](HDC H) {
            ++Released;
            DeleteDC(H);
        });
        C.TextWidth(L"x");
        C.SetHandle(nullptr);
        EXPECT_EQ(Released, 1);
    }
    EXPECT_EQ(Released, 1);
}

TEST(Canvas, PixelsCopyRectAndClipRect) {
    TBitmap Source(10, 10, TPixelFormat::pf24bit), Dest(10, 10, TPixelFormat::pf24bit);
    Fill(Source, clWhite);
    Source.Canvas().SetPixels(3, 4, clRed);
    EXPECT_EQ(Source.Canvas().Pixels(3, 4), clRed);
    EXPECT_EQ(Source.Canvas().Pixels(4, 4), clWhite);
    Fill(Dest, clBlack);
    Dest.Canvas().CopyRect(Rect(0, 0, 5, 5), Source.Canvas(), Rect(2, 3, 7, 8));
    EXPECT_EQ(Dest.Canvas().Pixels(1, 1), clRed);
    EXPECT_EQ(Dest.Canvas().Pixels(6, 6), clBlack);
    const TRect Clip = Dest.Canvas().ClipRect();
    EXPECT_EQ(Clip.right, 10);
    EXPECT_EQ(Clip.bottom, 10);
}

TEST(Canvas, LockKeepsOtherThreadsOut) {
    TCanvas C;
    C.Lock();
    EXPECT_EQ(C.LockCount(), 1);
    std::atomic<int> Got{-1};
    std::thread([&] {
        Got = C.TryLock() ? 1 : 0;
        if (Got == 1)
            C.Unlock();
    }).join();
    EXPECT_EQ(Got, 0);
    C.Unlock();
    std::thread([&] {
        Got = C.TryLock() ? 1 : 0;
        if (Got == 1)
            C.Unlock();
    }).join();
    EXPECT_EQ(Got, 1);
    EXPECT_EQ(C.LockCount(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Draw, OpacityBlendsWithWhatIsUnder) {
    TBitmap Dest(10, 10, TPixelFormat::pf24bit), Red(10, 10, TPixelFormat::pf24bit);
    Fill(Dest, clWhite);
    Fill(Red, clRed);
    Dest.Canvas().Draw(0, 0, &Red, 128);
    const TPixel P = PixelAt(Dest, 5, 5);
    EXPECT_TRUE(Near(P.R, 255) && Near(P.G, 127) && Near(P.B, 127)) << P.R << "," << P.G << "," << P.B;

    Dest.Canvas().Draw(0, 0, &Red, 0);
    EXPECT_TRUE(Near(PixelAt(Dest, 5, 5).G, 127)) << "opacity 0 changes nothing";
    Dest.Canvas().Draw(0, 0, &Red, 255);
    EXPECT_EQ(PixelAt(Dest, 5, 5).G, 0);
}

TEST(Draw, AlphaFormatsAreHonoured) {
    // One pixel opaque red, one half-transparent red, one fully transparent; stored both ways.
    TBitmap Straight(3, 1, TPixelFormat::pf32bit), Premultiplied(3, 1, TPixelFormat::pf32bit);
    SetPixelAt(Straight, 0, 0, {0, 0, 255, 255});
    SetPixelAt(Straight, 1, 0, {0, 0, 255, 128});
    SetPixelAt(Straight, 2, 0, {0, 0, 255, 0});
    Straight.SetAlphaFormat(TAlphaFormat::afDefined);
    Premultiplied.Assign(&Straight);
    Premultiplied.PreMultiplyAlpha();
    EXPECT_EQ(PixelAt(Premultiplied, 1, 0).R, 128);
    EXPECT_EQ(PixelAt(Premultiplied, 2, 0).R, 0);
    for (TBitmap* Source : {&Straight, &Premultiplied}) {
        TBitmap Dest(3, 1, TPixelFormat::pf24bit);
        Fill(Dest, clWhite);
        Dest.Canvas().Draw(0, 0, Source);
        const TPixel Opaque = PixelAt(Dest, 0, 0), Half = PixelAt(Dest, 1, 0), Clear = PixelAt(Dest, 2, 0);
        EXPECT_TRUE(Opaque.R == 255 && Opaque.G == 0);
        EXPECT_TRUE(Near(Half.R, 255) && Near(Half.G, 127)) << Half.G;
        EXPECT_TRUE(Clear.R == 255 && Clear.G == 255 && Clear.B == 255);
    }
    // Drawing a straight bitmap must not alter it.
    EXPECT_EQ(PixelAt(Straight, 1, 0).R, 255);
}

TEST(Draw, IgnoredAlphaDrawsOpaque) {
    TBitmap Source(2, 2, TPixelFormat::pf32bit);  // alpha bytes 0, but ignored
    Fill(Source, clRed);
    TBitmap Dest(2, 2, TPixelFormat::pf24bit);
    Fill(Dest, clWhite);
    Dest.Canvas().Draw(0, 0, &Source);
    EXPECT_EQ(PixelAt(Dest, 1, 1).G, 0);
}

TEST(Draw, TransparentColourIsLeftOut) {
    TBitmap Source(4, 4, TPixelFormat::pf24bit);
    Fill(Source, clFuchsia);
    Source.Canvas().Brush().SetColor(clBlue);
    Source.Canvas().FillRect(Rect(0, 0, 2, 2));
    Source.SetTransparent(true);
    EXPECT_EQ(Source.TransparentColor(), clFuchsia) << "bottom-left pixel";
    TBitmap Dest(4, 4, TPixelFormat::pf24bit);
    Fill(Dest, clLime);
    Dest.Canvas().Draw(0, 0, &Source);
    EXPECT_EQ(Dest.Canvas().Pixels(0, 0), clBlue);
    EXPECT_EQ(Dest.Canvas().Pixels(3, 3), clLime);
    Dest.Canvas().Draw(0, 0, &Source, 128);
    EXPECT_EQ(Dest.Canvas().Pixels(3, 3), clLime);

    Source.SetTransparentColor(clBlue);
    EXPECT_EQ(Source.TransparentMode(), TTransparentMode::tmFixed);
    Fill(Dest, clLime);
    Dest.Canvas().Draw(0, 0, &Source);
    EXPECT_EQ(Dest.Canvas().Pixels(0, 0), clLime);
    EXPECT_EQ(Dest.Canvas().Pixels(3, 3), clFuchsia);
}

TEST(Draw, StretchDrawScalesAndMirrors) {
    TBitmap Source(2, 1, TPixelFormat::pf24bit);
    Source.Canvas().SetPixels(0, 0, clRed);
    Source.Canvas().SetPixels(1, 0, clBlue);
    for (uint8_t Opacity : {uint8_t(255), uint8_t(254)}) {
        TBitmap Dest(20, 10, TPixelFormat::pf24bit);
        Dest.Canvas().StretchDraw(Rect(0, 0, 20, 10), &Source, Opacity);
        EXPECT_TRUE(Near(PixelAt(Dest, 3, 5).R, 255) && Near(PixelAt(Dest, 16, 5).B, 255)) << int(Opacity);
        Dest.Canvas().StretchDraw(Rect(20, 0, 0, 10), &Source, Opacity);  // right of left: mirrored
        EXPECT_TRUE(Near(PixelAt(Dest, 3, 5).B, 255) && Near(PixelAt(Dest, 16, 5).R, 255)) << int(Opacity);
    }
}

TEST(Draw, NullOrEmptyGraphicDrawsNothing) {
    TBitmap Dest(4, 4, TPixelFormat::pf24bit), Empty;
    Fill(Dest, clWhite);
    int Changes = 0;
    Dest.SetOnChange([&](TObject*) { ++Changes; });
    Dest.Canvas().Draw(0, 0, nullptr);
    Dest.Canvas().Draw(0, 0, &Empty, 100);
    Dest.Canvas().StretchDraw(Rect(0, 0, 4, 4), &Empty);
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Dest.Canvas().Pixels(1, 1), clWhite);
}

// ---------------------------------------------------------------------------------------------------------------
TEST(Bitmap, ScanLinesRunTopDown) {
    TBitmap Bitmap(5, 4, TPixelFormat::pf32bit);
    EXPECT_EQ(Bitmap.BytesPerScanLine(), 20);
    Bitmap.Canvas().Brush().SetColor(clRed);
    Bitmap.Canvas().FillRect(Rect(0, 0, 5, 1));
    const TPixel Top = PixelAt(Bitmap, 2, 0), Bottom = PixelAt(Bitmap, 2, 3);
    EXPECT_TRUE(Top.R == 255 && Top.G == 0 && Top.B == 0);
    EXPECT_TRUE(Bottom.R == 0 && Bottom.G == 0 && Bottom.B == 0);
    // Rows follow each other in memory.
    EXPECT_EQ(static_cast<uint8_t*>(Bitmap.ScanLine(1)) - static_cast<uint8_t*>(Bitmap.ScanLine(0)), 20);
    SetPixelAt(Bitmap, 4, 2, {255, 0, 0, 255});
    EXPECT_EQ(Bitmap.Canvas().Pixels(4, 2), clBlue);
    EXPECT_THROW(Bitmap.ScanLine(4), EInvalidGraphicOperation);
    EXPECT_THROW(Bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, TwentyFourBitRowsArePadded) {
    TBitmap Bitmap(3, 2, TPixelFormat::pf24bit);
    EXPECT_EQ(Bitmap.BytesPerScanLine(), 12);
    SetPixelAt(Bitmap, 2, 1, {1, 2, 3, 255});
    EXPECT_EQ(Bitmap.Canvas().Pixels(2, 1), MakeColor(3, 2, 1));
}

TEST(Bitmap, SetSizeKeepsTheTopLeftAndZeroesTheRest) {
    TBitmap Bitmap(4, 4, TPixelFormat::pf32bit);
    Fill(Bitmap, clRed);
    int Changes = 0;
    Bitmap.SetOnChange([&](TObject*) { ++Changes; });
    Bitmap.SetSize(6, 2);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Bitmap.Width(), 6);
    EXPECT_EQ(Bitmap.Height(), 2);
    EXPECT_EQ(PixelAt(Bitmap, 3, 1).R, 255);
    EXPECT_EQ(PixelAt(Bitmap, 4, 1).R, 0);
    Bitmap.SetSize(6, 2);
    EXPECT_EQ(Changes, 1);
    // Negative sizes become 0; width and height can be set one after the other.
    Bitmap.SetSize(-5, 3);
    EXPECT_TRUE(Bitmap.Empty());
    EXPECT_EQ(Bitmap.Height(), 3);
    Bitmap.SetWidth(7);
    EXPECT_FALSE(Bitmap.Empty());
    EXPECT_EQ(PixelAt(Bitmap, 6, 2).R, 0);
    // The canvas keeps working over the new section.
    Bitmap.Canvas().SetPixels(6, 2, clLime);
    EXPECT_EQ(PixelAt(Bitmap, 6, 2).G, 255);
}

TEST(Bitmap, PixelFormatConversionKeepsColours) {
    TBitmap Bitmap(3, 3, TPixelFormat::pf24bit);
    Fill(Bitmap, MakeColor(10, 20, 30));
    Bitmap.SetPixelFormat(TPixelFormat::pf32bit);
    const TPixel P = PixelAt(Bitmap, 2, 2);
    EXPECT_TRUE(P.R == 10 && P.G == 20 && P.B == 30 && P.A == 255);
    Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(Bitmap.Canvas().Pixels(1, 1), MakeColor(10, 20, 30));
}

TEST(Bitmap, CanvasDrawingMarksTheBitmapChanged) {
    TBitmap Bitmap(4, 4);
    int Changes = 0;
    Bitmap.SetOnChange([&](TObject*) { ++Changes; });
    Bitmap.Canvas().FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(Changes, 1);
    Bitmap.Canvas().TextWidth(L"measuring draws nothing");
    EXPECT_EQ(Changes, 1);
}

TEST(Bitmap, AssignCopiesPixelsAndSettings) {
    TBitmap Source(3, 2, TPixelFormat::pf32bit);
    SetPixelAt(Source, 1, 1, {1, 2, 3, 4});
    Source.SetAlphaFormat(TAlphaFormat::afDefined);
    Source.SetTransparentColor(clAqua);
    TBitmap Copy;
    Copy.Assign(&Source);
    SetPixelAt(Source, 1, 1, {9, 9, 9, 9});
    const TPixel P = PixelAt(Copy, 1, 1);
    EXPECT_TRUE(P.B == 1 && P.G == 2 && P.R == 3 && P.A == 4);
    EXPECT_EQ(Copy.AlphaFormat(), TAlphaFormat::afDefined);
    EXPECT_EQ(Copy.TransparentColor(), clAqua);
    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.Empty());
}

TEST(Bitmap, BmpRoundTripKeepsEveryByte) {
    for (TPixelFormat Format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap Source(5, 3, Format);  // odd width: padded rows in the file
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X)
                SetPixelAt(Source, X, Y, {X * 40, Y * 80, 7, X * 50});
        TMemoryStream Stream;
        Source.SaveToStream(Stream);
        EXPECT_EQ(Stream.Bytes()[0], 'B');
        Stream.SetPosition(0);
        TBitmap Loaded;
        Loaded.LoadFromStream(Stream);
        ASSERT_EQ(Loaded.Width(), 5);
        ASSERT_EQ(Loaded.Height(), 3);
        EXPECT_EQ(Loaded.PixelFormat(), Format);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X) {
                const TPixel A = PixelAt(Source, X, Y), B = PixelAt(Loaded, X, Y);
                EXPECT_TRUE(A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A) << X << "," << Y;
            }
    }
}

namespace {
// A bottom-up 2 x 2 BMP with a 2-entry palette and 8 bits per pixel: top row red, blue; bottom row blue, red.
std::vector<uint8_t> PaletteBmp() {
    std::vector<uint8_t> B;
    auto U16 = [&](uint32_t V) { B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)}); };
    auto U32 = [&](uint32_t V) {
        B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
    };
    B.insert(B.end(), {'B', 'M'});
    U32(14 + 40 + 8 + 8);
    U32(0);
    U32(14 + 40 + 8);
    U32(40);
    U32(2);
    U32(2);
    U16(1);
    U16(8);
    U32(BI_RGB);
    U32(8);
    U32(0);
    U32(0);
    U32(2);
    U32(0);
    B.insert(B.end(), {0, 0, 255, 0, 255, 0, 0, 0});  // palette: red, blue (as blue, green, red, 0)
    B.insert(B.end(), {1, 0, 0, 0, 0, 1, 0, 0});      // bottom row first
    return B;
}
}  // namespace

TEST(Bitmap, PaletteBmpLoadsAsTwentyFourBits) {
    TMemoryStream Stream(PaletteBmp());
    TBitmap Bitmap;
    Bitmap.LoadFromStream(Stream);
    ASSERT_EQ(Bitmap.Width(), 2);
    EXPECT_EQ(Bitmap.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(Bitmap.Canvas().Pixels(0, 0), clRed);
    EXPECT_EQ(Bitmap.Canvas().Pixels(1, 0), clBlue);
    EXPECT_EQ(Bitmap.Canvas().Pixels(0, 1), clBlue);
}

TEST(Bitmap, DamagedBmpIsRefusedAndTheBitmapKept) {
    std::vector<std::vector<uint8_t>> Damaged;
    Damaged.push_back({'B', 'M', 1, 2, 3});
    {
        auto Truncated = PaletteBmp();
        Truncated.resize(Truncated.size() - 3);  // pixel rows cut short
        Damaged.push_back(Truncated);
    }
    {
        auto Huge = PaletteBmp();
        Huge[18] = 0xFF, Huge[19] = 0xFF, Huge[20] = 0xFF, Huge[21] = 0x7F;  // width 2^31 - 1
        Damaged.push_back(Huge);
    }
    {
        auto Palette = PaletteBmp();
        Palette[46] = 0xFF, Palette[47] = 0xFF;  // 65535 colours claimed, more than the file holds
        Damaged.push_back(Palette);
    }
    {
        auto Depth = PaletteBmp();
        Depth[28] = 7;  // 7 bits per pixel
        Damaged.push_back(Depth);
    }
    {
        auto Foreign = PaletteBmp();
        Foreign[0] = 'P';
        Damaged.push_back(Foreign);
    }
    for (size_t i = 0; i < Damaged.size(); ++i) {
        TBitmap Bitmap(3, 3, TPixelFormat::pf24bit);
        Fill(Bitmap, clLime);
        TMemoryStream Stream(Damaged[i]);
        EXPECT_THROW(Bitmap.LoadFromStream(Stream), EInvalidGraphic) << "case " << i;
        EXPECT_EQ(Bitmap.Width(), 3) << "case " << i;
        EXPECT_EQ(Bitmap.Canvas().Pixels(1, 1), clLime) << "case " << i;
    }
}

TEST(Bitmap, FormDataCarriesItsLength) {
    TBitmap Source(2, 2, TPixelFormat::pf24bit);
    Fill(Source, clTeal);
    TMemoryStream Stream;
    Source.WriteData(Stream);
    const uint8_t Trailer = 0xAB;
    Stream.WriteBuffer(&Trailer, 1);
    Stream.SetPosition(0);
    TBitmap Loaded;
    Loaded.ReadData(Stream);
    EXPECT_EQ(Loaded.Canvas().Pixels(1, 1), clTeal);
    uint8_t Next = 0;
    Stream.ReadBuffer(&Next, 1);
    EXPECT_EQ(Next, Trailer) << "ReadData read past its own data";
}

TEST(Bitmap, MissingResourceRaises) {
    TBitmap Bitmap;
    EXPECT_THROW(Bitmap.LoadFromResourceName(GetModuleHandleW(nullptr), L"NO_SUCH_BITMAP"),
                 Platform::Streams::EResNotFound);
}
