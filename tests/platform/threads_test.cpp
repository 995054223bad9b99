// Worker threads and their hand-over to the main thread: Synchronize, Queue, WaitFor, self-freeing threads,
// pausing, events. The test body is the main thread; it pumps messages the way the program's loop does.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Watchdog.h"
#include "MessagePump.h"
#include "Platform.Application.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

using namespace Platform::Threads;

namespace {

using TestSupport::TWatchdog;

using TestSupport::Patience;

// A thread that runs a function; Execute only touches this class's member through TerminateAndWait's rule.
class TFuncThread : public TThread {
public:
    explicit TFuncThread(std::function<void(TFuncThread&)> body) : FBody(std::move(body)) {}
    ~TFuncThread() override { TerminateAndWait(); }

    using TThread::SetReturnValue;

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(TFuncThread&)> FBody;
};

std::unique_ptr<TFuncThread> StartThread(std::function<void(TFuncThread&)> body) {
    auto thread = std::make_unique<TFuncThread>(std::move(body));
    thread->Start();
    return thread;
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMainThread();
        SetUnhandledExceptionHandler([this](const std::exception& e) { Unhandled.push_back(e.what()); });
    }
    void TearDown() override {
        TThread::CheckSynchronize(0);
        SetUnhandledExceptionHandler(nullptr);
    }
    std::vector<std::string> Unhandled;
    TWatchdog Watchdog{30000};
};

TEST_F(ThreadsTest, SynchronizeRunsOnTheMainThreadAndBlocksTheWorkerUntilDone) {
    const DWORD mainId = GetCurrentThreadId();
    EXPECT_EQ(MainThreadID(), mainId);
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> seenAfterReturn{false};
    int value = 0;  // written on the main thread, read by the worker after Synchronize returned
    auto worker = StartThread([&](TFuncThread&) {
        EXPECT_FALSE(IsMainThread());
        TThread::Synchronize([&] {
            ranOn = GetCurrentThreadId();
            value = 42;
        });
        seenAfterReturn = value == 42;
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return worker->Finished(); }, Patience));
    EXPECT_EQ(ranOn.load(), mainId);
    EXPECT_TRUE(seenAfterReturn);
}

TEST_F(ThreadsTest, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    TThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(ThreadsTest, PlainGetMessageLoopRunsSynchronisedCallsWithoutPolling) {
    auto worker = StartThread([](TFuncThread&) {
        Sleep(50);  // let the main thread block in GetMessage first
        TThread::Synchronize([] { PostQuitMessage(7); });
    });
    // A thread timer as a safety net: it ends the loop if the synchronised call never arrives.
    const UINT_PTR safety = SetTimer(nullptr, 0, Patience, nullptr);
    MSG msg;
    bool quit = false;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == safety)
            break;
        DispatchMessageW(&msg);
    }
    quit = msg.message == WM_QUIT;
    KillTimer(nullptr, safety);
    EXPECT_TRUE(quit);
    EXPECT_EQ(msg.wParam, 7u);
    worker->WaitFor();
}

// A synchronised call that runs a modal loop of its own (a message box, a dialog) must still hear of the calls
// that other workers make meanwhile; the loop dispatches only messages and knows nothing of this unit.
TEST_F(ThreadsTest, ModalLoopInsideASynchronisedCallRunsOtherWorkersCalls) {
    std::atomic<bool> inModal{false};
    bool otherRan = false;  // main thread only
    bool loopEnded = false;
    auto first = StartThread([&](TFuncThread&) {
        TThread::Synchronize([&] {
            inModal = true;
            const UINT_PTR safety = SetTimer(nullptr, 0, Patience, nullptr);
            MSG msg;
            while (!otherRan && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == safety)
                    break;
                DispatchMessageW(&msg);
            }
            KillTimer(nullptr, safety);
            loopEnded = otherRan;
        });
    });
    auto second = StartThread([&](TFuncThread&) {
        while (!inModal)
            Sleep(1);
        Sleep(50);  // let the modal loop block in GetMessage first
        TThread::Synchronize([&] { otherRan = true; });
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return first->Finished() && second->Finished(); }, 3 * Patience));
    EXPECT_TRUE(loopEnded) << "the second worker's call never reached the modal loop";
}

