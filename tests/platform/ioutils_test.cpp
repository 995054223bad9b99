// Folder removal: the tree delete (protected attributes, deep paths, files held open, links through the
// test seam and, where the system can make one, a real junction), the checked file delete and the path gate.
#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "KnownFolders.h"
#include "Platform.Handles.h"
#include "Platform.IOUtils.h"
#include "Platform.SysUtils.h"

using namespace Platform::IOUtils;
using Platform::Handles::UniqueFile;
using Platform::SysUtils::EInOutError;

namespace {

std::wstring TempPath() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return std::wstring(buffer, length);
}

// Test paths are local and may be longer than MAX_PATH.
std::wstring Extended(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(Extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

void MakeFolder(const std::wstring& path, DWORD attributes = 0) {
    ASSERT_TRUE(CreateDirectoryW(Extended(path).c_str(), nullptr)) << GetLastError();
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesW(Extended(path).c_str(), attributes));
    }
}

void MakeFile(const std::wstring& path, DWORD attributes = 0) {
    UniqueFile file(
        CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "content", 7, &written, nullptr));
    file.reset();
    if (attributes) {
        ASSERT_TRUE(SetFileAttributesW(Extended(path).c_str(), attributes));
    }
}

// A junction (mount-point reparse point) from `link` to `target`; false where the system cannot make one
// (Wine 8 cannot). Needs no administrator rights on Windows.
bool CreateJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    const std::wstring substitute = L"\\??\\" + target;
    std::vector<wchar_t> names(substitute.begin(), substitute.end());
    names.push_back(0);
    names.insert(names.end(), target.begin(), target.end());
    names.push_back(0);
    const size_t namesBytes = names.size() * sizeof(wchar_t);
    // Mount-point reparse data: tag, data length, reserved, then the name offsets, lengths and names.
    std::vector<BYTE> buffer(8 + 8 + namesBytes);
    auto put16 = [&](size_t offset, size_t value) { *reinterpret_cast<WORD*>(&buffer[offset]) = WORD(value); };
    *reinterpret_cast<DWORD*>(&buffer[0]) = IO_REPARSE_TAG_MOUNT_POINT;
    put16(4, 8 + namesBytes);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, target.size() * sizeof(wchar_t));
    memcpy(&buffer[16], names.data(), namesBytes);

    UniqueFile handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD returned = 0;
    const bool made = handle && DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                                DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    handle.reset();
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

// A private folder below the temporary folder, named after the test and removed before and after it.
class DeleteTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info->name();
        FRoot = TempPath() + L"tav_ioutils_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::wstring(name.begin(), name.end());
        DeleteDirectoryTree(FRoot);
        MakeFolder(FRoot);
    }
    void TearDown() override { DeleteDirectoryTree(FRoot); }

    std::wstring Path(const std::wstring& relative) const { return FRoot + L"\\" + relative; }

    std::wstring FRoot;
};

}  // namespace

