// test-needs: install, window
// The interactive uninstall end to end: the real TavsUninstaller.exe on a real installation, driven from this
// process as a person drives it (keys through SendInput, mouse clicks posted to the windows found by their texts),
// never through calls into the form. The exit codes, what is left of the installation, the focus and the restart of
// a language change.
#include "E2E.h"

#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "ProcessStart.h"
#include "Tav.Windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace TestSupport;

// Starts the uninstaller as a separate process, steers its wizard through visible windows, and
// checks the exit code and what is left on disk and in the registry. WizardEndToEnd creates an
// installation before each test; WizardRun owns the process and finds the window and its controls
// by their texts, so Text must yield exactly what the program shows. Waiting comes before input:
// OnPage holds a test back until one page is showing and its button is enabled, and Activate
// brings the window to the front before keys are sent. The codes expected are 0 for a finished
// uninstall, 1 for a closed or failed one and 4 for a language restart.
constexpr DWORD PageTimeoutMs = 20000;
constexpr DWORD ExitTimeoutMs = 20000;
constexpr const wchar_t* AppExe = L"PebblenoteDesktop.exe";

// The stored text has a placeholder where the window shows the application's name, and controls
// are found by exact comparison, so the first %s is filled in here; a text without one is returned
// unchanged.
std::wstring Text(const wchar_t* Key, const std::wstring& Language = DefaultProgramLanguage()) {
    std::wstring text = LocalizedText(Language, Key, L"mainui");
    if (const size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, L"Pebblenote");
    return text;
}

std::wstring WindowText(HWND Window) {
    // Zeroed, so a window that has just gone yields an empty text. For another process's window
    // the call reads the stored caption and sends no message, so a busy wizard cannot block the
    // test. Texts are cut at 511 characters.
    wchar_t buffer[512] = {};
    ::GetWindowTextW(Window, buffer, 512);
    return buffer;
}

