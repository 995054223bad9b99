// The framework's picture and shape helpers, checked pixel by pixel on memory bitmaps: anti-aliased GDI+ shapes
// through alpha bitmaps, borders, opacity copies, GDI+ bitmap drawing, our own resampling, pictures placed by draw
// mode, and PNGs turned into bitmaps with their alpha.
#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>
#include <objidl.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Graphics.h"
#include "Orvex.VarHelpers.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "PixelHelpers.h"
#include "Tav.GDI.h"

using namespace Orvex::Graphics;
using Orvex::Types::FXAlphaColor;
using Orvex::VarHelpers::AssignPngToBitmap;
using Orvex::VarHelpers::DrawGraphicOpacity;
using Orvex::VarHelpers::GdiDrawBitmap;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TAlphaFormat;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TPixelFormat;
using Platform::Imaging::TPngImage;
using Tav::GDI::DrawBitmapResampled;
using TestSupport::ColorAt;
using TestSupport::Near;
using TestSupport::PixelAt;
using TestSupport::PixelText;
using TestSupport::SetPixelAt;
using TestSupport::SolidBitmap;
using TestSupport::TPixel;

namespace {

constexpr TColor White = 0xFFFFFF;

void ExpectColor(const TBitmap& Bitmap, int X, int Y, int R, int G, int B, int Tolerance, const char* What) {
    const TPixel P = PixelAt(Bitmap, X, Y);
    EXPECT_NEAR(P.R, R, Tolerance) << What << " at " << X << "," << Y << " " << PixelText(P);
    EXPECT_NEAR(P.G, G, Tolerance) << What << " at " << X << "," << Y << " " << PixelText(P);
    EXPECT_NEAR(P.B, B, Tolerance) << What << " at " << X << "," << Y << " " << PixelText(P);
}

// A back buffer as the controls have one: 32 bits, no alpha, filled with one colour.
std::unique_ptr<TBitmap> Buffer(int Width, int Height, TColor Color = White) {
    return SolidBitmap(Width, Height, Color, TPixelFormat::pf32bit);
}

bool Unchanged(const TBitmap& Bitmap, const TBitmap& Before, const TRect& Area) {
    for (int Y = Area.top; Y < Area.bottom; ++Y)
        for (int X = Area.left; X < Area.right; ++X)
            if (ColorAt(Bitmap, X, Y) != ColorAt(Before, X, Y))
                return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Minimal PNG files built in memory, so that every colour type is covered without fixture files.
void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(uint8_t(V >> Shift));
}
void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data) {
    PutU32(Out, uint32_t(Data.size()));
    std::vector<uint8_t> Body(Type, Type + 4);
    Body.insert(Body.end(), Data.begin(), Data.end());
    Out.insert(Out.end(), Body.begin(), Body.end());
    PutU32(Out, uint32_t(crc32(0, Body.data(), uInt(Body.size()))));
}
std::vector<uint8_t> MakePng(int Width,
                             int Height,
                             uint8_t ColorType,
                             const std::vector<uint8_t>& Samples,
                             const std::vector<uint8_t>& Palette = {},
                             const std::vector<uint8_t>& Alphas = {}) {
    std::vector<uint8_t> Out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> Header;
    PutU32(Header, uint32_t(Width));
    PutU32(Header, uint32_t(Height));
    Header.insert(Header.end(), {8, ColorType, 0, 0, 0});
    PutChunk(Out, "IHDR", Header);
    if (!Palette.empty())
        PutChunk(Out, "PLTE", Palette);
    if (!Alphas.empty())
        PutChunk(Out, "tRNS", Alphas);
    const size_t RowBytes = Samples.size() / size_t(Height);
    std::vector<uint8_t> Raw;
    for (int Y = 0; Y < Height; ++Y) {
        Raw.push_back(0);  // no filter
        Raw.insert(Raw.end(), Samples.begin() + Y * RowBytes, Samples.begin() + (Y + 1) * RowBytes);
    }
    uLongf Size = compressBound(uLong(Raw.size()));
    std::vector<uint8_t> Packed(Size);
    compress(Packed.data(), &Size, Raw.data(), uLong(Raw.size()));
    Packed.resize(Size);
    PutChunk(Out, "IDAT", Packed);
    PutChunk(Out, "IEND", {});
    return Out;
}
std::unique_ptr<TPngImage> LoadPng(std::vector<uint8_t> Bytes) {
    auto Png = std::make_unique<TPngImage>();
    Png->LoadFromBytes(std::move(Bytes));
    return Png;
}

// Whether this system's GDI+ anti-aliases at all (some replacements of it draw hard edges in every smoothing
// mode); where it does not, the blend checks have nothing to measure.
bool RendererAntiAliases() {
    TBitmap Probe;
    CreateAlphaBitmap(Probe, 20, 20);
    {
        Gdiplus::Bitmap Surface(20, 20, Probe.BytesPerScanLine(), PixelFormat32bppPARGB,
                                static_cast<BYTE*>(Probe.ScanLine(0)));
        Gdiplus::Graphics Graphics(&Surface);
        Graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::SolidBrush Brush(Gdiplus::Color(255, 0, 0, 0));
        Graphics.FillEllipse(&Brush, 1.3f, 1.3f, 17.0f, 17.0f);
    }
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) {
            const int A = PixelAt(Probe, X, Y).A;
            if (A > 0 && A < 255)
                return true;
        }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
TEST(CreateAlphaBitmap, GivesAFullyTransparentPremultipliedBitmap) {
    TBitmap B(6, 4, TPixelFormat::pf24bit);
    B.Canvas().Brush().SetColor(0x123456);
    B.Canvas().FillRect(TRect{0, 0, 6, 4});
    CreateAlphaBitmap(B, 6, 4);  // same size: the old picture must not survive
    EXPECT_EQ(B.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(B.AlphaFormat(), TAlphaFormat::afPremultiplied);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
            const TPixel P = PixelAt(B, X, Y);
            ASSERT_TRUE(P.B == 0 && P.G == 0 && P.R == 0 && P.A == 0) << X << "," << Y;
        }
    CreateAlphaBitmap(B, -3, 5);
    EXPECT_EQ(B.Width(), 0);
    EXPECT_EQ(B.Height(), 5);
}

