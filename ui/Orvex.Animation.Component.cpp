#include "Orvex.Animation.Component.h"

#include <chrono>
#include <exception>

namespace Orvex::Animation::Component {

using Orvex::Animation::Main::AdjustForLatency;
using Orvex::Animation::Main::ComputeDelayPlan;
using Orvex::Animation::Main::ComputeStepPlan;
using Orvex::Animation::Main::FXDelayPlan;
using Orvex::Animation::Main::FXLatencyStep;
using Orvex::Animation::Main::FXStepPlan;
using Orvex::Animation::Main::IntAnimationStep;
using Platform::Threads::TThread;
using namespace Platform::TypInfo;

// Lifetime of a run, in short: the animation lives at least as long as its worker touches it outside a
// synchronised call, because stopping the worker from the main thread (Start, destruction) waits for it. Only
// while the main thread is inside one of the worker's synchronised calls (an event handler that restarts or frees
// the animation) is waiting impossible; the worker is then terminated and left to free itself, and since every
// synchronised call is followed by a termination check, it returns without touching the animation again.

TAnimationThread::TAnimationThread(FXAnimationController* AAnim) : FAnimation(AAnim) {}

TAnimationThread::~TAnimationThread() {
    TerminateAndWait();
}

void TAnimationThread::Execute() {
    if (FAnimation)
        FAnimation->ExecuteAnimation();
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXAnimationController::StaticClassInfo() {
    using C = FXAnimationController;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"Delay", &C::Delay, &C::SetDelay)
            .Default(0.0)
            .Property(L"DelayMaxSegment", &C::DelayMaxSegment, &C::SetDelayMaxSegment)
            .Default(2)
            .Property(L"Duration", &C::Duration, &C::SetDuration)
            .Property(L"Kind", &C::Kind, &C::SetKind)
            .Property(L"Inverse", &C::Inverse, &C::SetInverse)
            .Default(false)
            .Property(L"Steps", &C::Steps, &C::SetSteps)
            .Property(L"LatencyAdjustments", &C::LatencyAdjustments, &C::SetLatencyAdjustments)
            .Default(false)
            .Property(L"LatencyCanSkipSteps", &C::LatencyCanSkipSteps, &C::SetLatencyCanSkipSteps)
            .Default(true)
            .Property(L"StartFromCurrent", &C::StartFromCurrent, &C::SetStartFromCurrent)
            .Property(L"Loop", &C::Loop, &C::SetLoop)
            .Default(false)
            .Property(L"LoopInverse", &C::LoopInverse, &C::SetLoopInverse)
            .Default(false)
            .Property(L"LoopDelay", &C::LoopDelay, &C::SetLoopDelay)
            .Default(false)
            .Property(L"PropertyName", &C::PropertyName, &C::SetPropertyName)
            .Property(L"Component", &C::Component, &C::SetComponent)
            .Property(L"Percent", &C::Percent)
            .Property(L"OnStart", &C::OnStart, &C::SetOnStart)
            .Property(L"OnFinish", &C::OnFinish, &C::SetOnFinish)
            .Property(L"OnLoop", &C::OnLoop, &C::SetOnLoop)
            .Property(L"OnStep", &C::OnStep, &C::SetOnStep));
    return Info;
}

FXAnimationController::FXAnimationController(TComponent* AOwner) : TComponent(AOwner) {}

FXAnimationController::~FXAnimationController() {
    FinishWorker();
}

void FXAnimationController::FinishWorker() {
    TAnimationThread* Worker = FThread;
    if (!Worker)
        return;
    FThread = nullptr;
    if (Worker->Started() && !Worker->Finished()) {
        Worker->Terminate();
        if (Worker->FInSynchronizedCall) {
            // Called from inside this worker's own synchronised call: it cannot end before that call returns.
            // It is terminated, so it returns from the call without touching the animation and frees itself.
            Worker->SetFreeOnTerminate(true);
            return;
        }
    }
    // Waiting (inside the thread's destructor) keeps running synchronised calls on the main thread, so a worker
    // blocked in one gets through it; a terminated run's calls do nothing.
    delete Worker;
}

void FXAnimationController::SetDelayMaxSegment(int Value) noexcept {
    if (Value >= 0)
        FDelayMaxSegment = Value;
}

void FXAnimationController::SetDuration(float Value) noexcept {
    if (Value >= 0)
        FDuration = Value;
}

void FXAnimationController::SetSteps(int Value) noexcept {
    if (Value >= 0)
        FSteps = Value;
}

void FXAnimationController::SetComponent(TComponent* Value) {
    if (Value == FComponent)
        return;
    if (FComponent)
        RemoveFreeNotification(FComponent);
    FComponent = Value;
    if (FComponent)
        FComponent->FreeNotification(this);
}

