// Top-level forms and the program around them: closing with its query and actions, modal runs (ended by a
// timer or a synchronised call, with the other windows switched off meanwhile), layered attributes, the custom
// title bar's frame and hit test, the screen's form order, the application's run loop, and the clipboard.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Clipboard.h"
#include "Platform.Controls.h"
#include "Platform.Forms.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"
#include "MessagePump.h"

using Platform::Classes::TObject;
using Platform::Controls::EInvalidOperation;
using Platform::Controls::TAlign;
using Platform::Controls::TPanel;
using Platform::Forms::Application;
using Platform::Forms::Screen;
using Platform::Forms::TCloseAction;
using Platform::Forms::TCustomForm;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Forms::TPosition;
using Platform::Forms::TTitleBar;
using Platform::Forms::TTitleBarButton;
using Platform::Forms::TTitleBarPanel;
using Platform::Threads::ProcessMessagesUntil;
using Platform::Threads::TThread;
using Platform::Timers::TTimer;
using namespace Platform::UITypes;

namespace {

using TestSupport::Patience;

bool WaitFor(const std::function<bool()>& Condition) {
    return ProcessMessagesUntil(Condition, Patience);
}

// A timer owned by the test; it stops with the scope.
std::unique_ptr<TTimer> StartTimer(uint32_t Interval, std::function<void()> Tick) {
    auto Timer = std::make_unique<TTimer>(nullptr);
    Timer->SetInterval(Interval);
    Timer->SetOnTimer([Tick = std::move(Tick)](TObject*) { Tick(); });
    Timer->SetEnabled(true);
    return Timer;
}

// Ends a modal run that would otherwise never end, with a result no test expects.
std::unique_ptr<TTimer> ModalGuard(TCustomForm& Form) {
    return StartTimer(Patience, [&Form] { Form.SetModalResult(mrAbort); });
}

std::unique_ptr<TForm> NewForm(int Left = 100, int Top = 100, int Width = 400, int Height = 300) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(Left, Top, Width, Height);
    return Form;
}

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application().Initialize();
        // Errors must never open a message box in a test.
        Application().SetOnException([this](TObject*, const std::exception& E) { Errors.push_back(E.what()); });
    }
    void TearDown() override {
        Application().ProcessMessages();
        Application().SetOnException(nullptr);
        EXPECT_TRUE(Errors.empty()) << Errors.front();
    }

    std::vector<std::string> Errors;
};

// ---------------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, ShowAndHideFireTheirEventsAndOnCreateOnlyOnce) {
    auto Form = NewForm();
    int Created = 0, Shown = 0, Hidden = 0, Activated = 0;
    Form->SetOnCreate([&](TObject*) { ++Created; });
    Form->SetOnShow([&](TObject* Sender) {
        EXPECT_EQ(Form.get(), Sender);
        ++Shown;
    });
    Form->SetOnHide([&](TObject*) { ++Hidden; });
    Form->SetOnActivate([&](TObject*) { ++Activated; });

    Form->Show();
    EXPECT_TRUE(Form->Showing());
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    EXPECT_TRUE(WaitFor([&] { return Form->Active(); }));
    Form->Hide();
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    Form->Show();

    EXPECT_EQ(1, Created);
    EXPECT_EQ(2, Shown);
    EXPECT_EQ(1, Hidden);
    EXPECT_GE(Activated, 1);
}

TEST_F(FormsTest, RefusedCloseQueryKeepsTheFormAndSkipsOnClose) {
    auto Form = NewForm();
    int Queries = 0;
    bool OnCloseRan = false;
    Form->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        ++Queries;
        CanClose = false;
    });
    Form->SetOnClose([&](TObject*, TCloseAction&) { OnCloseRan = true; });
    Form->Show();

    Form->Close();
    // The window's own close (title bar, Alt+F4) takes the same way.
    SendMessageW(Form->Handle(), WM_CLOSE, 0, 0);

    EXPECT_EQ(2, Queries);
    EXPECT_FALSE(OnCloseRan);
    EXPECT_TRUE(Form->Visible());
    EXPECT_TRUE(IsWindow(Form->Handle()));
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
}

