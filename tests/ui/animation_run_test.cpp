// Animations that really run: component animations on worker threads writing a published property through the
// main thread's message loop (pumped by the test body, which is the main thread), and asynchronous animations
// running inside Start. Waits are bounded; only order and end values are asserted, never timing.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "MessagePump.h"
#include "Orvex.Animation.Component.h"
#include "Orvex.Animation.Main.h"
#include "Platform.Classes.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.TypInfo.h"

using namespace Orvex::Animation::Component;
using Orvex::Animation::Main::FXAsyncIntAnim;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXTaskStatus;
using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;
using Platform::Threads::IsMainThread;
using Platform::Threads::ProcessMessagesUntil;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

using TestSupport::TWatchdog;

using TestSupport::Patience;
using TestSupport::PumpFor;

// What the tests observe, shared by the target components and the event handlers. Main thread only, except the
// counter of calls that arrived elsewhere.
struct TJournal {
    // Entries keep the order in which they were noted, so tests can check sequence as well as
    // presence. The vector has no lock, so it relies on the setters and handlers being called on
    // the main thread.
    std::vector<std::string> Events;  // "start", "step N", "loop", "finish", "write V"
    std::vector<int> Writes;
    // Atomic because a call that strays onto a worker thread increments it there, possibly while
    // the main thread is running.
    std::atomic<int> OffMainThread{0};

    void Note(const std::string& Event) {
        // A stray call is counted and still recorded, so a test sees both the wrong thread and the
        // event itself.
        if (!IsMainThread())
            ++OffMainThread;
        Events.push_back(Event);
    }
    int Count(const std::string& Event) const {
        int N = 0;
        // Compares the whole text, so counting "step 1" does not pick up "step 10". The comparison
        // yields 0 or 1, which is added directly.
        for (const std::string& E : Events)
            N += E == Event;
        return N;
    }
    std::vector<int> Steps() const {
        // Keeps the entries that begin with "step " and parses what follows the five-character
        // prefix, so "step 12" gives 12. The order of the run is preserved, which lets tests
        // compare against a whole sequence.
        std::vector<int> Result;
        for (const std::string& E : Events)
            if (E.rfind("step ", 0) == 0)
                Result.push_back(std::stoi(E.substr(5)));
        return Result;
    }
    // Matches by prefix, so "write" finds the first "write 0" or "write 10" alike. With no match
    // it returns the size of the list, which sorts after every real index: an ordering check such
    // as start before write still passes if no write came at all.
    size_t IndexOf(const std::string& Prefix) const {
        for (size_t I = 0; I < Events.size(); ++I)
            if (Events[I].rfind(Prefix, 0) == 0)
                return I;
        return Events.size();
    }
};

// A nested object that is not a component, reached through the slider's "Edges" property, so that
// a dotted path such as "Edges.Top" has something to resolve. It shares the slider's journal, so
// writes to either land in one sequence.
class TEdges : public TPersistent {
    PLATFORM_CLASS(TEdges, Platform::Classes::TPersistent)
public:
    // The journal is borrowed and must outlive this object, as the setter writes through the
    // pointer without a check.
    explicit TEdges(TJournal* AJournal) : FJournal(AJournal) {}
    int Top() const { return FTop; }
    void SetTop(int Value) {
        FTop = Value;
        // Each write is kept twice: as a number for comparing value sequences, and as an event for
        // its place among the start, step and finish entries.
        FJournal->Writes.push_back(Value);
        FJournal->Note("write " + std::to_string(Value));
    }

private:
    TJournal* FJournal;
    int FTop = 0;
};

const TClassInfo& TEdges::StaticClassInfo() {
    // The name registered here is what the last part of an animation's property path is looked up
    // by. The table is a local static, built on the first call and shared by all instances.
    static const TClassInfo Info(TClassInfoBuilder<TEdges>().Property(L"Top", &TEdges::Top, &TEdges::SetTop));
    return Info;
}

// A windowless stand-in for a control: an integer "Left", a 64-bit "Offset", a text and a nested object.
class TSlider : public TComponent {
    PLATFORM_CLASS(TSlider, Platform::Classes::TComponent)
public:
    // One journal goes to both the slider and its nested edges. The edges belong to the slider and
    // are destroyed with it.
    TSlider(TComponent* AOwner, TJournal* AJournal)
        : TComponent(AOwner), FJournal(AJournal), FEdges(std::make_unique<TEdges>(AJournal)) {}

    int Left() const { return FLeft; }
    void SetLeft(int Value) {
        FLeft = Value;
        FJournal->Writes.push_back(Value);
        FJournal->Note("write " + std::to_string(Value));
    }
    int64_t Offset() const { return FOffset; }
    void SetOffset(int64_t Value) {
        FOffset = Value;
        // The journal holds plain ints, so the 64-bit value is narrowed here. The test animates 0
        // to 40, which fits; a test with larger values must check Offset() itself, since the event
        // text below keeps the full number.
        FJournal->Writes.push_back(int(Value));
        FJournal->Note("write " + std::to_string(Value));
    }
    TEdges* Edges() const { return FEdges.get(); }
    std::wstring Caption() const { return FCaption; }
    void SetCaption(const std::wstring& Value) { FCaption = Value; }

private:
    TJournal* FJournal;
    std::unique_ptr<TEdges> FEdges;
    int FLeft = 0;
    int64_t FOffset = 0;
    std::wstring FCaption;
};

