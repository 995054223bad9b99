#include "Platform.Application.h"

#include <algorithm>
#include <string>

#include "Platform.Form.h"
#include "Platform.Screen.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"
#include "Platform.WinControl.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::Controls::TWinControl;

namespace {

std::wstring ExceptionText(const std::exception& E) {
    if (auto* P = dynamic_cast<const Platform::SysUtils::Exception*>(&E))
        return P->Message();
    return Platform::SysUtils::Utf8ToWide(E.what());
}

// The control whose hint shows for Control: the first one up the parent chain that has a hint.
TControl* HintTarget(TControl* Control) {
    while (Control && Control->Hint().empty())
        Control = Control->Parent();
    if (Control && !Control->ShowHint())
        return nullptr;
    return Control;
}

}  // namespace

// ===============================================================================================================
// TApplication

TApplication::TApplication() : TComponent(nullptr) {
    FTitle = Platform::SysUtils::ChangeFileExt(Platform::SysUtils::ExtractFileName(Platform::SysUtils::GetModuleName()),
                                               L"");
    FHintTimer = new Platform::Timers::TTimer(this);
    FHintTimer->SetEnabled(false);
    FHintTimer->SetOnTimer([this](TObject*) { HintTimerTick(); });
    Platform::Controls::TApplicationHooks& Hooks = Platform::Controls::ApplicationHooks();
    Hooks.MouseOver = [](TControl* Control) { Application().HintMouseOver(Control); };
    Hooks.CancelHint = [] { Application().CancelHint(); };
    Hooks.ScreenCursor = [] { return Screen().Cursor(); };
}

TApplication::~TApplication() {
    Platform::Controls::TApplicationHooks& Hooks = Platform::Controls::ApplicationHooks();
    Hooks.MouseOver = nullptr;
    Hooks.CancelHint = nullptr;
    Hooks.ScreenCursor = nullptr;
    FHintWindow.reset();
    if (FSmallIcon)
        DestroyIcon(FSmallIcon);
}

void TApplication::Initialize() {
    Platform::Threads::InitMainThread();
    Platform::Threads::SetUnhandledExceptionHandler(
        [](const std::exception& E) { Application().HandleException(E, &Application()); });
}

void TApplication::FormCreated(TCustomForm* Form) {
    Form->AfterConstruction();
    if (!FMainForm) {
        FMainForm = Form;
        Form->HandleNeeded();
    }
}

void TApplication::Run() {
    if (FTerminated)
        return;
    FRunning = true;
    try {
        if (FMainForm && FShowMainForm)
            FMainForm->Show();
    } catch (...) {
        HandleException(this);
    }
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
    FRunning = false;
}

bool TApplication::ProcessMessage(MSG& Msg) {
    if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    bool Handled = false;
    if (FOnMessage)
        FOnMessage(Msg, Handled);
    if (Handled)
        return true;
    if (Msg.message == Platform::Controls::CM_RELEASE) {
        // Freed here, outside its own window procedure, when the loop is ours.
        if (auto* Form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(Msg.hwnd))) {
            if (Form->ReleaseNow())
                delete Form;
            return true;
        }
    }
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
    return true;
}

void TApplication::ProcessMessages() {
    // Every message waiting now, but only one round of synchronised calls: a worker that synchronises in a loop
    // announces its next call as soon as the last one ran, and those wait for the next turn.
    const uint64_t WakeUps = Platform::Threads::SynchronizeWakeUpsHandled();
    MSG Msg;
    while (ProcessMessage(Msg)) {
        if (Platform::Threads::SynchronizeWakeUpsHandled() - WakeUps > 1)
            break;
    }
    if (Platform::Threads::IsMainThread())
        Platform::Threads::TThread::CheckSynchronize();
}

void TApplication::HandleMessage() {
    MSG Msg;
    if (!ProcessMessage(Msg))
        Idle();
}

