// Animations that slide real windows, as the wizard slides its pages: an FXIntAnim on the published "Left" of a
// framework control and of a platform panel on a shown framework form moves the child window step by step to the
// end value, writes and raises everything on the main thread, and a stop leaves the window where the last step
// put it. Waits are bounded; only positions, order and threads are asserted, never timing.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Watchdog.h"
#include "ErrorReports.h"
#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Orvex.Animation.Component.h"
#include "Orvex.Controls.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Controls.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

using Orvex::Animation::Component::FXIntAnim;
using Orvex::Forms::FXForm;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Controls::TWinControl;
using Platform::Forms::Application;
using Platform::Graphics::clRed;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;
using Platform::Threads::ProcessMessagesUntil;

namespace {

using TestSupport::TWatchdog;
using TestSupport::WindowPixel;

using TestSupport::Patience;
using TestSupport::PumpFor;

// Where the child's window really is, in its parent's client coordinates.
TRect WindowBounds(TWinControl& Control) {
    RECT R{};
    GetWindowRect(Control.Handle(), &R);
    MapWindowPoints(HWND_DESKTOP, GetParent(Control.Handle()), reinterpret_cast<POINT*>(&R), 2);
    return TRect{R.left, R.top, R.right, R.bottom};
}

// Records on which threads the bounds of a control are written.
template <class Base>
class TRecordingControl : public Base {
public:
    using Base::Base;
    std::vector<DWORD> WriterThreads;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
        WriterThreads.push_back(GetCurrentThreadId());
        Base::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
};

// An opaque framework block in one colour.
class TBlock : public TRecordingControl<Orvex::Controls::FXWindowsControl> {
public:
    explicit TBlock(TComponent* AOwner) : TRecordingControl(AOwner) { SetTransparent(false); }
    ~TBlock() override { DestroyHandle(); }

protected:
    void PaintBuffer() override {
        SetColor(clRed);
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
};

using TRecordingPanel = TRecordingControl<Platform::Controls::TPanel>;

// One step as the step event saw it.
struct TStepSeen {
    int Step;
    int Value;       // the animation's CurrentValue
    int Left;        // the control's Left
    int WindowLeft;  // where its window is
    DWORD Thread;
};

// A shown framework form; each test slides controls owned by it.
class AnimationControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application().Initialize();
        TestSupport::FailOnErrorReports();
        Orvex::ThemeManager::ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    }
    static void TearDownTestSuite() { TestSupport::RestoreErrorReports(); }

    void SetUp() override {
        Form = std::make_unique<FXForm>(nullptr);
        Form->AfterConstruction();
        Form->SetBounds(60, 60, 640, 360);
        Form->Show();
        ASSERT_TRUE(
            ProcessMessagesUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }, Patience));
    }
    void TearDown() override {
        Form.reset();
        PumpFor(20);
    }

    // The two kinds of targets, placed at (ALeft, 80), 120 x 90, with their windows.
    TWinControl* MakeTarget(bool Framework, int ALeft) {
        TWinControl* Control;
        if (Framework) {
            auto* Block = new TBlock(Form.get());
            Block->SetParent(Form.get());
            Block->SetBounds(ALeft, 80, 120, 90);
            Block->AllocateHandles();
            Control = Block;
        } else {
            auto* Panel = new TRecordingPanel(Form.get());
            Panel->SetParent(Form.get());
            Panel->SetBounds(ALeft, 80, 120, 90);
            Panel->HandleNeeded();
            Control = Panel;
        }
        PumpFor(20);
        return Control;
    }
    static const std::vector<DWORD>& WriterThreads(TWinControl* Control) {
        if (auto* Block = dynamic_cast<TBlock*>(Control))
            return Block->WriterThreads;
        return dynamic_cast<TRecordingPanel*>(Control)->WriterThreads;
    }

    // An animation of the target's "Left" owned by the form that records every step it reports.
    FXIntAnim* MakeSlide(TWinControl* Target, std::vector<TStepSeen>& Seen) {
        auto* Anim = new FXIntAnim(Form.get());
        Anim->SetComponent(Target);
        Anim->SetPropertyName(L"Left");
        Anim->SetOnStep([Anim, Target, &Seen](TObject*, int Step, int) {
            Seen.push_back(
                {Step, Anim->CurrentValue(), Target->Left(), WindowBounds(*Target).left, GetCurrentThreadId()});
        });
        return Anim;
    }

    TWatchdog Watchdog{30000};
    std::unique_ptr<FXForm> Form;
    const DWORD TestThread = GetCurrentThreadId();
};

}  // namespace

