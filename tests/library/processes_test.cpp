// The process list, ending a process through the system's taskkill, and starting programs through the shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "Platform.SysUtils.h"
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
        for (const wchar_t* name : {L"taskkill.exe", L"made.txt"})
            DeleteFileW(File(name).c_str());
        RemoveDirectoryW(Path.c_str());
    }
};

// A copy of this test program, started suspended so that it runs nothing and is ours to end.
class SuspendedChild {
public:
    SuspendedChild() {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring command = L"\"" + GetModuleName() + L"\" --gtest_list_tests";
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                           &startup, &FInfo)) {
            CloseHandle(FInfo.hThread);
            FInfo.hThread = nullptr;
        }
    }
    ~SuspendedChild() {
        if (FInfo.hProcess != nullptr) {
            TerminateProcess(FInfo.hProcess, 1);
            CloseHandle(FInfo.hProcess);
        }
    }
    bool Started() const { return FInfo.hProcess != nullptr; }
    DWORD Pid() const { return FInfo.dwProcessId; }
    bool EndsWithin(DWORD milliseconds) const {
        return WaitForSingleObject(FInfo.hProcess, milliseconds) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION FInfo{};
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
