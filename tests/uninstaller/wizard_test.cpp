// The wizard's page flow without a window: every transition as (page, state, event) -> (page, buttons), the step
// timer's ticks and the restart arguments of the language menu.
#include "MainUnit.Wizard.h"
#include "MainUnit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace MainUnit;
namespace P = MainUnit::Pages;

constexpr TPageButtons WelcomeRow{true, L"btn_uninstall", true};
constexpr TPageButtons ProcessesRow{true, L"btn_next", false};
constexpr TPageButtons UninstallRow{false, L"btn_next", false};
constexpr TPageButtons CloseRow{true, L"btn_close", false};

const char* EventName(TWizardEvent Event) {
    switch (Event) {
        case TWizardEvent::Open:
            return "open";
        case TWizardEvent::Next:
            return "next";
        case TWizardEvent::Terminate:
            return "terminate";
        case TWizardEvent::Tick:
            return "tick";
        case TWizardEvent::Close:
            return "close";
    }
    return "?";
}

struct Transition {
    TWizardState State;
    TWizardEvent Event;
    uint8_t Page;
    TPageButtons Buttons;
    bool Ends;
};

std::ostream& operator<<(std::ostream& Out, const Transition& T) {
    return Out << "page " << int(T.State.Page) << " step " << T.State.UninstallStep
               << (T.State.AppRunning ? " app running" : "") << (T.State.UninstallError ? " error" : "") << ", "
               << EventName(T.Event);
}

class WizardFlow : public ::testing::TestWithParam<Transition> {};

TEST_P(WizardFlow, LeadsToThePageWithItsNavigationRow) {
    const Transition& T = GetParam();
    const TWizardOutcome Outcome = WizardTransition(T.State, T.Event);
    EXPECT_EQ(int(Outcome.Page), int(T.Page));
    EXPECT_EQ(Outcome.Buttons.NextVisible, T.Buttons.NextVisible);
    EXPECT_EQ(std::wstring(Outcome.Buttons.NextCaption), std::wstring(T.Buttons.NextCaption));
    EXPECT_EQ(Outcome.Buttons.LanguageVisible, T.Buttons.LanguageVisible);
    EXPECT_EQ(Outcome.Ends, T.Ends);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Transitions, WizardFlow, ::testing::Values(
    // The window opens on the start page; "-start" asks for the uninstall page, which waits for a running app.
    Transition{{P::Welcome, 0, false, false},   TWizardEvent::Open,      P::Welcome,   WelcomeRow,   false},
    Transition{{P::Welcome, 0, true,  false},   TWizardEvent::Open,      P::Welcome,   WelcomeRow,   false},
    Transition{{P::Uninstall, 0, false, false}, TWizardEvent::Open,      P::Uninstall, UninstallRow, false},
    Transition{{P::Uninstall, 0, true,  false}, TWizardEvent::Open,      P::Processes, ProcessesRow, false},
    // Uninstall from the welcome page.
    Transition{{P::Welcome, 0, false, false},   TWizardEvent::Next,      P::Uninstall, UninstallRow, false},
    Transition{{P::Welcome, 0, true,  false},   TWizardEvent::Next,      P::Processes, ProcessesRow, false},
    // The processes page: Next stays while the app runs; Terminate never leaves the page.
    Transition{{P::Processes, 0, true,  false}, TWizardEvent::Next,      P::Processes, ProcessesRow, false},
    Transition{{P::Processes, 0, false, false}, TWizardEvent::Next,      P::Uninstall, UninstallRow, false},
    Transition{{P::Processes, 0, true,  false}, TWizardEvent::Terminate, P::Processes, ProcessesRow, false},
    // The step timer: ticks 1 to 3 stay, tick 4 shows the result; an error ends on the error page at once.
    Transition{{P::Uninstall, 0, false, false}, TWizardEvent::Tick,      P::Uninstall, UninstallRow, false},
    Transition{{P::Uninstall, 0, true,  false}, TWizardEvent::Tick,      P::Uninstall, UninstallRow, false},
    Transition{{P::Uninstall, 2, false, false}, TWizardEvent::Tick,      P::Uninstall, UninstallRow, false},
    Transition{{P::Uninstall, 3, false, false}, TWizardEvent::Tick,      P::Success,   CloseRow,     false},
    Transition{{P::Uninstall, 3, false, true},  TWizardEvent::Tick,      P::Error,     CloseRow,     false},
    Transition{{P::Uninstall, 1, false, true},  TWizardEvent::Tick,      P::Error,     CloseRow,     false},
    Transition{{P::Uninstall, 2, false, true},  TWizardEvent::Tick,      P::Error,     CloseRow,     false},
    // Close on a result page ends the program; so does closing the window anywhere.
    Transition{{P::Success, 4, false, false},   TWizardEvent::Next,      P::Success,   CloseRow,     true},
    Transition{{P::Error, 4, false, true},      TWizardEvent::Next,      P::Error,     CloseRow,     true},
    Transition{{P::Welcome, 0, false, false},   TWizardEvent::Close,     P::Welcome,   WelcomeRow,   true},
    Transition{{P::Uninstall, 2, false, false}, TWizardEvent::Close,     P::Uninstall, UninstallRow, true}));
