// test-needs: install
// What a silent uninstall may delete and what it tells its caller, tried the way a hostile or unlucky
// installation record would: folders that are not the application's own, install locations that name no
// folder, a run started from inside the install folder (also when its file cannot move), arguments that
// must survive being passed on, a second uninstall at the same time and a running application.
#include "E2E.h"
#include "KnownFolders.h"

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace TestSupport;
using Platform::SysUtils::DirectoryExists;
using Platform::SysUtils::FileExists;
using Platform::SysUtils::ForceDirectories;
using Platform::SysUtils::IncludeTrailingPathDelimiter;
using TestSupport::KnownFolder;

// Builds a real installation per case, changes one condition around it (the recorded location, an
// open file, a lock, a running process), runs the uninstaller silently from cmd and compares exit
// code, printed lines and remaining parts. The layout returned by CreateInstallation links the
// steps: SetLocation and SetLocationValue rewrite its registry record before the run,
// DescribeInstallation reads its state afterwards. Files and folders planted outside the layout
// are recorded in TrustedRemoval, whose TearDown deletes them. Tests that loop over installations
// call RemoveAllInstallations at the end of each pass, so that the next case does not meet
// leftovers.
const std::vector<const wchar_t*> AllItems = {L"uninstall-key",    L"install-folder",      L"data-folder",
                                              L"desktop-shortcut", L"start-menu-shortcut", L"identity-key",
                                              L"identity-icon"};
// The complete output of a run without notices, the empty first line included. Tests compare the
// whole vector, so one extra or repeated line fails them, also when two instances of the program
// shared the work.
const std::vector<std::string> SuccessLines = {"", "(!) Uninstall type: silent", "(!) Successfully uninstalled!"};
// Limit for deletions that may still be under way when the caller already has the exit code; those
// are waited for, not checked at once.
constexpr DWORD SelfDeleteTimeoutMs = 15000;