TEST_F(FormsTest, CloseActionsDecideWhatHappensToTheForm) {
    struct Case {
        TCloseAction Action;
        bool Visible;
        bool Minimized;
        bool Freed;
    };
    const Case Cases[] = {
        {TCloseAction::caNone, true, false, false},
        {TCloseAction::caHide, false, false, false},
        {TCloseAction::caMinimize, true, true, false},
        {TCloseAction::caFree, false, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(Platform::SysUtils::WideToUtf8(Platform::TypInfo::GetEnumName(C.Action)));
        auto* Form = new TForm(nullptr);
        std::unique_ptr<TForm> Owner(Form);
        Form->SetBounds(100, 100, 400, 300);
        bool Destroyed = false;
        Form->SetOnDestroy([&](TObject*) { Destroyed = true; });
        Form->SetOnClose([&](TObject*, TCloseAction& Action) {
            EXPECT_EQ(TCloseAction::caHide, Action);  // what a form does unless told otherwise
            Action = C.Action;
        });
        Form->Show();
        const HWND Window = Form->Handle();
        Form->Close();

        if (C.Freed) {
            Owner.release();  // Release frees it, once the messages already queued have been handled
            EXPECT_FALSE(Destroyed);
            EXPECT_TRUE(WaitFor([&] { return Destroyed; }));
            EXPECT_FALSE(IsWindow(Window));
            continue;
        }
        EXPECT_EQ(C.Visible, Form->Visible());
        EXPECT_EQ(C.Visible, IsWindowVisible(Window) != FALSE);
        EXPECT_EQ(C.Minimized, IsIconic(Window) != FALSE);
        EXPECT_EQ(C.Minimized, Form->WindowState() == Platform::Forms::TWindowState::wsMinimized);
    }
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, ShowModalRunsUntilModalResultIsSetAndTheCloseIsAllowed) {
    auto Form = NewForm();
    int Queries = 0;
    Form->SetOnCloseQuery([&](TObject*, bool& CanClose) {
        CanClose = ++Queries > 1;  // the first attempt is refused: the run goes on
    });
    int Ticks = 0;
    auto Ticker = StartTimer(30, [&] {
        if (Form->Modal() && Form->ModalResult() == mrNone && Ticks++ < 2)
            Form->SetModalResult(mrOk);
    });
    auto Guard = ModalGuard(*Form);

    EXPECT_EQ(0, Application().ModalLevel());
    const TModalResult Result = Form->ShowModal();

    EXPECT_EQ(mrOk, Result);
    EXPECT_EQ(2, Queries);
    EXPECT_FALSE(Form->Modal());
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(IsWindowVisible(Form->Handle()));
    EXPECT_EQ(0, Application().ModalLevel());
}

TEST_F(FormsTest, CloseInsideShowModalEndsItWithCancel) {
    auto Form = NewForm();
    auto Closer = StartTimer(30, [&] {
        if (Form->Modal())
            Form->Close();
    });
    auto Guard = ModalGuard(*Form);
    EXPECT_EQ(mrCancel, Form->ShowModal());
}

TEST_F(FormsTest, AReleaseDuringShowModalFreesTheFormOnlyAfterTheRun) {
    auto* Form = NewForm().release();
    bool Destroyed = false;
    Form->SetOnDestroy([&](TObject*) { Destroyed = true; });
    int Ticks = 0;
    auto Ticker = StartTimer(30, [&] {
        if (Destroyed || !Form->Modal())
            return;
        if (++Ticks == 1)
            Form->Release();
        else if (Ticks == 4)
            Form->SetModalResult(mrOk);  // the release waited: the run still has its form
    });
    auto Guard = ModalGuard(*Form);

    EXPECT_EQ(mrOk, Form->ShowModal());
    EXPECT_FALSE(Destroyed);
    Guard.reset();
    EXPECT_TRUE(WaitFor([&] { return Destroyed; }));
}

TEST_F(FormsTest, WorkerSynchronizeRunsDuringShowModal) {
    auto Form = NewForm();
    std::atomic<bool> RanOnMainThread{false};
    auto Guard = ModalGuard(*Form);
    TThread* Worker = TThread::CreateAnonymousThread([&] {
        // Blocks until the main thread runs it: only the modal loop can.
        TThread::Synchronize([&] {
            RanOnMainThread = Platform::Threads::IsMainThread();
            Form->SetModalResult(mrYes);
        });
    });
    Worker->Start();

    EXPECT_EQ(mrYes, Form->ShowModal());
    EXPECT_TRUE(RanOnMainThread);
}

TEST_F(FormsTest, ShowModalSwitchesOtherWindowsOffAndRestoresThem) {
    auto Other = NewForm(50, 50, 300, 200);
    auto AlreadyDisabled = NewForm(80, 80, 300, 200);
    auto Dialog = NewForm(150, 150, 300, 200);
    AlreadyDisabled->Show();
    EnableWindow(AlreadyDisabled->Handle(), FALSE);
    Other->Show();
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == Other->Handle(); }));

    // A visible form cannot become modal.
    EXPECT_THROW(Other->ShowModal(), EInvalidOperation);

    bool OtherEnabledDuringRun = true, DialogEnabledDuringRun = false;
    auto Ticker = StartTimer(30, [&] {
        if (!Dialog->Modal())
            return;
        OtherEnabledDuringRun = IsWindowEnabled(Other->Handle()) != FALSE;
        DialogEnabledDuringRun = IsWindowEnabled(Dialog->Handle()) != FALSE;
        Dialog->SetModalResult(mrOk);
    });
    auto Guard = ModalGuard(*Dialog);
    EXPECT_EQ(mrOk, Dialog->ShowModal());

    EXPECT_FALSE(OtherEnabledDuringRun);
    EXPECT_TRUE(DialogEnabledDuringRun);
    EXPECT_TRUE(IsWindowEnabled(Other->Handle()));
    // A window that was off before stays off: only what the modal run switched off comes back.
    EXPECT_FALSE(IsWindowEnabled(AlreadyDisabled->Handle()));
    // The window that was active before is active again.
    EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == Other->Handle(); }));
    EXPECT_EQ(Other.get(), Screen().ActiveForm());
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, AlphaBlendAndColorKeySetTheLayeredAttributes) {
    // Set before the window exists, and changed afterwards.
    for (bool BeforeWindow : {true, false}) {
        SCOPED_TRACE(BeforeWindow ? "before the window" : "on the window");
        auto Form = NewForm();
        if (!BeforeWindow)
            Form->HandleNeeded();
        Form->SetAlphaBlendValue(128);
        Form->SetAlphaBlend(true);
        Form->SetTransparentColorValue(Platform::Graphics::clRed);
        Form->SetTransparentColor(true);
        Form->Show();
        const HWND Window = Form->Handle();

        COLORREF Key = 0;
        BYTE Alpha = 0;
        DWORD Flags = 0;
        ASSERT_TRUE(GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_LAYERED);
        ASSERT_TRUE(GetLayeredWindowAttributes(Window, &Key, &Alpha, &Flags));
        EXPECT_EQ(DWORD(LWA_ALPHA | LWA_COLORKEY), Flags);
        EXPECT_EQ(128, Alpha);
        EXPECT_EQ(RGB(255, 0, 0), Key);

        Form->SetAlphaBlendValue(200);
        Form->SetTransparentColor(false);
        ASSERT_TRUE(GetLayeredWindowAttributes(Window, &Key, &Alpha, &Flags));
        EXPECT_EQ(DWORD(LWA_ALPHA), Flags);
        EXPECT_EQ(200, Alpha);

        Form->SetAlphaBlend(false);
        EXPECT_FALSE(GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_LAYERED);
    }
}

