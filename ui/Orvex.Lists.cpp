#include "Orvex.Lists.h"

#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Orvex.Animation.Component.h"
#include "Orvex.ArrayHelpers.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "Platform.TypInfo.h"

namespace Orvex::Lists {

using Orvex::Animation::Component::FXIntAnim;
using Orvex::Colors::ColorBlend;
using Orvex::Graphics::DrawTextRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXTextFlag;
using Orvex::Types::FXTextFlags;
using Orvex::Types::Round;
using Platform::Classes::TObject;
using Platform::Controls::TMouseButton;
using Platform::Controls::TShiftState;
using Platform::Controls::TShiftStateFlag;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr TColor DisabledGrey = 0x808080;
// Thickness of the embedded scroll bars at 96 DPI.
constexpr int ScrollbarThickness = 12;

bool RectsMeet(const TRect& A, const TRect& B) {
    RECT Common{};
    return IntersectRect(&Common, &A, &B) != FALSE;
}

int ClampToInt(int64_t Value) {
    return int(std::clamp<int64_t>(Value, INT_MIN, INT_MAX));
}

}  // namespace

// --- Scroll bar --------------------------------------------------------------------------------------------------

FXDrawListScrollBar::FXDrawListScrollBar(TComponent* AOwner) : FXScrollbar(AOwner) {
    SetTabStop(false);
}

// --- Draw list ---------------------------------------------------------------------------------------------------

const TClassInfo& FXDrawList::StaticClassInfo() {
    using C = FXDrawList;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor)
            .Default(FXBackgroundColor::Background)
            .Property(L"BackgroundColorItems", &C::BackgroundColorItems, &C::SetBackgroundColorItems)
            .Default(FXBackgroundColor::Content)
            .Property(L"NoItemsOutputText", &C::NoItemsOutputText, &C::SetNoItemsOutputText)
            .Property(L"ShowScrollbars", &C::ShowScrollbars, &C::SetShowScrollbars)
            .Default(true)
            .Property(L"NoOutOfBoundsDraw", &C::NoOutOfBoundsDraw, &C::SetNoOutOfBoundsDraw)
            .Property(L"ScrollExtendX", &C::ScrollExtendX, &C::SetScrollExtendX)
            .Default(100)
            .Property(L"ScrollExtendY", &C::ScrollExtendY, &C::SetScrollExtendY)
            .Default(100)
            .Property(L"HandleScrolling", &C::HandleScrolling, &C::SetHandleScrolling)
            .Property(L"ScrollAnimation", &C::ScrollAnimation, &C::SetScrollAnimation)
            .Property(L"DefaultDraw", &C::DefaultDraw, &C::SetDefaultDraw)
            .Default(true)
            .Property(L"MultiSelect", &C::MultiSelect, &C::SetMultiSelect)
            .Property(L"CanDeselect", &C::CanDeselect, &C::SetCanDeselect)
            .Default(false)
            .Property(
                L"OpacityHover", [](C& L) { return int(L.OpacityHover()); },
                [](C& L, int Value) { L.SetOpacityHover(uint8_t(std::clamp(Value, 0, 255))); })
            .Default(35)
            .Property(
                L"OpacitySelected", [](C& L) { return int(L.OpacitySelected()); },
                [](C& L, int Value) { L.SetOpacitySelected(uint8_t(std::clamp(Value, 0, 255))); })
            .Default(75));
    return Info;
}

