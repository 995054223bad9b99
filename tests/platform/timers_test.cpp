// The message-based timer component: ticks while enabled, restarts on changes, stops when disabled or
// destroyed (also with its owner), and keeps its handler's exceptions inside the message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"
#include "MessagePump.h"

using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Threads::ProcessMessagesUntil;
using Platform::Timers::TTimer;

namespace {

// PumpFor gives a timer that should be silent the chance to tick anyway.
using TestSupport::Patience;
using TestSupport::PumpFor;

// SetUp sends the exceptions that escape a timer handler into Unhandled, where a test can look at
// them. GoogleTest builds a new fixture object for each test, so the list starts empty every time.
class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Threads::InitMainThread();
        // The lambda keeps a pointer to this fixture, so it must not stay installed longer than
        // the fixture lives.
        Platform::Threads::SetUnhandledExceptionHandler(
            [this](const std::exception& e) { Unhandled.push_back(e.what()); });
    }
    // Passing nullptr drops the lambda from SetUp while the fixture it points to still exists.
    void TearDown() override { Platform::Threads::SetUnhandledExceptionHandler(nullptr); }

    std::vector<std::string> Unhandled;
};

TEST_F(TimersTest, TicksRepeatedlyWithTheTimerAsSender) {
    TTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    int ticks = 0;
    TObject* sender = nullptr;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject* s) {
        sender = s;
        ++ticks;
    });
    // Four ticks show that the timer repeats; a timer that fired once would leave the count at 1
    // and the wait would run out.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 4; }, Patience));
    EXPECT_EQ(sender, &timer);
}

TEST_F(TimersTest, NoTickAfterDisablingEvenFromInsideTheHandler) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject*) {
        // The test for equality matches once, at the third tick. After the timer is enabled again
        // the count goes on from 3 to 4 and 5, and the handler does not switch it off a second
        // time.
        if (++ticks == 3)
            timer.SetEnabled(false);
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 3; }, Patience));
    // 200 is ten times the interval, which leaves room for a late tick to show up in the count.
    PumpFor(200);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Enabled());

    timer.SetEnabled(true);  // enabling again restarts it
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 5; }, Patience));
}

TEST_F(TimersTest, ChangingTheIntervalRestartsAtTheNewRate) {
    TTimer timer(nullptr);
    int ticks = 0;
    // The timer is enabled by default, so this long period is already running when the interval
    // becomes 20. Ticks that arrive soon after that show that the old period was given up.
    timer.SetInterval(600000);  // would not tick during this test
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    PumpFor(50);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(20);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 2; }, Patience));

    timer.SetInterval(0);  // an interval of 0 does not tick
    // The wait promises at least 2 ticks, not exactly 2, so the silent phase is compared with a
    // snapshot.
    const int before = ticks;
    PumpFor(150);
    EXPECT_EQ(ticks, before);
}

TEST_F(TimersTest, PublishedPropertiesStartTheTimerLikeTheSetters) {
    TTimer timer(nullptr);
    int ticks = 0;
    // Disabled first, so that the interval and the handler are set on a stopped timer and neither
    // may start it. Enabling comes last and must do so.
    Platform::TypInfo::SetOrdProp(&timer, L"Enabled", 0);
    Platform::TypInfo::SetOrdProp(&timer, L"Interval", 20);
    Platform::TypInfo::SetMethodProp(&timer, L"OnTimer", Platform::Classes::TNotifyEvent([&](TObject*) { ++ticks; }));
    PumpFor(100);
    EXPECT_EQ(ticks, 0);
    Platform::TypInfo::SetOrdProp(&timer, L"Enabled", 1);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 2; }, Patience));
}

TEST_F(TimersTest, DestroyingTheOwnerStopsItsTimer) {
    auto owner = std::make_unique<TComponent>(nullptr);
    // There is no delete in this test: the owner frees the timer, and the raw pointer dangles
    // after owner.reset().
    auto* timer = new TTimer(owner.get());
    EXPECT_EQ(timer->Owner(), owner.get());
    int ticks = 0;
    timer->SetInterval(20);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 2; }, Patience));
    owner.reset();  // frees the timer
    const int before = ticks;
    PumpFor(200);
    EXPECT_EQ(ticks, before);
}

TEST_F(TimersTest, TimerFreedInsideItsOwnHandlerTicksNoMore) {
    // On the heap, because the handler deletes it; a local timer would be destroyed a second time
    // at the end of the scope.
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(20);
    timer->SetOnTimer([&](TObject* sender) {
        ++ticks;
        delete static_cast<TTimer*>(sender);
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 1; }, Patience));
    PumpFor(200);
    EXPECT_EQ(ticks, 1);
}

// A handler that frees its own timer (a form closed by its own step timer) keeps what it captured until it returns.
TEST_F(TimersTest, HandlerThatFreesItsTimerKeepsItsCapturesUntilItReturns) {
    // Reached without captures, so that the check itself reads nothing of the handler.
    static std::weak_ptr<int> Watch;
    static bool CapturesAlive = false;
    static bool Ran = false;
    auto Token = std::make_shared<int>(7);
    // A weak reference sees whether the int still exists without keeping it alive.
    Watch = Token;
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(20);
    timer->SetOnTimer([Token](TObject* sender) {
        delete static_cast<TTimer*>(sender);
        // Read after the delete: if the timer's destructor had destroyed the running handler, its
        // copy of Token would be gone and Watch expired.
        CapturesAlive = !Watch.expired();
        Ran = true;
    });
    Token.reset();  // the handler holds the only reference now
    EXPECT_TRUE(ProcessMessagesUntil([] { return Ran; }, Patience));
    EXPECT_TRUE(CapturesAlive) << "the handler's captures were freed while it ran";
    // Once the handler has returned, its captures must be released too, not kept for good.
    EXPECT_TRUE(Watch.expired());
}

TEST_F(TimersTest, ExceptionInTheHandlerGoesToTheUnhandledHandlerAndTheTimerGoesOn) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ticks >= 3; }, Patience));
    // ASSERT, not EXPECT, because the next line indexes the list and must not run when it is
    // empty.
    ASSERT_GE(Unhandled.size(), 3u);
    EXPECT_EQ(Unhandled[0], "tick failed");
}

TEST_F(TimersTest, TicksArriveInAPlainGetMessageLoop) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject*) {
        if (++ticks == 3)
            PostQuitMessage(0);
    });
    // GetMessageW blocks without a time limit, so this second timer ends the loop if the component
    // never ticks. With no window, its WM_TIMER arrives with a null hwnd and the id returned here.
    const UINT_PTR safety = SetTimer(nullptr, 0, Patience, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == safety)
            break;
        DispatchMessageW(&msg);
    }
    KillTimer(nullptr, safety);
    // msg still holds the message that ended the loop: WM_QUIT after the third tick, WM_TIMER if
    // the safety timer came first.
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(ticks, 3);
}

}  // namespace
