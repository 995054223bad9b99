/*
 * Measures, places and paints hint windows at the DPI of the monitor they appear on. CalcHintRect
 * scales to the pointer's monitor and measures the text; ActivateHint then measures again if the
 * target monitor has another DPI, and Paint fills, outlines and writes the text. These steps share
 * the current hint DPI and the last width limit, so measuring has to come before activation. The
 * light and dark variants differ only in the tooltip colours they take from the theme manager, and
 * UseThemedHintWindow chooses which of them the application creates.
 */
#include "Orvex.ToolTip.h"

#include <algorithm>

#include "Orvex.Accessibility.h"
#include "Orvex.Colors.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Application.h"
#include "Platform.Screen.h"

namespace Orvex::ToolTip {

using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Has to wrap as DrawFlags does, or the measured size would not fit the drawn text. DT_NOPREFIX in
// both keeps an ampersand as a plain character.
constexpr UINT MeasureFlags = DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
constexpr UINT DrawFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// The size DrawTextW gives Text in the font selected into DC, wrapped within Width.
SIZE TextExtent(HDC DC, const std::wstring& Text, int Width) {
    // A negative width counts as 0. DrawTextW widens the rectangle when a single word is wider
    // than the limit, so the result can exceed Width.
    RECT R{0, 0, std::max(0, Width), 0};
    if (!Text.empty())
        DrawTextW(DC, Text.c_str(), int(Text.size()), &R, MeasureFlags);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

}  // namespace

// ===============================================================================================================
// FXCustomTooltip

const TClassInfo& FXCustomTooltip::StaticClassInfo() {
    using C = FXCustomTooltip;
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"ShowShadow", &C::ShowShadow, &C::SetShowShadow)
                                     .Default(true)
                                     .Property(L"BorderThickness", &C::BorderThickness, &C::SetBorderThickness)
                                     .Default(2)
                                     .Property(L"BorderColor", &C::BorderColor, &C::SetBorderColor)
                                     .Property(L"BackColor", &C::BackColor, &C::SetBackColor));
    return Info;
}

FXCustomTooltip::FXCustomTooltip(TComponent* AOwner) : THintWindow(AOwner) {
    Font().SetName(L"Segoe UI");
    Font().SetPixelsPerInch(FHintPPI);
    Font().SetSize(TooltipFontSize);
}

void FXCustomTooltip::SetShowShadow(bool Value) {
    if (Value == FShowShadow)
        return;
    FShowShadow = Value;
    // The shadow is a style of the window class: only a new window takes it.
    if (HandleAllocated())
        RecreateWnd();
}

// Only a repaint is asked for here; the new thickness enters the window's size at the next
// MeasureHint.
void FXCustomTooltip::SetBorderThickness(uint8_t Value) {
    if (Value == FBorderThickness)
        return;
    FBorderThickness = Value;
    Invalidate();
}

void FXCustomTooltip::SetBorderColor(TColor Value) {
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    Invalidate();
}

void FXCustomTooltip::SetBackColor(TColor Value) {
    if (Value == FBackColor)
        return;
    FBackColor = Value;
    Invalidate();
}

// A PPI of 0, which MonitorPPI gives for an unknown monitor, leaves the current scale in place.
void FXCustomTooltip::ScaleToPPI(int PPI) {
    if (PPI <= 0 || PPI == FHintPPI)
        return;
    // The point size stays; the pixels follow the monitor.
    const int Size = Font().Size();
    FHintPPI = PPI;
    Font().SetPixelsPerInch(PPI);
    Font().SetSize(Size);
}

int FXCustomTooltip::ScaledBorderThickness() const {
    // Paint passes this on as a uint8_t, hence the cap: a thickness of 200 at 144 PPI gives 300,
    // which would wrap to 44 without it. The usual 2 becomes 3 at 144 PPI.
    return std::min(255, MulDiv(FBorderThickness, FHintPPI, 96));
}

int FXCustomTooltip::ScaledPaddingX() const {
    return MulDiv(TooltipPaddingX, FHintPPI, 96);
}