TEST_F(ThreadsTest, ManyWorkersSynchronisingAtOnceAllRunInOrderPerWorker) {
    constexpr int Workers = 12;
    constexpr int Calls = 40;
    const DWORD mainId = GetCurrentThreadId();
    int total = 0;  // main thread only: no lock needed
    std::vector<int> lastSeen(Workers, -1);
    bool orderKept = true;
    bool allOnMain = true;
    std::vector<std::unique_ptr<TFuncThread>> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.push_back(StartThread([&, w](TFuncThread&) {
            for (int i = 0; i < Calls; ++i) {
                TThread::Synchronize([&, w, i] {
                    allOnMain = allOnMain && GetCurrentThreadId() == mainId;
                    orderKept = orderKept && lastSeen[w] == i - 1;
                    lastSeen[w] = i;
                    ++total;
                });
            }
        }));
    }
    EXPECT_TRUE(ProcessMessagesUntil(
        [&] {
            for (auto& t : threads)
                if (!t->Finished())
                    return false;
            return true;
        },
        Patience * 2));
    EXPECT_EQ(total, Workers * Calls);
    EXPECT_TRUE(orderKept);
    EXPECT_TRUE(allOnMain);
}

TEST_F(ThreadsTest, ExceptionInSynchronisedCallIsRethrownInTheWorker) {
    std::wstring caught;
    bool caughtOther = false;
    auto worker = StartThread([&](TFuncThread&) {
        try {
            TThread::Synchronize([] { throw Platform::SysUtils::EConvertError(L"bad value"); });
        } catch (const Platform::SysUtils::EConvertError& e) {
            caught = e.Message();
        }
        try {
            TThread::Synchronize([] { throw 42; });
        } catch (int) {
            caughtOther = true;
        }
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return worker->Finished(); }, Patience));
    EXPECT_EQ(caught, L"bad value");
    EXPECT_TRUE(caughtOther);
    EXPECT_TRUE(Unhandled.empty());
    EXPECT_EQ(worker->FatalException(), nullptr);
}

TEST_F(ThreadsTest, WaitForOnTheMainThreadKeepsRunningSynchronisedCalls) {
    int calls = 0;
    auto worker = StartThread([&](TFuncThread& self) {
        for (int i = 0; i < 5; ++i)
            TThread::Synchronize([&] { ++calls; });
        self.SetReturnValue(17);
    });
    // No pumping here: WaitFor itself must serve the worker's calls.
    EXPECT_EQ(worker->WaitFor(), 17u);
    EXPECT_EQ(calls, 5);
}

TEST_F(ThreadsTest, DestroyingARunningThreadTerminatesAndWaitsWhileItSynchronises) {
    std::atomic<bool> executeEnded{false};
    int calls = 0;
    auto worker = StartThread([&](TFuncThread& self) {
        while (!self.Terminated())
            TThread::Synchronize([&] { ++calls; });
        executeEnded = true;
    });
    EXPECT_TRUE(ProcessMessagesUntil([&] { return calls > 0; }, Patience));
    worker.reset();
    EXPECT_TRUE(executeEnded);
}

// A call source that refills the queue as fast as it is emptied: each loop that empties the queue must still
// return (before, the main thread stayed inside it for good).
TEST_F(ThreadsTest, ACallThatQueuesItselfAgainRunsOncePerTurnOfEachPump) {
    int runs = 0;
    bool stop = false;
    std::function<void()> again = [&] {
        ++runs;
        if (!stop)
            TThread::Queue(again);
    };
    TThread::Queue(again);
    EXPECT_TRUE(TThread::CheckSynchronize());
    EXPECT_EQ(runs, 1);

    EXPECT_TRUE(ProcessMessagesUntil([&] { return runs >= 4; }, Patience));

    const int beforePump = runs;
    Platform::Forms::Application().ProcessMessages();
    EXPECT_GT(runs, beforePump);
    EXPECT_LE(runs, beforePump + 3);

    stop = true;
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !TThread::CheckSynchronize(); }, Patience));
}

TEST_F(ThreadsTest, PumpingUntilAConditionStopsWhenItHoldsThoughMessagesKeepComing) {
    struct TEcho {
        static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
            if (msg == WM_APP) {
                ++*reinterpret_cast<int*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
                PostMessageW(wnd, WM_APP, 0, 0);  // a new message for each one handled
                return 0;
            }
            return DefWindowProcW(wnd, msg, wp, lp);
        }
    };
    WNDCLASSEXW cls{sizeof(cls)};
    cls.lpfnWndProc = TEcho::Proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"ThreadsTestEcho";
    RegisterClassExW(&cls);
    HWND echo =
        CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(echo, nullptr);
    int handled = 0;
    SetWindowLongPtrW(echo, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
    PostMessageW(echo, WM_APP, 0, 0);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return handled >= 3; }, Patience));
    EXPECT_FALSE(ProcessMessagesUntil([] { return false; }, 30));  // the time limit holds too
    DestroyWindow(echo);
    MSG msg;
    while (PeekMessageW(&msg, echo, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(ThreadsTest, DestroyingAThreadNeverStartedDoesNotRunExecute) {
    bool ran = false;
    auto thread = std::make_unique<TFuncThread>([&](TFuncThread&) { ran = true; });
    EXPECT_FALSE(thread->Started());
    thread.reset();
    EXPECT_FALSE(ran);
}

TEST_F(ThreadsTest, FreeOnTerminateRaisesOnTerminateOnTheMainThreadThenFreesTheThread) {
    struct TSelfFreeing : TThread {
        explicit TSelfFreeing(std::atomic<bool>& freed) : FFreed(freed) { SetFreeOnTerminate(true); }
        ~TSelfFreeing() override { FFreed = true; }
        void Execute() override {}
        std::atomic<bool>& FFreed;
    };
    std::atomic<bool> freed{false};
    DWORD terminateOn = 0;
    bool freedBeforeOnTerminate = true;
    auto* thread = new TSelfFreeing(freed);
    thread->SetOnTerminate([&](Platform::Classes::TObject* sender) {
        terminateOn = GetCurrentThreadId();
        freedBeforeOnTerminate = freed;
        EXPECT_EQ(sender, thread);
    });
    thread->Start();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return freed.load(); }, Patience));
    EXPECT_EQ(terminateOn, GetCurrentThreadId());
    EXPECT_FALSE(freedBeforeOnTerminate);
}