void TApplication::Idle() {
    bool Done = true;
    if (FOnIdle)
        FOnIdle(this, Done);
    Platform::Controls::FreeDeviceContexts();
    if (Platform::Threads::IsMainThread() && Platform::Threads::TThread::CheckSynchronize())
        Done = false;
    // Posted messages (synchronised calls and timers among them) end the wait.
    if (Done && !FTerminated)
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TApplication::Terminate() {
    FTerminated = true;
    // Wakes the main thread's loop if it waits for the next message (Terminate may come from another thread).
    PostThreadMessageW(Platform::Threads::MainThreadID(), WM_NULL, 0, 0);
}

TIcon& TApplication::Icon() {
    if (!FIcon)
        FIcon = std::make_unique<TIcon>();
    if (!FIconLoaded) {
        FIconLoaded = true;
        HMODULE Module = GetModuleHandleW(nullptr);
        std::wstring Name;
        EnumResourceNamesW(
            Module, RT_GROUP_ICON,
            [](HMODULE, LPCWSTR, LPWSTR ResName, LONG_PTR Param) -> BOOL {
                auto* Target = reinterpret_cast<std::wstring*>(Param);
                *Target = IS_INTRESOURCE(ResName) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(ResName))
                                                  : std::wstring(ResName);
                return FALSE;  // the first one is the program's icon
            },
            reinterpret_cast<LONG_PTR>(&Name));
        if (!Name.empty()) {
            try {
                FIcon->LoadFromResourceName(Module, Name);
                FIconResource = Name;
                FResourceIcon = FIcon->Handle();
            } catch (...) {
                // A damaged icon resource leaves the program without an icon, nothing worse.
            }
        }
    }
    return *FIcon;
}

HICON TApplication::SmallIcon() {
    if (Icon().Handle() == nullptr || Icon().Handle() != FResourceIcon)
        return nullptr;
    if (!FSmallIconLoaded) {
        FSmallIconLoaded = true;
        FSmallIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), FIconResource.c_str(), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
    return FSmallIcon;
}

std::wstring TApplication::ExeName() const {
    return Platform::SysUtils::GetModuleName();
}

void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr Error = std::current_exception();
    if (!Error)
        return;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        HandleException(E, Sender);
    } catch (...) {
        HandleException(Platform::SysUtils::Exception(L"Unknown exception"), Sender);
    }
}

