// test-needs: install
// The start of the shipped program, watched from outside: before its main block looks up the installation, the
// theme manager has read the system's dark-mode and accent settings, and only then has the language been chosen
// from the embedded archive. Nothing in the program reports this; the evidence is the system's own trace of the
// program's registry and resource calls, which Wine writes when asked (WINEDEBUG) to the standard error of the
// process it starts. Only the theme manager reads those two settings, so their place in the trace is the theme
// manager's start. Without Wine there is no such trace and the test is skipped.
#include "PebblenoteInstallation.h"
#include "UninstallerRun.h"

#include "Platform.SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace TestSupport;

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A path on Wine's drive Z: (the Linux root) as Linux names it; "" for any other path.
std::string LinuxPath(const std::wstring& path) {
    if (path.size() < 3 || (path[0] != L'Z' && path[0] != L'z') || path[1] != L':')
        return "";
    std::string result = Platform::SysUtils::WideToUtf8(path.substr(2));
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

struct TraceLine {
    std::string Thread;  // the thread id the line begins with
    std::string Text;
};

std::vector<TraceLine> ReadTrace(const std::wstring& file) {
    std::vector<TraceLine> lines;
    std::ifstream in(file.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && line.find(":trace:") != std::string::npos)
            lines.push_back({line.substr(0, colon), line});
    }
    return lines;
}

class StartOrder : public ::testing::Test {
protected:
    void SetUp() override { RemoveAllInstallations(); }
};

TEST_F(StartOrder, TheThemeManagerReadsTheSystemAppearanceBeforeTheLanguageAndTheMainBlock) {
    if (!RunningUnderWine())
        GTEST_SKIP() << "the call trace is Wine's";
    const std::wstring state = Platform::SysUtils::GetEnvironmentVariableText(L"TAV_TEST_STATE");
    ASSERT_FALSE(state.empty()) << "TAV_TEST_STATE names the test run's folder";
    std::wstring traceWindows = L"Z:" + state + L"/start-order-trace.txt";
    for (wchar_t& c : traceWindows)
        if (c == L'/')
            c = L'\\';
    DeleteFileW(traceWindows.c_str());

    // Wine sends its trace to the Linux standard error of the process, which only a Linux shell can redirect. Wine's
    // shell starts Linux programs, but hands out no process for them: the script says with a file that it is done,
    // and what the program's exit code was.
    const std::wstring doneWindows = traceWindows + L".done";
    DeleteFileW(doneWindows.c_str());
    const std::string program = LinuxPath(UninstallerPath());
    const std::string traceLinux = LinuxPath(traceWindows);
    ASSERT_FALSE(program.empty());
    ASSERT_FALSE(traceLinux.empty());
    const std::string script =
        "WINEDEBUG=+reg,+resource WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' wine '" + program +
        "' >/dev/null 2>'" + traceLinux + "'; echo $? >'" + traceLinux + ".part' && mv '" + traceLinux + ".part' '" +
        traceLinux + ".done'";
    const std::wstring parameters = L"-c \"" + Platform::SysUtils::Utf8ToWide(script) + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = L"Z:\\bin\\sh";
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info)) << "error " << GetLastError();
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(doneWindows.c_str()) != INVALID_FILE_ATTRIBUTES; }, 120000))
        << "the traced run did not end";
    std::ifstream done(doneWindows.c_str());
    unsigned exitCode = 0;
    done >> exitCode;
    done.close();
    DeleteFileW(doneWindows.c_str());
    EXPECT_EQ(exitCode, 10u) << "nothing is installed";

    const std::vector<TraceLine> lines = ReadTrace(traceWindows);
    DeleteFileW(traceWindows.c_str());
    ASSERT_FALSE(lines.empty()) << "no trace was written";

    // The program's main thread is the one that opens the localization archive.
    const auto first = [&lines](const std::string& needle, const std::string& thread) -> ptrdiff_t {
        for (size_t i = 0; i < lines.size(); ++i)
            if ((thread.empty() || lines[i].Thread == thread) && lines[i].Text.find(needle) != std::string::npos)
                return ptrdiff_t(i);
        return -1;
    };
    const ptrdiff_t archive = first("L\"LOCALIZATIONS\"", "");
    ASSERT_GE(archive, 0) << "the localization archive was never looked up";
    const std::string main = lines[size_t(archive)].Thread;
    // Wine's trace doubles every backslash of a key name.
    const ptrdiff_t darkMode = first("Themes\\\\Personalize", main);
    const ptrdiff_t accent = first("Windows\\\\DWM", main);
    const ptrdiff_t installation = first("CurrentVersion\\\\Uninstall", main);
    ASSERT_GE(darkMode, 0) << "the dark-mode setting was never read";
    ASSERT_GE(accent, 0) << "the accent colour was never read";
    ASSERT_GE(installation, 0) << "the installation was never looked up";
    EXPECT_LT(darkMode, archive);
    EXPECT_LT(accent, archive);
    EXPECT_LT(archive, installation);
}

}  // namespace
