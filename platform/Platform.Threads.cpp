#include "Platform.Threads.h"

#include <process.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace Platform::Threads {

namespace {

// A call waiting for the main thread. Blocking entries live on the waiting worker's stack; queued ones are
// owned by the queue and deleted after they ran.
struct TSyncEntry {
    TThreadMethod Method;
    bool Blocking = false;
    DWORD Caller = 0;  // the waiting worker of a blocking entry
    bool Done = false;
    std::exception_ptr Error;
};

constexpr UINT WM_SYNC_PENDING = WM_USER + 1;
constexpr wchar_t SyncWindowClass[] = L"TavPlatformSyncWindow";

struct TSyncState {
    SRWLOCK Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE DoneChanged = CONDITION_VARIABLE_INIT;
    std::deque<TSyncEntry*> Pending;
    HANDLE PendingEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set while Pending is not empty
    HWND Window = nullptr;                                              // created on the main thread
    bool MessagePosted = false;  // a WM_SYNC_PENDING is on its way; no need to post another
    std::atomic<DWORD> MainThread{0};
    std::vector<DWORD> RunningCallers;        // main thread only: workers whose blocking calls run now, innermost last
    std::atomic<uint64_t> WakeUpsHandled{0};  // WM_SYNC_PENDING messages dispatched so far

