#include "Orvex.Animation.Main.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace Orvex::Animation::Main {

using Orvex::Types::Round;
using Orvex::Types::Trunc;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Random steps may be computed on several animation threads at once: one generator per thread.
int RandomBelow(int Count) {
    thread_local std::mt19937 Generator([] {
        LARGE_INTEGER Counter{};
        QueryPerformanceCounter(&Counter);
        return static_cast<std::mt19937::result_type>(uint64_t(Counter.QuadPart) ^
                                                      (uint64_t(GetCurrentThreadId()) << 16));
    }());
    std::uniform_int_distribution<int> Distribution(0, Count - 1);
    return Distribution(Generator);
}

int64_t ElapsedMilliseconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Since).count();
}

// Sleeps in short slices so that a cancellation from another thread ends the wait soon.
void SleepUnlessCanceled(int Ms, const std::atomic<bool>& Canceled) {
    constexpr int Slice = 10;
    while (Ms > 0 && !Canceled) {
        const int Part = std::min(Ms, Slice);
        Sleep(DWORD(Part));
        Ms -= Part;
    }
}

}  // namespace

double CalculateAnimationValue(FXAnimationKind Kind, int Step, int StepCount, double Delta) {
    // A run always has at least two steps; a shorter one is treated as already at its end.
    const double T = StepCount >= 2 ? double(Step) / double(StepCount - 1) : 1.0;
    const double S = Delta > 0 ? 1.0 : (Delta < 0 ? -1.0 : 0.0);
    const double A = std::fabs(Delta);
    switch (Kind) {
        case FXAnimationKind::Linear:
            return T * Delta;
        case FXAnimationKind::Exponential:
            return S * (std::pow(A + 1, T) - 1);
        case FXAnimationKind::ReverseExpo:
            return Delta - S * (std::pow(A + 1, 1 - T) - 1);
        case FXAnimationKind::Random:
            return StepCount >= 1 ? double(RandomBelow(StepCount)) / double(StepCount) * Delta : 0.0;
        case FXAnimationKind::Spring: {
            const double N = double(StepCount);
            const double U = (N - 1) / 5;
            if (Step < U)
                return S * std::pow(A / 5, 1 - Step / U) - Delta / 5;
            return Delta - S * std::pow(1.2 * A, 1 - (Step - U) / (N - U));
        }
        case FXAnimationKind::Sinus:
            return std::sin(T * Pi / 2) * Delta;
        case FXAnimationKind::SinusArc:
            if (T <= 0.5)
                return std::sin(T * Pi) / 2 * Delta;
            // sin((t + 1)pi) written as -sin((1 - t)pi): the same curve, but 1 - t is exact here and sin(0) is
            // exactly 0, so the last step lands on Delta instead of one unit short after truncation.
            return (-std::sin((1 - T) * Pi) / 2 + 1) * Delta;
        case FXAnimationKind::Wobbly:
            return std::sin(T * 2 * Pi) * Delta;
        case FXAnimationKind::Pulse:
            return std::sin(T * Pi) * Delta;
    }
    return T * Delta;
}

FXStepPlan ComputeStepPlan(double Duration, int Steps) {
    FXStepPlan Plan;
    if (Steps > 0) {
        Plan.TotalStep = std::max(2, Steps);
        Plan.SleepStep = std::max(1, Trunc(Duration * 1000 / Plan.TotalStep));
    } else if (Duration != 0) {
        Plan.TotalStep = std::max(2, Round(Duration * 100));
        Plan.SleepStep = 10;
    } else {
        Plan.TotalStep = 2;
        Plan.SleepStep = 1;
    }
    return Plan;
}

FXDelayPlan ComputeDelayPlan(double Delay, int DelayMaxSegment) {
    const int64_t Total = Round(Delay * 1000);
    if (Total <= 0)
        return FXDelayPlan{1, 0};
    // 10^9 ms is the longest slice an int holds; longer ones would never divide a delay an int can express.
    int K = std::clamp(DelayMaxSegment, 0, 9);
    int64_t Slice = 1;
    for (int I = 0; I < K; ++I)
        Slice *= 10;
    while (K > 0 && Total % Slice != 0) {
        --K;
        Slice /= 10;
    }
    return FXDelayPlan{int(Slice), int(Total / Slice)};
}

FXLatencyStep AdjustForLatency(int StepValue, int TotalStep, int SleepStep, int64_t ElapsedMs, bool CanSkipSteps) {
    const int64_t E = std::max<int64_t>(0, ElapsedMs);
    FXLatencyStep Result{StepValue, int(std::max<int64_t>(0, int64_t(SleepStep) - E))};
    if (CanSkipSteps && SleepStep > 0 && E >= 2 * int64_t(SleepStep)) {
        const int64_t Skipped = int64_t(StepValue) + E / SleepStep - 1;
        Result.StepValue = int(std::max<int64_t>(StepValue, std::min<int64_t>(Skipped, int64_t(TotalStep) - 2)));
    }
    return Result;
}

