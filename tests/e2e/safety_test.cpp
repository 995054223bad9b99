// test-needs: install
// A silent uninstall that cannot or must not remove everything: a file held open by the running
// application, and an installation record that points at a folder no application owns.
#include "E2E.h"

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;
using Platform::SysUtils::DirectoryExists;
using Platform::SysUtils::FileExists;
using Platform::SysUtils::IncludeTrailingPathDelimiter;

std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH + 1, buffer, nullptr);
    return length && length <= MAX_PATH ? std::wstring(buffer, length) : path;
}

void SetInstallLocation(const InstallLayout& layout, const std::wstring& value) {
    const std::wstring below = layout.UninstallKey.substr(layout.UninstallKey.find(L'\\') + 1);
    Platform::Handles::UniqueHKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, below.c_str(), 0, KEY_SET_VALUE, key.put()), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Opens a file so that nobody can delete it while the object lives (this process is not the uninstaller).
Platform::Handles::UniqueFile HoldFile(const std::wstring& fileName) {
    return Platform::Handles::UniqueFile(::CreateFileW(
        fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

class UnsafeUninstall : public InstallationTest {};

TEST_F(UnsafeUninstall, ManyFilesLeftAreListedUpToTwentyAndThenCounted) {
    const InstallLayout layout = CreateInstallation({});
    std::vector<Platform::Handles::UniqueFile> held;
    for (int i = 0; i < 23; ++i) {
        const std::wstring file =
            IncludeTrailingPathDelimiter(layout.InstallDir) + L"held" + std::to_wstring(i) + L".dat";
        WriteTextFile(file, "in use\r\n");
        held.push_back(HoldFile(file));
        ASSERT_TRUE(held.back()) << Utf8(file);
    }

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    const std::vector<std::string> lines = SplitOutputLines(run.Output);
    ASSERT_EQ(lines.size(), 2u + 20u + 2u) << run.Output;
    EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
    const std::string prefix = "<!> Not removed: " + Utf8(IncludeTrailingPathDelimiter(layout.InstallDir)) + "held";
    for (size_t i = 2; i < 22; ++i)
        EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
    EXPECT_EQ(lines[22], "<!> ... and 3 more");
    EXPECT_EQ(lines[23], "<!> Error: an error occured");
    // The application's executable stays with them: it shows a second run that the folder is the
    // application's.
    EXPECT_EQ(FilesBelow(layout.InstallDir).size(), 24u);
    held.clear();
}

TEST_F(UnsafeUninstall, AShortcutThatCannotBeDeletedIsReportedAndTheOtherStepsStillRun) {
    const InstallLayout layout = CreateInstallation({});
    {
        const Platform::Handles::UniqueFile held = HoldFile(layout.DesktopShortcut);
        ASSERT_TRUE(held) << Utf8(layout.DesktopShortcut);

        const RunResult run = RunUninstallerFromCmd(L"-silent");

        EXPECT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitCode, 1u);
        const std::vector<std::string> lines = SplitOutputLines(run.Output);
        ASSERT_EQ(lines.size(), 4u) << run.Output;
        EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
        EXPECT_EQ(lines[2].rfind("<!> Error: ", 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find(Utf8(layout.DesktopShortcut)), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "<!> Error: an error occured");
        // Both folders go; the record stays for a second run, and so does the identity, which step 1 would
        // have removed after the shortcut.
        EXPECT_EQ(DescribeInstallation(layout),
                  ExpectedState(layout, {L"uninstall-key", L"desktop-shortcut", L"start-menu-shortcut", L"identity-key",
                                         L"identity-icon"}));
    }
    const RunResult retry = RunUninstallerFromCmd(L"-silent");
    EXPECT_EQ(retry.ExitCode, 0u);
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

TEST_F(UnsafeUninstall, AFileHeldOpenStaysAndIsReportedAndEverythingElseOfTheFolderGoes) {
    const InstallLayout layout = CreateInstallation({});
    const std::wstring locked = IncludeTrailingPathDelimiter(layout.InstallDir) + L"locked.dat";
    WriteTextFile(locked, "in use\r\n");
    {
        // Held by this test (another program, not the application: a running application stops the run).
        const Platform::Handles::UniqueFile held(
            ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held) << Utf8(locked);

        const RunResult run = RunUninstallerFromCmd(L"-silent");

        EXPECT_EQ(run.ExitCode, 1u);
        EXPECT_EQ(SplitOutputLines(run.Output),
                  (std::vector<std::string>{"", "(!) Uninstall type: silent", "<!> Not removed: " + Utf8(locked),
                                            "<!> Error: an error occured"}));
        EXPECT_EQ(FilesBelow(layout.InstallDir), (std::vector<std::wstring>{L"PebblenoteDesktop.exe", L"locked.dat"}));
        // A failed install folder keeps the data folder and the record, so the uninstall can be retried;
        // shortcuts and identity are gone.
        EXPECT_EQ(DescribeInstallation(layout),
                  ExpectedState(layout, {L"uninstall-key", L"install-folder", L"data-folder"}));
    }

    // Once the file is free, running again finishes the job.
    const RunResult retry = RunUninstallerFromCmd(L"-silent");
    EXPECT_EQ(retry.ExitCode, 0u) << retry.Output;
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

TEST_F(UnsafeUninstall, AnInstallLocationNoApplicationOwnsIsRefusedAndNothingIsDeleted) {
    const std::wstring profile = Platform::SysUtils::GetEnvironmentVariableText(L"USERPROFILE");
    ASSERT_FALSE(profile.empty());
    const std::wstring installDir = LayoutFor(InstallScope::User).InstallDir;
    const std::wstring cases[] = {
        L"C:\\",
        L"C:",  // the current folder of drive C
        profile,
        installDir + L"\\..\\..",  // the local application data folder, spelled through the install folder
    };
    for (const std::wstring& location : cases) {
        SCOPED_TRACE(Utf8(location));
        const InstallLayout layout = CreateInstallation({});
        ASSERT_NO_FATAL_FAILURE(SetInstallLocation(layout, location));
        const std::wstring target = FullPath(location);
        ASSERT_TRUE(DirectoryExists(target)) << Utf8(target);
        const std::wstring canary = IncludeTrailingPathDelimiter(target) + L"TavE2E.canary.txt";
        WriteTextFile(canary, "keep me\r\n");

        const RunResult run = RunUninstallerFromCmd(L"-silent");

        EXPECT_EQ(run.ExitCode, 1u);
        const std::vector<std::string> lines = SplitOutputLines(run.Output);
        ASSERT_EQ(lines.size(), 4u) << run.Output;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
        EXPECT_EQ(lines[2].rfind("<!> Not removed: " + Utf8(location) + " (", 0), 0u) << lines[2];
        EXPECT_EQ(lines[3], "<!> Error: an error occured");

        EXPECT_TRUE(FileExists(canary));
        EXPECT_TRUE(DirectoryExists(target));
        EXPECT_TRUE(FileExists(layout.Executable));
        EXPECT_TRUE(DirectoryExists(Platform::SysUtils::GetEnvironmentVariableText(L"SystemRoot")));
        // Decided before anything was removed: shortcuts and identity are still there too.
        EXPECT_EQ(DescribeInstallation(layout),
                  ExpectedState(layout, {L"uninstall-key", L"install-folder", L"data-folder", L"desktop-shortcut",
                                         L"start-menu-shortcut", L"identity-key", L"identity-icon"}));
        ::DeleteFileW(canary.c_str());
        RemoveAllInstallations();
    }
}

}  // namespace
