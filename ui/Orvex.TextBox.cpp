#include "Orvex.TextBox.h"

#include <algorithm>

#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.TypInfo.h"

namespace Orvex::TextBox {

using Orvex::Graphics::DrawTextRect;
using Orvex::Graphics::GetLineHeight;
using Orvex::Graphics::MeasureTextRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXTextFlag;
using Platform::Controls::TAlign;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TTextFormat;
using Platform::Graphics::TTextFormatFlag;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// ROLE_SYSTEM_STATICTEXT.
constexpr LONG RoleStaticText = 0x29;

// The text as a reader says it: "&x" is x, "&&" is one ampersand.
std::wstring WithoutAccelerators(const std::wstring& Text) {
    std::wstring Result;
    Result.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == L'&' && I + 1 < Text.size())
            ++I;
        else if (Text[I] == L'&')
            continue;
        Result += Text[I];
    }
    return Result;
}

// Width and height of Text drawn on one line the way DrawTextRect draws it (an accelerator mark takes no room
// when the flags show accelerators); an empty text is one line high.
SIZE OneLineExtent(TCanvas& Canvas, const std::wstring& Text, FXTextFlags Flags) {
    SIZE Result{0, 0};
    if (!Text.empty()) {
        TTextFormat Format{TTextFormatFlag::tfCalcRect, TTextFormatFlag::tfSingleLine};
        if (!Flags.Contains(FXTextFlag::ShowAccelChar))
            Format.Include(TTextFormatFlag::tfNoPrefix);
        TRect R{0, 0, 0, 0};
        Canvas.TextRect(R, Text, Format);
        Result.cx = RectWidth(R);
        Result.cy = RectHeight(R);
    }
    if (Result.cy == 0)
        Result.cy = GetLineHeight(Canvas, L"");
    return Result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXCustomTextBox::StaticClassInfo() {
    using C = FXCustomTextBox;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"TabStop", &C::TabStop, &C::SetTabStop)
            .Default(false)
            .Property(L"HitTest", &C::HitTest, &C::SetHitTest)
            .Default(true)
            .SetProperty(
                L"FocusFlags", EnumTypeInfo(Orvex::Types::FXFocusFlag{}),
                [](C& Box) { return Box.FocusFlags().Bits(); },
                [](C& Box, uint32_t Value) { Box.SetFocusFlags(Orvex::Types::FXFocusFlags::FromBits(Value)); })
            .Default(int64_t(0)));
    return Info;
}

const TClassInfo& FXTextBox::StaticClassInfo() {
    using C = FXTextBox;
    // Text, AutoSize, Elipsis and InnerMargin have no default: they are always written.
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"Text", &C::Text, &C::SetText)
            .Property(L"UseAccentAsForeground", &C::UseAccentAsForeground, &C::SetUseAccentAsForeground)
            .Default(false)
            .Property(L"LayoutHorizontal", &C::LayoutHorizontal, &C::SetLayoutHorizontal)
            .Default(TLayout::Beginning)
            .Property(L"LayoutVertical", &C::LayoutVertical, &C::SetLayoutVertical)
            .Default(TLayout::Center)
            .Property(L"AutoSize", &C::AutoSize, &C::SetAutoSize)
            .Property(L"WordWrap", &C::WordWrap, &C::SetWordWrap)
            .Default(false)
            .Property(L"ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar)
            .Default(false)
            .Property(L"Elipsis", &C::Elipsis, &C::SetElipsis)
            .Property(L"InnerMargin", &C::InnerMargin, &C::SetInnerMargin));
    return Info;
}

