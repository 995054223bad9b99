// test-needs: install
// Restarts, relocation and the exit routine, with the system calls replaced: nothing is started or ended.
// The relocation target in the temporary folder is the one the end-to-end runs use, hence the lock.
#include "InstallerShared.h"
#include "MainUnit.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

namespace {

using namespace Platform::SysUtils;

struct Started {
    std::wstring FileName;
    bool ShowWindow;
    std::wstring Parameters;
    bool AsAdmin;
    std::wstring Directory;
};

// Thrown by the replaced Halt, so that a test sees the exit code where the program would have ended.
struct Halted {
    int ExitCode;
};

class SystemCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = InstallerShared::SystemCalls();
        auto& calls = InstallerShared::SystemCalls();
        calls.ShellRun = [this](const std::wstring& file, bool show, const std::wstring& params, bool admin,
                                const std::wstring& dir) { started_.push_back({file, show, params, admin, dir}); };
        calls.Sleep = [this](unsigned ms) { slept_ += ms; };
        calls.Halt = [](int code) { throw Halted{code}; };
        MainUnit::FillAppInfo(L"C:\\Apps\\Pebblenote", true);
        MainUnit::RunningAsAdmin = false;
        MainUnit::AutoDelete = false;
        MainUnit::UninstallSuccess = false;
        MainUnit::StartPage = 1;
    }
    void TearDown() override {
        InstallerShared::SystemCalls() = saved_;
        OverrideParams(std::nullopt);
    }

    // Runs the action and returns the exit code it ended with (-1 when it returned).
    template <typename Action>
    int ExitCodeOf(Action action) {
        try {
            action();
        } catch (const Halted& halted) {
            return halted.ExitCode;
        }
        return -1;
    }

    static void Arguments(std::vector<std::wstring> args) {
        args.insert(args.begin(), ParamStr(0));
        OverrideParams(args);
    }

    InstallerShared::TSystemCalls saved_;
    std::vector<Started> started_;
    unsigned slept_ = 0;
};

TEST_F(SystemCallsTest, PerMachineInstallWithoutRightsRestartsElevatedWithTheArguments) {
    MainUnit::FillAppInfo(L"C:\\Program Files\\Pebblenote", false);
    Arguments({L"/silent", L"-keep-app-data", L"C:\\My Folder"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), 3);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].FileName, ParamStr(0));
    EXPECT_TRUE(started_[0].AsAdmin);
    EXPECT_TRUE(started_[0].ShowWindow);
    EXPECT_EQ(started_[0].Parameters, L"-alluser -force -silent -keep-app-data \"C:\\My Folder\"");
    EXPECT_EQ(slept_, 500u);
}

TEST_F(SystemCallsTest, ElevatedOrPerUserRunsDoNotRestart) {
    Arguments({L"-start"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), -1);
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(MainUnit::StartPage, 3);

    MainUnit::FillAppInfo(L"C:\\Program Files\\Pebblenote", false);
    MainUnit::RunningAsAdmin = true;
    Arguments({});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), -1);
    EXPECT_TRUE(started_.empty());
}

TEST_F(SystemCallsTest, OptionsSetTheRunState) {
    const struct {
        std::vector<std::wstring> args;
        bool autoDelete, autoClose, removeData;
    } cases[] = {
        {{}, false, false, true},
        {{L"/AD"}, true, false, true},
        {{L"-auto-delete", L"-Keep-App-Data"}, true, false, false},
        {{L"-closeafterfinish"}, false, true, true},
        {{L"/auto-close", L"--ad"}, false, true, true},
    };
    for (const auto& c : cases) {
        MainUnit::AutoClose = false;
        Arguments(c.args);
        MainUnit::ProcessCommandLine();
        EXPECT_EQ(MainUnit::AutoDelete, c.autoDelete);
        EXPECT_EQ(MainUnit::AutoClose, c.autoClose);
        EXPECT_EQ(MainUnit::AppInfo.RemoveProgramData, c.removeData);
    }
}