    SRWLOCK HandlerLock = SRWLOCK_INIT;
    TUnhandledExceptionHandler Handler;
};

TSyncState& State() {
    static TSyncState* S = new TSyncState;  // never freed: workers may still use it while the program ends
    return *S;
}

// Static initialisation runs on the thread that started the program.
const bool MainThreadRecorded = [] {
    State().MainThread = GetCurrentThreadId();
    return true;
}();

class TExclusiveLock {
public:
    explicit TExclusiveLock(SRWLOCK& Lock) : FLock(Lock) { AcquireSRWLockExclusive(&FLock); }
    ~TExclusiveLock() { ReleaseSRWLockExclusive(&FLock); }
    TExclusiveLock(const TExclusiveLock&) = delete;
    TExclusiveLock& operator=(const TExclusiveLock&) = delete;

private:
    SRWLOCK& FLock;
};

// Under the state lock: make sure the main thread hears about pending calls.
void PostWakeUpLocked(TSyncState& S) {
    if (!S.MessagePosted && S.Window && PostMessageW(S.Window, WM_SYNC_PENDING, 0, 0))
        S.MessagePosted = true;
}

void Enqueue(TSyncEntry* Entry) {
    TSyncState& S = State();
    TExclusiveLock Guard(S.Lock);
    S.Pending.push_back(Entry);
    SetEvent(S.PendingEvent);
    PostWakeUpLocked(S);
}

bool IsRunningCallOf(DWORD ThreadId) {
    const std::vector<DWORD>& Running = State().RunningCallers;
    return std::find(Running.begin(), Running.end(), ThreadId) != Running.end();
}

// Runs pending calls one at a time, so that a call that pumps messages itself (a modal dialog) continues with
// the next one and the order stays first come, first served. Only the calls already waiting run: a worker that
// synchronises in a loop (or a queued call that queues itself again) adds a call as soon as its last one ran,
// and running those too would never return. Later calls are announced by their wake-up as usual.
bool RunPendingCalls() {
    TSyncState& S = State();
    bool RanAny = false;
    size_t Budget = 0;
    {
        TExclusiveLock Guard(S.Lock);
        Budget = S.Pending.size();
    }
    for (;;) {
        TSyncEntry* Entry = nullptr;
        {
            TExclusiveLock Guard(S.Lock);
            if (S.Pending.empty()) {
                ResetEvent(S.PendingEvent);
                S.MessagePosted = false;
                return RanAny;
            }
            if (Budget == 0) {
                PostWakeUpLocked(S);
                return RanAny;
            }
            --Budget;
            Entry = S.Pending.front();
            S.Pending.pop_front();
            // The call may run a modal loop of its own that only dispatches messages: calls made meanwhile, or
            // still waiting, must announce themselves to it, so the wake-up counts as used from here on.
            S.MessagePosted = false;
            if (!S.Pending.empty())
                PostWakeUpLocked(S);
        }
        RanAny = true;
        std::exception_ptr Error;
        S.RunningCallers.push_back(Entry->Caller);
        try {
            Entry->Method();
        } catch (...) {
            Error = std::current_exception();
        }
        S.RunningCallers.pop_back();
        if (Entry->Blocking) {
            TExclusiveLock Guard(S.Lock);
            Entry->Error = Error;
            Entry->Done = true;
            WakeAllConditionVariable(&S.DoneChanged);
        } else {
            delete Entry;
            if (Error)
                HandleUnhandledException(Error);
        }
    }
}

LRESULT CALLBACK SyncWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_SYNC_PENDING) {
        State().WakeUpsHandled.fetch_add(1, std::memory_order_relaxed);
        // Exceptions never leave a window procedure: RunPendingCalls hands every one to its receiver.
        if (IsMainThread()) {
            try {
                RunPendingCalls();
            } catch (...) {
                HandleUnhandledException(std::current_exception());
            }
        }
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

// Main thread only: the hidden message-only window whose messages run pending calls from any message loop.
void EnsureSyncWindow() {
    TSyncState& S = State();
    {
        TExclusiveLock Guard(S.Lock);
        if (S.Window && GetWindowThreadProcessId(S.Window, nullptr) == GetCurrentThreadId())
            return;
    }
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.lpfnWndProc = SyncWindowProc;
    Class.hInstance = Instance;
    Class.lpszClassName = SyncWindowClass;
    RegisterClassExW(&Class);  // fails harmlessly when already registered
    HWND Window = CreateWindowExW(0, SyncWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance, nullptr);
    if (!Window)
        return;  // calls still run through CheckSynchronize and the waits of this unit
    TExclusiveLock Guard(S.Lock);
    if (S.Window)
        PostMessageW(S.Window, WM_CLOSE, 0, 0);  // the previous main thread's window closes on its own thread
    S.Window = Window;
    S.MessagePosted = false;
    if (!S.Pending.empty())
        PostWakeUpLocked(S);
}

void EnsureSyncWindowIfMain() {
    if (IsMainThread())
        EnsureSyncWindow();
}

std::wstring ExceptionText(const std::exception& E) {
    if (auto* P = dynamic_cast<const Platform::SysUtils::Exception*>(&E))
        return P->Message();
    return Platform::SysUtils::Utf8ToWide(E.what());
}

void DefaultUnhandledException(const std::exception& E) {
    OutputDebugStringW((L"Unhandled exception: " + ExceptionText(E) + L"\n").c_str());
}

thread_local TThread* CurrentThreadObject = nullptr;

int ToWindowsPriority(TThreadPriority Value) {
    switch (Value) {
        case TThreadPriority::tpIdle:
            return THREAD_PRIORITY_IDLE;
        case TThreadPriority::tpLowest:
            return THREAD_PRIORITY_LOWEST;
        case TThreadPriority::tpLower:
            return THREAD_PRIORITY_BELOW_NORMAL;
        case TThreadPriority::tpNormal:
            return THREAD_PRIORITY_NORMAL;
        case TThreadPriority::tpHigher:
            return THREAD_PRIORITY_ABOVE_NORMAL;
        case TThreadPriority::tpHighest:
            return THREAD_PRIORITY_HIGHEST;
        case TThreadPriority::tpTimeCritical:
            return THREAD_PRIORITY_TIME_CRITICAL;
    }
    return THREAD_PRIORITY_NORMAL;
}

class TAnonymousThread final : public TThread {
public:
    explicit TAnonymousThread(std::function<void()> Proc) : FProc(std::move(Proc)) { SetFreeOnTerminate(true); }
    ~TAnonymousThread() override { TerminateAndWait(); }

protected:
    void Execute() override { FProc(); }

private:
    std::function<void()> FProc;
};

}  // namespace

// --- The main thread ------------------------------------------------------------------------------

