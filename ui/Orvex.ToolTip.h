#pragma once
// The framework's hint windows: a flat, borderless tooltip with a drop shadow, a rounded outline and word-wrapped
// text in a colour that stands out on its background, in a light and a dark flavour that the forms pick for the
// application as the theme changes.

#include <cstdint>
#include <string>

#include "Platform.Graphics.h"
#include "Platform.HintWindow.h"

namespace Orvex::ToolTip {

using Platform::Classes::TComponent;
using Platform::Controls::TCreateParams;
using Platform::Controls::TMessage;
using Platform::Graphics::TColor;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// Sizes at 96 DPI; the window scales them (and its font) to the DPI of the monitor the hint appears on.
inline constexpr int TooltipPaddingX = 7;  // left and right of the text, inside the outline
inline constexpr int TooltipPaddingY = 5;  // above and below the text, inside the outline
inline constexpr int TooltipRoundness = 5;
inline constexpr int TooltipFontSize = 8;  // points

// The plain themed tooltip; the light and dark classes below give it their colours.
//
// The window answers screen readers as the system's tooltips do: its accessible object has the tooltip role and
// the hint text for its name.
class FXCustomTooltip : public Platform::Controls::THintWindow {
    PLATFORM_CLASS(FXCustomTooltip, THintWindow)
public:
    explicit FXCustomTooltip(TComponent* AOwner);

    // Drop shadow under the window (a class style: a change makes the window again when it exists).
    bool ShowShadow() const noexcept { return FShowShadow; }
    void SetShowShadow(bool Value);
    // Width of the outline at 96 DPI; 0 draws none.
    uint8_t BorderThickness() const noexcept { return FBorderThickness; }
    void SetBorderThickness(uint8_t Value);
    TColor BorderColor() const noexcept { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor BackColor() const noexcept { return FBackColor; }
    void SetBackColor(TColor Value);

    // The DPI the font and the paddings are scaled to now (96 until a hint was measured or shown).
    int HintPPI() const noexcept { return FHintPPI; }
    // Scales the font and the paddings to PPI (values of 0 or less leave them as they are).
    void ScaleToPPI(int PPI);
    // The outline width and paddings at HintPPI.
    int ScaledBorderThickness() const;
    int ScaledPaddingX() const;
    int ScaledPaddingY() const;

    // The text measured with the hint font, word-wrapped within MaxWidth, with the paddings and the outline on
    // every side; at the DPI of the monitor under the mouse pointer, where the hint appears.
    TRect CalcHintRect(int MaxWidth, const std::wstring& AHint, void* AData) override;
    // As the plain hint window; when Rect lies on a monitor of another DPI than the one it was measured for, the
    // hint is measured again there (same top-left corner).
    void ActivateHint(const TRect& Rect, const std::wstring& AHint) override;

    // The text colour on BackColor: light on a dark background, dark on a light one.
    TColor TextColor() const;
    // Where the text goes in a window of Width x Height.
    TRect TextRect(int Width, int Height) const;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // The window has no frame to paint.
    void NCPaint(HDC DC) override;
    void WndProc(TMessage& Message) override;

    // The DPI of the monitor a hint at Where (screen coordinates) shows on; null: the mouse pointer's position.
    virtual int MonitorPPI(const TRect* Where);
    // Takes the colours of a flavour from the theme manager (each flavour's constructor calls its own).
    virtual void ApplyColor() {}

private:
    // CalcHintRect at HintPPI.
    TRect MeasureHint(int MaxWidth, const std::wstring& AHint);

    bool FShowShadow = true;
    uint8_t FBorderThickness = 2;
    TColor FBorderColor = 0;
    TColor FBackColor = 0;
    int FHintPPI = 96;
    int FMeasuredMaxWidth = 0;  // the MaxWidth of the last CalcHintRect, at FHintPPI
};

// The light theme's tooltip: the colours of the theme manager's tooltip set for the light theme.
class FXLightTooltip : public FXCustomTooltip {
    PLATFORM_CLASS_NO_PROPERTIES(FXLightTooltip, FXCustomTooltip)
public:
    explicit FXLightTooltip(TComponent* AOwner);

protected:
    void ApplyColor() override;
};

// The dark theme's tooltip.
class FXDarkTooltip : public FXCustomTooltip {
    PLATFORM_CLASS_NO_PROPERTIES(FXDarkTooltip, FXCustomTooltip)
public:
    explicit FXDarkTooltip(TComponent* AOwner);

protected:
    void ApplyColor() override;
};

// Makes FXDarkTooltip (Dark) or FXLightTooltip the application's hint window class. Nothing happens when the class
// is the one in use already, so a theme update that keeps the theme leaves a hint that shows alone.
void UseThemedHintWindow(bool Dark);

}  // namespace Orvex::ToolTip