TEST_F(AnimationControl, TheWizardsSlideMovesTheWindowStepByStepToTheEndValueOnTheMainThread) {
    ASSERT_EQ(TestThread, Platform::Threads::MainThreadID());
    for (const bool Framework : {true, false}) {
        SCOPED_TRACE(Framework ? "framework control" : "platform panel");
        TWinControl* Target = MakeTarget(Framework, 400);
        const size_t WritesBefore = WriterThreads(Target).size();
        const TRect Before = WindowBounds(*Target);
        ASSERT_EQ(Before.left, 400);

        std::vector<TStepSeen> Seen;
        std::vector<DWORD> StartThreads, FinishThreads;
        FXIntAnim* Anim = MakeSlide(Target, Seen);
        // The page slide's settings.
        Anim->SetDuration(0.5f);
        Anim->SetKind(FXAnimationKind::ReverseExpo);
        Anim->SetLatencyAdjustments(true);
        Anim->SetStartFromCurrent(true);
        Anim->SetEndValue(20);
        Anim->SetOnStart([&](TObject*) { StartThreads.push_back(GetCurrentThreadId()); });
        Anim->SetOnFinish([&](TObject*) { FinishThreads.push_back(GetCurrentThreadId()); });

        Anim->Start();
        ASSERT_TRUE(Anim->Running());
        ASSERT_TRUE(ProcessMessagesUntil([&] { return !Anim->Running(); }, Patience));

        EXPECT_EQ(Anim->StartValue(), 400);
        EXPECT_EQ(Target->Left(), 20);
        const TRect After = WindowBounds(*Target);
        EXPECT_EQ(After.left, 20);
        EXPECT_EQ(After.top, Before.top);
        EXPECT_EQ(After.right - After.left, 120);
        EXPECT_EQ(After.bottom - After.top, 90);

        // Every step's value is already on the window when the step is reported, and the slide never goes back.
        ASSERT_FALSE(Seen.empty());
        EXPECT_EQ(Seen.front().Step, 0);
        EXPECT_EQ(Seen.front().WindowLeft, 400);
        EXPECT_EQ(Seen.back().Step, Anim->TotalStep() - 1);
        for (size_t I = 0; I < Seen.size(); ++I) {
            SCOPED_TRACE("step " + std::to_string(Seen[I].Step));
            EXPECT_EQ(Seen[I].Left, Seen[I].Value);
            EXPECT_EQ(Seen[I].WindowLeft, Seen[I].Value);
            EXPECT_EQ(Seen[I].Thread, TestThread);
            if (I > 0) {
                EXPECT_LE(Seen[I].Value, Seen[I - 1].Value);
            }
        }
        EXPECT_EQ(StartThreads, std::vector<DWORD>{TestThread});
        EXPECT_EQ(FinishThreads, std::vector<DWORD>{TestThread});
        const std::vector<DWORD>& Writers = WriterThreads(Target);
        ASSERT_GT(Writers.size(), WritesBefore);
        for (size_t I = WritesBefore; I < Writers.size(); ++I)
            EXPECT_EQ(Writers[I], TestThread) << "write " << I;

        // The form repainted the place the window left.
        PumpFor(50);
        EXPECT_EQ(WindowPixel(Form->Handle(), 500, 120), Form->Color());
        if (Framework) {
            EXPECT_EQ(WindowPixel(Target->Handle(), 60, 45), clRed);
        }
        delete Target;
    }
}

TEST_F(AnimationControl, AStopBetweenStepsLeavesTheWindowAtTheLastValueWrittenAndTheSlideCanGoOnFromThere) {
    for (const bool Framework : {true, false}) {
        SCOPED_TRACE(Framework ? "framework control" : "platform panel");
        TWinControl* Target = MakeTarget(Framework, 10);
        std::vector<TStepSeen> Seen;
        int Finishes = 0;
        FXIntAnim* Anim = MakeSlide(Target, Seen);
        Anim->SetKind(FXAnimationKind::Linear);
        Anim->SetStartValue(10);
        Anim->SetEndValue(510);
        Anim->SetDuration(2.0f);
        Anim->SetOnFinish([&](TObject*) { ++Finishes; });

        // Stopped from the main thread's loop, not from an event: the worker may be asleep or about to hand over
        // its next write.
        Anim->Start();
        ASSERT_TRUE(ProcessMessagesUntil([&] { return Target->Left() >= 100; }, Patience));
        Anim->Stop();
        EXPECT_FALSE(Anim->Running());
        const int LeftAtStop = Target->Left();
        const size_t WritesAtStop = WriterThreads(Target).size();
        const size_t StepsAtStop = Seen.size();

        PumpFor(200);
        EXPECT_EQ(Target->Left(), LeftAtStop);
        EXPECT_EQ(WindowBounds(*Target).left, LeftAtStop);
        EXPECT_EQ(WriterThreads(Target).size(), WritesAtStop) << "nothing written after the stop";
        EXPECT_EQ(Seen.size(), StepsAtStop) << "no step reported after the stop";
        EXPECT_EQ(Finishes, 0);
        EXPECT_LT(LeftAtStop, 510);

        // Started again from where it stood, the slide reaches its end.
        Seen.clear();
        Anim->SetStartFromCurrent(true);
        Anim->SetDuration(0.1f);
        Anim->Start();
        ASSERT_TRUE(ProcessMessagesUntil([&] { return !Anim->Running(); }, Patience));
        EXPECT_EQ(Anim->StartValue(), LeftAtStop);
        ASSERT_FALSE(Seen.empty());
        EXPECT_EQ(Seen.front().WindowLeft, LeftAtStop);
        EXPECT_EQ(Target->Left(), 510);
        EXPECT_EQ(WindowBounds(*Target).left, 510);
        EXPECT_EQ(Finishes, 1);
        delete Target;
    }
}