TEST_F(FormsTest, AFormShowsTheApplicationsIconUnlessItHasOneOfItsOwn) {
    const HICON ProgramIcon = Application().Icon().Handle();
    ASSERT_NE(ProgramIcon, nullptr);
    const auto WindowIcon = [](HWND Window, WPARAM Kind) {
        return reinterpret_cast<HICON>(SendMessageW(Window, WM_GETICON, Kind, 0));
    };
    auto Form = NewForm();
    Form->Show();
    const HWND Window = Form->Handle();
    // The application's icon comes with the window's class; the window itself is told none.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(Window, GCLP_HICON)), ProgramIcon);
    EXPECT_EQ(WindowIcon(Window, ICON_BIG), nullptr);
    // Its small form too, read from the resource at the small size rather than converted by the system.
    const HICON Small = reinterpret_cast<HICON>(GetClassLongPtrW(Window, GCLP_HICONSM));
    ASSERT_NE(Small, nullptr);
    EXPECT_EQ(Small, Application().SmallIcon());
    ICONINFO Info{};
    ASSERT_TRUE(GetIconInfo(Small, &Info));
    BITMAP Mask{};
    GetObjectW(Info.hbmMask, sizeof(Mask), &Mask);
    EXPECT_EQ(Mask.bmWidth, GetSystemMetrics(SM_CXSMICON));
    DeleteObject(Info.hbmMask);
    if (Info.hbmColor)
        DeleteObject(Info.hbmColor);

    Platform::Imaging::TIcon Own;
    Own.LoadFromResourceName(GetModuleHandleW(nullptr), L"MAINICON", 16);
    Form->SetIcon(&Own);
    const HICON OwnShown = WindowIcon(Window, ICON_BIG);
    EXPECT_NE(OwnShown, nullptr);
    EXPECT_NE(OwnShown, ProgramIcon);
    EXPECT_EQ(WindowIcon(Window, ICON_SMALL), OwnShown);

    // Without its own icon again, the window shows the application's.
    Platform::Imaging::TIcon None;
    Form->SetIcon(&None);
    EXPECT_EQ(WindowIcon(Window, ICON_BIG), ProgramIcon);

    // A form made with an icon of its own has a class without the application's icon and shows its own.
    auto WithIcon = NewForm();
    WithIcon->SetIcon(&Own);
    WithIcon->Show();
    EXPECT_NE(WindowIcon(WithIcon->Handle(), ICON_BIG), nullptr);
    EXPECT_NE(reinterpret_cast<HICON>(GetClassLongPtrW(WithIcon->Handle(), GCLP_HICON)), ProgramIcon);
}

