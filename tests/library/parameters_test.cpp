// Command-line options of the program as Tav.SysUtils reads and rebuilds them, and its string helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include "Platform.SysUtils.h"
#include "Tav.SysUtils.h"

using namespace Tav::SysUtils;
using Platform::SysUtils::OverrideParams;

namespace {

const wchar_t* const ProgramPath = L"C:\\Program Files\\Pebblenote\\uninstall.exe";

class Parameters : public ::testing::Test {
protected:
    void TearDown() override { OverrideParams(std::nullopt); }

    static void SetArguments(std::vector<std::wstring> arguments) {
        arguments.insert(arguments.begin(), ProgramPath);
        OverrideParams(std::move(arguments));
    }
};

struct FindCase {
    std::vector<std::wstring> Arguments;
    std::wstring Name;
    int Expected;
};

TEST_F(Parameters, FindParameterMatchesDashOrSlashWithoutCaseAndFirstMatchWins) {
    const FindCase cases[] = {
        {{L"/Silent"}, L"silent", 1},
        {{L"-SILENT"}, L"silent", 1},
        {{L"-a", L"/silent"}, L"silent", 2},
        {{L"-language", L"de", L"-language", L"fr"}, L"language", 1},
        {{L"-auto-delete"}, L"auto-delete", 1},
        {{L"silent"}, L"silent", -1},   // no dash: a value, not an option
        {{L"-silent"}, L"Silent", -1},  // only the argument's side is lower-cased
        {{L"--help"}, L"help", -1},     // one dash is removed, not two
        {{L"--help"}, L"-help", 1},
        {{L"-", L"/"}, L"", -1},          // a lone dash or slash names nothing
        {{L"-silently"}, L"silent", -1},  // whole names only
        {{}, L"help", -1},
    };
    for (const auto& c : cases) {
        SetArguments(c.Arguments);
        const std::wstring label = c.Name + L" in " + GetParametersLine();
        EXPECT_EQ(FindParameter(c.Name), c.Expected) << Platform::SysUtils::WideToUtf8(label);
        EXPECT_EQ(HasParameter(c.Name), c.Expected != -1) << Platform::SysUtils::WideToUtf8(label);
    }
}

TEST_F(Parameters, GetParameterTurnsOnlyALeadingSlashIntoADash) {
    SetArguments({L"/silent", L"a/b", L"", L"//x"});
    EXPECT_EQ(GetParameter(0), ProgramPath);
    EXPECT_EQ(GetParameter(1), L"-silent");
    EXPECT_EQ(GetParameter(2), L"a/b");
    EXPECT_EQ(GetParameter(3), L"");
    EXPECT_EQ(GetParameter(4), L"-/x");
    EXPECT_EQ(GetParameter(5), L"");
    EXPECT_EQ(GetParameter(-1), L"");
}

TEST_F(Parameters, GetParameterValueIsTheArgumentAfterTheFirstMatch) {
    SetArguments({L"-language", L"de", L"/LANGUAGE", L"fr", L"-silent"});
    EXPECT_EQ(GetParameterValue(L"language"), L"de");
    EXPECT_EQ(GetParameterValue(L"silent"), L"");  // last argument
    // A missing option has no value; it must not come back as the program's own path.
    EXPECT_EQ(GetParameterValue(L"help"), L"");
}

TEST_F(Parameters, GetParametersLineQuotesArgumentsWithABlank) {
    const std::pair<std::vector<std::wstring>, std::wstring> cases[] = {
        {{}, L""},
        {{L"-silent"}, L"-silent"},
        {{L"-start", L"C:\\My Folder", L"/silent"}, L"-start \"C:\\My Folder\" -silent"},
        {{L"a \"b"}, L"\"a \\\"b\""},  // an inner quote is escaped
        {{L""}, L"\"\""},              // an empty argument is kept
        {{L"-language", L"de", L"-force"}, L"-language de -force"},
    };
    for (const auto& [arguments, expected] : cases) {
        SetArguments(arguments);
        EXPECT_EQ(GetParametersLine(), expected);
    }
}

TEST_F(Parameters, GetParametersLineSurvivesTheSystemsSplittingForARestart) {
    const std::vector<std::wstring> arguments = {
        L"/start",      L"C:\\My Folder\\",
        L"-x",          L"D:\\a b\\\\",
        L"C:\\plain\\", L"a\\\"b c",
        L"\"",          L"",
        L"tab\there",   L"\\\\server\\share name\\\"",
        L"x\\\\\"",     L"-keep-app-data",
        L"end\"",
    };
    SetArguments(arguments);
    const std::wstring line = L"prog.exe " + GetParametersLine();

    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    std::vector<std::wstring> split(argv + 1, argv + count);
    ::LocalFree(argv);
    std::vector<std::wstring> expected = arguments;
    expected[0] = L"-start";
    EXPECT_EQ(split, expected) << Platform::SysUtils::WideToUtf8(line);
}

// The program reads its own command line with these rules; a program it starts reads the line it wrote with the
// system's: both must split alike, quirks included.
TEST(SplitCommandLine, FollowsTheSystemsQuotingRules) {
    using Platform::SysUtils::SplitCommandLine;
    const std::pair<std::wstring, std::vector<std::wstring>> cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"prog  a\tb \t", {L"prog", L"a", L"b"}},
        {L"prog\targ", {L"prog", L"arg"}},
        {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
        {L"prog a\\\\b a\\", {L"prog", L"a\\\\b", L"a\\"}},
        {L"prog a\\\"b", {L"prog", L"a\"b"}},
        {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},
        {L"prog a\\\\\\\\\"b c\"", {L"prog", L"a\\\\b c"}},
        {L"prog \"C:\\dir\\\\\" next", {L"prog", L"C:\\dir\\", L"next"}},
        {L"prog \"\" \"\"", {L"prog", L"", L""}},
        {L"prog \"a\"\"b\"", {L"prog", L"a\"b"}},
        {L"prog \"a\"\" b\"", {L"prog", L"a\"", L"b"}},
        {L"prog \"\"\"\"", {L"prog", L"\""}},
        {L"prog a\"b c\"d", {L"prog", L"ab cd"}},
        {L"prog \"open", {L"prog", L"open"}},
        {L"\"C:\\Program Files\\app\\\" a", {L"C:\\Program Files\\app\\", L"a"}},
        {L"\"a b\"c d", {L"a b", L"c", L"d"}},
        {L"\"unclosed name", {L"unclosed name"}},
        {L"prog", {L"prog"}},
    };
    for (const auto& [line, expected] : cases) {
        const std::string shown = Platform::SysUtils::WideToUtf8(line);
        EXPECT_EQ(SplitCommandLine(line), expected) << shown;
        int count = 0;
        LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(argv, nullptr) << shown;
        EXPECT_EQ(std::vector<std::wstring>(argv, argv + count), expected) << "the system splits " << shown;
        ::LocalFree(argv);
    }
    EXPECT_TRUE(SplitCommandLine(L"").empty());
}

TEST(SplitString, KeepsEmptyPiecesIncludingATrailingOne) {
    const std::tuple<std::wstring, wchar_t, std::vector<std::wstring>> cases[] = {
        {L"", L'\r', {}},
        {L"a", L'\r', {L"a"}},
        {L"a\rb\r", L'\r', {L"a", L"b", L""}},
        {L"a\r\rb", L'\r', {L"a", L"", L"b"}},
        {L"\r", L'\r', {L"", L""}},
        {L"1.11.0", L'.', {L"1", L"11", L"0"}},
        {L"a,b", L'.', {L"a,b"}},
    };
    for (const auto& [text, delimiter, expected] : cases)
        EXPECT_EQ(SplitString(text, delimiter), expected) << Platform::SysUtils::WideToUtf8(text);
}

TEST(BooleanToString, GivesLowerCaseWords) {
    EXPECT_EQ(BooleanToString(true), L"true");
    EXPECT_EQ(BooleanToString(false), L"false");
}

}  // namespace