FXDrawList::FXDrawList(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FDrawColors(std::make_unique<FXCompleteColorSet>()),
      FCustomColors(std::make_unique<FXColorSets>(this, false)) {
    FAutoFocusLine = true;
    SetTabStop(true);

    // The bars belong to the list: they are its child windows and are freed with it.
    const auto MakeBar = [this](int BarTag) {
        auto Bar = std::make_unique<FXDrawListScrollBar>(nullptr);
        Bar->SetTag(BarTag);
        Bar->SetMax(0);
        Bar->SetOnChange([this](TObject*) { StopScrollAnimations(); });
        Bar->SetOnChangeValue([this](TObject*) { RedrawIfReady(); });
        return Bar;
    };
    FVertScroll = MakeBar(0);
    FHorzScroll = MakeBar(1);
    FHorzScroll->SetOrientation(FXOrientation::Horizontal);
    FVertScroll->SetBounds(0, 0, ScrollbarThickness, FVertScroll->Height());
    FHorzScroll->SetBounds(0, 0, FHorzScroll->Width(), ScrollbarThickness);
    FVertScroll->SetParent(this);
    FHorzScroll->SetParent(this);

    const auto MakeAnim = [this](FXDrawListScrollBar* Bar) {
        auto Anim = std::make_unique<FXIntAnim>(nullptr);
        Anim->SetKind(FXAnimationKind::ReverseExpo);
        Anim->SetDuration(0.5f);
        Anim->SetLatencyAdjustments(true);
        Anim->SetLatencyCanSkipSteps(true);
        FXIntAnim* Raw = Anim.get();
        Anim->SetOnStep([this, Raw, Bar](TObject*, int, int) {
            if (IsDestroyingOrNoParent())
                return;
            // The bar's value change repaints the list at once: no nested message loop is needed here, and none
            // runs, so that no other handler can free the list while its animation step is on the stack.
            Bar->SetValue(Raw->CurrentValue());
        });
        return Anim;
    };
    FAnimX = MakeAnim(FHorzScroll.get());
    FAnimY = MakeAnim(FVertScroll.get());

    SetBounds(Left(), Top(), 350, 250);
    PositionScrollbars();
}

FXDrawList::~FXDrawList() {
    // The animations' steps and the window's messages reach this class's members: both stop while they exist.
    Destroying();
    FAnimX->Stop();
    FAnimY->Stop();
    DestroyHandle();
    FAnimX.reset();
    FAnimY.reset();
    FVertScroll.reset();
    FHorzScroll.reset();
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXDrawList::SetCustomColors(const FXColorSets* Value) {
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXDrawList::SetBackgroundColor(FXBackgroundColor Value) {
    if (Value == FBackground)
        return;
    FBackground = Value;
    Redraw();
}

void FXDrawList::SetBackgroundColorItems(FXBackgroundColor Value) {
    if (Value == FBackgroundItems)
        return;
    FBackgroundItems = Value;
    Redraw();
}

void FXDrawList::SetNoItemsOutputText(const std::wstring& Value) {
    if (Value == FNoItemsOutputText)
        return;
    FNoItemsOutputText = Value;
    if (ItemCount() == 0)
        RedrawIfReady();
}

void FXDrawList::SetShowScrollbars(bool Value) {
    if (Value == FShowScrollbars)
        return;
    FShowScrollbars = Value;
    UpdateRects();
    UpdateRectsAndRedraw();
}

void FXDrawList::SetScrollExtendX(int Value) {
    if (Value == FExtendX)
        return;
    FExtendX = Value;
    UpdateRects();
}

void FXDrawList::SetScrollExtendY(int Value) {
    if (Value == FExtendY)
        return;
    FExtendY = Value;
    UpdateRects();
}

void FXDrawList::SetDefaultDraw(bool Value) {
    if (Value == FDefaultDraw)
        return;
    FDefaultDraw = Value;
    RedrawIfReady();
}

void FXDrawList::SetOpacityHover(uint8_t Value) {
    if (Value == FOpacityHover)
        return;
    FOpacityHover = Value;
    RedrawIfReady();
}

void FXDrawList::SetOpacitySelected(uint8_t Value) {
    if (Value == FOpacitySelected)
        return;
    FOpacitySelected = Value;
    RedrawIfReady();
}

void FXDrawList::SetItemIndex(int Value) {
    if (Value == FItemIndex || Value < -1 || Value >= ItemCount())
        return;
    std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    if (Value != -1)
        FItemSelected[size_t(Value)] = true;
    FItemIndex = Value;
    ScrollIntoView();
    RedrawIfReady();
    NotifySelection();
}

void FXDrawList::SetItemIndexHover(int Value) {
    if (Value == FItemIndexHover)
        return;
    FItemIndexHover = Value;
    RedrawIfReady();
}

void FXDrawList::SetItemCount(int Value) {
    Value = std::max(Value, 0);
    if (Value == int(FItemRects.size()))
        return;
    if (FItemIndex != -1) {
        FItemIndex = -1;
        std::fill(FItemSelected.begin(), FItemSelected.end(), false);
        if (!FireItemSelect())
            return;
    }
    if (FItemIndexHover != -1) {
        FItemIndexHover = -1;
        if (FOnItemHover && !FireEvent([&] { FOnItemHover(this); }))
            return;
    }
    FItemRects.resize(size_t(Value), TRect{});
    FItemVisible.assign(size_t(Value), true);
    FItemSelected.resize(size_t(Value), false);
    // Selection flags without a current item (hidden current item, multi-selection) go with the old items.
    std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    UpdateRectsAndRedraw();
    NotifyAccessibleEvent(EVENT_OBJECT_REORDER);
}

bool FXDrawList::ItemSelected(int Index) const {
    return Index >= 0 && size_t(Index) < FItemSelected.size() && FItemSelected[size_t(Index)];
}

void FXDrawList::SetItemSelected(int Index, bool Value) {
    if (Index < 0 || size_t(Index) >= FItemSelected.size())
        return;
    FItemSelected[size_t(Index)] = Value;
    RedrawIfReady();
}

bool FXDrawList::ItemVisible(int Index) const {
    return Index >= 0 && size_t(Index) < FItemVisible.size() && FItemVisible[size_t(Index)];
}

void FXDrawList::SetItemVisible(int Index, bool Value) {
    if (Index < 0 || size_t(Index) >= FItemVisible.size() || FItemVisible[size_t(Index)] == Value)
        return;
    ApplyVisibility(Index, Value);
    ItemVisibilityChanged();
}

void FXDrawList::ApplyVisibility(int Index, bool Visible) {
    if (Index < 0 || size_t(Index) >= FItemVisible.size())
        return;
    FItemVisible[size_t(Index)] = Visible;
    if (Visible)
        return;
    FItemSelected[size_t(Index)] = false;
    if (FItemIndexHover == Index)
        SetItemIndexHover(-1);
    if (FItemIndex == Index)
        SetItemIndex(-1);
}

// --- Operations ------------------------------------------------------------------------------------------------

int FXDrawList::SelectedItemCount() const {
    return int(std::count(FItemSelected.begin(), FItemSelected.end(), true));
}

std::vector<int> FXDrawList::GetSelectedItems() const {
    std::vector<int> Result;
    for (size_t I = 0; I < FItemSelected.size(); ++I)
        if (FItemSelected[I])
            Orvex::ArrayHelpers::TArrayUtils<int>::AddValue(int(I), Result);
    return Result;
}

void FXDrawList::SetVisibility(const std::vector<int>& Items, bool Visible, bool Clear) {
    if (Clear)
        std::fill(FItemVisible.begin(), FItemVisible.end(), true);
    for (int Index : Items)
        ApplyVisibility(Index, Visible);
    ItemVisibilityChanged();
}

void FXDrawList::ClearSelection() {
    FItemIndex = -1;
    std::fill(FItemSelected.begin(), FItemSelected.end(), false);
    RedrawIfReady();
    NotifySelection();
}

void FXDrawList::ClearHidden() {
    std::fill(FItemVisible.begin(), FItemVisible.end(), true);
    ItemVisibilityChanged();
}

void FXDrawList::SelectAll() {
    for (size_t I = 0; I < FItemSelected.size(); ++I)
        FItemSelected[I] = FItemVisible[I];
    // The last item, unless it is hidden: a hidden item is never the current one.
    FItemIndex = LastVisible();
    RedrawIfReady();
    NotifySelection();
}

void FXDrawList::ResetView() {
    StopScrollAnimations();
    FVertScroll->SetValue(0);
    FHorzScroll->SetValue(0);
}

TColor FXDrawList::Background() const {
    return FDrawColors->BackGround();
}

bool FXDrawList::ScrollAnimating() const {
    return FAnimX->Running() || FAnimY->Running();
}

int64_t FXDrawList::ScrollTargetX() const {
    return FAnimX->Running() ? FAnimX->EndValue() : FHorzScroll->Value();
}

int64_t FXDrawList::ScrollTargetY() const {
    return FAnimY->Running() ? FAnimY->EndValue() : FVertScroll->Value();
}

void FXDrawList::StopScrollAnimations() {
    FAnimX->Stop();
    FAnimY->Stop();
}

bool FXDrawList::FireItemSelect() {
    return !FOnItemSelect || FireEvent([&] { FOnItemSelect(this); });
}

void FXDrawList::NotifySelection() {
    if (!HandleAllocated())
        return;
    if (FItemIndex != -1 && ItemSelected(FItemIndex) && SelectedItemCount() == 1)
        NotifyAccessibleEvent(EVENT_OBJECT_SELECTION, FItemIndex + 1);
    else
        NotifyAccessibleEvent(EVENT_OBJECT_SELECTIONWITHIN);
    if (FItemIndex != -1 && Focused())
        NotifyAccessibleEvent(EVENT_OBJECT_FOCUS, FItemIndex + 1);
}

// --- Item geometry -----------------------------------------------------------------------------------------------

bool FXDrawList::GetInBounds(int Index) {
    return RectsMeet(GetItemDisplayRect(Index), ClientRect());
}

TRect FXDrawList::GetItemRect(int Index) {
    if (Index < 0 || size_t(Index) >= FItemRects.size())
        return TRect{};
    return FItemRects[size_t(Index)];
}

TRect FXDrawList::GetItemDisplayRect(int Index) {
    TRect R = GetItemRect(Index);
    OffsetRect(&R, -ClampToInt(FHorzScroll->Value()), -ClampToInt(FVertScroll->Value()));
    return R;
}

TRect FXDrawList::GetClientRect() {
    TRect R = inherited::GetClientRect();
    if (FShowScrollbars && FVertScroll && FHorzScroll) {
        R.right = std::max(R.left, R.right - FVertScroll->Width());
        R.bottom = std::max(R.top, R.bottom - FHorzScroll->Height());
    }
    return R;
}

// --- Colours, layout and painting --------------------------------------------------------------------------------

void FXDrawList::UpdateColors() {
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (Enabled()) {
        if (FCustomColors->Enabled())
            FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
    } else {
        FDrawColors->SetForeGround(DisabledGrey);
    }
}

void FXDrawList::UpdateRects() {
    DrawRect = ClientRect();
    UpdateScrollRanges();
    PositionScrollbars();
}

void FXDrawList::UpdateScrollRanges() {
    int64_t Right = 0, Bottom = 0;
    for (size_t I = 0; I < FItemRects.size(); ++I)
        if (FItemVisible[I]) {
            Right = std::max<int64_t>(Right, FItemRects[I].right);
            Bottom = std::max<int64_t>(Bottom, FItemRects[I].bottom);
        }
    const TRect C = ClientRect();
    const int64_t OverflowX = std::max<int64_t>(0, Right - RectWidth(C));
    const int64_t OverflowY = std::max<int64_t>(0, Bottom - RectHeight(C));
    // A bar with nothing to scroll and at its start has no range: it hides instead of keeping the range of content
    // that is gone, over which it would scroll into empty space.
    const auto Apply = [](FXDrawListScrollBar& Bar, int64_t Overflow, int Extend) {
        if (Overflow > 0 || Bar.Value() > 0)
            Bar.SetMax(Overflow + Extend);
        else
            Bar.SetMax(0);
    };
    Apply(*FHorzScroll, OverflowX, FExtendX);
    Apply(*FVertScroll, OverflowY, FExtendY);
}

void FXDrawList::PositionScrollbars() {
    if (IsReading() || !FVertScroll || !FHorzScroll)
        return;
    const bool VertShown = FShowScrollbars && FVertScroll->Max() > 0;
    const bool HorzShown = FShowScrollbars && FHorzScroll->Max() > 0;
    const int VW = FVertScroll->Width();
    const int HH = FHorzScroll->Height();
    FVertScroll->SetBounds(Width() - VW, 0, VW, Height());
    FHorzScroll->SetBounds(0, Height() - HH, Width() - (VertShown ? VW : 0), HH);
    if (IsDesigning()) {
        // Hidden bars stay out of the designer's way.
        if (!VertShown)
            FVertScroll->SetBounds(-VW, 0, VW, Height());
        if (!HorzShown)
            FHorzScroll->SetBounds(0, -HH, FHorzScroll->Width(), HH);
        return;
    }
    FVertScroll->SetVisible(VertShown);
    FHorzScroll->SetVisible(HorzShown);
}

void FXDrawList::Resize() {
    inherited::Resize();
    PositionScrollbars();
}

TColor FXDrawList::GetItemBackgroundColor(int Index) {
    const TColor Base = FBackgroundItems == FXBackgroundColor::Background ? FDrawColors->BackGround()
                                                                          : FDrawColors->BackGroundInterior();
    if (ItemSelected(Index))
        return ColorBlend(Base, FDrawColors->Accent(), FOpacitySelected);
    if (Index == FItemIndexHover)
        return ColorBlend(Base, FDrawColors->Accent(), FOpacityHover);
    return Base;
}

void FXDrawList::DrawItem(int Index, TRect ARect, TCanvas& Canvas) {
    bool DrawDefault = FDefaultDraw;
    if (FOnBeforeDrawItem && !FireEvent([&] { FOnBeforeDrawItem(this, Index, ARect, &Canvas, DrawDefault); }))
        return;
    if (DrawDefault) {
        Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush().SetColor(GetItemBackgroundColor(Index));
        Canvas.FillRect(ARect);
    }
    if (FOnDrawItem)
        FireEvent([&] { FOnDrawItem(this, Index, ARect, &Canvas); });
}

void FXDrawList::DrawNoItemsText() {
    TCanvas& Canvas = Buffer();
    Canvas.Font().Assign(&Font());
    Canvas.Font().SetColor(FDrawColors->ForeGround());
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    DrawTextRect(Canvas, DrawRect, FNoItemsOutputText,
                 FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::VerticalCenter, FXTextFlag::Center}, 0);
}

void FXDrawList::AfterDrawItems() {
    if (FOnAfterDrawItems)
        FireEvent([&] { FOnAfterDrawItems(this); });
}

void FXDrawList::PaintBuffer() {
    SetColor(FBackground == FXBackgroundColor::Background ? FDrawColors->BackGround()
                                                          : FDrawColors->BackGroundInterior());
    PaintBackground(false);

    TCanvas& Canvas = Buffer();
    FVisibleList.clear();
    int Shown = 0;
    const int Count = ItemCount();
    for (int I = 0; I < Count; ++I) {
        if (!FItemVisible[size_t(I)])
            continue;
        const bool InBounds = GetInBounds(I);
        const TRect Display = GetItemDisplayRect(I);
        if (InBounds)
            FVisibleList.push_back(TRectSet{I, Display});
        ++Shown;
        if (InBounds || !FNoOutOfBoundsDraw)
            DrawItem(I, Display, Canvas);
    }
    if (Shown == 0 && !FNoItemsOutputText.empty())
        DrawNoItemsText();

    AfterDrawItems();
    inherited::PaintBuffer();
}

// --- Scrolling ---------------------------------------------------------------------------------------------------

void FXDrawList::ScrollIntoView() {
    if (FItemIndex == -1)
        return;
    StopScrollAnimations();
    const TRect R = GetItemDisplayRect(FItemIndex);
    const TRect C = ClientRect();
    if (R.top < C.top)
        FVertScroll->SetValue(FVertScroll->Value() + (R.top - C.top));
    else if (R.bottom > C.bottom)
        FVertScroll->SetValue(FVertScroll->Value() + (R.bottom - C.bottom));
    if (R.left < C.left)
        FHorzScroll->SetValue(FHorzScroll->Value() + (R.left - C.left));
    else if (R.right > C.right)
        FHorzScroll->SetValue(FHorzScroll->Value() + (R.right - C.right));
}

void FXDrawList::AnimateScroll(FXIntAnim& Anim, FXDrawListScrollBar& Bar, int Delta) {
    const int64_t Start = Bar.Value();
    const int64_t End =
        std::clamp<int64_t>((Anim.Running() ? int64_t(Anim.EndValue()) : Start) + Delta, Bar.Min(), Bar.Max());
    Anim.SetStartValue(ClampToInt(Start));
    Anim.SetEndValue(ClampToInt(End));
    if (Start != End) {
        Anim.Stop();
        Anim.Start();
    }
}

bool FXDrawList::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (IsDesigning())
        return false;
    if (!FHandleScrolling || Shift.Contains(TShiftStateFlag::ssCtrl))
        return inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
    const int Delta = Orvex::Utilities::GetScrollAmount(WheelDelta, RectHeight(ClientRect()));
    const bool Horizontal = Shift.Contains(TShiftStateFlag::ssShift) || FVertScroll->Max() == 0;
    FXDrawListScrollBar& Bar = Horizontal ? *FHorzScroll : *FVertScroll;
    if (FScrollAnimation)
        AnimateScroll(Horizontal ? *FAnimX : *FAnimY, Bar, Delta);
    else
        Bar.SetValue(Bar.Value() + Delta);
    return true;
}

// --- Mouse -------------------------------------------------------------------------------------------------------

void FXDrawList::InteractionStateChanged(FXControlState AState) {
    if (AState == FXControlState::None)
        FItemIndexHover = -1;
    inherited::InteractionStateChanged(AState);
}

void FXDrawList::MouseMove(TShiftState Shift, int X, int Y) {
    const POINT P{X, Y};
    int Hover = -1;
    for (const TRectSet& Entry : FVisibleList)
        if (ItemVisible(Entry.Index) && PtInRect(&Entry.Rectangle, P)) {
            Hover = Entry.Index;
            FItemHoverLocalPosition = TPoint{X - Entry.Rectangle.left, Y - Entry.Rectangle.top};
            break;
        }
    if (Hover != FItemIndexHover) {
        SetItemIndexHover(Hover);
        if (FOnItemHover && !FireEvent([&] { FOnItemHover(this); }))
            return;
    }
    inherited::MouseMove(Shift, X, Y);
}

void FXDrawList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    const int H = FItemIndexHover;
    if (H == -1 && !FCanDeselect)
        return;
    const bool Left = Button == TMouseButton::mbLeft;
    if (Left && Shift.Contains(TShiftStateFlag::ssCtrl) && FMultiSelect && H != -1) {
        FItemIndex = H;
        FItemSelected[size_t(H)] = !FItemSelected[size_t(H)];
        RedrawIfReady();
        NotifySelection();
        FireItemSelect();
        return;
    }
    if (Left && Shift.Contains(TShiftStateFlag::ssShift) && FMultiSelect && H != -1 && FItemIndex != -1) {
        const int C = FItemIndex;
        if (H == C)
            return;
        FItemIndex = H;
        for (int I = std::min(C, H); I <= std::max(C, H); ++I)
            if (FItemVisible[size_t(I)])
                FItemSelected[size_t(I)] = true;
        RedrawIfReady();
        NotifySelection();
        FireItemSelect();
        return;
    }
    // A right click on a selected item keeps the selection (for the item's menu).
    if (Left || H == -1 || !ItemSelected(H)) {
        const int Old = FItemIndex;
        SetItemIndex(H);
        if (FItemIndex != Old)
            FireItemSelect();
    }
}