void FXAnimationController::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent && AComponent == FComponent)
        FComponent = nullptr;
    TComponent::Notification(AComponent, Operation);
}

void FXAnimationController::SetOnStart(TNotifyEvent Value) {
    FOnStart = std::move(Value);
    FHasOnStart = bool(FOnStart);
}

void FXAnimationController::SetOnFinish(TNotifyEvent Value) {
    FOnFinish = std::move(Value);
    FHasOnFinish = bool(FOnFinish);
}

void FXAnimationController::SetOnLoop(TNotifyEvent Value) {
    FOnLoop = std::move(Value);
    FHasOnLoop = bool(FOnLoop);
}

void FXAnimationController::SetOnStep(TAniStepEvent Value) {
    FOnStep = std::move(Value);
    FHasOnStep = bool(FOnStep);
}

double FXAnimationController::Percent() const noexcept {
    if (FStatus == FXTaskStatus::Stopped)
        return 1;
    return double(FStepValue) / double(FTotalStep - 1);
}

void FXAnimationController::SetRunning(bool Value) {
    if (Value == Running())
        return;
    if (Value)
        Start();
    else
        Stop();
}

void FXAnimationController::SetPaused(bool Value) {
    if (FStatus == FXTaskStatus::Stopped || Value == Paused())
        return;
    if (FThread)
        FThread->SetPaused(Value);
    FStatus = Value ? FXTaskStatus::Paused : FXTaskStatus::Running;
}

bool FXAnimationController::PropertyValid() const {
    if (FPropertyName.empty() || !FComponent)
        return false;
    TObject* Target = nullptr;
    const TPropInfo* Info = nullptr;
    if (!FindPropPath(FComponent, FPropertyName, Target, Info) || !Info)
        return false;
    return KindIn(ValueKinds, Info->Kind());
}

void FXAnimationController::Start() {
    if (FStatus != FXTaskStatus::Stopped)
        return;
    const bool HasComponent = FComponent != nullptr;
    if (FStartFromCurrent && !HasComponent)
        return;
    if (HasComponent && !PropertyValid())
        return;
    const FXStepPlan Plan = ComputeStepPlan(FDuration, FSteps);
    // The previous worker is over or stopped; it must be gone before the new run reuses the run's fields.
    FinishWorker();
    ComponentBased = HasComponent;
    FTotalStep = Plan.TotalStep;
    FSleepStep = Plan.SleepStep;
    FStepValue = 0;
    FThread = new TAnimationThread(this);
    FStatus = FXTaskStatus::Running;
    FThread->Start();
}

void FXAnimationController::StartInverse() {
    if (FStatus != FXTaskStatus::Stopped)
        return;
    FInverse = !FInverse;
    Start();
}

void FXAnimationController::Stop() {
    if (FStatus == FXTaskStatus::Stopped)
        return;
    if (FThread)
        FThread->Terminate();
    FStatus = FXTaskStatus::Stopped;
}

void FXAnimationController::Restart() {
    if (FStatus == FXTaskStatus::Stopped)
        return;
    Stop();
    Start();
}

// --- The run, on the worker thread -----------------------------------------------------------------------------

void FXAnimationController::Synchronize(const std::function<void()>& Method) {
    auto* Worker = dynamic_cast<TAnimationThread*>(TThread::CurrentThread());
    if (!Worker)
        return;
    TThread::Synchronize([Worker, &Method] {
        // Stop and destruction happen on the main thread, so this check cannot race with them.
        if (Worker->Terminated())
            return;
        // The animation is alive (freeing it terminates the worker first) but may be on its way out with its
        // owner: the owner's other parts (controls, handlers' objects) go before it, and one of them waiting for
        // a thread of its own runs this call. A run whose animation is being destroyed raises and writes nothing.
        if (Worker->FAnimation != nullptr && Worker->FAnimation->IsDestroying()) {
            Worker->Terminate();
            return;
        }
        Worker->FInSynchronizedCall = true;
        try {
            Method();
        } catch (...) {
            // An event handler's failure is the program's to show; it does not end the worker.
            Platform::Threads::HandleUnhandledException(std::current_exception());
        }
        Worker->FInSynchronizedCall = false;
    });
}

bool FXAnimationController::RunDelay(TThread& Worker) {
    const FXDelayPlan Plan = ComputeDelayPlan(FDelay, FDelayMaxSegment);
    for (int I = 0; I < Plan.SliceCount; ++I) {
        if (!Worker.SleepUnlessTerminated(uint32_t(Plan.SliceMs)))
            return false;
        if (!Worker.WaitWhilePaused())
            return false;
    }
    return !Worker.Terminated();
}

void FXAnimationController::RaiseStart() {
    if (!FHasOnStart)
        return;
    Synchronize([this] {
        const TNotifyEvent Handler = FOnStart;  // the handler may free this animation
        if (Handler)
            Handler(this);
    });
}

