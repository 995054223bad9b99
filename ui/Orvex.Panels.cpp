#include "Orvex.Panels.h"

#include "Orvex.Accessibility.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Platform.TypInfo.h"

namespace Orvex::Panels {

using Orvex::Linker::Supports;
using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TPenStyle;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Where the accent bar sits inside the panel, and its corner size, at 96 DPI.
constexpr int AccentLineInset = 10;
constexpr int AccentLineCorner = 8;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXPanelBase::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXPanelBase>{});
    return Info;
}

void FXPanelBase::Redraw() {
    Invalidate();
}

void FXPanelBase::UpdateTheme(bool UpdateChildren) {
    Invalidate();
    if (!UpdateChildren || !IsContainer())
        return;
    // By index on the live list: an update may remove a control.
    for (int I = 0; I < ControlCount(); ++I)
        if (IFXComponent* Themed = Supports<IFXComponent>(Controls(I)))
            Themed->UpdateTheme(UpdateChildren);
}

void FXPanelBase::WndProc(TMessage& Message) {
    // Screen readers get the panel's accessible object, as for the framework's own controls.
    if (Orvex::Accessibility::HandleAccessibilityMessage(*this, Message))
        return;
    inherited::WndProc(Message);
    if (Message.Msg >= Orvex::Forms::FXMessageFirst && Message.Msg <= Orvex::Forms::FXMessageLast)
        Orvex::Forms::SendToChildControls(this, Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXPanel::StaticClassInfo() {
    using C = FXPanel;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors,
                      [](C& Panel, FXCompleteColorSets* Value) { Panel.SetCustomColors(Value); })
            .Property(
                L"BackgroundColor", [](C& Panel) { return Panel.BackgroundColor(); },
                [](C& Panel, FXBackgroundColor Value) { Panel.SetBackgroundColor(Value); })
            .Default(FXBackgroundColor::Background)
            .Property(
                L"AccentLine", [](C& Panel) { return Panel.AccentLine(); },
                [](C& Panel, bool Value) { Panel.SetAccentLine(Value); })
            .Default(false)
            .Property(
                L"AccentLineWidth", [](C& Panel) { return Panel.AccentLineWidth(); },
                [](C& Panel, int Value) { Panel.SetAccentLineWidth(Value); })
            .Property(
                L"ShowCaption", [](C& Panel) { return Panel.ShowCaption(); },
                [](C& Panel, bool Value) { Panel.SetShowCaption(Value); })
            .Default(false)
            .Property(
                L"ParentColor", [](C& Panel) { return Panel.ParentColor(); },
                [](C& Panel, bool Value) { Panel.SetParentColor(Value); })
            .Default(true));
    return Info;
}

FXPanel::FXPanel(TComponent* AOwner)
    : FXPanelBase(AOwner),
      FCustomColors(std::make_unique<FXCompleteColorSets>(this)),
      FDrawColors(
          std::make_unique<FXCompleteColorSet>(this, ThemeManager().SystemColorSet, ThemeManager().DarkTheme())) {
    SetFullRepaint(false);
    SetParentBackground(false);
    SetParentColor(true);
    SetShowCaption(false);
    Font().SetName(ThemeManager().FormFont());
    SetBevelOuter(Platform::Controls::TBevelCut::bvNone);
    SetBevelInner(Platform::Controls::TBevelCut::bvNone);
    RefreshColors();
}

FXPanel::~FXPanel() {
    // The window's messages reach this class's members: the window goes while they still exist.
    DestroyHandle();
}

void FXPanel::SetCustomColors(const FXCompleteColorSets* Value) {
    if (Value != nullptr && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXPanel::SetBackgroundColor(FXBackgroundColor Value) {
    if (Value == FBackground)
        return;
    FBackground = Value;
    Invalidate();
    if (IsReading())
        return;
    SetParentColor(false);
    RefreshColors();
}

void FXPanel::SetAccentLine(bool Value) {
    FAccentLine = Value;
    if (IsReading())
        return;
    // Repaint draws the bar (or leaves it out) with the rest of the panel.
    Repaint();
}

void FXPanel::SetAccentLineWidth(int Value) {
    FLineWidth = Value;
    if (!IsReading())
        Repaint();
}

void FXPanel::RefreshColors() {
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
    else
        FDrawColors->Assign(&ThemeManager().SystemColor);
    Font().SetColor(FDrawColors->ForeGround());
    SetColor(FBackground == FXBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround());
}

void FXPanel::UpdateTheme(bool UpdateChildren) {
    RefreshColors();
    inherited::UpdateTheme(UpdateChildren);
}

TColor FXPanel::Background() const {
    return FBackground == FXBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround();
}

void FXPanel::DrawAccentLine() {
    // Outside painting the canvas is the window's: without a window there is nothing to draw on.
    if (!FAccentLine || !HandleAllocated())
        return;
    TCanvas& Canvas = this->Canvas();
    const int Inset = ScaleValue(AccentLineInset);
    const int Corner = ScaleValue(AccentLineCorner);
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(FDrawColors->Accent());
    Canvas.Pen().SetStyle(TPenStyle::psClear);
    Canvas.RoundRect(TRect{Inset, Inset, FLineWidth + Inset, Height() - Inset}, Corner, Corner);
}

void FXPanel::Paint() {
    inherited::Paint();
    DrawAccentLine();
}

void FXPanel::Resize() {
    inherited::Resize();
    // Without full repaints only the uncovered area is painted again, but the bar's lower end moves with the
    // height: the whole panel is painted again so that no piece of the old bar stays behind.
    if (FAccentLine && !FullRepaint())
        Invalidate();
}

void FXPanel::ChangeScale(int M, int D, bool IsDpiChange) {
    inherited::ChangeScale(M, D, IsDpiChange);
    if (D != 0)
        FLineWidth = MulDiv(FLineWidth, M, D);
}

}  // namespace Orvex::Panels