TEST_F(FormsTest, BorderStyleChangesKeepTheClientSize) {
    const TFormBorderStyle Styles[] = {TFormBorderStyle::bsSingle,     TFormBorderStyle::bsDialog,
                                       TFormBorderStyle::bsToolWindow, TFormBorderStyle::bsSizeToolWin,
                                       TFormBorderStyle::bsNone,       TFormBorderStyle::bsSizeable};
    for (bool WithWindow : {false, true}) {
        auto Form = NewForm();
        Form->SetClientSize(360, 240);
        if (WithWindow)
            Form->Show();
        for (TFormBorderStyle Style : Styles) {
            SCOPED_TRACE(std::to_string(int(Style)) + (WithWindow ? " with window" : " without window"));
            Form->SetBorderStyle(Style);
            EXPECT_EQ(360, Form->ClientWidth());
            EXPECT_EQ(240, Form->ClientHeight());
            if (WithWindow) {
                RECT Client{};
                ::GetClientRect(Form->Handle(), &Client);
                EXPECT_EQ(360, Client.right);
                EXPECT_EQ(240, Client.bottom);
            }
        }
    }
}

TEST_F(FormsTest, ScreenCenterPlacesTheFormInTheMiddleOfTheWorkArea) {
    auto Form = NewForm(0, 0, 400, 300);
    Form->SetPosition(TPosition::poScreenCenter);
    Form->Show();
    const Platform::Graphics::TRect Work = Screen().PrimaryMonitor()->WorkareaRect();
    RECT Window{};
    GetWindowRect(Form->Handle(), &Window);
    EXPECT_EQ(Work.left + (Work.right - Work.left - 400) / 2, Window.left);
    EXPECT_EQ(Work.top + (Work.bottom - Work.top - 300) / 2, Window.top);
    EXPECT_EQ(Window.left, Form->Left());
}

