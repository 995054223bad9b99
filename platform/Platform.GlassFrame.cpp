#include "Platform.GlassFrame.h"

#include "Platform.Form.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

const TClassInfo& TGlassFrame::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TGlassFrame>()
            .Property(L"Enabled", &TGlassFrame::Enabled, &TGlassFrame::SetEnabled)
            .Default(false)
            .Property(L"Left", &TGlassFrame::Left, &TGlassFrame::SetLeft)
            .Default(0)
            .Property(L"Top", &TGlassFrame::Top, &TGlassFrame::SetTop)
            .Default(0)
            .Property(L"Right", &TGlassFrame::Right, &TGlassFrame::SetRight)
            .Default(0)
            .Property(L"Bottom", &TGlassFrame::Bottom, &TGlassFrame::SetBottom)
            .Default(0)
            .Property(L"SheetOfGlass", &TGlassFrame::SheetOfGlass, &TGlassFrame::SetSheetOfGlass)
            .Default(false));
    return Info;
}

void TGlassFrame::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Changed();
}

void TGlassFrame::SetLeft(int Value) {
    if (Value == FLeft)
        return;
    FLeft = Value;
    Changed();
}

void TGlassFrame::SetTop(int Value) {
    if (Value == FTop)
        return;
    FTop = Value;
    Changed();
}

void TGlassFrame::SetRight(int Value) {
    if (Value == FRight)
        return;
    FRight = Value;
    Changed();
}

void TGlassFrame::SetBottom(int Value) {
    if (Value == FBottom)
        return;
    FBottom = Value;
    Changed();
}

void TGlassFrame::SetSheetOfGlass(bool Value) {
    if (Value == SheetOfGlass())
        return;
    const int Margin = Value ? -1 : 0;
    FLeft = FTop = FRight = FBottom = Margin;
    Changed();
}

bool TGlassFrame::FrameExtended() const {
    return FEnabled && CompositionEnabled();
}

TPersistent* TGlassFrame::GetOwner() const {
    return FForm;
}

void TGlassFrame::Assign(const TPersistent* Source) {
    if (auto* Other = dynamic_cast<const TGlassFrame*>(Source)) {
        FEnabled = Other->FEnabled;
        FLeft = Other->FLeft;
        FTop = Other->FTop;
        FRight = Other->FRight;
        FBottom = Other->FBottom;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TGlassFrame::Changed() {
    if (!FForm)
        return;
    FForm->UpdateGlassFrame();
    if (FForm->HandleAllocated())
        FForm->Invalidate();
}

}  // namespace Platform::Forms
