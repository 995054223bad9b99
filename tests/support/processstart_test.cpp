// The shared process start: only Wine's spurious ERROR_INTERNAL_ERROR is tried again, a bounded number of times
// with growing pauses; every other failure is reported at once with its error code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "ProcessStart.h"

namespace {

using TestSupport::StartProcess;
using TestSupport::StartWithRetry;

struct RetryCase {
    const char* Name;
    std::vector<DWORD> Failures;  // the errors of the first attempts, in order; then an attempt succeeds
    bool Started;
    int Attempts;
    DWORD Error;
    std::vector<DWORD> Pauses;
};

TEST(ProcessStart, OnlyTheInternalErrorIsTriedAgainAndOnlyAFewTimes) {
    const DWORD internal = ERROR_INTERNAL_ERROR;
    const std::vector<DWORD> always(10, internal);
    const RetryCase cases[] = {
        {"at once", {}, true, 1, ERROR_SUCCESS, {}},
        {"after two internal errors", {internal, internal}, true, 3, ERROR_SUCCESS, {50, 100}},
        {"never", always, false, TestSupport::StartAttempts, internal, {50, 100, 200}},
        {"missing program", {ERROR_FILE_NOT_FOUND}, false, 1, ERROR_FILE_NOT_FOUND, {}},
        {"internal, then denied", {internal, ERROR_ACCESS_DENIED}, false, 2, ERROR_ACCESS_DENIED, {50}},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.Name);
        size_t calls = 0;
        std::vector<DWORD> pauses;
        const auto started = StartWithRetry(
            [&](PROCESS_INFORMATION& info) {
                if (calls < c.Failures.size()) {
                    SetLastError(c.Failures[calls++]);
                    return FALSE;
                }
                ++calls;
                // A handle of this process stands for the started one; the result owns and closes it.
                info.hProcess = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
                info.dwProcessId = GetCurrentProcessId();
                return TRUE;
            },
            L"fake.exe", [&](DWORD ms) { pauses.push_back(ms); });
        EXPECT_EQ(bool(started), c.Started);
        EXPECT_EQ(started.Attempts, c.Attempts);
        EXPECT_EQ(int(calls), c.Attempts);
        EXPECT_EQ(started.Error, c.Error);
        EXPECT_EQ(pauses, c.Pauses);
        EXPECT_EQ(started.Pid, c.Started ? GetCurrentProcessId() : 0u);
    }
}

TEST(ProcessStart, StartsTheProgramWithTheGivenOptions) {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring marker = std::wstring(temp) + L"TavStartMarker.txt";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // The program, its command line and its working folder all arrive: it finds the marker only there.
    auto started = StartProcess(L"cmd.exe /c if exist TavStartMarker.txt (exit 7) else exit 3",
                                {.ApplicationName = TestSupport::SystemFolderFile(L"cmd.exe"),
                                 .CreationFlags = CREATE_NO_WINDOW,
                                 .WorkingDir = temp});
    ASSERT_TRUE(started) << started.Error;
    EXPECT_EQ(started.Attempts, 1);
    EXPECT_NE(started.Pid, 0u);
    EXPECT_EQ(WaitForSingleObject(started.Process.get(), 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(started.Process.get(), &code);
    EXPECT_EQ(code, 7u);
    DeleteFileW(marker.c_str());
}

TEST(ProcessStart, AMissingProgramFailsAtOnceWithItsError) {
    const auto started = StartProcess(L"\"C:\\no\\such\\folder\\program.exe\" --flag");
    EXPECT_FALSE(started);
    EXPECT_EQ(started.Attempts, 1);
    EXPECT_TRUE(started.Error == ERROR_PATH_NOT_FOUND || started.Error == ERROR_FILE_NOT_FOUND) << started.Error;
}

}  // namespace