TEST_F(FormsTest, AFormThatShowsHasPaintedEveryWindowInItByTheTimeShowReturns) {
    // Counts its paints, and whether any part of its window was still waiting to be painted afterwards.
    struct TCountingPanel : TPanel {
        using TPanel::TPanel;
        void WndProc(Platform::Controls::TMessage& Message) override {
            if (Message.Msg == WM_PAINT && !Message.WParam)
                ++Paints;
            TPanel::WndProc(Message);
        }
        int Paints = 0;
    };
    auto Form = NewForm();
    // Layered, as the framework's forms are: the system paints none of its windows by itself while showing it.
    Form->SetAlphaBlend(true);
    auto* Outer = new TCountingPanel(Form.get());
    Outer->SetParent(Form.get());
    Outer->SetAlign(TAlign::alClient);
    auto* Inner = new TCountingPanel(Form.get());
    Inner->SetParent(Outer);
    Inner->SetBounds(10, 10, 100, 50);

    Form->Show();
    // Nothing is pumped in between: queued, the paints would wait for every timer and call of another thread.
    for (TCountingPanel* Panel : {Outer, Inner}) {
        EXPECT_GE(Panel->Paints, 1);
        EXPECT_FALSE(GetUpdateRect(Panel->Handle(), nullptr, FALSE));
    }
    EXPECT_FALSE(GetUpdateRect(Form->Handle(), nullptr, FALSE));
}

// ---------------------------------------------------------------------------------------------------------------

class CustomTitleBarTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        Form = NewForm(100, 100, 500, 400);
        Form->SetBorderStyle(TFormBorderStyle::bsSizeable);
        Form->Show();
        Panel = new TTitleBarPanel(Form.get());
        Panel->SetParent(Form.get());
    }

    // WM_NCHITTEST to Target at a point given in the form's client coordinates.
    LRESULT HitTest(HWND Target, int X, int Y) {
        POINT P{X, Y};
        ::ClientToScreen(Form->Handle(), &P);
        return SendMessageW(Target, WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
    }

    std::unique_ptr<TForm> Form;
    TTitleBarPanel* Panel = nullptr;  // owned by the form
};

TEST_F(CustomTitleBarTest, TheStripActsAsCaptionAndThePanelCoversIt) {
    TTitleBar& Bar = Form->CustomTitleBar();
    Bar.SetSystemButtons(false);  // the panel draws and runs the buttons
    Bar.SetSystemHeight(false);
    Bar.SetHeight(32);
    Bar.SetControl(Panel);
    Bar.SetEnabled(true);
    auto* Body = new TPanel(Form.get());
    Body->SetParent(Form.get());
    Body->SetAlign(TAlign::alClient);

    EXPECT_EQ(32, Bar.Height());
    // The client area reaches up to the top of the window.
    RECT Window{};
    GetWindowRect(Form->Handle(), &Window);
    POINT Origin{0, 0};
    ::ClientToScreen(Form->Handle(), &Origin);
    EXPECT_EQ(Window.top, Origin.y);
    // The panel lies over the strip, aligned children below it.
    EXPECT_EQ(0, Panel->Left());
    EXPECT_EQ(0, Panel->Top());
    EXPECT_EQ(Form->ClientWidth(), Panel->Width());
    EXPECT_EQ(32, Panel->Height());
    EXPECT_EQ(32, Body->Top());
    EXPECT_EQ(Form->ClientHeight() - 32, Body->Height());

    const HWND FormWindow = Form->Handle();
    EXPECT_EQ(HTCAPTION, HitTest(FormWindow, 100, 16));
    EXPECT_EQ(HTCLIENT, HitTest(FormWindow, 100, 100));
    // The top border of a sizeable window went into the strip; it still resizes.
    EXPECT_EQ(HTTOP, HitTest(FormWindow, 100, 1));
    // Over the panel the mouse passes through to the form, except on the panel's own buttons.
    EXPECT_EQ(HTTRANSPARENT, HitTest(Panel->Handle(), 100, 16));
    const Platform::Graphics::TRect Close = Panel->ButtonRect(TTitleBarButton::tbClose);
    ASSERT_GT(Close.right, Close.left);
    EXPECT_EQ(Form->ClientWidth(), Close.right);
    EXPECT_EQ(TTitleBarButton::tbClose, Panel->ButtonAt(POINT{(Close.left + Close.right) / 2, 16}));
    EXPECT_EQ(HTCLIENT, HitTest(Panel->Handle(), (Close.left + Close.right) / 2, 16));

    // Switched off, the system's caption is back.
    Bar.SetEnabled(false);
    EXPECT_EQ(HTCLIENT, HitTest(FormWindow, 100, 16));
    ::GetWindowRect(FormWindow, &Window);
    Origin = POINT{0, 0};
    ::ClientToScreen(FormWindow, &Origin);
    EXPECT_GT(Origin.y, Window.top);
}