// ---------------------------------------------------------------------------------------------------------------
// A filled rounded rectangle through the alpha bitmap: corners outside the radius keep the background, the inside
// gets the fill, and the edge pixels are blends of the two.
TEST(GdiRoundRect, FillsInsideTheCornersWithAntiAliasedEdges) {
    for (bool Through : {true, false}) {
        SCOPED_TRACE(Through ? "through an alpha bitmap" : "directly");
        auto B = Buffer(60, 60);
        const auto Brush = FXAlphaColor::Make(MakeColor(0, 0, 255)).MakeSolidBrush();
        GdiRoundRect(B->Canvas(), TRoundRect(TRect{10, 10, 50, 50}, 20), Brush.get(), nullptr, Through);

        ExpectColor(*B, 30, 30, 0, 0, 255, 0, "centre");
        ExpectColor(*B, 20, 20, 0, 0, 255, 0, "inside the corner circle");
        ExpectColor(*B, 30, 11, 0, 0, 255, 0, "top edge, middle");
        for (auto [X, Y] : {std::pair{10, 10}, {11, 11}, {12, 11}, {48, 11}, {11, 48}, {48, 48}})
            ExpectColor(*B, X, Y, 255, 255, 255, 0, "corner outside the radius");
        for (auto [X, Y] : {std::pair{5, 30}, {55, 30}, {30, 5}, {30, 55}, {0, 0}, {59, 59}})
            ExpectColor(*B, X, Y, 255, 255, 255, 0, "outside the shape");

        if (!RendererAntiAliases())
            continue;
        // Along the corner's diagonal the colour passes through blends of white and blue.
        int Blends = 0;
        for (int I = 10; I < 20; ++I) {
            const TPixel P = PixelAt(*B, I, I);
            if (P.R > 20 && P.R < 235) {
                ++Blends;
                EXPECT_NEAR(P.R, P.G, 2) << "a blend of white and blue at " << I << " " << PixelText(P);
                EXPECT_GE(P.B, 250) << PixelText(P);
            }
        }
        EXPECT_GE(Blends, 1);
    }
}

TEST(GdiRoundRect, EachCornerHasItsOwnSize) {
    auto B = Buffer(40, 40);
    const auto Brush = FXAlphaColor::Make(MakeColor(200, 0, 0)).MakeSolidBrush();
    TRoundRect R(TRect{0, 0, 40, 40}, 0);
    R.RoundTR = 20;
    R.RoundBR = 20;
    GdiRoundRect(B->Canvas(), R, Brush.get(), nullptr);
    ExpectColor(*B, 1, 1, 200, 0, 0, 0, "square top-left");
    ExpectColor(*B, 1, 38, 200, 0, 0, 0, "square bottom-left");
    ExpectColor(*B, 39, 0, 255, 255, 255, 0, "round top-right");
    ExpectColor(*B, 38, 38, 255, 255, 255, 0, "round bottom-right");
}

TEST(GdiRoundRect, OutlinesWithThePenAndFillsNothingWithoutBrush) {
    auto B = Buffer(60, 60);
    const auto Pen = FXAlphaColor::Make(MakeColor(0, 128, 0)).MakePen(2);
    GdiRoundRect(B->Canvas(), TRoundRect(TRect{10, 10, 50, 50}, 8), nullptr, Pen.get());
    ExpectColor(*B, 30, 30, 255, 255, 255, 0, "inside stays");
    ExpectColor(*B, 30, 10, 0, 128, 0, 40, "top outline");
    ExpectColor(*B, 10, 30, 0, 128, 0, 40, "left outline");
    ExpectColor(*B, 30, 50, 0, 128, 0, 40, "bottom outline");
    ExpectColor(*B, 30, 6, 255, 255, 255, 0, "beyond the pen");
    ExpectColor(*B, 30, 54, 255, 255, 255, 0, "beyond the pen");
}

// A translucent fill blends with what is underneath and covers exactly its rectangle, through the bitmap or not.
TEST(GdiFillRect, BlendsTranslucentColourWithinItsRectangle) {
    for (bool Through : {true, false}) {
        SCOPED_TRACE(Through ? "through an alpha bitmap" : "directly");
        auto B = Buffer(30, 30);
        auto Before = Buffer(30, 30);
        const TRect R{5, 10, 25, 20};
        GdiFillRect(B->Canvas(), R, FXAlphaColor::Make(0x000000, 128), Through);
        ExpectColor(*B, 15, 15, 127, 127, 127, 2, "half black over white");
        ExpectColor(*B, 6, 11, 127, 127, 127, 2, "inside near the top-left");
        // Whole pixels are covered whole, also at the edges (an anti-aliased fill would blend half pixels there).
        for (auto [X, Y] : {std::pair{5, 10}, {24, 10}, {5, 19}, {24, 19}})
            ExpectColor(*B, X, Y, 127, 127, 127, 2, "corner pixel");
        EXPECT_TRUE(Unchanged(*B, *Before, TRect{0, 0, 30, 10}));
        EXPECT_TRUE(Unchanged(*B, *Before, TRect{0, 20, 30, 30}));
        EXPECT_TRUE(Unchanged(*B, *Before, TRect{0, 0, 5, 30}));
        EXPECT_TRUE(Unchanged(*B, *Before, TRect{25, 0, 30, 30}));
    }
}

TEST(GdiRectangle, FillsAndOutlines) {
    auto B = Buffer(40, 40);
    const auto Brush = FXAlphaColor::Make(MakeColor(255, 255, 0)).MakeSolidBrush();
    const auto Pen = FXAlphaColor::Make(MakeColor(0, 0, 0)).MakePen(1);
    GdiRectangle(B->Canvas(), TRect{10, 10, 30, 30}, Brush.get(), Pen.get());
    ExpectColor(*B, 20, 20, 255, 255, 0, 0, "fill");
    EXPECT_LT(PixelAt(*B, 20, 10).R, 160) << "outline " << PixelText(PixelAt(*B, 20, 10));
    ExpectColor(*B, 20, 5, 255, 255, 255, 0, "outside");
}

TEST(GdiLine, DrawsAnAntiAliasedStroke) {
    auto B = Buffer(40, 40);
    const auto Pen = FXAlphaColor::Make(MakeColor(0, 0, 0)).MakePen(1.8f);
    GdiLine(B->Canvas(), TLine(5, 5, 35, 25), Pen.get());
    // Somewhere along the stroke is solid-ish ink, next to it partial coverage; far away nothing.
    int Dark = 0, Partial = 0;
    for (int X = 5; X <= 35; ++X)
        for (int Y = 0; Y < 40; ++Y) {
            const int V = PixelAt(*B, X, Y).R;
            Dark += V < 80 ? 1 : 0;
            Partial += V >= 80 && V < 240 ? 1 : 0;
        }
    EXPECT_GT(Dark, 10);
    if (RendererAntiAliases()) {
        EXPECT_GT(Partial, 10);
    }
    ExpectColor(*B, 30, 5, 255, 255, 255, 0, "away from the line");
    ExpectColor(*B, 20, 15, 0, 0, 0, 90, "on the line");

    // A horizontal line: a bitmap of zero height plus the pen's margin still holds the stroke.
    auto H = Buffer(40, 20);
    GdiLine(H->Canvas(), TLine(5, 10, 35, 10), Pen.get());
    EXPECT_LT(PixelAt(*H, 20, 10).R, 128);
    ExpectColor(*H, 20, 4, 255, 255, 255, 0, "above the line");
}