void FXDrawList::Click() {
    if (FItemIndex != -1 && FOnItemClick && !FireEvent([&] { FOnItemClick(this); }))
        return;
    inherited::Click();
}

void FXDrawList::DblClick() {
    if (!FireEvent([&] { inherited::DblClick(); }))
        return;
    if (FItemIndex != -1 && FItemIndex == FItemIndexHover && FOnItemDoubleClick)
        FireEvent([&] { FOnItemDoubleClick(this); });
}

// --- Keyboard ----------------------------------------------------------------------------------------------------

int FXDrawList::StepVisible(int From, int Direction) const {
    const int Count = int(FItemVisible.size());
    for (int I = From + Direction; I >= 0 && I < Count; I += Direction)
        if (FItemVisible[size_t(I)])
            return I;
    return From;
}

int FXDrawList::FirstVisible() const {
    return StepVisible(-1, 1);
}

int FXDrawList::LastVisible() const {
    const int Last = StepVisible(int(FItemVisible.size()), -1);
    return Last == int(FItemVisible.size()) ? -1 : Last;
}

void FXDrawList::MoveTo(int Target, bool Crossing, bool Extend) {
    if (Target == FItemIndex || Target < 0 || Target >= ItemCount())
        return;
    const int Current = FItemIndex;
    if (!Extend || !FMultiSelect || Current == -1) {
        SetItemIndex(Target);
        FireItemSelect();
        return;
    }
    if (Crossing && FKeyboardUpDownSelectRow) {
        const bool Flag = !FItemSelected[size_t(Target)];
        for (int I = std::min(Current, Target); I <= std::max(Current, Target); ++I)
            if (FItemVisible[size_t(I)])
                FItemSelected[size_t(I)] = Flag;
        if (!Flag)
            FItemSelected[size_t(Target)] = true;
    } else if (!FItemSelected[size_t(Target)]) {
        FItemSelected[size_t(Target)] = true;
    } else {
        FItemSelected[size_t(Current)] = false;
    }
    FItemIndex = Target;
    RedrawIfReady();
    ScrollIntoView();
    NotifySelection();
    FireItemSelect();
}

