#include "Platform.Timers.h"

#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

#include <exception>

namespace Platform::Timers {

namespace {

constexpr wchar_t TimerWindowClass[] = L"TavPlatformTimerWindow";
constexpr UINT_PTR TimerId = 1;

}  // namespace

const Platform::TypInfo::TClassInfo& TTimer::StaticClassInfo() {
    using Platform::TypInfo::TClassInfoBuilder;
    static const Platform::TypInfo::TClassInfo Info(TClassInfoBuilder<TTimer>()
                                                        .Property(L"Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
                                                        .Default(true)
                                                        .Property(L"Interval", &TTimer::Interval, &TTimer::SetInterval)
                                                        .Default(1000)
                                                        .Property(L"OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer));
    return Info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    if (FWindowHandle) {
        // Unbind first: a WM_TIMER still being dispatched must not reach the object being destroyed.
        SetWindowLongPtrW(FWindowHandle, GWLP_USERDATA, 0);
        KillTimer(FWindowHandle, TimerId);
        DestroyWindow(FWindowHandle);
    }
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::Timer() {
    if (!FOnTimer)
        return;
    // A copy: the handler may free the timer, and with it FOnTimer and everything the handler captured.
    const TNotifyEvent Handler = FOnTimer;
    Handler(this);
}

void TTimer::UpdateTimer() {
    if (FWindowHandle)
        KillTimer(FWindowHandle, TimerId);
    if (!Active())
        return;
    if (!FWindowHandle) {
        // Made when first needed, so that a timer created early (before any window may exist) costs nothing.
        HINSTANCE Instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW Class{};
        Class.cbSize = sizeof(Class);
        Class.lpfnWndProc = WindowProc;
        Class.hInstance = Instance;
        Class.lpszClassName = TimerWindowClass;
        RegisterClassExW(&Class);  // fails harmlessly when already registered
        FWindowHandle =
            CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance, nullptr);
        if (!FWindowHandle)
            Platform::SysUtils::RaiseLastOSError();
        SetWindowLongPtrW(FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (!SetTimer(FWindowHandle, TimerId, FInterval, nullptr))
        Platform::SysUtils::RaiseLastOSError();
}

LRESULT CALLBACK TTimer::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_TIMER) {
        auto* Self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
        // A tick generated just before the timer was switched off is dropped.
        if (Self && WParam == TimerId && Self->Active()) {
            try {
                Self->Timer();  // may free the timer; nothing below touches it
            } catch (...) {
                Platform::Threads::HandleUnhandledException(std::current_exception());
            }
        }
        return 0;
    }
    return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

}  // namespace Platform::Timers