// The alpha bitmap covers only what the canvas shows: a shape far larger than the system's largest bitmap still
// draws, and a shape cut off by the canvas's edge has the same pixels as where it is seen whole.
TEST(GdiShapes, ShapesBeyondTheCanvasDrawWhatShowsOfThem) {
    const auto Brush = FXAlphaColor::Make(MakeColor(0, 0, 255), 200).MakeSolidBrush();
    const auto Pen = FXAlphaColor::Make(MakeColor(0, 128, 0)).MakePen(2.5f);
    auto Huge = Buffer(50, 20);
    EXPECT_NO_THROW(
        GdiRoundRect(Huge->Canvas(), TRoundRect(TRect{-100000, -5, 100000, 25}, 6), Brush.get(), Pen.get()));
    ExpectColor(*Huge, 25, 10, 55, 55, 255, 2, "translucent blue over white");
    EXPECT_NO_THROW(GdiFillRect(Huge->Canvas(), TRect{-100000, 0, 100000, 100000}, FXAlphaColor::Make(0, 255)));
    ExpectColor(*Huge, 25, 10, 0, 0, 0, 0, "filled black");
    EXPECT_NO_THROW(GdiLine(Huge->Canvas(), TLine(-100000, 10, 100000, 10), Pen.get()));
    ExpectColor(*Huge, 25, 10, 0, 128, 0, 40, "the line across");

    // A 40 x 30 window onto the middle of a canvas on which the shapes are seen whole.
    const int DX = 50, DY = 20;
    auto Whole = Buffer(120, 60);
    auto Part = Buffer(40, 30);
    const TRect Shape{10, 10, 110, 50};
    for (TBitmap* Target : {Whole.get(), Part.get()}) {
        const int OX = Target == Part.get() ? -DX : 0, OY = Target == Part.get() ? -DY : 0;
        TRect R = Shape;
        OffsetRect(&R, OX, OY);
        GdiRoundRect(Target->Canvas(), TRoundRect(R, 30), Brush.get(), Pen.get());
        GdiRectangle(Target->Canvas(), TRect{R.left + 35, R.top + 5, R.left + 65, R.top + 35}, nullptr, Pen.get());
        GdiLine(Target->Canvas(), TLine(R.left, R.top, R.right, R.bottom), Pen.get());
    }
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 40; ++X)
            ASSERT_EQ(ColorAt(*Part, X, Y), ColorAt(*Whole, X + DX, Y + DY)) << X << "," << Y;
}

// ---------------------------------------------------------------------------------------------------------------
TEST(DrawBorder, KeepsThePenInsideTheSizeAtTheOrigin) {
    struct {
        uint8_t Thickness;
        int Roundness;
    } Cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 5}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE("thickness " + std::to_string(Case.Thickness) + " roundness " + std::to_string(Case.Roundness));
        auto B = Buffer(20, 20);
        B->Canvas().Brush().SetStyle(TBrushStyle::bsClear);
        // Only the size of the rectangle counts, not where it is.
        DrawBorder(B->Canvas(), TRect{5, 5, 15, 15}, 0x000000, Case.Thickness, Case.Roundness);
        int InkRight = 0, InkBottom = 0, InkLeft = 20, InkTop = 20;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X)
                if (ColorAt(*B, X, Y) != White) {
                    InkLeft = std::min(InkLeft, X);
                    InkTop = std::min(InkTop, Y);
                    InkRight = std::max(InkRight, X + 1);
                    InkBottom = std::max(InkBottom, Y + 1);
                }
        EXPECT_EQ(InkLeft, 0);
        EXPECT_EQ(InkTop, 0);
        EXPECT_EQ(InkRight, 10);
        EXPECT_EQ(InkBottom, 10);
        ExpectColor(*B, 5, 5, 255, 255, 255, 0, "inside stays clear");
        // Wider GDI pens join with round corners, so only thin ones reach the corner pixel.
        if (Case.Roundness == 0 && Case.Thickness <= 2) {
            ExpectColor(*B, 0, 0, 0, 0, 0, 0, "corner");
            ExpectColor(*B, 9, 9, 0, 0, 0, 0, "corner");
        }
    }
    auto None = Buffer(20, 20);
    DrawBorder(None->Canvas(), TRect{0, 0, 10, 10}, 0x000000, 0, 0);
    EXPECT_TRUE(Unchanged(*None, *Buffer(20, 20), TRect{0, 0, 20, 20}));
}

// ---------------------------------------------------------------------------------------------------------------
TEST(CopyRectOpacity, BlendsWithConstantOpacity) {
    auto Source = Buffer(20, 20, MakeColor(255, 0, 0));
    struct {
        uint8_t Opacity;
        int G;  // green and blue of white under red
    } Cases[] = {{0, 255}, {128, 127}, {255, 0}};
    for (const auto& Case : Cases) {
        auto Dest = Buffer(30, 30);
        CopyRectOpacity(Dest->Canvas(), TRect{5, 5, 15, 15}, Source->Canvas(), TRect{0, 0, 10, 10}, Case.Opacity);
        ExpectColor(*Dest, 10, 10, 255, Case.G, Case.G, 1, "inside");
        ExpectColor(*Dest, 2, 2, 255, 255, 255, 0, "outside");
        ExpectColor(*Dest, 16, 16, 255, 255, 255, 0, "outside");
    }
}

// ---------------------------------------------------------------------------------------------------------------
TEST(DrawGraphicOpacity, HalfOpacityGivesAHalfBlend) {
    auto Red = SolidBitmap(10, 10, MakeColor(255, 0, 0));
    const TRect R{0, 0, 20, 20};
    struct {
        uint8_t Opacity;
        int G;
    } Cases[] = {{255, 0}, {128, 127}, {0, 255}};
    for (const auto& Case : Cases) {
        auto Dest = Buffer(30, 30);
        DrawGraphicOpacity(Dest->Canvas(), R, Red.get(), Case.Opacity);
        ExpectColor(*Dest, 10, 10, 255, Case.G, Case.G, 1, "stretched into the rectangle");
        ExpectColor(*Dest, 25, 25, 255, 255, 255, 0, "outside");
    }
    auto Dest = Buffer(10, 10);
    DrawGraphicOpacity(Dest->Canvas(), R, nullptr, 128);
    ExpectColor(*Dest, 5, 5, 255, 255, 255, 0, "no graphic");
}