TEST_F(ThreadsTest, OnTerminateMayFreeItsThread) {
    std::atomic<bool> freed{false};
    struct TFlagged : TFuncThread {
        TFlagged(std::atomic<bool>& freed) : TFuncThread([](TFuncThread&) {}), FFreed(freed) {}
        ~TFlagged() override { FFreed = true; }
        std::atomic<bool>& FFreed;
    };
    auto* thread = new TFlagged(freed);
    bool waitRefused = false;
    thread->SetOnTerminate([&](Platform::Classes::TObject* sender) {
        auto* self = static_cast<TFlagged*>(sender);
        try {
            self->WaitFor();  // the thread is blocked in this very call
        } catch (const EThread&) {
            waitRefused = true;
        }
        delete self;
    });
    thread->Start();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return freed.load(); }, Patience));
    EXPECT_TRUE(waitRefused);
}

TEST_F(ThreadsTest, AnonymousThreadRunsAndFreesItself) {
    std::atomic<bool> ran{false};
    std::atomic<bool> sawItself{false};
    TThread* thread = TThread::CreateAnonymousThread([&] {
        sawItself = TThread::CurrentThread() != nullptr && !TThread::CheckTerminated();
        ran = true;
    });
    EXPECT_TRUE(thread->FreeOnTerminate());
    thread->SetPriority(TThreadPriority::tpLowest);
    EXPECT_EQ(thread->Priority(), TThreadPriority::tpLowest);
    thread->Start();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ran.load(); }, Patience));
    EXPECT_TRUE(sawItself);
    EXPECT_EQ(TThread::CurrentThread(), nullptr);
}

TEST_F(ThreadsTest, WaitForRefusesCallsThatCouldNeverReturn) {
    auto neverStarted = std::make_unique<TFuncThread>([](TFuncThread&) {});
    EXPECT_THROW(neverStarted->WaitFor(), EThread);

    std::atomic<bool> gotError{false};
    auto selfWaiting = StartThread([&](TFuncThread& self) {
        try {
            self.WaitFor();
        } catch (const EThread&) {
            gotError = true;
        }
    });
    selfWaiting->WaitFor();
    EXPECT_TRUE(gotError);

    std::unique_ptr<TFuncThread> calling;
    bool refusedInside = false;
    calling = StartThread([&](TFuncThread&) {
        TThread::Synchronize([&] {
            try {
                calling->WaitFor();  // the thread waits for this very call: it could never end
            } catch (const EThread&) {
                refusedInside = true;
            }
        });
    });
    calling->WaitFor();
    EXPECT_TRUE(refusedInside);

    auto release = std::make_shared<TEvent>();  // shared: the thread may still hold it after the test ends
    TThread* selfFreeing = TThread::CreateAnonymousThread([release] { release->WaitFor(Patience); });
    selfFreeing->Start();
    EXPECT_THROW(selfFreeing->WaitFor(), EThread);
    release->SetEvent();
}

TEST_F(ThreadsTest, ExceptionEscapingExecuteIsKeptAndEndsOnlyTheThread) {
    auto worker = StartThread([](TFuncThread&) { throw std::runtime_error("worker failed"); });
    worker->WaitFor();
    ASSERT_NE(worker->FatalException(), nullptr);
    EXPECT_THROW(std::rethrow_exception(worker->FatalException()), std::runtime_error);
    EXPECT_TRUE(worker->Finished());
}

TEST_F(ThreadsTest, QueueDoesNotWaitAndItsExceptionsGoToTheUnhandledHandler) {
    TEvent queued;
    bool ran = false;
    auto worker = StartThread([&](TFuncThread&) {
        TThread::Queue([&] { ran = true; });
        TThread::Queue([] { throw std::runtime_error("queued failure"); });
        queued.SetEvent();
    });
    // A plain wait does not run calls: the worker got past Queue while the main thread ran nothing.
    EXPECT_EQ(queued.WaitFor(Patience), TWaitResult::wrSignaled);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return ran && !Unhandled.empty(); }, Patience));
    ASSERT_EQ(Unhandled.size(), 1u);
    EXPECT_EQ(Unhandled[0], "queued failure");
    worker->WaitFor();
}