void FXDrawList::HandleKeyDown(bool& CanHandle, WORD Key, TShiftState Shift) {
    inherited::HandleKeyDown(CanHandle, Key, Shift);
    if (!FKeyboardNavigation || ItemCount() == 0)
        return;
    const bool Extend = Shift.Contains(TShiftStateFlag::ssShift);
    switch (Key) {
        case VK_ESCAPE:
            // Only a selection that goes away takes the key; otherwise Escape reaches the form (its Cancel button).
            if (FCanDeselect && (FItemIndex != -1 || SelectedItemCount() > 0)) {
                CanHandle = false;
                ClearSelection();
                FireItemSelect();
            }
            return;
        case 'A':
            if (FMultiSelect && Shift.Contains(TShiftStateFlag::ssCtrl)) {
                CanHandle = false;
                SelectAll();
                FireItemSelect();
            }
            return;
        case VK_SPACE:
            if (Shift.Contains(TShiftStateFlag::ssAlt))
                return;
            CanHandle = false;
            if (FItemIndex == -1) {
                MoveTo(FirstVisible(), false, false);
            } else if (FMultiSelect) {
                FItemSelected[size_t(FItemIndex)] = !FItemSelected[size_t(FItemIndex)];
                RedrawIfReady();
                NotifySelection();
                FireItemSelect();
            } else if (!ItemSelected(FItemIndex)) {
                FItemSelected[size_t(FItemIndex)] = true;
                RedrawIfReady();
                NotifySelection();
                FireItemSelect();
            }
            return;
        case VK_HOME:
        case VK_END:
            CanHandle = false;
            MoveTo(Key == VK_HOME ? FirstVisible() : LastVisible(), true, Extend);
            return;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
            break;
        default:
            return;
    }
    CanHandle = false;
    if (FItemIndex == -1) {
        MoveTo(FirstVisible(), false, false);
        return;
    }
    const bool Vertical = Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT;
    const int Direction = (Key == VK_LEFT || Key == VK_UP || Key == VK_PRIOR) ? -1 : 1;
    const bool Page = Key == VK_PRIOR || Key == VK_NEXT;
    // Lines are rows unless the arrangement made columns: a vertical key then crosses lines.
    const bool Crossing = Page || (Vertical != FSelectLineIsColumn);
    const int PerLine = std::max(1, FSelectLineItemCount);
    const auto CrossLine = [&](int From) {
        int T = From;
        for (int I = 0; I < PerLine; ++I)
            T = StepVisible(T, Direction);
        return T;
    };
    int Target = FItemIndex;
    if (!Crossing) {
        Target = StepVisible(Target, Direction);
    } else if (!Page) {
        Target = PerLine > 1 ? CrossLine(Target) : StepVisible(Target, Direction);
    } else {
        // As many lines as the view shows, measured by the distance of one line to the next.
        const TRect From = GetItemRect(Target);
        const int Next = CrossLine(Target);
        const TRect To = GetItemRect(Next);
        const TRect C = ClientRect();
        const int View = FSelectLineIsColumn ? RectWidth(C) : RectHeight(C);
        int Pitch = FSelectLineIsColumn ? std::abs(To.left - From.left) : std::abs(To.top - From.top);
        if (Pitch <= 0)
            Pitch = std::max(1, FSelectLineIsColumn ? RectWidth(From) : RectHeight(From));
        const int Lines = std::max(1, View / Pitch);
        for (int I = 0; I < Lines; ++I)
            Target = CrossLine(Target);
    }
    MoveTo(Target, Crossing, Extend);
}