TEST(DrawGraphicOpacity, PngAlphaAndOpacityMultiply) {
    // One opaque blue pixel and one half-transparent black pixel.
    auto Png = LoadPng(MakePng(2, 1, 6, {0, 0, 255, 255, 0, 0, 0, 128}));
    auto Dest = Buffer(2, 1);
    DrawGraphicOpacity(Dest->Canvas(), TRect{0, 0, 2, 1}, Png.get(), 128);
    ExpectColor(*Dest, 0, 0, 127, 127, 255, 2, "blue at half opacity");
    ExpectColor(*Dest, 1, 0, 191, 191, 191, 3, "half black at half opacity");
}

// ---------------------------------------------------------------------------------------------------------------
TEST(GdiDrawBitmap, DrawsAnyPixelFormatWithOpacity) {
    auto Opaque24 = SolidBitmap(8, 8, MakeColor(0, 0, 255));
    // 32 bits whose fourth byte GDI left at 0: the bitmap has no alpha and must show.
    auto NoAlpha32 = Buffer(8, 8, MakeColor(0, 0, 255));
    TBitmap Transparent32;
    CreateAlphaBitmap(Transparent32, 8, 8);
    TBitmap HalfBlue;
    CreateAlphaBitmap(HalfBlue, 8, 8);
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X)
            SetPixelAt(HalfBlue, X, Y, {128, 0, 0, 128});

    struct {
        const char* What;
        const TBitmap* Bitmap;
        uint8_t Opacity;
        int R, B;
    } Cases[] = {
        {"24 bits", Opaque24.get(), 255, 0, 255},
        {"24 bits, half opacity", Opaque24.get(), 128, 127, 255},
        {"32 bits without alpha", NoAlpha32.get(), 255, 0, 255},
        {"premultiplied, fully transparent", &Transparent32, 255, 255, 255},
        {"premultiplied half blue", &HalfBlue, 255, 127, 255},
        {"premultiplied half blue at half opacity", &HalfBlue, 128, 191, 255},
    };
    for (const auto& Case : Cases) {
        auto Dest = Buffer(40, 40);
        GdiDrawBitmap(Dest->Canvas().Handle(), TRect{10, 10, 30, 30}, *Case.Bitmap, Case.Opacity);
        ExpectColor(*Dest, 20, 20, Case.R, Case.R, Case.B, 3, Case.What);
        ExpectColor(*Dest, 5, 5, 255, 255, 255, 0, Case.What);
        ExpectColor(*Dest, 35, 35, 255, 255, 255, 0, Case.What);
    }
    auto Dest = Buffer(10, 10);
    GdiDrawBitmap(Dest->Canvas().Handle(), TRect{0, 0, 10, 10}, TBitmap());
    ExpectColor(*Dest, 5, 5, 255, 255, 255, 0, "empty bitmap");
}

// Scaled up with tiling, the picture's edges are mirrored rather than faded into transparency.
TEST(GdiDrawBitmap, TilingKeepsTheEdgesOpaque) {
    auto Green = SolidBitmap(4, 4, MakeColor(0, 255, 0));
    auto Dest = Buffer(40, 40, MakeColor(255, 0, 255));
    GdiDrawBitmap(Dest->Canvas().Handle(), TRect{0, 0, 40, 40}, *Green, 255, false, true);
    for (auto [X, Y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {20, 20}})
        ExpectColor(*Dest, X, Y, 0, 255, 0, 6, "tiled edge");
}

// The image control mirrors pictures by exchanging a rectangle's edges.
TEST(GdiDrawBitmap, FlippedRectanglesMirrorThePicture) {
    // Red on the left and top-left, blue on the right, green bottom-left.
    auto Source = SolidBitmap(8, 8, MakeColor(0, 0, 255));
    Source->Canvas().Brush().SetColor(MakeColor(255, 0, 0));
    Source->Canvas().FillRect(TRect{0, 0, 4, 4});
    Source->Canvas().Brush().SetColor(MakeColor(0, 255, 0));
    Source->Canvas().FillRect(TRect{0, 4, 4, 8});
    struct {
        const char* What;
        TRect Rect;
        TColor TopLeft, BottomRight;
    } Cases[] = {
        {"as it is", {10, 10, 26, 26}, MakeColor(255, 0, 0), MakeColor(0, 0, 255)},
        {"mirrored left to right", {26, 10, 10, 26}, MakeColor(0, 0, 255), MakeColor(0, 255, 0)},
        {"mirrored top to bottom", {10, 26, 26, 10}, MakeColor(0, 255, 0), MakeColor(0, 0, 255)},
        {"both", {26, 26, 10, 10}, MakeColor(0, 0, 255), MakeColor(255, 0, 0)},
    };
    for (const auto& Case : Cases) {
        auto Dest = Buffer(36, 36);
        GdiDrawBitmap(Dest->Canvas().Handle(), Case.Rect, *Source, 255, false, true);
        EXPECT_EQ(ColorAt(*Dest, 12, 12), Case.TopLeft) << Case.What;
        EXPECT_EQ(ColorAt(*Dest, 23, 23), Case.BottomRight) << Case.What;
        EXPECT_EQ(ColorAt(*Dest, 5, 5), White) << Case.What;
        EXPECT_EQ(ColorAt(*Dest, 30, 30), White) << Case.What;
    }
}

TEST(GdiDrawBitmap, CanvasFormConvertsOtherGraphicsAndNotifies) {
    std::vector<uint8_t> Red;
    for (int I = 0; I < 16; ++I)
        Red.insert(Red.end(), {255, 0, 0, 255});
    auto Png = LoadPng(MakePng(4, 4, 6, Red));
    auto Dest = Buffer(10, 10);
    int Changed = 0;
    Dest->Canvas().SetOnChange([&](Platform::Classes::TObject*) { ++Changed; });
    GdiDrawBitmap(Dest->Canvas(), TRect{1, 1, 9, 9}, Png.get(), 255, true);
    Dest->Canvas().SetOnChange({});
    EXPECT_GE(Changed, 1);
    ExpectColor(*Dest, 4, 4, 255, 0, 0, 2, "the PNG scaled up");
    ExpectColor(*Dest, 5, 5, 255, 0, 0, 2, "the PNG scaled up");
    ExpectColor(*Dest, 0, 0, 255, 255, 255, 0, "outside");
}

