// test-needs: install
// Options of the real program against a real installation: help, keeping the data folder, deleting its
// own executable after the run, and moving itself out of the folder it is about to delete.
#include "E2E.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;
using Platform::SysUtils::FileExists;

const std::vector<std::string> SilentSuccessLines = {"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"};

// How long a copy that deletes itself may take: it waits three seconds in cmd before the delete.
constexpr DWORD SelfDeleteTimeoutMs = 15000;

class Options : public InstallationTest {
protected:
    std::vector<std::wstring> Everything() {
        return ExpectedState(Layout, {L"uninstall-key", L"install-folder", L"data-folder", L"desktop-shortcut",
                                      L"start-menu-shortcut", L"identity-key", L"identity-icon"});
    }
    void Install() {
        Layout = CreateInstallation({});
        ASSERT_EQ(DescribeInstallation(Layout), Everything());
    }
    InstallLayout Layout;
};

TEST_F(Options, HelpPrintsTheHelpTextAndRemovesNothing) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::vector<std::string> help = {
        "Avalabile Parameters:",
        "",
        "------------------------",
        "-help -> Shows this information",
        "-language <id> -- Select language",
        "-silent -> Installs the program in the background with no GUI",
        "-start -> Starts the instalation process after opening the program",
        "-auto-close -> Close the uninstaller after the operation completed",
        "-auto-delete -> Auto-delete installer when closed",
        "",  // the piece after the final separator
    };
    for (const wchar_t* arguments : {L"-help", L"/HELP", L"-silent -help", L"-help -silent -keep-app-data"}) {
        SCOPED_TRACE(Utf8(arguments));
        const RunResult run = RunUninstallerFromCmd(arguments);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(SplitOutputLines(run.Output), help);
        EXPECT_EQ(DescribeInstallation(Layout), Everything());
    }
    EXPECT_TRUE(FileExists(UninstallerPath()));
}

TEST_F(Options, KeepAppDataLeavesTheDataFolderAndRemovesTheRest) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::vector<std::wstring> data = FilesBelow(Layout.DataDir);
    ASSERT_FALSE(data.empty());

    const RunResult run = RunUninstallerFromCmd(L"-silent -keep-app-data");

    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(SplitOutputLines(run.Output), SilentSuccessLines);
    EXPECT_EQ(DescribeInstallation(Layout), ExpectedState(Layout, {L"data-folder"}));
    EXPECT_EQ(FilesBelow(Layout.DataDir), data);
}

TEST_F(Options, AutoDeleteRemovesTheUninstallerSoonAfterItEnds) {
    // Control: a copy run without the option must still be there when the others have deleted themselves.
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring kept = CopyOfUninstaller(L"", L"kept.exe");
    const RunResult keptRun = RunFromCmd(kept, L"-silent");
    EXPECT_EQ(keptRun.ExitCode, 0u);

    const struct {
        const wchar_t* option;
        const wchar_t* copyName;
    } cases[] = {{L"/AD", L"ad.exe"}, {L"-auto-delete", L"auto-delete.exe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.option));
        ASSERT_NO_FATAL_FAILURE(Install());
        const std::wstring copy = CopyOfUninstaller(L"", c.copyName);
        const RunResult run = RunFromCmd(copy, L"-silent " + std::wstring(c.option));
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(SplitOutputLines(run.Output), SilentSuccessLines);
        EXPECT_EQ(DescribeInstallation(Layout), ExpectedState(Layout, {}));
        EXPECT_TRUE(WaitFor([&] { return !FileExists(copy); }, SelfDeleteTimeoutMs)) << Utf8(copy);
    }
    EXPECT_TRUE(FileExists(kept));
}

TEST_F(Options, RunFromTheInstallFolderItMovesOutRemovesEverythingAndReportsToItsCaller) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_FALSE(FileExists(RelocatedCopyPath()));
    const std::wstring inside = CopyOfUninstaller(Layout.InstallDir);

    // "-keep-app-data" shows that the arguments hold after the move.
    const RunResult run = RunFromCmd(inside, L"-silent -keep-app-data");

    // The caller sees the real uninstall: its lines and its exit code.
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(SplitOutputLines(run.Output), SilentSuccessLines);
    EXPECT_EQ(DescribeInstallation(Layout), ExpectedState(Layout, {L"data-folder"}));
    EXPECT_TRUE(WaitFor([] { return !FileExists(RelocatedCopyPath()); }, SelfDeleteTimeoutMs));
}

TEST_F(Options, HelpFromTheInstallFolderPrintsAndLeavesTheUninstallerInPlace) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring inside = CopyOfUninstaller(Layout.InstallDir);
    const RunResult run = RunFromCmd(inside, L"-help");
    EXPECT_EQ(run.ExitCode, 0u);
    const std::vector<std::string> lines = SplitOutputLines(run.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Avalabile Parameters:");
    EXPECT_TRUE(FileExists(inside));
    EXPECT_FALSE(FileExists(RelocatedCopyPath()));
    EXPECT_EQ(DescribeInstallation(Layout), Everything());
}

}  // namespace
