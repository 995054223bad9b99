/*
 * Holds the settings of a form's self-drawn caption and turns a change into the least work that
 * shows it. A setter drops a value equal to the current one, stores a new one and calls Changed,
 * saying whether the window's frame is affected (the form updates the title bar) or only the
 * drawing (the panel is invalidated). Between BeginUpdate and EndUpdate Changed merely records
 * these two needs, and the last EndUpdate replays them as one call. SetControl stands apart: it
 * reaches the form at once, and moves the form's free notification from the old panel to the new
 * one.
 */
#include "Platform.TitleBar.h"

#include <algorithm>

#include "Platform.Form.h"
#include "Platform.TitleBarPanel.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

const TClassInfo& TTitleBar::StaticClassInfo() {
    using B = TTitleBar;
    // Built on the first call and kept until the program ends. The defaults repeat the member
    // initialisers of the class and must be changed together with them, or a fresh title bar would
    // no longer count as having default values. Height is read from FHeight and not through
    // Height(), so the stored number is seen here even while SystemHeight is on.
    static const TClassInfo Info(
        TClassInfoBuilder<TTitleBar>()
            .Property(L"Enabled", &B::Enabled, &B::SetEnabled)
            .Default(false)
            .Property(L"Height", &B::FHeight, &B::SetHeight)
            .Default(30)
            .Property(L"SystemHeight", &B::SystemHeight, &B::SetSystemHeight)
            .Default(true)
            .Property(L"SystemButtons", &B::SystemButtons, &B::SetSystemButtons)
            .Default(true)
            .Property(L"SystemColors", &B::SystemColors, &B::SetSystemColors)
            .Default(true)
            .Property(L"ShowCaption", &B::ShowCaption, &B::SetShowCaption)
            .Default(true)
            .Property(L"ShowIcon", &B::ShowIcon, &B::SetShowIcon)
            .Default(true)
            .Property(L"Control", &B::Control, &B::SetControl)
            .Property(L"BackgroundColor", &B::BackgroundColor, &B::SetBackgroundColor)
            .Property(L"ForegroundColor", &B::ForegroundColor, &B::SetForegroundColor)
            .Property(L"InactiveBackgroundColor", &B::InactiveBackgroundColor, &B::SetInactiveBackgroundColor)
            .Property(L"InactiveForegroundColor", &B::InactiveForegroundColor, &B::SetInactiveForegroundColor)
            .Property(L"ButtonBackgroundColor", &B::ButtonBackgroundColor, &B::SetButtonBackgroundColor)
            .Property(L"ButtonForegroundColor", &B::ButtonForegroundColor, &B::SetButtonForegroundColor)
            .Property(L"ButtonHoverBackgroundColor", &B::ButtonHoverBackgroundColor, &B::SetButtonHoverBackgroundColor)
            .Property(L"ButtonHoverForegroundColor", &B::ButtonHoverForegroundColor, &B::SetButtonHoverForegroundColor)
            .Property(L"ButtonPressedBackgroundColor", &B::ButtonPressedBackgroundColor,
                      &B::SetButtonPressedBackgroundColor)
            .Property(L"ButtonPressedForegroundColor", &B::ButtonPressedForegroundColor,
                      &B::SetButtonPressedForegroundColor)
            .Property(L"ButtonInactiveBackgroundColor", &B::ButtonInactiveBackgroundColor,
                      &B::SetButtonInactiveBackgroundColor)
            .Property(L"ButtonInactiveForegroundColor", &B::ButtonInactiveForegroundColor,
                      &B::SetButtonInactiveForegroundColor));
    return Info;
}

void TTitleBar::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Changed(true);
}

int TTitleBar::Height() const {
    // Without a form there is no window style and no PPI to measure with, so the stored height
    // serves even when SystemHeight is on.
    if (!FSystemHeight || !FForm)
        return FHeight;
    // The strip the system's own caption takes: the top of the standard frame (caption and border).
    DWORD Style = 0, ExStyle = 0;
    FormWindowStyles(*FForm, Style, ExStyle);
    // Starting from an empty rectangle, the adjusted edges are the thicknesses of the frame, the
    // top one negative: a top of -31 gives a height of 31. WS_CAPTION is added so that a style
    // without a caption still measures one.
    RECT R{0, 0, 0, 0};
    AdjustRectForPPI(R, Style | WS_CAPTION, ExStyle, FForm->CurrentPPI());
    return -R.top;
}

void TTitleBar::SetHeight(int Value) {
    // Clamped before the comparison, so -5 set on a height of 0 changes nothing.
    Value = std::max(0, Value);
    if (Value == FHeight)
        return;
    FHeight = Value;
    // While the system height is in force the stored one does not alter the strip, so the frame is
    // left alone; the number takes effect once SystemHeight is switched off.
    Changed(!FSystemHeight);
}

