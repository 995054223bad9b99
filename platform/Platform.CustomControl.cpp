#include "Platform.CustomControl.h"

namespace Platform::Controls {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

// ---------------------------------------------------------------------------------------------------------------
// TGraphicControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TGraphicControl>{});
    return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {
    TControlStyle Style = ControlStyle();
    Style.Include(TControlStyleFlag::csReplicatable);
    SetControlStyle(Style);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& Message) {
    if (Message.Msg == WM_PAINT && Message.WParam) {
        // The parent's paint context, already moved and clipped to this control.
        Platform::Graphics::TCanvasLock Lock(*FCanvas);
        FCanvas->FreeHandle();
        FCanvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
        TScopeExit Release([this] { FCanvas->SetHandle(nullptr); });
        FCanvas->Font().Assign(&Font());
        FCanvas->Brush().SetColor(Color());
        Paint();
        return;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomControl

const TClassInfo& TCustomControl::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TCustomControl>{});
    return Info;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
    Platform::Graphics::TCanvasLock Lock(*FCanvas);
    FCanvas->FreeHandle();
    FCanvas->SetHandle(DC);
    TScopeExit Release([this] { FCanvas->SetHandle(nullptr); });
    FCanvas->Font().Assign(&Font());
    FCanvas->Brush().SetColor(Color());
    FCanvas->Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    Paint();
}

void TCustomControl::DestroyWnd() {
    FCanvas->FreeHandle();
    inherited::DestroyWnd();
}

}  // namespace Platform::Controls