FXCustomTextBox::FXCustomTextBox(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FCustomColors(std::make_unique<FXColorSets>(this, false)),
      FDrawColors(std::make_unique<FXCompleteColorSet>(this)) {
    SetTabStop(false);
    FAutoFocusLine = true;
    FBufferedComponent = true;
    FText = L"Hello World";
    inherited::SetText(FText);
    SetBounds(Left(), Top(), 180, 30);
}

FXCustomTextBox::~FXCustomTextBox() {
    // The window's messages reach this class's members: the window goes while they still exist.
    DestroyHandle();
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXCustomTextBox::SetCustomColors(const FXColorSets* Value) {
    if (Value != nullptr && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXCustomTextBox::SetText(const std::wstring& Value) {
    if (Value == FText)
        return;
    FText = Value;
    inherited::SetText(Value);
    if (FAutoSize && CanUpdate())
        UpdateAutoSize();
    UpdateRectsAndRedraw();
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXCustomTextBox::SetUseAccentAsForeground(bool Value) {
    if (Value == FUseAccentAsForeground)
        return;
    FUseAccentAsForeground = Value;
    RedrawIfReady();
}

void FXCustomTextBox::SetLayoutHorizontal(TLayout Value) {
    if (Value == FHorzLayout)
        return;
    FHorzLayout = Value;
    UpdateRectsAndRedraw();
}

void FXCustomTextBox::SetLayoutVertical(TLayout Value) {
    if (Value == FVertLayout)
        return;
    FVertLayout = Value;
    UpdateRectsAndRedraw();
}

void FXCustomTextBox::SetAutoSize(bool Value) {
    // The platform's own automatic sizing stays off: inherited is not called.
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    if (FAutoSize && CanUpdate())
        UpdateAutoSize();
    else
        UpdateRectsAndRedraw();
}

void FXCustomTextBox::SetWordWrap(bool Value) {
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    // The lines change even when the size does not (an aligned box, a single line): the picture is always
    // painted again.
    if (FAutoSize && CanUpdate())
        UpdateAutoSize();
    UpdateRectsAndRedraw();
}

// An accelerator mark and the margin change the room the text needs: an auto-sized box follows, so that it keeps
// holding exactly what it draws.
void FXCustomTextBox::SetShowAccelChar(bool Value) {
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    if (FAutoSize && CanUpdate())
        UpdateAutoSize();
    UpdateRectsAndRedraw();
}

void FXCustomTextBox::SetElipsis(bool Value) {
    if (Value == FElipsis)
        return;
    FElipsis = Value;
    UpdateRectsAndRedraw();
}

void FXCustomTextBox::SetInnerMargin(int Value) {
    if (Value == FInnerMargin)
        return;
    FInnerMargin = Value;
    if (FAutoSize && CanUpdate())
        UpdateAutoSize();
    UpdateRectsAndRedraw();
}

// --- Layout ----------------------------------------------------------------------------------------------------

FXTextFlags FXCustomTextBox::TextFlags() const {
    FXTextFlags Flags;
    if (FWordWrap) {
        Flags.Include(FXTextFlag::WordWrap);
        Flags.Include(FXTextFlag::NoClip);
    }
    if (FElipsis)
        Flags.Include(FXTextFlag::TrimCutoff);
    if (FShowAccelChar)
        Flags.Include(FXTextFlag::ShowAccelChar);
    switch (FHorzLayout) {
        case TLayout::Beginning:
            Flags.Include(FXTextFlag::Left);
            break;
        case TLayout::Center:
            Flags.Include(FXTextFlag::Center);
            break;
        case TLayout::Ending:
            Flags.Include(FXTextFlag::Right);
            break;
    }
    switch (FVertLayout) {
        case TLayout::Beginning:
            Flags.Include(FXTextFlag::Top);
            break;
        case TLayout::Center:
            Flags.Include(FXTextFlag::VerticalCenter);
            break;
        case TLayout::Ending:
            Flags.Include(FXTextFlag::Bottom);
            break;
    }
    return Flags;
}

void FXCustomTextBox::UpdateAutoSize() {
    if (Align() == TAlign::alClient)
        return;
    const int OldLeft = Left();
    const int OldTop = Top();
    const int OldWidth = Width();
    const int OldHeight = Height();

    // Measured on a bitmap canvas, as the text is drawn on the back buffer: both give the same extents.
    TBitmap Measure(1, 1);
    TCanvas& Canvas = Measure.Canvas();
    Canvas.Font().Assign(&Font());
    const FXTextFlags Flags = TextFlags();
    // The text rectangle as UpdateRects will make it from the current size.
    const TRect Layout = ClientRect();
    int TextWidth = 0;
    int TextHeight = 0;
    if (FWordWrap) {
        // The wrapped lines' band at the current width; the margin goes back on both sides.
        const TRect Band = MeasureTextRect(Canvas, Layout, FText, Flags, FInnerMargin);
        TextWidth = RectWidth(Band) + 2 * FInnerMargin;
        TextHeight = RectHeight(Band) + 2 * FInnerMargin;
    } else {
        const SIZE Extent = OneLineExtent(Canvas, FText, Flags);
        TextWidth = int(Extent.cx) + 2 * FInnerMargin;
        TextHeight = int(Extent.cy) + 2 * FInnerMargin;
    }
    // What lies around the text rectangle stays around it. The difference is taken to the rectangle the text is
    // laid out in, so that sizing twice gives the same size.
    int NewWidth = TextWidth + OldWidth - RectWidth(Layout);
    int NewHeight = TextHeight + OldHeight - RectHeight(Layout);
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);

    switch (Align()) {
        case TAlign::alTop:
        case TAlign::alBottom:
            NewWidth = OldWidth;
            break;
        case TAlign::alLeft:
        case TAlign::alRight:
            NewHeight = OldHeight;
            break;
        default:
            break;
    }

    // The text keeps its anchor point: a centred text stays centred, an ending one keeps its end.
    int NewLeft = OldLeft;
    int NewTop = OldTop;
    if (FHorzLayout == TLayout::Center)
        NewLeft -= (NewWidth - OldWidth) / 2;
    else if (FHorzLayout == TLayout::Ending)
        NewLeft += OldWidth - NewWidth;
    if (FVertLayout == TLayout::Center)
        NewTop -= (NewHeight - OldHeight) / 2;
    else if (FVertLayout == TLayout::Ending)
        NewTop += OldHeight - NewHeight;

    if (NewWidth != OldWidth || NewHeight != OldHeight)
        SetBounds(NewLeft, NewTop, NewWidth, NewHeight);
}

// --- Overrides -------------------------------------------------------------------------------------------------

TColor FXCustomTextBox::Background() const {
    return FDrawColors->BackGround();
}

std::wstring FXCustomTextBox::AccessibleName() {
    return FShowAccelChar ? WithoutAccelerators(FText) : FText;
}

LONG FXCustomTextBox::AccessibleRole() {
    return RoleStaticText;
}

void FXCustomTextBox::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);

    TCanvas& Canvas = Buffer();
    Canvas.Font().Assign(&Font());
    Canvas.Font().SetColor(FUseAccentAsForeground ? FDrawColors->Accent() : FDrawColors->ForeGround());
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TRect R = TextRect;
    OffsetRect(&R, FDrawOffset.x, FDrawOffset.y);
    DrawTextRect(Canvas, R, FText, TextFlags(), FInnerMargin);

    inherited::PaintBuffer();
}

void FXCustomTextBox::UpdateRects() {
    TextRect = ClientRect();
    FDrawOffset = TPoint{0, 0};
}

void FXCustomTextBox::UpdateColors() {
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

void FXCustomTextBox::Sized() {
    inherited::Sized();
    if (FAutoSize && !IsReading() && Parent() != nullptr)
        UpdateAutoSize();
}

// While the form is read, the sizes read after the margins are what counts.
void FXCustomTextBox::InnerMarginsChanged() {
    inherited::InnerMarginsChanged();
    if (FAutoSize && !IsReading())
        UpdateAutoSize();
}

void FXCustomTextBox::PaddingChanged() {
    inherited::PaddingChanged();
    if (FAutoSize && !IsReading())
        UpdateAutoSize();
}

void FXCustomTextBox::FontChanged() {
    if (FAutoSize && !IsReading())
        UpdateAutoSize();
    UpdateRects();
    Redraw();
}

void FXCustomTextBox::HandleCreated() {
    if (FAutoSize && !IsReading() && Parent() != nullptr)
        UpdateAutoSize();
    inherited::HandleCreated();
}

void FXCustomTextBox::ScaleChanged(float Scaling) {
    // The margin is given at 96 DPI like every size of the control.
    FInnerMargin = Orvex::Types::Trunc(double(FInnerMargin) * double(Scaling));
    inherited::ScaleChanged(Scaling);
}

}  // namespace Orvex::TextBox
