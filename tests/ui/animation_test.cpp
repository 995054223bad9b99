// The animation step engine without threads: easing curves, step plans, delay slices, latency skipping, and the
// published settings of the animation components as a form file sets them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Orvex.Animation.Component.h"
#include "Orvex.Animation.Main.h"
#include "Orvex.Types.h"
#include "Platform.TypInfo.h"

using namespace Orvex::Animation::Main;
using Orvex::Animation::Component::FXIntAnim;
using Orvex::Types::FXAnimationKind;

namespace {

// Every truncated step of a run, as an integer animation from 0 computes it.
std::vector<int> Curve(FXAnimationKind Kind, int StepCount, int Delta) {
    std::vector<int> Values;
    for (int S = 0; S < StepCount; ++S)
        Values.push_back(IntAnimationStep(Kind, S, StepCount, 0, Delta, Delta, false));
    return Values;
}

std::wstring KindName(FXAnimationKind Kind) {
    return Platform::TypInfo::GetEnumName(Kind);
}

}  // namespace

// --- Easing ------------------------------------------------------------------------------------------------------

TEST(AnimationEasing, ValuesAtChosenStepsFollowTheCurves) {
    struct Case {
        FXAnimationKind Kind;
        int Step, Count;
        double Delta, Expected;
    };
    const Case Cases[] = {
        {FXAnimationKind::Linear, 0, 50, 100, 0},
        {FXAnimationKind::Linear, 49, 50, 100, 100},
        {FXAnimationKind::Linear, 1, 5, -40, -10},
        // (99 + 1)^0.5 - 1 = 9
        {FXAnimationKind::Exponential, 2, 5, 99, 9},
        {FXAnimationKind::Exponential, 2, 5, -99, -9},
        {FXAnimationKind::Exponential, 4, 5, 99, 99},
        {FXAnimationKind::ReverseExpo, 2, 5, 99, 90},
        {FXAnimationKind::ReverseExpo, 2, 5, -99, -90},
        {FXAnimationKind::ReverseExpo, 0, 5, 99, 0},
        // N = 51: u = 10. Before u: (20)^(1 - S/10) - 20; from u on: 100 - 120^(1 - (S - 10)/41).
        {FXAnimationKind::Spring, 0, 51, 100, 0},
        {FXAnimationKind::Spring, 5, 51, 100, std::sqrt(20.0) - 20},
        {FXAnimationKind::Spring, 10, 51, 100, -20},
        {FXAnimationKind::Spring, 50, 51, 100, 100 - std::pow(120.0, 1.0 / 41)},
        {FXAnimationKind::Spring, 10, 51, -100, 20},
        {FXAnimationKind::Sinus, 1, 3, 80, 80 * std::sqrt(0.5)},
        {FXAnimationKind::Sinus, 1, 2, 80, 80},
        {FXAnimationKind::SinusArc, 1, 5, 100, 100 * std::sqrt(0.5) / 2},
        {FXAnimationKind::SinusArc, 2, 5, 100, 50},
        {FXAnimationKind::SinusArc, 3, 5, 100, 100 - 100 * std::sqrt(0.5) / 2},
        {FXAnimationKind::Wobbly, 1, 5, 30, 30},
        {FXAnimationKind::Wobbly, 3, 5, 30, -30},
        {FXAnimationKind::Pulse, 2, 5, 30, 30},
        {FXAnimationKind::Pulse, 1, 5, 30, 30 * std::sqrt(0.5)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(KindName(C.Kind) + L" step " + std::to_wstring(C.Step) + L"/" + std::to_wstring(C.Count) +
                     L" of " + std::to_wstring(C.Delta));
        EXPECT_NEAR(CalculateAnimationValue(C.Kind, C.Step, C.Count, C.Delta), C.Expected, 1e-9);
    }
}

TEST(AnimationEasing, MovingKindsStartAtZeroAndEndExactlyOnTheDistance) {
    const FXAnimationKind Kinds[] = {FXAnimationKind::Linear, FXAnimationKind::Exponential,
                                     FXAnimationKind::ReverseExpo, FXAnimationKind::Sinus, FXAnimationKind::SinusArc};
    for (FXAnimationKind Kind : Kinds)
        for (int Count : {2, 15, 50, 101})
            for (int Delta : {100, -100, 1, 37, 255, -1000}) {
                SCOPED_TRACE(KindName(Kind) + L" " + std::to_wstring(Count) + L" steps to " + std::to_wstring(Delta));
                const std::vector<int> Values = Curve(Kind, Count, Delta);
                EXPECT_EQ(Values.front(), 0);
                EXPECT_EQ(Values.back(), Delta);
                // Each stays between the start and the end all the way.
                for (int V : Values)
                    EXPECT_LE(std::abs(V), std::abs(Delta));
            }
}

TEST(AnimationEasing, PulseAndWobblyReturnToTheStart) {
    for (FXAnimationKind Kind : {FXAnimationKind::Pulse, FXAnimationKind::Wobbly})
        for (int Count : {2, 5, 50}) {
            SCOPED_TRACE(KindName(Kind) + L" " + std::to_wstring(Count));
            const std::vector<int> Values = Curve(Kind, Count, 100);
            EXPECT_EQ(Values.front(), 0);
            EXPECT_EQ(Values.back(), 0);
        }
}

TEST(AnimationEasing, ReverseExpoCoversMoreThanHalfInTheFirstQuarter) {
    const std::vector<int> Values = Curve(FXAnimationKind::ReverseExpo, 50, 100);
    EXPECT_GT(Values[12], 50);
    EXPECT_EQ(Values.back(), 100);
    for (size_t I = 1; I < Values.size(); ++I)
        EXPECT_GE(Values[I], Values[I - 1]);
}

TEST(AnimationEasing, SpringSwingsBackByAboutAFifthThenApproachesTheEnd) {
    const std::vector<int> Values = Curve(FXAnimationKind::Spring, 51, 100);
    int Lowest = 0;
    for (int V : Values)
        Lowest = std::min(Lowest, V);
    EXPECT_LE(Lowest, -15);
    EXPECT_GE(Lowest, -20);
    EXPECT_GE(Values.back(), 95);
    EXPECT_LE(Values.back(), 100);
}

TEST(AnimationEasing, RandomJumpsToEvenlySpacedValuesBelowTheDistance) {
    std::set<int> Seen;
    for (int I = 0; I < 500; ++I) {
        const double V = CalculateAnimationValue(FXAnimationKind::Random, I % 10, 10, 100);
        EXPECT_GE(V, 0);
        EXPECT_LT(V, 100);
        EXPECT_NEAR(V, std::round(V / 10) * 10, 1e-9);
        Seen.insert(int(std::lround(V)));
    }
    EXPECT_GT(Seen.size(), 5u);
}

TEST(AnimationEasing, ZeroDistanceStaysAtZeroForEveryKind) {
    for (int K = 0; K <= int(FXAnimationKind::Pulse); ++K)
        for (int S = 0; S < 10; ++S) {
            const double V = CalculateAnimationValue(FXAnimationKind(K), S, 10, 0);
            EXPECT_EQ(V, 0) << KindName(FXAnimationKind(K)) << L" step " << S;
        }
}

TEST(AnimationEasing, IntegerStepsRunBackwardsWithInverse) {
    // From 10 to 110 inverted: from 110 down to 10.
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 0, 11, 10, 110, 100, true), 110);
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 5, 11, 10, 110, 100, true), 60);
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 10, 11, 10, 110, 100, true), 10);
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 10, 11, 10, 110, 100, false), 110);
    // Truncation toward zero on both sides.
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 1, 4, 0, 10, 10, false), 3);
    EXPECT_EQ(IntAnimationStep(FXAnimationKind::Linear, 1, 4, 0, -10, -10, false), -3);
}