void FXDrawList::FocusChanged(bool Entered) {
    inherited::FocusChanged(Entered);
    if (Entered && FItemIndex != -1)
        NotifyAccessibleEvent(EVENT_OBJECT_FOCUS, FItemIndex + 1);
}

// --- Accessibility -----------------------------------------------------------------------------------------------

LONG FXDrawList::AccessibleRole() {
    return ROLE_SYSTEM_LIST;
}

LONG FXDrawList::AccessibleState() {
    LONG State = inherited::AccessibleState();
    if (FMultiSelect)
        State |= STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE;
    return State;
}

int FXDrawList::AccessibleChildCount() {
    return ItemCount();
}

std::wstring FXDrawList::AccessibleChildName(int Id) {
    if (Id < 1 || Id > ItemCount())
        return {};
    return GetItemText(Id - 1);
}

LONG FXDrawList::AccessibleChildRole(int Id) {
    return ROLE_SYSTEM_LISTITEM;
}

LONG FXDrawList::AccessibleChildState(int Id) {
    const int Index = Id - 1;
    if (Index < 0 || Index >= ItemCount())
        return 0;
    if (!ItemVisible(Index))
        return STATE_SYSTEM_INVISIBLE;
    LONG State = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (FMultiSelect)
        State |= STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_EXTSELECTABLE;
    if (ItemSelected(Index))
        State |= STATE_SYSTEM_SELECTED;
    if (Index == FItemIndex && HandleAllocated() && Focused())
        State |= STATE_SYSTEM_FOCUSED;
    if (!GetInBounds(Index))
        State |= STATE_SYSTEM_OFFSCREEN;
    if (!Enabled())
        State |= STATE_SYSTEM_UNAVAILABLE;
    return State;
}

