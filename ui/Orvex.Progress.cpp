#include "Orvex.Progress.h"

#include <gdiplus.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Graphics.h"
#include "Platform.Handles.h"
#include "Platform.SystemFunctions.h"
#include "Platform.TypInfo.h"

namespace Orvex::Progress {

using Orvex::Colors::ColorToGrayscale;
using Orvex::Graphics::GdiRoundRect;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::Round;
using Orvex::Types::TRoundRect;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TCanvas;
using Platform::SystemFunctions::TLateFunction;
using Platform::Threads::TThread;
using Platform::Threads::TThreadPriority;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr LONG RoleProgressBar = 0x30;  // ROLE_SYSTEM_PROGRESSBAR
constexpr DWORD StepMs = 10;

// The theme's track colour stands out against the form: nearly white on dark, dark grey on light.
constexpr TColor DarkTrack = MakeColor(251, 251, 251);
constexpr TColor LightTrack = MakeColor(43, 43, 43);
constexpr TColor DarkError = MakeColor(255, 153, 164);
constexpr TColor DarkPaused = MakeColor(252, 225, 0);
constexpr TColor LightError = MakeColor(196, 43, 28);
constexpr TColor LightPaused = MakeColor(157, 93, 0);

void FillRounded(Platform::Graphics::TCanvas& Canvas, const TRect& R, TColor Color) {
    const int W = RectWidth(R);
    const int H = RectHeight(R);
    if (W <= 0 || H <= 0)
        return;
    auto Brush = FXAlphaColor::Make(Color).MakeSolidBrush();
    GdiRoundRect(Canvas, TRoundRect(R, std::min(W, H)), Brush.get(), nullptr);
}

// The system's timer functions, from winmm only on systems without a precise timer of their own.
const TLateFunction<decltype(&::timeBeginPeriod)> LateTimeBeginPeriod{L"winmm.dll", "timeBeginPeriod"};
const TLateFunction<decltype(&::timeEndPeriod)> LateTimeEndPeriod{L"winmm.dll", "timeEndPeriod"};

// Windows 10 1803 and later; older systems refuse the flag and make no timer.
constexpr DWORD HighResolutionTimerFlag = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

// Keeps a thread's steps on a fixed cadence: each wait ends at the next step boundary counted from the start, so
// the time a step itself takes (its paint runs on the main thread) does not stretch the animation. A wait of
// 10 ms would otherwise last up to a whole default tick (about 16 ms): the clock waits on a high-resolution timer
// of its own where the system has one, which leaves the system's tick alone, and raises the system timer to 1 ms
// while it lives where not.
class TStepClock {
public:
    explicit TStepClock(DWORD StepMs) : FStep(std::chrono::milliseconds(StepMs)), FNext(Clock::now() + FStep) {
        FTimer.reset(::CreateWaitableTimerExW(nullptr, nullptr, HighResolutionTimerFlag, TIMER_ALL_ACCESS));
        if (!FTimer) {
            const auto Raise = LateTimeBeginPeriod.Get();
            FRaised = Raise != nullptr && Raise(1) == TIMERR_NOERROR;
        }
    }
    ~TStepClock() {
        if (FRaised)
            if (const auto Lower = LateTimeEndPeriod.Get())
                Lower(1);
    }
    TStepClock(const TStepClock&) = delete;
    TStepClock& operator=(const TStepClock&) = delete;

    // Milliseconds to wait for the next step; a clock that fell a whole step behind starts counting afresh
    // instead of running the missed steps back to back.
    DWORD NextWait() {
        const auto Now = Clock::now();
        if (Now - FNext > FStep)
            FNext = Now;
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(FNext - Now).count();
        FNext += FStep;
        return Left > 0 ? DWORD(Left) : 0;
    }

