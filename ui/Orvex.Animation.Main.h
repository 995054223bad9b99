#pragma once
// The step engine that every animation shares (easing curves, step plan, delay slices, latency adjustment) and the
// asynchronous animations: plain objects whose run happens inside Start, in whatever thread calls it.

#include <atomic>
#include <cstdint>
#include <functional>

#include "Orvex.Types.h"

namespace Orvex::Animation::Main {

using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXTaskStatus;

// ---------------------------------------------------------------------------------------------------------------
// Step arithmetic. Pure functions, so that both families (and their tests) use exactly the same numbers.

// The distance from the base value at step Step (0 .. StepCount - 1) of a run covering the signed distance Delta.
// Callers truncate it toward zero. Linear, Exponential, ReverseExpo, Sinus and SinusArc go from 0 to Delta;
// Spring first swings back by about Delta / 5, then approaches Delta; Wobbly and Pulse come back to 0; Random
// jumps to one of StepCount evenly spaced values below Delta.
double CalculateAnimationValue(FXAnimationKind Kind, int Step, int StepCount, double Delta);

// How many steps a run has and how long it sleeps between them.
struct FXStepPlan {
    int TotalStep = 2;
    int SleepStep = 1;  // milliseconds
    bool operator==(const FXStepPlan&) const = default;
};
// Explicit Steps win (at least 2); otherwise 100 steps per second of Duration (at least 2); a zero duration
// gives 2 steps 1 ms apart.
FXStepPlan ComputeStepPlan(double Duration, int Steps);

// A delay is slept in equal slices, so that a stop is noticed within one slice: the longest slice of 10^k ms,
// k from DelayMaxSegment down to 0, that divides the whole delay.
struct FXDelayPlan {
    int SliceMs = 1;
    int SliceCount = 0;
    bool operator==(const FXDelayPlan&) const = default;
};
FXDelayPlan ComputeDelayPlan(double Delay, int DelayMaxSegment);

// After a step whose handlers took ElapsedMs: the pause before the next step is shortened by that time, and when
// CanSkipSteps is set and the step ran at least two step lengths late, whole steps are skipped, never past
// TotalStep - 2 (so the last step always runs). StepValue is the step that just ran.
struct FXLatencyStep {
    int StepValue = 0;
    int Pause = 0;  // milliseconds
    bool operator==(const FXLatencyStep&) const = default;
};
FXLatencyStep AdjustForLatency(int StepValue, int TotalStep, int SleepStep, int64_t ElapsedMs, bool CanSkipSteps);

// ---------------------------------------------------------------------------------------------------------------
// An animation without a thread of its own: Start runs the whole run in the calling thread and returns when it
// is over, calling OnStart, OnStep and OnFinish directly. Its caller marshals any UI change itself. Stop, Paused
// and the read accessors may be used from other threads (or from the callbacks) while a run is in progress.
class FXAsyncAnim {
public:
    using TProc = std::function<void()>;

    FXAsyncAnim();
    FXAsyncAnim(const FXAsyncAnim&) = delete;
    FXAsyncAnim& operator=(const FXAsyncAnim&) = delete;
    virtual ~FXAsyncAnim() = default;

    // Runs the animation to its end (or until Stop). Only from Stopped, and never again once stopped. With
    // FreeOnFinish, a run that completes deletes the object before Start returns (create it with new then).
    void Start();
    // Ends the run at its next check. The cancel flag stays set: a stopped object does not run again.
    void Stop();

    bool FreeOnFinish() const noexcept { return FFreeOnFinish; }
    void SetFreeOnFinish(bool Value) noexcept { FFreeOnFinish = Value; }
    FXAnimationKind Kind() const noexcept { return FKind; }
    void SetKind(FXAnimationKind Value) noexcept { FKind = Value; }
    float Delay() const noexcept { return FDelay; }
    void SetDelay(float Value) noexcept { FDelay = Value; }
    int DelayMaxSegment() const noexcept { return FDelayMaxSegment; }
    void SetDelayMaxSegment(int Value) noexcept;  // below 0: ignored
    float Duration() const noexcept { return FDuration; }
    void SetDuration(float Value) noexcept;  // below 0: ignored
    bool Inverse() const noexcept { return FInverse; }
    void SetInverse(bool Value) noexcept { FInverse = Value; }
    int Steps() const noexcept { return FSteps; }
    void SetSteps(int Value) noexcept;  // below 1: ignored
    bool LatencyAdjustments() const noexcept { return FLatencyAdjust; }
    void SetLatencyAdjustments(bool Value) noexcept { FLatencyAdjust = Value; }
    bool LatencyCanSkipSteps() const noexcept { return FLatencyCanSkipSteps; }
    void SetLatencyCanSkipSteps(bool Value) noexcept { FLatencyCanSkipSteps = Value; }