bool FXDrawList::AccessibleChildBounds(int Id, TRect& Bounds) {
    const int Index = Id - 1;
    if (!ItemVisible(Index))
        return false;
    Bounds = GetItemDisplayRect(Index);
    return true;
}

HRESULT FXDrawList::AccessibleSelectChild(int Id, LONG Flags) {
    const int Index = Id - 1;
    if (Index < 0 || Index >= ItemCount())
        return E_INVALIDARG;
    if (Flags & ~(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION))
        return E_INVALIDARG;
    if ((Flags & (SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION)) && !FMultiSelect)
        return E_INVALIDARG;
    if (!ItemVisible(Index) || !Enabled())
        return S_FALSE;

    const int OldIndex = FItemIndex;
    bool Changed = false;
    if (Flags & SELFLAG_TAKESELECTION) {
        for (size_t I = 0; I < FItemSelected.size(); ++I)
            Changed = Changed || FItemSelected[I] != (I == size_t(Index));
        std::fill(FItemSelected.begin(), FItemSelected.end(), false);
        FItemSelected[size_t(Index)] = true;
        FItemIndex = Index;
    } else if (Flags & (SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION)) {
        const bool Select = (Flags & SELFLAG_ADDSELECTION) != 0;
        Changed = FItemSelected[size_t(Index)] != Select;
        FItemSelected[size_t(Index)] = Select;
    }
    if ((Flags & SELFLAG_TAKEFOCUS) && FItemIndex != Index) {
        if (!FMultiSelect) {
            std::fill(FItemSelected.begin(), FItemSelected.end(), false);
            FItemSelected[size_t(Index)] = true;
        }
        FItemIndex = Index;
    }
    Changed = Changed || FItemIndex != OldIndex;
    if (Changed) {
        if (FItemIndex == Index)
            ScrollIntoView();
        RedrawIfReady();
        NotifySelection();
    }
    HRESULT Result = S_OK;
    if (Flags & SELFLAG_TAKEFOCUS) {
        if (CanFocus())
            SetFocus();
        else
            Result = S_FALSE;
    }
    // Last: the handler may free the list.
    if (Changed)
        FireItemSelect();
    return Result;
}