// Frame recalculations (WM_NCCALCSIZE that asks for the client area) of the window Watched on this thread.
HWND Watched = nullptr;
int FrameChanges = 0;
LRESULT CALLBACK CountFrameChanges(int Code, WPARAM WParam, LPARAM LParam) {
    const auto* Call = reinterpret_cast<const CWPSTRUCT*>(LParam);
    if (Code == HC_ACTION && Call->hwnd == Watched && Call->message == WM_NCCALCSIZE && Call->wParam)
        ++FrameChanges;
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

TEST_F(CustomTitleBarTest, ChangesInsideAnUpdateChangeTheFrameOnceAtItsEnd) {
    TTitleBar& Bar = Form->CustomTitleBar();
    Bar.SetControl(Panel);
    Watched = Form->Handle();
    FrameChanges = 0;
    HHOOK Hook = SetWindowsHookExW(WH_CALLWNDPROC, CountFrameChanges, nullptr, GetCurrentThreadId());
    ASSERT_NE(Hook, nullptr);
    const auto ClientTop = [this] {
        RECT Window{};
        ::GetWindowRect(Form->Handle(), &Window);
        POINT Origin{0, 0};
        ::ClientToScreen(Form->Handle(), &Origin);
        return Origin.y - Window.top;
    };
    const LONG CaptionBelow = ClientTop();
    ASSERT_GT(CaptionBelow, 0);

    Bar.BeginUpdate();
    Bar.SetEnabled(true);
    Bar.SetSystemButtons(false);
    Bar.SetSystemHeight(false);
    Bar.SetHeight(32);
    EXPECT_EQ(0, FrameChanges);
    EXPECT_EQ(CaptionBelow, ClientTop());  // nothing reached the window yet
    Bar.EndUpdate();
    EXPECT_EQ(1, FrameChanges);
    EXPECT_EQ(0, ClientTop());  // the client area reaches up to the top of the window
    EXPECT_EQ(32, Panel->Height());

    // Outside an update each change of the frame reaches the window at once.
    Bar.SetEnabled(false);
    EXPECT_EQ(2, FrameChanges);
    EXPECT_EQ(CaptionBelow, ClientTop());
    UnhookWindowsHookEx(Hook);
    Watched = nullptr;
}

TEST_F(CustomTitleBarTest, SystemHeightIsTheStripTheSystemCaptionTook) {
    const int ClientBefore = Form->ClientHeight();
    const int HeightBefore = Form->Height();
    TTitleBar& Bar = Form->CustomTitleBar();
    Bar.SetControl(Panel);
    Bar.SetEnabled(true);

    ASSERT_TRUE(Bar.SystemHeight());
    EXPECT_GT(Bar.Height(), 0);
    EXPECT_EQ(HeightBefore, Form->Height());  // the window keeps its size; the caption becomes client area
    EXPECT_EQ(ClientBefore + Bar.Height(), Form->ClientHeight());
    EXPECT_EQ(Bar.Height(), Panel->Height());
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, ScreenListsFormsMostRecentlyActivatedFirst) {
    auto A = NewForm(50, 50, 300, 200);
    auto B = NewForm(90, 90, 300, 200);
    auto C = NewForm(130, 130, 300, 200);
    auto Order = [&] {
        std::vector<TCustomForm*> Ours;
        for (int I = 0; I < Screen().FormCount(); ++I) {
            TCustomForm* F = Screen().Forms(I);
            if (F == A.get() || F == B.get() || F == C.get())
                Ours.push_back(F);
        }
        return Ours;
    };
    EXPECT_EQ((std::vector<TCustomForm*>{A.get(), B.get(), C.get()}), Order());

    B->Show();
    ASSERT_TRUE(WaitFor([&] { return Screen().ActiveForm() == B.get(); }));
    EXPECT_EQ((std::vector<TCustomForm*>{B.get(), A.get(), C.get()}), Order());

    C->Show();
    ASSERT_TRUE(WaitFor([&] { return Screen().ActiveForm() == C.get(); }));
    EXPECT_EQ((std::vector<TCustomForm*>{C.get(), B.get(), A.get()}), Order());

    B.reset();
    EXPECT_EQ((std::vector<TCustomForm*>{C.get(), A.get()}), Order());
    EXPECT_THROW(Screen().Forms(Screen().FormCount()), Platform::Classes::EListError);
}

TEST_F(FormsTest, ScreenDescribesMonitorsAndInstalledFonts) {
    ASSERT_GE(Screen().MonitorCount(), 1);
    Platform::Forms::TMonitor* Primary = Screen().PrimaryMonitor();
    ASSERT_NE(nullptr, Primary);
    EXPECT_TRUE(Primary->Primary());
    EXPECT_EQ(Primary, Screen().Monitors(Primary->MonitorNum()));
    EXPECT_GT(Primary->PixelsPerInch(), 0);
    const Platform::Graphics::TRect Work = Primary->WorkareaRect();
    const Platform::Graphics::TRect Bounds = Primary->BoundsRect();
    EXPECT_TRUE(Work.left >= Bounds.left && Work.top >= Bounds.top && Work.right <= Bounds.right &&
                Work.bottom <= Bounds.bottom);
    EXPECT_THROW(Screen().Monitors(Screen().MonitorCount()), Platform::Classes::EListError);

    auto Form = NewForm(Bounds.left + 10, Bounds.top + 10, 300, 200);
    Form->Show();
    EXPECT_EQ(Primary, Form->Monitor());
    // The same objects after the displays are read again.
    Screen().RefreshMonitors();
    EXPECT_EQ(Primary, Screen().PrimaryMonitor());

    // Asked before the list is read, and after: the same answers.
    Screen().ResetFonts();
    const std::vector<std::wstring> Families = {L"Tahoma", L"tahoma", L"No Such Family 1f3a", L"@Tahoma", L""};
    std::vector<bool> Before;
    for (const std::wstring& Family : Families)
        Before.push_back(Screen().HasFont(Family));
    const Platform::Classes::TStringList& Fonts = Screen().Fonts();
    ASSERT_GT(Fonts.Count(), 0);
    for (size_t I = 0; I < Families.size(); ++I) {
        EXPECT_EQ(Before[I], Fonts.IndexOf(Families[I]) >= 0) << Platform::SysUtils::WideToUtf8(Families[I]);
        EXPECT_EQ(Before[I], Screen().HasFont(Families[I])) << Platform::SysUtils::WideToUtf8(Families[I]);
    }
    EXPECT_TRUE(Screen().HasFont(Fonts[0]));
    for (int I = 0; I < Fonts.Count(); ++I) {
        EXPECT_NE(L'@', Fonts[I][0]) << "vertical faces are left out";
        if (I > 0) {
            EXPECT_LT(
                CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Fonts[I - 1].c_str(), -1, Fonts[I].c_str(), -1),
                CSTR_GREATER_THAN);
        }
    }
}