const TClassInfo& TSlider::StaticClassInfo() {
    // "Edges" is registered with a getter and no setter: it can be walked through but not
    // assigned. "Caption" is there as a property of a type an integer animation must refuse. Names
    // left out of this list, such as "Width" and "Margins", serve as the unknown ones in the
    // refusal test, so adding them here would change what that test proves.
    static const TClassInfo Info(TClassInfoBuilder<TSlider>()
                                     .Property(L"Left", &TSlider::Left, &TSlider::SetLeft)
                                     .Property(L"Offset", &TSlider::Offset, &TSlider::SetOffset)
                                     .Property(L"Edges", &TSlider::Edges)
                                     .Property(L"Caption", &TSlider::Caption, &TSlider::SetCaption));
    return Info;
}

// Returns whether the predicate came true within the time limit. Tests have to wait through this
// and not by sleeping, because the worker's property writes and events are carried out by the main
// thread while it pumps.
bool Pump(const std::function<bool()>& Predicate, uint32_t Ms = Patience) {
    return ProcessMessagesUntil(Predicate, Ms);
}

class AnimationRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A bare component is enough as owner, since these animations need no window. It owns the
        // slider and the animations made by MakeAnim, so resetting it ends them all.
        Form = std::make_unique<TComponent>(nullptr);
        Slider = new TSlider(Form.get(), &Journal);
    }

    // An animation owned by the form, targeting the slider's property Path, recording its events.
    FXIntAnim* MakeAnim(const std::wstring& Path, int From, int To, float Duration, int Steps = 0) {
        // Owned by the form, so a test need not delete it, though it may do so early.
        auto* Anim = new FXIntAnim(Form.get());
        Anim->SetComponent(Slider);
        Anim->SetPropertyName(Path);
        Anim->SetStartValue(From);
        // The first step writes the start value and the last one the end value, so a run of n
        // steps has n - 1 equal intervals under the linear kind. From 0 to 100 in 3 steps the
        // values are 0, 50, 100.
        Anim->SetEndValue(To);
        Anim->SetDuration(Duration);
        // Zero leaves the step count to be derived from the duration: 0.1 seconds gives 10 steps
        // and 0.2 seconds gives 20, or 10 ms a step.
        Anim->SetSteps(Steps);
        Anim->SetKind(FXAnimationKind::Linear);
        Record(Anim);
        return Anim;
    }

    // Takes the base class so that the plain controller can be recorded too. An event holds one
    // handler, so a test that sets its own OnStep or OnFinish afterwards replaces the one from
    // here and has to call Note itself if it wants the entry.
    void Record(FXAnimationController* Anim) {
        Anim->SetOnStart([this](TObject*) { Journal.Note("start"); });
        Anim->SetOnStep([this](TObject*, int Step, int) { Journal.Note("step " + std::to_string(Step)); });
        Anim->SetOnLoop([this](TObject*) { Journal.Note("loop"); });
        Anim->SetOnFinish([this](TObject*) { Journal.Note("finish"); });
    }

    bool RunToEnd(FXAnimationController* Anim) {
        // False means the wait ran out with the animation still running. A paused animation counts
        // as running, so this would time out on one that nobody resumes.
        return Pump([Anim] { return !Anim->Running(); });
    }

    // The order of these members matters. They are destroyed from the bottom up, so the form goes
    // first, with its slider and animations, while the journal they write to still exists and the
    // watchdog still covers a destruction that hangs.
    TWatchdog Watchdog{20000};
    TJournal Journal;
    std::unique_ptr<TComponent> Form;
    // A plain pointer that does not notice the slider's end: a test that deletes the slider itself
    // must also clear this.
    TSlider* Slider = nullptr;  // owned by Form
};

}  // namespace

// --- Component animations --------------------------------------------------------------------------------------