    // While a run is in progress StepValue / TotalStep, otherwise 1.
    double Percent() const noexcept;
    FXTaskStatus Status() const noexcept { return FStatus; }
    // Running: a run is in progress (also while paused). Setting it starts or stops.
    bool Running() const noexcept { return FStatus != FXTaskStatus::Stopped; }
    void SetRunning(bool Value);
    bool Paused() const noexcept { return FStatus == FXTaskStatus::Paused; }
    // Only while a run is in progress; the run waits (polling) until resumed or stopped.
    void SetPaused(bool Value) noexcept;

    int StepValue() const noexcept { return FStepValue; }
    int TotalStep() const noexcept { return FTotalStep; }
    int SleepStep() const noexcept { return FSleepStep; }

    const TProc& OnStart() const noexcept { return FOnStart; }
    void SetOnStart(TProc Value) { FOnStart = std::move(Value); }
    const TProc& OnStep() const noexcept { return FOnStep; }
    void SetOnStep(TProc Value) { FOnStep = std::move(Value); }
    const TProc& OnFinish() const noexcept { return FOnFinish; }
    void SetOnFinish(TProc Value) { FOnFinish = std::move(Value); }

protected:
    // The body of a run, in the thread that called Start; true when it ran to its end (not cancelled).
    virtual bool ExecuteAnimation();
    // Applies the current step; empty here.
    virtual void DoStepValue() {}
    bool Canceled() const noexcept { return FCanceled; }

private:
    bool WaitDelay();
    bool WaitWhilePaused();

    std::atomic<bool> FFreeOnFinish{false};
    std::atomic<FXAnimationKind> FKind{FXAnimationKind::Linear};
    std::atomic<float> FDelay{0};
    std::atomic<int> FDelayMaxSegment{2};
    std::atomic<float> FDuration{2};
    std::atomic<bool> FInverse{false};
    std::atomic<int> FSteps{0};
    std::atomic<FXTaskStatus> FStatus{FXTaskStatus::Stopped};
    std::atomic<bool> FCanceled{false};
    std::atomic<bool> FLatencyAdjust{false};
    std::atomic<bool> FLatencyCanSkipSteps{true};
    TProc FOnStart;
    TProc FOnStep;
    TProc FOnFinish;
    std::atomic<int> FStepValue{0};
    std::atomic<int> FTotalStep{2};
    std::atomic<int> FSleepStep{1};
    int FRunDepth = 0;      // Start calls in progress (a run started from OnFinish nests)
    bool FFreeDue = false;  // FreeOnFinish applies once the outermost Start returns
};

// An asynchronous animation of one integer: each step computes CurrentValue and hands it to OnValue.
class FXAsyncIntAnim : public FXAsyncAnim {
public:
    using TValueCall = std::function<void(int Value)>;

    FXAsyncIntAnim() = default;

    int StartValue() const noexcept { return FStartValue; }
    void SetStartValue(int Value) noexcept { FStartValue = Value; }
    int EndValue() const noexcept { return FEndValue; }
    void SetEndValue(int Value) noexcept { FEndValue = Value; }
    int CurrentValue() const noexcept { return FCurrentValue; }
    const TValueCall& OnValue() const noexcept { return FOnValue; }
    void SetOnValue(TValueCall Value) { FOnValue = std::move(Value); }

protected:
    bool ExecuteAnimation() override;
    void DoStepValue() override;

private:
    std::atomic<int> FStartValue{0};
    std::atomic<int> FEndValue{0};
    std::atomic<int> FDelta{0};
    std::atomic<int> FCurrentValue{0};
    TValueCall FOnValue;
};

// base + Trunc(easing value) for an integer animation: from StartValue by Delta, or with Inverse from EndValue
// back by -Delta. Both families compute their integer steps with it.
int IntAnimationStep(FXAnimationKind Kind,
                     int Step,
                     int StepCount,
                     int StartValue,
                     int EndValue,
                     int Delta,
                     bool Inverse);

}  // namespace Orvex::Animation::Main
