// The process list, ending a process through the system's taskkill, and starting programs through the shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "Platform.SysUtils.h"
#include "ProcessStart.h"
#include "Tav.Windows.h"

using namespace Tav::Windows;
using Platform::SysUtils::ExtractFileName;
using Platform::SysUtils::FileExists;
using Platform::SysUtils::GetModuleName;

namespace {

std::optional<TProcess> FindPid(DWORD pid) {
    for (const auto& process : GetAllProcesses())
        if (process.PID == int32_t(pid))
            return process;
    return std::nullopt;
}

bool SameTextCI(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// A private folder below the temporary folder, removed with its files at the end.
class TempFolder {
public:
    TempFolder() {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("TavTests.") + info->name();
        Path = std::wstring(temp) + std::wstring(name.begin(), name.end());
        Clear();
        CreateDirectoryW(Path.c_str(), nullptr);
    }
    ~TempFolder() { Clear(); }
    std::wstring File(const wchar_t* name) const { return Path + L"\\" + name; }

    std::wstring Path;

private:
    void Clear() {
        for (const wchar_t* name : {L"taskkill.exe", L"made.txt", L"TavProbe.exe"})
            DeleteFileW(File(name).c_str());
        RemoveDirectoryW(Path.c_str());
    }
};

// This test program (or a copy of it), started suspended so that it runs nothing and is ours to end.
class SuspendedChild {
public:
    explicit SuspendedChild(const std::wstring& program = GetModuleName())
        : FStarted(TestSupport::StartProcess(L"\"" + program + L"\" --gtest_list_tests",
                                             {.CreationFlags = CREATE_SUSPENDED})) {}
    ~SuspendedChild() { End(); }
    bool Started() const { return bool(FStarted); }
    DWORD Pid() const { return FStarted.Pid; }
    bool EndsWithin(DWORD milliseconds) const {
        return WaitForSingleObject(FStarted.Process.get(), milliseconds) == WAIT_OBJECT_0;
    }
    void End() {
        if (FStarted && WaitForSingleObject(FStarted.Process.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(FStarted.Process.get(), 1);
            WaitForSingleObject(FStarted.Process.get(), 10000);
        }
    }

private:
    TestSupport::StartedProcess FStarted;
};

TEST(Processes, ListShowsThisProcess) {
    const auto self = FindPid(GetCurrentProcessId());
    ASSERT_TRUE(self.has_value());
    const std::wstring path = GetModuleName();
    EXPECT_TRUE(SameTextCI(self->Module, ExtractFileName(path))) << self->Module;
    EXPECT_TRUE(SameTextCI(self->FileName, path)) << self->FileName;
    // Systems without the command-line query (Wine among them) leave it empty.
    if (!self->Command.empty()) {
        EXPECT_NE(self->Command.find(L"processes_test"), std::wstring::npos) << self->Command;
    }
    EXPECT_GE(self->Threads, 1);
    EXPECT_NE(self->ParentPID, self->PID);
}

TEST(Processes, ChildNamesItsParent) {
    SuspendedChild child;
    ASSERT_TRUE(child.Started());
    const auto found = FindPid(child.Pid());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->ParentPID, int32_t(GetCurrentProcessId()));
    EXPECT_TRUE(SameTextCI(found->FileName, GetModuleName())) << found->FileName;
}

TEST(Processes, KillProcessRunsTheSystemsTaskkill) {
    // A planted taskkill in the current folder and at the front of PATH must not be the one started (on Windows
    // a bare program name finds it before the system folder).
    TempFolder folder;
    ASSERT_TRUE(CopyFileW((SystemFolder() + L"\\hostname.exe").c_str(), folder.File(L"taskkill.exe").c_str(), FALSE));
    wchar_t previousFolder[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, previousFolder);
    const std::wstring previousPath = Platform::SysUtils::GetEnvironmentVariableText(L"PATH");
    SetCurrentDirectoryW(folder.Path.c_str());
    SetEnvironmentVariableW(L"PATH", (folder.Path + L";" + previousPath).c_str());

    SuspendedChild child;
    ASSERT_TRUE(child.Started());
    TProcess process;
    process.PID = int32_t(child.Pid());
    process.KillProcess();
    EXPECT_TRUE(child.EndsWithin(20000));

    SetEnvironmentVariableW(L"PATH", previousPath.c_str());
    SetCurrentDirectoryW(previousFolder);
}

// The console check's lookup of who started a process: the same parent as the full process list gives.
TEST(Processes, FindParentProcessIdGivesTheListsParentAndNothingForAnUnknownProcess) {
    const auto self = FindPid(GetCurrentProcessId());
    ASSERT_TRUE(self.has_value());
    uint32_t parent = 12345;
    ASSERT_TRUE(FindParentProcessId(GetCurrentProcessId(), parent));
    EXPECT_EQ(int32_t(parent), self->ParentPID);
    // Process identifiers are multiples of four: this one names no process.
    EXPECT_FALSE(FindParentProcessId(0x7FFFFFF3u, parent));
}

// The running-process check's lookup: one walk of the system's list that stops at the first exact name.
TEST(Processes, FindByModuleGivesWhatTheListGivesForTheFirstMatch) {
    const auto self = FindPid(GetCurrentProcessId());
    ASSERT_TRUE(self.has_value());
    TProcess found;
    ASSERT_TRUE(FindProcessByModule(self->Module, found));
    EXPECT_EQ(found.PID, self->PID);
    EXPECT_EQ(found.Module, self->Module);
    EXPECT_EQ(found.ParentPID, self->ParentPID);
    EXPECT_EQ(found.Priority, self->Priority);
    EXPECT_EQ(found.Modules, self->Modules);
    EXPECT_EQ(found.Flags, self->Flags);
    EXPECT_GE(found.Threads, 1);
    EXPECT_EQ(found.FileName, self->FileName);
    EXPECT_EQ(found.Command, self->Command);
}

TEST(Processes, FindByModuleTakesTheFirstOfSeveralAndOnlyTheExactName) {
    TempFolder folder;
    const std::wstring probe = folder.File(L"TavProbe.exe");
    ASSERT_TRUE(CopyFileW(GetModuleName().c_str(), probe.c_str(), FALSE));
    {
        SuspendedChild first(probe), second(probe);
        ASSERT_TRUE(first.Started() && second.Started());

        int32_t firstListed = 0;
        for (const auto& process : GetAllProcesses()) {
            if (process.Module == L"TavProbe.exe") {
                firstListed = process.PID;
                break;
            }
        }
        ASSERT_TRUE(firstListed == int32_t(first.Pid()) || firstListed == int32_t(second.Pid())) << firstListed;
        TProcess found;
        ASSERT_TRUE(FindProcessByModule(L"TavProbe.exe", found));
        EXPECT_EQ(found.PID, firstListed);
        EXPECT_EQ(found.ParentPID, int32_t(GetCurrentProcessId()));
        EXPECT_TRUE(SameTextCI(found.FileName, probe)) << found.FileName;

        for (const wchar_t* name : {L"tavprobe.exe", L"TAVPROBE.EXE", L"TavProbe", L"TavProbe.ex", L"TavProbe.exe.",
                                    L" TavProbe.exe", L"avProbe.exe", L""}) {
            found.PID = 99;
            EXPECT_FALSE(FindProcessByModule(name, found)) << Platform::SysUtils::WideToUtf8(name);
            EXPECT_EQ(found.PID, 0) << "a miss leaves the record cleared";
        }
    }
    // Both ended, and no handle keeps them.
    TProcess gone;
    EXPECT_FALSE(FindProcessByModule(L"TavProbe.exe", gone));
    EXPECT_TRUE(DeleteFileW(probe.c_str()));
}

TEST(Processes, GetIconNeedsAnExistingFile) {
    TProcess process;
    EXPECT_EQ(process.GetIcon(), nullptr);
    process.FileName = L"C:\\no\\such\\program.exe";
    EXPECT_EQ(process.GetIcon(), nullptr);
    process.FileName = SystemFolder() + L"\\notepad.exe";  // a program with an icon of its own
    ASSERT_TRUE(FileExists(process.FileName));
    const HICON icon = process.GetIcon();
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr)
        DestroyIcon(icon);
}

TEST(Programs, SystemFolderHasNoTrailingSeparator) {
    const std::wstring folder = SystemFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_TRUE(FileExists(folder + L"\\taskkill.exe"));
}

TEST(Programs, ShellRunPassesParametersAndFolder) {
    TempFolder folder;
    ShellRun(SystemFolder() + L"\\cmd.exe", false, L"/c echo made> made.txt", false, folder.Path);
    bool made = false;
    for (int i = 0; i < 200 && !made; ++i) {
        made = FileExists(folder.File(L"made.txt"));
        if (!made)
            Sleep(50);
    }
    EXPECT_TRUE(made);
    Sleep(200);  // let cmd finish writing before the folder is removed
}

}  // namespace