TEST_F(AnimationRun, PropertyReachesItsEndValueWithEveryCallOnTheMainThreadInOrder) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 100, 0.1f);
    // An uneven curve with latency adjustment on, so the exact values and the number of steps are
    // left open and the checks below look at direction, first step and last step.
    Anim->SetKind(FXAnimationKind::ReverseExpo);
    Anim->SetLatencyAdjustments(true);
    std::vector<FXTaskStatus> StatusAtFinish;
    std::vector<std::pair<double, double>> Percents;  // seen, expected
    Anim->SetOnStep([&](TObject* Sender, int Step, int Total) {
        EXPECT_EQ(Sender, Anim);
        Journal.Note("step " + std::to_string(Step));
        // The fraction is measured against the last step index, so with 10 steps, step 0 gives 0
        // and step 9 gives 9/9 = 1.0. The asynchronous animations further down divide by the step
        // count instead.
        Percents.emplace_back(Anim->Percent(), double(Step) / (Total - 1));
    });
    Anim->SetOnFinish([&](TObject*) {
        Journal.Note("finish");
        // The status is sampled inside the handler because a look after the run could not tell
        // whether it had changed before or after OnFinish.
        StatusAtFinish.push_back(Anim->Status());
    });

    Anim->Start();
    // Nothing has been pumped since Start, so the run cannot have got through its main-thread
    // calls yet and must still be reported as running.
    EXPECT_TRUE(Anim->Running());
    EXPECT_EQ(Anim->TotalStep(), 10);
    ASSERT_TRUE(RunToEnd(Anim));

    EXPECT_EQ(Slider->Left(), 100);
    EXPECT_EQ(Anim->CurrentValue(), 100);
    EXPECT_EQ(Journal.OffMainThread, 0);
    // The calls to front() and back() below need at least one entry, hence an assertion that
    // leaves the test and not a mere expectation.
    ASSERT_FALSE(Journal.Events.empty());
    EXPECT_EQ(Journal.Events.front(), "start");
    EXPECT_EQ(Journal.Events.back(), "finish");
    EXPECT_EQ(Journal.Count("start"), 1);
    EXPECT_EQ(Journal.Count("finish"), 1);
    ASSERT_EQ(StatusAtFinish.size(), 1u);
    EXPECT_EQ(StatusAtFinish[0], FXTaskStatus::Stopped);
    // Steps ascend (some may be skipped when late) and the last one always runs; the slide never goes back.
    const std::vector<int> Steps = Journal.Steps();
    ASSERT_FALSE(Steps.empty());
    EXPECT_EQ(Steps.front(), 0);
    EXPECT_EQ(Steps.back(), 9);
    for (size_t I = 1; I < Steps.size(); ++I)
        EXPECT_GT(Steps[I], Steps[I - 1]);
    // Equal neighbours are allowed here, unlike for the step numbers: two steps close together on
    // the curve can round to the same integer.
    for (size_t I = 1; I < Journal.Writes.size(); ++I)
        EXPECT_GE(Journal.Writes[I], Journal.Writes[I - 1]);
    for (const auto& [Seen, Expected] : Percents)
        EXPECT_DOUBLE_EQ(Seen, Expected);
    EXPECT_EQ(Anim->Percent(), 1.0);
}

TEST_F(AnimationRun, DottedPathsAndInt64PropertiesAreAnimatedAndStartInverseRunsBackwards) {
    FXIntAnim* Anim = MakeAnim(L"Edges.Top", 10, 110, 0.02f, 5);
    EXPECT_FALSE(Anim->Inverse());
    // The start and end values stay as they were set; the direction alone is turned. Five steps
    // over a distance of 100 are 25 apart, so the run writes 110, 85, 60, 35, 10 and ends on the
    // start value.
    Anim->StartInverse();
    EXPECT_TRUE(Anim->Inverse());
    ASSERT_TRUE(RunToEnd(Anim));
    EXPECT_EQ(Journal.Writes, (std::vector<int>{110, 85, 60, 35, 10}));
    EXPECT_EQ(Slider->Edges()->Top(), 10);

    // The journal is shared by both animations, so the values of the first must go before the
    // second is compared.
    Journal.Writes.clear();
    FXIntAnim* Wide = MakeAnim(L"Offset", 0, 40, 0.02f, 3);
    Wide->Start();
    ASSERT_TRUE(RunToEnd(Wide));
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 20, 40}));
}

TEST_F(AnimationRun, StartIsRefusedWithoutAUsableTarget) {
    // One refused setup per entry. The reason is used as trace text, so a failure names its case.
    struct Case {
        const char* Why;
        std::wstring Path;
        bool WithComponent;
        bool FromCurrent;
    };
    // In the first case it is the combination that is refused: without a component there is no
    // property to read the current value from. A missing component alone is accepted, as the next
    // test shows.
    const Case Cases[] = {
        {"start from current without a component", L"Left", false, true},
        {"unknown property", L"Width", true, false},
        {"text property", L"Caption", true, false},
        {"object property", L"Edges", true, false},
        {"empty name", L"", true, false},
        {"path through an unknown object", L"Margins.Top", true, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        FXIntAnim* Anim = MakeAnim(C.Path, 0, 10, 0.02f);
        if (!C.WithComponent)
            Anim->SetComponent(nullptr);
        Anim->SetStartFromCurrent(C.FromCurrent);
        Anim->Start();
        EXPECT_FALSE(Anim->Running());
        EXPECT_EQ(Anim->Status(), FXTaskStatus::Stopped);
    }
    // The base class animates no kind at all.
    auto* Base = new FXAnimationController(Form.get());
    // The target and the path are both valid here, so the refusal can only come from the
    // controller's own type.
    Base->SetComponent(Slider);
    Base->SetPropertyName(L"Left");
    Record(Base);
    Base->Start();
    EXPECT_FALSE(Base->Running());

    // A refused start must not raise anything later either, so the loop is given time to deliver
    // any call that was queued before the journal is checked.
    PumpFor(50);
    EXPECT_TRUE(Journal.Events.empty());
}

TEST_F(AnimationRun, WithoutATargetOnlyTheEventsRun) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 30, 0.03f, 3);
    // With the start value given explicitly, nothing has to be read from a target. The run goes
    // through its steps and computes its values, ending at 30, but has nowhere to write them.
    Anim->SetComponent(nullptr);
    Anim->Start();
    ASSERT_TRUE(Anim->Running());
    ASSERT_TRUE(RunToEnd(Anim));
    EXPECT_TRUE(Journal.Writes.empty());
    EXPECT_EQ(Journal.Steps(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Anim->CurrentValue(), 30);
    EXPECT_EQ(Journal.Count("finish"), 1);
}

