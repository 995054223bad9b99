// test-needs: install
// The silent uninstall of the real program, started from cmd as users do: what it removes in each scope,
// what it prints, and its exit code.
#include "E2E.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

class SilentUninstall : public InstallationTest, public ::testing::WithParamInterface<InstallScope> {};

TEST_P(SilentUninstall, RemovesEveryPartOfTheInstallationAndReportsSuccess) {
    InstallOptions options;
    options.Scope = GetParam();
    const InstallLayout layout = CreateInstallation(options);
    ASSERT_EQ(DescribeInstallation(layout),
              ExpectedState(layout, {L"uninstall-key", L"install-folder", L"data-folder", L"desktop-shortcut",
                                     L"start-menu-shortcut", L"identity-key", L"identity-icon"}));

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 0u);
    // An empty line first; no elevated restart (the test runs with administrator rights, as a per-machine
    // uninstall would after its restart) and so no notice about the install type either.
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

INSTANTIATE_TEST_SUITE_P(Scopes,
                         SilentUninstall,
                         ::testing::Values(InstallScope::User, InstallScope::Machine),
                         [](const auto& info) {
                             return std::string(info.param == InstallScope::User ? "PerUser" : "PerMachine");
                         });

class SilentUninstallOfPartialInstallation : public InstallationTest {};

// What an interrupted installer or a user's own clean-up leaves: the uninstall still completes.
TEST_F(SilentUninstallOfPartialInstallation, MissingPiecesAreNotErrors) {
    InstallOptions options;
    options.CreateData = false;
    options.CreateDesktopShortcut = false;
    options.RegisterIdentity = false;
    const InstallLayout layout = CreateInstallation(options);
    ASSERT_TRUE(RemoveTree(layout.InstallDir));

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent",
                                        "(!) Install folder not found: " + Utf8(layout.InstallDir),
                                        "(!) Successfully uninstalled!"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

}  // namespace
