#pragma once
// Animation components placed on forms: each run has its own worker thread, and every write of the animated
// property (addressed by a dotted path on the target component) and every event happen on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "Orvex.Animation.Main.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.Threads.h"
#include "Platform.TypInfo.h"

namespace Orvex::Animation::Component {

using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXTaskStatus;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::TypInfo::TTypeKinds;

// Step is 0-based; TotalSteps is the step count of the run.
using TAniStepEvent = std::function<void(TObject* Sender, int Step, int TotalSteps)>;

class FXAnimationController;

// The worker of one run. Execute calls the animation's ExecuteAnimation.
class TAnimationThread : public Platform::Threads::TThread {
    PLATFORM_CLASS_NO_PROPERTIES(TAnimationThread, Platform::Threads::TThread)
public:
    // Created suspended; the animation starts it.
    explicit TAnimationThread(FXAnimationController* AAnim);
    ~TAnimationThread() override;

protected:
    void Execute() override;

private:
    friend class FXAnimationController;

    FXAnimationController* FAnimation;  // not owned
    // Main thread only: one of this worker's synchronised calls is running. Destroying or replacing the worker
    // then must not wait for it (it is blocked until that call returns).
    bool FInSynchronizedCall = false;
};

// The base of the animation components. A run (Start) computes a step plan, then a new worker thread sleeps the
// delay, raises OnStart, applies every step (DoStepValue) and raises OnStep, sleeping between steps, and at the
// end loops or sets Stopped and raises OnFinish. The base animates nothing: its ValueKinds is empty.
//
// Threads: use the component from the main thread. The worker hands every property write and every event to the
// main thread with one blocking synchronised call, so the animation advances only while the main thread runs its
// message loop (or waits through Platform::Threads). A stopped or destroyed run raises nothing more.
class FXAnimationController : public TComponent {
    PLATFORM_CLASS(FXAnimationController, Platform::Classes::TComponent)
public:
    explicit FXAnimationController(TComponent* AOwner);
    ~FXAnimationController() override;

    // Only from Stopped. Refused silently when StartFromCurrent is set without a Component, or when a Component
    // is set and PropertyName does not lead to a property of a kind this class animates.
    void Start();
    // Only from Stopped: toggles Inverse, then starts.
    void StartInverse();
    // From Running or Paused: status Stopped at once, without OnFinish; the worker ends at its next check and
    // writes nothing more.
    void Stop();
    // From Running or Paused: Stop, then Start.
    void Restart();

    float Delay() const noexcept { return FDelay; }
    void SetDelay(float Value) noexcept { FDelay = Value; }
    int DelayMaxSegment() const noexcept { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int Value) noexcept;  // below 0: ignored
    float Duration() const noexcept { return FDuration; }
    void SetDuration(float Value) noexcept;  // below 0: ignored
    FXAnimationKind Kind() const noexcept { return FKind; }
    void SetKind(FXAnimationKind Value) noexcept { FKind = Value; }
    bool Inverse() const noexcept { return FInverse; }
    void SetInverse(bool Value) noexcept { FInverse = Value; }
    int Steps() const noexcept { return FSteps; }
    void SetSteps(int Value) noexcept;  // below 0: ignored
    bool LatencyAdjustments() const noexcept { return FLatencyAdjust; }
    void SetLatencyAdjustments(bool Value) noexcept { FLatencyAdjust = Value; }
    bool LatencyCanSkipSteps() const noexcept { return FLatencyCanSkipSteps; }
    void SetLatencyCanSkipSteps(bool Value) noexcept { FLatencyCanSkipSteps = Value; }
    bool StartFromCurrent() const noexcept { return FStartFromCurrent; }
    void SetStartFromCurrent(bool Value) noexcept { FStartFromCurrent = Value; }
    bool Loop() const noexcept { return FLoop; }
    void SetLoop(bool Value) noexcept { FLoop = Value; }
    bool LoopInverse() const noexcept { return FLoopInverse; }
    void SetLoopInverse(bool Value) noexcept { FLoopInverse = Value; }
    bool LoopDelay() const noexcept { return FLoopDelay; }
    void SetLoopDelay(bool Value) noexcept { FLoopDelay = Value; }
    const std::wstring& PropertyName() const noexcept { return FPropertyName; }
    void SetPropertyName(const std::wstring& Value) { FPropertyName = Value; }
    // The target; not owned. It is forgotten when it is freed.
    TComponent* Component() const noexcept { return FComponent; }
    void SetComponent(TComponent* Value);

    // While a run is in progress StepValue / (TotalStep - 1), otherwise 1.
    double Percent() const noexcept;
    FXTaskStatus Status() const noexcept { return FStatus; }
    // A run is in progress (also while paused). Setting it starts or stops.
    bool Running() const noexcept { return FStatus != FXTaskStatus::Stopped; }
    void SetRunning(bool Value);
    bool Paused() const noexcept { return FStatus == FXTaskStatus::Paused; }
    // Only while a run is in progress. The worker halts at its next step (or delay slice) and waits.
    void SetPaused(bool Value);