    // Waits on Thread for the next step; false when Thread was asked to terminate. On the precise timer a request
    // to terminate is seen when the step's wait ends, at most one step later.
    bool WaitNext(TThread& Thread) {
        const DWORD Wait = NextWait();
        if (!FTimer || Wait == 0)
            return Thread.SleepUnlessTerminated(Wait);
        if (Thread.Terminated())
            return false;
        LARGE_INTEGER Due;
        Due.QuadPart = -LONGLONG(Wait) * 10000;  // relative, in units of 100 ns
        if (!::SetWaitableTimer(FTimer.get(), &Due, 0, nullptr, nullptr, FALSE))
            return Thread.SleepUnlessTerminated(Wait);
        // Bounded, should the timer never fire.
        ::WaitForSingleObject(FTimer.get(), Wait * 2 + 16);
        return !Thread.Terminated();
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration FStep;
    Clock::time_point FNext;
    Platform::Handles::UniqueHandle FTimer;
    bool FRaised = false;
};

}  // namespace

// --- The threads -----------------------------------------------------------------------------------------------

// Moves the painted value from the start to the target in ProgressGlideSteps steps; a new target set meanwhile
// restarts the glide from the previous target.
class FXProgress::TGlideThread : public TThread {
public:
    TGlideThread(FXProgress* Owner, FXPercent Start, FXPercent Target) : FOwner(Owner), FStart(Start), FTarget(Target) {
        SetPriority(TThreadPriority::tpLowest);
    }
    ~TGlideThread() override { TerminateAndWait(); }

protected:
    void Execute() override {
        FXProgress& P = *FOwner;
        TStepClock Steps(StepMs);
        do {
            const int Pos = P.FProgressPos.load();
            P.FValueAdd = float(ProgressGlideSteps - Pos) / ProgressGlideSteps * P.FValueAddMax.load();
            Repaint();
            P.FProgressPos = Pos + 1;
            if (!Steps.WaitNext(*this))
                return;
            const FXPercent Now = P.FValue.load();
            if (Now != FTarget) {
                FStart = FTarget;
                FTarget = Now;
                P.FValueAdd = FStart - FTarget;
                P.FValueAddMax = FStart - FTarget;
                P.FProgressPos = 0;
            }
        } while (P.FProgressPos.load() < ProgressGlideSteps && !Terminated());
        if (Terminated())
            return;
        P.FValueAdd = 0;
        Repaint();
    }

private:
    void Repaint() {
        Synchronize([this] {
            // A stop request (the control is being destroyed) turns a pending step into nothing.
            if (Terminated())
                return;
            FOwner->UpdateRects();
            FOwner->Redraw();
        });
    }

    FXProgress* FOwner;  // not owned: the control outlives its threads
    FXPercent FStart;
    FXPercent FTarget;
};

// Moves the intermediate segment along the track every 10 ms until it is switched off.
class FXProgress::TSweepThread : public TThread {
public:
    explicit TSweepThread(FXProgress* Owner) : FOwner(Owner) { SetPriority(TThreadPriority::tpLowest); }
    ~TSweepThread() override { TerminateAndWait(); }

protected:
    void Execute() override {
        TStepClock Steps(StepMs);
        while (!Terminated()) {
            if (!Steps.WaitNext(*this))
                break;
            if (!FOwner->FThreadActive.load()) {
                FOwner->FThreadFinishedEvent.SetEvent();
                return;
            }
            // The step reads the control's size, which belongs to the main thread: it is worked out there.
            Synchronize([this] {
                if (!Terminated() && FOwner->FThreadActive.load())
                    FOwner->SweepStep();
            });
        }
    }

private:
    FXProgress* FOwner;  // not owned: the control outlives its threads
};

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXProgress::StaticClassInfo() {
    using C = FXProgress;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"CustomOtherColors", &C::CustomOtherColors, &C::SetCustomOtherColors)
            .Property(L"Value", &C::Value, &C::SetValue)
            .Default(0.0)
            .Property(L"Animations", &C::Animations, &C::SetAnimations)
            .Default(true)
            .Property(L"Orientation", &C::Orientation, &C::SetOrientation)
            .Default(FXOrientation::Horizontal)
            .Property(L"ProgressKind", &C::ProgressKind, &C::SetProgressKind)
            .Default(FXProgressKind::Normal)
            .Property(L"ProgressActiveLineSize", &C::ProgressActiveLineSize, &C::SetProgressActiveLineSize)
            .Default(4)
            .Property(L"ProgressLineSize", &C::ProgressLineSize, &C::SetProgressLineSize)
            .Default(2)
            .Property(L"TabStop", &C::TabStop, &C::SetTabStop)
            .Default(false));
    return Info;
}

