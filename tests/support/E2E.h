#pragma once
// Shared pieces of the end-to-end tests that run the built uninstaller against a real installation: the
// test base that clears the prefix's installation, the expected state of an installation, the stand-in
// application as a process the test owns, and private copies of the uninstaller.

#include "PebblenoteInstallation.h"
#include "UninstallerRun.h"

#include "Platform.Handles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport {

std::string Utf8(const std::wstring& text);

// The lines of DescribeInstallation(layout) as they should read when exactly the named items (e.g.
// L"data-folder") are present and all others absent. Compare with DescribeInstallation(layout): a
// mismatch then names the item and its path.
std::vector<std::wstring> ExpectedState(const InstallLayout& layout, const std::vector<const wchar_t*>& present);

// Every file below Folder, as paths relative to it, sorted ("resources\pack0\file0.dat").
std::vector<std::wstring> FilesBelow(const std::wstring& Folder);

// Where the uninstaller puts its copy when it relocates itself: "%TEMP%\uninstaller_temp.exe".
std::wstring RelocatedCopyPath();

// A program the test started; forcibly ended (by its own handle) when the object goes, if still running.
class OwnedProcess {
public:
    OwnedProcess() = default;
    // Starts Executable with Arguments (appended to the quoted path); Started() tells whether it runs.
    OwnedProcess(const std::wstring& Executable, const std::wstring& Arguments);
    OwnedProcess(OwnedProcess&&) = default;
    OwnedProcess& operator=(OwnedProcess&&) = default;
    ~OwnedProcess();

    bool Started() const { return bool(FProcess); }
    DWORD Pid() const { return FPid; }
    // True when the process has ended within the time.
    bool EndsWithin(DWORD Milliseconds) const;
    void Kill();

private:
    Platform::Handles::UniqueHandle FProcess;
    DWORD FPid = 0;
};

// Base of the tests that touch the prefix's one Pebblenote installation: no installation, no relocated
// copy and no private folder before and after each test. Uninstallers that the test left running
// (relocated or private copies) are ended.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A private folder of this test below %TEMP% (created on first use, removed at the end).
    std::wstring PrivateFolder();
    // A copy of the built uninstaller in the private folder (or in Folder), under the given file name.
    std::wstring CopyOfUninstaller(const std::wstring& Folder = L"",
                                   const std::wstring& FileName = L"TavsUninstaller.exe");

private:
    void Clean();
    std::wstring FPrivateFolder;
    std::vector<std::wstring> FCopies;
};

}  // namespace TestSupport