int FXCustomTooltip::ScaledPaddingY() const {
    return MulDiv(TooltipPaddingY, FHintPPI, 96);
}

// Takes the monitor under Where, or the one under the mouse pointer when Where is null. Returns 0
// when no monitor or pointer position can be had, and the callers then keep the DPI they have.
int FXCustomTooltip::MonitorPPI(const TRect* Where) {
    Platform::Forms::TMonitor* Display = nullptr;
    if (Where) {
        Display = Platform::Forms::Screen().MonitorFromRect(*Where);
    } else {
        POINT P{};
        if (!GetCursorPos(&P))
            return 0;
        Display = Platform::Forms::Screen().MonitorFromPoint(P);
    }
    return Display ? Display->PixelsPerInch() : 0;
}

TRect FXCustomTooltip::MeasureHint(int MaxWidth, const std::wstring& AHint) {
    // Kept for ActivateHint, which scales this limit when the hint lands on a monitor of another
    // DPI.
    FMeasuredMaxWidth = MaxWidth;
    SIZE Text{0, 0};
    // A memory context of the screen's kind measures as the screen does, with or without a desktop.
    if (HDC DC = CreateCompatibleDC(nullptr)) {
        const HGDIOBJ Old = SelectObject(DC, Font().Handle());
        Text = TextExtent(DC, AHint, MaxWidth);
        // The font must be out of the context before DeleteDC, as it still belongs to Font().
        SelectObject(DC, Old);
        DeleteDC(DC);
    }
    const int Border = ScaledBorderThickness();
    // Padding and border count twice, once for each side, and TextRect takes the same amounts off
    // again. If no memory context could be created, the text counts as 0 by 0 and only this margin
    // remains.
    return TRect{0, 0, Text.cx + (ScaledPaddingX() + Border) * 2, Text.cy + (ScaledPaddingY() + Border) * 2};
}

TRect FXCustomTooltip::CalcHintRect(int MaxWidth, const std::wstring& AHint, void*) {
    ScaleToPPI(MonitorPPI(nullptr));
    return MeasureHint(MaxWidth, AHint);
}

void FXCustomTooltip::ActivateHint(const TRect& Rect, const std::wstring& AHint) {
    TRect R = Rect;
    const int PPI = MonitorPPI(&Rect);
    if (PPI > 0 && PPI != FHintPPI) {
        // Measured for the pointer's monitor but placed on another one: the same hint at that monitor's DPI.
        const int MaxWidth = MulDiv(FMeasuredMaxWidth, PPI, FHintPPI);
        // MaxWidth is worked out before this call because ScaleToPPI overwrites FHintPPI. A limit
        // of 400 measured at 96 PPI becomes 600 at 144; scaled afterwards it would stay 400.
        ScaleToPPI(PPI);
        const TRect Size = MeasureHint(MaxWidth, AHint);
        // The top left corner stays where the caller put it; only the size changes.
        R.right = R.left + RectWidth(Size);
        R.bottom = R.top + RectHeight(Size);
    }
    inherited::ActivateHint(R, AHint);
}

// Derived from the back colour on each call, so no separate text colour has to be kept in step
// with it.
TColor FXCustomTooltip::TextColor() const {
    return Orvex::Colors::GetContrastBackground(FBackColor);
}

TRect FXCustomTooltip::TextRect(int Width, int Height) const {
    const int Border = ScaledBorderThickness();
    const int X = ScaledPaddingX() + Border, Y = ScaledPaddingY() + Border;
    return TRect{X, Y, Width - X, Height - Y};
}

void FXCustomTooltip::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Flat: the outline is painted, the system draws no frame.
    Params.Style &= ~DWORD(WS_BORDER);
    // Both branches write the bit, so ShowShadow decides whatever the base class had set.
    if (FShowShadow)
        Params.WindowClassStyle |= CS_DROPSHADOW;
    else
        Params.WindowClassStyle &= ~UINT(CS_DROPSHADOW);
}

