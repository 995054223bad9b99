// test-needs: install, window
// A silent run that no console started (a script, a scheduled task, a deployment tool): it shows nothing
// and never waits for anyone, also when it ends early; what it would print goes to a captured output (a
// pipe here) and nowhere otherwise. The display is there so that a window, if one were opened, would stay
// open and hold the run until the timeout.
#include "E2E.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

constexpr DWORD RunTimeoutMs = 30000;

RunResult RunWithoutConsole(const std::wstring& arguments) {
    return RunProcess(L"\"" + UninstallerPath() + L"\" " + arguments, RunTimeoutMs);
}

class QuietRun : public InstallationTest {};

// Started with no standard handles at all: nothing to write to, and still no window.
DWORD RunWithoutAnyOutput(const std::wstring& arguments) {
    std::wstring line = L"\"" + UninstallerPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return DWORD(-1);
    ::CloseHandle(process.hThread);
    DWORD code = DWORD(-2);  // still running: a window holds it
    if (::WaitForSingleObject(process.hProcess, RunTimeoutMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.hProcess, &code);
    else
        ::TerminateProcess(process.hProcess, 99);
    ::CloseHandle(process.hProcess);
    return code;
}

TEST_F(QuietRun, NothingInstalledEndsWithTenWithoutAMessageBox) {
    const RunResult run = RunWithoutConsole(L"-silent");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 10u);
    EXPECT_EQ(SplitOutputLines(run.Output), std::vector<std::string>{Utf8(LocalizedText(
                                                DefaultProgramLanguage(), L"noversioninstalled_text", L"DIALOGS"))});
    EXPECT_EQ(RunWithoutAnyOutput(L"-silent"), 10u);
}

TEST_F(QuietRun, HelpWithSilentOpensNoWindow) {
    const InstallLayout layout = CreateInstallation({});
    const std::vector<std::wstring> everything =
        ExpectedState(layout, {L"uninstall-key", L"install-folder", L"data-folder", L"desktop-shortcut",
                               L"start-menu-shortcut", L"identity-key", L"identity-icon"});
    const RunResult run = RunWithoutConsole(L"-help -silent");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0u);
    const std::vector<std::string> lines = SplitOutputLines(run.Output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Avalabile Parameters:");
    EXPECT_EQ(RunWithoutAnyOutput(L"-help -silent"), 0u);
    EXPECT_EQ(DescribeInstallation(layout), everything);
}

TEST_F(QuietRun, RemovesTheInstallationAndWritesItsLinesToTheCapturedOutput) {
    const InstallLayout layout = CreateInstallation({});
    const RunResult run = RunWithoutConsole(L"/SILENT");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));

    const InstallLayout again = CreateInstallation({});
    EXPECT_EQ(RunWithoutAnyOutput(L"-silent"), 0u);
    EXPECT_EQ(DescribeInstallation(again), ExpectedState(again, {}));
}

}  // namespace