void FXAnimationController::RaiseStep() {
    if (!FHasOnStep)
        return;
    Synchronize([this] {
        const TAniStepEvent Handler = FOnStep;
        if (Handler)
            Handler(this, FStepValue, FTotalStep);
    });
}

void FXAnimationController::RaiseLoop() {
    if (!FHasOnLoop)
        return;
    Synchronize([this] {
        const TNotifyEvent Handler = FOnLoop;
        if (Handler)
            Handler(this);
    });
}

void FXAnimationController::FinishRun() {
    // Stopped is set on the main thread together with OnFinish, so that the main thread never sees a finished
    // run whose OnFinish is still to come (a Start in between would swallow it).
    Synchronize([this] {
        FStatus = FXTaskStatus::Stopped;
        const TNotifyEvent Handler = FOnFinish;
        if (Handler)
            Handler(this);
    });
}

void FXAnimationController::ExecuteAnimation() {
    TThread* Worker = TThread::CurrentThread();
    if (!Worker)
        return;
    if (!RunDelay(*Worker))
        return;
    RaiseStart();
    if (Worker->Terminated())
        return;
    for (;;) {
        FStepValue = 0;
        while (FStepValue < FTotalStep) {
            if (Worker->Terminated() || !Worker->WaitWhilePaused())
                return;
            DoStepValue();
            if (Worker->Terminated())
                return;
            const auto StepTime = std::chrono::steady_clock::now();
            RaiseStep();
            if (Worker->Terminated())
                return;
            const int Step = FStepValue;
            const int Total = FTotalStep;
            const int SleepMs = FSleepStep;
            if (Step < Total - 1 && SleepMs > 0) {
                int Pause = SleepMs;
                if (FLatencyAdjust) {
                    const int64_t Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - StepTime)
                                                .count();
                    const FXLatencyStep Adjusted =
                        AdjustForLatency(Step, Total, SleepMs, Elapsed, FLatencyCanSkipSteps);
                    FStepValue = Adjusted.StepValue;
                    Pause = Adjusted.Pause;
                }
                if (Pause > 0 && !Worker->SleepUnlessTerminated(uint32_t(Pause)))
                    return;
            }
            ++FStepValue;
        }
        if (Worker->Terminated())
            return;
        if (!FLoop) {
            FinishRun();
            return;
        }
        if (FLoopDelay && !RunDelay(*Worker))
            return;
        if (Worker->Terminated())
            return;
        if (FLoopInverse)
            FInverse = !FInverse;
        RaiseLoop();
        if (Worker->Terminated())
            return;
    }
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXIntAnim::StaticClassInfo() {
    using C = FXIntAnim;
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"StartValue", &C::StartValue, &C::SetStartValue)
                                     .Property(L"EndValue", &C::EndValue, &C::SetEndValue)
                                     .Property(L"CurrentValue", &C::CurrentValue));
    return Info;
}

FXIntAnim::FXIntAnim(TComponent* AOwner) : FXAnimationController(AOwner) {
    ValueKinds = TypeKindBit(tkInteger) | TypeKindBit(tkInt64);
}

FXIntAnim::~FXIntAnim() {
    // The worker calls DoStepValue and reads this class's fields: it must end while they exist.
    FinishWorker();
}

void FXIntAnim::ExecuteAnimation() {
    if (StartFromCurrent()) {
        // Read on the main thread: the target may be a control that the main thread changes or frees.
        bool Read = false;
        int Current = 0;
        Synchronize([this, &Read, &Current] {
            TObject* Target = nullptr;
            const TPropInfo* Info = nullptr;
            if (Component() && FindPropPath(Component(), PropertyName(), Target, Info) && Info &&
                KindIn(ValueKinds, Info->Kind())) {
                Current = int(Info->GetOrd(Target));
                Read = true;
            }
        });
        if (TThread::CheckTerminated())
            return;
        if (Read)
            FStartValue = Current;
    }
    FDelta = int(int64_t(FEndValue) - int64_t(FStartValue));
    FXAnimationController::ExecuteAnimation();
}

void FXIntAnim::DoStepValue() {
    const int Value = IntAnimationStep(Kind(), StepValue(), TotalStep(), FStartValue, FEndValue, FDelta, Inverse());
    FCurrentValue = Value;
    if (!ComponentBased)
        return;
    Synchronize([this, Value] {
        // The target may have been freed (and forgotten), be on its way out, or have renamed its property since
        // the run started.
        TObject* Target = nullptr;
        const TPropInfo* Info = nullptr;
        if (Component() && !Component()->IsDestroying() && FindPropPath(Component(), PropertyName(), Target, Info) &&
            Info && KindIn(ValueKinds, Info->Kind()))
            Info->SetOrd(Target, Value);
    });
}

}  // namespace Orvex::Animation::Component
