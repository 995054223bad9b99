#pragma once
// The framework's push button in seven looks (plain, accent, two toggles, drop-down, hyperlink, flat): a rounded
// body whose colours blend from the previous to the current interaction state, an optional icon beside, above or
// below the text, underline or outline, an accent pill, a sliding drop-down chevron, a temporary second face (the
// state), click repeat, the form's modal result and the dialog keys Enter and Escape.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.UITypes.h"

namespace Orvex::Animation::Component {
class FXIntAnim;
}
namespace Orvex::PopupMenu {
class FXPopupMenu;
}
namespace Platform::Timers {
class TTimer;
}

namespace Orvex::Button {

using Orvex::Colors::FXColorStateSet;
using Orvex::Colors::FXColorStateSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXCompleteColorSets;
using Orvex::ComponentClasses::FXIconSelect;
using Orvex::Controls::FXWindowsControl;
using Orvex::PopupMenu::FXPopupMenu;
using Orvex::Types::FXButtonKind;
using Orvex::Types::FXControlState;
using Orvex::Types::FXDetailType;
using Orvex::Types::FXDrawLayout;
using Orvex::Types::FXTextFlags;
using Orvex::Types::TLayout;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;
using Platform::UITypes::TModalResult;

// A handler that clears SendModal keeps the button from setting its form's ModalResult (OnClick still fires).
using FXBeforeModalResult = std::function<void(TObject* Sender, bool& SendModal)>;

// All fields and behaviour of the button.
//
// Colours: UpdateColors resolves the base colours (theme or CustomColors) and, from the look of the kind, the
// background and foreground of each interaction state (or takes CustomButtonColors). A state change starts a
// 0.15 s blend from the previous state's colours to the current ones; a change while it runs does not restart it.
//
// Keyboard: a focused button takes Enter and Space as its own keys (press on key down, click on the key's first
// character, release on key up); a drop-down button also opens on F4 and Alt+Down. Default and Cancel buttons
// click on Enter and Escape anywhere in their form, through the platform's dialog-key notification.
//
// Geometry is written at 96 DPI; the button keeps the scale of its DPI changes so that its fixed distances (gaps,
// corner size, chevron area, pill) and its border follow the screen.
class FXCustomButton : public FXWindowsControl {
    PLATFORM_CLASS(FXCustomButton, FXWindowsControl)
public:
    explicit FXCustomButton(TComponent* AOwner);
    ~FXCustomButton() override;

    // --- Properties -----------------------------------------------------------------------------------
    FXCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXCompleteColorSets* Value);
    FXColorStateSets* CustomButtonColors() const noexcept { return FCustomButtonColors.get(); }
    void SetCustomButtonColors(const FXColorStateSets* Value);
    // The colours in use (after UpdateColors).
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const FXColorStateSet& ButtonColors() const noexcept { return *FButtonColors; }