TEST_F(SystemCallsTest, LanguageRestartIsNotElevatedAndEndsWithFour) {
    Arguments({L"-start"});
    EXPECT_EQ(ExitCodeOf([] { InstallerShared::RestartApplication(L"-language de", false); }), 4);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_FALSE(started_[0].AsAdmin);
    EXPECT_EQ(started_[0].Parameters, L"-language de -force -start");
}

TEST_F(SystemCallsTest, RunningFromTheInstallFolderRelocatesToTemp) {
    const std::wstring target = Tav::Windows::ExpandPath(L"%TEMP%\\") + L"uninstaller_temp.exe";
    // The test program stands in for the uninstaller: "installed" in its own folder (written in upper case, with
    // forward slashes, or through a ".."), or in the folder above it, as an uninstaller in a subfolder of the
    // installation is.
    const std::wstring ownFolder = ExtractFileDir(ParamStr(0));
    std::wstring forwardSlashes = ownFolder;
    std::replace(forwardSlashes.begin(), forwardSlashes.end(), L'\\', L'/');
    for (const std::wstring& installPath : {UpperCaseAscii(ownFolder), forwardSlashes, ownFolder + L"\\sub\\..",
                                            ExtractFileDir(ownFolder) + L"\\"}) {
        SCOPED_TRACE(WideToUtf8(installPath));
        started_.clear();
        ::DeleteFileW(target.c_str());
        MainUnit::FillAppInfo(installPath, true);
        Arguments({L"/silent"});
        EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), 0);
        ASSERT_EQ(started_.size(), 1u);
        EXPECT_EQ(started_[0].FileName, target);
        EXPECT_EQ(started_[0].Parameters, L"-auto-delete -silent");
        EXPECT_FALSE(started_[0].AsAdmin);
        EXPECT_EQ(IncludeTrailingPathDelimiter(started_[0].Directory), Tav::Windows::ExpandPath(L"%TEMP%\\"));
        EXPECT_TRUE(FileExists(target));
    }
    ::DeleteFileW(target.c_str());
}

TEST_F(SystemCallsTest, TheRelocatedCopyOfAReadOnlyUninstallerCanDeleteItself) {
    const std::wstring target = Tav::Windows::ExpandPath(L"%TEMP%\\") + L"uninstaller_temp.exe";
    const std::wstring folder = Tav::Windows::ExpandPath(L"%TEMP%\\") + L"TavReadOnlyUninstaller";
    const std::wstring original = folder + L"\\unins000.exe";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(ParamStr(0).c_str(), original.c_str(), FALSE));
    ASSERT_TRUE(::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());

    MainUnit::FillAppInfo(folder, true);
    OverrideParams(std::vector<std::wstring>{original, L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), 0);
    EXPECT_EQ(::GetFileAttributesW(target.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);

    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
    ::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(original.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(SystemCallsTest, RunningElsewhereDoesNotRelocate) {
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    MainUnit::FillAppInfo(L"", true);
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    // A folder whose name the program's folder merely begins with is another folder.
    const std::wstring ownFolder = ExtractFileDir(ParamStr(0));
    MainUnit::FillAppInfo(ownFolder.substr(0, ownFolder.size() - 1), true);
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    EXPECT_TRUE(started_.empty());
}

TEST_F(SystemCallsTest, ExitCodeTellsSuccessAndAutoDeleteSchedulesTheDelete) {
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ExitUninstaller(); }), 1);
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(MainUnit::Exiting);

    MainUnit::UninstallSuccess = true;
    MainUnit::AutoDelete = true;
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ExitUninstaller(); }), 0);
    ASSERT_EQ(started_.size(), 1u);
    const std::wstring system = Tav::Windows::SystemFolder();
    EXPECT_EQ(started_[0].FileName, system + L"\\cmd.exe");
    EXPECT_FALSE(started_[0].ShowWindow);
    EXPECT_FALSE(started_[0].AsAdmin);
    EXPECT_EQ(started_[0].Parameters,
              L"/c \"\"" + system + L"\\timeout.exe\" /t 3 && del \"" + ParamStr(0) + L"\"\"");
}

}  // namespace
