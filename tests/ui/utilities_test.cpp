// The framework's utilities: its own user-folder numbering, the wheel setting and scroll amounts, the system
// version, and file kinds by their leading bytes. (The dark-mode and accent readers are exercised with the theme
// manager, which owns those registry values during its tests.)
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvex.Utilities.h"
#include "Platform.SysUtils.h"

using namespace Orvex::Utilities;

namespace {

const wchar_t UserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The raw string of a value, nullopt when it is missing.
std::optional<std::wstring> ReadString(HKEY root, const wchar_t* key, const wchar_t* name) {
    // The first call passes no buffer and only asks for the size in bytes. RRF_NOEXPAND keeps a
    // template such as %USERPROFILE%\Desktop as it is stored, so that the tests can expand it
    // themselves and compare.
    DWORD size = 0;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, text.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The byte count includes the terminating null, so without this cut a stored "7" would carry a
    // null character at its end and not compare equal to L"7".
    text.resize(wcslen(text.c_str()));
    return text;
}

// --- User folders ----------------------------------------------------------------------------------------------

TEST(UtilitiesUserFolders, TheFrameworkKeepsItsOwnFourteenEntryNumbering) {
    // The position in this list is the framework's folder number, so the order matters. Entry 0
    // has no registry value; its null only holds the place, and the loop starts at 1 so that it is
    // never read.
    const std::vector<const wchar_t*> names = {nullptr,
                                               L"AppData",
                                               L"Local AppData",
                                               L"Personal",
                                               L"My Pictures",
                                               L"Desktop",
                                               L"My Music",
                                               L"My Video",
                                               L"NetHood",
                                               L"Recent",
                                               L"Start Menu",
                                               L"Startup",
                                               L"{374DE290-123F-4565-9164-39C4925E467B}",
                                               L"Programs"};
    // A fatal check, because the loop below takes its bound from this list. Fourteen entries mean
    // the valid numbers are 0 to 13.
    ASSERT_EQ(names.size(), size_t(UserShellFolderCount));
    for (uint8_t index = 1; index < names.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(UserShellFolderValueName(index), names[index]);
        // Only the "User Shell Folders" value counts, expanded like every template.
        const auto raw = ReadString(HKEY_CURRENT_USER, UserShellFolders, names[index]);
        // A value missing from the registry must give an empty text, not a guessed default folder.
        EXPECT_EQ(GetUserShellFolder(index), raw ? ExpandPath(*raw) : L"");
    }
}

TEST(UtilitiesUserFolders, ProfileRoamingDataAndTheEndsOfTheTable) {
    // Folder 0 is the profile itself. It comes from the environment and therefore has no value
    // name.
    EXPECT_EQ(GetUserShellFolder(0), Platform::SysUtils::GetEnvironmentVariableText(L"USERPROFILE"));
    EXPECT_EQ(UserShellFolderValueName(0), L"");
    // Entry 1 is where the blur material finds the wallpaper.
    const std::wstring appData = Platform::SysUtils::GetEnvironmentVariableText(L"APPDATA");
    // With an empty APPDATA the comparison below would also pass for a folder that could not be
    // found.
    ASSERT_FALSE(appData.empty());
    // Ignores case, since the registry template and the environment variable are separate sources
    // that may spell the same path differently.
    EXPECT_EQ(CompareStringOrdinal(GetUserShellFolder(1).c_str(), -1, appData.c_str(), -1, TRUE), CSTR_EQUAL);
    // 14 is the first number past the table and 255 the largest a uint8_t holds. Both ends must
    // give empty texts instead of reading beyond the entries.
    for (uint8_t index : {uint8_t(14), uint8_t(31), uint8_t(255)}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(GetUserShellFolder(index), L"");
        EXPECT_EQ(UserShellFolderValueName(index), L"");
    }
}

TEST(UtilitiesPaths, TemplatesExpandLikeTheGeneralLibrary) {
    const std::wstring appData = Platform::SysUtils::GetEnvironmentVariableText(L"APPDATA");
    EXPECT_EQ(ExpandPath(L"%APPDATA%\\Tavrik Software"), appData + L"\\Tavrik Software");
    // An undefined variable stays in the text, percent signs included, as Windows itself leaves
    // it.
    EXPECT_EQ(ExpandEnvironmentVars(L"%TAV_SURELY_UNDEFINED%\\x"), L"%TAV_SURELY_UNDEFINED%\\x");
    EXPECT_EQ(ReplaceShellFolders(L"Shell:desktop\\a.lnk"), L"Shell:desktop\\a.lnk");
}

// --- Mouse wheel -----------------------------------------------------------------------------------------------

TEST(UtilitiesScrolling, ScrollAmountsFollowTheWheelDirectionAndSetting) {
    struct TCase {
        int Delta, Page, Fixed, Lines, Expected;
    };
    // A line counts 50 pixels, so 3 lines give 150, and a negative delta gives a positive amount.
    // Only the sign of the delta matters: -240 with 1 line is still 50. A line count of -1 scrolls
    // by the page, and a nonzero Fixed wins over both. 100000000 lines would be 5000000000, beyond
    // an int, so the result stops at its limits. Negating a page of INT_MIN would overflow as well
    // and gives INT_MAX.
    const TCase cases[] = {
        {0, 400, 0, 3, 0},
        {0, 400, 20, 3, 0},
        {-120, 400, 0, 3, 150},
        {120, 400, 0, 3, -150},
        {-240, 400, 0, 1, 50},
        {-120, 400, 0, -1, 400},
        {120, 400, 0, -1, -400},
        {-120, 400, 20, 3, 20},
        {120, 400, 20, -1, -20},
        {-1, 400, 0, 0, 0},
        // A line count that the registry's free text allows but no int product holds: as far as an int reaches.
        {-120, 400, 0, 100000000, INT_MAX},
        {120, 400, 0, 100000000, INT_MIN},
        {120, INT_MIN, 0, -1, INT_MAX},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Delta << " " << c.Page << " " << c.Fixed << " " << c.Lines);
        EXPECT_EQ(ScrollAmountForLines(c.Delta, c.Page, c.Fixed, c.Lines), c.Expected);
    }
}