void InitMainThread() {
    State().MainThread = GetCurrentThreadId();
    EnsureSyncWindow();
}

uint64_t SynchronizeWakeUpsHandled() {
    return State().WakeUpsHandled.load(std::memory_order_relaxed);
}

DWORD MainThreadID() {
    return State().MainThread;
}

bool IsMainThread() {
    return GetCurrentThreadId() == State().MainThread;
}

void SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler) {
    TSyncState& S = State();
    TExclusiveLock Guard(S.HandlerLock);
    S.Handler = std::move(handler);
}

void HandleUnhandledException(std::exception_ptr error) noexcept {
    if (!error)
        return;
    TUnhandledExceptionHandler Handler;
    try {
        TSyncState& S = State();
        {
            TExclusiveLock Guard(S.HandlerLock);
            Handler = S.Handler;
        }
        if (!Handler)
            Handler = DefaultUnhandledException;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& E) {
            Handler(E);
        } catch (...) {
            Handler(Platform::SysUtils::Exception(L"Unknown exception"));
        }
    } catch (...) {
        OutputDebugStringW(L"The unhandled-exception handler raised an exception\n");
    }
}

bool ProcessMessagesUntil(const std::function<bool()>& predicate, uint32_t timeoutMs) {
    const bool Main = IsMainThread();
    if (Main)
        EnsureSyncWindow();
    const ULONGLONG Start = GetTickCount64();
    for (;;) {
        if (predicate())
            return true;
        // The predicate is asked after every message: a queue that refills as fast as it is emptied (a worker
        // synchronising in a loop) would otherwise keep this inner loop going for ever.
        MSG Msg;
        while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            if (Msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(Msg.wParam));
                return false;
            }
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
            if (predicate())
                return true;
            if (GetTickCount64() - Start >= timeoutMs)
                return false;
        }
        if (Main)
            RunPendingCalls();
        if (predicate())
            return true;
        const ULONGLONG Elapsed = GetTickCount64() - Start;
        if (Elapsed >= timeoutMs)
            return false;
        // Short slices: the predicate may depend on state that no message or event announces.
        const DWORD Slice = static_cast<DWORD>(std::min<ULONGLONG>(timeoutMs - Elapsed, 10));
        HANDLE Pending = State().PendingEvent;
        MsgWaitForMultipleObjectsEx(Main ? 1 : 0, Main ? &Pending : nullptr, Slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// --- Events ---------------------------------------------------------------------------------------

TWaitResult WaitForHandle(HANDLE handle, uint32_t timeoutMs) {
    if (!IsMainThread()) {
        switch (WaitForSingleObject(handle, timeoutMs)) {
            case WAIT_OBJECT_0:
                return TWaitResult::wrSignaled;
            case WAIT_TIMEOUT:
                return TWaitResult::wrTimeout;
            case WAIT_ABANDONED:
                return TWaitResult::wrAbandoned;
            default:
                return TWaitResult::wrError;
        }
    }
    EnsureSyncWindow();
    const ULONGLONG Start = GetTickCount64();
    HANDLE Handles[2] = {handle, State().PendingEvent};
    for (;;) {
        DWORD Remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG Elapsed = GetTickCount64() - Start;
            Remaining = Elapsed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - Elapsed);
        }
        // Only synchronised calls and sent messages: running posted messages here would re-enter the caller.
        const DWORD R = MsgWaitForMultipleObjects(2, Handles, FALSE, Remaining, QS_SENDMESSAGE);
        if (R == WAIT_OBJECT_0)
            return TWaitResult::wrSignaled;
        if (R == WAIT_ABANDONED_0)
            return TWaitResult::wrAbandoned;
        if (R == WAIT_OBJECT_0 + 1) {
            RunPendingCalls();
        } else if (R == WAIT_OBJECT_0 + 2) {
            MSG Msg;
            PeekMessageW(&Msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        } else if (R == WAIT_TIMEOUT) {
            return TWaitResult::wrTimeout;
        } else {
            return TWaitResult::wrError;
        }
    }
}