void TTitleBar::SetSystemHeight(bool Value) {
    if (Value == FSystemHeight)
        return;
    FSystemHeight = Value;
    Changed(true);
}

void TTitleBar::SetSystemButtons(bool Value) {
    if (Value == FSystemButtons)
        return;
    FSystemButtons = Value;
    Changed(true);
}

void TTitleBar::SetSystemColors(bool Value) {
    if (Value == FSystemColors)
        return;
    FSystemColors = Value;
    Changed(false);
}

void TTitleBar::SetShowCaption(bool Value) {
    if (Value == FShowCaption)
        return;
    FShowCaption = Value;
    Changed(false);
}

void TTitleBar::SetShowIcon(bool Value) {
    if (Value == FShowIcon)
        return;
    FShowIcon = Value;
    Changed(false);
}

void TTitleBar::SetControl(TCustomTitleBarPanel* Value) {
    if (Value == FControl)
        return;
    // The old panel is released before the pointer is overwritten, since afterwards there would be
    // no way to withdraw the form's registration from it.
    if (FControl && FForm)
        FControl->RemoveFreeNotification(FForm);
    FControl = Value;
    if (FControl && FForm)
        FControl->FreeNotification(FForm);
    // Runs even inside BeginUpdate, because this setter does not go through Changed, and also for
    // a null Value.
    if (FForm)
        FForm->PlaceTitleBarControl();
    if (FControl)
        FControl->Invalidate();
}

bool TTitleBar::SystemDrawsButtons() const {
    return FSystemButtons && CompositionEnabled();
}

TPersistent* TTitleBar::GetOwner() const {
    return FForm;
}

void TTitleBar::Assign(const TPersistent* Source) {
    auto* Other = dynamic_cast<const TTitleBar*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // The fields are copied directly, not through the setters, so that one Changed at the end
    // covers them all. FForm and the update state stay, as they belong to this title bar and not
    // to its settings.
    FEnabled = Other->FEnabled;
    FHeight = Other->FHeight;
    FSystemHeight = Other->FSystemHeight;
    FSystemButtons = Other->FSystemButtons;
    FSystemColors = Other->FSystemColors;
    FShowCaption = Other->FShowCaption;
    FShowIcon = Other->FShowIcon;
    FBackgroundColor = Other->FBackgroundColor;
    FForegroundColor = Other->FForegroundColor;
    FInactiveBackgroundColor = Other->FInactiveBackgroundColor;
    FInactiveForegroundColor = Other->FInactiveForegroundColor;
    FButtonBackgroundColor = Other->FButtonBackgroundColor;
    FButtonForegroundColor = Other->FButtonForegroundColor;
    FButtonHoverBackgroundColor = Other->FButtonHoverBackgroundColor;
    FButtonHoverForegroundColor = Other->FButtonHoverForegroundColor;
    FButtonPressedBackgroundColor = Other->FButtonPressedBackgroundColor;
    FButtonPressedForegroundColor = Other->FButtonPressedForegroundColor;
    FButtonInactiveBackgroundColor = Other->FButtonInactiveBackgroundColor;
    FButtonInactiveForegroundColor = Other->FButtonInactiveForegroundColor;
    // Uses the setter because the free notification has to follow the panel, and comes after the
    // fields so that the form places the panel by the new settings.
    SetControl(Other->FControl);
    Changed(true);
}

void TTitleBar::SetColorField(TColor& Field, TColor Value) {
    if (Field == Value)
        return;
    Field = Value;
    Changed(false);
}

void TTitleBar::EndUpdate() {
    // A call without a matching BeginUpdate does nothing. With nested updates only the outermost
    // call goes on: from a count of 2 the first EndUpdate leaves 1 and returns.
    if (FUpdating == 0 || --FUpdating > 0)
        return;
    // The flags are taken and cleared before Changed is called, so an update begun from within
    // that call starts with nothing pending.
    const bool Frame = FFrameChangeDue, Repaint = FRepaintDue;
    FFrameChangeDue = FRepaintDue = false;
    if (Frame || Repaint)
        Changed(Frame);
}

void TTitleBar::Changed(bool FrameChanged) {
    if (FUpdating > 0) {
        (FrameChanged ? FFrameChangeDue : FRepaintDue) = true;
        return;
    }
    // A frame change without a form falls through to the repaint of the panel. With a form, the
    // panel is not invalidated here; the rest is left to UpdateTitleBar.
    if (FrameChanged && FForm)
        FForm->UpdateTitleBar();
    else if (FControl)
        FControl->Invalidate();
}

}  // namespace Platform::Forms