    // The step plan and position of the current or last run.
    int StepValue() const noexcept { return FStepValue; }
    int TotalStep() const noexcept { return FTotalStep; }
    int SleepStep() const noexcept { return FSleepStep; }

    const TNotifyEvent& OnStart() const noexcept { return FOnStart; }
    void SetOnStart(TNotifyEvent Value);
    const TNotifyEvent& OnFinish() const noexcept { return FOnFinish; }
    void SetOnFinish(TNotifyEvent Value);
    const TNotifyEvent& OnLoop() const noexcept { return FOnLoop; }
    void SetOnLoop(TNotifyEvent Value);
    const TAniStepEvent& OnStep() const noexcept { return FOnStep; }
    void SetOnStep(TAniStepEvent Value);

protected:
    friend class TAnimationThread;

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The body of a run, on the worker thread.
    virtual void ExecuteAnimation();
    // Applies the current step, on the worker thread; empty here.
    virtual void DoStepValue() {}

    // For the worker: runs Method on the main thread and waits for it, unless the run was stopped (or the
    // animation destroyed) first; an exception from Method goes to the unhandled-exception handler. When it
    // returns, the caller checks Platform::Threads::TThread::CheckTerminated() before touching the animation
    // again: a stopped run may have lost its animation meanwhile.
    static void Synchronize(const std::function<void()>& Method);
    // True when PropertyName resolves on Component to a property whose kind is in ValueKinds; main thread.
    bool PropertyValid() const;
    // Ends the worker of the current or last run. Every derived class whose run reads its own members calls it
    // first in its destructor, like TThread's TerminateAndWait.
    void FinishWorker();

    TTypeKinds ValueKinds = 0;                // property kinds this class can animate
    std::atomic<bool> ComponentBased{false};  // a target component was set when the run started

private:
    bool RunDelay(Platform::Threads::TThread& Worker);
    void RaiseStart();
    void RaiseStep();
    void RaiseLoop();
    void FinishRun();

    std::atomic<FXAnimationKind> FKind{FXAnimationKind::Linear};
    std::atomic<float> FDelay{0};
    std::atomic<int> FDelayMaxSegment{2};
    std::atomic<float> FDuration{2};
    std::atomic<bool> FInverse{false};
    std::atomic<int> FSteps{0};
    std::atomic<FXTaskStatus> FStatus{FXTaskStatus::Stopped};
    std::atomic<bool> FLatencyAdjust{false};
    std::atomic<bool> FLatencyCanSkipSteps{true};
    std::atomic<bool> FLoop{false};
    std::atomic<bool> FLoopInverse{false};
    std::atomic<bool> FLoopDelay{false};
    std::atomic<bool> FStartFromCurrent{false};
    std::wstring FPropertyName;  // main thread only
    // Events are called on the main thread; the worker only asks whether they are assigned.
    TNotifyEvent FOnStart;
    TNotifyEvent FOnFinish;
    TNotifyEvent FOnLoop;
    TAniStepEvent FOnStep;
    std::atomic<bool> FHasOnStart{false};
    std::atomic<bool> FHasOnFinish{false};
    std::atomic<bool> FHasOnLoop{false};
    std::atomic<bool> FHasOnStep{false};
    TAnimationThread* FThread = nullptr;  // owned; worker of the current or last run
    TComponent* FComponent = nullptr;     // not owned; main thread only
    std::atomic<int> FStepValue{0};
    std::atomic<int> FTotalStep{2};
    std::atomic<int> FSleepStep{1};
};

// Animates an Integer or Int64 property from StartValue to EndValue (or back, with Inverse).
class FXIntAnim : public FXAnimationController {
    PLATFORM_CLASS(FXIntAnim, FXAnimationController)
public:
    explicit FXIntAnim(TComponent* AOwner);
    ~FXIntAnim() override;

    int StartValue() const noexcept { return FStartValue; }
    void SetStartValue(int Value) noexcept { FStartValue = Value; }
    int EndValue() const noexcept { return FEndValue; }
    void SetEndValue(int Value) noexcept { FEndValue = Value; }
    // The value of the last step computed.
    int CurrentValue() const noexcept { return FCurrentValue; }

protected:
    // With StartFromCurrent, takes StartValue from the property first (read on the main thread).
    void ExecuteAnimation() override;
    // Computes CurrentValue and, when the run has a target, writes it on the main thread.
    void DoStepValue() override;

private:
    std::atomic<int> FStartValue{0};
    std::atomic<int> FEndValue{0};
    std::atomic<int> FDelta{0};
    std::atomic<int> FCurrentValue{0};
};

}  // namespace Orvex::Animation::Component