TEST_F(DeleteTreeTest, RemovesNestedTreeWithReadOnlyHiddenSystemEntriesAndPathsBeyondMaxPath) {
    MakeFolder(Path(L"a"));
    MakeFolder(Path(L"a\\b"));
    MakeFolder(Path(L"a\\b\\c"));
    MakeFolder(Path(L"empty"));
    MakeFile(Path(L"top.txt"));
    MakeFile(Path(L"a\\readonly.txt"), FILE_ATTRIBUTE_READONLY);
    MakeFile(Path(L"a\\b\\hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
    MakeFile(Path(L"a\\b\\c\\system.txt"), FILE_ATTRIBUTE_SYSTEM);
    MakeFile(Path(L"a\\b\\c\\all.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFolder(Path(L"a\\readonly-folder"));
    MakeFile(Path(L"a\\readonly-folder\\inside.txt"), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesW(Extended(Path(L"a\\readonly-folder")).c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    std::wstring deep = Path(L"deep");
    MakeFolder(deep);
    while (deep.size() <= MAX_PATH + 40) {
        deep += L"\\" + std::wstring(50, L'd');
        MakeFolder(deep);
    }
    MakeFile(deep + L"\\bottom.txt", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(Exists(deep + L"\\bottom.txt"));

    const TDeleteResult result = DeleteDirectoryTree(FRoot);
    EXPECT_TRUE(result.Removed);
    EXPECT_TRUE(result.Failures.empty()) << (result.Failures.empty()
                                                 ? std::string()
                                                 : Platform::SysUtils::WideToUtf8(result.Failures[0]));
    EXPECT_EQ(result.FirstError, DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(Exists(FRoot));
}

TEST_F(DeleteTreeTest, ReportsAFileHeldOpenWithoutSharingAndRemovesEverythingElse) {
    MakeFolder(Path(L"sub"));
    MakeFolder(Path(L"sub\\deep"));
    MakeFolder(Path(L"sub\\deep\\inner"));
    MakeFolder(Path(L"sub\\sibling"));
    MakeFile(Path(L"top.txt"));
    MakeFile(Path(L"sub\\deep\\locked.txt"));
    MakeFile(Path(L"sub\\deep\\other.txt"), FILE_ATTRIBUTE_READONLY);
    MakeFile(Path(L"sub\\deep\\inner\\x.txt"));
    MakeFile(Path(L"sub\\sibling\\y.txt"));

    UniqueFile held(CreateFileW(Path(L"sub\\deep\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);

    const TDeleteResult result = DeleteDirectoryTree(FRoot);
    EXPECT_FALSE(result.Removed);
    // Only the file itself is reported; the folders that hold it stay without being listed.
    EXPECT_EQ(result.Failures, std::vector<std::wstring>{Path(L"sub\\deep\\locked.txt")});
    EXPECT_EQ(result.FirstError, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(Exists(Path(L"sub\\deep\\locked.txt")));
    EXPECT_FALSE(Exists(Path(L"sub\\deep\\other.txt")));
    EXPECT_FALSE(Exists(Path(L"sub\\deep\\inner")));
    EXPECT_FALSE(Exists(Path(L"sub\\sibling")));
    EXPECT_FALSE(Exists(Path(L"top.txt")));

    held.reset();
    const TDeleteResult again = DeleteDirectoryTree(FRoot);
    EXPECT_TRUE(again.Removed);
    EXPECT_TRUE(again.Failures.empty());
    EXPECT_FALSE(Exists(FRoot));
}

// Wine 8 cannot create junctions and shows a Unix symbolic link as a plain folder, so here the "link" is a
// real folder whose files stand for the link's target, and the seam reports it as a reparse point. Removing
// a link must be one RemoveDirectoryW on the link itself: on this stand-in that fails because the folder is
// not empty, which is a failure entry, and the "target's" files must all survive. Walking into it would
// have deleted them.
TEST_F(DeleteTreeTest, RemovesAFolderLinkItselfAndNeverWhatItLeadsTo) {
    MakeFolder(Path(L"plain"));
    MakeFile(Path(L"plain\\a.txt"));
    MakeFolder(Path(L"link"));
    MakeFile(Path(L"link\\target1.txt"), FILE_ATTRIBUTE_READONLY);
    MakeFolder(Path(L"link\\nested"));
    MakeFile(Path(L"link\\nested\\target2.txt"));
    MakeFolder(Path(L"empty-link"));  // a link whose removal succeeds

    std::vector<std::wstring> asked;
    TDeleteOptions options;
    options.IsReparsePoint = [&](const std::wstring& path, DWORD attributes) {
        asked.push_back(path);
        return SamePath(path, Path(L"link")) || SamePath(path, Path(L"empty-link"));
    };
    const TDeleteResult result = DeleteDirectoryTree(FRoot, options);
    EXPECT_FALSE(result.Removed);
    EXPECT_EQ(result.Failures, std::vector<std::wstring>{Path(L"link")});
    EXPECT_EQ(result.FirstError, DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(Exists(Path(L"link\\target1.txt")));
    EXPECT_TRUE(Exists(Path(L"link\\nested\\target2.txt")));
    EXPECT_FALSE(Exists(Path(L"empty-link")));
    EXPECT_FALSE(Exists(Path(L"plain")));
    for (const auto& path : asked)
        EXPECT_NE(path.rfind(Path(L"link\\"), 0), 0u) << "looked inside the link";

    // The folder to delete may itself be a link: then only the link goes, never the contents.
    TDeleteOptions rootIsLink;
    rootIsLink.IsReparsePoint = [&](const std::wstring& path, DWORD) { return SamePath(path, FRoot); };
    const TDeleteResult rootResult = DeleteDirectoryTree(FRoot, rootIsLink);
    EXPECT_FALSE(rootResult.Removed);
    EXPECT_EQ(rootResult.Failures, std::vector<std::wstring>{FRoot});
    EXPECT_TRUE(Exists(Path(L"link\\target1.txt")));
}

// A folder being walked must not be renamed away and replaced by a link meanwhile: the walk holds each
// folder open without delete sharing. The seam runs in the middle of the walk, so it tries the rename there.
TEST_F(DeleteTreeTest, KeepsTheFoldersItWalksFromBeingRenamedAway) {
    MakeFolder(Path(L"probe"));
    {
        UniqueFile pin(CreateFileW(Path(L"probe").c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(pin);
        if (MoveFileW(Path(L"probe").c_str(), Path(L"probe-moved").c_str()))
            GTEST_SKIP() << "this system does not enforce sharing modes on folders";  // Wine 8
    }
    MakeFolder(Path(L"sub"));
    MakeFolder(Path(L"sub\\inner"));
    MakeFile(Path(L"sub\\inner\\f.txt"));
    bool renamed = false;
    TDeleteOptions options;
    options.IsReparsePoint = [&](const std::wstring& path, DWORD) {
        if (SamePath(path, Path(L"sub\\inner")))
            renamed = MoveFileW(Path(L"sub").c_str(), Path(L"moved").c_str()) != FALSE;
        return false;
    };
    const TDeleteResult result = DeleteDirectoryTree(FRoot, options);
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(result.Removed);
}

TEST_F(DeleteTreeTest, RemovesARealJunctionWithoutTouchingItsTarget) {
    const std::wstring target = FRoot + L"_target";
    DeleteDirectoryTree(target);
    MakeFolder(target);
    MakeFile(target + L"\\keep.txt");
    MakeFolder(Path(L"sub"));
    if (!CreateJunction(Path(L"sub\\junction"), target)) {
        DeleteDirectoryTree(target);
        GTEST_SKIP() << "this system cannot create junctions";
    }
    const TDeleteResult result = DeleteDirectoryTree(FRoot);
    EXPECT_TRUE(result.Removed);
    EXPECT_TRUE(result.Failures.empty());
    EXPECT_TRUE(Exists(target + L"\\keep.txt"));
    DeleteDirectoryTree(target);
}

TEST_F(DeleteTreeTest, MissingAndEmptyNamesCountAsRemovedAndAFileIsNotDeletedAsAFolder) {
    for (const std::wstring& missing : {Path(L"nothing-here"), Path(L"nothing\\deeper"), std::wstring()}) {
        const TDeleteResult result = DeleteDirectoryTree(missing);
        EXPECT_TRUE(result.Removed) << Platform::SysUtils::WideToUtf8(missing);
        EXPECT_TRUE(result.Failures.empty());
        EXPECT_EQ(result.FirstError, DWORD(ERROR_SUCCESS));
    }

    MakeFile(Path(L"file.txt"));
    const TDeleteResult onFile = DeleteDirectoryTree(Path(L"file.txt"));
    EXPECT_FALSE(onFile.Removed);
    EXPECT_EQ(onFile.Failures, std::vector<std::wstring>{Path(L"file.txt")});
    EXPECT_EQ(onFile.FirstError, DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(Exists(Path(L"file.txt")));

    MakeFolder(Path(L"slashed"));
    MakeFile(Path(L"slashed\\f.txt"));
    EXPECT_TRUE(DeleteDirectoryTree(Path(L"slashed") + L"\\").Removed);
    EXPECT_FALSE(Exists(Path(L"slashed")));
}

TEST_F(DeleteTreeTest, DeleteFileCheckedDeletesReadOnlyFilesIgnoresMissingOnesAndRaisesWhenBlocked) {
    MakeFile(Path(L"plain.lnk"));
    MakeFile(Path(L"readonly.lnk"), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFileChecked(Path(L"plain.lnk")));
    EXPECT_TRUE(DeleteFileChecked(Path(L"readonly.lnk")));
    EXPECT_FALSE(Exists(Path(L"plain.lnk")));
    EXPECT_FALSE(Exists(Path(L"readonly.lnk")));
    EXPECT_FALSE(DeleteFileChecked(Path(L"missing.lnk")));
    EXPECT_FALSE(DeleteFileChecked(FRoot));  // a folder is not a file
    EXPECT_TRUE(Exists(FRoot));

    MakeFile(Path(L"held.lnk"));
    UniqueFile held(CreateFileW(Path(L"held.lnk").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    try {
        DeleteFileChecked(Path(L"held.lnk"));
        ADD_FAILURE() << "no error for a file held open";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_NE(e.Message().find(Path(L"held.lnk")), std::wstring::npos);
        EXPECT_NE(e.Message().find(Platform::SysUtils::SysErrorMessage(ERROR_SHARING_VIOLATION)), std::wstring::npos);
    }
    EXPECT_TRUE(Exists(Path(L"held.lnk")));
}

// ---------------------------------------------------------------------------------------------

namespace {

using TestSupport::KnownFolder;

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetWindowsDirectoryW(buffer, MAX_PATH));
}

std::wstring Parent(const std::wstring& path) {
    return path.substr(0, path.rfind(L'\\'));
}

std::wstring Upper(std::wstring text) {
    for (auto& c : text)
        c = wchar_t(std::towupper(c));
    return text;
}

std::wstring Slashed(std::wstring text) {
    for (auto& c : text)
        if (c == L'\\')
            c = L'/';
    return text;
}

struct TGateCase {
    std::wstring Path;
    bool Safe;
    const char* What;
};

void ExpectGate(const std::vector<TGateCase>& cases) {
    for (const auto& c : cases) {
        std::wstring reason = L"unchanged";
        EXPECT_EQ(IsSafeFolderToRemove(c.Path, &reason), c.Safe)
            << c.What << ": " << Platform::SysUtils::WideToUtf8(c.Path);
        EXPECT_EQ(reason.empty(), c.Safe) << c.What << ": " << Platform::SysUtils::WideToUtf8(reason);
        EXPECT_EQ(IsSafeFolderToRemove(c.Path), c.Safe) << c.What;
    }
}

}  // namespace

TEST(IsSafeFolderToRemove, RefusesRootsSystemFoldersTheirAncestorsAndMalformedNamesButAllowsChildren) {
    const std::wstring windows = WindowsFolder();
    ASSERT_GE(windows.size(), 3u);
    const std::wstring drive = windows.substr(0, 2);
    const std::wstring programFiles = KnownFolder(FOLDERID_ProgramFiles);
    const std::wstring roaming = KnownFolder(FOLDERID_RoamingAppData);
    const std::wstring local = KnownFolder(FOLDERID_LocalAppData);
    const std::wstring temp = TempPath();
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(roaming.empty());

    std::vector<TGateCase> cases = {
        {L"", false, "empty"},
        {L"Pebblenote", false, "relative"},
        {L"Tavrik Software\\Pebblenote", false, "relative with folders"},
        {L"\\Pebblenote", false, "rooted without a drive"},
        {drive + L"Pebblenote", false, "relative to a drive's current folder"},
        {drive, false, "drive without separator"},
        {drive + L"\\", false, "drive root"},
        {drive + L"/", false, "drive root with a slash"},
        {drive + L"\\\\", false, "drive root, doubled separator"},
        {L"\\\\?\\" + drive + L"\\", false, "extended drive root"},
        {L"\\\\server", false, "server without share"},
        {L"\\\\server\\share", false, "share root"},
        {L"\\\\server\\share\\", false, "share root with separator"},
        {L"//server/share/", false, "share root with slashes"},
        {L"\\\\?\\UNC\\server\\share", false, "extended share root"},
        {L"\\\\.\\" + drive + L"\\Pebblenote", false, "device path"},
        {programFiles + L"\\Pebblenote\\..", false, "\"..\" back to Program Files"},
        {programFiles + L"\\..\\Pebblenote", false, "\"..\" in the middle"},
        {programFiles + L"\\.\\Pebblenote", false, "\".\" component"},
        {programFiles + L"\\Pebblenote\\. .", false, "dots and spaces"},
        {programFiles + L"\\Pebblenote.", false, "trailing dot names another folder"},
        {windows + L"::$INDEX_ALLOCATION", false, "stream name that opens the Windows folder"},
        {programFiles + L"\\*", false, "wildcard"},
        {windows, false, "Windows folder"},
        {Upper(windows), false, "Windows folder, other case"},
        {windows + L"\\", false, "Windows folder with separator"},
        {Slashed(windows) + L"//", false, "Windows folder with slashes"},
        {L"\\\\?\\" + windows, false, "Windows folder, extended"},
        {windows + L"\\System32", false, "system folder"},
        {windows + L"\\Pebblenote", false, "inside the Windows folder"},
        {programFiles, false, "Program Files"},
        {roaming, false, "roaming application data"},
        {Parent(roaming), false, "contains roaming application data"},
        {temp, false, "temporary folder"},
        {temp.substr(0, temp.size() - 1), false, "temporary folder without separator"},
        {programFiles + L"\\Pebblenote", true, "child of Program Files"},
        {Slashed(programFiles) + L"/Pebblenote/", true, "child of Program Files, slashes"},
        {L"\\\\?\\" + programFiles + L"\\Pebblenote", true, "child of Program Files, extended"},
        {roaming + L"\\Tavrik Software\\Pebblenote Desktop", true, "the data folder"},
        {temp + L"tav_ioutils_gate_child", true, "child of the temporary folder"},
        {L"\\\\server\\share\\Pebblenote", true, "folder on a share"},
    };
    if (!local.empty()) {
        cases.push_back({local, false, "local application data"});
        cases.push_back({local + L"\\Pebblenote", true, "child of local application data"});
    }
    const struct {
        REFKNOWNFOLDERID Id;
        const char* What;
    } roots[] = {
        {FOLDERID_ProgramFilesX86, "Program Files (x86)"},
        {FOLDERID_ProgramFilesCommon, "Common Files"},
        {FOLDERID_ProgramFilesCommonX86, "Common Files (x86)"},
        {FOLDERID_Profile, "user profile"},
        {FOLDERID_UserProfiles, "profiles root"},
        {FOLDERID_ProgramData, "ProgramData"},
        {FOLDERID_Desktop, "desktop"},
        {FOLDERID_PublicDesktop, "common desktop"},
        {FOLDERID_StartMenu, "Start menu"},
        {FOLDERID_CommonStartMenu, "common Start menu"},
        {FOLDERID_Programs, "Start-menu programs"},
        {FOLDERID_System, "system folder"},
    };
    for (const auto& root : roots) {
        const std::wstring path = KnownFolder(root.Id);
        if (path.empty())
            continue;
        cases.push_back({path, false, root.What});
        cases.push_back({Upper(path) + L"\\", false, root.What});
    }
    // A short (8.3) name is another spelling of the same folder, where the system has one.
    wchar_t shortName[MAX_PATH];
    const DWORD shortLength = GetShortPathNameW(programFiles.c_str(), shortName, MAX_PATH);
    if (shortLength && shortLength < MAX_PATH && !SamePath(shortName, programFiles)) {
        cases.push_back({shortName, false, "Program Files by its short name"});
        cases.push_back({std::wstring(shortName) + L"\\Pebblenote", true, "child by the short name"});
    }
    ExpectGate(cases);
}

TEST(IsSafeFolderToRemove, AllowsExistingFoldersBelowTheTemporaryFolder) {
    const std::wstring base = TempPath() + L"tav_ioutils_gate_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring app = base + L"\\Tavrik Software\\Pebblenote";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(app));
    ExpectGate({
        {app, true, "existing application folder"},
        {base, true, "existing folder of the test"},
    });
    DeleteDirectoryTree(base);
}

// Through a junction, a harmless-looking name can lead into the Windows folder or to a drive root.
TEST(IsSafeFolderToRemove, SeesThroughLinksFurtherUpThePath) {
    const std::wstring base = TempPath() + L"tav_ioutils_links_" + std::to_wstring(GetCurrentProcessId());
    // These links lead to the system drive: remove them one by one as links, never with a tree delete.
    const auto removeLinks = [&] {
        RemoveDirectoryW((base + L"\\to-windows").c_str());
        RemoveDirectoryW((base + L"\\to-drive").c_str());
        RemoveDirectoryW(base.c_str());
    };
    removeLinks();
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    const std::wstring windows = WindowsFolder();
    const bool made =
        CreateJunction(base + L"\\to-windows", windows) && CreateJunction(base + L"\\to-drive", windows.substr(0, 3));
    if (!made) {
        removeLinks();
        GTEST_SKIP() << "this system cannot create junctions";
    }
    const std::wstring profiles = KnownFolder(FOLDERID_UserProfiles);
    std::vector<TGateCase> cases = {
        {base + L"\\to-windows\\System32", false, "system folder through a junction"},
        {base + L"\\to-windows\\Pebblenote", false, "inside Windows through a junction"},
        {base + L"\\to-windows", true, "the junction itself: only the link would go"},
    };
    if (profiles.size() > 3)
        cases.push_back({base + L"\\to-drive\\" + profiles.substr(3), false, "profiles root through a junction"});
    ExpectGate(cases);
    removeLinks();
}

// A second drive letter for the system drive spells every protected folder differently; the folders'
// identities still match.
TEST(IsSafeFolderToRemove, SeesTheSameFoldersThroughAnotherDriveLetter) {
    const std::wstring windows = WindowsFolder();
    const std::wstring systemRoot = windows.substr(0, 3);
    const DWORD used = GetLogicalDrives();
    wchar_t letter = 0;
    for (wchar_t c = L'Y'; c >= L'M' && !letter; --c)
        if (!(used & (1u << (c - L'A'))))
            letter = c;
    if (!letter)
        GTEST_SKIP() << "no free drive letter";
    const std::wstring alias{letter, L':'};
    if (!DefineDosDeviceW(0, alias.c_str(), systemRoot.c_str()))
        GTEST_SKIP() << "this system cannot define a drive letter";
    struct TAliasRemover {
        const std::wstring& Alias;
        const std::wstring& Target;
        ~TAliasRemover() {
            DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, Alias.c_str(), Target.c_str());
        }
    } remover{alias, systemRoot};
    if (!Exists(alias + windows.substr(2)))
        GTEST_SKIP() << "the new drive letter does not reach the system drive";  // Wine 8
    const std::wstring profiles = KnownFolder(FOLDERID_UserProfiles);
    const std::wstring programFiles = KnownFolder(FOLDERID_ProgramFiles);
    std::vector<TGateCase> cases = {
        {alias + windows.substr(2), false, "Windows folder by another drive letter"},
        {alias + windows.substr(2) + L"\\Pebblenote", false, "inside Windows by another drive letter"},
    };
    if (SamePath(profiles.substr(0, 3), systemRoot))
        cases.push_back({alias + profiles.substr(2), false, "profiles root by another drive letter"});
    if (SamePath(programFiles.substr(0, 3), systemRoot)) {
        cases.push_back({alias + programFiles.substr(2), false, "Program Files by another drive letter"});
        cases.push_back({alias + programFiles.substr(2) + L"\\Pebblenote", true, "its child"});
    }
    ExpectGate(cases);
}

namespace {

// The gate's list comes from the system, not from a list of our own: it names the folders this prefix's
// system knows, and the test prints them so that a reader sees what was found.
TEST(FolderGate, ProtectsWhatTheSystemKnowsEveryProfileAndWhatTheRunAdds) {
    Platform::IOUtils::TFolderGate gate;
    const std::vector<std::wstring> paths = gate.ProtectedPaths();
    for (const auto& path : paths)
        std::printf("protected: %s\n", Platform::SysUtils::WideToUtf8(path).c_str());
    const auto has = [&](const std::wstring& folder) {
        for (const auto& path : paths)
            if (CompareStringOrdinal(path.c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL)
                return true;
        return false;
    };
    const std::wstring profile = KnownFolder(FOLDERID_Profile);
    const std::wstring profiles = Platform::SysUtils::ExtractFileDir(profile);
    for (REFKNOWNFOLDERID id : {FOLDERID_Profile, FOLDERID_SavedGames, FOLDERID_Favorites, FOLDERID_Links,
                                FOLDERID_SendTo, FOLDERID_Contacts, FOLDERID_PublicMusic, FOLDERID_RoamingAppData})
        EXPECT_TRUE(has(KnownFolder(id))) << Platform::SysUtils::WideToUtf8(KnownFolder(id));
    EXPECT_TRUE(has(KnownFolder(FOLDERID_LocalAppData) + L"\\Programs"));
    EXPECT_TRUE(has(profiles));
    EXPECT_GT(paths.size(), 40u);  // far more than a hand-written list would hold

    // Every folder below the profiles root is somebody's profile.
    const std::wstring other = profiles + L"\\TavGateOtherUser" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    std::wstring reason;
    EXPECT_FALSE(Platform::IOUtils::TFolderGate().IsSafe(other, &reason));
    EXPECT_NE(reason.find(L"system or user folder"), std::wstring::npos);
    EXPECT_TRUE(Platform::IOUtils::TFolderGate().IsSafe(other + L"\\Apps\\Pebblenote"));
    RemoveDirectoryW(other.c_str());

    // What the run adds: the folder itself and everything that contains it.
    const std::wstring vendor = TempPath() + L"tav_gate_vendor_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(vendor + L"\\Product"));
    gate.Protect(vendor + L"\\Product");
    EXPECT_FALSE(gate.IsSafe(vendor));
    EXPECT_FALSE(gate.IsSafe(vendor + L"\\Product\\"));
    EXPECT_TRUE(gate.IsSafe(vendor + L"\\Product\\Sub"));
    DeleteDirectoryTree(vendor);
}

}  // namespace
