/*
 * Implements a themed button that can act as a push button, toggle, link or drop-down, with an
 * optional icon and a second text and icon for a timed state. Setters store a value and trigger
 * only the work it affects: UpdateColors derives the palette, UpdateRects the layout, and
 * PaintBuffer draws from both. Interaction changes start an animation that blends the palette of
 * the former state into the new one. Keyboard, dialog keys, auto-repeat and screen readers all end
 * in Click. Handlers there run through FireEvent; when it returns false the button may be gone, so
 * its members must not be touched again.
 */
#include "Orvex.Button.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "Orvex.Animation.Component.h"
#include "Orvex.Graphics.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Form.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"
#include "Tav.Windows.h"

namespace Orvex::Button {

using Orvex::Animation::Component::FXIntAnim;
using Orvex::Colors::ChangeColorLight;
using Orvex::Colors::ColorBlend;
using Orvex::Colors::ColorToGrayscale;
using Orvex::Graphics::DrawTextRect;
using Orvex::Graphics::GdiRoundRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::FXTextFlag;
using Orvex::Types::Round;
using Orvex::Types::TRoundRect;
using Orvex::Types::Trunc;
using Platform::Controls::TMessage;
using Platform::Controls::TMouseButton;
using Platform::Controls::TShiftState;
using Platform::Controls::TShiftStateFlag;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TPoint;
using Platform::Timers::TTimer;
using Platform::TypInfo::EPropertyConvertError;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// The system's roles and states for what a screen reader is told.
constexpr LONG RolePushButton = 0x2B;       // ROLE_SYSTEM_PUSHBUTTON
constexpr LONG RoleButtonDropDown = 0x38;   // ROLE_SYSTEM_BUTTONDROPDOWN
constexpr LONG RoleLink = 0x1E;             // ROLE_SYSTEM_LINK
constexpr LONG StateHasPopup = 0x40000000;  // STATE_SYSTEM_HASPOPUP

// How a kind looks: toggles and the drop-down button look accented while checked.
enum class TLook { Normal, Accent, Link, Flat };

// The checked flag matters only for the two toggles and the drop-down. Unchecked, a flat toggle
// returns to Flat and the other two to Normal; an unknown kind looks Normal.
TLook LookOf(FXButtonKind Kind, bool Checked) {
    switch (Kind) {
        case FXButtonKind::Accent:
            return TLook::Accent;
        case FXButtonKind::Toggle:
        case FXButtonKind::Dropdown:
            return Checked ? TLook::Accent : TLook::Normal;
        case FXButtonKind::FlatToggle:
            return Checked ? TLook::Accent : TLook::Flat;
        case FXButtonKind::Link:
            return TLook::Link;
        case FXButtonKind::Flat:
            return TLook::Flat;
        case FXButtonKind::Normal:
        default:
            return TLook::Normal;
    }
}

// Keeps the text aligned the same way as Place positions the icon for the same layout value.
FXTextFlag HorizontalFlag(TLayout Layout) {
    switch (Layout) {
        case TLayout::Beginning:
            return FXTextFlag::Left;
        case TLayout::Ending:
            return FXTextFlag::Right;
        default:
            return FXTextFlag::Center;
    }
}

FXTextFlag VerticalFlag(TLayout Layout) {
    switch (Layout) {
        case TLayout::Beginning:
            return FXTextFlag::Top;
        case TLayout::Ending:
            return FXTextFlag::Bottom;
        default:
            return FXTextFlag::VerticalCenter;
    }
}

// Where a block of Size starts inside Extent (from Start) for a layout.
int Place(TLayout Layout, int Start, int Extent, int Size, bool HalfRounded) {
    switch (Layout) {
        case TLayout::Beginning:
            return Start;
        case TLayout::Ending:
            return Start + Extent - Size;
        default:
            // With start 10, extent 100 and size 31, the integer form gives 10 + 34 = 44, while
            // the other hands 34.5 to Round. A block larger than its extent gets a negative offset
            // and sticks out on both sides.
            return HalfRounded ? Start + Round((Extent - Size) / 2.0) : Start + (Extent - Size) / 2;
    }
}

// Looks at the three modifier keys only; other flags in the shift state, such as pressed mouse
// buttons, do not count.
bool NoModifiers(TShiftState Shift) {
    return !Shift.Contains(TShiftStateFlag::ssShift) && !Shift.Contains(TShiftStateFlag::ssAlt) &&
           !Shift.Contains(TShiftStateFlag::ssCtrl);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXCustomButton::StaticClassInfo() {
    using C = FXCustomButton;
    // Built at the first call and shared by all instances afterwards.
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
                                     .Property(L"CustomButtonColors", &C::CustomButtonColors, &C::SetCustomButtonColors)
                                     .Property(L"Text", &C::Text, &C::SetText)
                                     .Property(L"WordWrap", &C::WordWrap, &C::SetWordWrap)
                                     .Default(true)
                                     .Property(L"Roundness", &C::Roundness, &C::SetRoundness)
                                     .Default(12)
                                     .Property(L"Animation", &C::Animation, &C::SetAnimation)
                                     .Default(true)
                                     .Property(L"Detail", &C::Detail, &C::SetDetail)
                                     .Default(FXDetailType::None)
                                     .Property(L"LeftAccentPill", &C::LeftAccentPill, &C::SetLeftAccentPill)
                                     .Default(false)
                                     .Property(L"LineWidth", &C::LineWidth, &C::SetLineWidth));
    return Info;
}

const TClassInfo& FXButton::StaticClassInfo() {
    using C = FXButton;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"Checked", &C::Checked, &C::SetChecked)
            .Default(false)
            .Property(L"ShowText", &C::ShowText, &C::SetShowText)
            .Default(true)
            .Property(L"Image", &C::Image, &C::SetImage)
            .Property(L"ImageScale", &C::ImageScale, &C::SetImageScale)
            .Property(L"ImageLayout", &C::ImageLayout, &C::SetImageLayout)
            .Default(FXDrawLayout::Left)
            .Property(L"LayoutHorizontal", &C::LayoutHorizontal, &C::SetLayoutHorizontal)
            .Default(TLayout::Center)
            .Property(L"LayoutVertical", &C::LayoutVertical, &C::SetLayoutVertical)
            .Default(TLayout::Center)
            .Property(L"ButtonKind", &C::ButtonKind, &C::SetButtonKind)
            .Default(FXButtonKind::Normal)
            .Property(L"AutomaticCursorPointer", &C::AutomaticCursorPointer, &C::SetAutomaticCursorPointer)
            .Default(true)
            .Property(L"HyperLinkURL", &C::HyperLinkURL, &C::SetHyperLinkURL)
            .Default(std::wstring())
            .Property(
                L"DropDown", [](C& Button) { return static_cast<TComponent*>(Button.DropDown()); },
                [](C& Button, TComponent* Value) {
                    // The property passes plain components, so the type is checked here. Null is
                    // allowed and clears the menu; a component of another class raises the
                    // conversion error before the button is changed.
                    auto* Menu = dynamic_cast<FXPopupMenu*>(Value);
                    if (Value && !Menu)
                        throw EPropertyConvertError(L"The component is not a popup menu");
                    Button.SetDropDown(Menu);
                })
            .Property(L"Margin", &C::Margin, &C::SetMargin)
            .Default(0)
            .Property(L"RepeatWhenPressed", &C::RepeatWhenPressed, &C::SetRepeatWhenPressed)
            .Default(false)
            .Property(L"AutomaticCheck", &C::AutomaticCheck, &C::SetAutomaticCheck)
            .Default(true)
            .Property(L"StateText", &C::StateText, &C::SetStateText)
            .Default(std::wstring())
            .Property(L"StateImage", &C::StateImage, &C::SetStateImage)
            .Property(L"StateEnabled", &C::StateEnabled, &C::SetStateEnabled)
            .Default(false)
            .Property(L"StateDuration", &C::StateDuration, &C::SetStateDuration)
            .Default(1000)
            .Property(L"AutoStateToggle", &C::AutoStateToggle, &C::SetAutoStateToggle)
            .Default(false)
            .Property(L"Default", &C::Default, &C::SetDefault)
            .Default(false)
            .Property(L"Cancel", &C::Cancel, &C::SetCancel)
            .Default(false)
            .Property(L"ModalResult", &C::ModalResult, &C::SetModalResult)
            .Default(0));
    return Info;
}

