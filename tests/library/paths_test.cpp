// Path templates: %NAME% placeholders, "shell:" folder names, special folders by number, file-name cleanup.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Platform.SysUtils.h"
#include "Tav.Windows.h"

using namespace Tav::Windows;
using Platform::SysUtils::GetEnvironmentVariableText;

namespace {

const wchar_t UserExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
const wchar_t MachineExplorer[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

// A registry string as stored, without expanding it.
std::wstring RawString(HKEY hive, const std::wstring& key, const std::wstring& name) {
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(hive, key.c_str(), name.c_str(), flags, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return L"";
    std::wstring text(size / sizeof(wchar_t), L'\0');
    RegGetValueW(hive, key.c_str(), name.c_str(), flags, nullptr, text.data(), &size);
    text.resize(wcslen(text.c_str()));
    return text;
}

std::wstring SystemExpand(const std::wstring& text) {
    wchar_t buffer[32768];
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer, DWORD(std::size(buffer)));
    return length == 0 ? L"" : std::wstring(buffer);
}

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"TAVT_A", L"alpha");
        SetEnvironmentVariableW(L"TAVT_B", L"beta");
        SetEnvironmentVariableW(L"TAVT_MID", L"mid");
        SetEnvironmentVariableW(L"TAVT_PCT", L"%TAVT_A%");
        SetEnvironmentVariableW(L"TAVT_UNDEFINED", nullptr);
    }
    void TearDown() override {
        for (const wchar_t* name : {L"TAVT_A", L"TAVT_B", L"TAVT_MID", L"TAVT_PCT"})
            SetEnvironmentVariableW(name, nullptr);
    }
};

TEST_F(EnvironmentTest, ExpandEnvironmentVarsWalksThePlaceholdersOfTheInput) {
    struct Case {
        const wchar_t* Text;
        const wchar_t* Expected;
    };
    const Case cases[] = {
        {L"%TAVT_A%\\x", L"alpha\\x"},
        {L"%tavt_a%\\x", L"alpha\\x"},  // names and the replacement ignore case
        {L"%TAVT_UNDEFINED%\\x", L"%TAVT_UNDEFINED%\\x"},
        {L"%TAVT_A% and %TAVT_B%", L"alpha and beta"},
        {L"%TAVT_A%%TAVT_B%", L"alphabeta"},
        {L"%TAVT_A%-%TAVT_A%", L"alpha-alpha"},  // the second one in a later pass
        // The text between two placeholders is tried as a name too, but only against what is left.
        {L"%TAVT_A%TAVT_MID%TAVT_B%", L"alphaTAVT_MIDbeta"},
        {L"%TAVT_PCT%", L"%TAVT_A%"},  // a value is not expanded again
        // nor is it searched when a later placeholder is replaced
        {L"%TAVT_PCT%%TAVT_A%", L"%TAVT_A%alpha"},
        {L"%TAVT_PCT%-%TAVT_A%-%TAVT_PCT%", L"%TAVT_A%-alpha-%TAVT_A%"},
        {L"%%", L"%%"},
        {L"100%% sure", L"100%% sure"},
        {L"50% done", L"50% done"},
        {L"no placeholders", L"no placeholders"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ExpandEnvironmentVars(c.Text), c.Expected);
    }
}

TEST(Environment, ExpandsTheSystemsOwnVariables) {
    const std::wstring appData = GetEnvironmentVariableText(L"APPDATA");
    ASSERT_FALSE(appData.empty());
    EXPECT_EQ(ExpandPath(L"%APPDATA%\\Tavrik Software\\Pebblenote Desktop"),
              appData + L"\\Tavrik Software\\Pebblenote Desktop");
    const std::wstring temp = ExpandEnvironmentVars(L"%TEMP%\\");
    EXPECT_NE(temp, L"%TEMP%\\");
    EXPECT_EQ(ExpandEnvironmentVars(L"%temp%\\"), temp);
}

