// test-needs: install
// Restarts, relocation and the exit routine, with the system calls replaced: nothing is started or ended.
// The relocation target in the temporary folder is the one the end-to-end runs use, hence the lock.
#include "InstallerShared.h"
#include "MainUnit.h"

#include "Orvex.ThemeManager.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace {

using namespace Platform::SysUtils;

// One recorded ShellRun call. The fields stand in the order of its arguments, because the recorder
// fills them by position; swapping two of the strings would still compile.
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

// Swaps the shared table of system calls for recorders and starts each test from the same state: a
// per-user installation in C:\Apps\Pebblenote, no administrator rights, nothing uninstalled yet.
class SystemCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the changes below, which go through a reference into the shared table
        // itself.
        saved_ = InstallerShared::SystemCalls();
        auto& calls = InstallerShared::SystemCalls();
        // This and other replacements hold a pointer to the fixture, so they may not stay in the
        // table after the test. TearDown puts the saved table back.
        calls.ShellRun = [this](const std::wstring& file, bool show, const std::wstring& params, bool admin,
                                const std::wstring& dir) {
            started_.push_back({file, show, params, admin, dir});
        };
        calls.Sleep = [this](unsigned ms) { slept_ += ms; };
        // Throwing keeps the code behind a Halt from running, as ending the program would.
        calls.Halt = [](int code) { throw Halted{code}; };
        // A refused move leaves no entry, so moved_ lists only the moves that "happened".
        calls.MoveFile = [this](const std::wstring& from, const std::wstring& to) {
            if (!moveWorks_)
                return false;
            moved_.emplace_back(from, to);
            return true;
        };
        calls.RunAndWait = [](const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                              const std::wstring&) { return DWORD(-1); };
        ResetRelocation();
        MainUnit::FillAppInfo(L"C:\\Apps\\Pebblenote", true);
        MainUnit::RunningAsAdmin = false;
        MainUnit::AutoDelete = false;
        MainUnit::UninstallSuccess = false;
        MainUnit::StartPage = 1;
    }
    // Drops a pending exit action before the real system calls return, so that it cannot run later
    // against them. Clearing the override brings back the test program's own command line.
    void TearDown() override {
        ResetRelocation();
        InstallerShared::SystemCalls() = saved_;
        OverrideParams(std::nullopt);
    }

    // Runs the action and returns the exit code it ended with (-1 when it returned).
    template <typename Action>
    int ExitCodeOf(Action action) {
        // Only Halted is caught. Another exception passes through and fails the test.
        try {
            action();
        } catch (const Halted& halted) {
            return halted.ExitCode;
        }
        return -1;
    }

    // Sets the command line the code under test sees. Entry 0 stays the program's path, as
    // ParamStr(0) is what the relocation moves and the restarts launch.
    static void Arguments(std::vector<std::wstring> args) {
        args.insert(args.begin(), ParamStr(0));
        OverrideParams(args);
    }

    // The relocation leaves its traces in globals: the exit action, the path the program now has,
    // and the one it came from. A second relocation in the same test needs them cleared first.
    static void ResetRelocation() {
        InstallerShared::SetExitAction(nullptr);
        InstallerShared::SetSelfExecutable(L"");
        MainUnit::RelocatedFrom.clear();
        MainUnit::HandOverCopy = false;
    }

    InstallerShared::TSystemCalls saved_;
    // Source and target of each move, in order.
    std::vector<std::pair<std::wstring, std::wstring>> moved_;
    bool moveWorks_ = true;
    std::vector<Started> started_;
    // The sum of all waits in milliseconds; no time really passes.
    unsigned slept_ = 0;
};

TEST_F(SystemCallsTest, PerMachineInstallWithoutRightsRestartsElevatedWithTheArguments) {
    MainUnit::FillAppInfo(L"C:\\Program Files\\Pebblenote", false);
    Arguments({L"/silent", L"-keep-app-data", L"C:\\My Folder"});
    // 3 is the exit code of the instance that hands over to an elevated one.
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), 3);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].FileName, ParamStr(0));
    EXPECT_TRUE(started_[0].AsAdmin);
    EXPECT_TRUE(started_[0].ShowWindow);
    // The added switches come first, then the user's own in their order. "/silent" is passed on as
    // "-silent", and an argument with a space gets its quotes back, without which it would arrive
    // as two.
    EXPECT_EQ(started_[0].Parameters, L"-alluser -force -silent -keep-app-data \"C:\\My Folder\"");
    EXPECT_EQ(slept_, 500u);
}

