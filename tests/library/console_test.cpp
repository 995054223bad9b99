// sysconsole: recognising the starting shell and writing lines to its console. The behaviour depends on
// the parent process, so the tests run this executable again as a child, once through cmd.exe and once
// directly, and read what the child wrote to its standard output.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "Platform.SysUtils.h"
#include "ProcessRunner.h"
#include "Tav.Console.h"

using Tav::Console::sysconsole;
using namespace TestSupport;

namespace {

const wchar_t* const ChildVariable = L"TAV_CONSOLE_TEST_CHILD";
const wchar_t* const ChildFilter = L" --gtest_filter=ConsoleChildProcess.*";
const std::wstring Umlauts = L"zweite Zeile \u00e4\u00f6\u20ac";

// Written straight to the standard output, whatever sysconsole decides.
void RawLine(const std::string& line) {
    const std::string text = line + "\r\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

// The child's side; it does nothing unless a parent test started it.
TEST(ConsoleChildProcess, DoesWhatTheParentAsks) {
    const std::wstring mode = Platform::SysUtils::GetEnvironmentVariableText(ChildVariable);
    if (mode.empty())
        GTEST_SKIP() << "runs only as a child of the console tests";
    if (mode == L"quick") {
        sysconsole::QuickOutput(L"first line");
        sysconsole::QuickOutput(Umlauts);
        RawLine("connect-again=" + Flag(sysconsole::Connect(false)));
    } else if (mode == L"force") {
        RawLine("connect=" + Flag(sysconsole::Connect(true)));
        sysconsole::QuickOutput(L"forced line");
        RawLine("connect-again=" + Flag(sysconsole::Connect(true)));
    } else if (mode == L"report") {
        RawLine("parent=" + Platform::SysUtils::WideToUtf8(sysconsole::GetParentProcessName()));
        RawLine("called=" + Flag(sysconsole::ConsoleCalled()));
        RawLine("redirected=" + Flag(sysconsole::OutputRedirected()));
    }
    RawLine("child-done");
}

class Console : public ::testing::Test {
protected:
    void TearDown() override { ::SetEnvironmentVariableW(ChildVariable, nullptr); }

    // Runs the child in `mode`, through cmd.exe or directly, and returns its output lines.
    static std::vector<std::string> RunChild(const std::wstring& mode, bool throughCmd) {
        ::SetEnvironmentVariableW(ChildVariable, mode.c_str());
        std::wstring line = QuotedSelfPath() + ChildFilter;
        if (throughCmd)
            line = L"\"" + SystemFolderFile(L"cmd.exe") + L"\" /c " + line;
        const RunResult result = RunProcess(line);
        EXPECT_FALSE(result.TimedOut);
        EXPECT_EQ(result.ExitCode, 0u) << result.Output;
        auto lines = SplitOutputLines(result.Output);
        EXPECT_TRUE(Has(lines, "child-done")) << result.Output;
        return lines;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static std::string Value(const std::vector<std::string>& lines, const std::string& key) {
        for (const auto& line : lines)
            if (line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        return "<missing>";
    }
};

TEST_F(Console, FromCmdQuickOutputWritesEachLineOnceConnected) {
    const auto lines = RunChild(L"quick", true);
    EXPECT_TRUE(Has(lines, "first line"));
    EXPECT_TRUE(Has(lines, Platform::SysUtils::WideToUtf8(Umlauts)));  // UTF-8 into a pipe
    EXPECT_EQ(Value(lines, "connect-again"), "0");                     // the first line connected
}

// A deployment tool or script that captures the output (a pipe here) gets the lines, without a console.
TEST_F(Console, StartedByAnotherProgramIntoAPipeQuickOutputWritesThere) {
    const auto lines = RunChild(L"quick", false);
    EXPECT_TRUE(Has(lines, "first line"));
    EXPECT_TRUE(Has(lines, Platform::SysUtils::WideToUtf8(Umlauts)));
    EXPECT_EQ(Value(lines, "connect-again"), "0");  // nothing to connect to
}

TEST_F(Console, ForcedConnectWorksWithoutAShellAndOnlyOnce) {
    const auto lines = RunChild(L"force", false);
    EXPECT_EQ(Value(lines, "connect"), "1");
    EXPECT_TRUE(Has(lines, "forced line"));
    EXPECT_EQ(Value(lines, "connect-again"), "0");
}

TEST_F(Console, ParentProcessIsTheProgramThatStartedThisOne) {
    using Platform::SysUtils::SameTextAscii;
    auto lines = RunChild(L"report", false);
    std::wstring parent = Platform::SysUtils::Utf8ToWide(Value(lines, "parent"));
    EXPECT_TRUE(SameTextAscii(parent, Platform::SysUtils::GetModuleName())) << Value(lines, "parent");
    EXPECT_EQ(Value(lines, "called"), "0");
    EXPECT_EQ(Value(lines, "redirected"), "1");

    lines = RunChild(L"report", true);
    parent = Platform::SysUtils::Utf8ToWide(Value(lines, "parent"));
    EXPECT_TRUE(SameTextAscii(parent, SystemFolderFile(L"cmd.exe"))) << Value(lines, "parent");
    EXPECT_EQ(Value(lines, "called"), "1");
}

TEST(ConsoleShellName, OnlyCmdAndPowerShellInAnyCaseCount) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"C:\\Windows\\System32\\cmd.exe", true},
        {L"C:\\WINDOWS\\SYSTEM32\\CMD.EXE", true},
        {L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\PowerShell.exe", true},
        {L"cmd.exe", true},
        {L"C:\\Program Files\\PowerShell\\7\\pwsh.exe", false},
        {L"C:\\Windows\\System32\\conhost.exe", false},
        {L"C:\\msys64\\usr\\bin\\bash.exe", false},
        {L"C:\\Windows\\explorer.exe", false},
        {L"C:\\cmd.exe\\other.exe", false},
        {L"C:\\tools\\cmd.exe.bak", false},
        {L"C:\\tools\\mycmd.exe", false},
        {L"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Tav::Console::IsConsoleShellName(name), expected) << Platform::SysUtils::WideToUtf8(name);
}

}  // namespace
