#pragma once
// The message-based timer component: ticks arrive as window messages on the thread that created it, so its
// handler runs between other messages of that thread's loop (the main thread's, in this program).

#include "Platform.Classes.h"

#include <windows.h>

#include <cstdint>

namespace Platform::Timers {

using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;

// Ticks every Interval milliseconds while Enabled, Interval > 0 and OnTimer is assigned. Changing any of the
// three restarts the count. Use it on the thread that created it. An exception thrown by OnTimer goes to
// Platform::Threads::HandleUnhandledException, never out of the window procedure.
class TTimer : public TComponent {
    PLATFORM_CLASS(TTimer, Platform::Classes::TComponent)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t Interval() const noexcept { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& OnTimer() const noexcept { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

protected:
    // Raises OnTimer.
    virtual void Timer();

private:
    static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    bool Active() const noexcept { return FEnabled && FInterval > 0 && FOnTimer; }
    void UpdateTimer();

    HWND FWindowHandle = nullptr;  // hidden message-only window that receives WM_TIMER; owned
    bool FEnabled = true;
    uint32_t FInterval = 1000;
    TNotifyEvent FOnTimer;
};

}  // namespace Platform::Timers
