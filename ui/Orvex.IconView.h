#pragma once
// A picture control that shows one icon selection (an icon-font glyph, a bitmap or an image-list entry) scaled
// into a square placed inside its rectangle, in the theme's foreground or accent colour.

#include <windows.h>

#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"

namespace Orvex::IconView {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::ComponentClasses::FXIconSelect;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXControlState;
using Orvex::Types::TLayout;
using Platform::Classes::TComponent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

class FXIconView : public FXWindowsControl {
    PLATFORM_CLASS(FXIconView, FXWindowsControl)
public:
    explicit FXIconView(TComponent* AOwner);
    ~FXIconView() override;

    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    bool UseAccentAsForeground() const noexcept { return FUseAccentAsForeground; }
    void SetUseAccentAsForeground(bool Value);
    FXIconSelect* Image() const noexcept { return FImage.get(); }
    void SetImage(const FXIconSelect* Value);
    // The icon's share of the control's width and height.
    double Scale() const noexcept { return FScale; }
    void SetScale(double Value);
    TLayout LayoutHorizontal() const noexcept { return FHorizLayout; }
    void SetLayoutHorizontal(TLayout Value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout Value);

    TColor Background() const override;

    // Screen readers hear a graphic, named by the Hint (an icon without one is decoration).
    std::wstring AccessibleName() override;
    LONG AccessibleRole() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect IconRect{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(float Scaling) override;
    void InteractionStateChanged(FXControlState AState) override;

private:
    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    std::unique_ptr<FXColorSets> FCustomColors;       // owned
    bool FUseAccentAsForeground = false;
    double FScale = 1.0;
    std::unique_ptr<FXIconSelect> FImage;  // owned
    TLayout FVertLayout = TLayout::Center;
    TLayout FHorizLayout = TLayout::Center;
};

}  // namespace Orvex::IconView