    // The caption; the window's text follows it, so that tools that read window texts see it too.
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& Value) override;
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool Value);
    int Roundness() const noexcept { return FRoundNess; }
    void SetRoundness(int Value);
    bool Animation() const noexcept { return FAnimation; }
    void SetAnimation(bool Value) noexcept { FAnimation = Value; }
    FXDetailType Detail() const noexcept { return FDetail; }
    void SetDetail(FXDetailType Value);
    bool LeftAccentPill() const noexcept { return FLeftAccentPill; }
    void SetLeftAccentPill(bool Value);
    double LineWidth() const noexcept { return FLineWidth; }
    void SetLineWidth(double Value);

    bool Checked() const noexcept { return FChecked; }
    void SetChecked(bool Value);
    bool ShowText() const noexcept { return FShowText; }
    void SetShowText(bool Value);
    FXIconSelect* Image() const noexcept { return FImage.get(); }
    void SetImage(const FXIconSelect* Value);
    double ImageScale() const noexcept { return FImageScale; }
    void SetImageScale(double Value);
    FXDrawLayout ImageLayout() const noexcept { return FImageLayout; }
    void SetImageLayout(FXDrawLayout Value);
    TLayout LayoutHorizontal() const noexcept { return FHorizLayout; }
    void SetLayoutHorizontal(TLayout Value);
    TLayout LayoutVertical() const noexcept { return FVertLayout; }
    void SetLayoutVertical(TLayout Value);
    FXButtonKind ButtonKind() const noexcept { return FButtonKind; }
    void SetButtonKind(FXButtonKind Value);
    bool AutomaticCursorPointer() const noexcept { return FAutomaticMouseCursor; }
    void SetAutomaticCursorPointer(bool Value) noexcept { FAutomaticMouseCursor = Value; }
    const std::wstring& HyperLinkURL() const noexcept { return FHyperLinkURL; }
    void SetHyperLinkURL(const std::wstring& Value) { FHyperLinkURL = Value; }
    // The menu a Dropdown button opens; not owned (forgotten when it is freed).
    FXPopupMenu* DropDown() const noexcept { return FDropDown; }
    void SetDropDown(FXPopupMenu* Value);
    int Margin() const noexcept { return FMargin; }
    void SetMargin(int Value);
    bool RepeatWhenPressed() const noexcept { return FRepeatWhenPressed; }
    void SetRepeatWhenPressed(bool Value) noexcept { FRepeatWhenPressed = Value; }
    bool AutomaticCheck() const noexcept { return FAutomaticCheck; }
    void SetAutomaticCheck(bool Value) noexcept { FAutomaticCheck = Value; }

    // The state: a temporary second face (StateText and StateImage instead of Text and Image) that turns itself
    // off after StateDuration milliseconds (0: stays until turned off).
    const std::wstring& StateText() const noexcept { return FStateText; }
    void SetStateText(const std::wstring& Value);
    FXIconSelect* StateImage() const noexcept { return FStateImage.get(); }
    void SetStateImage(const FXIconSelect* Value);
    bool StateEnabled() const noexcept { return FStateEnabled; }
    // A new value stops the state timer and starts it again when the state turns on with a duration; turning an
    // active state on again restarts the timer.
    void SetStateEnabled(bool Value);
    int StateDuration() const noexcept { return FStateDuration; }
    void SetStateDuration(int Value);
    bool AutoStateToggle() const noexcept { return FAutoStateToggle; }
    void SetAutoStateToggle(bool Value) noexcept { FAutoStateToggle = Value; }

    // Enter (Default) and Escape (Cancel) anywhere in the form click the button.
    bool Default() const noexcept { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const noexcept { return FCancel; }
    void SetCancel(bool Value) noexcept { FCancel = Value; }
    // Given to the parent form on every click (unless OnBeforeModalResult vetoes it).
    TModalResult ModalResult() const noexcept { return FModalResult; }
    void SetModalResult(TModalResult Value) noexcept { FModalResult = Value; }

    const TNotifyEvent& OnCheck() const noexcept { return FOnCheck; }
    void SetOnCheck(TNotifyEvent Value) { FOnCheck = std::move(Value); }
    const TNotifyEvent& OnOpenLink() const noexcept { return FOnOpenLink; }
    void SetOnOpenLink(TNotifyEvent Value) { FOnOpenLink = std::move(Value); }
    const TNotifyEvent& OnDropDown() const noexcept { return FOnDropDown; }
    void SetOnDropDown(TNotifyEvent Value) { FOnDropDown = std::move(Value); }
    const TNotifyEvent& OnStateTimeEnded() const noexcept { return FOnStateTimeEnded; }
    void SetOnStateTimeEnded(TNotifyEvent Value) { FOnStateTimeEnded = std::move(Value); }
    const FXBeforeModalResult& OnBeforeModalResult() const noexcept { return FBeforeModal; }
    void SetOnBeforeModalResult(FXBeforeModalResult Value) { FBeforeModal = std::move(Value); }

    // The Tag (low 32 bits) of the first checked button among the parent's direct controls, in control order;
    // the own Tag without a parent or without a checked sibling. A row of toggle buttons thus acts as a choice.
    int GetCheckedTag();

    TColor Background() const override;

    // The text shown now (StateText while the state is on).
    const std::wstring& ShownText() const noexcept { return FStateEnabled ? FStateText : FText; }
    // The state blend is running.
    bool Animating() const;
    // Current downward shift of the chevron in pixels.
    int ArrowOffset() const noexcept { return FArrowOffset; }

    // Mouse click, Space/Enter key press or dialog key: toggles, opens the drop-down menu or the link, switches
    // the state, gives the form its modal result, then OnClick.
    void Click() override;

    // --- Accessibility --------------------------------------------------------------------------------
    std::wstring AccessibleName() override;
    LONG AccessibleRole() override;
    LONG AccessibleState() override;
    std::wstring AccessibleDefaultAction() override;
    bool AccessibleDoDefaultAction() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect MainRect{};
    TRect CaptionRect{};
    TRect IndicatorRect{};
    TRect ImageRect{};
    TRect TheTextRect{};
    // The flags the text is drawn with, set by UpdateRects.
    FXTextFlags TextDrawFlags() const noexcept { return FTextDrawFlags; }
    // Body outline width, set by UpdateColors from the kind (at the current scale).
    double BorderWidth() const noexcept { return FBorderWidth; }

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(float Scaling) override;
    void InteractionStateChanged(FXControlState AState) override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Platform::Controls::TShiftState Shift) override;
    void KeyDown(WORD& Key, Platform::Controls::TShiftState Shift) override;
    void KeyUp(WORD& Key, Platform::Controls::TShiftState Shift) override;
    void KeyPress(wchar_t& Key) override;
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void MouseUp(Platform::Controls::TMouseButton Button, Platform::Controls::TShiftState Shift, int X, int Y) override;
    void FocusChanged(bool Entered) override;
    void CMDialogKey(Platform::Controls::TMessage& Message) override;
    void CMEnabledChanged(Platform::Controls::TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // A distance written at 96 DPI, at the current scale.
    int Scaled(int Pixels) const;

    FXTextFlags FTextDrawFlags;
    double FBorderWidth = 1;
    int FAnimPos = 255;
    int FArrowOffset = 0;

private:
    // The icon shown now (StateImage while the state is on).
    const FXIconSelect& ShownImage() const noexcept { return FStateEnabled ? *FStateImage : *FImage; }
    void AnimationStep(int Step, int TotalSteps);
    void StateTimerTick();
    void RepeatTimerTick();
    // Whether the focused control's Enter belongs to this button (and Space always).
    static bool IsPressKey(WORD Key) noexcept { return Key == VK_RETURN || Key == VK_SPACE; }

    std::unique_ptr<FXCompleteColorSets> FCustomColors;     // owned
    std::unique_ptr<FXColorStateSets> FCustomButtonColors;  // owned
    std::unique_ptr<FXCompleteColorSet> FDrawColors;        // owned
    std::unique_ptr<FXColorStateSet> FButtonColors;         // owned
    std::wstring FText;
    bool FChecked = false;
    bool FWordWrap = true;
    bool FShowText = true;
    std::unique_ptr<FXIconSelect> FImage;  // owned
    double FImageScale = 1.25;
    FXDrawLayout FImageLayout = FXDrawLayout::Left;
    TLayout FVertLayout = TLayout::Center;
    TLayout FHorizLayout = TLayout::Center;
    bool FAutomaticMouseCursor = true;
    bool FCancel = false;
    bool FDefault = false;
    FXButtonKind FButtonKind = FXButtonKind::Normal;
    int FRoundNess = 12;
    std::wstring FHyperLinkURL;
    FXPopupMenu* FDropDown = nullptr;  // not owned
    int FMargin = 0;
    std::wstring FStateText;
    std::unique_ptr<FXIconSelect> FStateImage;  // owned
    bool FStateEnabled = false;
    int FStateDuration = 1000;
    std::unique_ptr<Platform::Timers::TTimer> FAutoStopState;  // owned
    bool FAutoStateToggle = false;
    TNotifyEvent FOnCheck;
    TNotifyEvent FOnOpenLink;
    TNotifyEvent FOnDropDown;
    TNotifyEvent FOnStateTimeEnded;
    std::unique_ptr<Orvex::Animation::Component::FXIntAnim> FAnim;  // owned
    std::unique_ptr<Platform::Timers::TTimer> FAutoRepeat;          // owned
    bool FRepeatWhenPressed = false;
    TModalResult FModalResult = 0;
    FXBeforeModalResult FBeforeModal;
    bool FAnimation = true;
    double FLineWidth = 3;
    FXDetailType FDetail = FXDetailType::None;
    bool FLeftAccentPill = false;
    bool FAutomaticCheck = true;
    // The text line height of the last layout (the chevron's travel is an eighth of it).
    int FTextHeight = 0;
    // Product of every DPI change's factor since construction.
    double FScale = 1;
    // A press key is down and has already clicked: its repeated characters do not click again.
    bool FKeyClicked = false;
};

// The button with its properties published.
class FXButton : public FXCustomButton {
    PLATFORM_CLASS(FXButton, FXCustomButton)
public:
    explicit FXButton(TComponent* AOwner) : FXCustomButton(AOwner) {}
};

}  // namespace Orvex::Button
