// The themed tooltips on a real display: the application's hint window class following the forms' theme, a hint
// that appears over a button after the real mouse pointer rests on it (its outline and background as a user sees
// them on the screen, saved as <build>/screenshots/tooltip-{light,dark}.png), the drop shadow switched off on a
// window that exists, and the tooltip as a screen reader finds it.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Orvex.Button.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.ToolTip.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Watchdog.h"

using namespace Orvex::ToolTip;
using Orvex::Button::FXButton;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TComponent;
using Platform::Forms::Application;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TPixelFormat;
using Platform::TypInfo::TClassInfo;
using TestSupport::ColorAt;
using TestSupport::NearColor;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

const std::wstring HintText = L"Removes the program's settings and data too";

class HintForm : public Orvex::Forms::FXForm {
public:
    explicit HintForm(TComponent* AOwner) : FXForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetBounds(60, 60, 420, 220);
        Button = new FXButton(this);
        Button->SetText(L"Remove data");
        Button->SetBounds(40, 60, 200, 35);
        Button->SetHint(HintText);
        Button->SetShowHint(true);
        Button->SetParent(this);
    }
    FXButton* Button;
};

// The real pointer moved to a screen point, as a mouse moves it.
void MoveMouse(TPoint P) {
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    INPUT In{};
    In.type = INPUT_MOUSE;
    In.mi.dx = LONG((int64_t(P.x) * 65535 + (W - 1) / 2) / (W - 1));
    In.mi.dy = LONG((int64_t(P.y) * 65535 + (H - 1) / 2) / (H - 1));
    In.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &In, sizeof(In));
}

bool HintVisible() {
    auto* Hint = Application().HintWindow();
    return Hint && Hint->HandleAllocated() && IsWindowVisible(Hint->Handle()) && Application().HintControl();
}

// What the screen shows in R (screen coordinates).
std::unique_ptr<TBitmap> ScreenShot(const TRect& R) {
    auto Shot = std::make_unique<TBitmap>(RectWidth(R), RectHeight(R), TPixelFormat::pf32bit);
    GdiFlush();
    HDC Screen = GetDC(nullptr);
    BitBlt(Shot->Canvas().Handle(), 0, 0, RectWidth(R), RectHeight(R), Screen, R.left, R.top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    GdiFlush();
    return Shot;
}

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

class TooltipWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Application().Initialize();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Application().SetHintPause(30);
        Application().SetHintHidePause(int(TestSupport::Patience) * 3);  // stays while the test looks
        Form = std::make_unique<HintForm>(nullptr);
        Form->AfterConstruction();
        Form->Show();
        ASSERT_TRUE(PumpUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }));
        SetForegroundWindow(Form->Handle());
        PumpFor(50);
    }
    void TearDown() override {
        Application().CancelHint();
        Form.reset();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::Auto);
        Application().SetHintPause(500);
        Application().SetHintHidePause(2500);
    }

    TPoint OverButton() { return Form->Button->ClientToScreen(TPoint{100, 17}); }
    TPoint OffButton() { return Form->ClientToScreen(TPoint{350, 190}); }

    // Pointer off the button, then resting on it until its hint shows.
    bool HoverButton() {
        MoveMouse(OffButton());
        PumpUntil([] { return !HintVisible(); }, 500);
        MoveMouse(OverButton());
        return PumpUntil(HintVisible);
    }

    std::unique_ptr<HintForm> Form;
};

const TClassInfo* LightClass() {
    return &FXLightTooltip::StaticClassInfo();
}
const TClassInfo* DarkClass() {
    return &FXDarkTooltip::StaticClassInfo();
}

}  // namespace