TEST_F(AnimationRun, StartFromCurrentTakesTheStartValueFromTheProperty) {
    Slider->SetLeft(300);
    // Setting the position above went through the journaling setter. Without this the first entry
    // would be that 300 and the check on the animation's first write would prove nothing.
    Journal.Writes.clear();
    // The start value of 0 passed here is deliberately wrong: it equals the end value, so a run
    // that failed to read 300 from the property would write nothing but zeros.
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 0, 0.05f);
    Anim->SetKind(FXAnimationKind::ReverseExpo);
    Anim->SetStartFromCurrent(true);
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    EXPECT_EQ(Anim->StartValue(), 300);
    ASSERT_FALSE(Journal.Writes.empty());
    // The value read from the property is itself written back as the first step, so the slide
    // begins without a jump.
    EXPECT_EQ(Journal.Writes.front(), 300);
    EXPECT_EQ(Journal.Writes.back(), 0);
    EXPECT_EQ(Slider->Left(), 0);
}

TEST_F(AnimationRun, StopLeavesTheLastValueWrittenAndAStoppedAnimationStartsAgain) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 1000, 1.0f);
    int LeftAtStop = -1;
    std::vector<FXTaskStatus> StatusAfterStop;
    Anim->SetOnStep([&](TObject*, int Step, int) {
        Journal.Note("step " + std::to_string(Step));
        // The second condition makes the stop happen once, and the recorded position doubles as
        // the signal the test waits for. The write for a step precedes its event, so the position
        // read here already belongs to step 5.
        if (Step >= 5 && LeftAtStop < 0) {
            LeftAtStop = Slider->Left();
            Anim->Stop();
            StatusAfterStop.push_back(Anim->Status());
        }
    });
    Anim->Start();
    ASSERT_TRUE(Pump([&] { return LeftAtStop >= 0; }));
    // Gives a worker that had another write under way the time to deliver it, so that the equality
    // checks below would catch it.
    PumpFor(100);
    EXPECT_FALSE(Anim->Running());
    EXPECT_EQ(StatusAfterStop, (std::vector<FXTaskStatus>{FXTaskStatus::Stopped}));
    EXPECT_GT(LeftAtStop, 0);
    EXPECT_EQ(Slider->Left(), LeftAtStop);
    // About 50 of the 1000 at this point: one second makes 100 steps, and step 5 stands at 5/99 of
    // the way.
    EXPECT_EQ(Journal.Writes.back(), LeftAtStop);
    EXPECT_EQ(Journal.Count("finish"), 0);
    EXPECT_EQ(Journal.Steps().back(), 5);

    // The stopped worker is replaced by a new run that goes all the way.
    Anim->SetOnStep(nullptr);
    Anim->SetDuration(0.05f);
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    // The end value is reached and the finish count becomes 1, so the earlier Stop neither stuck
    // to the object nor counted as a finish.
    EXPECT_EQ(Slider->Left(), 1000);
    EXPECT_EQ(Journal.Count("finish"), 1);
}

TEST_F(AnimationRun, TheDelayComesBeforeOnStartAndAStopDuringItRaisesNothing) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 10, 0.02f, 2);
    // The delay is in seconds, like the duration.
    Anim->SetDelay(0.05f);
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    ASSERT_FALSE(Journal.Events.empty());
    EXPECT_EQ(Journal.Events.front(), "start");
    EXPECT_LT(Journal.IndexOf("start"), Journal.IndexOf("write"));
    EXPECT_EQ(Slider->Left(), 10);

    // A long delay is cut short by Stop: the worker is gone in time for the next run and for destruction (the
    // watchdog would end a test that waited for the whole delay).
    Journal.Events.clear();
    Journal.Writes.clear();
    Anim->SetDelay(60);
    Anim->Start();
    // Lets the worker get into its delay, so that Stop has a waiting thread to wake and not one
    // that has yet to begin.
    PumpFor(30);
    Anim->Stop();
    Anim->SetDelay(0);
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    // The journal was cleared before the long delay, so the single start is that of the second run
    // and the interrupted one raised none.
    EXPECT_EQ(Journal.Count("start"), 1);
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 10}));

    Anim->SetDelay(60);
    Anim->Start();
    PumpFor(30);
    // Deletes the animation in the middle of its 60 second delay. The start count stays at the 1
    // left by the previous run.
    delete Anim;
    EXPECT_EQ(Journal.Count("start"), 1);
}