// --- Step plan, delay, latency -----------------------------------------------------------------------------------

TEST(AnimationPlan, StepCountAndSleepFollowDurationAndSteps) {
    struct Case {
        float Duration;
        int Steps;
        FXStepPlan Expected;
    };
    const Case Cases[] = {
        {0.5f, 0, {50, 10}},   // 100 steps a second
        {0.0f, 0, {2, 1}},     // no duration: two steps 1 ms apart
        {2.0f, 0, {200, 10}},  //
        {0.15f, 0, {15, 10}},  //
        {0.001f, 0, {2, 10}},  // never fewer than two steps
        {0.5f, 1, {2, 250}},   // one explicit step still gives two
        {0.1f, 4, {4, 25}},    //
        {0.0f, 5, {5, 1}},     // explicit steps with no time sleep at least 1 ms
        {1.0f, 3, {3, 333}},   // sleep truncated
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Duration) + " s, " + std::to_string(C.Steps) + " steps");
        EXPECT_EQ(ComputeStepPlan(C.Duration, C.Steps), C.Expected);
    }
}

TEST(AnimationPlan, DelayIsSleptInTheLongestSlicesThatDivideIt) {
    struct Case {
        float Delay;
        int MaxSegment;
        FXDelayPlan Expected;
    };
    const Case Cases[] = {
        {0.25f, 2, {10, 25}}, {1.0f, 2, {100, 10}}, {0.123f, 2, {1, 123}}, {0.5f, 2, {100, 5}}, {0.05f, 2, {10, 5}},
        {1.0f, 0, {1, 1000}}, {2.0f, 3, {1000, 2}}, {1.0f, 20, {1000, 1}}, {0.0f, 2, {1, 0}},   {-1.0f, 2, {1, 0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Delay) + " s, max segment " + std::to_string(C.MaxSegment));
        const FXDelayPlan Plan = ComputeDelayPlan(C.Delay, C.MaxSegment);
        EXPECT_EQ(Plan.SliceMs, C.Expected.SliceMs);
        EXPECT_EQ(Plan.SliceCount, C.Expected.SliceCount);
    }
}

