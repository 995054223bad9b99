#include "Orvex.Layouts.h"

#include "Orvex.ThemeManager.h"
#include "Platform.TypInfo.h"

namespace Orvex::Layouts {

using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// ROLE_SYSTEM_GROUPING.
constexpr LONG RoleGrouping = 0x14;

}  // namespace

const TClassInfo& FXCustomLayout::StaticClassInfo() {
    using C = FXCustomLayout;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors,
                      [](C& Layout, FXColorSets* Value) { Layout.SetCustomColors(Value); })
            .Property(
                L"BackgroundColor", [](C& Layout) { return Layout.BackgroundColor(); },
                [](C& Layout, FXBackgroundColor Value) { Layout.SetBackgroundColor(Value); })
            .Default(FXBackgroundColor::Background)
            .Property(
                L"KeepSolid", [](C& Layout) { return Layout.KeepSolid(); },
                [](C& Layout, bool Value) { Layout.SetKeepSolid(Value); })
            .Default(false)
            .Property(
                L"Transparent", [](C& Layout) { return Layout.Transparent(); },
                [](C& Layout, bool Value) { Layout.SetTransparent(Value); })
            .Default(false)
            .Property(
                L"HitTest", [](C& Layout) { return Layout.HitTest(); },
                [](C& Layout, bool Value) { Layout.SetHitTest(Value); })
            .Default(true)
            .SetProperty(
                L"FocusFlags", EnumTypeInfo(Orvex::Types::FXFocusFlag{}),
                [](C& Layout) { return Layout.FocusFlags().Bits(); },
                [](C& Layout, uint32_t Value) { Layout.SetFocusFlags(Orvex::Types::FXFocusFlags::FromBits(Value)); })
            .Default(int64_t(0)));
    return Info;
}

const TClassInfo& FXLayout::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXLayout>{});
    return Info;
}

FXCustomLayout::FXCustomLayout(TComponent* AOwner)
    : FXContainerWindowsControl(AOwner),
      FDrawColors(std::make_unique<FXCompleteColorSet>(this)),
      FCustomColors(std::make_unique<FXColorSets>(this, false)) {
    SetBounds(Left(), Top(), 250, 200);
}

FXCustomLayout::~FXCustomLayout() {
    // The window's messages reach this class's members: the window goes while they still exist.
    DestroyHandle();
}

void FXCustomLayout::SetCustomColors(const FXColorSets* Value) {
    if (Value != nullptr && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXCustomLayout::SetBackgroundColor(FXBackgroundColor Value) {
    if (Value == FBackground)
        return;
    FBackground = Value;
    Redraw();
}

void FXCustomLayout::SetKeepSolid(bool Value) {
    if (Value == FKeepSolid)
        return;
    FKeepSolid = Value;
    Redraw();
}

TColor FXCustomLayout::Background() const {
    return FDrawColors->BackGround();
}

LONG FXCustomLayout::AccessibleRole() {
    return RoleGrouping;
}

TColor FXCustomLayout::FillColor() const {
    return FBackground == FXBackgroundColor::Content ? FDrawColors->BackGroundInterior() : FDrawColors->BackGround();
}

bool FXCustomLayout::SolidColor(TColor& Fill) {
    if ((Transparent() && !FKeepSolid) || OnPaintBuffer())
        return false;
    // Color stays what a paint would have left, for whoever reads it.
    SetColor(FillColor());
    Fill = Color();
    return true;
}

void FXCustomLayout::PaintBuffer() {
    SetColor(FillColor());
    PaintBackground(FKeepSolid);
    if (FKeepSolid) {
        TCanvas& Canvas = Buffer();
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(Color());
        Canvas.FillRect(Canvas.ClipRect());
    }
    inherited::PaintBuffer();
}

void FXCustomLayout::UpdateRects() {
    DrawRect = ClientRect();
}

void FXCustomLayout::UpdateColors() {
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (!Enabled()) {
        FDrawColors->SetForeGround(DisabledLayoutForeground);
        return;
    }
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

}  // namespace Orvex::Layouts