void FXCustomTooltip::Paint() {
    TCanvas& C = Canvas();
    const TRect Client = GetClientRect();
    const int Width = RectWidth(Client), Height = RectHeight(Client);
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(FBackColor);
    // The whole client area must be filled, since WM_ERASEBKGND is answered without erasing
    // anything.
    C.FillRect(Client);
    Orvex::Graphics::DrawBorder(C, Client, FBorderColor, uint8_t(ScaledBorderThickness()),
                                MulDiv(TooltipRoundness, FHintPPI, 96));

    const std::wstring& Text = Caption();
    if (Text.empty())
        return;
    TRect Area = TextRect(Width, Height);
    // A window smaller than its margins gives an inverted rectangle; there is no room for text,
    // and the device context is left untouched.
    if (Area.right <= Area.left || Area.bottom <= Area.top)
        return;
    HDC DC = C.Handle();
    const HGDIOBJ OldFont = SelectObject(DC, Font().Handle());
    const COLORREF OldColor = SetTextColor(DC, Platform::Graphics::ColorToRGB(TextColor()));
    const int OldMode = SetBkMode(DC, TRANSPARENT);
    // Wrapped lines are centred as a block: the system centres single lines only.
    const SIZE Extent = TextExtent(DC, Text, RectWidth(Area));
    // With 40 pixels of room and 30 of text the top moves down by 5. Text as high as the area or
    // higher starts at the top.
    if (Extent.cy < RectHeight(Area))
        Area.top += (RectHeight(Area) - Extent.cy) / 2;
    DrawTextW(DC, Text.c_str(), int(Text.size()), &Area, DrawFlags);
    // The context belongs to the canvas, so its mode, colour and font go back to what they were.
    SetBkMode(DC, OldMode);
    SetTextColor(DC, OldColor);
    SelectObject(DC, OldFont);
}

// Deliberately empty: the outline is part of the client area and Paint draws it, so nothing is
// added outside.
void FXCustomTooltip::NCPaint(HDC) {}

void FXCustomTooltip::WndProc(TMessage& Message) {
    // Screen readers get the framework's accessible object, which reports a hint window as a tooltip named by its
    // text.
    if (Orvex::Accessibility::HandleAccessibilityMessage(*this, Message))
        return;
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            // Paint covers the whole window.
            Message.Result = 1;
            return;
        default:
            break;
    }
    inherited::WndProc(Message);
}

// ===============================================================================================================
// FXLightTooltip, FXDarkTooltip

FXLightTooltip::FXLightTooltip(TComponent* AOwner) : FXCustomTooltip(AOwner) {
    ApplyColor();
}

// The colours are copied, so a later change to SystemToolTip reaches this window only through
// another call. The light values are taken even while the program is in the dark theme.
void FXLightTooltip::ApplyColor() {
    const auto& Colors = ThemeManager().SystemToolTip();
    SetBackColor(Colors.LightBackGround());
    SetBorderColor(Colors.LightBackGroundInterior());
}

FXDarkTooltip::FXDarkTooltip(TComponent* AOwner) : FXCustomTooltip(AOwner) {
    ApplyColor();
}

void FXDarkTooltip::ApplyColor() {
    const auto& Colors = ThemeManager().SystemToolTip();
    SetBackColor(Colors.DarkBackGround());
    SetBorderColor(Colors.DarkBackGroundInterior());
}

// ===============================================================================================================

void UseThemedHintWindow(bool Dark) {
    Platform::Forms::TApplication& App = Platform::Forms::Application();
    const TClassInfo* Wanted = Dark ? &FXDarkTooltip::StaticClassInfo() : &FXLightTooltip::StaticClassInfo();
    // Each class has a single static class info, so comparing addresses is enough to tell that the
    // wanted class is already set.
    if (App.HintWindowClass() == Wanted)
        return;
    if (Dark)
        App.SetHintWindowClass<FXDarkTooltip>();
    else
        App.SetHintWindowClass<FXLightTooltip>();
}

}  // namespace Orvex::ToolTip
