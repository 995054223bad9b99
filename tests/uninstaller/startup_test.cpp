// The installation lookup and the installation record built from it.
#include "InstallerShared.h"
#include "MainUnit.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using InstallerShared::GetPreviousInstall;
using InstallerShared::TInstallSupport;

// A product name of our own, so that these tests never meet a real (or fixture) installation.
const std::wstring Product = L"TavTests.StartupLookup";

void RemoveKeys() {
    const std::wstring key = InstallerShared::UninstallKeyPath(Product);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

void WriteKey(HKEY hive, const wchar_t* location, const wchar_t* version) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, InstallerShared::UninstallKeyPath(Product).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const wchar_t* name, const wchar_t* value) {
        if (value)
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
    };
    set(L"InstallLocation", location);
    set(L"DisplayVersion", version);
    RegCloseKey(key);
}

class PreviousInstallTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveKeys(); }
    void TearDown() override { RemoveKeys(); }
};

TEST_F(PreviousInstallTest, PerUserKeyWinsOverPerMachineKey) {
    WriteKey(HKEY_LOCAL_MACHINE, L"C:\\Machine\\Pebblenote", L"2.0.0");
    WriteKey(HKEY_CURRENT_USER, L"C:\\User\\Pebblenote", L"1.11.0");
    const auto install = GetPreviousInstall(Product, TInstallSupport::Both);
    EXPECT_TRUE(install.Exists);
    EXPECT_TRUE(install.UserInstall());
    EXPECT_EQ(install.Kind, TInstallSupport::ThisUser);
    EXPECT_EQ(install.InstallPath, L"C:\\User\\Pebblenote");
    EXPECT_EQ(install.Version.Major, 1u);
    EXPECT_EQ(install.Version.Minor, 11u);
}

TEST_F(PreviousInstallTest, PerMachineKeyAloneIsAllUser) {
    WriteKey(HKEY_LOCAL_MACHINE, L"C:\\Machine\\Pebblenote", L"2,5");
    const auto install = GetPreviousInstall(Product, TInstallSupport::Both);
    EXPECT_TRUE(install.Exists);
    EXPECT_FALSE(install.UserInstall());
    EXPECT_EQ(install.Kind, TInstallSupport::AllUser);
    EXPECT_EQ(install.InstallPath, L"C:\\Machine\\Pebblenote");
    EXPECT_EQ(install.Version.Major, 2u);
    EXPECT_EQ(install.Version.Minor, 5u);
}

TEST_F(PreviousInstallTest, NothingInstalledIsAllUserAndEmpty) {
    const auto install = GetPreviousInstall(Product, TInstallSupport::Both);
    EXPECT_FALSE(install.Exists);
    EXPECT_EQ(install.Kind, TInstallSupport::AllUser);
    EXPECT_TRUE(install.InstallPath.empty());
    EXPECT_TRUE(install.Version.IsEmpty());
}

TEST_F(PreviousInstallTest, ScopeRestrictsTheLookup) {
    WriteKey(HKEY_CURRENT_USER, L"C:\\User", L"1");
    WriteKey(HKEY_LOCAL_MACHINE, L"C:\\Machine", L"2");
    EXPECT_EQ(GetPreviousInstall(Product, TInstallSupport::AllUser).InstallPath, L"C:\\Machine");
    RemoveKeys();
    WriteKey(HKEY_LOCAL_MACHINE, L"C:\\Machine", L"2");
    const auto userOnly = GetPreviousInstall(Product, TInstallSupport::ThisUser);
    EXPECT_FALSE(userOnly.Exists);
    EXPECT_EQ(userOnly.Kind, TInstallSupport::ThisUser);
}

TEST_F(PreviousInstallTest, MalformedVersionAndMissingValuesDoNotRaise) {
    WriteKey(HKEY_CURRENT_USER, nullptr, L"7.beta.3");
    const auto install = GetPreviousInstall(Product, TInstallSupport::Both);
    EXPECT_TRUE(install.Exists);
    EXPECT_TRUE(install.InstallPath.empty());
    EXPECT_EQ(install.Version.Major, 7u);
    EXPECT_EQ(install.Version.Minor, 0u);
    EXPECT_EQ(install.Version.Maintenance, 3u);
}

TEST(UninstallKey, NamesKeyAndHiveOfTheScope) {
    std::wstring key, hive;
    InstallerShared::GetUninstallKey(key, hive, L"Pebblenote", true);
    EXPECT_EQ(key, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pebblenote");
    EXPECT_EQ(hive, L"HKEY_CURRENT_USER");
    InstallerShared::GetUninstallKey(key, hive, L"Pebblenote", false);
    EXPECT_EQ(hive, L"HKEY_LOCAL_MACHINE");
}

TEST(AppInfoRecord, ExecutableLocationJoinsFolderAndName) {
    const struct {
        const wchar_t* installPath;
        const wchar_t* exeLocation;
    } cases[] = {
        {L"C:\\Apps\\Pebblenote", L"C:\\Apps\\Pebblenote\\PebblenoteDesktop.exe"},
        {L"C:\\Apps\\Pebblenote\\", L"C:\\Apps\\Pebblenote\\PebblenoteDesktop.exe"},
        {L"", L"PebblenoteDesktop.exe"},
    };
    for (const auto& c : cases) {
        MainUnit::FillAppInfo(c.installPath, true);
        EXPECT_EQ(MainUnit::AppInfo.ExeLocation, c.exeLocation) << c.installPath;
    }
}

TEST(AppInfoRecord, CarriesTheConfigurationAndTheScope) {
    MainUnit::FillAppInfo(L"C:\\Apps\\Pebblenote", false);
    const auto& info = MainUnit::AppInfo;
    EXPECT_EQ(info.AppName, L"Pebblenote");
    EXPECT_EQ(info.ExeOfPath, L"PebblenoteDesktop.exe");
    EXPECT_TRUE(info.CanBeRun);
    EXPECT_TRUE(info.HasAppModelID());
    EXPECT_TRUE(info.AppModelUninstallUnregister);
    EXPECT_TRUE(info.RemoveProgramData);
    EXPECT_FALSE(info.UserInstall);
    EXPECT_EQ(info.RegistryHIVE, L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(info.RegistryRecord, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pebblenote");
    // The data folder template is expanded: no placeholder is left, and it ends in the product's folder.
    EXPECT_EQ(info.AppDataPath.find(L'%'), std::wstring::npos);
    EXPECT_NE(info.AppDataPath.find(L"\\Tavrik Software\\Pebblenote Desktop"), std::wstring::npos);
}

}  // namespace
