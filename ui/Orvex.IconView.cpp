#include "Orvex.IconView.h"

#include <algorithm>

#include "Orvex.ThemeManager.h"
#include "Platform.TypInfo.h"

namespace Orvex::IconView {

using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXIconType;
using Orvex::Types::Round;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {
constexpr LONG RoleGraphic = 0x28;  // ROLE_SYSTEM_GRAPHIC
constexpr TColor DisabledGrey = 0x808080;

// How far a block of Size moves into Extent for a layout.
int Offset(TLayout Layout, int Extent, int Size) {
    switch (Layout) {
        case TLayout::Center:
            return (Extent - Size) / 2;
        case TLayout::Ending:
            return Extent - Size;
        default:
            return 0;
    }
}
}  // namespace

const TClassInfo& FXIconView::StaticClassInfo() {
    using C = FXIconView;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"UseAccentAsForeground", &C::UseAccentAsForeground, &C::SetUseAccentAsForeground)
            .Default(false)
            .Property(L"Image", &C::Image, &C::SetImage)
            .Property(L"Scale", &C::Scale, &C::SetScale)
            .Property(L"LayoutHorizontal", &C::LayoutHorizontal, &C::SetLayoutHorizontal)
            .Default(TLayout::Center)
            .Property(L"LayoutVertical", &C::LayoutVertical, &C::SetLayoutVertical)
            .Default(TLayout::Center));
    return Info;
}

FXIconView::FXIconView(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FDrawColors(std::make_unique<FXCompleteColorSet>()),
      FCustomColors(std::make_unique<FXColorSets>(this, false)),
      FImage(std::make_unique<FXIconSelect>(this)) {
    FImage->SetEnabled(true);
    FImage->SetOnChange([this](Platform::Classes::TObject*) { UpdateRectsAndRedraw(); });
    SetTabStop(false);
    SetBounds(Left(), Top(), 60, 60);
}

FXIconView::~FXIconView() {
    Destroying();
    DestroyHandle();
}

void FXIconView::SetCustomColors(const FXColorSets* Value) {
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXIconView::SetUseAccentAsForeground(bool Value) {
    if (Value == FUseAccentAsForeground)
        return;
    FUseAccentAsForeground = Value;
    RedrawIfReady();
}

void FXIconView::SetImage(const FXIconSelect* Value) {
    if (!Value || Value == FImage.get())
        return;
    FImage->Assign(Value);  // its change event lays out and redraws
}

void FXIconView::SetScale(double Value) {
    if (Value == FScale)
        return;
    FScale = Value;
    UpdateRectsAndRedraw();
}

void FXIconView::SetLayoutHorizontal(TLayout Value) {
    if (Value == FHorizLayout)
        return;
    FHorizLayout = Value;
    UpdateRectsAndRedraw();
}

void FXIconView::SetLayoutVertical(TLayout Value) {
    if (Value == FVertLayout)
        return;
    FVertLayout = Value;
    UpdateRectsAndRedraw();
}

TColor FXIconView::Background() const {
    return FDrawColors->BackGround();
}

void FXIconView::UpdateColors() {
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (!Enabled())
        FDrawColors->SetForeGround(DisabledGrey);
    else if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

void FXIconView::UpdateRects() {
    DrawRect = ClientRect();
    const int CW = RectWidth(DrawRect), CH = RectHeight(DrawRect);
    const int Side = std::min(Round(CW * FScale), Round(CH * FScale));
    IconRect = TRect{DrawRect.left, DrawRect.top, DrawRect.left + Side, DrawRect.top + Side};
    OffsetRect(&IconRect, Offset(FHorizLayout, CW, Side), Offset(FVertLayout, CH, Side));
}

void FXIconView::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);
    TCanvas& Canvas = Buffer();
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    Canvas.Font().SetColor(FUseAccentAsForeground ? FDrawColors->Accent() : FDrawColors->ForeGround());
    FImage->DrawIcon(Canvas, IconRect);
    inherited::PaintBuffer();
}

void FXIconView::InteractionStateChanged(FXControlState AState) {
    inherited::InteractionStateChanged(AState);
    Redraw();
}

void FXIconView::ScaleChanged(float Scaling) {
    UpdateRects();
    inherited::ScaleChanged(Scaling);
}

std::wstring FXIconView::AccessibleName() {
    return Hint();
}

LONG FXIconView::AccessibleRole() {
    return RoleGraphic;
}

}  // namespace Orvex::IconView