TEST(ShellFolders, ReplaceShellFoldersUsesTheExplorerKeys) {
    const std::wstring desktop =
        RawString(HKEY_CURRENT_USER, std::wstring(UserExplorer) + L"Shell Folders", L"Desktop");
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(ReplaceShellFolders(L"shell:desktop\\a.lnk"), desktop + L"\\a.lnk");
    EXPECT_EQ(ReplaceShellFolders(L"shell:DESKTOP\\a.lnk"), desktop + L"\\a.lnk");
    EXPECT_EQ(ReplaceShellFolders(L"shell:desktop|Shell:desktop"), desktop + L"|" + desktop);

    const std::wstring commonDesktop =
        RawString(HKEY_LOCAL_MACHINE, std::wstring(MachineExplorer) + L"Shell Folders", L"Common Desktop");
    ASSERT_FALSE(commonDesktop.empty());
    EXPECT_EQ(ReplaceShellFolders(L"shell:common desktop\\x"), commonDesktop + L"\\x");

    // Only the lower-case prefix opens the lookup.
    for (const wchar_t* text : {L"Shell:desktop\\a.lnk", L"SHELL:desktop", L"shell:nosuchfolder\\x", L"C:\\plain"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReplaceShellFolders(text), text);
    }
}

TEST_F(EnvironmentTest, ExpandPathResolvesShellFoldersThenPlaceholders) {
    const std::wstring desktop = ReplaceShellFolders(L"shell:desktop");
    ASSERT_NE(desktop, L"shell:desktop");
    EXPECT_EQ(ExpandPath(L"shell:desktop\\%TAVT_A%"), desktop + L"\\alpha");
}

TEST(ShellFolders, FoldersByIndex) {
    EXPECT_EQ(GetUserShellFolder(0), GetEnvironmentVariableText(L"USERPROFILE"));
    ASSERT_FALSE(GetUserShellFolder(0).empty());

    // The "User Shell Folders" value comes first, expanded.
    struct Case {
        uint8_t Index;
        HKEY Hive;
        const wchar_t* Keys;
        const wchar_t* Name;
        bool Common;
    };
    const Case cases[] = {
        {8, HKEY_CURRENT_USER, UserExplorer, L"AppData", false},
        {14, HKEY_CURRENT_USER, UserExplorer, L"Desktop", false},
        {24, HKEY_CURRENT_USER, UserExplorer, L"Programs", false},
        {3, HKEY_LOCAL_MACHINE, MachineExplorer, L"Common Desktop", true},
        {5, HKEY_LOCAL_MACHINE, MachineExplorer, L"Common Programs", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::wstring stored = RawString(c.Hive, std::wstring(c.Keys) + L"User Shell Folders", c.Name);
        ASSERT_FALSE(stored.empty());
        const std::wstring folder = c.Common ? GetCommonShellFolder(c.Index) : GetUserShellFolder(c.Index);
        EXPECT_EQ(folder, SystemExpand(stored));
        EXPECT_EQ(folder.find(L'%'), std::wstring::npos);
    }

    EXPECT_EQ(GetUserShellFolder(31), L"");
    EXPECT_EQ(GetUserShellFolder(255), L"");
    EXPECT_EQ(GetCommonShellFolder(13), L"");
    EXPECT_EQ(GetCommonShellFolder(255), L"");
}

TEST(FileNames, ValidateFileNameReplacesTheNineCharacters) {
    std::wstring text = L"a|b<c>d\\e?f\"g:h*i/j k.";
    text += L'\0';
    std::wstring expected = L"a_b_c_d_e_f_g_h_i/j k._";
    EXPECT_EQ(ValidateFileName(text), expected);
    EXPECT_EQ(ValidateFileName(L"Pebblenote Desktop.lnk"), L"Pebblenote Desktop.lnk");
    EXPECT_EQ(ValidateFileName(L""), L"");
}

}  // namespace
