// A sample framework form (custom title bar, a transparent control over an opaque one, a focus line) in the light
// and in the dark theme, saved as <build>/screenshots/form-light.png and form-dark.png for looking at; the two
// pictures must differ in the title bar and the window as the themes say.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

using namespace Orvex::Forms;
using Orvex::Colors::GetColorAverage;
using Orvex::Controls::FXWindowsControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Forms::TTitleBarPanel;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TBrushStyle;
using Platform::Threads::ProcessMessagesUntil;

namespace {

constexpr int FormWidth = 420;
constexpr int FormHeight = 280;
constexpr int TitleHeight = 30;

// An opaque block in the accent colour.
class SampleBlock : public FXWindowsControl {
public:
    explicit SampleBlock(TComponent* AOwner) : FXWindowsControl(AOwner) { SetTransparent(false); }

protected:
    void PaintBuffer() override {
        SetColor(ThemeManager().SystemColor.Accent());
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
};

// A transparent control: a ring in the theme's foreground over whatever lies behind it.
class SampleRing : public FXWindowsControl {
public:
    using FXWindowsControl::FXWindowsControl;

protected:
    void PaintBuffer() override {
        SetColor(ThemeManager().SystemColor.BackGround());
        PaintBackground(false);
        auto& Canvas = Buffer();
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        Canvas.Pen().SetColor(ThemeManager().SystemColor.ForeGround());
        Canvas.Pen().SetWidth(3);
        Canvas.Ellipse(10, 10, Width() - 10, Height() - 10);
        FXWindowsControl::PaintBuffer();
    }
};

// A focusable box that shows the framework's focus line when the focus arrives.
class SampleFocusBox : public FXWindowsControl {
public:
    explicit SampleFocusBox(TComponent* AOwner) : FXWindowsControl(AOwner) {
        SetAutoFocusLine(true);
        SetTabStop(true);
    }

protected:
    void PaintBuffer() override {
        SetColor(ThemeManager().SystemColor.BackGroundInterior());
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
};

class SampleForm : public FXForm {
public:
    explicit SampleForm(TComponent* AOwner) : FXForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsSingle);
        SetCaption(L"Sample form");
        SetBounds(60, 60, FormWidth, FormHeight);
        auto* Panel = new TTitleBarPanel(this);
        Panel->SetParent(this);
        Panel->SetBounds(0, 0, FormWidth, TitleHeight);
        Block = new SampleBlock(this);
        Block->SetParent(this);
        Block->SetBounds(30, 60, 180, 110);
        Ring = new SampleRing(this);  // later in the component order: drawn over the block
        Ring->SetParent(this);
        Ring->SetBounds(120, 80, 140, 140);
        Focus = new SampleFocusBox(this);
        Focus->SetParent(this);
        Focus->SetBounds(290, 80, 100, 60);
    }
    SampleBlock* Block;
    SampleRing* Ring;
    SampleFocusBox* Focus;
};

bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    if (Gdiplus::GetImageEncoders(Count, Size, Codecs) != Gdiplus::Ok)
        return false;
    for (UINT I = 0; I < Count; ++I)
        if (std::wstring(Codecs[I].MimeType) == L"image/png") {
            Clsid = Codecs[I].Clsid;
            return true;
        }
    return false;
}

void SavePng(TBitmap& Picture, const std::wstring& FileName) {
    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    Gdiplus::Bitmap Image(Picture.Width(), Picture.Height(), Picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Picture.ScanLine(0)));
    ASSERT_EQ(Image.Save(FileName.c_str(), &Png, nullptr), Gdiplus::Ok) << Platform::SysUtils::WideToUtf8(FileName);
}

struct Shot {
    std::unique_ptr<TBitmap> Picture;
    TColor TitleBar;
    TColor Window;
    TColor InsideRing;  // a point of the ring control that lies over the block, away from the ring's line
};

Shot TakeShot(SampleForm& Form, bool Dark, const std::wstring& FileName) {
    ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
    Form.UpdateTheme(true);
    Form.Focus->SetFocus();
    ProcessMessagesUntil([] { return false; }, 100);

    Shot Result;
    Result.Picture = std::make_unique<TBitmap>(Form.Width(), Form.Height());
    Form.PaintTo(Result.Picture->Canvas().Handle(), 0, 0);
    const TPoint Client = Form.ClientOrigin();
    RECT Window{};
    GetWindowRect(Form.Handle(), &Window);
    const int DX = Client.x - Window.left;
    const int DY = Client.y - Window.top;
    Result.TitleBar = Result.Picture->Canvas().Pixels(DX + FormWidth / 2, DY + 3);  // clear of caption and buttons
    Result.Window = Result.Picture->Canvas().Pixels(DX + 40, DY + FormHeight - 60);
    Result.InsideRing = Result.Picture->Canvas().Pixels(DX + 150, DY + 140);
    SavePng(*Result.Picture, FileName);
    return Result;
}

TEST(FormsScreenshot, LightAndDarkFormsDifferInTitleBarAndWindowAsTheThemesSay) {
    Platform::Forms::Application().Initialize();
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));

    auto Form = std::make_unique<SampleForm>(nullptr);
    Form->AfterConstruction();
    Form->Show();
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }, 3000));

    const Shot Light = TakeShot(*Form, false, Folder + L"\\form-light.png");
    const Shot Dark = TakeShot(*Form, true, Folder + L"\\form-dark.png");
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    ThemeManager().SetDarkTheme(false);

    EXPECT_LT(GetColorAverage(Dark.TitleBar), GetColorAverage(Light.TitleBar)) << "the dark title bar is darker";
    EXPECT_LT(GetColorAverage(Dark.Window), GetColorAverage(Light.Window));
    EXPECT_EQ(Light.TitleBar, Orvex::Colors::DefaultLightBackground);
    EXPECT_EQ(Dark.TitleBar, Orvex::Colors::DefaultDarkBackground);
    // The transparent ring shows the opaque block behind it.
    EXPECT_EQ(Light.InsideRing, ThemeManager().SystemColor.Accent());
}

}  // namespace