TEST(AnimationPlan, LateStepsShortenThePauseAndSkipWholeSteps) {
    struct Case {
        int Step, Total, Sleep;
        int64_t Elapsed;
        bool CanSkip;
        FXLatencyStep Expected;
    };
    const Case Cases[] = {
        {0, 50, 10, 0, true, {0, 10}},     // on time
        {0, 50, 10, 4, true, {0, 6}},      // a little late: shorter pause
        {0, 50, 10, 19, true, {0, 0}},     // late, but less than two steps: no skip
        {0, 50, 10, 20, true, {1, 0}},     // two steps late: one skipped
        {0, 50, 10, 35, true, {2, 0}},     // 35 ms at 10 ms: the next two steps skipped, no sleep
        {0, 50, 10, 35, false, {0, 0}},    // skipping not allowed: only the pause goes
        {45, 50, 10, 100, true, {48, 0}},  // never past the step before the last
        {48, 50, 10, 100, true, {48, 0}},  //
        {7, 50, 10, -5, true, {7, 10}},    // a clock that went backwards counts as on time
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("step " + std::to_string(C.Step) + ", " + std::to_string(C.Elapsed) + " ms");
        const FXLatencyStep R = AdjustForLatency(C.Step, C.Total, C.Sleep, C.Elapsed, C.CanSkip);
        EXPECT_EQ(R.StepValue, C.Expected.StepValue);
        EXPECT_EQ(R.Pause, C.Expected.Pause);
    }
}

// --- Settings of the components ----------------------------------------------------------------------------------

TEST(AnimationSettings, DefaultsAndNegativeValuesIgnored) {
    FXIntAnim Anim(nullptr);
    EXPECT_EQ(Anim.Duration(), 2.0f);
    EXPECT_EQ(Anim.Delay(), 0.0f);
    EXPECT_EQ(Anim.DelayMaxSegment(), 2);
    EXPECT_EQ(Anim.Steps(), 0);
    EXPECT_EQ(Anim.Kind(), FXAnimationKind::Linear);
    EXPECT_TRUE(Anim.LatencyCanSkipSteps());
    EXPECT_FALSE(Anim.LatencyAdjustments());
    EXPECT_FALSE(Anim.Running());
    EXPECT_EQ(Anim.Percent(), 1.0);

    Anim.SetDuration(0.5f);
    Anim.SetDuration(-1);
    Anim.SetSteps(7);
    Anim.SetSteps(-1);
    Anim.SetDelayMaxSegment(1);
    Anim.SetDelayMaxSegment(-3);
    EXPECT_EQ(Anim.Duration(), 0.5f);
    EXPECT_EQ(Anim.Steps(), 7);
    EXPECT_EQ(Anim.DelayMaxSegment(), 1);
    Anim.SetSteps(0);  // back to "derive from the duration"
    EXPECT_EQ(Anim.Steps(), 0);

    FXAsyncIntAnim Async;
    EXPECT_EQ(Async.Duration(), 2.0f);
    Async.SetSteps(4);
    Async.SetSteps(0);  // the asynchronous kind needs at least one step
    EXPECT_EQ(Async.Steps(), 4);
}

TEST(AnimationSettings, PublishedPropertiesAreSetByNameAsAFormFileDoes) {
    using namespace Platform::TypInfo;
    FXIntAnim Anim(nullptr);
    SetPropValue(&Anim, L"Duration", 0.5);
    SetPropValue(&Anim, L"Kind", L"ReverseExpo");
    SetPropValue(&Anim, L"LatencyAdjustments", true);
    SetPropValue(&Anim, L"StartFromCurrent", true);
    SetPropValue(&Anim, L"PropertyName", L"Left");
    SetPropValue(&Anim, L"StartValue", 3);
    SetPropValue(&Anim, L"EndValue", 9);
    SetPropValue(&Anim, L"Delay", 0.25);
    EXPECT_EQ(Anim.Duration(), 0.5f);
    EXPECT_EQ(Anim.Kind(), FXAnimationKind::ReverseExpo);
    EXPECT_TRUE(Anim.LatencyAdjustments());
    EXPECT_TRUE(Anim.StartFromCurrent());
    EXPECT_EQ(Anim.PropertyName(), L"Left");
    EXPECT_EQ(Anim.StartValue(), 3);
    EXPECT_EQ(Anim.EndValue(), 9);
    EXPECT_EQ(Anim.Delay(), 0.25f);

    // Stored defaults, so that a form file leaves out what the constructor already gives.
    for (const wchar_t* Name : {L"Delay", L"DelayMaxSegment", L"Inverse", L"LatencyAdjustments", L"LatencyCanSkipSteps",
                                L"Loop", L"LoopInverse", L"LoopDelay"}) {
        FXIntAnim Fresh(nullptr);
        const TPropInfo* Info = GetPropInfo(&Fresh, Name);
        ASSERT_NE(Info, nullptr) << Name;
        EXPECT_TRUE(Info->IsDefaultValue(&Fresh)) << Name;
    }
    EXPECT_FALSE(IsWritableProp(&Anim, L"Percent"));
    EXPECT_FALSE(IsWritableProp(&Anim, L"CurrentValue"));
    EXPECT_EQ(PropType(&Anim, L"Component"), tkClass);
    EXPECT_EQ(PropType(&Anim, L"OnStep"), tkMethod);
}