TEST_F(AnimationRun, LoopWithLoopInverseAlternatesAndRaisesOnLoopButNeverOnFinish) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 100, 0.03f, 3);
    Anim->SetLoop(true);
    Anim->SetLoopInverse(true);
    Anim->SetLoopDelay(true);
    Anim->SetDelay(0.01f);
    int Loops = 0;
    // A looping run has no end of its own, so the third loop event stops it. Without that RunToEnd
    // would wait until its time limit.
    Anim->SetOnLoop([&](TObject*) {
        Journal.Note("loop");
        if (++Loops == 3)
            Anim->Stop();
    });
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    // Each pass writes both of its ends, so the turning values appear twice: 0, 50, 100, then 100,
    // 50, 0, then 0, 50, 100.
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 50, 100, 100, 50, 0, 0, 50, 100}));
    EXPECT_EQ(Journal.Count("loop"), 3);
    EXPECT_EQ(Journal.Count("finish"), 0);
    // Every loop event follows a complete pass of three steps.
    EXPECT_EQ(Journal.Steps(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    size_t StepsSinceLoop = 0;
    for (const std::string& E : Journal.Events) {
        if (E == "loop") {
            EXPECT_EQ(StepsSinceLoop, 3u);
            StepsSinceLoop = 0;
        } else if (E.rfind("step ", 0) == 0) {
            ++StepsSinceLoop;
        }
    }
}

TEST_F(AnimationRun, PauseHoldsTheRunAndResumingFinishesIt) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 90, 0.1f, 10);
    Anim->SetOnStep([&](TObject*, int Step, int) {
        Journal.Note("step " + std::to_string(Step));
        // This handler stays in place for the second run below, which therefore pauses itself at
        // step 3 again.
        if (Step == 3)
            Anim->SetPaused(true);
    });
    Anim->Start();
    ASSERT_TRUE(Pump([&] { return Anim->Paused(); }));
    // Longer than the whole 0.1 second run, so a pause that did not hold would show up as further
    // writes.
    PumpFor(150);
    EXPECT_EQ(Anim->Status(), FXTaskStatus::Paused);
    // Paused is a state within a run: Running() stays true, and it is the status that tells the
    // two apart.
    EXPECT_TRUE(Anim->Running());
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 10, 20, 30}));

    Anim->SetPaused(false);
    EXPECT_EQ(Anim->Status(), FXTaskStatus::Running);
    ASSERT_TRUE(RunToEnd(Anim));
    EXPECT_EQ(Slider->Left(), 90);
    // Ten steps, ten writes: the four from before the pause are not repeated and none of the other
    // six is lost.
    EXPECT_EQ(Journal.Writes.size(), 10u);
    EXPECT_EQ(Journal.Count("finish"), 1);

    // Stopping a paused run ends it without OnFinish.
    Anim->Start();
    ASSERT_TRUE(Pump([&] { return Anim->Paused(); }));
    Anim->Stop();
    PumpFor(50);
    EXPECT_FALSE(Anim->Running());
    // Still the one finish from the run that was resumed.
    EXPECT_EQ(Journal.Count("finish"), 1);
}

