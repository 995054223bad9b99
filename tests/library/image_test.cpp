// The picture control painted onto memory bitmaps: where each draw mode puts the picture, opacity, mirroring,
// smoothing, inflation, when the control claims to be opaque, the picture's canvas, the cache bitmap, automatic
// size, GIF settings reaching the picture, and loading pictures from resources that may be missing or damaged.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PixelHelpers.h"
#include "Platform.ControlTypes.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Tav.Graphics.h"
#include "Tav.Visual.Image.h"
#include "test_gif.h"

using Platform::Controls::EInvalidOperation;
using Platform::Controls::TControlStyleFlag;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TRect;
using Platform::Imaging::TGifImage;
using Platform::Imaging::TGifLoopMode;
using Platform::Imaging::TPicture;
using Platform::Imaging::TPngImage;
using Tav::Graphics::TDrawMode;
using Tav::Visual::Image::LoadPictureFromData;
using Tav::Visual::Image::LoadPictureFromResource;
using Tav::Visual::Image::PrefetchPictureResources;
using Tav::Visual::Image::TavImage;
using TestSupport::ColorAt;
using TestSupport::InkBounds;
using TestSupport::NearColor;
using TestSupport::SolidBitmap;

// Rectangles compared and printed in assertions.
bool operator==(const RECT& A, const RECT& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}
void PrintTo(const RECT& R, std::ostream* Out) {
    *Out << "(" << R.left << ", " << R.top << ", " << R.right << ", " << R.bottom << ")";
}

