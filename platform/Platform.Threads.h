#pragma once
// Worker threads that hand work to the main thread (blocking Synchronize, non-blocking Queue), events,
// critical sections, and the main thread's message pumping that runs those hand-overs.

#include "Platform.Classes.h"
#include "Platform.SysUtils.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace Platform::Threads {

using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;

// Misuse of a thread object (waiting for itself, for a self-freeing thread, for one never started).
class EThread : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

using TThreadMethod = std::function<void()>;

// --- The main thread ------------------------------------------------------------------------------
// The main thread is recorded when the program starts; InitMainThread (called by the application object
// on the main thread) records the calling thread and creates the hidden window whose messages wake a
// plain GetMessage loop, or a modal loop, for synchronised calls. Anything that needs the window on the
// main thread creates it lazily, so calling InitMainThread is only required if the main thread is not the
// thread that started the program.
void InitMainThread();
DWORD MainThreadID();
bool IsMainThread();

// Exceptions that no caller can receive (a timer's handler, a queued call, OnTerminate) go here; they arrive on
// the main thread. The default handler writes the message to the debugger output; an empty function restores
// the default. The application object installs its own handler.
using TUnhandledExceptionHandler = std::function<void(const std::exception&)>;
void SetUnhandledExceptionHandler(TUnhandledExceptionHandler handler);
// Passes an exception to the handler; never throws (a throwing handler is reported to the debugger output).
// Exceptions not derived from std::exception arrive as a Platform::SysUtils::Exception.
void HandleUnhandledException(std::exception_ptr error) noexcept;

// How many wake-ups for synchronised calls the main thread's messages have delivered so far. A loop that empties
// the message queue stops at a second one: a worker that synchronises in a loop refills the queue as fast as
// it is emptied.
uint64_t SynchronizeWakeUpsHandled();

// Pumps the calling thread's messages (and with them synchronised calls and timers) until `predicate`
// holds or `timeoutMs` has passed; true when the predicate held. On the main thread, synchronised calls
// also run when no message arrives. A WM_QUIT ends the pumping (false) and is posted again for the
// caller's own loop.
bool ProcessMessagesUntil(const std::function<bool()>& predicate, uint32_t timeoutMs);

// --- Events and critical sections -----------------------------------------------------------------
enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// Waits for a handle. On the main thread, synchronised calls keep running (and messages sent from other
// threads are delivered) while waiting, so a worker blocked in Synchronize cannot deadlock the wait.
TWaitResult WaitForHandle(HANDLE handle, uint32_t timeoutMs);

class TEvent {
public:
    explicit TEvent(bool ManualReset = true, bool InitialState = false);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;
    ~TEvent();

    void SetEvent();
    void ResetEvent();
    // A plain wait: it does not run synchronised calls (see WaitForHandle for that).
    TWaitResult WaitFor(uint32_t Timeout = INFINITE);
    HANDLE Handle() const noexcept { return FHandle; }
    DWORD LastError() const noexcept { return FLastError; }

private:
    HANDLE FHandle;
    DWORD FLastError = 0;
};

// A recursive lock; usable with std::lock_guard / std::scoped_lock (lock, unlock, try_lock).
class TCriticalSection {
public:
    TCriticalSection() noexcept { InitializeCriticalSection(&FSection); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;
    ~TCriticalSection() { DeleteCriticalSection(&FSection); }

    void Acquire() noexcept { EnterCriticalSection(&FSection); }
    void Release() noexcept { LeaveCriticalSection(&FSection); }
    bool TryEnter() noexcept { return TryEnterCriticalSection(&FSection) != FALSE; }
    void Enter() noexcept { Acquire(); }
    void Leave() noexcept { Release(); }

    void lock() noexcept { Acquire(); }
    void unlock() noexcept { Release(); }
    bool try_lock() noexcept { return TryEnter(); }

private:
    CRITICAL_SECTION FSection;
};

using TScopedLock = std::lock_guard<TCriticalSection>;

// --- Threads --------------------------------------------------------------------------------------
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A worker thread running Execute. The constructor leaves it suspended: Start() runs it, and Create<T>(...)
// makes a T and starts it at once. (Starting inside the base constructor would let Execute run before the
// derived object is complete.) Destroying a thread terminates it and waits for it (a thread never started
// ends without running Execute); a derived class whose Execute uses the derived class's own members must
// call TerminateAndWait() first in its own destructor, because those members are gone when ~TThread runs.
// Never destroy a running thread from inside one of its own synchronised calls (OnTerminate excepted): it is
// blocked until that call returns, so the wait cannot end. Queue the destruction instead.
class TThread : public TObject {
    PLATFORM_CLASS_NO_PROPERTIES(TThread, TObject)
public:
    TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    ~TThread() override;

