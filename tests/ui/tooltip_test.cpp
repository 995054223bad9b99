// The themed tooltips without a desktop: the hint rectangle (text, paddings and outline, scaled with the monitor's
// DPI), the text colour on either side of the contrast edge, the light and dark colours from the theme manager, and
// the window styles (no frame; the drop shadow only while ShowShadow is on).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Orvex.Colors.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.ToolTip.h"
#include "Platform.Graphics.h"
#include "Platform.WinControl.h"

using namespace Orvex::ToolTip;
using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;

namespace {

// A tooltip on a monitor of a chosen DPI, with its window parameters open to the test.
class TestTooltip : public FXCustomTooltip {
public:
    explicit TestTooltip(int PPI = 96) : FXCustomTooltip(nullptr), Monitor(PPI) {}
    Platform::Controls::TCreateParams Params() {
        Platform::Controls::TCreateParams P;
        CreateParams(P);
        return P;
    }
    int Monitor;

protected:
    int MonitorPPI(const TRect*) override { return Monitor; }
};

// What the system's measuring gives the text in a Segoe UI font of Height pixels, wrapped at Width.
SIZE Measured(const std::wstring& Text, int Height, int Width) {
    HDC DC = CreateCompatibleDC(nullptr);
    LOGFONTW Face{};
    Face.lfHeight = Height;
    Face.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(Face.lfFaceName, L"Segoe UI");
    HFONT Font = CreateFontIndirectW(&Face);
    HGDIOBJ Old = SelectObject(DC, Font);
    RECT R{0, 0, Width, 0};
    DrawTextW(DC, Text.c_str(), int(Text.size()), &R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(DC, Old);
    DeleteObject(Font);
    DeleteDC(DC);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

}  // namespace

TEST(TooltipRect, TextPlusPaddingsAndOutlineOnEverySide) {
    struct Case {
        int PPI;
        uint8_t Thickness;
        int FontHeight;   // Segoe UI 8 pt at that DPI
        int ExtraWidth;   // (7 + t) * 2, scaled
        int ExtraHeight;  // (5 + t) * 2, scaled
    };
    const Case Cases[] = {
        {96, 2, -11, 18, 14}, {96, 0, -11, 14, 10}, {96, 5, -11, 24, 20}, {192, 2, -21, 36, 28}, {144, 2, -16, 28, 22},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.PPI << " DPI, thickness " << int(C.Thickness));
        TestTooltip Tip(C.PPI);
        Tip.SetBorderThickness(C.Thickness);
        const int MaxWidth = MulDiv(300, C.PPI, 96);
        const TRect R = Tip.CalcHintRect(MaxWidth, L"Remove", nullptr);
        EXPECT_EQ(Tip.HintPPI(), C.PPI);
        EXPECT_EQ(Tip.Font().Height(), C.FontHeight);
        EXPECT_EQ(Tip.Font().Name(), L"Segoe UI");
        const SIZE Text = Measured(L"Remove", C.FontHeight, MaxWidth);
        ASSERT_GT(Text.cx, 0);
        EXPECT_EQ(R.left, 0);
        EXPECT_EQ(R.top, 0);
        EXPECT_EQ(RectWidth(R), Text.cx + C.ExtraWidth);
        EXPECT_EQ(RectHeight(R), Text.cy + C.ExtraHeight);
        // The text goes back exactly where it was measured.
        const TRect Inside = Tip.TextRect(RectWidth(R), RectHeight(R));
        EXPECT_EQ(RectWidth(Inside), Text.cx);
        EXPECT_EQ(RectHeight(Inside), Text.cy);
        EXPECT_EQ(Inside.left, C.ExtraWidth / 2);
        EXPECT_EQ(Inside.top, C.ExtraHeight / 2);
    }
}

TEST(TooltipRect, LongHintWrapsWithinTheMaximumWidth) {
    TestTooltip Tip;
    const std::wstring Long = L"Remove the program's settings and data from this computer as well";
    const TRect OneLine = Tip.CalcHintRect(2000, Long, nullptr);
    const TRect Wrapped = Tip.CalcHintRect(120, Long, nullptr);
    EXPECT_LE(RectWidth(Wrapped), 120 + 18);
    EXPECT_GT(RectHeight(Wrapped), 2 * (RectHeight(OneLine) - 14)) << "three lines at least";
    const SIZE Text = Measured(Long, -11, 120);
    EXPECT_EQ(RectWidth(Wrapped), Text.cx + 18);
    EXPECT_EQ(RectHeight(Wrapped), Text.cy + 14);
}

TEST(TooltipRect, MovingToAnotherDpiAndBackKeepsThePointSize) {
    TestTooltip Tip(192);
    const TRect Large = Tip.CalcHintRect(600, L"Remove", nullptr);
    Tip.Monitor = 96;
    const TRect Small = Tip.CalcHintRect(300, L"Remove", nullptr);
    EXPECT_EQ(Tip.Font().Height(), -11);
    EXPECT_EQ(Tip.Font().Size(), 8);
    EXPECT_GT(RectWidth(Large), RectWidth(Small) * 3 / 2);
    // A DPI the system cannot tell leaves the scale alone.
    Tip.Monitor = 0;
    const TRect Same = Tip.CalcHintRect(300, L"Remove", nullptr);
    EXPECT_TRUE(EqualRect(&Same, &Small));
    EXPECT_EQ(Tip.HintPPI(), 96);
}

TEST(TooltipColors, TextContrastsWithTheBackgroundAtTheEdge) {
    struct Case {
        TColor Back;
        TColor Text;
    };
    const Case Cases[] = {
        {MakeColor(150, 150, 150), 0xF3F3F3},                                        // average 150: still dark
        {MakeColor(149, 150, 151), 0xF3F3F3}, {MakeColor(151, 151, 151), 0x202020},  // average 151: light
        {MakeColor(153, 150, 151), 0x202020},                                        // (453) div 3 = 151
        {MakeColor(0, 0, 255), 0xF3F3F3},     {MakeColor(255, 255, 0), 0x202020},
    };
    TestTooltip Tip;
    for (const Case& C : Cases) {
        Tip.SetBackColor(C.Back);
        EXPECT_EQ(Tip.TextColor(), C.Text) << std::hex << C.Back;
    }
}

TEST(TooltipColors, FlavoursTakeTheThemeManagersTooltipSet) {
    auto& Set = ThemeManager().SystemToolTip();
    {
        FXLightTooltip Light(nullptr);
        EXPECT_EQ(Light.BackColor(), Orvex::Colors::DefaultLightBackground);
        EXPECT_EQ(Light.BorderColor(), Orvex::Colors::DefaultLightFocusBackground);
        EXPECT_EQ(Light.TextColor(), 0x202020u);
        FXDarkTooltip Dark(nullptr);
        EXPECT_EQ(Dark.BackColor(), Orvex::Colors::DefaultDarkBackground);
        EXPECT_EQ(Dark.BorderColor(), Orvex::Colors::DefaultDarkFocusBackground);
        EXPECT_EQ(Dark.TextColor(), 0xF3F3F3u);
    }
    // A changed set reaches the next window made; the theme in use does not matter to a flavour.
    const TColor Light = Set.LightBackGround(), Dark = Set.DarkBackGroundInterior();
    Set.SetLightBackGround(MakeColor(10, 20, 30));
    Set.SetDarkBackGroundInterior(MakeColor(90, 80, 70));
    ThemeManager().SetDarkTheme(!ThemeManager().DarkTheme());
    FXLightTooltip NewLight(nullptr);
    FXDarkTooltip NewDark(nullptr);
    ThemeManager().SetDarkTheme(!ThemeManager().DarkTheme());
    Set.SetLightBackGround(Light);
    Set.SetDarkBackGroundInterior(Dark);
    EXPECT_EQ(NewLight.BackColor(), MakeColor(10, 20, 30));
    EXPECT_EQ(NewLight.TextColor(), 0xF3F3F3u);
    EXPECT_EQ(NewDark.BorderColor(), MakeColor(90, 80, 70));
}

TEST(TooltipStyle, FlatAndShadowedOnlyWhileShowShadowIsOn) {
    TestTooltip Tip;
    EXPECT_TRUE(Tip.ShowShadow());
    auto P = Tip.Params();
    EXPECT_EQ(P.Style & WS_BORDER, 0u);
    EXPECT_TRUE(P.Style & WS_POPUP);
    EXPECT_TRUE(P.ExStyle & WS_EX_NOACTIVATE);
    EXPECT_TRUE(P.WindowClassStyle & CS_DROPSHADOW);
    Tip.SetShowShadow(false);
    P = Tip.Params();
    EXPECT_EQ(P.WindowClassStyle & CS_DROPSHADOW, 0u);
    EXPECT_EQ(P.Style & WS_BORDER, 0u);
}