TEST_F(AnimationRun, FreeingTheOwnerWhileItsAnimationRunsIsSafe) {
    // The owner is also the target; freed between two steps.
    {
        auto* Host = new TSlider(nullptr, &Journal);
        auto* Anim = new FXIntAnim(Host);
        Anim->SetComponent(Host);
        Anim->SetPropertyName(L"Left");
        Anim->SetEndValue(1000);
        Anim->SetDuration(5);
        Record(Anim);
        Anim->Start();
        // Three writes show that the run is well under way. At 5 seconds it is far from its end,
        // so the deletion surely falls in the middle of it.
        ASSERT_TRUE(Pump([&] { return Journal.Writes.size() >= 3; }));
        delete Host;
        // Counted after the deletion and compared once more messages have been pumped, so a call
        // that was still queued for the freed animation would be noticed.
        const size_t Seen = Journal.Events.size();
        PumpFor(50);
        EXPECT_EQ(Journal.Events.size(), Seen);
    }
    // Freed from inside the animation's own step event: the worker cannot be waited for there.
    Journal.Events.clear();
    {
        auto* Host = new TSlider(nullptr, &Journal);
        auto* Anim = new FXIntAnim(Host);
        Anim->SetComponent(Host);
        Anim->SetPropertyName(L"Left");
        Anim->SetEndValue(1000);
        Anim->SetDuration(5);
        Record(Anim);
        bool Freed = false;
        Anim->SetOnStep([&](TObject*, int Step, int) {
            Journal.Note("step " + std::to_string(Step));
            if (Step == 2 && !Freed) {
                // Set before the deletion, which must be the last thing the handler does: the
                // animation that raised this event goes with its owner.
                Freed = true;
                delete Host;
            }
        });
        Anim->Start();
        ASSERT_TRUE(Pump([&] { return Freed; }));
        PumpFor(100);
        EXPECT_EQ(Journal.Steps(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Journal.Count("finish"), 0);
    }
}

// Owned after an animation, so destroyed before it (owned components go last first): like a control that waits
// for a thread of its own when it goes, it runs the synchronised calls that are pending meanwhile.
class TPumpingPart : public TComponent {
public:
    using TComponent::TComponent;
    ~TPumpingPart() override {
        // The predicate never comes true, so this pumps for the full 100 ms, giving the running
        // animation many chances to get a call through while its owner is half gone.
        ProcessMessagesUntil([] { return false; }, 100);
    }
};

TEST_F(AnimationRun, AnAnimationWhoseOwnerIsBeingDestroyedRaisesAndWritesNothingMore) {
    auto* Host = new TComponent(nullptr);
    // The target has no owner and outlives the host. It could still take writes during the
    // destruction, so a steady write count shows that the animation itself held back.
    auto* Target = new TSlider(nullptr, &Journal);
    auto* Anim = new FXIntAnim(Host);
    Anim->SetComponent(Target);
    Anim->SetPropertyName(L"Left");
    Anim->SetEndValue(1000);
    Anim->SetDuration(5);
    Record(Anim);
    int EventsWhileDestroying = 0;
    Anim->SetOnStep([&](TObject*, int Step, int) {
        if (Host->IsDestroying())
            ++EventsWhileDestroying;
        Journal.Note("step " + std::to_string(Step));
    });
    // Must be created after the animation. In the other order the animation would be gone before
    // the pumping starts and the test would prove nothing.
    new TPumpingPart(Host);
    Anim->Start();
    ASSERT_TRUE(Pump([&] { return Journal.Writes.size() >= 3; }));

    // Taken directly before the deletion with no pumping in between, so any growth comes from the
    // destruction itself.
    const size_t Writes = Journal.Writes.size();
    delete Host;
    EXPECT_EQ(EventsWhileDestroying, 0);
    EXPECT_EQ(Journal.Writes.size(), Writes);
    delete Target;
}

TEST_F(AnimationRun, AFreedTargetIsForgottenAndTheRunStillFinishes) {
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 100, 0.1f, 10);
    Anim->SetOnStep([&](TObject*, int Step, int) {
        Journal.Note("step " + std::to_string(Step));
        if (Step == 2) {
            delete Slider;
            // The fixture's pointer is cleared along with the object, as nothing else would reset
            // it.
            Slider = nullptr;
        }
    });
    Anim->Start();
    ASSERT_TRUE(RunToEnd(Anim));
    EXPECT_EQ(Anim->Component(), nullptr);
    // Ten steps over 100 are 100/9 apart, so the first three values are 0, 11 and 22. The writes
    // end there, while the steps go on to the tenth.
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 11, 22}));
    EXPECT_EQ(Journal.Steps().size(), 10u);
    EXPECT_EQ(Journal.Count("finish"), 1);
}

TEST_F(AnimationRun, EventHandlersMayStartTheAnimationAgain) {
    // From OnFinish: status is already Stopped there, so Start runs a second pass.
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 20, 0.02f, 3);
    int Finishes = 0;
    Anim->SetOnFinish([&](TObject*) {
        Journal.Note("finish");
        if (++Finishes == 1)
            Anim->Start();
    });
    Anim->Start();
    // Waits for the second finish and not just for the end of a run, as the first finish is where
    // the next run begins.
    ASSERT_TRUE(Pump([&] { return Finishes == 2 && !Anim->Running(); }));
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 10, 20, 0, 10, 20}));
    EXPECT_EQ(Journal.Count("start"), 2);

    // Restart from OnStep: the run begins again from its first step.
    Journal.Writes.clear();
    Journal.Events.clear();
    FXIntAnim* Again = MakeAnim(L"Left", 0, 30, 0.03f, 4);
    bool Restarted = false;
    Again->SetOnStep([&](TObject*, int Step, int) {
        Journal.Note("step " + std::to_string(Step));
        // The flag limits this to one restart; without it each run would restart at step 2 and
        // never reach its end.
        if (Step == 2 && !Restarted) {
            Restarted = true;
            Again->Restart();
        }
    });
    Again->Start();
    ASSERT_TRUE(Pump([&] { return Restarted && !Again->Running(); }));
    // The abandoned run contributes 0, 10, 20 and the new one all four values. Only the run that
    // completes raises OnFinish, hence the count of 1.
    EXPECT_EQ(Journal.Writes, (std::vector<int>{0, 10, 20, 0, 10, 20, 30}));
    EXPECT_EQ(Journal.Count("finish"), 1);
}

