// test-needs: install, window
// The check for a running application and the two ways of ending it, against the stand-in application
// started from a real installation. The window display lets the stand-in have the window that a polite
// end request is sent to.
#include "E2E.h"

#include "InstallerShared.h"
#include "MainUnit.h"
#include "Platform.SysUtils.h"
#include "Tav.Windows.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;
using InstallerShared::FindRunningProcess;
using Tav::Windows::TProcess;

constexpr DWORD EndTimeoutMs = 15000;
constexpr const wchar_t* AppExe = L"PebblenoteDesktop.exe";

bool SameTextCI(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsListed(DWORD pid) {
    for (const TProcess& process : Tav::Windows::GetAllProcesses())
        if (process.PID == int32_t(pid))
            return true;
    return false;
}

// The stand-in's hidden top-level window, which it creates before it waits for messages.
bool HasWindow(DWORD pid) {
    struct Search {
        DWORD Pid;
        bool Found;
    } search{pid, false};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (owner == s->Pid && std::wstring(name) == L"PebblenoteDesktopStandIn")
                s->Found = true;
            return !s->Found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

class RunningProcessCheck : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        InstallOptions options;
        options.CreateData = false;
        options.CreateDesktopShortcut = false;
        options.RegisterIdentity = false;
        Layout = CreateInstallation(options);
        MainUnit::FillAppInfo(Layout.InstallDir, true);
    }
    void TearDown() override {
        MainUnit::AppInfo = MainUnit::TAppInfo{};
        MainUnit::RunningProcess = TProcess{};
        InstallationTest::TearDown();
    }
    // Starts the installed application and waits until the system lists it.
    OwnedProcess StartApp(const std::wstring& executable) {
        OwnedProcess app(executable, L"");
        EXPECT_TRUE(app.Started());
        EXPECT_TRUE(WaitFor([&] { return IsListed(app.Pid()); }, 10000));
        return app;
    }
    InstallLayout Layout;
};

TEST_F(RunningProcessCheck, FindsTheApplicationStartedFromTheInstallFolder) {
    ASSERT_EQ(MainUnit::AppInfo.ExeOfPath, AppExe);
    EXPECT_FALSE(MainUnit::IsAppRunning());
    OwnedProcess app = StartApp(Layout.Executable);

    TProcess found;
    ASSERT_TRUE(FindRunningProcess(AppExe, found));
    EXPECT_EQ(found.PID, int32_t(app.Pid()));
    EXPECT_EQ(found.Module, AppExe);
    EXPECT_TRUE(SameTextCI(found.FileName, Layout.Executable)) << Utf8(found.FileName);

    ASSERT_TRUE(MainUnit::IsAppRunning());
    EXPECT_EQ(MainUnit::RunningProcess.PID, int32_t(app.Pid()));

    // A build whose application cannot run never waits for it.
    MainUnit::AppInfo.CanBeRun = false;
    EXPECT_FALSE(MainUnit::IsAppRunning());
    MainUnit::AppInfo.CanBeRun = true;

    app.Kill();
    EXPECT_FALSE(MainUnit::IsAppRunning());
    EXPECT_EQ(MainUnit::RunningProcess.PID, 0);
    EXPECT_FALSE(FindRunningProcess(L"", found));
}

TEST_F(RunningProcessCheck, AProgramWhoseNameDiffersOnlyInCaseIsNotTheApplication) {
    const std::wstring lowerCase = PrivateFolder() + L"\\pebblenotedesktop.exe";
    ASSERT_TRUE(::CopyFileW(StandInExecutable().c_str(), lowerCase.c_str(), FALSE));
    OwnedProcess other = StartApp(lowerCase);

    TProcess found;
    ASSERT_TRUE(FindRunningProcess(L"pebblenotedesktop.exe", found));  // it does run, under its own name
    EXPECT_EQ(found.PID, int32_t(other.Pid()));
    EXPECT_FALSE(FindRunningProcess(AppExe, found));
    EXPECT_EQ(found.PID, 0);
    EXPECT_FALSE(MainUnit::IsAppRunning());
}

TEST_F(RunningProcessCheck, KillingTheFoundInstanceLeavesTheOtherToTheNextCheck) {
    OwnedProcess first = StartApp(Layout.Executable);
    OwnedProcess second = StartApp(Layout.Executable);

    ASSERT_TRUE(MainUnit::IsAppRunning());
    const DWORD killed = DWORD(MainUnit::RunningProcess.PID);
    ASSERT_TRUE(killed == first.Pid() || killed == second.Pid()) << killed;
    const OwnedProcess& killedApp = killed == first.Pid() ? first : second;
    const OwnedProcess& otherApp = killed == first.Pid() ? second : first;

    MainUnit::RunningProcess.KillProcess();
    EXPECT_TRUE(killedApp.EndsWithin(EndTimeoutMs));
    EXPECT_FALSE(otherApp.EndsWithin(0));

    ASSERT_TRUE(WaitFor([&] { return !IsListed(killed); }, EndTimeoutMs));
    ASSERT_TRUE(MainUnit::IsAppRunning());
    EXPECT_EQ(MainUnit::RunningProcess.PID, int32_t(otherApp.Pid()));
    MainUnit::RunningProcess.KillProcess();
    EXPECT_TRUE(otherApp.EndsWithin(EndTimeoutMs));
    EXPECT_TRUE(WaitFor([] { return !MainUnit::IsAppRunning(); }, EndTimeoutMs));
}

TEST_F(RunningProcessCheck, CloseProcessAsksTheApplicationToEndAndItDoes) {
    OwnedProcess app = StartApp(Layout.Executable);
    // The request goes to the application's windows: it must have one to hear it.
    ASSERT_TRUE(WaitFor([&] { return HasWindow(app.Pid()); }, 10000))
        << "the stand-in has no window: the prefix's desktop process must have been started with a display";

    ASSERT_TRUE(MainUnit::IsAppRunning());
    MainUnit::RunningProcess.CloseProcess();

    EXPECT_TRUE(app.EndsWithin(EndTimeoutMs));
    EXPECT_TRUE(WaitFor([] { return !MainUnit::IsAppRunning(); }, EndTimeoutMs));
}

}  // namespace