TEST_F(TooltipWindow, HintClassFollowsTheTheme) {
    EXPECT_EQ(Application().HintWindowClass(), LightClass());

    // An update that keeps the theme leaves the hint that shows alone.
    ASSERT_TRUE(HoverButton());
    auto* Shown = Application().HintWindow();
    EXPECT_NE(dynamic_cast<FXLightTooltip*>(Shown), nullptr);
    Form->UpdateTheme(true);
    EXPECT_EQ(Application().HintWindow(), Shown);
    EXPECT_TRUE(HintVisible());

    // A switch drops it; the next hint is of the other class.
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    EXPECT_EQ(Application().HintWindowClass(), DarkClass());
    EXPECT_EQ(Application().HintWindow(), nullptr);
    EXPECT_EQ(Application().HintControl(), nullptr);
    ASSERT_TRUE(HoverButton());
    EXPECT_NE(dynamic_cast<FXDarkTooltip*>(Application().HintWindow()), nullptr);

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    EXPECT_EQ(Application().HintWindowClass(), LightClass());
    ASSERT_TRUE(HoverButton());
    EXPECT_NE(dynamic_cast<FXLightTooltip*>(Application().HintWindow()), nullptr);
}

TEST_F(TooltipWindow, HoveredButtonShowsItsHintInBothThemes) {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    struct Case {
        FXDarkSetting Theme;
        const wchar_t* File;
    };
    for (const Case& C :
         {Case{FXDarkSetting::ForceLight, L"tooltip-light.png"}, Case{FXDarkSetting::ForceDark, L"tooltip-dark.png"}}) {
        SCOPED_TRACE(Platform::SysUtils::WideToUtf8(C.File));
        ThemeManager().SetDarkThemeMode(C.Theme);
        ASSERT_TRUE(HoverButton());
        auto* Tip = dynamic_cast<FXCustomTooltip*>(Application().HintWindow());
        ASSERT_NE(Tip, nullptr);
        EXPECT_EQ(Application().HintControl(), Form->Button);
        PumpFor(100);

        RECT R{};
        GetWindowRect(Tip->Handle(), &R);
        const int W = RectWidth(R), H = RectHeight(R);
        // Below the pointer, as wide as the measured hint.
        const TRect Expected = Tip->CalcHintRect(300, HintText, nullptr);
        EXPECT_EQ(W, RectWidth(Expected));
        EXPECT_EQ(H, RectHeight(Expected));
        EXPECT_GT(R.top, OverButton().y);
        EXPECT_EQ(Tip->Caption(), HintText);

        // What the screen shows: the outline on all four sides, the background between it and the text, and the
        // text in the contrast colour.
        const TRect Around{R.left - 16, R.top - 16, R.right + 16, R.bottom + 16};
        auto Shot = ScreenShot(Around);
        SavePng(*Shot, Folder + L"\\" + C.File);
        const int X = 16, Y = 16;
        for (TPoint P : {TPoint{X + 1, Y + H / 2}, TPoint{X + W - 1, Y + H / 2}, TPoint{X + W / 2, Y + 1},
                         TPoint{X + W / 2, Y + H - 1}})
            EXPECT_TRUE(NearColor(ColorAt(*Shot, P.x, P.y), Tip->BorderColor(), 2))
                << "outline at " << P.x - X << ", " << P.y - Y << ": " << std::hex << ColorAt(*Shot, P.x, P.y);
        for (TPoint P : {TPoint{X + 4, Y + H / 2}, TPoint{X + W / 2, Y + 4}, TPoint{X + W - 5, Y + H - 5}})
            EXPECT_TRUE(NearColor(ColorAt(*Shot, P.x, P.y), Tip->BackColor(), 2))
                << "background at " << P.x - X << ", " << P.y - Y << ": " << std::hex << ColorAt(*Shot, P.x, P.y);
        const TRect Text = Tip->TextRect(W, H);
        int Ink = 0;
        for (int Py = Text.top; Py < Text.bottom; ++Py)
            for (int Px = Text.left; Px < Text.right; ++Px)
                if (NearColor(ColorAt(*Shot, X + Px, Y + Py), Tip->TextColor(), 24))
                    ++Ink;
        EXPECT_GT(Ink, 20) << "text drawn in the contrast colour";
    }
}

