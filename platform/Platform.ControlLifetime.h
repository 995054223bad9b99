#pragma once
// Internal to the window layer: how it stays safe when handlers free controls.
//
// A handler frees controls (its own, its parent, its siblings) with TControl::Release: the control goes once the
// thread is back in its message loop with no window procedure of the layer and no event of a control running, so
// whatever called the handler goes on with every control still there. The layer calls out to handlers in two
// places only, where messages enter (the window procedure) and where events are fired (TControl::FireEvent); each
// holds releases back while it runs and keeps a guard that tells whether its control was freed outright meanwhile.
// The framework above never needs either.

#include <windows.h>

namespace Platform::Controls {

class TControl;

// Tells code that called out into handlers whether the control survived. Guards nest; a control's destructor
// clears every guard of it.
class TAliveGuard {
public:
    explicit TAliveGuard(const TControl* Control) : FControl(Control), FNext(Head) { Head = this; }
    ~TAliveGuard() { Head = FNext; }
    TAliveGuard(const TAliveGuard&) = delete;
    TAliveGuard& operator=(const TAliveGuard&) = delete;

    bool Alive() const noexcept { return FControl != nullptr; }

    static void ControlGone(const TControl* Control) noexcept {
        for (TAliveGuard* G = Head; G; G = G->FNext)
            if (G->FControl == Control)
                G->FControl = nullptr;
    }

private:
    const TControl* FControl;
    TAliveGuard* FNext;
    static thread_local TAliveGuard* Head;
};

// Holds the calling thread's releases back while it lives (holds nest). When the last one ends with releases
// waiting, they are freed as soon as the thread's messages are dispatched again.
class TDispatchHold {
public:
    TDispatchHold();
    ~TDispatchHold();
    TDispatchHold(const TDispatchHold&) = delete;
    TDispatchHold& operator=(const TDispatchHold&) = delete;
};

// Queues Control to be freed (once; a control already queued stays where it is). It is freed when a message loop
// of the thread dispatches again while no hold is active; until then it stays as it is.
void QueueRelease(TControl* Control);
// Whether Control waits to be freed.
bool ReleaseQueued(const TControl* Control) noexcept;
// Takes a control that is being destroyed (by its owner, its parent or the queue itself) off the queue.
void ForgetRelease(const TControl* Control) noexcept;

}  // namespace Platform::Controls