TEST_F(FormsTest, DpiChangeRescalesTheFormAndTakesTheSuggestedBounds) {
    for (bool Scaled : {true, false}) {
        SCOPED_TRACE(Scaled ? "scaled" : "not scaled");
        auto Form = NewForm(100, 100, 400, 300);
        Form->SetScaled(Scaled);
        auto* Child = new TPanel(Form.get());
        Child->SetParent(Form.get());
        Child->SetBounds(10, 40, 100, 50);
        TTitleBar& Bar = Form->CustomTitleBar();
        Bar.SetSystemHeight(false);
        Bar.SetHeight(20);
        Bar.SetEnabled(true);
        Form->Show();
        const int PPI = Form->CurrentPPI();

        // As the system sends it when the window moves to a monitor of 1.5 times the density.
        RECT Suggested{200, 150, 200 + 600, 150 + 450};
        SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(PPI * 3 / 2, PPI * 3 / 2),
                     reinterpret_cast<LPARAM>(&Suggested));

        RECT Window{};
        GetWindowRect(Form->Handle(), &Window);
        EXPECT_EQ(Suggested.left, Window.left);
        EXPECT_EQ(Suggested.top, Window.top);
        EXPECT_EQ(600, Window.right - Window.left);
        EXPECT_EQ(450, Window.bottom - Window.top);
        EXPECT_EQ(200, Form->Left());
        if (Scaled) {
            EXPECT_EQ(PPI * 3 / 2, Form->CurrentPPI());
            EXPECT_EQ(30, Bar.Height());
            EXPECT_EQ(15, Child->Left());
            EXPECT_EQ(60, Child->Top());
            EXPECT_EQ(150, Child->Width());
            EXPECT_EQ(75, Child->Height());
        } else {
            EXPECT_EQ(PPI, Form->CurrentPPI());
            EXPECT_EQ(20, Bar.Height());
            EXPECT_EQ(100, Child->Width());
        }
    }
}