TEST_F(SystemCallsTest, ElevatedOrPerUserRunsDoNotRestart) {
    Arguments({L"-start"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), -1);
    EXPECT_TRUE(started_.empty());
    // SetUp starts with page 1, so the 3 can only come from "-start".
    EXPECT_EQ(MainUnit::StartPage, 3);

    MainUnit::FillAppInfo(L"C:\\Program Files\\Pebblenote", false);
    // The same per-machine installation as in the restart test; the rights alone make the
    // difference.
    MainUnit::RunningAsAdmin = true;
    Arguments({});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ProcessCommandLine(); }), -1);
    EXPECT_TRUE(started_.empty());
}

TEST_F(SystemCallsTest, OptionsSetTheRunState) {
    // Options may begin with a slash or one dash, and case does not matter. Two dashes make no
    // option: "--ad" leaves autoDelete false. "-keep-app-data" works in reverse and clears
    // RemoveProgramData.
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
        // Only AutoClose is reset by hand. The other two must be set anew by each call: the fourth
        // case expects autoDelete false and removeData true, straight after a case that left them
        // the other way round.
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
    // The text passed to the restart leads, followed by "-force" and the arguments of the current
    // run.
    EXPECT_EQ(started_[0].Parameters, L"-language de -force -start");
}

TEST_F(SystemCallsTest, RunningFromTheInstallFolderMovesItsFileOutAndGoesOn) {
    const std::wstring temp = Tav::Windows::ExpandPath(L"%TEMP%\\");
    const std::wstring target = temp + L"uninstaller_temp.exe";
    // The test program stands in for the uninstaller: "installed" in its own folder (written in upper case, with
    // forward slashes, through a "..", in its short form), or in the folder above it, as an uninstaller in a
    // subfolder of the installation is.
    const std::wstring ownFolder = ExtractFileDir(ParamStr(0));
    std::wstring forwardSlashes = ownFolder;
    std::replace(forwardSlashes.begin(), forwardSlashes.end(), L'\\', L'/');
    wchar_t shortName[MAX_PATH];
    const DWORD shortLength = ::GetShortPathNameW(ownFolder.c_str(), shortName, MAX_PATH);
    // Each spelling names a folder that holds the program, yet none equals its path as plain text.
    // The check therefore has to compare resolved paths, not strings.
    std::vector<std::wstring> spellings = {UpperCaseAscii(ownFolder), forwardSlashes, ownFolder + L"\\sub\\..",
                                           ExtractFileDir(ownFolder) + L"\\"};
    // GetShortPathNameW returns 0 when it fails and the needed size when the buffer is too small.
    // In both cases there is no usable name, and the spelling is left out.
    if (shortLength > 0 && shortLength < MAX_PATH)
        spellings.emplace_back(shortName, shortLength);
    for (const std::wstring& installPath : spellings) {
        SCOPED_TRACE(WideToUtf8(installPath));
        // The checks below count from 0, so moves of the round before must be gone.
        moved_.clear();
        MainUnit::FillAppInfo(installPath, true);
        Arguments({L"/silent"});
        EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);  // it goes on running
        ASSERT_EQ(moved_.size(), 1u);
        EXPECT_EQ(moved_[0].first, ParamStr(0));
        EXPECT_EQ(moved_[0].second, target);
        // From here on the program answers to its new path, while RelocatedFrom remembers the old
        // one. The way back needs both.
        EXPECT_EQ(InstallerShared::SelfExecutable(), target);
        EXPECT_EQ(MainUnit::RelocatedFrom, ParamStr(0));

        // A run that did not succeed puts the file back, so the installation keeps its uninstaller.
        InstallerShared::RunExitActions(1);
        ASSERT_EQ(moved_.size(), 2u);
        EXPECT_EQ(moved_[1], std::make_pair(target, ParamStr(0)));
        EXPECT_TRUE(started_.empty());
        // Otherwise the next round would begin with the program already at its temporary path.
        ResetRelocation();
    }

    // A successful run deletes the moved file once it has ended.
    MainUnit::FillAppInfo(ownFolder, true);
    Arguments({L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    // Set before the exit actions run; with it the moved file is deleted instead of put back.
    MainUnit::UninstallSuccess = true;
    InstallerShared::RunExitActions(0);
    ASSERT_EQ(started_.size(), 1u);
    // Looks only for the delete part of the command. The full command line is checked in the exit
    // code test at the end.
    EXPECT_NE(started_[0].Parameters.find(L"&& del \"" + target + L"\""), std::wstring::npos)
        << WideToUtf8(started_[0].Parameters);
}

TEST_F(SystemCallsTest, HaltInTheErrorReportPutsARelocatedFileBack) {
    MainUnit::FillAppInfo(ExtractFileDir(ParamStr(0)), true);
    Arguments({L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    ASSERT_EQ(moved_.size(), 1u);

    // The report's "Halt", confirmed.
    Orvex::ThemeManager::FXThemeManagerDialogs dialogs;
    // The three answers stand in for the user, so no window opens and waits during the test.
    dialogs.ShowReport = [](const Orvex::ThemeManager::FXExceptionReport&) { return 2; };
    dialogs.Confirm = [](const std::wstring&, const std::wstring&, Platform::UITypes::TMsgDlgButtons) {
        return Platform::UITypes::mrYes;
    };
    dialogs.ErrorBox = [](const std::wstring&) {};
    // Ties the framework's halt to the installer's exit, so that the exit actions run before Halt
    // is called.
    InstallerShared::RouteFrameworkHalt(dialogs);
    int haltedWith = -1;
    // The code is also kept in a local variable, because ShowException is called without
    // ExitCodeOf and has to return for the checks below.
    InstallerShared::SystemCalls().Halt = [&haltedWith](int code) {
        haltedWith = code;
        throw Halted{code};
    };
    auto& manager = Orvex::ThemeManager::ThemeManager();
    // The manager is shared by the whole test program, so its setting is put back, and the dialogs
    // after it.
    const bool savedHalt = manager.ExceptionDisplayHalt();
    manager.SetExceptionDisplayHalt(true);
    manager.ShowException(std::runtime_error("failed"));
    manager.SetExceptionDisplayHalt(savedHalt);
    Orvex::ThemeManager::SetThemeManagerDialogs({});

    EXPECT_EQ(haltedWith, Orvex::ThemeManager::HaltExitCode);
    // The first move is the relocation, the second the way back.
    ASSERT_EQ(moved_.size(), 2u) << "the file goes back before the program ends";
    EXPECT_EQ(moved_[1].second, ParamStr(0));
}

TEST_F(SystemCallsTest, ATemporaryFolderInsideTheInstallFolderIsNotWhereItMoves) {
    const std::wstring ownFolder = ExtractFileDir(ParamStr(0));
    // The target is worked out from TEMP, so the test changes the variable for its own process for
    // as long as the relocation runs.
    const std::wstring savedTemp = GetEnvironmentVariableText(L"TEMP");
    ::SetEnvironmentVariableW(L"TEMP", (ownFolder + L"\\tmp").c_str());
    MainUnit::FillAppInfo(ownFolder, true);
    Arguments({L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    ::SetEnvironmentVariableW(L"TEMP", savedTemp.c_str());
    // TEMP is already restored here, since a failed ASSERT leaves the test at once.
    ASSERT_EQ(moved_.size(), 1u);
    // The file goes beside the install folder: from C:\Apps\Pebblenote it would move to C:\Apps.
    // In the temporary folder it would still lie inside the folder that is to be removed.
    EXPECT_EQ(ExtractFileDir(moved_[0].second), ExtractFileDir(ownFolder));
    // rfind with position 0 tests for a prefix. What follows the prefix is left open.
    EXPECT_EQ(ExtractFileName(moved_[0].second).rfind(L"~Pebblenote.uninstaller-", 0), 0u)
        << WideToUtf8(moved_[0].second);
}

TEST_F(SystemCallsTest, AFileThatCannotMoveRunsACopyAndEndsWithItsExitCode) {
    const std::wstring target = Tav::Windows::ExpandPath(L"%TEMP%\\") + L"uninstaller_temp.exe";
    const std::wstring folder = Tav::Windows::ExpandPath(L"%TEMP%\\") + L"TavReadOnlyUninstaller";
    const std::wstring original = folder + L"\\unins000.exe";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Copying is not among the replaced calls, so this test works with real files and needs a real
    // original.
    ASSERT_TRUE(::CopyFileW(ParamStr(0).c_str(), original.c_str(), FALSE));
    // CopyFileW carries attributes over to the copy, so these two would end up on it unless they
    // are cleared.
    ASSERT_TRUE(::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
    moveWorks_ = false;
    struct Ran {
        std::wstring File, Parameters, Variable, Value;
    } ran;
    // Stands in for the run of the copy and notes what it was given. The attributes are checked
    // here because this is the moment the copy would start.
    InstallerShared::SystemCalls().RunAndWait = [&](const std::wstring& file, const std::wstring& params,
                                                    const std::wstring&, const std::wstring& name,
                                                    const std::wstring& value) -> DWORD {
        ran = {file, params, name, value};
        // The copy must be able to delete itself at the end: no read-only or hidden attribute.
        EXPECT_EQ(::GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
        // A code that no other path in these tests yields, so the 7 below can only have been
        // passed through.
        return 7;
    };

    MainUnit::FillAppInfo(folder, true);
    // Not through Arguments, which would put the test program at entry 0. Here the read-only file
    // has to be the running uninstaller.
    OverrideParams(std::vector<std::wstring>{original, L"-silent", L"-keep-app-data"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), 7);
    EXPECT_EQ(ran.File, target);
    // The copy is told to delete itself, ahead of the user's own arguments.
    EXPECT_EQ(ran.Parameters, L"-auto-delete -silent -keep-app-data");
    EXPECT_EQ(ran.Variable, L"TAV_UNINSTALLER_HANDOVER");
    EXPECT_EQ(ran.Value, std::to_wstring(::GetCurrentProcessId()) + L"|" + original);

    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(target.c_str());
    ::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(original.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST_F(SystemCallsTest, NoRelocationForHelpOrBeforeAnElevatedRestartOrFromElsewhere) {
    const std::wstring ownFolder = ExtractFileDir(ParamStr(0));
    MainUnit::FillAppInfo(ownFolder, true);
    // "-help" prevents the move although "-silent" is given too and the program does lie in the
    // install folder.
    Arguments({L"-help", L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    MainUnit::FillAppInfo(ownFolder, false);  // per machine, without rights: the elevated instance moves itself
    Arguments({L"-silent"});
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);

    MainUnit::FillAppInfo(L"C:\\Apps\\Pebblenote", true);
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    // An empty text is the beginning of every path, so an unknown install folder must be ruled out
    // separately.
    MainUnit::FillAppInfo(L"", true);
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    // A folder whose name the program's folder merely begins with is another folder.
    MainUnit::FillAppInfo(ownFolder.substr(0, ownFolder.size() - 1), true);
    // From C:\Build\Tests the shortened name is C:\Build\Test. A plain prefix comparison would
    // take it for a parent folder, so the match must end at a separator.
    EXPECT_EQ(ExitCodeOf([] { MainUnit::RelocateToTemp(); }), -1);
    EXPECT_TRUE(started_.empty());
    // Checked once for all five calls, as nothing is cleared in between.
    EXPECT_TRUE(moved_.empty());
}

TEST_F(SystemCallsTest, ExitCodeTellsSuccessAndAutoDeleteSchedulesTheDelete) {
    // Without a successful uninstall the exit code is 1, and nothing is scheduled.
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ExitUninstaller(); }), 1);
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(MainUnit::Exiting);

    MainUnit::UninstallSuccess = true;
    MainUnit::AutoDelete = true;
    EXPECT_EQ(ExitCodeOf([] { MainUnit::ExitUninstaller(); }), 0);
    ASSERT_EQ(started_.size(), 1u);
    const std::wstring system = Tav::Windows::SystemFolder();
    // Both programs are named with their full path in the system folder, so the search path plays
    // no part.
    EXPECT_EQ(started_[0].FileName, system + L"\\cmd.exe");
    EXPECT_FALSE(started_[0].ShowWindow);
    EXPECT_FALSE(started_[0].AsAdmin);
    // The wait of 3 seconds lets this process end first, as Windows does not delete the file of a
    // running program. The outer pair of quotes is for cmd, which strips the first and last one
    // and so leaves those around the two paths intact.
    EXPECT_EQ(started_[0].Parameters, L"/c \"\"" + system + L"\\timeout.exe\" /t 3 && del \"" + ParamStr(0) + L"\"\"");
}

}  // namespace
