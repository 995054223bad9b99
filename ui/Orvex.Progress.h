#pragma once
// The framework's thin progress indicator: a rounded track line with a thicker rounded bar over it, horizontal or
// vertical, in four kinds (normal, an endless moving segment for work of unknown length, paused, error). Value
// changes glide to the new value and the moving segment sweeps along the track; each is driven by a worker thread
// of lowest priority that repaints through the main thread every 10 ms and ends as soon as nothing moves.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.Threads.h"

namespace Orvex::Progress {

using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXCompleteColorSets;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXControlState;
using Orvex::Types::FXOrientation;
using Orvex::Types::FXPercent;
using Orvex::Types::FXProgressKind;
using Platform::Classes::TComponent;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;

// Number of 10 ms steps a value glide takes from the old to the new value.
inline constexpr int ProgressGlideSteps = 25;

// The progress bar.
//
// Threads: the glide and the sweep threads belong to the control (they are not self-freeing), so that switching
// the sweep off and destroying the control can tell them to stop and wait until they have ended; a step that is
// handed to the main thread after the stop request does nothing. The fields both threads and the main thread touch
// are atomic. Once a glide has arrived or the sweep is switched off, no thread of the control is left running.
class FXProgress : public FXWindowsControl {
    PLATFORM_CLASS(FXProgress, FXWindowsControl)
public:
    explicit FXProgress(TComponent* AOwner);
    ~FXProgress() override;

    // --- Properties -----------------------------------------------------------------------------------
    FXCompleteColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXCompleteColorSets* Value);
    // Paused (ForeGround) and error (BackGround) colours of each theme.
    FXColorSets* CustomOtherColors() const noexcept { return FCustomOtherColors.get(); }
    void SetCustomOtherColors(const FXColorSets* Value);
    // The resolved colours (after UpdateColors).
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const FXColorSet& OtherColors() const noexcept { return *FOtherColors; }
    // The colour the bar is filled with for the current kind.
    TColor BarColor() const noexcept;

    FXPercent Value() const noexcept { return FValue.load(); }
    // Values outside 0..100 and the current value are ignored; with Animations the bar glides to the new value.
    void SetValue(FXPercent AValue);
    bool Animations() const noexcept { return FAnimations; }
    void SetAnimations(bool AValue) noexcept { FAnimations = AValue; }
    FXOrientation Orientation() const noexcept { return FOrientation; }
    // A change exchanges width and height (when the control can update).
    void SetOrientation(FXOrientation AValue);
    FXProgressKind ProgressKind() const noexcept { return FProgressKind; }
    // Intermediate starts the moving segment, any other kind stops it.
    void SetProgressKind(FXProgressKind AValue);
    int ProgressActiveLineSize() const noexcept { return FProgressActiveLineSize; }
    void SetProgressActiveLineSize(int AValue);
    int ProgressLineSize() const noexcept { return FProgressLineSize; }
    void SetProgressLineSize(int AValue);

    // Stops the moving segment and sets value and glide to 0 at once; the kind stays.
    void Reset();

    TColor Background() const override;

    // What is moving now: a glide thread or the sweep thread that has not ended yet.
    bool Gliding() const noexcept;
    bool Sweeping() const noexcept;
    // The offset added to the value while it glides (0 when at rest).
    float ValueAdd() const noexcept { return FValueAdd.load(); }
    // The moving segment's position and length along the axis, in pixels.
    int InterOffset() const noexcept { return FOffset.load(); }
    int InterSize() const noexcept { return FInterSize.load(); }

    // --- Accessibility --------------------------------------------------------------------------------
    // The text or hint, followed by the value in percent (or the kind's word where there is no value to tell).
    std::wstring AccessibleName() override;
    std::wstring AccessibleValue() override;
    LONG AccessibleRole() override;
    LONG AccessibleState() override;

    // Layout rectangles, set by UpdateRects.
    TRect DrawRect{};
    TRect FilledRect{};
    TRect LineRect{};

protected:
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void ScaleChanged(float Scaling) override;
    void InteractionStateChanged(FXControlState AState) override;
    void CMEnabledChanged(Platform::Controls::TMessage& Message) override;

private:
    class TGlideThread;
    class TSweepThread;

    // Starts the glide from OldValue to the current value, unless a glide is still under way (it notices the
    // new target itself).
    void AnimateValue(FXPercent OldValue);
    // Switches the moving segment on or off.
    void SetAnimationThread(bool Active);
    // One step of the moving segment (main thread).
    void SweepStep();
    // The track length the segment travels along.
    int TrackLength() const;
    // Tells both threads to stop and waits until they have ended.
    void StopThreads();

    std::unique_ptr<FXCompleteColorSet> FDrawColors;     // owned
    std::unique_ptr<FXCompleteColorSets> FCustomColors;  // owned
    std::unique_ptr<FXColorSet> FOtherColors;            // owned
    std::unique_ptr<FXColorSets> FCustomOtherColors;     // owned
    bool FAnimations = true;
    FXOrientation FOrientation = FXOrientation::Horizontal;
    std::atomic<int> FOffset{0};
    std::atomic<int> FInterSize{0};
    std::atomic<int> FLengthState{0};
    std::unique_ptr<TGlideThread> FProgressThread;  // owned
    std::atomic<int> FProgressPos{0};
    std::unique_ptr<TSweepThread> FAnimateThread;  // owned
    Platform::Threads::TEvent FThreadFinishedEvent{true, false};
    std::atomic<bool> FThreadActive{false};
    std::atomic<FXPercent> FValue{0};
    std::atomic<float> FValueAdd{0};
    std::atomic<float> FValueAddMax{0};
    FXProgressKind FProgressKind = FXProgressKind::Normal;
    int FProgressActiveLineSize = 4;
    int FProgressLineSize = 2;
};

}  // namespace Orvex::Progress