// Writes "WheelScrollLines" for one test and puts the user's value back afterwards.
class UtilitiesWheelSetting : public ::testing::Test {
protected:
    void SetUp() override { Saved = ReadString(HKEY_CURRENT_USER, DesktopKey, WheelScrollLinesValue); }
    // Runs even after a failed assertion. A value that did not exist before is deleted again,
    // because writing a default would leave the user with a setting they never made.
    void TearDown() override {
        if (Saved)
            Write(*Saved);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, WheelScrollLinesValue);
    }
    // The size is in bytes and must include the terminating null: "7" is stored as 4 bytes. A
    // failed assertion here leaves only this helper, not the test that called it.
    void Write(const std::wstring& text) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, WheelScrollLinesValue, REG_SZ, text.c_str(),
                                  DWORD((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // nullopt means that the user had no such value before the test.
    std::optional<std::wstring> Saved;
};

TEST_F(UtilitiesWheelSetting, LinesAreReadAsTextAndDefaultToThree) {
    Write(L"7");
    EXPECT_EQ(GetWheelScrollLines(), 7);
    // 7 lines of 50 pixels. The next write, -1, turns the same wheel step into one page, the 300
    // passed in.
    EXPECT_EQ(GetScrollAmount(-120, 300), 350);
    Write(L"-1");
    EXPECT_EQ(GetScrollAmount(-120, 300), 300);
    // Text that is no number must give the default of 3 lines, just as a missing value does below.
    Write(L"seven");
    EXPECT_EQ(GetWheelScrollLines(), DefaultWheelScrollLines);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, WheelScrollLinesValue);
    EXPECT_EQ(GetWheelScrollLines(), DefaultWheelScrollLines);
    EXPECT_EQ(GetScrollAmount(-120, 300), 150);
}

// --- Version ---------------------------------------------------------------------------------------------------

