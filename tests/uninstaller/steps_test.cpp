// test-needs: install
// Uninstall step 1 against a real per-user installation, with the installation record varied the way
// another configuration of the same program would: which shortcuts it deletes and whether it unregisters.
#include "E2E.h"
#include "MainUnit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace TestSupport;

class UninstallStepOne : public InstallationTest {
protected:
    void TearDown() override {
        MainUnit::AppInfo = MainUnit::TAppInfo{};
        InstallationTest::TearDown();
    }
};

TEST_F(UninstallStepOne, DeletesTheShortcutsAndIdentityTheRecordNames) {
    const std::vector<const wchar_t*> kept = {L"uninstall-key", L"install-folder", L"data-folder"};
    const struct {
        const char* name;
        std::function<void(MainUnit::TAppInfo&)> configure;
        int32_t step;
        std::vector<const wchar_t*> alsoKept;
    } cases[] = {
        // This build: the desktop shortcut, then the identity with its own Start-menu shortcut.
        {"identity", [](MainUnit::TAppInfo&) {}, 1, {}},
        // No identity: both shortcuts go, and nothing is unregistered.
        {"no identity",
         [](MainUnit::TAppInfo& info) { info.AppModelID.clear(); },
         1,
         {L"identity-key", L"identity-icon"}},
        // An identity that is not to be unregistered keeps its Start-menu shortcut too.
        {"identity kept",
         [](MainUnit::TAppInfo& info) { info.AppModelUninstallUnregister = false; },
         1,
         {L"start-menu-shortcut", L"identity-key", L"identity-icon"}},
        // No such step.
        {"step 4",
         [](MainUnit::TAppInfo&) {},
         4,
         {L"desktop-shortcut", L"start-menu-shortcut", L"identity-key", L"identity-icon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallLayout layout = CreateInstallation({});
        MainUnit::FillAppInfo(layout.InstallDir, true);
        c.configure(MainUnit::AppInfo);
        MainUnit::UninstallError = false;
        MainUnit::UninstallSuccess = false;

        EXPECT_NO_THROW(MainUnit::DoUninstallStep(c.step));

        std::vector<const wchar_t*> present = kept;
        present.insert(present.end(), c.alsoKept.begin(), c.alsoKept.end());
        EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, present));
        EXPECT_FALSE(MainUnit::UninstallError);
        EXPECT_FALSE(MainUnit::UninstallSuccess);
        RemoveAllInstallations();
    }
}

}  // namespace