std::vector<HWND> TopLevelWindowsOf(DWORD Pid) {
    // Carries the input and the result through the callback's single LPARAM, since a lambda that
    // is passed as a C callback cannot capture.
    struct Search {
        DWORD Pid;
        std::vector<HWND> Found;
    } search{Pid, {}};
    ::EnumWindows(
        [](HWND Window, LPARAM Parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(Parameter);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(Window, &owner);
            // Hidden windows, such as helper windows of the program, are left out; callers treat
            // what is returned as something the user can see.
            if (owner == s->Pid && ::IsWindowVisible(Window))
                s->Found.push_back(Window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The rectangle of a window on the screen.
RECT ScreenRect(HWND Window) {
    RECT rect{};
    ::GetWindowRect(Window, &rect);
    return rect;
}

// Copies the picture from the screen, not from the window, so whatever covers the window would be
// in it. A failed ASSERT ends this helper but not the calling test.
void SavePng(HWND Window, const std::wstring& Name) {
    const std::wstring folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(folder));
    ::RedrawWindow(Window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::Sleep(200);
    const RECT rect = ScreenRect(Window);
    Platform::Graphics::TBitmap picture(rect.right - rect.left, rect.bottom - rect.top);
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(picture.Canvas().Handle(), 0, 0, picture.Width(), picture.Height(), screen, rect.left, rect.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    // GDI+ has to be started before the first of its calls below.
    Platform::Imaging::GdiPlusSession::Ensure();
    UINT count = 0, size = 0;
    ASSERT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
    // Sized in bytes as reported, not as count times the structure: the strings the entries point
    // to lie in the same block behind the array.
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(Gdiplus::GetImageEncoders(count, size, codecs), Gdiplus::Ok);
    const auto png = std::find_if(codecs, codecs + count, [](const Gdiplus::ImageCodecInfo& c) {
        return std::wstring(c.MimeType) == L"image/png";
    });
    // The end pointer means no PNG encoder was found, and it must not be dereferenced for the
    // Clsid below.
    ASSERT_NE(png, codecs + count);
    // This constructor uses the pixel memory without copying it, so the picture has to outlive the
    // image. The RGB format ignores the fourth byte of each pixel.
    Gdiplus::Bitmap image(picture.Width(), picture.Height(), picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(picture.ScanLine(0)));
    const std::wstring file = folder + L"\\" + Name;
    EXPECT_EQ(image.Save(file.c_str(), &png->Clsid, nullptr), Gdiplus::Ok) << Utf8(file);
}

// Real input, as a person gives it: the keys and the mouse reach whichever window has the focus or lies under the
// pointer.
void Key(WORD Vk, bool Alt = false) {
    // The whole stroke goes out in one SendInput call, so no other input can fall between its
    // events. Alt encloses the key: Alt+F4 is Alt down, F4 down, F4 up, Alt up.
    std::vector<INPUT> inputs;
    auto add = [&](WORD key, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    if (Alt)
        add(VK_MENU, false);
    add(Vk, false);
    add(Vk, true);
    if (Alt)
        add(VK_MENU, true);
    ::SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    ::Sleep(150);
}

// The pointer in the screen's corner, away from every window of the program.
void MovePointerAway() {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute coordinates, left at 0 and 0 by the initialisation: the top left corner of the
    // primary screen.
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &input, sizeof(INPUT));
}

// A click on a control as the mouse gives it: the pointer moves onto its middle, presses and releases there
// (posted to the control's window, so that where the system's pointer happens to be plays no part).
void ClickOn(HWND Control) {
    RECT client{};
    ::GetClientRect(Control, &client);
    // Mouse messages carry client coordinates. A control of 100 by 30 is clicked at (50, 15),
    // after a first move to (46, 11), so that the pointer is seen to move before the press.
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    ::PostMessageW(Control, WM_MOUSEMOVE, 0, MAKELPARAM(client.right / 2 - 4, client.bottom / 2 - 4));
    ::Sleep(50);
    ::PostMessageW(Control, WM_MOUSEMOVE, 0, middle);
    ::Sleep(50);
    ::PostMessageW(Control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    ::Sleep(100);
    ::PostMessageW(Control, WM_LBUTTONUP, 0, middle);
    ::Sleep(150);
}

// A run of the real program that this test started; ended by its handle when the test is over.
class WizardRun {
public:
    // The caption must be the one the started program will show. A run with -language needs it
    // passed in, since the default is the title in the program's default language and the window
    // would not be found.
    explicit WizardRun(const std::wstring& Arguments,
                       std::wstring Caption = Text(L"caption"),
                       const std::wstring& Program = UninstallerPath())
        : FCaption(std::move(Caption)) {
        std::wstring command = L"\"" + Program + L"\"";
        if (!Arguments.empty())
            command += L" " + Arguments;
        FStarted = StartProcess(command);
        // ASSERT cannot be used in a constructor, so the failure is only recorded here; the tests
        // then stop at their own check of Window().
        if (!FStarted)
            ADD_FAILURE() << "cannot start the uninstaller (error " << FStarted.Error << ")";
    }
    // A timeout of 0 just asks whether the process still runs, so one that has ended is left
    // alone. The wait after the termination matters because the fixture's TearDown comes next and
    // has to delete files the process may hold open.
    ~WizardRun() {
        if (FStarted && ::WaitForSingleObject(FStarted.Process.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(FStarted.Process.get(), 99);
            ::WaitForSingleObject(FStarted.Process.get(), 5000);
        }
    }

    DWORD Pid() const { return FStarted.Pid; }

    // The wizard window: the visible top-level window with the caption.
    HWND Window(DWORD TimeoutMs = PageTimeoutMs) {
        // Stays null when the time runs out. The caption decides among the program's windows, so
        // the language menu, a top-level window of its own, is not mistaken for the wizard.
        HWND found = nullptr;
        WaitFor(
            [&] {
                for (HWND window : TopLevelWindowsOf(Pid()))
                    if (WindowText(window) == FCaption)
                        found = window;
                return found != nullptr;
            },
            TimeoutMs);
        return found;
    }

    // A visible control of the wizard whose window text is Caption (null when there is none).
    HWND Control(const std::wstring& Caption) {
        // With a timeout of 0 a missing window gives null right away; callers that want to wait
        // poll this method themselves.
        HWND window = Window(0);
        if (!window)
            return nullptr;
        struct Search {
            const std::wstring* Text;
            HWND Found;
        } search{&Caption, nullptr};
        ::EnumChildWindows(
            window,
            [](HWND Child, LPARAM Parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(Parameter);
                // Visibility includes the parents, so a control on a hidden page does not match
                // even if its text is the same as one on the page that is showing.
                if (::IsWindowVisible(Child) && WindowText(Child) == *s->Text)
                    s->Found = Child;
                // Returning FALSE ends the enumeration, so the first match is kept.
                return s->Found == nullptr;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.Found;
    }

    // Waits until the page whose title (or status text) is Title is the only one showing and its navigation is
    // ready: the slide has ended.
    bool WaitForPage(const std::wstring& Title, const std::vector<std::wstring>& OtherTitles = {}) {
        return WaitFor(
            [&] {
                if (!Control(Title))
                    return false;
                // During a slide both the old and the new page are visible; another title still
                // showing means it has not ended.
                for (const std::wstring& other : OtherTitles)
                    if (Control(other))
                        return false;
                // The navigation button changes its caption from page to page, so the three are
                // tried in turn. A page without any of them, such as the progress page, counts as
                // ready.
                HWND next = Control(Text(L"btn_next"));
                if (!next)
                    next = Control(Text(L"btn_uninstall"));
                if (!next)
                    next = Control(Text(L"btn_close"));
                return !next || ::IsWindowEnabled(next);
            },
            PageTimeoutMs);
    }

    void Click(HWND Control) {
        // A control that was not found is reported here; a message posted to a null window would
        // go to the test's own thread and vanish. Only Click is left, and the test goes on.
        ASSERT_NE(Control, nullptr);
        Activate();
        ClickOn(Control);
    }

    void Activate() {
        // Needed before Key, whose input goes to whichever window is in front. Nothing happens if
        // the wizard is there already; otherwise the pause gives the switch time to take effect.
        HWND window = Window(0);
        if (window && ::GetForegroundWindow() != window) {
            ::SetForegroundWindow(window);
            ::Sleep(200);
        }
    }

    // The control of the program that has the keyboard focus.
    HWND Focus() {
        GUITHREADINFO info{};
        // GetGUIThreadInfo fails unless the size is filled in first.
        info.cbSize = sizeof(info);
        HWND window = Window(0);
        // GetFocus would report on the calling thread only; this call can look at the thread of
        // another process, the one that owns the wizard window.
        if (!window || !::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info))
            return nullptr;
        return info.hwndFocus;
    }

    // The exit code once the program has ended within the time; STILL_ACTIVE otherwise.
    DWORD ExitCode(DWORD TimeoutMs = ExitTimeoutMs) {
        // A program that hangs gives STILL_ACTIVE, which differs from each code the tests expect,
        // so the comparison fails instead of waiting without end.
        if (::WaitForSingleObject(FStarted.Process.get(), TimeoutMs) != WAIT_OBJECT_0)
            return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(FStarted.Process.get(), &code);
        return code;
    }

private:
    // Set once for the life of the run. After a language change the new window has another title
    // and another process, and has to be looked for without this object.
    std::wstring FCaption;
    // The open process handle also keeps Windows from giving the process id to another process
    // while the windows are looked up by it.
    StartedProcess FStarted;
};

// Includes the status text shown while the program waits for the application to exit, since it too
// marks a page state that must be over.
const std::vector<std::wstring> AllTitles() {
    return {Text(L"welcome_title"),    Text(L"processes_title"),
            Text(L"installing_title"), Text(L"installing_waitingforexit"),
            Text(L"success_title"),    Text(L"error_title")};
}

// Compares the texts, not the keys: should two keys have the same wording, both drop out, as
// otherwise one text would have to be present and absent at once.
std::vector<std::wstring> Except(const std::wstring& Title) {
    std::vector<std::wstring> others;
    for (const std::wstring& other : AllTitles())
        if (other != Title)
            others.push_back(other);
    return others;
}

class WizardEndToEnd : public InstallationTest {
protected:
    // The base class prepares first, then the installation is made; tests can rely on Layout from
    // their first line.
    void SetUp() override {
        InstallationTest::SetUp();
        Layout = CreateInstallation(InstallOptions{});
    }

    // The strict wait: the title is visible, none of the other known titles is, and the navigation
    // button, if there is one, is enabled.
    bool OnPage(WizardRun& Run, const wchar_t* TitleKey) {
        const std::wstring title = Text(TitleKey);
        return Run.WaitForPage(title, Except(title));
    }

    std::vector<std::wstring> State() { return DescribeInstallation(Layout); }
    std::vector<std::wstring> Nothing() { return ExpectedState(Layout, {}); }
    std::vector<std::wstring> Untouched() {
        return ExpectedState(Layout, {L"uninstall-key", L"install-folder", L"data-folder", L"desktop-shortcut",
                                      L"start-menu-shortcut", L"identity-key", L"identity-icon"});
    }

    // Holds paths and key names, so it still serves to describe the state after everything it
    // names has been removed.
    InstallLayout Layout;
};

TEST_F(WizardEndToEnd, UninstallThenCloseByMouseRemovesEverythingAndEndsWithZero) {
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Click(run.Control(Text(L"btn_uninstall")));
    // Without the list of other titles: this page is short-lived, and insisting that the welcome
    // page has slid away could miss it.
    ASSERT_TRUE(run.WaitForPage(Text(L"installing_title"))) << "the progress page";
    EXPECT_EQ(run.Control(Text(L"btn_next")), nullptr) << "no navigation while the steps run";
    ASSERT_TRUE(OnPage(run, L"success_title"));
    // Checked while the window is still open: the success page may not appear before the removal
    // is done.
    EXPECT_EQ(State(), Nothing());
    run.Click(run.Control(Text(L"btn_close")));
    EXPECT_EQ(run.ExitCode(), 0u);
}

TEST_F(WizardEndToEnd, TheWholeRunByKeyboardWithTheDataKeptByTheCheckBox) {
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Activate();
    const HWND next = run.Control(Text(L"btn_uninstall"));
    const HWND box = run.Control(Text(L"remove_settings_data"));
    ASSERT_NE(box, nullptr);
    // The Tabs below are counted from here. The round has three stops, so the third Tab is back at
    // this button; after that one Tab leads to the check box and two more back to it.
    ASSERT_TRUE(WaitFor([&] { return run.Focus() == next; }, 5000)) << "the focus starts on the navigation button";
    // Tab goes round: the check box, the language button, the navigation button.
    Key(VK_TAB);
    EXPECT_EQ(run.Focus(), box);
    Key(VK_TAB);
    const HWND language = run.Focus();
    EXPECT_NE(language, box);
    EXPECT_NE(language, next);
    EXPECT_EQ(WindowText(language), L"") << "the language button has no caption, only its glyph";
    Key(VK_TAB);
    EXPECT_EQ(run.Focus(), next);
    // Space on the check box: keep the data.
    Key(VK_TAB);
    ASSERT_EQ(run.Focus(), box);
    // The box starts out checked, meaning that the data is removed, so a single Space keeps it.
    Key(VK_SPACE);
    Key(VK_TAB);
    Key(VK_TAB);
    ASSERT_EQ(run.Focus(), next);
    Key(VK_RETURN);
    ASSERT_TRUE(OnPage(run, L"success_title"));
    const HWND close = run.Control(Text(L"btn_close"));
    EXPECT_TRUE(WaitFor([&] { return run.Focus() == close; }, 5000)) << "the page switch moves the focus to Close";
    Key(VK_RETURN);
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_EQ(State(), ExpectedState(Layout, {L"data-folder"}));
}

TEST_F(WizardEndToEnd, RunningInstancesAreListedAndTerminateAllEndsEveryOne) {
    OwnedProcess first(Layout.Executable, L"");
    OwnedProcess second(Layout.Executable, L"");
    ASSERT_TRUE(first.Started() && second.Started());
    // Both processes must show in the system's list before the wizard reads it; otherwise it could
    // find one of them or none and skip the page under test.
    ASSERT_TRUE(WaitFor(
        [&] {
            int found = 0;
            // Each comparison adds 0 or 1, so the sum reaches 2 when both instances are listed.
            // Other processes of the same name are excluded by their ids.
            for (const auto& process : Tav::Windows::GetAllProcesses())
                found += process.Module == AppExe &&
                         (DWORD(process.PID) == first.Pid() || DWORD(process.PID) == second.Pid());
            return found == 2;
        },
        10000));
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Click(run.Control(Text(L"btn_uninstall")));
    ASSERT_TRUE(OnPage(run, L"processes_title"));
    SavePng(run.Window(), L"wizard-e2e-processes.png");
    // Next stays on the page while the application runs.
    run.Click(run.Control(Text(L"btn_next")));
    ::Sleep(1000);
    // Checked after a pause, so that a page change wrongly set off by Next would have begun and be
    // seen.
    EXPECT_TRUE(OnPage(run, L"processes_title"));
    EXPECT_EQ(State(), Untouched());

    run.Click(run.Control(Text(L"processes_killall")));
    EXPECT_TRUE(first.EndsWithin(15000)) << "Terminate All ends the first instance";
    EXPECT_TRUE(second.EndsWithin(15000)) << "and the second one with the same click";
    run.Click(run.Control(Text(L"btn_next")));
    ASSERT_TRUE(OnPage(run, L"success_title"));
    run.Click(run.Control(Text(L"btn_close")));
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_EQ(State(), Nothing());
}

TEST_F(WizardEndToEnd, ALockedFileEndsOnTheErrorPageWithExitOneAndTheRecordKept) {
    const std::wstring locked = Layout.InstallDir + L"\\resources\\locked.dat";
    WriteTextFile(locked, "in use");
    // Opened without any sharing, so the wizard can neither open nor delete the file. The handle
    // is kept until after the exit code and then released, so that the clean-up can remove the
    // folder.
    Platform::Handles::UniqueHandle hold(
        ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(hold);
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Click(run.Control(Text(L"btn_uninstall")));
    ASSERT_TRUE(OnPage(run, L"error_title"));
    run.Click(run.Control(Text(L"btn_close")));
    EXPECT_EQ(run.ExitCode(), 1u);
    hold.reset();
    const std::vector<std::wstring> state = State();
    // Entry 0 is the uninstall key. The rest is not compared, since it depends on how much was
    // deleted before the locked file was met.
    EXPECT_EQ(state[0], ExpectedState(Layout, {L"uninstall-key"})[0]) << "the record stays for a second try";
    EXPECT_TRUE(Platform::SysUtils::FileExists(locked));
}

TEST_F(WizardEndToEnd, AShortcutThatCannotBeDeletedEndsOnTheErrorPage) {
    // Sharing for reading but not for deletion: the wizard can still look at the shortcut, but its
    // attempt to delete it fails.
    Platform::Handles::UniqueHandle hold(::CreateFileW(Layout.DesktopShortcut.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(hold);
    // With -start the steps begin without a click on the welcome page, so the error page is the
    // first one waited for.
    WizardRun run(L"-start");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"error_title")) << "not the success page: the shortcut is still there";
    run.Click(run.Control(Text(L"btn_close")));
    EXPECT_EQ(run.ExitCode(), 1u);
    hold.reset();
    EXPECT_TRUE(Platform::SysUtils::FileExists(Layout.DesktopShortcut));
    EXPECT_EQ(State()[0], ExpectedState(Layout, {L"uninstall-key"})[0]) << "the record stays for a second try";
}

TEST_F(WizardEndToEnd, AFolderThatIsNotTheApplicationsIsRefusedBeforeAnythingIsTouched) {
    // Without the application's executable the folder cannot be shown to be Pebblenote's.
    ASSERT_TRUE(::DeleteFileW(Layout.Executable.c_str()));
    // Taken after the executable was deleted, so that the comparison is with the state the wizard
    // found and not with a full installation.
    const std::vector<std::wstring> before = State();
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Click(run.Control(Text(L"btn_uninstall")));
    ASSERT_TRUE(OnPage(run, L"error_title"));
    EXPECT_EQ(State(), before) << "no shortcut, identity, folder or key was removed";
    run.Click(run.Control(Text(L"btn_close")));
    EXPECT_EQ(run.ExitCode(), 1u);
}

TEST_F(WizardEndToEnd, ClosingTheWindowDuringTheStepsEndsWithOne) {
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Click(run.Control(Text(L"btn_uninstall")));
    // Waits for the first sight of the page and not for its slide to end: the window has to be
    // closed while the steps are still running.
    ASSERT_TRUE(WaitFor([&] { return run.Control(Text(L"installing_title")) != nullptr; }, PageTimeoutMs));
    run.Activate();
    Key(VK_F4, true);
    EXPECT_EQ(run.ExitCode(), 1u);
    // The record goes last, so its presence proves the run was cut short; how much of the rest was
    // removed depends on the moment of closing.
    EXPECT_EQ(State()[0], ExpectedState(Layout, {L"uninstall-key"})[0]) << "step 3 never ran";
}

TEST_F(WizardEndToEnd, AltF4OnTheWelcomePageEndsWithOneAndRemovesNothing) {
    WizardRun run(L"");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Activate();
    Key(VK_F4, true);
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_EQ(State(), Untouched());
}

TEST_F(WizardEndToEnd, StartedFromTheInstallFolderAndClosedItsFileIsBackInTheFolder) {
    // The program moves its own file out of the folder it may delete; nothing was uninstalled, so it goes back.
    const std::wstring inside = CopyOfUninstaller(Layout.InstallDir);
    // Starts the copy in the install folder in place of the usual program; the caption is given
    // only because it comes before that argument.
    WizardRun run(L"", Text(L"caption"), inside);
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    EXPECT_FALSE(Platform::SysUtils::FileExists(inside)) << "moved out while the wizard runs";
    run.Activate();
    Key(VK_F4, true);
    EXPECT_EQ(run.ExitCode(), 1u);
    EXPECT_TRUE(Platform::SysUtils::FileExists(inside));
    // The file was moved back, not copied, so nothing is left at the temporary place.
    EXPECT_FALSE(Platform::SysUtils::FileExists(RelocatedCopyPath()));
    EXPECT_EQ(State(), Untouched());
}

TEST_F(WizardEndToEnd, StartWithAutoCloseClosesItselfWithZero) {
    WizardRun run(L"-start -auto-close");
    ASSERT_NE(run.Window(), nullptr);
    // Timed from when the window is visible, so a slow process start does not count against the
    // limit.
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_LT(::GetTickCount64() - start, 15000u) << "about 3 s of steps, then the window closes itself";
    EXPECT_EQ(State(), Nothing());
}

TEST_F(WizardEndToEnd, KeepAppDataWithStartKeepsTheData) {
    WizardRun run(L"-start -keep-app-data -auto-close");
    ASSERT_NE(run.Window(), nullptr);
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_EQ(State(), ExpectedState(Layout, {L"data-folder"}));
}

// The command line of another process, read from its process parameters (64-bit layout).
std::wstring CommandLineOf(DWORD Pid) {
    using QueryInformation = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    // The function is looked up at run time and may come back null, which ends in an empty text.
    // The detour through void* avoids a direct cast between unlike function types.
    const auto query = reinterpret_cast<QueryInformation>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    Platform::Handles::UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Pid));
    if (!query || !process)
        return L"";
    // The result for information class 0. The first member has pointer size, which puts the
    // address that is needed at offset 8.
    struct BasicInformation {
        LONG_PTR ExitStatus;
        uint8_t* PebBaseAddress;
        ULONG_PTR Reserved[4];
    } basic{};
    ULONG length = 0;
    if (query(process.get(), 0, &basic, sizeof(basic), &length) < 0)
        return L"";
    // A partial read counts as a failure, so no half-filled pointer or length is used in the next
    // step.
    const auto read = [&](const void* At, void* Into, SIZE_T Size) {
        SIZE_T done = 0;
        return ::ReadProcessMemory(process.get(), At, Into, Size, &done) && done == Size;
    };
    uint8_t* parameters = nullptr;
    // A counted string: Length is in bytes and there is no promise of a terminator. The padding
    // puts the pointer at offset 8, where the other process has it.
    struct Counted {
        USHORT Length, MaximumLength;
        ULONG Padding;
        wchar_t* Buffer;
    } line{};
    // Two hops through the other process's memory: the block at PebBaseAddress has a pointer to
    // the parameters at 0x20, and those hold the counted command line at 0x70. The second read
    // runs only if the first has filled the pointer.
    if (!read(basic.PebBaseAddress + 0x20, &parameters, sizeof(parameters)) ||
        !read(parameters + 0x70, &line, sizeof(line)))
        return L"";
    // Bytes into characters: a Length of 40 gives 20. The string is sized beforehand because the
    // read writes straight into it.
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    return read(line.Buffer, text.data(), line.Length) ? text : L"";
}

// The new instance that a language change started.
DWORD RestartedInstance(DWORD OldPid) {
    // Stays 0 if no instance turns up in time. The name, the full path without regard to case and
    // a different id must all match, so neither the old process nor a copy in another folder is
    // taken for the new one.
    DWORD found = 0;
    WaitFor(
        [&] {
            for (const auto& process : Tav::Windows::GetAllProcesses())
                if (process.Module == L"TavsUninstaller.exe" && DWORD(process.PID) != OldPid &&
                    ::CompareStringOrdinal(process.FileName.c_str(), -1, UninstallerPath().c_str(), -1, TRUE) ==
                        CSTR_EQUAL)
                    found = DWORD(process.PID);
            return found != 0;
        },
        PageTimeoutMs);
    return found;
}

void EndProcess(DWORD Pid) {
    // The handle is null if the process has already ended, and nothing is left to do. Termination
    // only begins with the call; the wait lets the process release its files before the clean-up.
    Platform::Handles::UniqueHandle handle(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, Pid));
    if (handle && ::TerminateProcess(handle.get(), 99))
        ::WaitForSingleObject(handle.get(), 5000);
}

TEST_F(WizardEndToEnd, TheLanguageMenuOpensByKeyboardAndRestartsInTheChosenLanguageWithFour) {
    // Keeps the mouse from highlighting a menu item where it happens to rest, which would
    // interfere with the selection by keys.
    MovePointerAway();
    WizardRun run(L"-keep-app-data");
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_TRUE(OnPage(run, L"welcome_title"));
    run.Activate();
    const HWND next = run.Control(Text(L"btn_uninstall"));
    ASSERT_TRUE(WaitFor([&] { return run.Focus() == next; }, 5000));
    Key(VK_TAB);
    Key(VK_TAB);
    const HWND language = run.Focus();
    ASSERT_NE(language, next);
    ASSERT_NE(language, nullptr);
    // Any visible top-level window of the process other than the wizard counts as the menu, so its
    // caption need not be known. It is looked up anew on each call, since the menu comes and goes.
    const auto menuWindow = [&] {
        for (HWND window : TopLevelWindowsOf(run.Pid()))
            if (window != run.Window(0))
                return window;
        return HWND(nullptr);
    };
    // Enter opens the menu, Escape closes it again.
    Key(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return menuWindow() != nullptr; }, 5000)) << "the language menu opens";
    ::Sleep(500);
    SavePng(menuWindow(), L"wizard-e2e-language-menu.png");
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return menuWindow() == nullptr; }, 5000)) << "Escape closes the menu";
    // Alt+Down opens it too; the first item is Deutsch.
    run.Activate();
    // Alt+Down works on the focused control, so the focus must have returned from the closed menu
    // to the language button first.
    ASSERT_TRUE(WaitFor([&] { return run.Focus() == language; }, 5000));
    Key(VK_DOWN, true);
    ASSERT_TRUE(WaitFor([&] { return menuWindow() != nullptr; }, 5000));
    ::Sleep(300);
    // To the first item, wherever the highlight was: a step beyond the list keeps it.
    Key(VK_DOWN);
    for (int i = 0; i < 8; ++i)
        Key(VK_UP);
    Key(VK_RETURN);
    EXPECT_EQ(run.ExitCode(), 4u);
    // Looked for after the old instance has ended; its id is still excluded.
    const DWORD restarted = RestartedInstance(run.Pid());
    ASSERT_NE(restarted, 0u) << "a new instance runs";
    const std::wstring command = CommandLineOf(restarted);

    // The chosen language and -force come before the argument of the first run, which must not be
    // lost in the restart. It is searched for as a part, since the program's path stands in front.
    EXPECT_NE(command.find(L"-language de -force -keep-app-data"), std::wstring::npos) << Utf8(command);
    // The new instance speaks German.
    const std::wstring german = Text(L"caption", L"de");
    bool shown = WaitFor(
        [&] {
            for (HWND window : TopLevelWindowsOf(restarted))
                if (WindowText(window) == german)
                    return true;
            return false;
        },
        PageTimeoutMs);
    // WizardRun owns the first process only, so this one is ended by hand, and before the checks
    // so that a failure does not leave it running.
    EndProcess(restarted);
    EXPECT_TRUE(shown) << "the restarted window is titled " << Utf8(german);
    EXPECT_EQ(State(), Untouched());
}

// The welcome page in German and Japanese, as the program shows it.
TEST_F(WizardEndToEnd, WelcomePageScreenshotsInGermanAndJapanese) {
    for (const wchar_t* language : {L"de", L"ja"}) {
        SCOPED_TRACE(Utf8(language));
        WizardRun run(std::wstring(L"-language ") + language, Text(L"caption", language));
        HWND window = run.Window();
        ASSERT_NE(window, nullptr);
        // OnPage looks for texts in the default language and would not find this page, so the wait
        // is spelled out with the language of the case.
        ASSERT_TRUE(WaitFor([&] { return run.Control(Text(L"welcome_title", language)) != nullptr; }, PageTimeoutMs));
        // The slide has ended when the navigation button takes clicks again.
        ASSERT_TRUE(WaitFor(
            [&] {
                HWND next = run.Control(Text(L"btn_uninstall", language));
                return next && ::IsWindowEnabled(next);
            },
            PageTimeoutMs));
        ::Sleep(300);
        // The language in the file name keeps the second picture from replacing the first. The
        // wizard is still open at this point; the run's destructor ends it with each pass.
        SavePng(window, std::wstring(L"wizard-welcome-") + language + L".png");
    }
    EXPECT_EQ(State(), Untouched());
}

}  // namespace