FXCustomButton::FXCustomButton(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FCustomColors(std::make_unique<FXCompleteColorSets>(this)),
      FCustomButtonColors(std::make_unique<FXColorStateSets>(this)),
      FDrawColors(std::make_unique<FXCompleteColorSet>()),
      FButtonColors(std::make_unique<FXColorStateSet>()),
      FImage(std::make_unique<FXIconSelect>(this)),
      FStateImage(std::make_unique<FXIconSelect>(this)) {
    FAutoFocusLine = true;
    FBufferedComponent = true;
    SetTabStop(true);

    // The owner is null: the animation is a part of the button, not a component of its form.
    FAnim = std::make_unique<FXIntAnim>(nullptr);
    FAnim->SetDuration(0.15f);
    // The range matches the 0 to 255 scale of FAnimPos, which AnimationStep works out itself from
    // the step numbers.
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    FAnim->SetOnStep([this](TObject*, int Step, int TotalSteps) { AnimationStep(Step, TotalSteps); });

    // Both timers start disabled: this one is switched on by SetStateEnabled, the repeat timer by
    // MouseDown. Their callbacks hold a plain pointer to the button, so the destructor has to stop
    // them.
    FAutoStopState = std::make_unique<TTimer>(nullptr);
    FAutoStopState->SetEnabled(false);
    FAutoStopState->SetInterval(1000);
    FAutoStopState->SetOnTimer([this](TObject*) { StateTimerTick(); });
    FAutoRepeat = std::make_unique<TTimer>(nullptr);
    FAutoRepeat->SetEnabled(false);
    FAutoRepeat->SetOnTimer([this](TObject*) { RepeatTimerTick(); });

    // An icon that is switched on or off changes the layout as well as the picture, hence new
    // rectangles and not just a redraw.
    FImage->SetOnChange([this](TObject*) { UpdateRectsAndRedraw(); });
    FStateImage->SetOnChange([this](TObject*) { UpdateRectsAndRedraw(); });

    FText = L"Button";
    // The text is set in both places directly, because SetText would also lay out, redraw and
    // notify screen readers in the middle of construction.
    inherited::SetText(FText);
    SetBounds(Left(), Top(), 140, 35);
}

FXCustomButton::~FXCustomButton() {
    // The window's messages, the timers and the animation reach this class's members: all of them stop while the
    // members still exist.
    Destroying();
    FAnim->Stop();
    FAutoStopState->SetEnabled(false);
    FAutoRepeat->SetEnabled(false);
    // Comes after the timers and the animation are stopped and before the members go, since the
    // window's last messages still reach this object.
    DestroyHandle();
    FAnim.reset();
    // The menu is not owned and may outlive the button, so it must drop its reference to it.
    if (FDropDown)
        FDropDown->RemoveFreeNotification(this);
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXCustomButton::SetCustomColors(const FXCompleteColorSets* Value) {
    // The contents are copied into the button's own set, and the caller's object is not kept. Null
    // and the own set are ignored.
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXCustomButton::SetCustomButtonColors(const FXColorStateSets* Value) {
    if (Value && Value != FCustomButtonColors.get())
        FCustomButtonColors->Assign(Value);
}

void FXCustomButton::SetText(const std::wstring& Value) {
    if (Value == FText)
        return;
    FText = Value;
    inherited::SetText(Value);
    UpdateRectsAndRedraw();
    // The caption is what AccessibleName reports, so a screen reader has to hear of the change.
    // Setting the same text again returns above and sends nothing.
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXCustomButton::SetWordWrap(bool Value) {
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetRoundness(int Value) {
    if (Value == FRoundNess)
        return;
    FRoundNess = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetDetail(FXDetailType Value) {
    if (Value == FDetail)
        return;
    FDetail = Value;
    // A redraw is enough, as UpdateRects does not read the detail; the same goes for the accent
    // pill below.
    RedrawIfReady();
}

void FXCustomButton::SetLeftAccentPill(bool Value) {
    if (Value == FLeftAccentPill)
        return;
    FLeftAccentPill = Value;
    RedrawIfReady();
}

void FXCustomButton::SetLineWidth(double Value) {
    if (Value == FLineWidth)
        return;
    FLineWidth = Value;
    // The line width is part of the inset UpdateRects computes, so changing it moves the text and
    // the icon.
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetChecked(bool Value) {
    if (Value == FChecked)
        return;
    FChecked = Value;
    if (CanUpdate()) {
        // The checked flag selects the look, so the colours must be derived again before the
        // redraw. The check event is not fired here but in Click, so a change made by code stays
        // silent.
        UpdateColors();
        Redraw();
    }
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

void FXCustomButton::SetShowText(bool Value) {
    if (Value == FShowText)
        return;
    FShowText = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetImage(const FXIconSelect* Value) {
    if (!Value || Value == FImage.get())
        return;
    FImage->Assign(Value);  // its change event lays out and redraws
}

void FXCustomButton::SetImageScale(double Value) {
    if (Value == FImageScale)
        return;
    FImageScale = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetImageLayout(FXDrawLayout Value) {
    if (Value == FImageLayout)
        return;
    FImageLayout = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetLayoutHorizontal(TLayout Value) {
    if (Value == FHorizLayout)
        return;
    FHorizLayout = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetLayoutVertical(TLayout Value) {
    if (Value == FVertLayout)
        return;
    FVertLayout = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetButtonKind(FXButtonKind Value) {
    if (Value == FButtonKind)
        return;
    FButtonKind = Value;
    // The kind affects the colours, through its look, and the layout, through the room for the
    // drop-down indicator.
    UpdateAllAndRedraw();
}

void FXCustomButton::SetDropDown(FXPopupMenu* Value) {
    if (Value == FDropDown)
        return;
    // The menu may be destroyed before the button. Registering for its removal lets Notification
    // clear the pointer, and the former menu must be unregistered first.
    if (FDropDown)
        FDropDown->RemoveFreeNotification(this);
    FDropDown = Value;
    if (FDropDown)
        FDropDown->FreeNotification(this);
}

void FXCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // From here on the pointer would dangle; once it is cleared, Click no longer opens a menu.
    if (Operation == TOperation::opRemove && FDropDown && AComponent == static_cast<TComponent*>(FDropDown))
        FDropDown = nullptr;
}

void FXCustomButton::SetMargin(int Value) {
    if (Value == FMargin)
        return;
    FMargin = Value;
    UpdateRectsAndRedraw();
}

void FXCustomButton::SetStateText(const std::wstring& Value) {
    if (Value == FStateText)
        return;
    FStateText = Value;
    UpdateRectsAndRedraw();
    // While the state is off the state text is not the button's name, so its change is not
    // announced.
    if (FStateEnabled)
        NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXCustomButton::SetStateImage(const FXIconSelect* Value) {
    if (!Value || Value == FStateImage.get())
        return;
    FStateImage->Assign(Value);
}

void FXCustomButton::SetStateEnabled(bool Value) {
    if (Value == FStateEnabled) {
        if (Value) {
            // Turning an active state on again gives it its full time.
            FAutoStopState->SetEnabled(false);
            // Switching the timer off and on starts its interval afresh. A duration of 0 leaves it
            // off, and the state then lasts until it is turned off.
            FAutoStopState->SetEnabled(FStateDuration != 0);
        }
        return;
    }
    FStateEnabled = Value;
    FAutoStopState->SetEnabled(false);
    if (Value && FStateDuration != 0)
        FAutoStopState->SetEnabled(true);
    UpdateRectsAndRedraw();
    // Announced only when the two texts differ, since otherwise the name stays the same through
    // the switch.
    if (FStateText != FText)
        NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXCustomButton::SetStateDuration(int Value) {
    if (Value == FStateDuration)
        return;
    FStateDuration = Value;
    // The property keeps the value as given; only the timer's interval is held at 0 or above.
    FAutoStopState->SetInterval(uint32_t(std::max(Value, 0)));
}

void FXCustomButton::SetDefault(bool Value) {
    if (Value == FDefault)
        return;
    FDefault = Value;
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

void FXCustomButton::StateTimerTick() {
    // The state ends before the event fires, so the handler finds the button back in its ordinary
    // state. Nothing follows the event, because the handler may free the button.
    SetStateEnabled(false);
    FAutoStopState->SetEnabled(false);
    if (FOnStateTimeEnded)
        FireEvent([&] { FOnStateTimeEnded(this); });
}

int FXCustomButton::GetCheckedTag() {
    // Returns the tag of the first checked button in the parent's control order, which may be this
    // one. Without a parent or a checked button it returns the button's own tag. Tags are cut to
    // their low 32 bits: 0x100000005 comes back as 5.
    if (Platform::Controls::TWinControl* AParent = Parent())
        for (int I = 0; I < AParent->ControlCount(); ++I)
            if (auto* Sibling = dynamic_cast<FXCustomButton*>(AParent->Controls(I)); Sibling && Sibling->Checked())
                return int(uint32_t(uint64_t(Sibling->Tag())));
    return int(uint32_t(uint64_t(Tag())));
}

TColor FXCustomButton::Background() const {
    return FDrawColors->BackGround();
}

bool FXCustomButton::Animating() const {
    // The pointer is tested because the destructor drops the animation while the object still
    // exists.
    return FAnim && FAnim->Running();
}

int FXCustomButton::Scaled(int Pixels) const {
    // Turns a size for scale 1 into the current one: 30 at a scale of 1.5 gives 45. Do not pass
    // the margin or line width through it, as ScaleChanged has already scaled those.
    return Round(Pixels * FScale);
}

// --- Colours and layout ----------------------------------------------------------------------------------------

void FXCustomButton::UpdateColors() {
    const bool Dark = ThemeManager().DarkTheme();
    const FXCompleteColorSet& System = ThemeManager().SystemColor;
    // The theme's colours come first and an enabled custom set then replaces them. All the shades
    // below start from the outcome.
    FDrawColors->SetAccent(System.Accent());
    FDrawColors->SetBackGround(System.BackGround());
    FDrawColors->SetForeGround(System.ForeGround());
    FDrawColors->SetBackGroundInterior(System.BackGroundInterior());
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, Dark);

    // An enabled custom set replaces the whole derivation below, which also means that the cursor
    // and the border width stay as they are.
    if (FCustomButtonColors->Enabled()) {
        FButtonColors->LoadFrom(*FCustomButtonColors, Dark);
    } else {
        const TLook Look = LookOf(FButtonKind, FChecked);
        // The signs flip with the theme, so one set of formulas moves the shades one way in a dark
        // theme and the opposite way in a light one.
        const int D = Dark ? 10 : -10;
        const int H = Dark ? 5 : -5;
        const TColor BG = FDrawColors->BackGround();
        const TColor Inner = FDrawColors->BackGroundInterior();
        const TColor FG = FDrawColors->ForeGround();
        const TColor AC = FDrawColors->Accent();
        // Skipped while the form is being read, so that loading does not overwrite a cursor that
        // comes with it.
        if (FAutomaticMouseCursor && !IsReading())
            SetCursor(Look == TLook::Link ? Platform::Controls::crHandPoint : Platform::Controls::crDefault);

        TColor None = 0, Hover = 0, Press = 0, Fore = 0, ForePress = 0;
        int Border = 1;
        switch (Look) {
            case TLook::Normal:
                // In a dark theme the resting shade is the interior moved by -5, hover moves that
                // by +10, and press is the interior moved by -10. In a light theme each sign is
                // reversed.
                None = ChangeColorLight(Inner, -H);
                Hover = ChangeColorLight(None, D);
                Press = ChangeColorLight(Inner, -D);
                Fore = FG;
                // On the 0 to 255 scale that FAnimPos also uses, 100 takes the text about two
                // fifths of the way towards the background, which dims it while pressed.
                ForePress = ColorBlend(FG, None, 100);
                break;
            case TLook::Accent:
                None = AC;
                Hover = ChangeColorLight(AC, -D);
                // The press moves the accent further than the hover does: by -15 against -10 in a
                // dark theme, by +15 against +10 in a light one.
                Press = ChangeColorLight(AC, -(H + D));
                Fore = BG;
                ForePress = ColorBlend(BG, AC, 100);
                break;
            case TLook::Link:
                // No border here: PaintBuffer creates no pen when the width is 0, so at rest the
                // button merges with its background.
                Border = 0;
                None = BG;
                Hover = ChangeColorLight(BG, D);
                Press = ChangeColorLight(BG, -H);
                Fore = AC;
                ForePress = ChangeColorLight(AC, -D);
                break;
            case TLook::Flat:
                Border = 0;
                None = BG;
                Hover = ChangeColorLight(BG, D);
                Press = ChangeColorLight(Inner, -D);
                Fore = FG;
                ForePress = ColorBlend(FG, None, 100);
                break;
        }
        // The width follows the screen's scale, so that a theme change at a high DPI keeps the scaled border.
        FBorderWidth = Border * FScale;
        FButtonColors->SetAccent(AC);
        FButtonColors->SetBackgroundNone(None);
        FButtonColors->SetBackgroundHover(Hover);
        FButtonColors->SetBackgroundPress(Press);
        FButtonColors->SetForeGroundNone(Fore);
        FButtonColors->SetForeGroundHover(Fore);
        FButtonColors->SetForeGroundPress(ForePress);
    }

    // Must come last, so that it greys the outcome of either branch, custom colours included. Only
    // the resting shades are changed.
    if (!Enabled()) {
        FDrawColors->SetAccent(ColorToGrayscale(FDrawColors->Accent()));
        FDrawColors->SetForeGround(ColorToGrayscale(FDrawColors->ForeGround()));
        const TColor Back = ColorToGrayscale(FButtonColors->BackgroundNone());
        FButtonColors->SetBackgroundNone(Back);
        // Starts from the grey background and goes only part of the way to the grey text, which
        // leaves the caption faint but readable.
        FButtonColors->SetForeGroundNone(ColorBlend(Back, ColorToGrayscale(FButtonColors->ForeGroundNone()), 100));
    }
}

// Works from the outside in: the caption area, then the drop-down indicator cut from its right
// end, then icon and text within the rest. PaintBuffer uses the results without measuring again,
// so whatever changes an input here must call this before the redraw.
void FXCustomButton::UpdateRects() {
    DrawRect = ClientRect();
    MainRect = GetContentRect();

    TCanvas& Canvas = Buffer();
    // Text is measured with the font it will be painted in; otherwise the widths and heights below
    // would not match the drawing.
    Canvas.Font().Assign(&Font());
    // A fixed sample gives a line height even when the caption is empty. The icon's size and the
    // chevron's travel depend on it too.
    const int H = Canvas.TextHeight(L"ABC...");
    FTextHeight = H;
    // The width of the caption on one line, or 0 when the text is hidden, so that the icon is then
    // placed by itself.
    int W = FShowText ? Canvas.TextWidth(ShownText()) : 0;

    // Margin and line width already carry the scale, so only the constant goes through Scaled.
    // Margin 0, line width 3 and scale 1 give 8.
    const int Inset = FMargin + Round(FLineWidth) + Scaled(5);
    CaptionRect = MainRect;
    InflateRect(&CaptionRect, -Inset, -Inset);

    if (FButtonKind == FXButtonKind::Dropdown) {
        // With a caption area from 8 to 132, a text height of 16 and scale 1, the indicator takes
        // 102 to 132 and the caption ends at 97.
        const int Indicator = std::max(H, Scaled(30));
        IndicatorRect = CaptionRect;
        IndicatorRect.left = CaptionRect.right - Indicator;
        CaptionRect.right = IndicatorRect.left - Scaled(5);
    } else {
        IndicatorRect = TRect{};
    }

    const FXIconSelect& Icon = ShownImage();
    if (!Icon.Enabled()) {
        // Without an icon the caption always wraps: the whole caption is the text's.
        TheTextRect = CaptionRect;
        ImageRect = TRect{};
        FTextDrawFlags = FXTextFlags{FXTextFlag::WordWrap, HorizontalFlag(FHorizLayout), VerticalFlag(FVertLayout)};
        return;
    }

    FTextDrawFlags = FWordWrap ? FXTextFlags{FXTextFlag::WordWrap} : FXTextFlags{};
    // The icon is a square that follows the font: a text height of 16 and an image scale of 1.25
    // give 20 pixels.
    const int S = Round(H * FImageScale);
    const int Gap = Scaled(5);
    ImageRect = CaptionRect;
    TheTextRect = CaptionRect;
    const int CW = RectWidth(CaptionRect);
    const int CH = RectHeight(CaptionRect);

    if (FImageLayout == FXDrawLayout::Left || FImageLayout == FXDrawLayout::Right) {
        FTextDrawFlags.Include(FXTextFlag::Left);
        int X = CaptionRect.left;
        // Text too wide for the space beside the icon is cut to what is left, and the pair starts
        // at the left edge. With width 124 and icon 20, the text gets at most 104.
        if (CW - S < W)
            W = CW - S;
        else
            X = Place(FHorizLayout, CaptionRect.left, CW, W + S, true);
        if (FImageLayout == FXDrawLayout::Left) {
            // Worked through for a centred layout, caption from 8, width 124, icon 20, text 50: X
            // is 8 + 27 = 35, the icon takes 35 to 55 and, after a gap of 5, the text 60 to 110.
            // The gap is not counted in the centring.
            ImageRect.left = X;
            TheTextRect.left = X + S + Gap;
        } else {
            TheTextRect.left = X;
            // The mirror case: with the same numbers the text takes 35 to 85 and the icon 90 to
            // 110.
            ImageRect.left = X + W + Gap;
        }
        ImageRect.right = ImageRect.left + S;
        // The text never runs past the caption (the gap comes out of a text that had to shrink).
        TheTextRect.right = std::min(TheTextRect.left + std::max(W, 0), CaptionRect.right);
        FTextDrawFlags.Include(VerticalFlag(FVertLayout));
        ImageRect.top = Place(FVertLayout, CaptionRect.top, CH, S, false);
        ImageRect.bottom = ImageRect.top + S;
    } else {
        // Estimates the lines by rounding the division up: a text of 250 in a width of 124 gives
        // 373 / 124 = 3 lines, 48 pixels at a line height of 16. The test in front keeps a caption
        // area without width from dividing by zero.
        int T = (W == 0 || CW <= 0) ? 0 : H * ((W + CW - 1) / CW);
        int Y = CaptionRect.top;
        // If icon and text are too high together, the text gives way. The result can be negative
        // in a very low button, which is why the bottom edge below uses at least 0.
        if (CH - S < T)
            T = CH - S;
        else
            Y = Place(FVertLayout, CaptionRect.top, CH, T + S, false);
        if (FImageLayout == FXDrawLayout::Top) {
            FTextDrawFlags.Include(FXTextFlag::Top);
            ImageRect.top = Y;
            TheTextRect.top = Y + S + Gap;
        } else {
            FTextDrawFlags.Include(FXTextFlag::Bottom);
            TheTextRect.top = Y;
            ImageRect.top = Y + T + Gap;
        }
        ImageRect.bottom = ImageRect.top + S;
        TheTextRect.bottom = TheTextRect.top + std::max(T, 0);
        FTextDrawFlags.Include(HorizontalFlag(FHorizLayout));
        // Across the stacking direction the icon is placed alone, and the text flag above aligns
        // the caption to the same side.
        ImageRect.left = Place(FHorizLayout, CaptionRect.left, CW, S, false);
        ImageRect.right = ImageRect.left + S;
    }
}

// --- Painting --------------------------------------------------------------------------------------------------

void FXCustomButton::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);

    TColor Back = FButtonColors->GetColor(false, FInteraction);
    TColor Fore = FButtonColors->GetColor(true, FInteraction);
    if (Animating()) {
        // At position 0 the former state's colour shows, at 255 the new one. Text and background
        // use the same position, so they change together.
        Back = ColorBlend(FButtonColors->GetColor(false, FPreviousInteraction), Back, FAnimPos);
        Fore = ColorBlend(FButtonColors->GetColor(true, FPreviousInteraction), Fore, FAnimPos);
    }

    TCanvas& Canvas = Buffer();
    TRect R = DrawRect;
    // The outline is drawn on the right and bottom coordinates themselves, so they move in by one
    // to stay inside the buffer.
    R.right -= 1;
    R.bottom -= 1;
    const TColor Interior = FDrawColors->BackGroundInterior();
    const int Corners = Scaled(FRoundNess);
    std::unique_ptr<Gdiplus::Pen> Pen;
    int Inset = 0;
    switch (FDetail) {
        case FXDetailType::None:
            if (FBorderWidth != 0)
                Pen = FXAlphaColor::Make(Interior).MakePen(float(FBorderWidth));
            // The shape shrinks by the whole pixels of the border, so that the pen, which is
            // centred on the edge, stays inside: a width of 1.5 insets by 1.
            Inset = Trunc(FBorderWidth);
            break;
        case FXDetailType::Underline: {
            const std::unique_ptr<Gdiplus::SolidBrush> Line =
                FXAlphaColor::Make(FDrawColors->Accent()).MakeSolidBrush();
            // The whole shape is painted in the accent first; the fill drawn later ends higher by
            // the line width and leaves just a strip at the bottom. With a line width of 3 the
            // lowest three pixel rows stay visible.
            GdiRoundRect(Canvas, TRoundRect(R, Corners), Line.get(), nullptr);
            R.bottom -= Round(FLineWidth);
            break;
        }
        case FXDetailType::Outline:
            Pen = FXAlphaColor::Make(Interior).MakePen(float(FLineWidth));
            Inset = Round(FLineWidth);
            break;
    }
    InflateRect(&R, -Inset, -Inset);
    // In a very narrow button the inset can use up the whole width, and there is nothing left to
    // fill.
    if (RectWidth(R) > 0) {
        const std::unique_ptr<Gdiplus::SolidBrush> Fill = FXAlphaColor::Make(Back).MakeSolidBrush();
        GdiRoundRect(Canvas, TRoundRect(R, Corners), Fill.get(), Pen.get());
    }

    if (FShowText) {
        // A clear brush keeps the text from painting its own box over the fill.
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        Canvas.Font().Assign(&Font());
        Canvas.Font().SetColor(Fore);
        DrawTextRect(Canvas, TheTextRect, ShownText(), FTextDrawFlags, 0);
    }

    if (FButtonKind == FXButtonKind::Dropdown) {
        // The chevron is as high as the caption's text, so that it follows the screen's scale with the font.
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        Canvas.Font().Assign(&Font());
        // Only the font's name changes, so the glyph keeps the caption's size.
        Canvas.Font().SetName(ThemeManager().IconFont());
        Canvas.Font().SetColor(Fore);
        TRect Chevron = IndicatorRect;
        // The offset comes from AnimationStep and makes the chevron dip while the button is
        // pressed.
        OffsetRect(&Chevron, 0, FArrowOffset);
        DrawTextRect(Canvas, Chevron, L"\uE70D", FXTextFlags{FXTextFlag::Center, FXTextFlag::VerticalCenter}, 0);
    }

    const FXIconSelect& Icon = ShownImage();
    if (Icon.Enabled()) {
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        // Sets the font again, because the chevron above may have left the icon font on the
        // canvas.
        Canvas.Font().Assign(&Font());
        Canvas.Font().SetColor(Fore);
        Icon.DrawIcon(Canvas, ImageRect);
    }

    if (FLeftAccentPill) {
        // At a height of 35 the pill is 21 high and starts at (35 - 21) / 2 = 7, so it runs from 7
        // to 28, centred on the left edge.
        const int PillHeight = Round(0.6 * RectHeight(DrawRect));
        TRect Pill;
        Pill.left = DrawRect.left;
        Pill.right = DrawRect.left + Scaled(3);
        Pill.top = DrawRect.top + (RectHeight(DrawRect) - PillHeight) / 2;
        Pill.bottom = Pill.top + PillHeight;
        const std::unique_ptr<Gdiplus::SolidBrush> Fill = FXAlphaColor::Make(FDrawColors->Accent()).MakeSolidBrush();
        GdiRoundRect(Canvas, TRoundRect(Pill, Scaled(3)), Fill.get(), nullptr);
    }

    inherited::PaintBuffer();
}

void FXCustomButton::ScaleChanged(float Scaling) {
    FLineWidth *= Scaling;
    FBorderWidth *= Scaling;
    FMargin = Round(FMargin * double(Scaling));
    // The factor is relative to the scale before, so the factors multiply: 1.25 followed by 1.2
    // gives 1.5. The members are updated before the base class handles the change.
    FScale *= Scaling;
    inherited::ScaleChanged(Scaling);
}

// --- State animation -------------------------------------------------------------------------------------------

void FXCustomButton::InteractionStateChanged(FXControlState AState) {
    FArrowOffset = 0;
    // A running animation is not restarted. A second change in mid-run goes on from the current
    // position, with the colours of the new pair of states.
    if (FAnimation && !IsReading() && !IsDestroyingOrNoParent() && !FAnim->Running()) {
        FAnimPos = 0;
        FAnim->Start();
    }
    // Entering and leaving the press both matter, since AccessibleState reports the pressed flag
    // from it.
    if (AState == FXControlState::Press || FPreviousInteraction == FXControlState::Press)
        NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
    inherited::InteractionStateChanged(AState);
}

void FXCustomButton::AnimationStep(int Step, int TotalSteps) {
    if (IsDestroyingOrNoParent())
        return;
    // Runs from exactly 0 to exactly 1: step 5 of 11 gives 5 / 10 = 0.5, and so position 127. With
    // a single step, or none, it counts as finished at once, which also avoids dividing by zero.
    const double Progress = TotalSteps > 1 ? std::clamp(double(Step) / double(TotalSteps - 1), 0.0, 1.0) : 1.0;
    FAnimPos = Trunc(Progress * 255);
    if (FButtonKind == FXButtonKind::Dropdown) {
        // The chevron moves by an eighth of the text height: 2 pixels for a height of 16. It sinks
        // only when a hover turns into a press and rises again after any press.
        const double Travel = FTextHeight / 8.0;
        if (FPreviousInteraction == FXControlState::Hover && FInteraction == FXControlState::Press)
            FArrowOffset = Round(Progress * Travel);  // the chevron sinks
        else if (FPreviousInteraction == FXControlState::Press)
            FArrowOffset = Round(Travel - Progress * Travel);  // and rises back
        else if (FPreviousInteraction == FXControlState::None)
            FArrowOffset = 0;
    }
    Redraw();
}

// --- Click -----------------------------------------------------------------------------------------------------

void FXCustomButton::Click() {
    // The kind's own action comes first, then the timed state, the form's modal result and last
    // the inherited click. Each handler may free the button, so a false result from FireEvent ends
    // the method at once.
    switch (FButtonKind) {
        case FXButtonKind::Toggle:
        case FXButtonKind::FlatToggle:
            if (FAutomaticCheck)
                SetChecked(!FChecked);
            if (CanUpdate()) {
                UpdateColors();
                Redraw();
            }
            if (FOnCheck && !FireEvent([&] { FOnCheck(this); }))
                return;
            break;
        case FXButtonKind::Dropdown:
            if (FDropDown) {
                // The menu is at least as wide as the button and opens just below it: for a height
                // of 35 at scale 1, 40 pixels under the top edge.
                FDropDown->SetMinimumWidth(Width());
                const TPoint At = ClientToScreen(TPoint{0, Height() + Scaled(5)});
                static_cast<Platform::Menus::TPopupMenuBase*>(FDropDown)->Popup(At.x, At.y);
            }
            if (FOnDropDown && !FireEvent([&] { FOnDropDown(this); }))
                return;
            break;
        case FXButtonKind::Link:
            // An empty address opens nothing, but the event fires all the same, so a handler can
            // do the work instead.
            if (!FHyperLinkURL.empty())
                Tav::Windows::ShellRun(FHyperLinkURL, true, L"", false, L"");
            if (FOnOpenLink && !FireEvent([&] { FOnOpenLink(this); }))
                return;
            break;
        default:
            break;
    }

    // With a duration set, each click turns the state on, and a click during it gives it its full
    // time again. With a duration of 0 no timer ends it, so clicks switch it on and off.
    if (FAutoStateToggle)
        SetStateEnabled(FStateDuration != 0 || !FStateEnabled);

    if (Platform::Forms::TCustomForm* Form = Platform::Forms::GetParentForm(this)) {
        // The handler may clear this flag to keep the form open; without a handler the result is
        // always passed on.
        bool SendModal = true;
        if (FBeforeModal && !FireEvent([&] { FBeforeModal(this, SendModal); }))
            return;
        if (SendModal)
            Form->SetModalResult(FModalResult);
    }

    // Runs after the modal result is set, and nothing here touches the button afterwards.
    inherited::Click();
}

// --- Keyboard and mouse ----------------------------------------------------------------------------------------

void FXCustomButton::HandleKeyDown(bool& CanHandle, WORD Key, TShiftState Shift) {
    inherited::HandleKeyDown(CanHandle, Key, Shift);
    // Enter on a focused button is the button's own key (it presses this one, not the form's default button).
    if (Key == VK_RETURN && NoModifiers(Shift))
        CanHandle = false;
}

void FXCustomButton::KeyDown(WORD& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    // This only shows the button pressed. The click itself comes with the character in KeyPress.
    if (IsPressKey(Key)) {
        SetInteractionState(FXControlState::Press);
        return;
    }
    // F4 with Alt is left alone, as it closes the window; Alt with the down arrow is the system's
    // other key for opening a list.
    if (FButtonKind == FXButtonKind::Dropdown && ((Key == VK_F4 && !Shift.Contains(TShiftStateFlag::ssAlt)) ||
                                                  (Key == VK_DOWN && Shift.Contains(TShiftStateFlag::ssAlt)))) {
        // Zero marks the key as used up, and is set before the click, which may open a menu or
        // free the button.
        Key = 0;
        Click();
    }
}

void FXCustomButton::KeyUp(WORD& Key, TShiftState Shift) {
    inherited::KeyUp(Key, Shift);
    if (IsPressKey(Key)) {
        // The release allows the next press to click again.
        FKeyClicked = false;
        SetInteractionState(FXControlState::None);
    }
}

void FXCustomButton::KeyPress(wchar_t& Key) {
    inherited::KeyPress(Key);
    if (Key != L'\r' && Key != L' ')
        return;
    // A held key repeats its character: the button clicks once per press, as a system button does.
    if (FKeyClicked)
        return;
    // Set before the click, because the click can move the focus away, and FocusChanged then
    // clears the flag. Setting it afterwards would block the next key press.
    FKeyClicked = true;
    Click();
}

void FXCustomButton::CMDialogKey(TMessage& Message) {
    const WORD Key = WORD(Message.WParam);
    // Lets the button answer Enter or Escape without having the focus. If it cannot take the
    // focus, for instance while disabled, the key goes on to the base class.
    if (((Key == VK_RETURN && FDefault) || (Key == VK_ESCAPE && FCancel)) &&
        NoModifiers(Platform::Controls::KeyboardShiftState()) && CanFocus()) {
        // Marks the key as handled before the click, after which the button may no longer exist.
        Message.Result = 1;
        Click();
        return;
    }
    inherited::CMDialogKey(Message);
}

void FXCustomButton::FocusChanged(bool Entered) {
    inherited::FocusChanged(Entered);
    if (Entered)
        return;
    // The release of a key that pressed the button goes to whichever window took the focus (the drop-down menu,
    // a dialog the click opened): the button must not stay pressed.
    FKeyClicked = false;
    // A press held by the mouse has the capture and is left alone, as its release will still
    // arrive. Only a press by key is undone here.
    if (FInteraction == FXControlState::Press && GetCapture() != (HandleAllocated() ? Handle() : nullptr))
        SetInteractionState(FXControlState::None);
}

void FXCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (FRepeatWhenPressed) {
        // The first repeat waits half a second, so a short click does not repeat; RepeatTimerTick
        // then shortens the interval to 50 ms.
        FAutoRepeat->SetInterval(500);
        FAutoRepeat->SetEnabled(true);
    }
}

void FXCustomButton::MouseMove(TShiftState Shift, int X, int Y) {
    inherited::MouseMove(Shift, X, Y);
}

void FXCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    inherited::MouseUp(Button, Shift, X, Y);
    // If repeating was switched off during the press, this does nothing, and the next tick stops
    // the timer by itself.
    if (FRepeatWhenPressed)
        FAutoRepeat->SetEnabled(false);
}

void FXCustomButton::RepeatTimerTick() {
    // A click may free the button (a handler that closes its form): then nothing of it is touched again.
    if (!FireEvent([&] { Click(); }))
        return;
    FAutoRepeat->SetInterval(50);
    // Tested after the click, so a tick that arrives once the press is over still clicks once and
    // then ends the series.
    if (!FRepeatWhenPressed || FInteraction != FXControlState::Press)
        FAutoRepeat->SetEnabled(false);
    Redraw();
}

void FXCustomButton::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    // Whether the button is available is part of the state a screen reader announces.
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

// --- Accessibility ---------------------------------------------------------------------------------------------

std::wstring FXCustomButton::AccessibleName() {
    const std::wstring& Shown = ShownText();
    // Without a caption the hint serves as the name, so that a button with just an icon can still
    // be announced.
    return Shown.empty() ? Hint() : Shown;
}

// Toggles report as push buttons; that they can be checked is told through AccessibleState.
LONG FXCustomButton::AccessibleRole() {
    switch (FButtonKind) {
        case FXButtonKind::Dropdown:
            return RoleButtonDropDown;
        case FXButtonKind::Link:
            return RoleLink;
        default:
            return RolePushButton;
    }
}

LONG FXCustomButton::AccessibleState() {
    LONG State = inherited::AccessibleState();
    const bool Toggle = FButtonKind == FXButtonKind::Toggle || FButtonKind == FXButtonKind::FlatToggle;
    // A checked toggle counts as pressed as well as checked, even when nobody is holding it down.
    if (FInteraction == FXControlState::Press || (Toggle && FChecked))
        State |= STATE_SYSTEM_PRESSED;
    if (Toggle && FChecked)
        State |= STATE_SYSTEM_CHECKED;
    if (FDefault)
        State |= STATE_SYSTEM_DEFAULT;
    // Depends on the kind alone, so it is reported whether or not a menu is assigned.
    if (FButtonKind == FXButtonKind::Dropdown)
        State |= StateHasPopup;
    if (FButtonKind == FXButtonKind::Link)
        State |= STATE_SYSTEM_LINKED;
    return State;
}

// The word names what AccessibleDoDefaultAction will do for this kind, and has to fit the role
// reported above.
std::wstring FXCustomButton::AccessibleDefaultAction() {
    switch (FButtonKind) {
        case FXButtonKind::Dropdown:
            return L"Open";
        case FXButtonKind::Link:
            return L"Jump";
        default:
            return L"Press";
    }
}

bool FXCustomButton::AccessibleDoDefaultAction() {
    // This path does not pass through the window's input, which the system withholds from a
    // disabled control, so the test has to be made here.
    if (!Enabled())
        return false;
    Click();
    // No member is read after the click, since the click may have freed the button.
    return true;
}

}  // namespace Orvex::Button
