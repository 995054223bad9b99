// The wizard's two pictures, drawn at build time and embedded as RCDATA: each must be a PNG that our own reader
// accepts, of the size the wizard's layout is made for, and decode to what the pages need: an opaque side picture,
// and a logo whose corners let the page show through (it sits on the light and the dark page alike).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.PictureFormats.h"
#include "PixelHelpers.h"

namespace {

using Platform::Graphics::TBitmap;
using Platform::Graphics::TPixelFormat;
using Platform::Imaging::TPngImage;
using Platform::PictureFormats::TPngTransparencyMode;
using TestSupport::PixelAt;
using TestSupport::TPixel;

std::vector<uint8_t> ResourceBytes(const wchar_t* Name) {
    HRSRC Info = FindResourceW(nullptr, Name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!Info)
        return {};
    HGLOBAL Data = LoadResource(nullptr, Info);
    const auto* Bytes = static_cast<const uint8_t*>(LockResource(Data));
    return std::vector<uint8_t>(Bytes, Bytes + SizeofResource(nullptr, Info));
}

struct TPictureCase {
    const wchar_t* Name;
    uint32_t Width;
    uint32_t Height;
    bool Alpha;
};

constexpr TPictureCase Pictures[] = {
    {L"WIZARD_COVER", 343, 615, false},
    {L"WIZARD_LOGO", 75, 75, true},
};

TEST(WizardPictures, AreSoundPngsOfTheLayoutsSizes) {
    for (const TPictureCase& Case : Pictures) {
        SCOPED_TRACE(::testing::Message() << "resource " << Case.Name);
        const std::vector<uint8_t> Bytes = ResourceBytes(Case.Name);
        ASSERT_FALSE(Bytes.empty());
        Platform::PictureFormats::TPngInfo Info;
        const auto Refusal = Platform::PictureFormats::CheckPng(Bytes.data(), Bytes.size(), Info);
        EXPECT_EQ(Refusal, nullptr) << (Refusal ? Refusal : L"");
        EXPECT_EQ(Info.Width, Case.Width);
        EXPECT_EQ(Info.Height, Case.Height);
        EXPECT_EQ(Info.BitDepth, 8);
        EXPECT_FALSE(Info.Interlaced);
        EXPECT_EQ(Info.Transparency != TPngTransparencyMode::ptmNone, Case.Alpha);

        TPngImage Png;
        Png.LoadFromBytes(Bytes);
        EXPECT_EQ(Png.Width(), int(Case.Width));
        EXPECT_EQ(Png.Height(), int(Case.Height));
        EXPECT_EQ(Png.HasAlpha(), Case.Alpha);
    }
}

std::unique_ptr<TBitmap> Decoded(const wchar_t* Name) {
    TPngImage Png;
    Png.LoadFromBytes(ResourceBytes(Name));
    auto Bitmap = std::make_unique<TBitmap>();
    Bitmap->Assign(&Png);
    return Bitmap;
}

TEST(WizardPictures, LogoShowsThePageAroundThePebble) {
    const auto Logo = Decoded(L"WIZARD_LOGO");
    ASSERT_EQ(Logo->PixelFormat(), TPixelFormat::pf32bit);
    for (const auto& [X, Y] : {std::pair{0, 0}, {74, 0}, {0, 74}, {74, 74}})
        EXPECT_EQ(PixelAt(*Logo, X, Y).A, 0) << X << "," << Y;
    // The pebble in the middle is solid: the removal mark (white) and the blue stone above it.
    const TPixel Mark = PixelAt(*Logo, 37, 37);
    EXPECT_EQ(Mark.A, 255);
    EXPECT_GT(Mark.R + Mark.G + Mark.B, 3 * 230);
    const TPixel Stone = PixelAt(*Logo, 37, 24);
    EXPECT_EQ(Stone.A, 255);
    EXPECT_GT(Stone.B, Stone.R + 40);
}

TEST(WizardPictures, CoverIsOpaqueArtworkNotAFlatFill) {
    const auto Cover = Decoded(L"WIZARD_COVER");
    ASSERT_EQ(Cover->Width(), 343);
    // Light at the top, deep blue at the bottom: a gradient, in the pebble's blues.
    const TPixel Top = PixelAt(*Cover, 170, 4), Bottom = PixelAt(*Cover, 170, 610);
    EXPECT_GT(Top.R + Top.G + Top.B, Bottom.R + Bottom.G + Bottom.B + 150);
    EXPECT_GT(Top.B, Top.R);
    EXPECT_GT(Bottom.B, Bottom.R);
}

}  // namespace