// ---------------------------------------------------------------------------------------------------------------
TEST(DrawGraphicInRect, PlacesThePictureByDrawMode) {
    auto Red = SolidBitmap(20, 10, MakeColor(255, 0, 0));
    for (bool Through : {false, true}) {
        SCOPED_TRACE(Through ? "through an alpha bitmap" : "directly");
        auto Dest = Buffer(60, 60);
        // 20 x 10 fitted into 40 x 40 at (10, 10): 40 x 20, centred vertically.
        DrawGraphicInRect(Dest->Canvas(), TRect{10, 10, 50, 50}, Red.get(), TDrawMode::CenterFit, 0, Through);
        ExpectColor(*Dest, 10, 20, 255, 0, 0, 0, "top-left of the picture");
        ExpectColor(*Dest, 49, 39, 255, 0, 0, 0, "bottom-right of the picture");
        ExpectColor(*Dest, 30, 19, 255, 255, 255, 0, "above");
        ExpectColor(*Dest, 30, 40, 255, 255, 255, 0, "below");
    }
}

TEST(DrawGraphicInRect, AlphaBitmapKeepsACoveringPictureInsideItsRectangle) {
    auto Red = SolidBitmap(20, 10, MakeColor(255, 0, 0));
    const TRect Area{10, 10, 30, 30};
    auto Direct = Buffer(50, 40);
    DrawGraphicInRect(Direct->Canvas(), Area, Red.get(), TDrawMode::CenterFill);
    ExpectColor(*Direct, 5, 20, 255, 0, 0, 0, "direct drawing spills out to the left");

    auto Layered = Buffer(50, 40);
    DrawGraphicInRect(Layered->Canvas(), Area, Red.get(), TDrawMode::CenterFill, 0, true, 128);
    ExpectColor(*Layered, 5, 20, 255, 255, 255, 0, "nothing outside the rectangle");
    ExpectColor(*Layered, 35, 20, 255, 255, 255, 0, "nothing outside the rectangle");
    ExpectColor(*Layered, 20, 20, 255, 127, 127, 2, "opaque picture at half opacity");
}

// A picture zoomed far beyond the canvas: the layer holds only what shows, so it neither fails nor moves.
TEST(DrawGraphicInRect, AlphaBitmapOfAPictureFarLargerThanTheCanvas) {
    auto Red = SolidBitmap(20, 10, MakeColor(255, 0, 0));
    auto Dest = Buffer(40, 30);
    EXPECT_NO_THROW(
        DrawGraphicInRect(Dest->Canvas(), TRect{-100000, 5, 100000, 25}, Red.get(), TDrawMode::Stretch, 0, true));
    ExpectColor(*Dest, 20, 15, 255, 0, 0, 0, "covered");
    ExpectColor(*Dest, 20, 2, 255, 255, 255, 0, "above the rectangle");
    ExpectColor(*Dest, 20, 27, 255, 255, 255, 0, "below the rectangle");

    // Cut off at the canvas's left edge, the picture keeps its place: a 2 x 1 checker of red and blue stretched
    // over 60 x 20 from x = -30 turns blue at x = 0.
    TBitmap Checker(2, 1, TPixelFormat::pf24bit);
    SetPixelAt(Checker, 0, 0, TPixel{0, 0, 255, 255});
    SetPixelAt(Checker, 1, 0, TPixel{255, 0, 0, 255});
    auto Cut = Buffer(40, 30);
    DrawGraphicInRect(Cut->Canvas(), TRect{-30, 0, 30, 20}, &Checker, TDrawMode::Stretch, 0, true);
    ExpectColor(*Cut, 1, 10, 0, 0, 255, 0, "the right half of the picture");
    ExpectColor(*Cut, 29, 10, 0, 0, 255, 0, "the right half of the picture");
    ExpectColor(*Cut, 31, 10, 255, 255, 255, 0, "beyond the rectangle");
}

TEST(DrawGraphicInRect, AlphaBitmapKeepsThePicturesOwnTransparency) {
    // Half-transparent black, drawn fully opaque: the layer must not force its alpha to 255.
    auto Png = LoadPng(MakePng(1, 1, 6, {0, 0, 0, 128}));
    auto Dest = Buffer(20, 20);
    DrawGraphicInRect(Dest->Canvas(), TRect{0, 0, 20, 20}, Png.get(), TDrawMode::Stretch, 0, true);
    ExpectColor(*Dest, 10, 10, 127, 127, 127, 2, "half black over white");
}