TEST_F(FormsTest, HintAppearsAfterThePauseAndForgetsAControlThatGoes) {
    auto Form = NewForm();
    auto* Target = new TPanel(Form.get());
    Target->SetParent(Form.get());
    Target->SetBounds(20, 20, 120, 60);
    Target->SetHint(L"A hint");
    Target->SetShowHint(true);
    Form->Show();
    Application().SetHintPause(20);
    Application().SetHintHidePause(Patience * 2);  // stays while the test looks

    // The mouse moving over the control is what starts the pause.
    SendMessageW(Target->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(WaitFor([] { return Application().HintControl() != nullptr; }));
    EXPECT_EQ(Target, Application().HintControl());
    ASSERT_NE(nullptr, Application().HintWindow());
    EXPECT_TRUE(IsWindowVisible(Application().HintWindow()->Handle()));

    delete Target;
    EXPECT_EQ(nullptr, Application().HintControl());
    EXPECT_FALSE(IsWindowVisible(Application().HintWindow()->Handle()));
    Application().CancelHint();
    Application().SetHintPause(500);
    Application().SetHintHidePause(2500);
}

// ---------------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, ClipboardTextRoundTrip) {
    Platform::Clipboard::TClipboard& Board = Platform::Clipboard::Clipboard();
    const std::wstring Text = L"Gr\u00FC\u00DFe, \u4F60\u597D \u2014 line\r\nnext";
    Board.SetAsText(Text);
    EXPECT_TRUE(Board.HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(Text, Board.AsText());

    // Under one opening: read back what was just put there.
    Board.Open();
    Board.SetAsText(L"inside");
    EXPECT_EQ(L"inside", Board.AsText());
    Board.Close();
    EXPECT_FALSE(Board.IsOpen());
    EXPECT_EQ(L"inside", Board.AsText());

    Board.Clear();
    EXPECT_FALSE(Board.HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(L"", Board.AsText());
}

// ---------------------------------------------------------------------------------------------------------------
// The application's loop ends the process's run state for good, so it runs in a process of its own.

void RunUntilTheMainFormCloses() {
    Application().Initialize();
    Application().SetOnException([](TObject*, const std::exception&) { std::_Exit(4); });
    bool Shown = false;
    TForm* Main = Application().CreateForm<TForm>();
    if (Application().MainForm() != Main)
        std::_Exit(5);
    Main->SetBounds(100, 100, 300, 200);
    Main->SetOnShow([&](TObject*) { Shown = true; });
    auto Closer = StartTimer(50, [&] {
        if (Main->Showing())
            Main->Close();
    });
    auto Guard = StartTimer(Patience, [] { std::_Exit(3); });
    Application().Run();
    if (!Shown || !Application().Terminated())
        std::_Exit(1);
    // Terminated stays set: another Run returns at once.
    Application().Run();
    std::_Exit(0);
}

TEST(FormsApplicationDeathTest, RunEndsWhenTheMainFormCloses) {
    EXPECT_EXIT(RunUntilTheMainFormCloses(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