// --- Linear arrangement ------------------------------------------------------------------------------------------

TLinearLine ComputeLinearLine(int Length, int ItemLength, int Spacing, FXContentJustify Justify) {
    TLinearLine Line;
    const int Pitch = ItemLength + Spacing;
    Line.Count = Pitch > 0 ? std::max(1, (Length + Spacing) / Pitch) : 1;
    const int Used = std::max(0, Pitch * Line.Count - Spacing);
    const int Free = Length - Used;
    const int N = Line.Count;
    switch (Justify) {
        case FXContentJustify::Start:
            break;
        case FXContentJustify::Center:
            Line.Offset = Free / 2;
            break;
        case FXContentJustify::SpaceBetween:
            if (N > 1)
                Line.Gap = Free / (N - 1);
            break;
        case FXContentJustify::SpaceAround:
            if (N > 1) {
                Line.Offset = Free / (2 * N - 1);
                Line.Gap = (Free - 2 * Line.Offset) / (N - 1);
            }
            break;
        case FXContentJustify::SpaceEvenly:
            Line.Gap = Free / (N + 1);
            Line.Offset = Line.Gap;
            break;
        case FXContentJustify::Ending:
            Line.Offset = Free;
            break;
        case FXContentJustify::Stretch:
            Line.Stretch = Free / N;
            break;
    }
    return Line;
}

FXCustomLinearDrawList::FXCustomLinearDrawList(TComponent* AOwner) : FXDrawList(AOwner) {
    VertScroll()->SetSmallChange(FItemHeight);
}