namespace {

constexpr TColor White = MakeColor(255, 255, 255);
constexpr TColor Red = MakeColor(255, 0, 0);
constexpr TColor Blue = MakeColor(0, 0, 255);
constexpr TColor Green = MakeColor(0, 255, 0);
constexpr TColor Black = MakeColor(0, 0, 0);

// Where the control's origin lies on the test canvas: room on every side shows what a mode puts outside the
// control (a parent would clip it).
constexpr int Origin = 100;

// The control painted as its parent paints it (WM_PAINT with the context), on a white 700 x 700 bitmap with the
// control's origin at (Origin, Origin).
std::unique_ptr<TBitmap> PaintOnBitmap(TavImage& Image, TColor Back = White) {
    auto Canvas = SolidBitmap(700, 700, Back);
    const HDC DC = Canvas->Canvas().Handle();
    POINT Previous{};
    ::SetViewportOrgEx(DC, Origin, Origin, &Previous);
    Image.Perform(WM_PAINT, WPARAM(DC), 0);
    ::SetViewportOrgEx(DC, Previous.x, Previous.y, nullptr);
    ::GdiFlush();
    return Canvas;
}

// What was painted, in the control's coordinates; an empty rectangle when nothing was.
constexpr TRect NothingPainted{0, 0, 0, 0};
TRect PaintedRect(TavImage& Image) {
    TRect Ink = InkBounds(*PaintOnBitmap(Image), White);
    if (Ink.right <= Ink.left)
        return NothingPainted;
    ::OffsetRect(&Ink, -Origin, -Origin);
    return Ink;
}

// Interpolated scaling may leave the outermost row or column of a shrunk picture too faint to tell from the
// background (GDI+ under Wine does); the rectangle must still be the expected one within that pixel.
void ExpectSameRectWithin1(const TRect& Painted, const TRect& Expected) {
    EXPECT_TRUE(std::abs(Painted.left - Expected.left) <= 1 && std::abs(Painted.top - Expected.top) <= 1 &&
                std::abs(Painted.right - Expected.right) <= 1 && std::abs(Painted.bottom - Expected.bottom) <= 1)
        << "painted " << ::testing::PrintToString(Painted) << ", expected " << ::testing::PrintToString(Expected);
}

TColor PaintedAt(TavImage& Image, int X, int Y, TColor Back = White) {
    return ColorAt(*PaintOnBitmap(Image, Back), Origin + X, Origin + Y);
}

void SetSolidPicture(TavImage& Image, int Width, int Height, TColor Color) {
    const auto Bitmap = SolidBitmap(Width, Height, Color);
    Image.Picture()->SetGraphic(Bitmap.get());
}

// A 20 x 20 picture of four 10 x 10 squares: red top left, blue top right, green bottom left, black bottom right.
void SetQuadrantPicture(TavImage& Image) {
    TBitmap Bitmap(20, 20, TPixelFormat::pf24bit);
    const struct {
        TRect Square;
        TColor Color;
    } Squares[] = {{{0, 0, 10, 10}, Red}, {{10, 0, 20, 10}, Blue}, {{0, 10, 10, 20}, Green}, {{10, 10, 20, 20}, Black}};
    for (const auto& S : Squares) {
        Bitmap.Canvas().Brush().SetColor(S.Color);
        Bitmap.Canvas().FillRect(S.Square);
    }
    Image.Picture()->SetGraphic(&Bitmap);
}

std::unique_ptr<TavImage> MakeImage(int Width, int Height, TDrawMode Mode = TDrawMode::CenterFit) {
    auto Image = std::make_unique<TavImage>(nullptr);
    Image->SetBounds(0, 0, Width, Height);
    Image->SetDrawMode(Mode);
    return Image;
}

std::vector<uint8_t> PngBytes(const TBitmap& Source) {
    TPngImage Png;
    Png.Assign(&Source);
    return Png.Data();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

struct TPlacementCase {
    const char* Name;
    TDrawMode Mode;
    int PictureWidth, PictureHeight;
    int ControlWidth, ControlHeight;
    TRect Painted;  // in control coordinates, before the parent clips
};

TEST(ImageDrawModes, EachModePaintsThePictureIntoItsRectangle) {
    const TPlacementCase Cases[] = {
        // A 40 x 20 picture in a 100 x 80 control.
        {"Fill covers from the top left", TDrawMode::Fill, 40, 20, 100, 80, {0, 0, 160, 80}},
        {"Fit is contained at the top left", TDrawMode::Fit, 40, 20, 100, 80, {0, 0, 100, 50}},
        {"Stretch takes the whole control", TDrawMode::Stretch, 40, 20, 100, 80, {0, 0, 100, 80}},
        {"Center keeps the size, centred", TDrawMode::Center, 40, 20, 100, 80, {30, 30, 70, 50}},
        {"CenterFill covers, centred", TDrawMode::CenterFill, 40, 20, 100, 80, {-30, 0, 130, 80}},
        {"Center3Fill covers, a third of the free space", TDrawMode::Center3Fill, 40, 20, 100, 80, {-20, 0, 140, 80}},
        {"CenterFit is contained, centred", TDrawMode::CenterFit, 40, 20, 100, 80, {0, 15, 100, 65}},
        {"Normal keeps the size at the top left", TDrawMode::Normal, 40, 20, 100, 80, {0, 0, 40, 20}},
        {"Tile repeats with partial last tiles", TDrawMode::Tile, 40, 20, 100, 80, {0, 0, 120, 80}},
        // The wide picture in a square control.
        {"wide CenterFit", TDrawMode::CenterFit, 200, 100, 100, 100, {0, 25, 100, 75}},
        {"wide CenterFill", TDrawMode::CenterFill, 200, 100, 100, 100, {-50, 0, 150, 100}},
        // The wizard's cover: 343 x 615 shown at 225 x 433.
        {"cover picture", TDrawMode::CenterFill, 343, 615, 225, 433, {-8, 0, 233, 433}},
    };
    for (const TPlacementCase& Case : Cases) {
        for (const bool Smooth : {true, false}) {
            SCOPED_TRACE(std::string(Case.Name) + (Smooth ? ", smooth" : ", unsmoothed"));
            auto Image = MakeImage(Case.ControlWidth, Case.ControlHeight, Case.Mode);
            Image->SetSmooth(Smooth);
            SetSolidPicture(*Image, Case.PictureWidth, Case.PictureHeight, Red);
            if (Smooth)
                ExpectSameRectWithin1(PaintedRect(*Image), Case.Painted);
            else
                EXPECT_EQ(PaintedRect(*Image), Case.Painted);
        }
    }
}

TEST(ImageDrawModes, TilesCoverTheControlRowByRow) {
    // 40 x 40 tiles in 100 x 90: three columns and three rows, the last ones partly outside.
    auto Image = MakeImage(100, 90, TDrawMode::Tile);
    SetSolidPicture(*Image, 40, 40, Red);
    const std::vector<TRect> Rects = Image->DrawRects();
    ASSERT_EQ(Rects.size(), 9u);
    EXPECT_EQ(Rects[1], (TRect{40, 0, 80, 40}));
    EXPECT_EQ(Rects[8], (TRect{80, 80, 120, 120}));

    // Every tile holds the whole picture: the top left of each shows the picture's top left.
    auto Quadrants = MakeImage(100, 90, TDrawMode::Tile);
    TBitmap Picture(40, 40, TPixelFormat::pf24bit);
    TestSupport::Fill(Picture, Blue);
    Picture.Canvas().Brush().SetColor(Red);
    Picture.Canvas().FillRect(TRect{0, 0, 20, 20});
    Quadrants->Picture()->SetGraphic(&Picture);
    const auto Painted = PaintOnBitmap(*Quadrants);
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 0; Column < 3; ++Column) {
            SCOPED_TRACE("tile " + std::to_string(Row) + ", " + std::to_string(Column));
            EXPECT_EQ(ColorAt(*Painted, Origin + Column * 40 + 5, Origin + Row * 40 + 5), Red);
            EXPECT_EQ(ColorAt(*Painted, Origin + Column * 40 + 25, Origin + Row * 40 + 5), Blue);
        }
}

TEST(ImageDrawModes, WithoutAPictureTheWholeClientIsTheOnlyRectangleAndNothingIsPainted) {
    auto Image = MakeImage(60, 40, TDrawMode::Tile);
    EXPECT_EQ(Image->DrawRects(), std::vector<TRect>{(TRect{0, 0, 60, 40})});
    EXPECT_EQ(PaintedRect(*Image), NothingPainted);

    // A bitmap without pixels is no picture either.
    TBitmap Empty;
    Image->Picture()->SetGraphic(&Empty);
    EXPECT_EQ(Image->DrawRects(), std::vector<TRect>{(TRect{0, 0, 60, 40})});
    EXPECT_EQ(PaintedRect(*Image), NothingPainted);
}

TEST(ImageDrawModes, RotationIsKeptButNeverApplied) {
    auto Image = MakeImage(100, 80, TDrawMode::Normal);
    SetSolidPicture(*Image, 40, 20, Red);
    Image->SetRotationAngle(90);
    EXPECT_EQ(Image->RotationAngle(), 90);
    EXPECT_EQ(PaintedRect(*Image), (TRect{0, 0, 40, 20}));
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageOpacity, BlendsThePictureOverWhatIsBehind) {
    struct {
        int Opacity;
        TColor Expected;
    } const Cases[] = {{255, Red}, {128, MakeColor(255, 127, 127)}, {0, White}};
    for (const auto& Case : Cases)
        for (const bool Smooth : {true, false}) {
            SCOPED_TRACE("opacity " + std::to_string(Case.Opacity) + (Smooth ? ", smooth" : ", unsmoothed"));
            auto Image = MakeImage(50, 50, TDrawMode::Stretch);
            Image->SetSmooth(Smooth);
            SetSolidPicture(*Image, 10, 10, Red);
            Image->SetOpacity(uint8_t(Case.Opacity));
            EXPECT_TRUE(NearColor(PaintedAt(*Image, 25, 25), Case.Expected, 3));
        }
}

TEST(ImageMirroring, FlipsExchangeTheQuadrants) {
    struct {
        bool FlipX, FlipY;
        TColor TopLeft, TopRight, BottomLeft, BottomRight;
    } const Cases[] = {
        {false, false, Red, Blue, Green, Black},
        {true, false, Blue, Red, Black, Green},
        {false, true, Green, Black, Red, Blue},
        {true, true, Black, Green, Blue, Red},
    };
    for (const auto& Case : Cases)
        for (const bool Smooth : {true, false}) {
            SCOPED_TRACE(std::string("flip x ") + (Case.FlipX ? "on" : "off") + ", flip y " +
                         (Case.FlipY ? "on" : "off") + (Smooth ? ", smooth" : ", unsmoothed"));
            auto Image = MakeImage(100, 100, TDrawMode::Stretch);
            Image->SetSmooth(Smooth);
            SetQuadrantPicture(*Image);
            Image->SetFlipX(Case.FlipX);
            Image->SetFlipY(Case.FlipY);
            const auto Painted = PaintOnBitmap(*Image);
            EXPECT_TRUE(NearColor(ColorAt(*Painted, Origin + 10, Origin + 10), Case.TopLeft, 8));
            EXPECT_TRUE(NearColor(ColorAt(*Painted, Origin + 90, Origin + 10), Case.TopRight, 8));
            EXPECT_TRUE(NearColor(ColorAt(*Painted, Origin + 10, Origin + 90), Case.BottomLeft, 8));
            EXPECT_TRUE(NearColor(ColorAt(*Painted, Origin + 90, Origin + 90), Case.BottomRight, 8));
            // Mirroring moves nothing out of place.
            EXPECT_EQ(InkBounds(*Painted, White), (TRect{Origin, Origin, Origin + 100, Origin + 100}));
        }
}

TEST(ImageSmoothing, OffKeepsHardPixelEdgesWhenScaledUp) {
    auto Image = MakeImage(100, 100, TDrawMode::Stretch);
    SetQuadrantPicture(*Image);
    Image->SetSmooth(false);
    {
        const auto Painted = PaintOnBitmap(*Image);
        EXPECT_EQ(ColorAt(*Painted, Origin + 49, Origin + 20), Red);
        EXPECT_EQ(ColorAt(*Painted, Origin + 50, Origin + 20), Blue);
    }
    // Smooth scaling blends the two colours near the edge between them.
    Image->SetSmooth(true);
    const TColor Edge = PaintedAt(*Image, 49, 20);
    EXPECT_NE(Edge, Red);
    EXPECT_GT(Platform::Graphics::GetBlue(Edge), 20);
}

TEST(ImageInflation, GrowsOrShrinksEveryDrawRectangle) {
    struct {
        int Inflation;
        TRect Painted;
    } const Cases[] = {{0, {0, 0, 40, 20}}, {5, {-5, -5, 45, 25}}, {-5, {5, 5, 35, 15}}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE("inflation " + std::to_string(Case.Inflation));
        auto Image = MakeImage(100, 80, TDrawMode::Normal);
        SetSolidPicture(*Image, 40, 20, Red);
        Image->SetInflationValue(Case.Inflation);
        ExpectSameRectWithin1(PaintedRect(*Image), Case.Painted);
        Image->SetSmooth(false);
        EXPECT_EQ(PaintedRect(*Image), Case.Painted);
    }
    // Each tile grows on its own.
    auto Tiles = MakeImage(80, 20, TDrawMode::Tile);
    SetSolidPicture(*Tiles, 40, 20, Red);
    Tiles->SetInflationValue(2);
    EXPECT_EQ(Tiles->DrawRects(), (std::vector<TRect>{{-2, -2, 42, 22}, {38, -2, 82, 22}}));
}

TEST(ImageInflation, InflateGrowsTheBoundsOnEachSide) {
    auto Image = MakeImage(100, 80);
    Image->SetBounds(50, 60, 100, 80);
    Image->Inflate(1, 2, 3, 4);
    EXPECT_EQ(Image->BoundsRect(), (TRect{46, 59, 152, 143}));
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageOpaque, OnlyAPictureCoveringTheWholeControlAtFullStrengthIsOpaque) {
    auto IsOpaque = [](TavImage& Image) { return Image.ControlStyle().Contains(TControlStyleFlag::csOpaque); };

    auto Image = MakeImage(100, 80, TDrawMode::Stretch);
    EXPECT_FALSE(IsOpaque(*Image)) << "no picture";
    SetSolidPicture(*Image, 40, 20, Red);
    EXPECT_TRUE(IsOpaque(*Image)) << "stretched opaque bitmap";

    // Everything that lets the background show clears the flag again, so the parent paints behind the control.
    Image->SetDrawMode(TDrawMode::CenterFit);
    EXPECT_FALSE(IsOpaque(*Image)) << "contained: bars at the top and bottom";
    Image->SetDrawMode(TDrawMode::CenterFill);
    EXPECT_TRUE(IsOpaque(*Image)) << "covering";
    Image->SetOpacity(200);
    EXPECT_FALSE(IsOpaque(*Image)) << "half-transparent";
    Image->SetOpacity(255);
    Image->SetInflationValue(-1);
    EXPECT_FALSE(IsOpaque(*Image)) << "shrunk by the inflation";
    Image->SetInflationValue(0);
    Image->SetTransparentGraphic(true);
    EXPECT_FALSE(IsOpaque(*Image)) << "the graphic is transparent";
    Image->SetTransparentGraphic(false);
    EXPECT_TRUE(IsOpaque(*Image));

    // A PNG with alpha is never opaque, whatever TransparentGraphic says.
    TBitmap Alpha(4, 4, TPixelFormat::pf32bit);
    Alpha.SetAlphaFormat(Platform::Graphics::TAlphaFormat::afDefined);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            TestSupport::SetPixelAt(Alpha, X, Y, {0, 0, 255, X < 2 ? 255 : 0});
    TPicture Png;
    ASSERT_TRUE(LoadPictureFromData(Png, PngBytes(Alpha).data(), PngBytes(Alpha).size()));
    Image->SetPicture(&Png);
    EXPECT_FALSE(IsOpaque(*Image)) << "PNG with alpha";
    EXPECT_EQ(PaintedAt(*Image, 90, 40, Blue), Blue) << "its transparent half shows what is behind";

    // A control that is not transparent paints its colour where the picture leaves room.
    auto Solid = MakeImage(100, 80, TDrawMode::Normal);
    SetSolidPicture(*Solid, 40, 20, Red);
    Solid->SetColor(Green);
    Solid->SetTransparent(false);
    EXPECT_TRUE(IsOpaque(*Solid));
    EXPECT_EQ(PaintedAt(*Solid, 60, 60), Green);
    EXPECT_EQ(PaintedAt(*Solid, 10, 10), Red);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageCanvas, ABitmapOfTheControlsSizeBecomesThePictureToDrawOn) {
    auto Image = MakeImage(30, 20, TDrawMode::Normal);
    Image->Canvas().Brush().SetColor(Blue);
    Image->Canvas().FillRect(TRect{0, 0, 30, 20});
    auto* Bitmap = dynamic_cast<TBitmap*>(Image->Picture()->Graphic());
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(Bitmap->Width(), 30);
    EXPECT_EQ(Bitmap->Height(), 20);
    EXPECT_EQ(PaintedAt(*Image, 15, 10), Blue);
    // Without a cache the cached canvas is the picture's.
    EXPECT_EQ(&Image->CachedCanvas(), &Image->Canvas());

    TPicture Png;
    const auto Source = SolidBitmap(4, 4, Red);
    ASSERT_TRUE(LoadPictureFromData(Png, PngBytes(*Source).data(), PngBytes(*Source).size()));
    Image->SetPicture(&Png);
    try {
        Image->Canvas();
        ADD_FAILURE() << "a PNG has no canvas to draw on";
    } catch (const EInvalidOperation& Error) {
        EXPECT_EQ(std::wstring(Error.Message()), L"Can only modify an image if it contains a bitmap");
    }
}

TEST(ImageCache, FollowsTheSettingAndTheSizeAndStartsEmptyEachTime) {
    auto Image = MakeImage(30, 20, TDrawMode::Stretch);
    SetSolidPicture(*Image, 4, 4, Red);
    EXPECT_FALSE(Image->CacheCreated());

    Image->SetDrawCache(true);
    ASSERT_TRUE(Image->CacheCreated());
    EXPECT_EQ(Image->CachedBitmap()->Width(), 30);
    EXPECT_EQ(&Image->CachedCanvas(), &Image->CachedBitmap()->Canvas());
    PaintOnBitmap(*Image);
    EXPECT_EQ(ColorAt(*Image->CachedBitmap(), 15, 10), Red);
    EXPECT_EQ(TestSupport::PixelAt(*Image->CachedBitmap(), 15, 10).A, 255);

    Image->SetBounds(0, 0, 50, 40);
    EXPECT_EQ(Image->CachedBitmap()->Width(), 50);
    EXPECT_EQ(Image->CachedBitmap()->Height(), 40);

    Image->SetDrawCache(false);
    EXPECT_FALSE(Image->CacheCreated());
    EXPECT_EQ(Image->CachedBitmap(), nullptr);

    // Switched on again: a new cache with nothing of the old picture in it.
    Image->SetDrawCache(true);
    ASSERT_TRUE(Image->CacheCreated());
    EXPECT_EQ(TestSupport::PixelAt(*Image->CachedBitmap(), 15, 10).A, 0);
}

TEST(ImageAutoSize, TakesThePicturesSize) {
    auto Image = MakeImage(150, 100);
    Image->SetAutoSize(true);
    SetSolidPicture(*Image, 75, 75, Red);
    EXPECT_EQ(Image->Width(), 75);
    EXPECT_EQ(Image->Height(), 75);
}

TEST(ImageDefaults, AsANewControlIsSetUp) {
    TavImage Image(nullptr);
    EXPECT_EQ(Image.Width(), 150);
    EXPECT_EQ(Image.Height(), 100);
    EXPECT_EQ(Image.DrawMode(), TDrawMode::CenterFit);
    EXPECT_EQ(Image.Opacity(), 255);
    EXPECT_TRUE(Image.Smooth());
    EXPECT_TRUE(Image.Transparent());
    EXPECT_FALSE(Image.GifSettings()->Enable());
    EXPECT_EQ(Image.GifSettings()->AnimationSpeed(), 100);
    EXPECT_TRUE(Image.ControlStyle().Contains(TControlStyleFlag::csPixelHitTest));
    // Decorative until named.
    EXPECT_EQ(Image.AccessibleRole(), 0);
    Image.SetAccessibleName(L"Pebblenote logo");
    EXPECT_EQ(Image.AccessibleRole(), 0x28);  // ROLE_SYSTEM_GRAPHIC
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageGif, SettingsReachThePictureWhicheverComesFirst) {
    const std::vector<uint8_t> Bytes = TestGif::MakeGif({0, 1, 2}, 5);
    auto Image = MakeImage(20, 20, TDrawMode::Stretch);
    Image->GifSettings()->SetAnimationSpeed(250);
    Image->GifSettings()->SetEnable(true);
    ASSERT_TRUE(LoadPictureFromData(*Image->Picture(), Bytes.data(), Bytes.size()));
    auto* Gif = dynamic_cast<TGifImage*>(Image->Picture()->Graphic());
    ASSERT_NE(Gif, nullptr);
    EXPECT_TRUE(Gif->Animate());
    EXPECT_EQ(Gif->AnimationSpeed(), 250);
    EXPECT_EQ(Gif->AnimateLoop(), TGifLoopMode::glEndless);
    // Without a parent nothing can be seen: no timer runs.
    EXPECT_FALSE(Image->Animating());

    Image->GifSettings()->SetAnimationSpeed(50);
    EXPECT_EQ(Gif->AnimationSpeed(), 50);
    Image->GifSettings()->SetEnable(false);
    EXPECT_FALSE(Gif->Animate());

    // The current frame is what gets painted, animated or not.
    Gif->SetCurrentFrame(1);
    EXPECT_EQ(PaintedAt(*Image, 10, 10), Blue);
    Image->GifSettings()->SetEnable(true);
    Gif->SetCurrentFrame(2);
    EXPECT_EQ(PaintedAt(*Image, 10, 10), Green);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ImageResources, TheWizardPicturesLoadFromTheirResources) {
    TavImage Image(nullptr);
    ASSERT_TRUE(Image.LoadFromResource(::GetModuleHandleW(nullptr), L"WIZARD_COVER"));
    EXPECT_NE(dynamic_cast<TPngImage*>(Image.Picture()->Graphic()), nullptr);
    EXPECT_EQ(Image.Picture()->Width(), 343);
    EXPECT_EQ(Image.Picture()->Height(), 615);
    ASSERT_TRUE(Image.LoadFromResource(::GetModuleHandleW(nullptr), L"WIZARD_LOGO"));
    EXPECT_EQ(Image.Picture()->Width(), 75);
    EXPECT_EQ(Image.Picture()->Height(), 75);
}

// The decoded frame's bytes, row by row (empty without a picture of the GDI+ kinds).
std::vector<uint8_t> FrameBytes(const TPicture& Picture) {
    const auto* Image = dynamic_cast<const Platform::Imaging::TGdiPlusImage*>(Picture.Graphic());
    if (!Image)
        return {};
    const TBitmap& Frame = Image->FrameBitmap();
    const size_t Row = size_t(Frame.Width()) * (Frame.PixelFormat() == TPixelFormat::pf32bit ? 4 : 3);
    std::vector<uint8_t> Bytes;
    for (int Y = 0; Y < Frame.Height(); ++Y) {
        const auto* Line = static_cast<const uint8_t*>(Frame.ScanLine(Y));
        Bytes.insert(Bytes.end(), Line, Line + Row);
    }
    return Bytes;
}

TEST(ImageResources, APictureDecodedAheadIsTheOneALoadDecodesAndIsTakenOnce) {
    const HINSTANCE Module = ::GetModuleHandleW(nullptr);
    PrefetchPictureResources(Module, {L"WIZARD_COVER", L"WIZARD_LOGO", L"LOCALIZATIONS", L"NO_SUCH_PICTURE"});
    const struct {
        const wchar_t* Name;
        bool Loads;
    } Cases[] = {
        {L"WIZARD_COVER", true}, {L"WIZARD_LOGO", true}, {L"LOCALIZATIONS", false}, {L"NO_SUCH_PICTURE", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Name);
        TPicture Ahead, Again;
        EXPECT_EQ(LoadPictureFromResource(Ahead, Module, Case.Name), Case.Loads);
        EXPECT_EQ(LoadPictureFromResource(Again, Module, Case.Name), Case.Loads);  // decoded here this time
        if (!Case.Loads) {
            EXPECT_EQ(Ahead.Graphic(), nullptr);
            continue;
        }
        ASSERT_NE(dynamic_cast<TPngImage*>(Ahead.Graphic()), nullptr);
        EXPECT_NE(Ahead.Graphic(), Again.Graphic());
        EXPECT_EQ(Ahead.Width(), Again.Width());
        EXPECT_EQ(Ahead.Height(), Again.Height());
        EXPECT_EQ(Ahead.Graphic()->Transparent(), Again.Graphic()->Transparent());
        const std::vector<uint8_t> Pixels = FrameBytes(Ahead);
        EXPECT_FALSE(Pixels.empty());
        EXPECT_TRUE(Pixels == FrameBytes(Again));
    }
}

TEST(ImageResources, MissingOrDamagedPicturesLeaveTheControlEmptyWithoutThrowing) {
    const auto Source = SolidBitmap(8, 8, Red);
    const std::vector<uint8_t> Png = PngBytes(*Source);
    std::vector<uint8_t> CutShort(Png.begin(), Png.begin() + long(Png.size() / 2));
    std::vector<uint8_t> Damaged = Png;
    for (size_t I = 16; I < 20; ++I)
        Damaged[I] = 0xFF;  // a width far beyond any picture, and a header check sum that no longer fits
    const std::vector<uint8_t> NoPicture = {'h', 'e', 'l', 'l', 'o'};

    TavImage Image(nullptr);
    const HINSTANCE Module = ::GetModuleHandleW(nullptr);
    struct {
        const char* Name;
        std::function<bool()> Load;
    } const Cases[] = {
        {"missing resource", [&] { return Image.LoadFromResource(Module, L"NO_SUCH_PICTURE"); }},
        {"resource that holds no picture", [&] { return Image.LoadFromResource(Module, L"LOCALIZATIONS"); }},
        {"PNG cut short", [&] { return LoadPictureFromData(*Image.Picture(), CutShort.data(), CutShort.size()); }},
        {"damaged PNG", [&] { return LoadPictureFromData(*Image.Picture(), Damaged.data(), Damaged.size()); }},
        {"no picture data", [&] { return LoadPictureFromData(*Image.Picture(), NoPicture.data(), NoPicture.size()); }},
        {"no data", [&] { return LoadPictureFromData(*Image.Picture(), nullptr, 0); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Whatever was shown before goes: a failed load shows nothing rather than an old picture.
        ASSERT_TRUE(LoadPictureFromData(*Image.Picture(), Png.data(), Png.size()));
        bool Loaded = true;
        EXPECT_NO_THROW(Loaded = Case.Load());
        EXPECT_FALSE(Loaded);
        EXPECT_EQ(Image.Picture()->Graphic(), nullptr);
        EXPECT_EQ(PaintedRect(Image), NothingPainted);
    }
}

// Whether each channel of Color lies (within 3) between the least and the most of that channel among the pixels
// that Painted holds at most Reach pixels from (X, Y), its white background left out.
bool PaintedNearby(const TBitmap& Painted, int X, int Y, int Reach, TColor Color) {
    using namespace Platform::Graphics;
    int Low[3] = {255, 255, 255}, High[3] = {0, 0, 0};
    for (int V = Y - Reach; V <= Y + Reach; ++V)
        for (int U = X - Reach; U <= X + Reach; ++U) {
            const TColor C = ColorAt(Painted, U, V);
            if (C == White)
                continue;
            const int Channels[3] = {GetRed(C), GetGreen(C), GetBlue(C)};
            for (int I = 0; I < 3; ++I) {
                Low[I] = std::min(Low[I], Channels[I]);
                High[I] = std::max(High[I], Channels[I]);
            }
        }
    const int Channels[3] = {GetRed(Color), GetGreen(Color), GetBlue(Color)};
    for (int I = 0; I < 3; ++I)
        if (Channels[I] < Low[I] - 3 || Channels[I] > High[I] + 3)
            return false;
    return true;
}

// A decoded picture is kept drawn at the size it is shown: after every change of size, draw mode, mirroring,
// inflation or the picture itself it paints what the same pixels painted from a bitmap paint.
TEST(ImageShownSize, ADecodedPictureFollowsEveryChangeAsABitmapDoes) {
    TBitmap Quadrants(20, 20, TPixelFormat::pf24bit);
    {
        auto Source = MakeImage(20, 20);
        SetQuadrantPicture(*Source);
        Quadrants.Assign(Source->Picture()->Graphic());
    }
    auto Decoded = MakeImage(40, 30);
    ASSERT_TRUE(LoadPictureFromData(*Decoded->Picture(), PngBytes(Quadrants).data(), PngBytes(Quadrants).size()));
    auto Plain = MakeImage(40, 30);
    SetQuadrantPicture(*Plain);

    const std::vector<std::pair<const char*, std::function<void(TavImage&)>>> Changes = {
        {"as made", [](TavImage&) {}},
        {"resized", [](TavImage& I) { I.SetBounds(0, 0, 70, 45); }},
        {"stretched", [](TavImage& I) { I.SetDrawMode(TDrawMode::Stretch); }},
        {"mirrored", [](TavImage& I) { I.SetFlipX(true); }},
        {"inflated", [](TavImage& I) { I.SetInflationValue(-6); }},
        {"half opaque", [](TavImage& I) { I.SetOpacity(128); }},
    };
    for (const auto& [Name, Change] : Changes) {
        SCOPED_TRACE(Name);
        Change(*Decoded);
        Change(*Plain);
        const auto Got = PaintOnBitmap(*Decoded), Want = PaintOnBitmap(*Plain);
        // The same place (GDI+ under Wine leaves the outermost row and column of a picture drawn on a device
        // context out), and the same colours wherever the bitmap painted.
        // Only the control's own area counts: its parent clips what a mode puts outside.
        const TRect Control{Origin, Origin, Origin + Decoded->Width(), Origin + Decoded->Height()};
        TRect GotInk = InkBounds(*Got, White), WantInk = InkBounds(*Want, White);
        ::IntersectRect(&GotInk, &GotInk, &Control);
        ::IntersectRect(&WantInk, &WantInk, &Control);
        ExpectSameRectWithin1(GotInk, WantInk);
        // GDI+ under Wine interpolates with the source pixel centres half a pixel off (two pixels drawn 12 wide
        // blend over x = 1..5 rather than 3..8; through a mirroring transform a whole pixel), so where the
        // quadrants meet, the bitmap's blend lies up to one source pixel from the decoded picture's: 3.5 pixels at
        // the largest scale here (70 / 20). There a pixel may take any colour the bitmap painted within 4 pixels;
        // away from those edges the colours must agree.
        int Differences = 0;
        for (int Y = 0; Y < Decoded->Height(); ++Y)
            for (int X = 0; X < Decoded->Width(); ++X) {
                const TColor G = ColorAt(*Got, Origin + X, Origin + Y), W = ColorAt(*Want, Origin + X, Origin + Y);
                if (W != White && !NearColor(G, W, 3) && !PaintedNearby(*Want, Origin + X, Origin + Y, 4, G) &&
                    Differences++ < 3)
                    ADD_FAILURE() << "pixel " << X << "," << Y << ": " << std::hex << G << " instead of " << W;
            }
    }

    // Another picture replaces the one shown.
    const auto BluePicture = SolidBitmap(8, 8, Blue);
    const std::vector<uint8_t> Bytes = PngBytes(*BluePicture);
    ASSERT_TRUE(LoadPictureFromData(*Decoded->Picture(), Bytes.data(), Bytes.size()));
    Decoded->SetOpacity(255);
    EXPECT_EQ(PaintedAt(*Decoded, 35, 22), Blue);
}
