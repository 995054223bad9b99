#pragma once
// The framework's thin, rounded scroll bar with optional arrow buttons. While the mouse is away it can shrink to
// a slim line (the minimised state) and fade its track back in when the mouse comes near. The value is a 64-bit
// integer between Min and Max that follows the slider drag, the arrow buttons (with auto-repeat) and the keys.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.ComponentStreams.h"

namespace Orvex::Animation::Component {
class FXIntAnim;
}
namespace Platform::Timers {
class TTimer;
}

namespace Orvex::Scrollbar {

using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXCompleteColorSets;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXControlState;
using Orvex::Types::FXOrientation;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

// First auto-repeat delay of a held arrow button and the interval of the repeats after it, in milliseconds.
inline constexpr uint32_t ScrollbarRepeatDelay = 500;
inline constexpr uint32_t ScrollbarRepeatInterval = 50;

// The scroll bar.
//
// Every change of Value, by the program or the user, fires OnChangeValue; changes the user makes (drag, arrow
// buttons, keys) fire OnChange after it. Keys: "-" / "+", the arrows, Page Up / Page Down (a page is PageSize,
// at least SmallChange), Home and End.
//
// Minimised (slim) state: with AutoMinimise the bar expands while the mouse is over it and shrinks when it
// leaves; the track fades in and out over 1 s through an animation whose worker ends with the fade. The arrow
// auto-repeat timer runs only while a button is held.
class FXScrollbar : public FXWindowsControl, public Platform::ComponentStreams::IStreamDefinedProperties {
    PLATFORM_CLASS(FXScrollbar, FXWindowsControl)
public:
    explicit FXScrollbar(TComponent* AOwner);
    ~FXScrollbar() override;

    // --- Properties -----------------------------------------------------------------------------------
    FXCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXCompleteColorSets* Value);
    // The resolved colours (after UpdateColors).
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    FXOrientation Orientation() const noexcept { return FOrientation; }
    // A change exchanges width and height (while being read only the layout follows).
    void SetOrientation(FXOrientation Value);
    int64_t Value() const noexcept { return FValue; }
    // Clamped to Min..Max (not while being read); OnChangeValue fires for every different value passed.
    void SetValue(int64_t AValue);
    int64_t Min() const noexcept { return FMin; }
    // A value (and a Max) below the new minimum is raised to it.
    void SetMin(int64_t AValue);
    int64_t Max() const noexcept { return FMax; }
    // A value (and a Min) above the new maximum is lowered to it.
    void SetMax(int64_t AValue);
    int SmallChange() const noexcept { return FSmallChange; }
    // Values of 0 or below are ignored.
    void SetSmallChange(int AValue);
    // The visible share in value units; sets the automatic slider length. Values of 0 or below are ignored.
    int PageSize() const noexcept { return FPageSize; }
    void SetPageSize(int AValue);
    // Fixed slider length in pixels; 0 or below: automatic. Ignored when not smaller than the control's height.
    int CustomScrollbarSize() const noexcept { return FCustomScrollBarHeight; }
    void SetCustomScrollbarSize(int AValue);
    bool EnableButtons() const noexcept { return FEnableButtons; }
    void SetEnableButtons(bool AValue);
    bool AutoMinimise() const noexcept { return FAutoMinimise; }
    void SetAutoMinimise(bool AValue);
    bool Minimised() const noexcept { return FMinimised; }
    // Starts the track fade (1 s with Animation, at once without).
    void SetMinimised(bool AValue);
    bool PreferLeftSide() const noexcept { return FPreferLeftSide; }
    void SetPreferLeftSide(bool AValue);
    bool Animation() const noexcept { return FAnimation; }
    void SetAnimation(bool AValue) noexcept { FAnimation = AValue; }

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }
    const TNotifyEvent& OnChangeValue() const noexcept { return FOnChangeValue; }
    void SetOnChangeValue(TNotifyEvent AValue) { FOnChangeValue = std::move(AValue); }

    // (Value - Min) / (Max - Min), 0 for an empty range.
    double GetPercentage() const noexcept;
    // The same for any value; a value below Min counts as Min.
    double GetPercentageCustom(int64_t AValue) const noexcept;

    TColor Background() const override;

    // --- State for the program and its tests ----------------------------------------------------------
    // Slider length in pixels, as UpdateRects computed it.
    int ScrollBarHeight() const noexcept { return FScrollBarHeight; }
    int SliderSpacing() const noexcept { return FSliderSpacing; }
    // The track's blend from the background (0) to the interior colour (255).
    int TrackFade() const noexcept;
    // The track fade's worker runs.
    bool Animating() const;
    // An arrow button's auto-repeat timer runs.
    bool Repeating() const;
    // A slider drag is in progress.
    bool Dragging() const noexcept { return FPressInitiated; }
    // The mouse is over the first (up / left) or second (down / right) arrow button.
    bool ContainsButton1() const noexcept { return Contains1; }
    bool ContainsButton2() const noexcept { return Contains2; }

    // --- Accessibility --------------------------------------------------------------------------------
    // The hint (or "Vertical scroll bar" / "Horizontal scroll bar"), followed by the position in percent.
    std::wstring AccessibleName() override;
    std::wstring AccessibleValue() override;
    LONG AccessibleRole() override;
    LONG AccessibleState() override;

    // Minimised is stored only for a bar that does not minimise by itself.
    void DefineProperties(Platform::ComponentStreams::TFiler& Filer) override;
    // After reading: the range and the value are reconciled as the setters would have.
    void Loaded() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect SliderRect{};
    TRect Button1{};
    TRect Button2{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void HandleCreated() override;
    void ScaleChanged(float Scaling) override;
    void InteractionStateChanged(FXControlState AState) override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Platform::Controls::TShiftState Shift) override;
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void MouseUp(Platform::Controls::TMouseButton Button, Platform::Controls::TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, Platform::Controls::TShiftState Shift) override;
    void KeyPress(wchar_t& Key) override;
    void FocusChanged(bool Entered) override;
    void CMEnabledChanged(Platform::Controls::TMessage& Message) override;
    // A lost mouse capture ends a drag and the arrow repeat.
    void WndProc(Platform::Controls::TMessage& Message) override;

