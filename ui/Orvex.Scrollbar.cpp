#include "Orvex.Scrollbar.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Orvex.Animation.Component.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Imaging.h"
#include "Platform.Streams.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"

namespace Orvex::Scrollbar {

using Orvex::Animation::Component::FXIntAnim;
using Orvex::Colors::ChangeColorLight;
using Orvex::Graphics::GdiRoundRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::Round;
using Orvex::Types::TRoundRect;
using Orvex::Types::Trunc;
using Platform::Classes::TObject;
using Platform::Controls::TMessage;
using Platform::Controls::TMouseButton;
using Platform::Controls::TShiftState;
using Platform::Controls::TShiftStateFlag;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TCanvas;
using Platform::Streams::TStream;
using Platform::Timers::TTimer;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr LONG RoleScrollBar = 0x03;  // ROLE_SYSTEM_SCROLLBAR
constexpr int FadeFull = 255;

// Fills R with rounded corners of Corner, never larger than the rectangle's shorter side (a slim slider would
// otherwise get arcs wider than itself).
void FillRounded(TCanvas& Canvas, const TRect& R, int Corner, TColor Color, uint8_t Alpha = 255) {
    const int W = RectWidth(R);
    const int H = RectHeight(R);
    if (W <= 0 || H <= 0 || Alpha == 0)
        return;
    const std::unique_ptr<Gdiplus::SolidBrush> Brush = FXAlphaColor::Make(Color, Alpha).MakeSolidBrush();
    GdiRoundRect(Canvas, TRoundRect(R, std::min({Corner, W, H})), Brush.get(), nullptr);
}

// A filled triangle, anti-aliased, without outline.
void FillTriangle(TCanvas& Canvas, const POINT (&P)[3], TColor Color) {
    Platform::Imaging::GdiPlusSession::Ensure();
    Canvas.Changing();
    HDC DC = Canvas.Handle();
    ::GdiFlush();
    {
        Gdiplus::Graphics Graphics(DC);
        Graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        const std::unique_ptr<Gdiplus::SolidBrush> Brush = FXAlphaColor::Make(Color).MakeSolidBrush();
        const Gdiplus::Point Points[] = {
            {int(P[0].x), int(P[0].y)}, {int(P[1].x), int(P[1].y)}, {int(P[2].x), int(P[2].y)}};
        Graphics.FillPolygon(Brush.get(), Points, 3);
        Graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    Canvas.Changed();
}

// Value + Delta without leaving the 64-bit range.
int64_t SaturatingAdd(int64_t Value, int64_t Delta) noexcept {
    constexpr int64_t Lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t Highest = std::numeric_limits<int64_t>::max();
    if (Delta > 0 && Value > Highest - Delta)
        return Highest;
    if (Delta < 0 && Value < Lowest - Delta)
        return Lowest;
    return Value + Delta;
}

// Min + Fraction of the range, rounded to nearest and kept within Min..Max. The range may span the whole 64-bit
// type, so the arithmetic runs in long double (a 64-bit mantissa holds every difference exactly).
int64_t ValueAtFraction(int64_t Min, int64_t Max, long double Fraction) noexcept {
    if (Max <= Min)
        return Min;
    Fraction = std::clamp(Fraction, 0.0L, 1.0L);
    const long double Range = static_cast<long double>(Max) - static_cast<long double>(Min);
    const long double Offset = std::nearbyint(Fraction * Range);
    if (Offset >= Range)
        return Max;
    // Offset < Range <= 2^64 - 1 fits an unsigned 64-bit integer; Min + Offset wraps into the range exactly.
    return int64_t(uint64_t(Min) + uint64_t(Offset));
}

}  // namespace

const TClassInfo& FXScrollbar::StaticClassInfo() {
    using C = FXScrollbar;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"Orientation", &C::Orientation, &C::SetOrientation)
            .Default(FXOrientation::Vertical)
            .Property(L"Value", &C::Value, &C::SetValue)
            .Default(int64_t(0))
            .Property(L"SmallChange", &C::SmallChange, &C::SetSmallChange)
            .Default(1)
            .Property(L"Min", &C::Min, &C::SetMin)
            .Default(int64_t(0))
            .Property(L"Max", &C::Max, &C::SetMax)
            .Default(int64_t(100))
            .Property(L"Animation", &C::Animation, &C::SetAnimation)
            .Default(true)
            .Property(L"CustomScrollbarSize", &C::CustomScrollbarSize, &C::SetCustomScrollbarSize)
            .Default(0)
            .Property(L"PageSize", &C::PageSize, &C::SetPageSize)
            .Default(1)
            .Property(L"EnableButtons", &C::EnableButtons, &C::SetEnableButtons)
            .Default(true)
            .Property(L"AutoMinimise", &C::AutoMinimise, &C::SetAutoMinimise)
            .Default(true)
            .Property(L"PreferLeftSide", &C::PreferLeftSide, &C::SetPreferLeftSide)
            .Default(false)
            .Property(L"TabStop", &C::TabStop, &C::SetTabStop)
            .Default(true)
            .Property(L"OnChange", &C::OnChange, [](C& Bar, TNotifyEvent Value) { Bar.SetOnChange(std::move(Value)); })
            .Property(L"OnChangeValue", &C::OnChangeValue,
                      [](C& Bar, TNotifyEvent Value) { Bar.SetOnChangeValue(std::move(Value)); }));
    return Info;
}

