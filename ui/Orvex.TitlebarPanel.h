#pragma once
// The framework's title-bar panel: the platform's title-bar drawing in the theme's colours, passing theme updates
// and the framework's messages on to the controls placed on it.

#include <windows.h>

#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.TitleBarPanel.h"

namespace Orvex::TitlebarPanel {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Linker::IFXComponent;
using Orvex::Linker::IFXControl;
using Orvex::Types::FXControlOnPaint;
using Orvex::Types::TColor;
using Platform::Classes::TComponent;
using Platform::Controls::TMessage;
using Platform::Forms::TCustomTitleBarPanel;
using Platform::Graphics::TRect;

// Foreground of a disabled panel.
inline constexpr TColor DisabledForeground = 0x808080;

// The panel a framework form shows in its custom title bar when the form has none of its own. Its colours come
// from the theme manager, or from CustomColors when those are enabled; what it paints is the platform's title bar
// (in the colours the form writes into its CustomTitleBar).
class FXTitleBarPanel : public TCustomTitleBarPanel, public IFXComponent, public IFXControl {
    PLATFORM_CLASS(FXTitleBarPanel, TCustomTitleBarPanel)
public:
    explicit FXTitleBarPanel(TComponent* AOwner);
    ~FXTitleBarPanel() override;

    // Own colours used instead of the theme's while enabled (disabled after construction). Setting copies them.
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    // The colours in use.
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // Fired after the panel painted.
    const FXControlOnPaint& OnPaint() const noexcept { return FOnPaint; }
    void SetOnPaint(FXControlOnPaint Value) { FOnPaint = std::move(Value); }

    // (0, 0, Width, Height), kept up to date on every resize and theme update.
    TRect DrawRect{};

    // IFXControl
    bool IsContainer() const override { return true; }
    TColor Background() const override;
    void Redraw() override { Invalidate(); }
    // IFXComponent: colours, rectangles, invalidate; then the child controls that follow the theme.
    void UpdateTheme(bool UpdateChildren) override;

protected:
    // The platform's title bar, only while the panel sits on a form and both it and the form's title bar are
    // higher than one pixel.
    void Paint() override;
    // The framework's messages (1536..2036) go on to every child control after the panel handled them.
    void WndProc(TMessage& Message) override;
    void Resize() override;

private:
    void UpdateColors();
    void UpdateRects();

    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    std::unique_ptr<FXColorSets> FCustomColors;       // owned
    FXControlOnPaint FOnPaint;
};

}  // namespace Orvex::TitlebarPanel