private:
    // Where the slider's start lies at Min and how far the track reaches, along the bar's axis.
    struct TTrack {
        int Start = 0;
        int Length = 0;
    };
    TTrack Track() const noexcept;
    bool WantsExpanded() const;
    // With AutoMinimise: Minimised := not WantsExpanded.
    void UpdateMinimised();
    // Ends a drag or a held arrow button.
    void EndPress();
    // Sets Value as the user changed it, then fires OnChange; false when a handler freed the bar.
    bool UserChange(int64_t NewValue);
    // One step of Delta from the current value, saturating at the range's ends.
    bool UserStep(int64_t Delta);
    void RepeatTick();
    void UpdateButtonState(int X, int Y);
    void DragTo(int X, int Y);
    // The animation's value, written by its steps on the main thread.
    void AnimationStep();

    TNotifyEvent FOnChange;
    TNotifyEvent FOnChangeValue;
    FXOrientation FOrientation = FXOrientation::Vertical;
    int FRoundness = 6;
    int64_t FValue = 0;
    int64_t FMin = 0;
    int64_t FMax = 100;
    int FSmallChange = 1;
    int FScrollBarHeight = 90;
    int FCustomScrollBarHeight = 0;
    int FPageSize = 1;
    int FSliderSpacing = 3;
    bool FEnableButtons = true;
    std::unique_ptr<Platform::Timers::TTimer> FRepeater;  // owned
    bool FAutoMinimise = true;
    int FSliderSize = 3;
    bool FMinimised = true;
    bool FPreferLeftSide = false;
    bool FAnimation = true;
    std::unique_ptr<Orvex::Animation::Component::FXIntAnim> FAnim;  // owned
    int FAnimValue = 0;
    bool FPressInitiated = false;
    std::unique_ptr<FXCompleteColorSets> FCustomColors;  // owned
    std::unique_ptr<FXCompleteColorSet> FDrawColors;     // owned
    bool Contains1 = false;
    bool Contains2 = false;
    // Which arrow button the held left button went down on (0: none), so that the repeat steps only while the
    // mouse stays on it.
    int FPressedButton = 0;
    // Grab offset of a drag that started on the slider (from the slider's start, in pixels); -1 for a press
    // beside the slider, whose drag centres the slider on the mouse.
    int FGrabOffset = -1;
};

}  // namespace Orvex::Scrollbar