FXProgress::FXProgress(TComponent* AOwner)
    : FXWindowsControl(AOwner),
      FDrawColors(std::make_unique<FXCompleteColorSet>()),
      FCustomColors(std::make_unique<FXCompleteColorSets>(this)),
      FOtherColors(std::make_unique<FXColorSet>()),
      FCustomOtherColors(std::make_unique<FXColorSets>(this, false)) {
    FAutoFocusLine = true;
    FBufferedComponent = true;
    SetTabStop(false);
    SetBounds(Left(), Top(), 200, 20);
}

FXProgress::~FXProgress() {
    // The threads call back into this object: they end while all of it still exists.
    Destroying();
    FThreadActive = false;
    FProgressPos = ProgressGlideSteps;
    StopThreads();
    DestroyHandle();
}

void FXProgress::StopThreads() {
    // Waiting on the main thread keeps running synchronised calls, so a thread blocked in one cannot deadlock
    // the wait; the calls see the stop request and do nothing.
    if (FProgressThread) {
        FProgressThread->Terminate();
        if (FProgressThread->Started())
            FProgressThread->WaitFor();
        FProgressThread.reset();
    }
    if (FAnimateThread) {
        FAnimateThread->Terminate();
        if (FAnimateThread->Started())
            FAnimateThread->WaitFor();
        FAnimateThread.reset();
    }
}

// --- Properties ------------------------------------------------------------------------------------------------

void FXProgress::SetCustomColors(const FXCompleteColorSets* Value) {
    FCustomColors->Assign(Value);
}

void FXProgress::SetCustomOtherColors(const FXColorSets* Value) {
    FCustomOtherColors->Assign(Value);
}