TEvent::TEvent(bool ManualReset, bool InitialState)
    : FHandle(CreateEventW(nullptr, ManualReset, InitialState, nullptr)) {
    if (!FHandle)
        Platform::SysUtils::RaiseLastOSError();
}

TEvent::~TEvent() {
    CloseHandle(FHandle);
}

void TEvent::SetEvent() {
    ::SetEvent(FHandle);
}

void TEvent::ResetEvent() {
    ::ResetEvent(FHandle);
}

TWaitResult TEvent::WaitFor(uint32_t Timeout) {
    switch (WaitForSingleObject(FHandle, Timeout)) {
        case WAIT_OBJECT_0:
            return TWaitResult::wrSignaled;
        case WAIT_TIMEOUT:
            return TWaitResult::wrTimeout;
        case WAIT_ABANDONED:
            return TWaitResult::wrAbandoned;
        default:
            FLastError = GetLastError();
            return TWaitResult::wrError;
    }
}

// --- Threads --------------------------------------------------------------------------------------

TThread::TThread() {
    EnsureSyncWindowIfMain();
    FTerminateEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FResumeEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    unsigned Id = 0;
    if (FTerminateEvent && FResumeEvent)
        FHandle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &Id));
    if (!FHandle) {
        const DWORD Error = GetLastError();
        if (FTerminateEvent)
            CloseHandle(FTerminateEvent);
        if (FResumeEvent)
            CloseHandle(FResumeEvent);
        Platform::SysUtils::RaiseLastOSError(Error);
    }
    FThreadID = Id;
}

TThread::~TThread() {
    TerminateAndWait();
    CloseHandle(FHandle);
    CloseHandle(FTerminateEvent);
    CloseHandle(FResumeEvent);
}

void TThread::Start() {
    if (!FStarted.exchange(true))
        ResumeThread(FHandle);
}

void TThread::Terminate() {
    FTerminated = true;
    ::SetEvent(FTerminateEvent);
}

bool TThread::Terminated() const noexcept {
    return FTerminated;
}

bool TThread::Started() const noexcept {
    return FStarted;
}

bool TThread::Finished() const noexcept {
    return FFinished;
}

uint32_t TThread::WaitFor() {
    if (GetCurrentThreadId() == FThreadID)
        throw EThread(L"A thread cannot wait for itself");
    if (FFreeOnTerminate)
        throw EThread(L"Cannot wait for a thread that frees itself");
    if (!FStarted)
        throw EThread(L"Cannot wait for a thread that was never started");
    if (IsMainThread() && IsRunningCallOf(FThreadID))
        throw EThread(L"Cannot wait for a thread from inside its own synchronised call");
    if (WaitForHandle(FHandle, INFINITE) != TWaitResult::wrSignaled)
        Platform::SysUtils::RaiseLastOSError();
    DWORD Code = 0;
    GetExitCodeThread(FHandle, &Code);
    return Code;
}

void TThread::TerminateAndWait() {
    FDestroying = true;
    if (GetCurrentThreadId() == FThreadID)
        return;
    if (!FStarted.exchange(true)) {
        FTerminated = true;
        ResumeThread(FHandle);
    } else {
        Terminate();
    }
    if (IsMainThread() && IsRunningCallOf(FThreadID)) {
        // Inside OnTerminate the thread is past everything that uses this object: it may go without waiting.
        if (FInOnTerminate)
            return;
        OutputDebugStringW(L"A thread is destroyed inside its own synchronised call: this waits forever\n");
    }
    WaitForHandle(FHandle, INFINITE);
}

void TThread::SetPaused(bool Value) {
    FPaused = Value;
    if (Value)
        ::ResetEvent(FResumeEvent);
    else
        ::SetEvent(FResumeEvent);
}

bool TThread::Paused() const noexcept {
    return FPaused;
}

bool TThread::WaitWhilePaused() {
    HANDLE Handles[2] = {FTerminateEvent, FResumeEvent};
    while (!FTerminated && FPaused) {
        WaitForMultipleObjects(2, Handles, FALSE, INFINITE);
    }
    return !FTerminated;
}

