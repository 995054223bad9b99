#pragma once
// The framework's own container: a buffered control that holds other controls and paints a themed background
// (the form's background or the lighter content colour) behind them, solid or showing what lies behind it.

#include <windows.h>

#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"

namespace Orvex::Layouts {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Controls::FXContainerWindowsControl;
using Orvex::Types::FXBackgroundColor;
using Platform::Classes::TComponent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

// Foreground of a disabled layout.
inline constexpr TColor DisabledLayoutForeground = 0x808080;

// All fields and behaviour of the layout.
class FXCustomLayout : public FXContainerWindowsControl {
    PLATFORM_CLASS(FXCustomLayout, FXContainerWindowsControl)
public:
    explicit FXCustomLayout(TComponent* AOwner);
    ~FXCustomLayout() override;

    // Own colours, used instead of the theme's while they and the layout are enabled. Setting copies them.
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // Which colour fills the layout: the background or the content (interior) colour.
    FXBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(FXBackgroundColor Value);
    // Fill with the solid colour instead of showing what lies behind, even when transparent.
    bool KeepSolid() const noexcept { return FKeepSolid; }
    void SetKeepSolid(bool Value);

    bool IsContainer() const override { return true; }
    TColor Background() const override;

    // A grouping, named by its caption.
    LONG AccessibleRole() override;

    // The client rectangle; set by UpdateRects.
    TRect DrawRect{};

protected:
    // Opaque (or kept solid) and without an OnPaintBuffer handler, the layout is its fill colour alone.
    bool SolidColor(TColor& Fill) override;
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    // Hover and press never repaint a layout.
    void InteractionStateChanged(Orvex::Types::FXControlState AState) override {}

private:
    // The background or the content colour, as BackgroundColor says.
    TColor FillColor() const;

    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    std::unique_ptr<FXColorSets> FCustomColors;       // owned
    bool FKeepSolid = false;
    FXBackgroundColor FBackground = FXBackgroundColor::Background;
};

// The layout with its properties published.
class FXLayout : public FXCustomLayout {
    PLATFORM_CLASS(FXLayout, FXCustomLayout)
public:
    explicit FXLayout(TComponent* AOwner) : FXCustomLayout(AOwner) {}
};

}  // namespace Orvex::Layouts