TEST_F(ThreadsTest, CheckSynchronizeWaitsForACallAndIsRefusedOffTheMainThread) {
    auto worker = StartThread([](TFuncThread&) {
        Sleep(20);
        TThread::Queue([] {});
    });
    bool ran = false;
    for (int i = 0; i < 50 && !ran; ++i)
        ran = TThread::CheckSynchronize(100);
    EXPECT_TRUE(ran);
    worker->WaitFor();

    std::atomic<bool> refused{false};
    auto other = StartThread([&](TFuncThread&) {
        try {
            TThread::CheckSynchronize(0);
        } catch (const EThread&) {
            refused = true;
        }
    });
    other->WaitFor();
    EXPECT_TRUE(refused);
}

TEST_F(ThreadsTest, PausedThreadWaitsUntilResumedAndTerminateWakesIt) {
    std::atomic<int> passes{0};
    std::atomic<bool> atPausePoint{false};
    auto worker = std::make_unique<TFuncThread>([&](TFuncThread& self) {
        atPausePoint = true;
        while (self.WaitWhilePaused()) {
            ++passes;
            self.SleepUnlessTerminated(5);
        }
    });
    worker->SetPaused(true);
    worker->Start();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return atPausePoint.load(); }, Patience));
    Sleep(50);
    EXPECT_EQ(passes.load(), 0);
    worker->SetPaused(false);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return passes > 0; }, Patience));
    worker->SetPaused(true);
    worker->Terminate();  // wakes the paused thread; WaitWhilePaused reports the termination
    worker->WaitFor();
    EXPECT_TRUE(worker->Finished());
}

TEST_F(ThreadsTest, SleepUnlessTerminatedWakesOnTerminate) {
    std::atomic<bool> result{true};
    auto worker = StartThread([&](TFuncThread& self) { result = self.SleepUnlessTerminated(60000); });
    Sleep(20);
    worker->Terminate();
    worker->WaitFor();  // returns long before the minute is over
    EXPECT_FALSE(result);
}

TEST_F(ThreadsTest, WaitForHandleOnTheMainThreadServesAWorkerBlockedInSynchronize) {
    TEvent done;
    auto worker = StartThread([&](TFuncThread&) {
        TThread::Synchronize([] {});
        done.SetEvent();
    });
    EXPECT_EQ(WaitForHandle(done.Handle(), Patience), TWaitResult::wrSignaled);
    EXPECT_EQ(done.WaitFor(0), TWaitResult::wrSignaled);
    TEvent never;
    EXPECT_EQ(WaitForHandle(never.Handle(), 20), TWaitResult::wrTimeout);
}

TEST(Events, ManualAndAutoResetAndTimeouts) {
    struct Case {
        bool manual;
        bool initial;
        TWaitResult first;
        TWaitResult second;  // after the first wait, without setting again
    };
    const Case cases[] = {
        {true, false, TWaitResult::wrTimeout, TWaitResult::wrTimeout},
        {true, true, TWaitResult::wrSignaled, TWaitResult::wrSignaled},
        {false, true, TWaitResult::wrSignaled, TWaitResult::wrTimeout},
        {false, false, TWaitResult::wrTimeout, TWaitResult::wrTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " initial " << c.initial);
        TEvent event(c.manual, c.initial);
        EXPECT_EQ(event.WaitFor(10), c.first);
        EXPECT_EQ(event.WaitFor(0), c.second);
        event.SetEvent();
        EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
        event.ResetEvent();
        EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
    }
}

TEST(Events, SetFromAnotherThreadEndsTheWait) {
    TEvent event(false, false);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Sleep(20);
            static_cast<TEvent*>(p)->SetEvent();
            return 0;
        },
        &event, 0, nullptr);
    EXPECT_EQ(event.WaitFor(Patience), TWaitResult::wrSignaled);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST(CriticalSections, ScopedLockExcludesOtherThreadsAndIsRecursive) {
    TCriticalSection section;
    {
        TScopedLock outer(section);
        TScopedLock inner(section);                               // the same thread may enter again
        std::pair<TCriticalSection*, bool> args{&section, true};  // the other thread's TryEnter result
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* args = static_cast<std::pair<TCriticalSection*, bool>*>(p);
                args->second = args->first->TryEnter();
                if (args->second)
                    args->first->Release();
                return 0;
            },
            &args, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_FALSE(args.second);
    }
    EXPECT_TRUE(section.TryEnter());
    section.Release();
}

}  // namespace