int IntAnimationStep(FXAnimationKind Kind,
                     int Step,
                     int StepCount,
                     int StartValue,
                     int EndValue,
                     int Delta,
                     bool Inverse) {
    const int64_t Base = Inverse ? EndValue : StartValue;
    const int64_t D = Inverse ? -int64_t(Delta) : int64_t(Delta);
    const int64_t Value = Base + Trunc(CalculateAnimationValue(Kind, Step, StepCount, double(D)));
    return int(std::clamp<int64_t>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// ---------------------------------------------------------------------------------------------------------------

FXAsyncAnim::FXAsyncAnim() = default;

void FXAsyncAnim::SetDelayMaxSegment(int Value) noexcept {
    if (Value >= 0)
        FDelayMaxSegment = Value;
}

void FXAsyncAnim::SetDuration(float Value) noexcept {
    if (Value >= 0)
        FDuration = Value;
}

void FXAsyncAnim::SetSteps(int Value) noexcept {
    if (Value >= 1)
        FSteps = Value;
}

double FXAsyncAnim::Percent() const noexcept {
    if (FStatus == FXTaskStatus::Stopped)
        return 1;
    return double(FStepValue) / double(FTotalStep);
}

void FXAsyncAnim::SetRunning(bool Value) {
    if (Value == Running())
        return;
    if (Value)
        Start();
    else
        Stop();
}

void FXAsyncAnim::SetPaused(bool Value) noexcept {
    FXTaskStatus Current = FStatus;
    if (Current == FXTaskStatus::Stopped)
        return;
    // A run that ends meanwhile sets Stopped itself; never overwrite that.
    FStatus.compare_exchange_strong(Current, Value ? FXTaskStatus::Paused : FXTaskStatus::Running);
}

void FXAsyncAnim::Start() {
    // A stopped object stays stopped: the cancel flag is never cleared.
    if (FStatus != FXTaskStatus::Stopped || FCanceled)
        return;
    const FXStepPlan Plan = ComputeStepPlan(FDuration, FSteps);
    FTotalStep = Plan.TotalStep;
    FSleepStep = Plan.SleepStep;
    FStepValue = 0;
    FStatus = FXTaskStatus::Running;
    // OnFinish may start the object again, so a run can end inside an outer run's callback: only the outermost
    // Start frees the object, once its callbacks are over.
    ++FRunDepth;
    bool Completed = false;
    try {
        Completed = ExecuteAnimation();
    } catch (...) {
        --FRunDepth;
        throw;
    }
    --FRunDepth;
    if (Completed && FFreeOnFinish)
        FFreeDue = true;
    if (FRunDepth == 0 && FFreeDue)
        delete this;
}

void FXAsyncAnim::Stop() {
    FCanceled = true;
}

bool FXAsyncAnim::WaitWhilePaused() {
    while (FStatus == FXTaskStatus::Paused && !FCanceled)
        Sleep(5);
    return !FCanceled;
}

bool FXAsyncAnim::WaitDelay() {
    const FXDelayPlan Plan = ComputeDelayPlan(FDelay, FDelayMaxSegment);
    for (int I = 0; I < Plan.SliceCount; ++I) {
        SleepUnlessCanceled(Plan.SliceMs, FCanceled);
        if (!WaitWhilePaused())
            return false;
    }
    return !FCanceled;
}

bool FXAsyncAnim::ExecuteAnimation() {
    if (!WaitDelay()) {
        // A cancelled run ends without OnFinish, but it is over: say so.
        FStatus = FXTaskStatus::Stopped;
        return false;
    }
    if (FOnStart)
        FOnStart();
    FStepValue = 0;
    while (FStepValue < FTotalStep) {
        if (!WaitWhilePaused())
            break;
        DoStepValue();
        const auto StepTime = std::chrono::steady_clock::now();
        if (FOnStep)
            FOnStep();
        if (FCanceled)
            break;
        const int Step = FStepValue;
        const int Total = FTotalStep;
        const int SleepMs = FSleepStep;
        if (Step < Total - 1 && SleepMs > 0) {
            int Pause = SleepMs;
            if (FLatencyAdjust) {
                const FXLatencyStep Adjusted =
                    AdjustForLatency(Step, Total, SleepMs, ElapsedMilliseconds(StepTime), FLatencyCanSkipSteps);
                FStepValue = Adjusted.StepValue;
                Pause = Adjusted.Pause;
            }
            SleepUnlessCanceled(Pause, FCanceled);
        }
        ++FStepValue;
    }
    FStatus = FXTaskStatus::Stopped;
    if (FCanceled)
        return false;
    if (FOnFinish)
        FOnFinish();
    return true;
}

bool FXAsyncIntAnim::ExecuteAnimation() {
    FDelta = int(int64_t(FEndValue) - int64_t(FStartValue));
    return FXAsyncAnim::ExecuteAnimation();
}

void FXAsyncIntAnim::DoStepValue() {
    FCurrentValue = IntAnimationStep(Kind(), StepValue(), TotalStep(), FStartValue, FEndValue, FDelta, Inverse());
    if (FOnValue)
        FOnValue(FCurrentValue);
}

}  // namespace Orvex::Animation::Main