// ---------------------------------------------------------------------------------------------------------------
TEST(AssignPngToBitmap, KeepsAlphaForEveryColourType) {
    struct {
        const char* What;
        std::vector<uint8_t> File;
        TPixel Straight, Premultiplied;
    } Cases[] = {
        // 201 * 128 / 255 = 100.9 and 3 * 128 / 255 = 1.5: integer division, not rounding.
        {"RGB with alpha", MakePng(1, 1, 6, {201, 101, 3, 128}), {3, 101, 201, 128}, {1, 50, 100, 128}},
        {"palette with transparency",
         MakePng(1, 1, 3, {1}, {0, 0, 0, 255, 200, 100}, {255, 64}),
         {100, 200, 255, 64},
         {25, 50, 64, 64}},
        {"grey with alpha", MakePng(1, 1, 4, {200, 100}), {200, 200, 200, 100}, {78, 78, 78, 100}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        auto Png = LoadPng(Case.File);
        TBitmap B;
        AssignPngToBitmap(B, Png.get(), false);
        ASSERT_EQ(B.PixelFormat(), TPixelFormat::pf32bit);
        EXPECT_EQ(B.AlphaFormat(), TAlphaFormat::afDefined);
        const TPixel S = PixelAt(B, 0, 0);
        EXPECT_EQ(PixelText(S), PixelText(Case.Straight));

        AssignPngToBitmap(B, Png.get(), true);
        EXPECT_EQ(B.AlphaFormat(), TAlphaFormat::afPremultiplied);
        EXPECT_EQ(PixelText(PixelAt(B, 0, 0)), PixelText(Case.Premultiplied));
    }
}

TEST(AssignPngToBitmap, OtherPngsAreAssignedAsTheyAre) {
    auto Opaque = LoadPng(MakePng(2, 1, 2, {10, 20, 30, 40, 50, 60}));
    TBitmap B;
    AssignPngToBitmap(B, Opaque.get(), true);
    EXPECT_EQ(B.Width(), 2);
    EXPECT_FALSE(B.SupportsPartialTransparency());
    EXPECT_EQ(ColorAt(B, 1, 0), MakeColor(40, 50, 60));

    AssignPngToBitmap(B, nullptr, true);
    EXPECT_TRUE(B.Empty());
    TPngImage Empty;
    AssignPngToBitmap(B, Opaque.get(), true);
    AssignPngToBitmap(B, &Empty, true);
    EXPECT_TRUE(B.Empty());
}

TEST(AssignGraphicToBitmap, PremultipliesPngsAndCopiesBitmaps) {
    auto Png = LoadPng(MakePng(1, 1, 6, {255, 255, 255, 51}));
    TBitmap B;
    AssignGraphicToBitmap(B, Png.get());
    EXPECT_EQ(B.AlphaFormat(), TAlphaFormat::afPremultiplied);
    EXPECT_EQ(PixelAt(B, 0, 0).R, 51);

    auto Source = SolidBitmap(3, 2, MakeColor(1, 2, 3));
    AssignGraphicToBitmap(B, Source.get());
    EXPECT_EQ(B.Width(), 3);
    EXPECT_EQ(ColorAt(B, 2, 1), MakeColor(1, 2, 3));
}

// ---------------------------------------------------------------------------------------------------------------
namespace {

// A picture of one format whose pixel at (X, Y) is Pixel(X, Y) (blue, green, red, alpha).
template <typename TPixelOf>
std::unique_ptr<TBitmap> MakePicture(int Width,
                                     int Height,
                                     TPixelFormat Format,
                                     TAlphaFormat Alpha,
                                     const TPixelOf& Pixel) {
    auto Bitmap = std::make_unique<TBitmap>(Width, Height, Format);
    if (Format == TPixelFormat::pf32bit)
        Bitmap->SetAlphaFormat(Alpha);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            SetPixelAt(*Bitmap, X, Y, Pixel(X, Y));
    return Bitmap;
}

std::unique_ptr<TBitmap> Uniform(int Width, int Height, TPixelFormat Format, TPixel Pixel) {
    return MakePicture(Width, Height, Format, TAlphaFormat::afPremultiplied, [&](int, int) { return Pixel; });
}

// A transparent premultiplied target, so that what is drawn can be read back as it came out.
std::unique_ptr<TBitmap> ClearTarget(int Width, int Height) {
    auto Target = std::make_unique<TBitmap>();
    CreateAlphaBitmap(*Target, Width, Height);
    return Target;
}

bool SamePixel(const TPixel& A, const TPixel& B, int Tolerance = 0) {
    return Near(A.B, B.B, Tolerance) && Near(A.G, B.G, Tolerance) && Near(A.R, B.R, Tolerance) &&
           Near(A.A, B.A, Tolerance);
}

// The first pixel (at most) where the two bitmaps differ beyond Tolerance, as a failure.
::testing::AssertionResult SamePixels(const TBitmap& Got, const TBitmap& Want, int Tolerance = 0) {
    if (Got.Width() != Want.Width() || Got.Height() != Want.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int Y = 0; Y < Want.Height(); ++Y)
        for (int X = 0; X < Want.Width(); ++X)
            if (!SamePixel(PixelAt(Got, X, Y), PixelAt(Want, X, Y), Tolerance))
                return ::testing::AssertionFailure() << "at " << X << "," << Y << ": " << PixelText(PixelAt(Got, X, Y))
                                                     << " instead of " << PixelText(PixelAt(Want, X, Y));
    return ::testing::AssertionSuccess();
}

}  // namespace

// Weights that sum to exactly one leave a uniform picture exactly as it was, at any scale and on either axis, and
// a 24-bit picture fully opaque.
TEST(DrawBitmapResampled, AUniformPictureStaysExactlyUniform) {
    const struct {
        const char* What;
        TPixelFormat Format;
        TPixel Pixel, Drawn;
    } Sources[] = {
        {"24 bits", TPixelFormat::pf24bit, {30, 160, 250, 0}, {30, 160, 250, 255}},
        {"premultiplied", TPixelFormat::pf32bit, {20, 40, 100, 128}, {20, 40, 100, 128}},
    };
    const struct {
        const char* What;
        int SourceWidth, SourceHeight;
        TRect Dest;
        int TargetWidth, TargetHeight;
    } Scales[] = {
        {"the same size", 7, 5, {0, 0, 7, 5}, 7, 5},
        {"enlarged", 5, 7, {0, 0, 23, 31}, 23, 31},
        {"reduced", 37, 29, {0, 0, 9, 5}, 9, 5},
        {"wider and lower", 10, 40, {0, 0, 33, 7}, 33, 7},
        {"one pixel", 1, 1, {0, 0, 6, 4}, 6, 4},
        {"far larger than the target", 5, 7, {-100000, -70000, 100000, 70000}, 30, 20},
    };
    for (const auto& Source : Sources)
        for (const auto& Scale : Scales) {
            SCOPED_TRACE(std::string(Source.What) + ", " + Scale.What);
            const auto Picture = Uniform(Scale.SourceWidth, Scale.SourceHeight, Source.Format, Source.Pixel);
            const auto Target = ClearTarget(Scale.TargetWidth, Scale.TargetHeight);
            DrawBitmapResampled(*Target, Scale.Dest, *Picture);
            EXPECT_TRUE(SamePixels(
                *Target, *Uniform(Scale.TargetWidth, Scale.TargetHeight, TPixelFormat::pf32bit, Source.Drawn)));
        }
}

// Reducing averages what falls into a target pixel: a picture tiled with one 2 x 2 block of four colours, halved,
// shows the block's average; one-pixel stripes reduced by 2.6 turn an even grey where sampling without a prefilter
// would pick stripes. Next to the borders the mirrored source breaks the tiling, so only the inside counts there.
TEST(DrawBitmapResampled, ReducingAveragesWithoutAliasing) {
    const TPixel Block[2][2] = {{{0, 40, 200, 255}, {100, 0, 60, 255}}, {{255, 80, 0, 255}, {20, 200, 100, 255}}};
    const auto Tiled = MakePicture(16, 12, TPixelFormat::pf24bit, TAlphaFormat::afIgnored,
                                   [&](int X, int Y) { return Block[Y % 2][X % 2]; });
    const auto Halved = ClearTarget(8, 6);
    DrawBitmapResampled(*Halved, TRect{0, 0, 8, 6}, *Tiled);
    const TPixel Average{(0 + 100 + 255 + 20) / 4, (40 + 0 + 80 + 200) / 4, (200 + 60 + 0 + 100) / 4, 255};
    for (int Y = 1; Y < 5; ++Y)
        for (int X = 1; X < 7; ++X)
            EXPECT_TRUE(SamePixel(PixelAt(*Halved, X, Y), Average, 1))
                << X << "," << Y << ": " << PixelText(PixelAt(*Halved, X, Y));

    const auto Stripes = MakePicture(60, 4, TPixelFormat::pf24bit, TAlphaFormat::afIgnored, [](int X, int) {
        const int V = X % 2 ? 255 : 0;
        return TPixel{V, V, V, 255};
    });
    const auto Reduced = ClearTarget(23, 2);
    DrawBitmapResampled(*Reduced, TRect{0, 0, 23, 2}, *Stripes);
    for (int X = 1; X < 22; ++X)
        EXPECT_NEAR(PixelAt(*Reduced, X, 1).G, 128, 16) << X;
}

// Enlarging interpolates between pixel centres: 8 pixels (4 red, 4 blue) drawn 64 wide keep red up to the last red
// centre (x = 27.5) and blue from the first blue centre (x = 36.5) on, and blend monotonically in between; the
// same holds down a column.
TEST(DrawBitmapResampled, EnlargingBlendsAnEdgeMonotonically) {
    const TPixel RedPixel{0, 0, 255, 255}, BluePixel{255, 0, 0, 255};
    for (bool Vertical : {false, true}) {
        SCOPED_TRACE(Vertical ? "down a column" : "along a row");
        const auto Edge =
            MakePicture(Vertical ? 1 : 8, Vertical ? 8 : 1, TPixelFormat::pf24bit, TAlphaFormat::afIgnored,
                        [&](int X, int Y) { return (Vertical ? Y : X) < 4 ? RedPixel : BluePixel; });
        const auto Target = ClearTarget(Vertical ? 3 : 64, Vertical ? 64 : 3);
        DrawBitmapResampled(*Target, TRect{0, 0, Target->Width(), Target->Height()}, *Edge);
        int PreviousBlue = -1;
        for (int I = 0; I < 64; ++I) {
            const TPixel P = Vertical ? PixelAt(*Target, 1, I) : PixelAt(*Target, I, 1);
            if (I < 28)
                EXPECT_TRUE(SamePixel(P, RedPixel)) << I << ": " << PixelText(P);
            else if (I >= 36)
                EXPECT_TRUE(SamePixel(P, BluePixel)) << I << ": " << PixelText(P);
            else
                EXPECT_TRUE(P.R > 0 && P.B > 0 && P.R + P.B >= 254 && P.R + P.B <= 256) << I << ": " << PixelText(P);
            EXPECT_GE(P.B, PreviousBlue) << I;
            PreviousBlue = P.B;
        }
    }
}

// A rectangle with its edges exchanged shows the picture mirrored on that axis.
TEST(DrawBitmapResampled, AFlippedRectangleMirrorsThePicture) {
    const auto Picture = MakePicture(7, 5, TPixelFormat::pf24bit, TAlphaFormat::afIgnored, [](int X, int Y) {
        return TPixel{X * 36, Y * 60, (X * 7 + Y * 13) % 256, 255};
    });
    const auto Straight = ClearTarget(19, 13);
    DrawBitmapResampled(*Straight, TRect{0, 0, 19, 13}, *Picture);
    const struct {
        const char* What;
        TRect Dest;
        bool MirrorX, MirrorY;
    } Cases[] = {
        {"left to right", {19, 0, 0, 13}, true, false},
        {"top to bottom", {0, 13, 19, 0}, false, true},
        {"both", {19, 13, 0, 0}, true, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const auto Mirrored = ClearTarget(19, 13);
        DrawBitmapResampled(*Mirrored, Case.Dest, *Picture);
        const auto Want = MakePicture(19, 13, TPixelFormat::pf32bit, TAlphaFormat::afPremultiplied, [&](int X, int Y) {
            return PixelAt(*Straight, Case.MirrorX ? 18 - X : X, Case.MirrorY ? 12 - Y : Y);
        });
        EXPECT_TRUE(SamePixels(*Mirrored, *Want));
    }
}

// The source is read as its format says and composed over the target as premultiplied "over"; the result keeps
// colour at or below alpha, even from a source that breaks that rule.
TEST(DrawBitmapResampled, ComposesOverTheTargetAsPremultipliedOver) {
    const TPixel OpaqueBlue{255, 0, 0, 255};
    const struct {
        const char* What;
        TPixelFormat Format;
        TAlphaFormat Alpha;
        TPixel Source, Under, Drawn;
    } Cases[] = {
        {"half red, premultiplied",
         TPixelFormat::pf32bit,
         TAlphaFormat::afPremultiplied,
         {0, 0, 128, 128},
         OpaqueBlue,
         {127, 0, 128, 255}},
        {"half red, straight alpha",
         TPixelFormat::pf32bit,
         TAlphaFormat::afDefined,
         {0, 0, 255, 128},
         OpaqueBlue,
         {127, 0, 128, 255}},
        {"half red over half green",
         TPixelFormat::pf32bit,
         TAlphaFormat::afPremultiplied,
         {0, 0, 128, 128},
         {0, 100, 0, 100},
         {0, 50, 128, 178}},
        {"fully transparent",
         TPixelFormat::pf32bit,
         TAlphaFormat::afPremultiplied,
         {0, 0, 0, 0},
         OpaqueBlue,
         OpaqueBlue},
        {"32 bits without alpha: opaque",
         TPixelFormat::pf32bit,
         TAlphaFormat::afIgnored,
         {10, 20, 30, 0},
         OpaqueBlue,
         {10, 20, 30, 255}},
        {"24 bits: opaque",
         TPixelFormat::pf24bit,
         TAlphaFormat::afIgnored,
         {10, 20, 30, 0},
         OpaqueBlue,
         {10, 20, 30, 255}},
        {"colour above alpha is cut to it",
         TPixelFormat::pf32bit,
         TAlphaFormat::afPremultiplied,
         {200, 90, 50, 60},
         {0, 0, 0, 0},
         {60, 60, 50, 60}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const auto Picture = MakePicture(3, 3, Case.Format, Case.Alpha, [&](int, int) { return Case.Source; });
        const auto Target = Uniform(10, 8, TPixelFormat::pf32bit, Case.Under);
        DrawBitmapResampled(*Target, TRect{2, 2, 7, 6}, *Picture);
        EXPECT_TRUE(SamePixel(PixelAt(*Target, 4, 4), Case.Drawn, 1)) << PixelText(PixelAt(*Target, 4, 4));
        EXPECT_TRUE(SamePixel(PixelAt(*Target, 1, 4), Case.Under)) << "left of the rectangle";
        EXPECT_TRUE(SamePixel(PixelAt(*Target, 7, 4), Case.Under)) << "right of the rectangle";
    }

    // Alpha varying in every direction, at scales up and down: no pixel comes out with colour above alpha.
    const auto Varied = MakePicture(13, 11, TPixelFormat::pf32bit, TAlphaFormat::afPremultiplied, [](int X, int Y) {
        const int A = (X * 53 + Y * 97) % 256;
        return TPixel{A * X / 13, A, A * Y / 11, A};
    });
    for (const TRect Dest : {TRect{0, 0, 31, 5}, TRect{0, 0, 4, 27}, TRect{30, 30, 0, 0}}) {
        const auto Target = ClearTarget(31, 30);
        DrawBitmapResampled(*Target, Dest, *Varied);
        for (int Y = 0; Y < Target->Height(); ++Y)
            for (int X = 0; X < Target->Width(); ++X) {
                const TPixel P = PixelAt(*Target, X, Y);
                ASSERT_TRUE(P.B <= P.A && P.G <= P.A && P.R <= P.A) << X << "," << Y << ": " << PixelText(P);
            }
    }
}

// A 24-bit target is opaque: what is drawn on it is composed over its colour, straight or mirrored, and the
// pixels beside the rectangle (an odd number of pixels wide) stay as they were.
TEST(DrawBitmapResampled, ComposesOverA24BitTarget) {
    const TPixel OpaqueBlue{255, 0, 0, 255};
    const struct {
        const char* What;
        TPixelFormat Format;
        TPixel Source, Drawn;
    } Cases[] = {
        {"opaque", TPixelFormat::pf24bit, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"half red, premultiplied", TPixelFormat::pf32bit, {0, 0, 128, 128}, {127, 0, 128, 255}},
    };
    for (const auto& Case : Cases)
        for (const TRect Dest : {TRect{2, 2, 7, 6}, TRect{7, 2, 2, 6}}) {
            SCOPED_TRACE(std::string(Case.What) + (Dest.left > Dest.right ? ", mirrored" : ""));
            const auto Picture = Uniform(3, 3, Case.Format, Case.Source);
            const auto Target = Uniform(10, 8, TPixelFormat::pf24bit, OpaqueBlue);
            DrawBitmapResampled(*Target, Dest, *Picture);
            for (int X = 0; X < 10; ++X) {
                const TPixel Got = PixelAt(*Target, X, 4), Want = X >= 2 && X < 7 ? Case.Drawn : OpaqueBlue;
                EXPECT_TRUE(SamePixel(Got, Want, 1)) << X << ": " << PixelText(Got);
            }
        }
}

// Only what lies inside the target is drawn, and it is exactly the matching part of the whole picture: the
// positions of the pixels that are computed do not move with the clipping.
TEST(DrawBitmapResampled, ARectanglePartlyOutsideDrawsTheMatchingCrop) {
    const auto Picture = MakePicture(9, 6, TPixelFormat::pf24bit, TAlphaFormat::afIgnored, [](int X, int Y) {
        return TPixel{X * 28, Y * 50, (X * Y * 17) % 256, 255};
    });
    // The whole rectangle drawn 20 pixels in from the edges of a large target, then the same rectangle on a small
    // target that cuts it.
    const TRect Cases[] = {{-7, -5, 25, 19}, {25, -5, -7, 19}, {3, 12, 17, -9}, {-30, -20, 5, 4}};
    for (const TRect& Dest : Cases) {
        SCOPED_TRACE(::testing::PrintToString(Dest));
        const auto Whole = ClearTarget(80, 80);
        DrawBitmapResampled(*Whole, TRect{Dest.left + 20, Dest.top + 20, Dest.right + 20, Dest.bottom + 20}, *Picture);
        const auto Cut = ClearTarget(12, 10);
        DrawBitmapResampled(*Cut, Dest, *Picture);
        const auto Want = MakePicture(12, 10, TPixelFormat::pf32bit, TAlphaFormat::afPremultiplied,
                                      [&](int X, int Y) { return PixelAt(*Whole, X + 20, Y + 20); });
        EXPECT_TRUE(SamePixels(*Cut, *Want));
    }
}

// A tall picture squeezed into a few rows reads thousands of rows per target row: its columns are resampled in
// strips then, and the result must be the same as from a picture of one row with the same columns.
TEST(DrawBitmapResampled, AHugeReductionGivesWhatASmallOneGives) {
    const auto Column = [](int X, int) { return TPixel{X * 15, 255 - X * 15, (X * 40) % 256, 255}; };
    const auto Tall = MakePicture(17, 30000, TPixelFormat::pf24bit, TAlphaFormat::afIgnored, Column);
    const auto Row = MakePicture(17, 1, TPixelFormat::pf24bit, TAlphaFormat::afIgnored, Column);
    for (const TRect Dest : {TRect{0, 0, 40, 3}, TRect{40, 0, 0, 3}}) {
        const auto FromTall = ClearTarget(40, 3), FromRow = ClearTarget(40, 3);
        DrawBitmapResampled(*FromTall, Dest, *Tall);
        DrawBitmapResampled(*FromRow, Dest, *Row);
        EXPECT_TRUE(SamePixels(*FromTall, *FromRow));
    }
}

TEST(DrawBitmapResampled, DrawsNothingWithoutPixelsOrArea) {
    const auto Picture = Uniform(4, 4, TPixelFormat::pf24bit, {0, 0, 255, 255});
    const TBitmap Empty;
    const struct {
        const char* What;
        const TBitmap* Source;
        TRect Dest;
    } Cases[] = {
        {"empty picture", &Empty, {0, 0, 10, 10}},
        {"no width", Picture.get(), {5, 0, 5, 10}},
        {"no height", Picture.get(), {0, 5, 10, 5}},
        {"wholly outside", Picture.get(), {10, 0, 20, 10}},
        {"wholly outside, mirrored", Picture.get(), {0, -1, 10, -11}},
    };
    for (const auto& Case : Cases) {
        const auto Target = ClearTarget(10, 10);
        DrawBitmapResampled(*Target, Case.Dest, *Case.Source);
        EXPECT_TRUE(SamePixels(*Target, *ClearTarget(10, 10))) << Case.What;
    }
    TBitmap NoTarget;
    EXPECT_NO_THROW(DrawBitmapResampled(NoTarget, TRect{0, 0, 10, 10}, *Picture));
}
