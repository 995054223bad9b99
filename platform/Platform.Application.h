#pragma once
// The application object: the program's main form, the message loop, exceptions that reach the loop, and hints.

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.HintWindow.h"
#include "Platform.Imaging.h"
#include "Platform.TypInfo.h"

namespace Platform::Timers {
class TTimer;
}

namespace Platform::Forms {

using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Controls::TControl;
using Platform::Graphics::TColor;
using Platform::Graphics::TPoint;
using Platform::Imaging::TIcon;

class TCustomForm;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using THintWindowFactory = std::function<std::unique_ptr<Platform::Controls::THintWindow>(TComponent* Owner)>;

// The program: its main form, the message loop, exceptions that reach the loop, hints.
class TApplication : public TComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TApplication, TComponent)
public:
    TApplication();
    ~TApplication() override;

    // Records the calling thread as the main thread (Platform.Threads) and sends exceptions that no caller can
    // receive (timers, queued calls, window procedures) to HandleException.
    void Initialize();

    // The main form gets its own taskbar button and owns the program's other top-level forms; without it every
    // top-level form is a window of its own.
    bool MainFormOnTaskBar() const noexcept { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }
    TCustomForm* MainForm() const noexcept { return FMainForm; }
    // Run shows the main form unless this is false.
    bool ShowMainForm() const noexcept { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }

    // A new T(this, args...) owned by the application, after AfterConstruction (OnCreate); the first form
    // made this way becomes the main form (after its OnCreate) and gets its window.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        T* Form = new T(this, std::forward<Args>(args)...);
        FormCreated(Form);
        return Form;
    }

    // Runs the message loop until Terminate (the main form's close calls it); returns at once when Terminate
    // was called before.
    void Run();
    bool Running() const noexcept { return FRunning; }
    // Handles every message waiting (and synchronised calls), then returns.
    void ProcessMessages();
    // Handles one message, or when none waits, runs the idle work and waits for the next one.
    void HandleMessage();
    // Ends Run and every modal run (ModalResult mrCancel); stays set.
    void Terminate();
    bool Terminated() const noexcept { return FTerminated; }

    const std::wstring& Title() const noexcept { return FTitle; }
    void SetTitle(const std::wstring& Value) { FTitle = Value; }
    // The program's icon: its first icon resource, if it has one.
    TIcon& Icon();
    // That icon resource at the system's small icon size (caption, taskbar), loaded once; null without one, and
    // once Icon has been given another picture (the system then makes the small one from Icon itself).
    HICON SmallIcon();
    std::wstring ExeName() const;

    // Exceptions that reach the application: OnException when set, else ShowException.
    const TExceptionEvent& OnException() const noexcept { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    // Called inside a catch block: the exception being handled.
    void HandleException(TObject* Sender);
    void HandleException(const std::exception& E, TObject* Sender = nullptr);
    // The standard error box (a system message box with the title and the exception's text).
    void ShowException(const std::exception& E);

    // Every message the loop takes, before it is dispatched; Handled drops it.
    const TMessageEvent& OnMessage() const noexcept { return FOnMessage; }
    void SetOnMessage(TMessageEvent Value) { FOnMessage = std::move(Value); }
    // When the queue is empty; Done (true at first) false asks to be called again before waiting.
    const TIdleEvent& OnIdle() const noexcept { return FOnIdle; }
    void SetOnIdle(TIdleEvent Value) { FOnIdle = std::move(Value); }

    // --- Hints ----------------------------------------------------------------------------------------
    bool ShowHint() const noexcept { return FShowHint; }
    void SetShowHint(bool Value);
    // Milliseconds before a hint appears, before it goes, and before the next control's hint appears while
    // one is showing.
    int HintPause() const noexcept { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int HintHidePause() const noexcept { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    int HintShortPause() const noexcept { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    TColor HintColor() const noexcept { return FHintColor; }
    void SetHintColor(TColor Value) { FHintColor = Value; }
    // The class of the hint window (THintWindow unless set); changing it drops the current window.
    template <class T>
    void SetHintWindowClass() {
        SetHintWindowFactory(
            [](TComponent* Owner) { return std::unique_ptr<Platform::Controls::THintWindow>(new T(Owner)); },
            &T::StaticClassInfo());
    }
    void SetHintWindowFactory(THintWindowFactory Factory, const Platform::TypInfo::TClassInfo* ClassInfo);
    const Platform::TypInfo::TClassInfo* HintWindowClass() const noexcept { return FHintWindowClass; }
    // The hint window while one exists (made on the first hint).
    Platform::Controls::THintWindow* HintWindow() const noexcept { return FHintWindow.get(); }
    // Shows the hint of the control under CursorPos (screen coordinates) now, if it has one.
    void ActivateHint(TPoint CursorPos);
    void CancelHint();
    // The control whose hint shows (null when none).
    TControl* HintControl() const noexcept { return FHintControl; }

    // How many modal runs are going on.
    int ModalLevel() const noexcept { return FModalLevel; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TCustomForm;
    void FormCreated(TCustomForm* Form);
    bool ProcessMessage(MSG& Msg);
    void Idle();
    void HintMouseOver(TControl* Control);
    void HintTimerTick();
    void ShowHintFor(TControl* Control, TPoint CursorPos);

    TCustomForm* FMainForm = nullptr;  // owned like any form the application made
    bool FMainFormOnTaskBar = false;
    bool FShowMainForm = true;
    bool FTerminated = false;
    bool FRunning = false;
    int FModalLevel = 0;
    std::wstring FTitle;
    std::unique_ptr<TIcon> FIcon;
    bool FIconLoaded = false;
    std::wstring FIconResource;     // the resource Icon was loaded from
    HICON FResourceIcon = nullptr;  // Icon's handle as loaded from it
    HICON FSmallIcon = nullptr;     // owned
    bool FSmallIconLoaded = false;
    TExceptionEvent FOnException;
    TMessageEvent FOnMessage;
    TIdleEvent FOnIdle;

    bool FShowHint = true;
    int FHintPause = 500;
    int FHintHidePause = 2500;
    int FHintShortPause = 50;
    TColor FHintColor = Platform::Graphics::clInfoBk;
    THintWindowFactory FHintFactory;
    const Platform::TypInfo::TClassInfo* FHintWindowClass = nullptr;
    std::unique_ptr<Platform::Controls::THintWindow> FHintWindow;
    TControl* FHintControl = nullptr;  // the control whose hint shows; not owned
    TControl* FPendingHint = nullptr;  // the control whose hint is due; not owned
    bool FHintShowing = false;
    Platform::Timers::TTimer* FHintTimer = nullptr;  // owned (as a component)
};

// The program's application object: made on first use, never destroyed (forms the application owns are freed by
// Application().DestroyComponents() at the program's end, or by the system with the process).
TApplication& Application();

}  // namespace Platform::Forms
