#pragma once
// The framework's three-state check box: a box glyph of the icon font beside, above or below its text, an
// optional icon before the text, a check mark drawn as two strokes that grow in turn and a dash that grows for
// the grayed state.

#include <windows.h>

#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"

namespace Platform::Timers {
class TTimer;
}

namespace Orvex::Checkbox {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXSingleColorStateSet;
using Orvex::ComponentClasses::FXIconSelect;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXCheckBoxState;
using Orvex::Types::FXControlState;
using Orvex::Types::FXDrawLayout;
using Orvex::Types::TLayout;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

// A click or Enter / Space toggles Unchecked -> Checked -> Unchecked, or with AllowGrayed
// Unchecked -> Checked -> Grayed -> Unchecked; then OnChange. Every state change, also from the program, fires
// OnChangeValue. Checking and graying animate the mark over 20 timer steps; the timer stops when the mark is
// complete.
class FXCheckBox : public FXWindowsControl {
    PLATFORM_CLASS(FXCheckBox, FXWindowsControl)
public:
    explicit FXCheckBox(TComponent* AOwner);
    ~FXCheckBox() override;

    // --- Properties -----------------------------------------------------------------------------------
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const FXSingleColorStateSet& IconAccentColors() const noexcept { return *FIconAccentColors; }

    bool AllowGrayed() const noexcept { return FAllowGrayed; }
    void SetAllowGrayed(bool Value);
    float IconScale() const noexcept { return FIconScale; }
    void SetIconScale(float Value) noexcept { FIconScale = Value; }
    FXCheckBoxState State() const noexcept { return FState; }
    void SetState(FXCheckBoxState Value);
    int TextSpacing() const noexcept { return FTextSpacing; }
    void SetTextSpacing(int Value);
    // True unless Unchecked (a grayed box reads as checked).
    bool Checked() const noexcept { return FState != FXCheckBoxState::Unchecked; }
    void SetChecked(bool Value);
    bool AutomaticCursorPointer() const noexcept { return FAutomaticMouseCursor; }
    void SetAutomaticCursorPointer(bool Value) noexcept { FAutomaticMouseCursor = Value; }
    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& Value) override;
    bool WordWrap() const noexcept { return FWordWrap; }
    void SetWordWrap(bool Value);
    FXIconSelect* Image() const noexcept { return FImage.get(); }
    void SetImage(const FXIconSelect* Value);
    float ImageScale() const noexcept { return FImageScale; }
    void SetImageScale(float Value);
    FXDrawLayout Layout() const noexcept { return FLayout; }
    void SetLayout(FXDrawLayout Value);
    TLayout TextLayout() const noexcept { return FTextLayout; }
    bool AnimationEnabled() const noexcept { return FAnimationEnabled; }
    void SetAnimationEnabled(bool Value) noexcept { FAnimationEnabled = Value; }

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChangeValue() const noexcept { return FOnChangeValue; }
    void SetOnChangeValue(TNotifyEvent Value) { FOnChangeValue = std::move(Value); }

    TColor Background() const override;

    // Mark animation progress, 0 to 100 (100: drawn complete).
    int AnimationStatus() const noexcept { return FAnimationStatus; }
    // The mark's animation timer runs.
    bool Animating() const;

    void Click() override;

    // --- Accessibility --------------------------------------------------------------------------------
    std::wstring AccessibleName() override;
    LONG AccessibleRole() override;
    LONG AccessibleState() override;
    std::wstring AccessibleDefaultAction() override;
    bool AccessibleDoDefaultAction() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect IconRect{};
    TRect TextRect{};
    TRect ImageRect{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(float Scaling) override;
    void KeyPress(wchar_t& Key) override;
    void KeyUp(WORD& Key, Platform::Controls::TShiftState Shift) override;
    void FocusChanged(bool Entered) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void CMEnabledChanged(Platform::Controls::TMessage& Message) override;

private:
    void Toggle();
    void AnimationTick();

    float FIconScale = 0.5f;
    bool FAllowGrayed = false;
    FXCheckBoxState FState = FXCheckBoxState::Unchecked;
    int FTextSpacing = 6;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChangeValue;
    std::unique_ptr<FXColorSets> FCustomColors;                // owned
    std::unique_ptr<FXSingleColorStateSet> FIconAccentColors;  // owned
    std::wstring FText;
    bool FAutomaticMouseCursor = false;
    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    bool FWordWrap = true;
    bool FAnimationEnabled = true;
    int FAnimationStatus = 100;
    std::unique_ptr<Platform::Timers::TTimer> FAnimateTimer;  // owned
    std::unique_ptr<FXIconSelect> FImage;                     // owned
    float FImageScale = 1.5f;
    FXDrawLayout FLayout = FXDrawLayout::Left;
    TLayout FTextLayout = TLayout::Beginning;
    // A toggle key is down and has toggled once: its repeated characters do not toggle again.
    bool FKeyToggled = false;
};

}  // namespace Orvex::Checkbox