void TApplication::HandleException(const std::exception& E, TObject* Sender) {
    try {
        if (FOnException)
            FOnException(Sender ? Sender : this, E);
        else
            ShowException(E);
    } catch (...) {
        OutputDebugStringW(L"The application's exception handler raised an exception\n");
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::wstring Text = ExceptionText(E);
    if (Text.empty())
        Text = L"Unknown exception";
    MessageBoxW(GetActiveWindow(), Text.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// --- Hints ----------------------------------------------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
    if (Value == FShowHint)
        return;
    FShowHint = Value;
    if (!Value)
        CancelHint();
}

void TApplication::SetHintWindowFactory(THintWindowFactory Factory, const Platform::TypInfo::TClassInfo* ClassInfo) {
    CancelHint();
    FHintWindow.reset();
    FHintFactory = std::move(Factory);
    FHintWindowClass = ClassInfo;
}

namespace {
// A link that tells the application when a control it remembers for a hint goes away.
void LinkHintControl(TApplication& App, TControl*& Field, TControl* Value, TControl* Other) {
    if (Field == Value)
        return;
    if (Field && Field != Other)
        Field->RemoveFreeNotification(&App);
    Field = Value;
    if (Field)
        Field->FreeNotification(&App);
}
}  // namespace

void TApplication::HintMouseOver(TControl* Control) {
    try {
        if (!FShowHint) {
            return;
        }
        TControl* Target = HintTarget(Control);
        if (FHintShowing && Target == FHintControl)
            return;
        if (!FHintShowing && Target == FPendingHint)
            return;
        const bool WasShowing = FHintShowing;
        if (FHintShowing && FHintWindow)
            FHintWindow->ReleaseHandle();
        FHintShowing = false;
        LinkHintControl(*this, FHintControl, nullptr, FPendingHint);
        LinkHintControl(*this, FPendingHint, Target, FHintControl);
        if (!FHintTimer)
            return;
        FHintTimer->SetEnabled(false);
        if (Target) {
            // Moving from one hint to the next is quick; the first one waits.
            FHintTimer->SetInterval(uint32_t(std::max(1, WasShowing ? FHintShortPause : FHintPause)));
            FHintTimer->SetEnabled(true);
        }
    } catch (...) {
        Platform::Threads::HandleUnhandledException(std::current_exception());
    }
}

void TApplication::HintTimerTick() {
    if (FHintTimer)
        FHintTimer->SetEnabled(false);
    if (FHintShowing) {
        CancelHint();  // the hide pause is over
        return;
    }
    if (FPendingHint) {
        POINT P{};
        GetCursorPos(&P);
        ShowHintFor(FPendingHint, P);
    }
}

void TApplication::ShowHintFor(TControl* Control, TPoint CursorPos) {
    if (!Control || Control->Hint().empty())
        return;
    if (!FHintWindow) {
        FHintWindow = FHintFactory ? FHintFactory(nullptr) : std::make_unique<Platform::Controls::THintWindow>(nullptr);
        if (!FHintWindow)
            return;
    }
    FHintWindow->SetColor(FHintColor);
    const int PPI = Control->CurrentPPI();
    TRect R = FHintWindow->CalcHintRect(MulDiv(300, PPI, 96), Control->Hint(), nullptr);
    // Below the cursor, kept on the monitor's work area.
    const int CursorHeight = SystemMetricForPPI(SM_CYCURSOR, PPI) * 2 / 3;
    OffsetRect(&R, CursorPos.x, CursorPos.y + CursorHeight);
    TMonitor* Display = Screen().MonitorFromPoint(CursorPos);
    const TRect Work = Display ? Display->WorkareaRect() : Screen().WorkAreaRect();
    if (R.right > Work.right)
        OffsetRect(&R, Work.right - R.right, 0);
    if (R.left < Work.left)
        OffsetRect(&R, Work.left - R.left, 0);
    if (R.bottom > Work.bottom)
        OffsetRect(&R, 0, (CursorPos.y - (R.bottom - R.top)) - R.top);
    if (R.top < Work.top)
        OffsetRect(&R, 0, Work.top - R.top);
    FHintWindow->ActivateHint(R, Control->Hint());
    LinkHintControl(*this, FHintControl, Control, nullptr);
    LinkHintControl(*this, FPendingHint, nullptr, FHintControl);
    FHintShowing = true;
    if (FHintTimer && FHintHidePause > 0) {
        FHintTimer->SetInterval(uint32_t(FHintHidePause));
        FHintTimer->SetEnabled(true);
    }
}

void TApplication::ActivateHint(TPoint CursorPos) {
    HWND Window = WindowFromPoint(CursorPos);
    TWinControl* Windowed = TWinControl::FindControl(Window);
    if (!Windowed)
        return;
    TControl* Control = Windowed;
    POINT P = CursorPos;
    ::ScreenToClient(Window, &P);
    if (TControl* Inner = Windowed->ControlAtPos(P, false))
        Control = Inner;
    if (TControl* Target = HintTarget(Control))
        ShowHintFor(Target, CursorPos);
}

void TApplication::CancelHint() {
    if (FHintTimer)
        FHintTimer->SetEnabled(false);
    if (FHintShowing && FHintWindow)
        FHintWindow->ReleaseHandle();
    FHintShowing = false;
    LinkHintControl(*this, FHintControl, nullptr, nullptr);
    LinkHintControl(*this, FPendingHint, nullptr, nullptr);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent) {
        if (AComponent == static_cast<TComponent*>(FMainForm))
            FMainForm = nullptr;
        if (AComponent == static_cast<TComponent*>(FHintControl)) {
            FHintControl = nullptr;
            if (FHintShowing && FHintWindow)
                FHintWindow->ReleaseHandle();
            FHintShowing = false;
        }
        if (AComponent == static_cast<TComponent*>(FPendingHint))
            FPendingHint = nullptr;
        if (AComponent == static_cast<TComponent*>(FHintTimer))
            FHintTimer = nullptr;
    }
    inherited::Notification(AComponent, Operation);
}

TApplication& Application() {
    static TApplication* Instance = new TApplication;  // never destroyed, see the header
    return *Instance;
}

}  // namespace Platform::Forms