FXScrollbar::FXScrollbar(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FCustomColors(std::make_unique<FXCompleteColorSets>(this)),
      FDrawColors(std::make_unique<FXCompleteColorSet>()) {
    FAutoFocusLine = true;
    FBufferedComponent = true;
    SetTabStop(true);

    FRepeater = std::make_unique<TTimer>(nullptr);
    FRepeater->SetEnabled(false);
    FRepeater->SetInterval(ScrollbarRepeatDelay);
    FRepeater->SetOnTimer([this](TObject*) { RepeatTick(); });

    // The owner is null: the animation is a part of the bar, not a component of its form.
    FAnim = std::make_unique<FXIntAnim>(nullptr);
    FAnim->SetKind(FXAnimationKind::ReverseExpo);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(FadeFull);
    FAnim->SetDuration(1);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetOnStep([this](TObject*, int, int) { AnimationStep(); });
    FAnim->SetOnFinish([this](TObject*) {
        FAnimValue = FMinimised ? 0 : FadeFull;
        RedrawIfReady();
    });

    SetBounds(Left(), Top(), 12, 225);
}

FXScrollbar::~FXScrollbar() {
    // The window's messages, the repeater and the animation reach this class's members: all of them stop while
    // the members still exist.
    Destroying();
    FAnim->Stop();
    FRepeater->SetEnabled(false);
    DestroyHandle();
    FAnim.reset();
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXScrollbar::SetCustomColors(const FXCompleteColorSets* Value) {
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXScrollbar::SetOrientation(FXOrientation Value) {
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    if (!IsReading())
        SetBounds(Left(), Top(), Height(), Width());
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetValue(int64_t AValue) {
    if (AValue == FValue)
        return;
    const int64_t Old = FValue;
    FValue = AValue;
    if (!IsReading()) {
        FValue = std::clamp(FValue, FMin, std::max(FMin, FMax));
        if (FValue != Old) {
            NotifyAccessibleEvent(EVENT_OBJECT_VALUECHANGE);
            NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
        }
        // Also when clamping gave the old value back: the caller asked for a change.
        if (FOnChangeValue && !FireEvent([&] { FOnChangeValue(this); }))
            return;
    }
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetMin(int64_t AValue) {
    if (AValue == FMin)
        return;
    FMin = AValue;
    if (!IsReading()) {
        if (FMax < FMin)
            FMax = FMin;
        if (FValue < FMin)
            SetValue(FMin);
    }
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetMax(int64_t AValue) {
    if (AValue == FMax)
        return;
    FMax = AValue;
    if (!IsReading()) {
        // The mirror of SetMin: a range is never left upside down.
        if (FMin > FMax)
            FMin = FMax;
        if (FValue > FMax)
            SetValue(FMax);
    }
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetSmallChange(int AValue) {
    if (AValue != FSmallChange && AValue > 0)
        FSmallChange = AValue;
}

void FXScrollbar::SetPageSize(int AValue) {
    if (AValue == FPageSize || AValue <= 0)
        return;
    FPageSize = AValue;
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetCustomScrollbarSize(int AValue) {
    if (AValue == FCustomScrollBarHeight)
        return;
    // The slider must fit the bar's length (along its axis); 0 or below switches back to the automatic length.
    const int Length = FOrientation == FXOrientation::Vertical ? Height() : Width();
    if (AValue > 0 && AValue >= Length)
        return;
    FCustomScrollBarHeight = AValue;
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetEnableButtons(bool AValue) {
    if (AValue == FEnableButtons)
        return;
    FEnableButtons = AValue;
    if (!AValue) {
        Contains1 = Contains2 = false;
        FPressedButton = 0;
        FRepeater->SetEnabled(false);
    }
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetAutoMinimise(bool AValue) {
    if (AValue == FAutoMinimise)
        return;
    FAutoMinimise = AValue;
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetMinimised(bool AValue) {
    if (AValue == FMinimised)
        return;
    FMinimised = AValue;
    const int Target = AValue ? 0 : FadeFull;
    if (!ThemeManager().Designing()) {
        FAnim->Stop();
        if (FAnimation && CanUpdate() && !IsDestroying() && FAnimValue != Target) {
            // The fade continues from where it is: a bar that is left halfway through its expansion shrinks
            // back in the time the way back takes.
            const int Distance = std::abs(Target - FAnimValue);
            FAnim->SetDuration(float(Distance) / FadeFull);
            if (AValue) {
                FAnim->SetStartValue(0);
                FAnim->SetEndValue(FAnimValue);
                FAnim->SetInverse(true);
            } else {
                FAnim->SetStartValue(FAnimValue);
                FAnim->SetEndValue(FadeFull);
                FAnim->SetInverse(false);
            }
            FAnim->Start();
        } else {
            FAnimValue = Target;
        }
    } else {
        FAnimValue = Target;
    }
    UpdateRectsAndRedraw();
}

void FXScrollbar::SetPreferLeftSide(bool AValue) {
    if (AValue == FPreferLeftSide)
        return;
    FPreferLeftSide = AValue;
    RedrawIfReady();
}

double FXScrollbar::GetPercentageCustom(int64_t AValue) const noexcept {
    // In long double: a range from the lowest to the highest 64-bit value overflows int64_t.
    long double A = static_cast<long double>(AValue) - static_cast<long double>(FMin);
    long double B = static_cast<long double>(FMax) - static_cast<long double>(FMin);
    if (A < 0) {
        B -= A;
        A = 0;
    }
    if (B == 0)
        return 0;
    return double(A / B);
}

double FXScrollbar::GetPercentage() const noexcept {
    return GetPercentageCustom(FValue);
}

TColor FXScrollbar::Background() const {
    return FDrawColors->BackGround();
}

int FXScrollbar::TrackFade() const noexcept {
    return FAnimValue;
}

bool FXScrollbar::Animating() const {
    return FAnim && FAnim->Running();
}

bool FXScrollbar::Repeating() const {
    return FRepeater->Enabled();
}

void FXScrollbar::AnimationStep() {
    if (IsDestroyingOrNoParent())
        return;
    FAnimValue = std::clamp(FAnim->CurrentValue(), 0, FadeFull);
    RedrawIfReady();
}

// --- Streaming -------------------------------------------------------------------------------------------------

void FXScrollbar::DefineProperties(Platform::ComponentStreams::TFiler& Filer) {
    // A bar that minimises by itself takes its state from the mouse: storing it would only be undone.
    Filer.DefineBinaryProperty(
        L"Minimised",
        [this](TStream& S) {
            uint8_t Byte = 1;
            S.ReadBuffer(&Byte, 1);
            SetMinimised(Byte != 0);
        },
        [this](TStream& S) {
            const uint8_t Byte = FMinimised ? 1 : 0;
            S.WriteBuffer(&Byte, 1);
        },
        !FAutoMinimise);
}

void FXScrollbar::Loaded() {
    inherited::Loaded();
    if (FMax < FMin)
        FMax = FMin;
    FValue = std::clamp(FValue, FMin, FMax);
    UpdateRectsAndRedraw();
}

// --- Colours and layout ----------------------------------------------------------------------------------------

void FXScrollbar::UpdateColors() {
    const bool Dark = ThemeManager().DarkTheme();
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, Dark);
    } else {
        FDrawColors->SetForeGround(ChangeColorLight(FDrawColors->BackGroundInterior(), Dark ? 75 : -75));
    }
    if (!Enabled()) {
        FDrawColors->SetAccent(ChangeColorLight(FDrawColors->Accent(), 20));
        FDrawColors->SetBackGround(ChangeColorLight(FDrawColors->BackGround(), 20));
    }
}

FXScrollbar::TTrack FXScrollbar::Track() const noexcept {
    const bool Vertical = FOrientation == FXOrientation::Vertical;
    const int Thickness = Vertical ? RectWidth(DrawRect) : RectHeight(DrawRect);
    const int Length = Vertical ? RectHeight(DrawRect) : RectWidth(DrawRect);
    const int Buttons = FEnableButtons ? 2 * Thickness : 0;
    TTrack T;
    // The slider keeps twice the spacing clear of both ends of the track (or of the buttons).
    T.Start = (Vertical ? DrawRect.top : DrawRect.left) + 2 * FSliderSpacing + Buttons / 2;
    T.Length = std::max(0, Length - 4 * FSliderSpacing - Buttons);
    return T;
}

void FXScrollbar::UpdateRects() {
    const bool Vertical = FOrientation == FXOrientation::Vertical;
    DrawRect = ClientRect();
    const int Thickness = Vertical ? RectWidth(DrawRect) : RectHeight(DrawRect);
    if (Vertical) {
        Button1 = TRect{DrawRect.left, DrawRect.top, DrawRect.right, DrawRect.top + Thickness};
        Button2 = TRect{DrawRect.left, DrawRect.bottom - Thickness, DrawRect.right, DrawRect.bottom};
    } else {
        Button1 = TRect{DrawRect.left, DrawRect.top, DrawRect.left + Thickness, DrawRect.bottom};
        Button2 = TRect{DrawRect.right - Thickness, DrawRect.top, DrawRect.right, DrawRect.bottom};
    }

    const TTrack T = Track();
    int Len;
    if (FCustomScrollBarHeight > 0)
        Len = FCustomScrollBarHeight;
    else if (FPageSize < 2)
        Len = 40;
    else
        Len = std::max(20, Trunc(GetPercentageCustom(FPageSize) * T.Length));
    // A short bar cannot hold more slider than track.
    Len = std::max(0, std::min(Len, T.Length));
    FScrollBarHeight = Len;
    const int Offset = T.Start + Trunc(GetPercentage() * (T.Length - Len));

    SliderRect = DrawRect;
    InflateRect(&SliderRect, -FSliderSpacing, -FSliderSpacing);
    if (Vertical) {
        SliderRect.top = Offset;
        SliderRect.bottom = Offset + Len;
    } else {
        SliderRect.left = Offset;
        SliderRect.right = Offset + Len;
    }

    FRoundness = Thickness / 2;
    FSliderSize = std::max(1, (Vertical ? RectWidth(SliderRect) : RectHeight(SliderRect)) / 2);
}

void FXScrollbar::HandleCreated() {
    inherited::HandleCreated();
}

void FXScrollbar::ScaleChanged(float Scaling) {
    // Sizes are given at 96 DPI: the fixed slider length and the track's inset follow the screen.
    SetCustomScrollbarSize(Round(FCustomScrollBarHeight * double(Scaling)));
    FSliderSpacing = std::max(1, Round(FSliderSpacing * double(Scaling)));
    inherited::ScaleChanged(Scaling);
}

// --- Painting --------------------------------------------------------------------------------------------------

void FXScrollbar::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);
    TCanvas& Canvas = Buffer();
    const bool Vertical = FOrientation == FXOrientation::Vertical;

    // The track fades in and out over whatever lies behind the bar: on the bar's own background this is the
    // blend from the background to the interior colour; a slim bar leaves no ghost of its track on a parent of
    // another colour.
    FillRounded(Canvas, DrawRect, 2 * FRoundness, FDrawColors->BackGroundInterior(), uint8_t(FAnimValue));

    TRect Slider = SliderRect;
    if (FMinimised) {
        if (Vertical) {
            if (FPreferLeftSide)
                Slider.right = Slider.left + FSliderSize;
            else
                Slider.left = Slider.right - FSliderSize;
        } else {
            if (FPreferLeftSide)
                Slider.bottom = Slider.top + FSliderSize;
            else
                Slider.top = Slider.bottom - FSliderSize;
        }
    }
    FillRounded(Canvas, Slider, FRoundness, FDrawColors->ForeGround());

    if (FEnableButtons && !FMinimised) {
        const int Sp = FSliderSpacing;
        const int Normal = Round(Sp / 2.0);
        const auto Inset = [&](int Button, bool Over) {
            return FPressedButton == Button && Over && FInteraction == FXControlState::Press ? Sp : Normal;
        };
        TRect R1 = Button1;
        TRect R2 = Button2;
        if (Vertical) {
            R1.top += Sp;
            R2.bottom -= Sp;
        } else {
            R1.left += Sp;
            R2.right -= Sp;
        }
        const int I1 = Inset(1, Contains1), I2 = Inset(2, Contains2);
        InflateRect(&R1, -I1, -I1);
        InflateRect(&R2, -I2, -I2);
        const TColor Fore = FDrawColors->ForeGround();
        if (RectWidth(R1) > 0 && RectHeight(R1) > 0) {
            if (Vertical) {
                const POINT P[3] = {{(R1.left + R1.right) / 2, R1.top}, {R1.right, R1.bottom}, {R1.left, R1.bottom}};
                FillTriangle(Canvas, P, Fore);
            } else {
                const POINT P[3] = {{R1.left, (R1.top + R1.bottom) / 2}, {R1.right, R1.top}, {R1.right, R1.bottom}};
                FillTriangle(Canvas, P, Fore);
            }
        }
        if (RectWidth(R2) > 0 && RectHeight(R2) > 0) {
            if (Vertical) {
                const POINT P[3] = {{R2.left, R2.top}, {R2.right, R2.top}, {(R2.left + R2.right) / 2, R2.bottom}};
                FillTriangle(Canvas, P, Fore);
            } else {
                const POINT P[3] = {{R2.left, R2.top}, {R2.right, (R2.top + R2.bottom) / 2}, {R2.left, R2.bottom}};
                FillTriangle(Canvas, P, Fore);
            }
        }
    }

    inherited::PaintBuffer();
}

// --- Interaction -----------------------------------------------------------------------------------------------

bool FXScrollbar::WantsExpanded() const {
    // Expanded while the mouse is on the bar, while it drags the slider, and while the focus that arrived by
    // keyboard rests on it (a slim line would hide what the keys do).
    return FInteraction != FXControlState::None || FPressInitiated || (FHasEnteredTab && Focused());
}

void FXScrollbar::UpdateMinimised() {
    if (FAutoMinimise)
        SetMinimised(!WantsExpanded());
}

void FXScrollbar::InteractionStateChanged(FXControlState AState) {
    if (FAutoMinimise)
        UpdateMinimised();
    else
        UpdateRects();
    inherited::InteractionStateChanged(AState);
}

void FXScrollbar::FocusChanged(bool Entered) {
    inherited::FocusChanged(Entered);
    if (!Entered)
        FRepeater->SetEnabled(false);
    UpdateMinimised();
}

void FXScrollbar::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    if (!Enabled())
        EndPress();
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

void FXScrollbar::WndProc(TMessage& Message) {
    const bool LostCapture =
        Message.Msg == WM_CAPTURECHANGED && HandleAllocated() && reinterpret_cast<HWND>(Message.LParam) != Handle();
    inherited::WndProc(Message);
    if (LostCapture && (FPressInitiated || FRepeater->Enabled()))
        EndPress();
}

void FXScrollbar::EndPress() {
    const bool WasDragging = FPressInitiated;
    FPressInitiated = false;
    FPressedButton = 0;
    FGrabOffset = -1;
    FRepeater->SetEnabled(false);
    if (WasDragging)
        UpdateMinimised();
    RedrawIfReady();
}

bool FXScrollbar::UserChange(int64_t NewValue) {
    if (!FireEvent([&] { SetValue(NewValue); }))
        return false;
    if (FOnChange)
        return FireEvent([&] { FOnChange(this); });
    return true;
}

bool FXScrollbar::UserStep(int64_t Delta) {
    return UserChange(SaturatingAdd(FValue, Delta));
}

void FXScrollbar::UpdateButtonState(int X, int Y) {
    const POINT P{X, Y};
    const bool Use = FEnableButtons && !FPressInitiated;
    const bool New1 = Use && PtInRect(&Button1, P);
    const bool New2 = Use && PtInRect(&Button2, P);
    if (New1 == Contains1 && New2 == Contains2)
        return;
    Contains1 = New1;
    Contains2 = New2;
    if (FPressedButton != 0)
        RedrawIfReady();
}

void FXScrollbar::DragTo(int X, int Y) {
    const bool Vertical = FOrientation == FXOrientation::Vertical;
    const TTrack T = Track();
    const int Travel = T.Length - FScrollBarHeight;
    const int Grab = FGrabOffset >= 0 ? FGrabOffset : FScrollBarHeight / 2;
    const int Pos = (Vertical ? Y : X) - Grab - T.Start;
    const long double Fraction = Travel > 0 ? static_cast<long double>(Pos) / Travel : 0.0L;
    UserChange(ValueAtFraction(FMin, FMax, Fraction));
}

void FXScrollbar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !Enabled())
        return;
    UpdateButtonState(X, Y);
    if (FEnableButtons && (Contains1 || Contains2)) {
        FPressedButton = Contains1 ? 1 : 2;
        FRepeater->SetEnabled(false);
        FRepeater->SetInterval(ScrollbarRepeatDelay);
        FRepeater->SetEnabled(true);
        RedrawIfReady();
        UserStep(FPressedButton == 1 ? -int64_t(FSmallChange) : int64_t(FSmallChange));
        return;
    }
    // A press on the slider keeps the point it was taken by; a press beside it brings its centre there.
    const bool Vertical = FOrientation == FXOrientation::Vertical;
    const int Along = Vertical ? Y : X;
    const int SliderStart = Vertical ? SliderRect.top : SliderRect.left;
    const int SliderEnd = Vertical ? SliderRect.bottom : SliderRect.right;
    FGrabOffset = Along >= SliderStart && Along < SliderEnd ? Along - SliderStart : -1;
    FPressInitiated = true;
    Contains1 = Contains2 = false;
    if (FGrabOffset < 0)
        DragTo(X, Y);
}

void FXScrollbar::MouseMove(TShiftState Shift, int X, int Y) {
    inherited::MouseMove(Shift, X, Y);
    UpdateButtonState(X, Y);
    if (FPressInitiated)
        DragTo(X, Y);
}

void FXScrollbar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft)
        return;
    const bool WasDragging = FPressInitiated;
    FPressInitiated = false;
    FPressedButton = 0;
    FGrabOffset = -1;
    FRepeater->SetEnabled(false);
    UpdateButtonState(X, Y);
    // A drag that ended away from the bar lets it shrink now (leaving it meanwhile did not).
    if (WasDragging)
        UpdateMinimised();
    if (FEnableButtons)
        RedrawIfReady();
}

void FXScrollbar::RepeatTick() {
    FRepeater->SetInterval(ScrollbarRepeatInterval);
    if (FPressedButton == 1 && Contains1)
        UserStep(-int64_t(FSmallChange));
    else if (FPressedButton == 2 && Contains2)
        UserStep(FSmallChange);
}

void FXScrollbar::HandleKeyDown(bool& CanHandle, WORD Key, TShiftState Shift) {
    inherited::HandleKeyDown(CanHandle, Key, Shift);
    // The arrows scroll the bar instead of moving the focus; Tab still leaves it.
    if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN)
        CanHandle = false;
}

void FXScrollbar::KeyDown(WORD& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (!Enabled())
        return;
    const int64_t Page = std::max<int64_t>(FPageSize, FSmallChange);
    switch (Key) {
        case VK_UP:
        case VK_LEFT:
            UserStep(-int64_t(FSmallChange));
            break;
        case VK_DOWN:
        case VK_RIGHT:
            UserStep(FSmallChange);
            break;
        case VK_PRIOR:
            UserStep(-Page);
            break;
        case VK_NEXT:
            UserStep(Page);
            break;
        case VK_HOME:
            UserChange(FMin);
            break;
        case VK_END:
            UserChange(FMax);
            break;
        default:
            break;
    }
}

void FXScrollbar::KeyPress(wchar_t& Key) {
    inherited::KeyPress(Key);
    if (!Enabled())
        return;
    if (Key == L'-')
        UserStep(-int64_t(FSmallChange));
    else if (Key == L'+')
        UserStep(FSmallChange);
}

// --- Accessibility ---------------------------------------------------------------------------------------------

std::wstring FXScrollbar::AccessibleValue() {
    return std::to_wstring(Round(GetPercentage() * 100)) + L"%";
}

std::wstring FXScrollbar::AccessibleName() {
    std::wstring Name = Hint();
    if (Name.empty())
        Name = FOrientation == FXOrientation::Vertical ? L"Vertical scroll bar" : L"Horizontal scroll bar";
    return Name + L" " + std::to_wstring(Round(GetPercentage() * 100)) + L"%";
}

LONG FXScrollbar::AccessibleRole() {
    return RoleScrollBar;
}

LONG FXScrollbar::AccessibleState() {
    return inherited::AccessibleState();
}

}  // namespace Orvex::Scrollbar
