// The picture control on a real window: it paints on its parent, inside its own bounds only; an animated GIF moves
// through its frames on the message loop, and its timer exists only while the animation is on and can be seen.
// Saves <build>/screenshots/image-modes.png (the wizard's pictures and every draw mode).
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"
#include "Tav.Graphics.h"
#include "Tav.Visual.Image.h"
#include "test_gif.h"

using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Imaging::TGifImage;
using Tav::Graphics::TDrawMode;
using Tav::Visual::Image::TavImage;
using TestSupport::PumpApplication;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::TLinkedForm;
using TestSupport::WindowPixel;

namespace {

constexpr TColor FormBack = MakeColor(200, 210, 220);
constexpr TColor Red = MakeColor(255, 0, 0);
constexpr TColor Blue = MakeColor(0, 0, 255);
constexpr TColor Green = MakeColor(0, 255, 0);

class ImageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TLinkedForm(nullptr, FormBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetColor(FormBack);
        Form->SetBounds(20, 20, 760, 520);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        delete Form;
        PumpApplication();
    }

    TavImage* AddImage(int Left, int Top, int Width, int Height, TDrawMode Mode) {
        auto* Image = new TavImage(Form);
        Image->SetBounds(Left, Top, Width, Height);
        Image->SetDrawMode(Mode);
        Image->SetParent(Form);
        return Image;
    }

    TColor At(int X, int Y) {
        Form->Update();
        return WindowPixel(Form->Handle(), X, Y);
    }

    TLinkedForm* Form = nullptr;
};

void SaveScreenshot(HWND Window, int Width, int Height, const std::wstring& Name) {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    TBitmap Shot(Width, Height, Platform::Graphics::TPixelFormat::pf24bit);
    ::GdiFlush();
    const HDC Screen = ::GetDC(Window);
    ::BitBlt(Shot.Canvas().Handle(), 0, 0, Width, Height, Screen, 0, 0, SRCCOPY);
    ::ReleaseDC(Window, Screen);
    Platform::Imaging::TPngImage Png;
    Png.Assign(&Shot);
    Png.SaveToFile(Folder + L"\\" + Name);
}

}  // namespace

TEST_F(ImageWindow, PaintsThePicturesOnItsParentInsideItsOwnBounds) {
    const HINSTANCE Module = ::GetModuleHandleW(nullptr);
    // The wizard's cover at its size on the page, covering and cut at the control's edges.
    TavImage* Cover = AddImage(10, 10, 225, 433, TDrawMode::CenterFill);
    ASSERT_TRUE(Cover->LoadFromResource(Module, L"WIZARD_COVER"));
    TavImage* Logo = AddImage(250, 10, 75, 75, TDrawMode::CenterFit);
    ASSERT_TRUE(Logo->LoadFromResource(Module, L"WIZARD_LOGO"));
    Logo->SetAccessibleName(L"Pebblenote");

    // Every mode with the logo in a box wider than tall; three of them mirrored, half-transparent and shrunk.
    const TDrawMode Modes[] = {TDrawMode::Fill,      TDrawMode::Fit,        TDrawMode::Stretch,
                               TDrawMode::Center,    TDrawMode::CenterFill, TDrawMode::Center3Fill,
                               TDrawMode::CenterFit, TDrawMode::Normal,     TDrawMode::Tile};
    std::vector<TavImage*> Boxes;
    for (int I = 0; I < 9; ++I) {
        TavImage* Box = AddImage(250 + (I % 3) * 165, 110 + (I / 3) * 130, 150, 110, Modes[I]);
        Box->Picture()->Assign(Logo->Picture());
        Boxes.push_back(Box);
    }
    Boxes[7]->SetFlipX(true);
    Boxes[4]->SetOpacity(128);
    Boxes[8]->SetInflationValue(-10);
    Form->Invalidate();
    PumpApplication();

    // The cover fills its control and nothing of it spills over: the pixels just outside show the form.
    EXPECT_NE(At(10, 10), FormBack);
    EXPECT_NE(At(234, 442), FormBack);
    EXPECT_EQ(At(9, 200), FormBack);
    EXPECT_EQ(At(235, 200), FormBack);
    EXPECT_EQ(At(120, 443), FormBack);
    // A covering picture overflows its box to the left and right on its own control only.
    EXPECT_EQ(At(250 + 165 + 150 + 2, 110 + 130 + 55), FormBack);

    SaveScreenshot(Form->Handle(), Form->Width(), Form->Height(), L"image-modes.png");
}

TEST_F(ImageWindow, AGifPlaysThroughItsFramesOnTheMessageLoopAndItsTimerGoesWhenItStops) {
    const std::vector<uint8_t> Bytes = TestGif::MakeGif({0, 1, 2}, 4);
    TavImage* Image = AddImage(20, 20, 60, 60, TDrawMode::Stretch);
    ASSERT_TRUE(Tav::Visual::Image::LoadPictureFromData(*Image->Picture(), Bytes.data(), Bytes.size()));
    auto* Gif = dynamic_cast<TGifImage*>(Image->Picture()->Graphic());
    ASSERT_NE(Gif, nullptr);
    PumpApplication();
    EXPECT_FALSE(Image->Animating()) << "off until enabled";
    EXPECT_EQ(At(50, 50), Red);

    Image->GifSettings()->SetEnable(true);
    EXPECT_TRUE(Image->Animating());
    // The window shows each frame in turn, and the animation starts over after the last.
    for (const TColor Expected : {Blue, Green, Red, Blue}) {
        EXPECT_TRUE(PumpUntil([&] { return At(50, 50) == Expected; }))
            << "frame colour " << std::hex << Expected << " never showed";
    }

    // Hidden, or without a parent, nothing shows the frames: no timer runs.
    Image->SetVisible(false);
    EXPECT_FALSE(Image->Animating());
    Image->SetVisible(true);
    EXPECT_TRUE(Image->Animating());

    // Off: the timer is gone and the picture stays at its frame.
    Image->GifSettings()->SetEnable(false);
    EXPECT_FALSE(Image->Animating());
    const int Frame = Gif->CurrentFrame();
    PumpFor(300);
    EXPECT_EQ(Gif->CurrentFrame(), Frame);

    // Switched on by name, and freed with its form while it plays.
    Platform::TypInfo::SetOrdProp(Image, L"GifSettings.Enable", 1);
    EXPECT_TRUE(Image->Animating());
    EXPECT_TRUE(PumpUntil([&] { return Gif->CurrentFrame() != Frame; }));
    Image->SetParent(nullptr);
    EXPECT_FALSE(Image->Animating());
    Image->SetParent(Form);
    EXPECT_TRUE(Image->Animating());
}
