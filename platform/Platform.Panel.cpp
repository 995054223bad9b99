#include "Platform.Panel.h"

#include <algorithm>

#include "Platform.Handles.h"

namespace Platform::Controls {

using Platform::Graphics::ColorToRGB;
using Platform::Handles::UniqueGdiObject;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Draws Width rings of a raised or sunken edge inside R, shrinking it.
void Frame3D(HDC DC, TRect& R, TColor TopColor, TColor BottomColor, int Width) {
    UniqueGdiObject Top(CreateSolidBrush(ColorToRGB(TopColor)));
    UniqueGdiObject Bottom(CreateSolidBrush(ColorToRGB(BottomColor)));
    for (int I = 0; I < Width && R.right > R.left && R.bottom > R.top; ++I) {
        const TRect TopEdge{R.left, R.top, R.right, R.top + 1};
        const TRect LeftEdge{R.left, R.top, R.left + 1, R.bottom};
        const TRect BottomEdge{R.left, R.bottom - 1, R.right, R.bottom};
        const TRect RightEdge{R.right - 1, R.top, R.right, R.bottom};
        FillRect(DC, &BottomEdge, HBRUSH(Bottom.get()));
        FillRect(DC, &RightEdge, HBRUSH(Bottom.get()));
        FillRect(DC, &TopEdge, HBRUSH(Top.get()));
        FillRect(DC, &LeftEdge, HBRUSH(Top.get()));
        InflateRect(&R, -1, -1);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// TCustomPanel, TPanel

const TClassInfo& TCustomPanel::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TCustomPanel>()
            .Property(L"Color", &TCustomPanel::Color, &TCustomPanel::SetColor)
            .Default(int64_t(Platform::Graphics::clBtnFace))
            .Property(L"BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
            .Default(TBevelCut::bvRaised)
            .Property(L"BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
            .Default(TBevelCut::bvNone)
            .Property(L"BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
            .Default(1)
            .Property(L"ShowCaption", &TCustomPanel::ShowCaption, &TCustomPanel::SetShowCaption)
            .Default(true)
            .Property(L"Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
            .Default(TAlignment::taCenter)
            .Property(L"FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint)
            .Default(true));
    return Info;
}

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TPanel>{});
    return Info;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                     TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption, TControlStyleFlag::csOpaque,
                     TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(Platform::Graphics::clBtnFace);
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    Value = std::max(1, Value);
    if (FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool Value) {
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

int TCustomPanel::BorderSize() const {
    return (FBevelOuter != TBevelCut::bvNone ? FBevelWidth : 0) + (FBevelInner != TBevelCut::bvNone ? FBevelWidth : 0);
}

void TCustomPanel::Paint() {
    using namespace Platform::Graphics;
    TCanvas& C = Canvas();
    TRect R = GetClientRect();
    C.Brush().SetColor(Color());
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.FillRect(R);
    HDC DC = C.Handle();
    const auto Bevel = [&](TBevelCut Cut) {
        switch (Cut) {
            case TBevelCut::bvLowered:
                Frame3D(DC, R, clBtnShadow, clBtnHighlight, FBevelWidth);
                break;
            case TBevelCut::bvRaised:
                Frame3D(DC, R, clBtnHighlight, clBtnShadow, FBevelWidth);
                break;
            case TBevelCut::bvSpace:
                Frame3D(DC, R, Color(), Color(), FBevelWidth);
                break;
            default:
                break;
        }
    };
    Bevel(FBevelOuter);
    Bevel(FBevelInner);
    if (FShowCaption && !Caption().empty()) {
        TTextFormat Format{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfVerticalCenter,
                           TTextFormatFlag::tfExpandTabs};
        switch (FAlignment) {
            case TAlignment::taLeftJustify:
                Format.Include(TTextFormatFlag::tfLeft);
                break;
            case TAlignment::taRightJustify:
                Format.Include(TTextFormatFlag::tfRight);
                break;
            case TAlignment::taCenter:
                Format.Include(TTextFormatFlag::tfCenter);
                break;
        }
        C.Brush().SetStyle(TBrushStyle::bsClear);
        if (!Enabled())
            C.Font().SetColor(clGrayText);
        C.TextRect(R, Caption(), Format);
    }
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    inherited::AdjustClientRect(Rect);
    const int Border = BorderSize();
    InflateRect(&Rect, -Border, -Border);
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Without FullRepaint only what a resize uncovers is painted again.
    if (!FFullRepaint)
        Params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    Invalidate();
}

}  // namespace Platform::Controls