TEST(UtilitiesVersion, VersionNumberAndBuildTestAgree) {
    const TWindowsVersion version = GetWindowsVersionInfo();
    ASSERT_GE(version.Major, 6u);
    // The minor version becomes the first decimal, so 6.1 is 6 + 1 / 10. The comparison allows for
    // float rounding.
    EXPECT_FLOAT_EQ(GetWindowsVersion(), float(version.Major) + float(version.Minor) / 10.0f);
    if (version.Major == 10 && version.Minor == 0) {
        // The running build itself counts as "or newer"; one above it does not.
        EXPECT_TRUE(IsWindowsBuildOrNewer(version.Build));
        EXPECT_FALSE(IsWindowsBuildOrNewer(version.Build + 1));
    } else {
        // Outside 10.0 the build number has no say: 6.3 fails even for build 0, and a major
        // version above 10 passes.
        EXPECT_EQ(IsWindowsBuildOrNewer(0), version.Major > 10);
    }
}

// --- File kinds ------------------------------------------------------------------------------------------------

class UtilitiesFileKinds : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        // The process id keeps test programs that run at the same time out of each other's folder.
        // GetTempPathW ends its path with a backslash, so the name follows directly.
        Folder = std::wstring(temp) + L"TavTests.UtilitiesFileKinds." + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(Folder.c_str(), nullptr);
    }
    // The files go first, because RemoveDirectoryW only removes an empty folder.
    void TearDown() override {
        for (const auto& file : Files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(Folder.c_str());
    }
    // Names the file after the number of files made so far (f0, f1, ...), so each call needs its
    // push_back for the next name to be new. The handle is opened without sharing and must be
    // closed before the file is examined.
    std::wstring Make(const std::string& bytes) {
        const std::wstring file = Folder + L"\\f" + std::to_wstring(Files.size());
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // Not an ASSERT, which cannot be used in a function that returns a value.
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (!bytes.empty())
            WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(handle);
        Files.push_back(file);
        return file;
    }
    std::wstring Folder;
    std::vector<std::wstring> Files;
};

TEST_F(UtilitiesFileKinds, LeadingBytesNameTheKind) {
    using namespace std::string_literals;
    struct TCase {
        std::string Bytes;
        int Kind;
    };
    // The s suffix keeps embedded nulls: "II*\x00" is four bytes, where a plain C string would end
    // after three. A hex escape takes in every hex digit behind it, so a new case must not put a
    // digit or a letter from A to F straight after one.
    const std::vector<TCase> cases = {
        {"BM\x36\x00\x00\x00"s, FileKindBitmap},
        {"\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, FileKindPNG},
        {"\x89PNG\r\n"s, FileKindUnknown},  // cut short
        {"\xFF\xD8\xFF\xE0\x00\x10JFIF"s, FileKindJPEG},
        {"\x49\x46\x00\x01"s, FileKindJPEG},
        {"GIF89a"s, FileKindGIF},
        {"II*\x00"s, FileKindTIFF},
        {"MM\x00*"s, FileKindTIFF},
        {"ID3\x03"s, FileKindMP3},
        {"\xFF\xFB\x90"s, FileKindMP3},
        {"fLaC"s, FileKindFLAC},
        {"MThd"s, FileKindMIDI},
        {"OggS"s, FileKindOgg},
        {".snd"s, FileKindAU},
        {"#EXTM3U\n"s, FileKindM3U},
        {"MZ\x90\x00"s, FileKindExecutable},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, FileKindCompoundDocument},
        {"PK\x03\x04"s, FileKindZIP},
        {"PK\x05\x06"s, FileKindZIP},
        {"PK\x07\x08"s, FileKindZIP},
        {"PK\x01\x02"s, FileKindUnknown},
        {"plain text"s, FileKindUnknown},
        {""s, FileKindUnknown},
    };
    for (const TCase& c : cases) {
        const std::wstring file = Make(c.Bytes);
        // Make has already added the file, hence the minus one: the trace shows the position in
        // the list above, starting at 0.
        SCOPED_TRACE(testing::Message() << "case " << Files.size() - 1);
        EXPECT_EQ(GetFileTypeBySignature(file), c.Kind);
    }
    // A file that cannot be opened and a folder are both reported as unknown, not as an error.
    EXPECT_EQ(GetFileTypeBySignature(Folder + L"\\missing"), FileKindUnknown);
    EXPECT_EQ(GetFileTypeBySignature(Folder), FileKindUnknown);
}

}  // namespace
