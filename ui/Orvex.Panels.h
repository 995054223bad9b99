#pragma once
// A themed variant of the platform's panel, for places where a plain window panel is wanted: it paints directly
// (no buffer) in the theme's colours, can show an accent bar at its left edge, and passes theme updates and the
// framework's messages on to the controls it holds.

#include <windows.h>

#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Panel.h"

namespace Orvex::Panels {

using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXCompleteColorSets;
using Orvex::Linker::IFXComponent;
using Orvex::Linker::IFXControl;
using Orvex::Types::FXBackgroundColor;
using Platform::Classes::TComponent;
using Platform::Controls::TCustomPanel;
using Platform::Controls::TMessage;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

// The platform's panel as a member of the framework: theme updates reach it and pass through it to its children.
class FXPanelBase : public TCustomPanel, public IFXControl, public IFXComponent {
    PLATFORM_CLASS(FXPanelBase, TCustomPanel)
public:
    explicit FXPanelBase(TComponent* AOwner) : TCustomPanel(AOwner) {}

    // Invalidate.
    void Redraw() override;
    bool IsContainer() const override { return true; }
    // Invalidate; with UpdateChildren the same on every direct child control that follows the theme.
    void UpdateTheme(bool UpdateChildren) override;
    // The panel's Color.
    TColor Background() const override { return Color(); }

protected:
    // The framework's messages (1536..2036) go on to every child control after the panel handled them.
    void WndProc(TMessage& Message) override;
};

class FXPanel : public FXPanelBase {
    PLATFORM_CLASS(FXPanel, FXPanelBase)
public:
    explicit FXPanel(TComponent* AOwner);
    ~FXPanel() override;

    FXCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXCompleteColorSets* Value);
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    FXBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(FXBackgroundColor Value);
    // A rounded bar in the accent colour, AccentLineWidth wide, 10 pixels inside the left, top and bottom edges.
    bool AccentLine() const noexcept { return FAccentLine; }
    void SetAccentLine(bool Value);
    int AccentLineWidth() const noexcept { return FLineWidth; }
    void SetAccentLineWidth(int Value);

    // The colour refresh, then the inherited walk.
    void UpdateTheme(bool UpdateChildren) override;
    TColor Background() const override;

    // Draws the accent bar (when AccentLine is on) on the panel's canvas.
    virtual void DrawAccentLine();

protected:
    void Paint() override;
    void Resize() override;
    void ChangeScale(int M, int D, bool IsDpiChange) override;

private:
    // Draw colours from the custom or the theme's colours; font colour and Color follow them.
    void RefreshColors();

    std::unique_ptr<FXCompleteColorSets> FCustomColors;  // owned
    std::unique_ptr<FXCompleteColorSet> FDrawColors;     // owned
    FXBackgroundColor FBackground = FXBackgroundColor::Background;
    bool FAccentLine = false;
    int FLineWidth = 8;
};

}  // namespace Orvex::Panels