void FXCustomLinearDrawList::SetOrientation(FXOrientation Value) {
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetItemWidth(int Value) {
    if (Value <= 0 || Value == FItemWidth)
        return;
    FItemWidth = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetItemHeight(int Value) {
    if (Value <= 0 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    VertScroll()->SetSmallChange(Value);
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetWrap(bool Value) {
    if (Value == FWrap)
        return;
    FWrap = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetSpacingRow(int Value) {
    if (Value == FSpacingRow)
        return;
    FSpacingRow = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetSpacingColumn(int Value) {
    if (Value == FSpacingColumn)
        return;
    FSpacingColumn = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetJustifyContent(FXContentJustify Value) {
    if (Value == FJustifyContent)
        return;
    FJustifyContent = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::SetFullLine(bool Value) {
    if (Value == FFullLine)
        return;
    FFullLine = Value;
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::ItemVisibilityChanged() {
    UpdateRectsAndRedraw();
}

void FXCustomLinearDrawList::UpdateRects() {
    FActualSize = TPoint{FItemWidth, FItemHeight};
    ArrangeItems();
    HorzScroll()->SetSmallChange(FItemWidth + FSpacingRow);
    VertScroll()->SetSmallChange(FItemHeight + FSpacingColumn);
    inherited::UpdateRects();
}

void FXCustomLinearDrawList::ArrangeItems() {
    if (FItemWidth <= 0 || FItemHeight <= 0)
        return;
    const TRect C = ClientRect();
    const bool Rows = FOrientation == FXOrientation::Vertical;
    const int L = Rows ? RectWidth(C) : RectHeight(C);
    int A = Rows ? FItemWidth : FItemHeight;
    int P = Rows ? FSpacingColumn : FSpacingRow;
    if (FFullLine) {
        A = L;
        P = 0;
    }
    const TLinearLine Line = ComputeLinearLine(L, A, P, FJustifyContent);
    FSelectLineItemCount = Line.Count;
    FSelectLineIsColumn = !Rows;
    const int O = Line.Offset, G = Line.Gap, S = Line.Stretch;
    if (Rows)
        FActualSize.x += S;
    else
        FActualSize.y += S;

    TPoint Cursor = Rows ? TPoint{C.left + O, C.top} : TPoint{C.left, C.top + O};
    for (size_t I = 0; I < FItemRects.size(); ++I) {
        if (!FItemVisible[I])
            continue;
        if (Rows) {
            FItemRects[I] = TRect{Cursor.x, Cursor.y, Cursor.x + A + S, Cursor.y + FItemHeight};
            Cursor.x += A + S + P + G;
            if (Cursor.x + A + S > C.right)
                Cursor = TPoint{C.left + O, Cursor.y + FItemHeight + FSpacingRow};
        } else {
            FItemRects[I] = TRect{Cursor.x, Cursor.y, Cursor.x + FItemWidth, Cursor.y + A + S};
            Cursor.y += A + S + P + G;
            if (Cursor.y + A + S > C.bottom)
                Cursor = TPoint{Cursor.x + FItemWidth + FSpacingColumn, C.top + O};
        }
    }
}

void FXCustomLinearDrawList::ScaleChanged(float Scaling) {
    const auto Scale = [Scaling](int Value) { return Round(double(Value) * double(Scaling)); };
    FItemWidth = std::max(1, Scale(FItemWidth));
    FItemHeight = std::max(1, Scale(FItemHeight));
    FSpacingRow = Scale(FSpacingRow);
    FSpacingColumn = Scale(FSpacingColumn);
    inherited::ScaleChanged(Scaling);
}

// --- Strings list ------------------------------------------------------------------------------------------------

const TClassInfo& FXLinearStringsList::StaticClassInfo() {
    using C = FXLinearStringsList;
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     // A lambda, not the member pointer: the program's link-time optimisation otherwise
                                     // emits the getter's invoker twice for this class and refuses the link.
                                     .Property(
                                         L"ItemMargins", [](const C& L) { return L.ItemMargins(); }, &C::SetItemMargins)
                                     .Property(L"Orientation", &C::Orientation, &C::SetOrientation)
                                     .Default(FXOrientation::Vertical)
                                     .Property(L"JustifyContent", &C::JustifyContent, &C::SetJustifyContent)
                                     .Default(FXContentJustify::Start)
                                     .Property(L"ItemWidth", &C::ItemWidth, &C::SetItemWidth)
                                     .Property(L"ItemHeight", &C::ItemHeight, &C::SetItemHeight)
                                     .Default(40)
                                     .Property(L"FullLine", &C::FullLine, &C::SetFullLine)
                                     .Default(true)
                                     .Property(L"Wrap", &C::Wrap, &C::SetWrap)
                                     .Property(L"SpacingRow", &C::SpacingRow, &C::SetSpacingRow)
                                     .Property(L"SpacingColumn", &C::SpacingColumn, &C::SetSpacingColumn));
    return Info;
}

FXLinearStringsList::FXLinearStringsList(TComponent* AOwner)
    : FXCustomLinearDrawList(AOwner),
      FStrings(std::make_unique<TStringList>()),
      FItemMargins(std::make_unique<FXSideValues>(this)) {
    FStrings->SetOnChange([this](TObject*) { StringsChanged(); });
    FItemMargins->SetOnChange([this](TObject*) { RedrawIfReady(); });
    SetFullLine(true);
    SetItemHeight(40);
    SetItemCount(FStrings->Count());
}

FXLinearStringsList::~FXLinearStringsList() {
    Destroying();
    DestroyHandle();
    FStrings->SetOnChange(nullptr);
}

void FXLinearStringsList::SetItems(const TStringList* Value) {
    if (!Value || Value == FStrings.get())
        return;
    FStrings->Assign(Value);  // its change event sets the count
}

void FXLinearStringsList::SetItemMargins(const FXSideValues* Value) {
    if (Value && Value != FItemMargins.get())
        FItemMargins->Assign(Value);
}

void FXLinearStringsList::StringsChanged() {
    const bool SameCount = FStrings->Count() == ItemCount();
    SetItemCount(FStrings->Count());
    // New texts on as many lines as before change no count, but must still show (and be read out).
    if (SameCount) {
        RedrawIfReady();
        NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
    }
}

std::wstring FXLinearStringsList::GetItemText(int Index) {
    return Index >= 0 && Index < FStrings->Count() ? FStrings->Strings(Index) : std::wstring{};
}

void FXLinearStringsList::DrawItem(int Index, TRect ARect, TCanvas& Canvas) {
    inherited::DrawItem(Index, ARect, Canvas);
    Canvas.Font().Assign(&Font());
    Canvas.Font().SetColor(DrawColors().ForeGround());
    Canvas.Brush().SetStyle(TBrushStyle::bsClear);
    DrawTextRect(Canvas, FItemMargins->RectangleInflate(ARect), GetItemText(Index),
                 FXTextFlags{FXTextFlag::VerticalCenter, FXTextFlag::Left}, 0);
}

void FXLinearStringsList::ScaleChanged(float Scaling) {
    // The text's margins follow the screen like the item sizes.
    FItemMargins->ScaleChanged(Scaling);
    inherited::ScaleChanged(Scaling);
}

}  // namespace Orvex::Lists