TEST_F(AnimationRun, LatencyAdjustmentSkipsStepsAfterASlowHandlerButNeverTheLast) {
    for (bool CanSkip : {true, false}) {
        SCOPED_TRACE(CanSkip ? "skipping allowed" : "skipping not allowed");
        Journal.Events.clear();
        FXIntAnim* Anim = MakeAnim(L"Left", 0, 190, 0.2f);
        Anim->SetLatencyAdjustments(true);
        Anim->SetLatencyCanSkipSteps(CanSkip);
        Anim->SetOnStep([&](TObject*, int Step, int) {
            Journal.Note("step " + std::to_string(Step));
            if (Step == 0)
                Sleep(40);  // four steps' worth at 10 ms a step
        });
        Anim->Start();
        ASSERT_TRUE(RunToEnd(Anim));
        const std::vector<int> Steps = Journal.Steps();
        ASSERT_GE(Steps.size(), 2u);
        // After a 40 ms hold-up in step 0, skipping must resume at step 3 or later. Without
        // skipping, all 20 steps of the 0.2 second run have to appear. In both cases the last step
        // runs, so the end value is exact.
        if (CanSkip)
            EXPECT_GE(Steps[1], 3);
        else
            EXPECT_EQ(Steps.size(), 20u);
        EXPECT_EQ(Steps.back(), 19);
        EXPECT_EQ(Slider->Left(), 190);
    }
}

TEST_F(AnimationRun, AFailingHandlerIsReportedAndTheRunGoesOn) {
    std::vector<std::wstring> Reported;
    Platform::Threads::SetUnhandledExceptionHandler([&](const std::exception& E) {
        const auto* P = dynamic_cast<const Platform::SysUtils::Exception*>(&E);
        // The "?" marks an exception of another type, which makes the comparison below fail
        // visibly.
        Reported.push_back(P ? P->Message() : L"?");
    });
    FXIntAnim* Anim = MakeAnim(L"Left", 0, 20, 0.03f, 3);
    Anim->SetOnStep([&](TObject*, int Step, int) {
        if (Step == 1)
            throw Platform::SysUtils::Exception(L"handler failed");
    });
    Anim->Start();
    // The result is kept until the global handler has been removed. An assertion here would leave
    // the test at once, with a handler still installed that refers to the local list.
    const bool Ended = RunToEnd(Anim);
    Platform::Threads::SetUnhandledExceptionHandler(nullptr);
    ASSERT_TRUE(Ended);
    EXPECT_EQ(Reported, (std::vector<std::wstring>{L"handler failed"}));
    // The exception at step 1 costs neither the later write of 20 nor the finish event.
    EXPECT_EQ(Slider->Left(), 20);
    EXPECT_EQ(Journal.Count("finish"), 1);
}

// --- Asynchronous animations -------------------------------------------------------------------------------------

namespace {

// Reports its own destruction through a flag that belongs to the test, which can still be read
// once the object is gone. The flag has to outlive the animation.
class TTrackedAnim : public FXAsyncIntAnim {
public:
    explicit TTrackedAnim(bool& Deleted) : FDeleted(Deleted) {}
    ~TTrackedAnim() override { FDeleted = true; }

private:
    bool& FDeleted;
};

}  // namespace

TEST(AsyncAnimation, RunsInsideStartWithCallbacksInOrder) {
    TWatchdog Watchdog(20000);
    FXAsyncIntAnim Anim;
    Anim.SetStartValue(0);
    Anim.SetEndValue(100);
    Anim.SetSteps(5);
    Anim.SetDuration(0.02f);
    std::vector<std::string> Log;
    std::vector<double> Percents;
    Anim.SetOnStart([&] { Log.push_back("start"); });
    Anim.SetOnValue([&](int V) { Log.push_back(std::to_string(V)); });
    Anim.SetOnStep([&] { Percents.push_back(Anim.Percent()); });
    Anim.SetOnFinish([&] {
        Log.push_back("finish");
        EXPECT_EQ(Anim.Status(), FXTaskStatus::Stopped);
    });
    Anim.Start();
    // Checked straight after Start with no pumping, because the whole run takes place inside that
    // call.
    EXPECT_EQ(Log, (std::vector<std::string>{"start", "0", "25", "50", "75", "100", "finish"}));
    // Here the fraction is the step index over the step count: step 4 of 5 gives 0.8, and 1.0 is
    // reached only after the run has finished.
    EXPECT_EQ(Percents, (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8}));
    EXPECT_EQ(Anim.Status(), FXTaskStatus::Stopped);
    EXPECT_EQ(Anim.CurrentValue(), 100);
    EXPECT_EQ(Anim.Percent(), 1.0);
}

TEST(AsyncAnimation, InverseRunsBackwardsAndFreeOnFinishDeletesTheObject) {
    TWatchdog Watchdog(20000);
    bool Deleted = false;
    auto* Anim = new TTrackedAnim(Deleted);
    Anim->SetStartValue(0);
    Anim->SetEndValue(150);
    Anim->SetSteps(4);
    Anim->SetDuration(0.02f);
    Anim->SetInverse(true);
    Anim->SetFreeOnFinish(true);
    std::vector<int> Values;
    Anim->SetOnValue([&](int V) { Values.push_back(V); });
    Anim->Start();
    // The pointer is dangling from here on, so the test looks at its own flag and list and not at
    // the animation.
    EXPECT_TRUE(Deleted);
    EXPECT_EQ(Values, (std::vector<int>{150, 100, 50, 0}));
}