TEST_F(TooltipWindow, ShadowSwitchedOffOnAWindowThatExists) {
    ASSERT_TRUE(HoverButton());
    auto* Tip = dynamic_cast<FXCustomTooltip*>(Application().HintWindow());
    ASSERT_NE(Tip, nullptr);
    EXPECT_TRUE(GetClassLongPtrW(Tip->Handle(), GCL_STYLE) & CS_DROPSHADOW);
    EXPECT_EQ(GetWindowLongPtrW(Tip->Handle(), GWL_STYLE) & WS_BORDER, 0);
    Tip->SetShowShadow(false);
    ASSERT_TRUE(Tip->HandleAllocated());
    EXPECT_EQ(GetClassLongPtrW(Tip->Handle(), GCL_STYLE) & CS_DROPSHADOW, 0u);
    Tip->SetShowShadow(true);
    EXPECT_TRUE(GetClassLongPtrW(Tip->Handle(), GCL_STYLE) & CS_DROPSHADOW);
}

TEST_F(TooltipWindow, ScreenReaderFindsATooltipWithTheHintAsName) {
    TestSupport::TWatchdog Guard(30000);
    ASSERT_TRUE(HoverButton());
    HWND Hint = Application().HintWindow()->Handle();
    IAccessible* Object = nullptr;
    ASSERT_EQ(
        AccessibleObjectFromWindow(Hint, DWORD(OBJID_CLIENT), __uuidof(IAccessible), reinterpret_cast<void**>(&Object)),
        S_OK);
    ASSERT_NE(Object, nullptr);
    VARIANT Self{};
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    VARIANT Role{};
    EXPECT_EQ(Object->get_accRole(Self, &Role), S_OK);
    EXPECT_EQ(Role.vt, VT_I4);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_TOOLTIP);
    BSTR Name = nullptr;
    EXPECT_EQ(Object->get_accName(Self, &Name), S_OK);
    EXPECT_EQ(std::wstring(Name ? Name : L""), HintText);
    SysFreeString(Name);
    long Left = 0, Top = 0, Width = 0, Height = 0;
    EXPECT_EQ(Object->accLocation(&Left, &Top, &Width, &Height, Self), S_OK);
    RECT R{};
    GetWindowRect(Hint, &R);
    EXPECT_EQ(Left, R.left);
    EXPECT_EQ(Width, RectWidth(R));
    Object->Release();
}

namespace {
// Measured where the pointer is (96 DPI), shown on a monitor of 192 DPI.
class TwoMonitorTooltip : public FXLightTooltip {
public:
    TwoMonitorTooltip() : FXLightTooltip(nullptr) {}

protected:
    int MonitorPPI(const TRect* Where) override { return Where ? 192 : 96; }
};
}  // namespace

TEST_F(TooltipWindow, HintPlacedOnAMonitorOfAnotherDpiIsMeasuredThere) {
    TwoMonitorTooltip Tip;
    const TRect Small = Tip.CalcHintRect(300, HintText, nullptr);
    EXPECT_EQ(Tip.HintPPI(), 96);
    TRect At = Small;
    OffsetRect(&At, 100, 300);
    Tip.ActivateHint(At, HintText);
    ASSERT_TRUE(Tip.HandleAllocated());
    EXPECT_EQ(Tip.HintPPI(), 192);
    EXPECT_EQ(Tip.Font().Height(), -21);
    RECT R{};
    GetWindowRect(Tip.Handle(), &R);
    EXPECT_EQ(R.left, 100);
    EXPECT_EQ(R.top, 300);
    EXPECT_GT(RectWidth(R), RectWidth(Small) * 3 / 2);
    EXPECT_GT(RectHeight(R), RectHeight(Small) * 3 / 2);
    Tip.ReleaseHandle();
}