void FXProgress::SetValue(FXPercent AValue) {
    const FXPercent Old = FValue.load();
    // NaN fails both comparisons and is refused with the out-of-range values.
    if (AValue == Old || !(AValue >= 0 && AValue <= 100))
        return;
    FValue = AValue;
    if (FAnimations && !IsReading())
        AnimateValue(Old);
    UpdateRectsAndRedraw();
    NotifyAccessibleEvent(EVENT_OBJECT_VALUECHANGE);
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXProgress::SetOrientation(FXOrientation AValue) {
    if (AValue == FOrientation)
        return;
    FOrientation = AValue;
    if (CanUpdate())
        SetBounds(Left(), Top(), Height(), Width());
    UpdateRectsAndRedraw();
}

void FXProgress::SetProgressKind(FXProgressKind AValue) {
    if (AValue == FProgressKind)
        return;
    SetAnimationThread(AValue == FXProgressKind::Intermediate);
    FProgressKind = AValue;
    UpdateRectsAndRedraw();
    NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void FXProgress::SetProgressActiveLineSize(int AValue) {
    if (AValue == FProgressActiveLineSize)
        return;
    FProgressActiveLineSize = AValue;
    UpdateRectsAndRedraw();
}

void FXProgress::SetProgressLineSize(int AValue) {
    if (AValue == FProgressLineSize)
        return;
    FProgressLineSize = AValue;
    UpdateRectsAndRedraw();
}

void FXProgress::Reset() {
    SetAnimationThread(false);
    // A glide under way would take the new value 0 for a new target and glide there: it stops instead.
    if (FProgressThread) {
        FProgressThread->Terminate();
        if (FProgressThread->Started())
            FProgressThread->WaitFor();
        FProgressThread.reset();
    }
    FValue = 0;
    FValueAdd = 0;
    FOffset = 0;
    FInterSize = 0;
    UpdateRects();
    Redraw();
    NotifyAccessibleEvent(EVENT_OBJECT_VALUECHANGE);
}

TColor FXProgress::Background() const {
    return FDrawColors->BackGround();
}

TColor FXProgress::BarColor() const noexcept {
    switch (FProgressKind) {
        case FXProgressKind::Paused:
            return FOtherColors->ForeGround();
        case FXProgressKind::Error:
            return FOtherColors->BackGround();
        default:
            return FDrawColors->Accent();
    }
}

bool FXProgress::Gliding() const noexcept {
    return FProgressThread && FProgressThread->Started() && !FProgressThread->Finished();
}

bool FXProgress::Sweeping() const noexcept {
    return FAnimateThread && FAnimateThread->Started() && !FAnimateThread->Finished();
}

// --- Animation -------------------------------------------------------------------------------------------------

void FXProgress::AnimateValue(FXPercent OldValue) {
    if (Gliding())
        return;
    // A glide that has ended is only an object left over: it goes before the next one starts.
    FProgressThread.reset();
    const float Add = OldValue - FValue.load();
    FValueAdd = Add;
    FValueAddMax = Add;
    FProgressPos = 0;
    FProgressThread = std::make_unique<TGlideThread>(this, OldValue, FValue.load());
    FProgressThread->Start();
}

void FXProgress::SetAnimationThread(bool Active) {
    if (Active == FThreadActive.load())
        return;
    FThreadActive = Active;
    if (Active) {
        FOffset = 0;
        if (IsDesigning()) {
            FInterSize = TrackLength();
            return;
        }
        if (FAnimateThread) {
            FAnimateThread->Terminate();
            if (FAnimateThread->Started())
                FAnimateThread->WaitFor();
            FAnimateThread.reset();
        }
        FThreadFinishedEvent.ResetEvent();
        FValueAdd = 0;
        FAnimateThread = std::make_unique<TSweepThread>(this);
        FAnimateThread->Start();
        return;
    }
    if (FAnimateThread) {
        // The thread ends within one step; waiting for it leaves no thread behind.
        FAnimateThread->Terminate();
        if (FAnimateThread->Started())
            FAnimateThread->WaitFor();
        FAnimateThread.reset();
    }
}

int FXProgress::TrackLength() const {
    return FOrientation == FXOrientation::Horizontal ? Width() : Height();
}

void FXProgress::SweepStep() {
    const int L = TrackLength();
    int Offset = FOffset.load() + (FLengthState.load() == 0 ? L / 30 : L / 20);
    const bool Wrapped = Offset >= L;
    if (Wrapped)
        FLengthState = FLengthState.load() == 0 ? 1 : 0;
    const int Size = int(std::ceil(FLengthState.load() == 0 ? L / 3.0 : L / 2.2));
    FInterSize = Size;
    if (Wrapped)
        Offset = -Size;
    FOffset = Offset;
    UpdateRects();
    Redraw();
}

// --- Colours and layout ----------------------------------------------------------------------------------------

void FXProgress::UpdateColors() {
    const bool Dark = ThemeManager().DarkTheme();
    FDrawColors->Assign(&ThemeManager().SystemColor);

    if (FCustomOtherColors->Enabled()) {
        FOtherColors->LoadFrom(*FCustomOtherColors, Dark);
    } else {
        FOtherColors->SetBackGround(Dark ? DarkError : LightError);
        FOtherColors->SetForeGround(Dark ? DarkPaused : LightPaused);
    }

    if (!Enabled()) {
        // A disabled bar is grey whatever its kind.
        FDrawColors->SetAccent(ColorToGrayscale(FDrawColors->Accent()));
        FOtherColors->SetBackGround(ColorToGrayscale(FOtherColors->BackGround()));
        FOtherColors->SetForeGround(ColorToGrayscale(FOtherColors->ForeGround()));
        return;
    }
    if (FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, Dark);
    } else {
        FDrawColors->LoadFrom(ThemeManager().SystemColorSet, Dark);
        FDrawColors->SetBackGroundInterior(Dark ? DarkTrack : LightTrack);
    }
}

void FXProgress::UpdateRects() {
    const TRect Client = GetClientRect();
    DrawRect = Client;
    FilledRect = Client;
    const int W = RectWidth(Client);
    const int H = RectHeight(Client);
    const float Shown = FValue.load() + FValueAdd.load();
    const bool Intermediate = FProgressKind == FXProgressKind::Intermediate;

    if (FOrientation == FXOrientation::Horizontal) {
        FilledRect.top = Client.top + (H - FProgressActiveLineSize) / 2;
        FilledRect.bottom = FilledRect.top + FProgressActiveLineSize;
        FilledRect.right = FilledRect.left + Round(Shown / 100.0 * (W - 1));

        LineRect = Client;
        LineRect.top = Client.top + (H - FProgressLineSize) / 2;
        LineRect.bottom = LineRect.top + FProgressLineSize;

        if (Intermediate) {
            FilledRect.left = Client.left + FOffset.load();
            FilledRect.right = FilledRect.left + FInterSize.load();
        }
    } else {
        FilledRect.left = Client.left + (W - FProgressActiveLineSize) / 2;
        FilledRect.right = FilledRect.left + FProgressActiveLineSize;
        FilledRect.bottom = FilledRect.top + Round(Shown / 100.0 * (H - 1));

        LineRect = Client;
        LineRect.left = Client.left + (W - FProgressLineSize) / 2;
        LineRect.right = LineRect.left + FProgressLineSize;

        if (Intermediate) {
            FilledRect.top = Client.top + FOffset.load();
            FilledRect.bottom = FilledRect.top + FInterSize.load();
        }
    }
}

void FXProgress::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    PaintBackground(false);
    TCanvas& Canvas = Buffer();
    if (FProgressKind != FXProgressKind::Intermediate)
        FillRounded(Canvas, LineRect, FDrawColors->BackGroundInterior());
    FillRounded(Canvas, FilledRect, BarColor());
    inherited::PaintBuffer();
}

