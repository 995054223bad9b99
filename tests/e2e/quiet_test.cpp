// test-needs: install, window
// A silent run that no console started (a script, a scheduled task): it shows nothing, prints nothing and
// never waits for anyone, also when it ends early. The display is there so that a window, if one were
// opened, would stay open and hold the run until the timeout.
#include "E2E.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

constexpr DWORD RunTimeoutMs = 30000;

RunResult RunWithoutConsole(const std::wstring& arguments) {
    return RunProcess(L"\"" + UninstallerPath() + L"\" " + arguments, RunTimeoutMs);
}

class QuietRun : public InstallationTest {};

TEST_F(QuietRun, NothingInstalledEndsWithTenWithoutAMessageBox) {
    const RunResult run = RunWithoutConsole(L"-silent");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 10u);
    EXPECT_EQ(run.Output, "");
}

TEST_F(QuietRun, RemovesTheInstallationAndPrintsNothing) {
    const InstallLayout layout = CreateInstallation({});
    const RunResult run = RunWithoutConsole(L"/SILENT");
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

}  // namespace
