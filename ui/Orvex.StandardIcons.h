#pragma once
// One of six fixed symbols (check mark, error cross, question mark, information, warning, star) drawn as a
// coloured, anti-aliased disc with a mark in the theme's foreground colour, for dialogs and pages that state an
// outcome.

#include <windows.h>

#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"

namespace Orvex::StandardIcons {

using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXControlState;
using Orvex::Types::FXStandardIconType;
using Platform::Classes::TComponent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

class FXStandardIcon : public FXWindowsControl {
    PLATFORM_CLASS(FXStandardIcon, FXWindowsControl)
public:
    explicit FXStandardIcon(TComponent* AOwner);
    ~FXStandardIcon() override;

    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    const FXColorSet& DrawColors() const noexcept { return *FDrawColors; }
    // Keeps the control square: a new width sets the height, else a new height sets the width.
    bool Proportional() const noexcept { return FProportional; }
    void SetProportional(bool Value);
    bool UseAccentColor() const noexcept { return FUseAccentColor; }
    void SetUseAccentColor(bool Value);
    FXStandardIconType SelectedIcon() const noexcept { return FIcon; }
    void SetSelectedIcon(FXStandardIconType Value);
    // The mark's pen width in percent of the content width.
    int PenWidth() const noexcept { return FPenWidth; }
    void SetPenWidth(int Value);

    // The disc's colour for the symbol (the accent with UseAccentColor).
    TColor DiscColor() const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TColor Background() const override;

    // Screen readers hear a graphic named by the Hint, else by the symbol.
    std::wstring AccessibleName() override;
    LONG AccessibleRole() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect MainRect{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void InteractionStateChanged(FXControlState AState) override {}

private:
    FXStandardIconType FIcon = FXStandardIconType::Checkmark;
    int FPenWidth = 10;
    std::unique_ptr<FXColorSet> FDrawColors;     // owned
    std::unique_ptr<FXColorSets> FCustomColors;  // owned
    bool FProportional = true;
    bool FUseAccentColor = false;
};

}  // namespace Orvex::StandardIcons