// Writes "InstallLocation" of the installation's uninstall key with any type.
void SetLocationValue(const InstallLayout& layout, DWORD type, const void* data, DWORD size) {
    // A search with rfind that may start at position 0 only is a "begins with" test. A key that
    // does not begin with the per-user hive's name is taken as a per-machine one.
    const HKEY hive = layout.UninstallKey.rfind(L"HKEY_CURRENT_USER", 0) == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // The registry call wants the path without the hive: in "HKEY_CURRENT_USER\SOFTWARE\X" the
    // first backslash is at 17, so the text from 18 on, "SOFTWARE\X", remains.
    const std::wstring below = layout.UninstallKey.substr(layout.UninstallKey.find(L'\\') + 1);
    Platform::Handles::UniqueHKey key;
    // The 64-bit view is asked for by name, so the bitness of the test program does not decide
    // which key is opened. A failed ASSERT leaves this helper only; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(::RegOpenKeyExW(hive, below.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, key.put()), ERROR_SUCCESS);
    // The bytes are stored as given, so a string type must bring its terminator and count it in
    // the size.
    ASSERT_EQ(::RegSetValueExW(key.get(), L"InstallLocation", 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
}

// The size is in bytes and includes the terminating null: an empty string is written as 2 bytes, a
// two-character one as 6. An empty location is therefore a value that exists, unlike a missing
// one.
void SetLocation(const InstallLayout& layout, const std::wstring& value) {
    SetLocationValue(layout, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

// For lines whose end the test leaves open, such as a reason in parentheses. A line shorter than
// the length comes back whole, so the comparison fails and shows it.
std::string Prefix(const std::string& line, size_t length) {
    return line.substr(0, std::min(length, line.size()));
}

// Works in real profile and system folders, so it keeps apart what it made from what was there:
// Plant and Folder record a folder only if it was missing, and just the recorded ones are deleted
// with their content.
class TrustedRemoval : public InstallationTest {
protected:
    // Runs after a failed ASSERT too, which is why the clean-up is here and not at the end of the
    // tests. Planted files are deleted singly, because they may lie in a folder that has to stay.
    void TearDown() override {
        for (const std::wstring& file : FPlanted)
            ::DeleteFileW(file.c_str());
        // Newest first: a subfolder made by Plant goes before the folder that Folder made around
        // it.
        for (auto it = FCreatedFolders.rbegin(); it != FCreatedFolders.rend(); ++it)
            RemoveTree(*it);
        InstallationTest::TearDown();
    }
    // A file the test puts somewhere it does not own; removed at the end.
    void Plant(const std::wstring& file) {
        // Asked before anything is created; afterwards a folder of the test could not be told from
        // one that was there before.
        if (!DirectoryExists(Platform::SysUtils::ExtractFileDir(file))) {
            FCreatedFolders.push_back(Platform::SysUtils::ExtractFileDir(file));
            ForceDirectories(FCreatedFolders.back());
        }
        WriteTextFile(file, "keep me\r\n");
        FPlanted.push_back(file);
    }
    // A folder the test creates for a case; removed at the end.
    std::wstring Folder(const std::wstring& path) {
        // An existing folder is returned as it is and not recorded. Returning the path lets the
        // case tables call this in place.
        if (!DirectoryExists(path)) {
            ForceDirectories(path);
            FCreatedFolders.push_back(path);
        }
        return path;
    }
    // Full paths of single files; their folders are not touched on account of this list.
    std::vector<std::wstring> FPlanted;
    // In order of creation, and limited to folders that were missing when asked for: TearDown
    // deletes these with everything in them, so an existing folder must not get in here.
    std::vector<std::wstring> FCreatedFolders;
};

// Folders that hold what is not the application's: even with a PebblenoteDesktop.exe planted in them, none
// is deleted, nothing else of the installation is touched either, and the caller learns why.
TEST_F(TrustedRemoval, FoldersOfTheSystemOtherUsersAndOtherProductsAreNeverDeleted) {
    const std::wstring profile = Platform::SysUtils::GetEnvironmentVariableText(L"USERPROFILE");
    // The parent of the own profile, for example C:\Users for C:\Users\name; another user's folder
    // is made beside it.
    const std::wstring profiles = Platform::SysUtils::ExtractFileDir(profile);
    const std::wstring appData = Platform::SysUtils::GetEnvironmentVariableText(L"APPDATA");
    // All rows are evaluated before the first case runs. Two of them name the same foreign
    // profile: the first creates it, the second finds it, and it stays until TearDown.
    const struct {
        const char* name;
        std::wstring location;
        InstallScope scope;
    } cases[] = {
        {"another user's profile", Folder(profiles + L"\\TavOtherUser"), InstallScope::User},
        {"another user's profile, per machine", Folder(profiles + L"\\TavOtherUser"), InstallScope::Machine},
        {"per-user programs root", KnownFolder(FOLDERID_LocalAppData) + L"\\Programs", InstallScope::User},
        {"vendor folder above the data folder", appData + L"\\Tavrik Software", InstallScope::User},
        {"saved games", KnownFolder(FOLDERID_SavedGames), InstallScope::User},
        {"favorites", KnownFolder(FOLDERID_Favorites), InstallScope::User},
        {"contacts", KnownFolder(FOLDERID_Contacts), InstallScope::User},
        {"links", KnownFolder(FOLDERID_Links), InstallScope::User},
        {"send to", KnownFolder(FOLDERID_SendTo), InstallScope::User},
        {"public music", KnownFolder(FOLDERID_PublicMusic), InstallScope::Machine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty location would exercise the handling of an empty value, which ends in success,
        // instead of the folder the case names.
        ASSERT_FALSE(c.location.empty());
        InstallOptions options;
        options.Scope = c.scope;
        const InstallLayout layout = CreateInstallation(options);
        // The folder has to exist, because a missing one is reported as not found and the
        // uninstall then succeeds; the case is about a refusal.
        Folder(c.location);
        ASSERT_NO_FATAL_FAILURE(SetLocation(layout, c.location));
        // One level down, in a subfolder foreign to the application, so a recursive deletion would
        // show here.
        const std::wstring canary = IncludeTrailingPathDelimiter(c.location) + L"TavE2E.other\\data.txt";
        Plant(canary);
        // With the executable present, the refusal cannot come from its absence; it has to come
        // from which folder this is.
        Plant(IncludeTrailingPathDelimiter(c.location) + L"PebblenoteDesktop.exe");

        const RunResult run = RunUninstallerFromCmd(L"-silent");

        EXPECT_EQ(run.ExitCode, 1u);
        const std::vector<std::string> lines = SplitOutputLines(run.Output);
        // Fatal, because the lines are indexed below.
        ASSERT_EQ(lines.size(), 4u) << run.Output;
        EXPECT_EQ(lines[1], "(!) Uninstall type: silent");
        // Ends with the opening parenthesis, so the path must match to its last character while
        // the reason, which differs between cases, stays open.
        const std::string expected = "<!> Not removed: " + Utf8(c.location) + " (";
        EXPECT_EQ(Prefix(lines[2], expected.size()), expected) << lines[2];
        EXPECT_EQ(lines[3], "<!> Error: an error occured");
        EXPECT_TRUE(FileExists(canary));
        // All seven parts are still there, so the refusal has to come before the first removal and
        // not halfway through.
        EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
        RemoveAllInstallations();
    }
}

TEST_F(TrustedRemoval, AFolderWithoutTheApplicationsFilesIsNotDeleted) {
    const InstallLayout layout = CreateInstallation({});
    const std::wstring other = Folder(PrivateFolder() + L"\\NotPebblenote");
    const std::wstring canary = other + L"\\letter.txt";
    Plant(canary);
    // The folder exists and is an ordinary one, which leaves the missing executable as the ground
    // for refusing it.
    ASSERT_NO_FATAL_FAILURE(SetLocation(layout, other));

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent",
                                        "<!> Not removed: " + Utf8(other) +
                                            " (it does not hold PebblenoteDesktop.exe; if it is Pebblenote's "
                                            "folder, delete it by hand and run the uninstaller again)",
                                        "<!> Error: an error occured"}));
    EXPECT_TRUE(FileExists(canary));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
}

// Nothing of the install folder to delete: not an error, but said, with the value as it was read.
TEST_F(TrustedRemoval, AnInstallLocationThatNamesNoFolderIsReportedAndTheRestIsRemoved) {
    const DWORD number = 42;
    const BYTE bytes[] = {1, 2, 254};
    // REG_MULTI_SZ ends with two nulls: the one written out after the second string and the one
    // the language adds. With sizeof that makes 6+1+6+1+1 = 15 characters, 30 bytes.
    const wchar_t multi[] = L"C:\\one\0C:\\two\0";
    // The member shown is compared as a prefix of the notice, so the binary and multi-string rows
    // fix just the type label and leave the rendering of the data open.
    const struct {
        const char* name;
        std::function<void(const InstallLayout&)> write;  // empty: no value at all
        std::string shown;
    } cases[] = {
        {"no value", nullptr, "(no InstallLocation value)"},
        {"empty", [](const InstallLayout& l) { SetLocation(l, L""); }, "(empty)"},
        {"number", [&](const InstallLayout& l) { SetLocationValue(l, REG_DWORD, &number, sizeof number); },
         "(REG_DWORD) 42"},
        {"binary", [&](const InstallLayout& l) { SetLocationValue(l, REG_BINARY, bytes, sizeof bytes); },
         "(REG_BINARY) "},
        {"multi", [&](const InstallLayout& l) { SetLocationValue(l, REG_MULTI_SZ, multi, sizeof multi); },
         "(REG_MULTI_SZ) "},
        {"relative, no such folder", [](const InstallLayout& l) { SetLocation(l, L"NoSuchFolder\\Pebblenote"); },
         "NoSuchFolder\\Pebblenote"},
        {"absolute, no such folder", [](const InstallLayout& l) { SetLocation(l, L"C:\\NoSuchFolder\\Pebblenote"); },
         "C:\\NoSuchFolder\\Pebblenote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallOptions options;
        // False for the first row only, which needs a record without the value; the other rows
        // overwrite what CreateInstallation wrote.
        options.WriteInstallLocation = c.write != nullptr;
        const InstallLayout layout = CreateInstallation(options);
        if (c.write) {
            ASSERT_NO_FATAL_FAILURE(c.write(layout));
        }
        // None of these values leads the run to the real install folder, so the test removes it
        // beforehand; otherwise it would be left over and the final state could not be empty.
        ASSERT_TRUE(RemoveTree(layout.InstallDir));

        const RunResult run = RunUninstallerFromCmd(L"-silent");

        EXPECT_EQ(run.ExitCode, 0u);
        const std::vector<std::string> lines = SplitOutputLines(run.Output);
        ASSERT_EQ(lines.size(), 4u) << run.Output;
        const std::string notice = "(!) Install folder not found: " + c.shown;
        EXPECT_EQ(Prefix(lines[2], notice.size()), notice);
        EXPECT_EQ(lines[3], "(!) Successfully uninstalled!");
        EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
        RemoveAllInstallations();
    }
}

// The counterpart of the relative row in the table above: here the name does resolve to a folder
// from the current directory, and it holds the executable. A location that depends on where the
// program was started must still not be deleted.
TEST_F(TrustedRemoval, ARelativeNameOfAnExistingFolderIsRefused) {
    const InstallLayout layout = CreateInstallation({});
    wchar_t current[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::wstring relative = L"TavRelativeInstall";
    const std::wstring folder = Folder(IncludeTrailingPathDelimiter(current) + relative);
    Plant(folder + L"\\PebblenoteDesktop.exe");
    ASSERT_NO_FATAL_FAILURE(SetLocation(layout, relative));

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    const std::vector<std::string> lines = SplitOutputLines(run.Output);
    ASSERT_EQ(lines.size(), 4u) << run.Output;
    // The fixed text "<!> Not removed: " has 17 characters, so 30 take in the first 13 of the
    // folder's name as well, printed as recorded and not expanded to a full path.
    EXPECT_EQ(Prefix(lines[2], 30), "<!> Not removed: TavRelativeIn");
    EXPECT_TRUE(FileExists(folder + L"\\PebblenoteDesktop.exe"));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
}

// The uninstaller starts from inside the folder it is to delete and moves its own file out first.
// When the deletion fails, the file has to come back, and the caller must still get the lines and
// the exit code.
TEST_F(TrustedRemoval, ARelocatedRunWithALockedFileReportsToItsCallerAndKeepsItsUninstaller) {
    const InstallLayout layout = CreateInstallation({});
    const std::wstring inside = CopyOfUninstaller(layout.InstallDir, L"unins000.exe");
    const std::wstring locked = IncludeTrailingPathDelimiter(layout.InstallDir) + L"locked.dat";
    WriteTextFile(locked, "in use\r\n");
    // Share mode 0 lets nobody else open the file, not even for deletion, as long as this handle
    // lives, which is until the test ends.
    const Platform::Handles::UniqueFile held(
        ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    const RunResult run = RunFromCmd(inside, L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent", "<!> Not removed: " + Utf8(locked),
                                        "<!> Error: an error occured"}));
    // Shows how far the run got: shortcuts and identity are gone, while the folder that failed,
    // the data and the record remain.
    EXPECT_EQ(DescribeInstallation(layout),
              ExpectedState(layout, {L"uninstall-key", L"install-folder", L"data-folder"}));
    // The record stays, and so does the uninstaller it needs for a second try.
    EXPECT_TRUE(FileExists(inside));
    EXPECT_FALSE(FileExists(RelocatedCopyPath()));
}

// The user's temporary folder inside the install folder: the run does not move its file there (nor into a
// loop of copies); it refuses the folder, which holds the system's temporary files, and touches nothing.
TEST_F(TrustedRemoval, ATemporaryFolderInsideTheInstallFolderIsNotWhereTheRunMovesAndIsNotDeleted) {
    const InstallLayout layout = CreateInstallation({});
    const std::wstring inside = CopyOfUninstaller(layout.InstallDir);
    const std::wstring temp = IncludeTrailingPathDelimiter(layout.InstallDir) + L"tmp";
    ForceDirectories(temp);
    // The started program inherits this process's environment, so the variables are changed for
    // the one run and put back before the first check, where no failed ASSERT can skip that.
    const std::wstring savedTemp = Platform::SysUtils::GetEnvironmentVariableText(L"TEMP");
    const std::wstring savedTmp = Platform::SysUtils::GetEnvironmentVariableText(L"TMP");
    ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
    ::SetEnvironmentVariableW(L"TMP", temp.c_str());
    const RunResult run = RunFromCmd(inside, L"-silent");
    ::SetEnvironmentVariableW(L"TEMP", savedTemp.c_str());
    ::SetEnvironmentVariableW(L"TMP", savedTmp.c_str());

    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(SplitOutputLines(run.Output),
              (std::vector<std::string>{"", "(!) Uninstall type: silent",
                                        "<!> Not removed: " + Utf8(layout.InstallDir) +
                                            " (The folder contains a system or user folder: " + Utf8(temp) + ")",
                                        "<!> Error: an error occured"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
    EXPECT_TRUE(FileExists(inside));
    // Nothing was left beside the install folder either.
    WIN32_FIND_DATAW found{};
    // A moved file could also have been put next to the install folder; the pattern search there
    // must find no match.
    const std::wstring parent = Platform::SysUtils::ExtractFileDir(layout.InstallDir);
    const HANDLE search = ::FindFirstFileW((parent + L"\\~Pebblenote.uninstaller-*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
}

TEST_F(TrustedRemoval, AShortSpellingOfTheInstallLocationIsTheSameFolder) {
    const InstallLayout layout = CreateInstallation({});
    wchar_t shortName[MAX_PATH];
    const DWORD length = ::GetShortPathNameW(layout.InstallDir.c_str(), shortName, MAX_PATH);
    // 0 means the call failed, a length of MAX_PATH or more that the buffer was too small, and an
    // unchanged path that the folder has no short name. In each case there is no second spelling
    // to test.
    if (length == 0 || length >= MAX_PATH || std::wstring(shortName, length) == layout.InstallDir)
        GTEST_SKIP() << "this file system gives no short names";
    ASSERT_NO_FATAL_FAILURE(SetLocation(layout, std::wstring(shortName, length)));
    // Run from inside, the program must also recognise its own folder in the record, although the
    // two paths are spelled differently.
    const std::wstring inside = CopyOfUninstaller(layout.InstallDir);

    const RunResult run = RunFromCmd(inside, L"-silent");

    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(SplitOutputLines(run.Output), SuccessLines);
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {}));
}

// An uninstaller whose own file cannot be moved runs a copy of itself with the same arguments: the
// arguments must arrive unchanged, and the caller still sees the copy's lines and exit code.
TEST_F(TrustedRemoval, ArgumentsSurviveTheHandOverToACopyUnchanged) {
    // Raw command-line text, written as a caller would type it. By the usual Windows rules the
    // first is read as a"b c, the second ends in a single backslash, the third is an empty
    // argument, and the last is read as x\"y.
    const wchar_t* const hostile[] = {
        L"\"a\\\"b c\"",                // a quote inside a quoted argument
        L"\"C:\\dir with space\\\\\"",  // a trailing backslash before the closing quote
        L"\"\"",                        // an empty argument
        L"x\\\\\\\"y",                  // backslashes before an escaped quote
    };
    for (const wchar_t* argument : hostile) {
        SCOPED_TRACE(Utf8(argument));
        const InstallLayout layout = CreateInstallation({});
        const std::wstring inside = CopyOfUninstaller(layout.InstallDir);
        // Declared outside the block so that the result outlives the handle: the file must be free
        // again before the checks wait for its deletion.
        RunResult run;
        {
            // Held without sharing deletion: the running program cannot rename its own file.
            const Platform::Handles::UniqueFile pinned(
                ::CreateFileW(inside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(pinned);
            // The switch stands behind the tested argument on purpose. If the quoting broke on the
            // way to the copy, the switch would be swallowed or split, and the data folder would
            // be gone.
            run = RunFromCmd(inside, L"-silent " + std::wstring(argument) + L" -keep-app-data");
        }
        EXPECT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(SplitOutputLines(run.Output), SuccessLines);
        // "-keep-app-data" came through after the hostile argument.
        EXPECT_TRUE(DirectoryExists(layout.DataDir));
        // The instance that handed over deletes itself, and the folder it kept, once it has ended.
        EXPECT_TRUE(WaitFor([&] { return !DirectoryExists(layout.InstallDir); }, SelfDeleteTimeoutMs));
        // The copy that did the work must vanish as well, and it too may need a moment after the
        // caller has its exit code.
        EXPECT_TRUE(WaitFor([] { return !FileExists(RelocatedCopyPath()); }, SelfDeleteTimeoutMs));
        EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, {L"data-folder"}));
        RemoveAllInstallations();
    }
}

// The test takes the mutex first and holds it throughout the run. The key path in its name has
// slashes, since in a mutex name a backslash may only follow the namespace prefix.
TEST_F(TrustedRemoval, ASecondUninstallAtTheSameTimeTouchesNothing) {
    const InstallLayout layout = CreateInstallation({});
    // The lock a running uninstall of this per-user installation holds.
    const Platform::Handles::UniqueHandle lock(::CreateMutexW(
        nullptr, TRUE,
        L"Local\\TavsUninstaller.HKEY_CURRENT_USER.SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Pebblenote"));
    ASSERT_TRUE(lock);

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(SplitOutputLines(run.Output), (std::vector<std::string>{"", "(!) Uninstall type: silent",
                                                                      "<!> Another uninstall of Pebblenote is running",
                                                                      "<!> Error: an error occured"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
}

TEST_F(TrustedRemoval, ARunningApplicationStopsTheSilentRunBeforeItStarts) {
    const InstallLayout layout = CreateInstallation({});
    // Started from the installation's own executable, so the process belongs to the installation
    // that is to be removed.
    OwnedProcess application(layout.Executable, L"");
    ASSERT_TRUE(application.Started());

    const RunResult run = RunUninstallerFromCmd(L"-silent");

    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_EQ(
        SplitOutputLines(run.Output),
        (std::vector<std::string>{"", "(!) Uninstall type: silent",
                                  "<!> Pebblenote is running (PebblenoteDesktop.exe, process " +
                                      std::to_string(application.Pid()) + "): close it and run the uninstaller again",
                                  "<!> Error: an error occured"}));
    EXPECT_EQ(DescribeInstallation(layout), ExpectedState(layout, AllItems));
    // A running executable cannot be deleted, so the process has to end before TearDown clears the
    // install folder.
    application.Kill();
}

}  // namespace