void FXProgress::ScaleChanged(float Scaling) {
    // The line sizes are thin strokes that stay as set.
    inherited::ScaleChanged(Scaling);
}

void FXProgress::InteractionStateChanged(FXControlState AState) {
    inherited::InteractionStateChanged(AState);
    Redraw();
}

void FXProgress::CMEnabledChanged(Platform::Controls::TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

// --- Accessibility ---------------------------------------------------------------------------------------------

std::wstring FXProgress::AccessibleValue() {
    // A moving segment shows work of unknown length: it has no value.
    if (FProgressKind == FXProgressKind::Intermediate)
        return {};
    return std::to_wstring(Round(FValue.load())) + L"%";
}

std::wstring FXProgress::AccessibleName() {
    std::wstring Name = Text();
    if (Name.empty())
        Name = Hint();
    std::wstring Suffix;
    if (FProgressKind == FXProgressKind::Intermediate)
        Suffix = L"busy";
    else
        Suffix = std::to_wstring(Round(FValue.load())) + L"%";
    if (FProgressKind == FXProgressKind::Paused)
        Suffix += L", paused";
    else if (FProgressKind == FXProgressKind::Error)
        Suffix += L", error";
    return Name.empty() ? Suffix : Name + L" " + Suffix;
}

LONG FXProgress::AccessibleRole() {
    return RoleProgressBar;
}

LONG FXProgress::AccessibleState() {
    return inherited::AccessibleState() | STATE_SYSTEM_READONLY;
}

}  // namespace Orvex::Progress
