#include "Platform.ControlLifetime.h"

#include <algorithm>
#include <vector>

#include "Platform.Control.h"

namespace Platform::Controls {

thread_local TAliveGuard* TAliveGuard::Head = nullptr;

namespace {

// The message that asks a thread's release window to free what is queued.
constexpr UINT MessageFreeReleased = WM_APP + 0x0B1E;
constexpr wchar_t ReleaseWindowClass[] = L"Platform.ControlRelease";

struct TReleaseQueue {
    int Holds = 0;
    std::vector<TControl*> Controls;  // owned from the release on
    HWND Window = nullptr;            // message-only; lives as long as the thread
    bool Posted = false;
    bool Freeing = false;
};

// Made on a thread's first use and never freed: controls may still go (and look for themselves here) while the
// program's static objects are destroyed, after the thread's own objects are gone.
thread_local TReleaseQueue* GQueue = nullptr;

TReleaseQueue& Queue() {
    if (!GQueue)
        GQueue = new TReleaseQueue;
    return *GQueue;
}

void FreeReleased() {
    // A destructor may release or free further controls, and send messages (the windows go): one at a time, off
    // the queue first, until it is empty or a hold began.
    TReleaseQueue& Q = Queue();
    if (Q.Freeing)
        return;
    Q.Freeing = true;
    while (!Q.Controls.empty() && Q.Holds == 0) {
        TControl* Control = Q.Controls.front();
        Q.Controls.erase(Q.Controls.begin());
        delete Control;
    }
    Q.Freeing = false;
}

LRESULT CALLBACK ReleaseWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg != MessageFreeReleased)
        return DefWindowProcW(Window, Msg, WParam, LParam);
    Queue().Posted = false;
    // Under a hold (a message loop inside a handler) the releases wait: the hold's end asks again.
    if (Queue().Holds == 0)
        FreeReleased();
    return 0;
}

HWND ReleaseWindow() {
    TReleaseQueue& Q = Queue();
    if (Q.Window)
        return Q.Window;
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    if (!GetClassInfoExW(Instance, ReleaseWindowClass, &Class)) {
        Class = WNDCLASSEXW{};
        Class.cbSize = sizeof(Class);
        Class.lpfnWndProc = ReleaseWindowProc;
        Class.hInstance = Instance;
        Class.lpszClassName = ReleaseWindowClass;
        RegisterClassExW(&Class);
    }
    Q.Window = CreateWindowExW(0, ReleaseWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance, nullptr);
    return Q.Window;
}

// Asks the thread's message loop to free the queue (once; the message is still on its way otherwise).
void PostFreeReleased() {
    TReleaseQueue& Q = Queue();
    if (Q.Posted || Q.Controls.empty())
        return;
    // Without a window the controls stay queued: never freed is the safe side of freed too early.
    if (HWND Window = ReleaseWindow())
        Q.Posted = PostMessageW(Window, MessageFreeReleased, 0, 0) != FALSE;
}

}  // namespace

TDispatchHold::TDispatchHold() {
    ++Queue().Holds;
}

TDispatchHold::~TDispatchHold() {
    if (--Queue().Holds == 0)
        PostFreeReleased();
}

void QueueRelease(TControl* Control) {
    if (!Control || ReleaseQueued(Control))
        return;
    Queue().Controls.push_back(Control);
    PostFreeReleased();
}

bool ReleaseQueued(const TControl* Control) noexcept {
    return GQueue && std::find(GQueue->Controls.begin(), GQueue->Controls.end(), Control) != GQueue->Controls.end();
}

void ForgetRelease(const TControl* Control) noexcept {
    if (!GQueue)
        return;
    auto& Controls = GQueue->Controls;
    const auto It = std::find(Controls.begin(), Controls.end(), Control);
    if (It != Controls.end())
        Controls.erase(It);
}

}  // namespace Platform::Controls