bool TThread::SleepUnlessTerminated(uint32_t ms) {
    if (FTerminated)
        return false;
    WaitForSingleObject(FTerminateEvent, ms);
    return !FTerminated;
}

TThreadPriority TThread::Priority() const {
    switch (GetThreadPriority(FHandle)) {
        case THREAD_PRIORITY_IDLE:
            return TThreadPriority::tpIdle;
        case THREAD_PRIORITY_LOWEST:
            return TThreadPriority::tpLowest;
        case THREAD_PRIORITY_BELOW_NORMAL:
            return TThreadPriority::tpLower;
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return TThreadPriority::tpHigher;
        case THREAD_PRIORITY_HIGHEST:
            return TThreadPriority::tpHighest;
        case THREAD_PRIORITY_TIME_CRITICAL:
            return TThreadPriority::tpTimeCritical;
        default:
            return TThreadPriority::tpNormal;
    }
}

void TThread::SetPriority(TThreadPriority Value) {
    if (!SetThreadPriority(FHandle, ToWindowsPriority(Value)))
        Platform::SysUtils::RaiseLastOSError();
}

unsigned __stdcall TThread::ThreadProc(void* param) {
    return static_cast<TThread*>(param)->RunOnThread();
}

uint32_t TThread::RunOnThread() {
    if (FTerminated && FDestroying) {
        // Destroyed before it was started: the destructor waits for this thread; touch nothing more.
        FFinished = true;
        return 0;
    }
    CurrentThreadObject = this;
    if (!FTerminated) {
        try {
            Execute();
        } catch (...) {
            FFatalException = std::current_exception();
        }
    }
    const uint32_t Result = FReturnValue;
    FFinished = true;
    const bool FreeSelf = FFreeOnTerminate && !FDestroying;
    if (FOnTerminate && !FDestroying) {
        FInOnTerminate = true;
        // Nobody waits for the outcome of OnTerminate: its exceptions go to the handler, on the main thread.
        Synchronize([this] {
            // A copy: the handler may free this thread object, and with it FOnTerminate.
            const TNotifyEvent Handler = FDestroying ? TNotifyEvent() : FOnTerminate;
            try {
                if (Handler)
                    Handler(this);
            } catch (...) {
                HandleUnhandledException(std::current_exception());
            }
        });
        // OnTerminate may have freed the object: nothing below touches it unless it frees itself.
    }
    CurrentThreadObject = nullptr;
    if (FreeSelf)
        delete this;
    return Result;
}

void TThread::Synchronize(const TThreadMethod& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    TSyncEntry Entry;
    Entry.Method = method;
    Entry.Blocking = true;
    Entry.Caller = GetCurrentThreadId();
    Enqueue(&Entry);
    TSyncState& S = State();
    {
        TExclusiveLock Guard(S.Lock);
        while (!Entry.Done)
            SleepConditionVariableSRW(&S.DoneChanged, &S.Lock, INFINITE, 0);
    }
    if (Entry.Error)
        std::rethrow_exception(Entry.Error);
}

void TThread::Queue(const TThreadMethod& method) {
    EnsureSyncWindowIfMain();
    auto* Entry = new TSyncEntry;
    Entry->Method = method;
    Enqueue(Entry);
}

bool TThread::CheckSynchronize(uint32_t timeoutMs) {
    if (!IsMainThread())
        throw EThread(L"CheckSynchronize must be called on the main thread");
    EnsureSyncWindow();
    if (timeoutMs > 0)
        WaitForSingleObject(State().PendingEvent, timeoutMs);
    return RunPendingCalls();
}

TThread* TThread::CurrentThread() noexcept {
    return CurrentThreadObject;
}

bool TThread::CheckTerminated() noexcept {
    TThread* Current = CurrentThreadObject;
    return Current && Current->Terminated();
}

TThread* TThread::CreateAnonymousThread(std::function<void()> proc) {
    return new TAnonymousThread(std::move(proc));
}

}  // namespace Platform::Threads