// clang-format on

TEST(WizardTicks, FourTicksRunTheThreeStepsWithProgressZeroToHundred) {
    struct Tick {
        int Progress;
        int32_t Step;
        bool Finish;
    };
    const Tick Expected[] = {{0, 1, false}, {33, 2, false}, {67, 3, false}, {100, 4, true}};
    int32_t Step = 0;
    for (const Tick& E : Expected) {
        SCOPED_TRACE(Step);
        const TTickAction A = TickAction(Step, false, false);
        EXPECT_FALSE(A.Wait);
        EXPECT_EQ(A.Progress, E.Progress);
        EXPECT_EQ(A.Step, E.Step);
        EXPECT_EQ(A.Finish, E.Finish);
        Step = A.Step;
    }
}

TEST(WizardTicks, ARunningAppHoldsOnlyTheFirstStep) {
    const TTickAction Before = TickAction(0, true, false);
    EXPECT_TRUE(Before.Wait);
    EXPECT_EQ(Before.Step, 0) << "nothing starts while the application runs";
    // Once step 1 ran, a newly started app does not stop the steps that follow.
    const TTickAction After = TickAction(1, true, false);
    EXPECT_FALSE(After.Wait);
    EXPECT_EQ(After.Step, 2);
}

TEST(WizardTicks, AFailedStepFinishesOnTheNextTickAndStillRunsTheNextStep) {
    const TTickAction A = TickAction(2, false, true);
    EXPECT_TRUE(A.Finish);
    EXPECT_EQ(A.Step, 3);
    EXPECT_EQ(A.Progress, 67);
}

TEST(WizardPages, PageZeroAndUnknownPagesShowNothing) {
    EXPECT_EQ(PageButtons(P::None), TPageButtons{});
    EXPECT_EQ(PageButtons(9), TPageButtons{});
    EXPECT_EQ(int(PageShown(P::None, true)), int(P::None));
}

TEST(WizardLanguageMenu, AnItemRestartsWithItsLanguageCode) {
    const auto Saved = AvailableLanguages;
    using Tav::Languages::TLanguageISO639;
    AvailableLanguages = {TLanguageISO639::ISO_de, TLanguageISO639::ISO_en, TLanguageISO639::ISO_ja};
    EXPECT_EQ(TUninstaller::LanguageRestartPrefix(0), L"-language de");
    EXPECT_EQ(TUninstaller::LanguageRestartPrefix(2), L"-language ja");
    EXPECT_EQ(TUninstaller::LanguageRestartPrefix(3), L"") << "an index beyond the list restarts nothing";
    EXPECT_EQ(TUninstaller::LanguageRestartPrefix(-1), L"");
    AvailableLanguages = Saved;
}

}  // namespace