    // A new T(args...), started (CreateSuspended false) or not. A started thread that frees itself may be gone
    // by the time this returns.
    template <class T, class... Args>
    static T* Create(bool CreateSuspended, Args&&... args) {
        T* Thread = new T(std::forward<Args>(args)...);
        if (!CreateSuspended)
            Thread->Start();
        return Thread;
    }

    // Starts a thread that was created suspended; does nothing once it has started.
    void Start();
    // Asks Execute to end (it checks Terminated()) and wakes a paused thread.
    void Terminate();
    bool Terminated() const noexcept;
    // Waits until Execute (and the OnTerminate call) is over and gives the return value. On the main thread
    // synchronised calls keep running meanwhile. Raises EThread for the thread itself, a self-freeing thread,
    // a thread that was never started, and from inside one of the thread's own synchronised calls.
    uint32_t WaitFor();

    // Pausing is cooperative: Execute calls WaitWhilePaused() at points where it may stop. A thread is
    // never suspended from outside, because it could be holding a lock (the heap's, or the one of the
    // synchronised-call queue) that the main thread then waits for forever.
    void SetPaused(bool Value);
    bool Paused() const noexcept;
    // On the thread itself: blocks while paused; false when the thread was asked to terminate.
    bool WaitWhilePaused();
    // On the thread itself: sleeps up to `ms`; false when the thread was asked to terminate meanwhile (it
    // wakes at once then).
    bool SleepUnlessTerminated(uint32_t ms);

    bool FreeOnTerminate() const noexcept { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool Value) noexcept { FFreeOnTerminate = Value; }
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority Value);
    // Raised on the main thread after Execute ends (not when the thread is destroyed before it ends). Set it
    // before Start(). The handler may free the thread, unless it frees itself (FreeOnTerminate).
    const TNotifyEvent& OnTerminate() const noexcept { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent Value) { FOnTerminate = std::move(Value); }

    DWORD ThreadID() const noexcept { return FThreadID; }
    HANDLE Handle() const noexcept { return FHandle; }
    bool Started() const noexcept;
    bool Finished() const noexcept;
    uint32_t ReturnValue() const noexcept { return FReturnValue; }
    // An exception that escaped Execute (it ends the thread, never the process); null when none.
    std::exception_ptr FatalException() const noexcept { return FFatalException; }

    // Runs `method` on the main thread and blocks until it has run; on the main thread it runs at once.
    // An exception thrown by `method` is re-thrown here.
    static void Synchronize(const TThreadMethod& method);
    // Runs `method` on the main thread later, without waiting; its exceptions go to the unhandled handler.
    // On the main thread it is queued as well (it runs at the next message or CheckSynchronize).
    static void Queue(const TThreadMethod& method);
    // Main thread only: waits up to `timeoutMs` for pending calls and runs them; true when any ran.
    static bool CheckSynchronize(uint32_t timeoutMs = 0);

    // The TThread object running the calling code (null on threads not made by TThread).
    static TThread* CurrentThread() noexcept;
    // True when the calling thread is a TThread that was asked to terminate.
    static bool CheckTerminated() noexcept;
    // A suspended, self-freeing thread that runs `proc`; call Start().
    static TThread* CreateAnonymousThread(std::function<void()> proc);

protected:
    virtual void Execute() = 0;
    // For destructors: terminates the thread and waits for its end; OnTerminate is no longer raised.
    // Does nothing when called on the thread itself (a self-freeing thread being freed).
    void TerminateAndWait();
    void SetReturnValue(uint32_t Value) noexcept { FReturnValue = Value; }

private:
    static unsigned __stdcall ThreadProc(void* param);
    uint32_t RunOnThread();

    HANDLE FHandle = nullptr;
    DWORD FThreadID = 0;
    HANDLE FTerminateEvent = nullptr;  // manual reset, set by Terminate
    HANDLE FResumeEvent = nullptr;     // manual reset, set while not paused
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FDestroying{false};  // OnTerminate is not raised into an object being destroyed
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<bool> FInOnTerminate{false};
    uint32_t FReturnValue = 0;
    std::exception_ptr FFatalException;
    TNotifyEvent FOnTerminate;
};

}  // namespace Platform::Threads