TEST(AsyncAnimation, ASelfFreeingAnimationRestartedFromOnFinishIsFreedOnceAfterBothRuns) {
    TWatchdog Watchdog(20000);
    struct TCountedAnim : FXAsyncIntAnim {
        explicit TCountedAnim(int& Count) : FCount(Count) {}
        // A count and not a flag, so that a second deletion would be told apart from the first.
        ~TCountedAnim() override { ++FCount; }
        int& FCount;
    };
    int Deletions = 0;
    auto* Anim = new TCountedAnim(Deletions);
    Anim->SetEndValue(10);
    Anim->SetSteps(2);
    Anim->SetDuration(0.01f);
    Anim->SetFreeOnFinish(true);
    int Finishes = 0;
    Anim->SetOnFinish([&] {
        EXPECT_EQ(Deletions, 0) << "freed while its own callback runs";
        // Starts the second run from inside the first one's finish callback. The object has to
        // survive until both are over, although each run on its own would free it at the end.
        if (++Finishes == 1)
            Anim->Start();
    });
    Anim->Start();
    EXPECT_EQ(Finishes, 2);
    EXPECT_EQ(Deletions, 1);
}

TEST(AsyncAnimation, StopFromACallbackEndsTheRunForGood) {
    TWatchdog Watchdog(20000);
    bool Deleted = false;
    auto* Anim = new TTrackedAnim(Deleted);
    Anim->SetEndValue(100);
    Anim->SetSteps(5);
    Anim->SetDuration(0.05f);
    Anim->SetFreeOnFinish(true);
    std::vector<int> Values;
    int Finishes = 0;
    Anim->SetOnValue([&](int V) {
        Values.push_back(V);
        // The third of the five values 0, 25, 50, 75, 100, so two steps are still to come when the
        // run is stopped.
        if (V == 50)
            Anim->Stop();
    });
    Anim->SetOnFinish([&] { ++Finishes; });
    Anim->Start();
    EXPECT_FALSE(Deleted);  // only a completed run frees the object
    EXPECT_EQ(Values, (std::vector<int>{0, 25, 50}));
    EXPECT_EQ(Finishes, 0);
    EXPECT_EQ(Anim->Status(), FXTaskStatus::Stopped);
    // Unlike a component animation, a stopped asynchronous one does not run again: this call adds
    // no values, and the count stays at 3.
    Anim->Start();
    EXPECT_EQ(Values.size(), 3u);
    // The stopped run did not free the object in spite of FreeOnFinish, so the test has to.
    delete Anim;
}

TEST(AsyncAnimation, PauseFromAnotherThreadHoldsTheRunUntilResumed) {
    TWatchdog Watchdog(20000);
    FXAsyncIntAnim Anim;
    Anim.SetEndValue(40);
    Anim.SetSteps(5);
    Anim.SetDuration(0.05f);
    std::atomic<int> Count{0};
    // Starts at -1 for "never checked"; the thread stores the steady count, or -2 if values kept
    // coming during the pause.
    std::atomic<int> CountWhilePaused{-1};
    std::thread Resumer;
    Anim.SetOnValue([&](int) {
        if (++Count == 2) {
            // The pause is set before the thread is created, so the thread cannot resume a run
            // that is not paused yet. The run blocks the test's own thread inside Start, which is
            // why another thread has to resume it.
            Anim.SetPaused(true);
            Resumer = std::thread([&] {
                Sleep(50);
                // Sampled after a first wait, so that the callback that asked for the pause is
                // over; the second wait then shows whether the count still moves.
                const int Before = Count;
                Sleep(50);
                EXPECT_EQ(Anim.Status(), FXTaskStatus::Paused);
                CountWhilePaused = Count == Before ? Before : -2;
                Anim.SetPaused(false);
            });
        }
    });
    Anim.Start();
    // Start returns only after the thread has resumed the run, so the thread exists by now and can
    // be joined.
    Resumer.join();
    EXPECT_EQ(CountWhilePaused, 2);
    EXPECT_EQ(Count, 5);
    EXPECT_EQ(Anim.CurrentValue(), 40);
}

TEST(AsyncAnimation, LatencyAdjustmentSkipsStepsAfterASlowCallback) {
    TWatchdog Watchdog(20000);
    FXAsyncIntAnim Anim;
    Anim.SetEndValue(90);
    Anim.SetSteps(10);
    Anim.SetDuration(0.1f);
    Anim.SetLatencyAdjustments(true);
    std::vector<int> Steps;
    Anim.SetOnStep([&] {
        Steps.push_back(Anim.StepValue());
        // Ten steps in 0.1 seconds are 10 ms each, so 40 ms here use up about four of them. The
        // next step seen must be 3 or later, and the final step 9 still runs and brings the value
        // to 90.
        if (Anim.StepValue() == 0)
            Sleep(40);
    });
    Anim.Start();
    ASSERT_GE(Steps.size(), 2u);
    EXPECT_GE(Steps[1], 3);
    EXPECT_EQ(Steps.back(), 9);
    EXPECT_EQ(Anim.CurrentValue(), 90);
}
