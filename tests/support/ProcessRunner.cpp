#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "ProcessStart.h"

namespace TestSupport {

using Platform::Handles::UniqueFile;
using Platform::Handles::UniqueHandle;

namespace {

UniqueFile OpenNul(DWORD access) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    return UniqueFile(
        ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

RunResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& workingDir) {
    RunResult result;

    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!::CreatePipe(&readRaw, &writeRaw, &sa, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << ::GetLastError();
        return result;
    }
    UniqueHandle readEnd(readRaw);
    UniqueHandle writeEnd(writeRaw);
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

    UniqueFile input = OpenNul(GENERIC_READ);
    // Standard error goes where the test's own goes (or nowhere), never into the captured output.
    UniqueHandle error;
    HANDLE ownError = ::GetStdHandle(STD_ERROR_HANDLE);
    if (ownError && ownError != INVALID_HANDLE_VALUE) {
        HANDLE duplicate = nullptr;
        if (::DuplicateHandle(::GetCurrentProcess(), ownError, ::GetCurrentProcess(), &duplicate, 0, TRUE,
                              DUPLICATE_SAME_ACCESS))
            error.reset(duplicate);
    }
    UniqueFile nulError;
    if (!error)
        nulError = OpenNul(GENERIC_WRITE);

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input.get();
    si.hStdOutput = writeEnd.get();
    si.hStdError = error ? error.get() : nulError.get();

    StartedProcess started =
        StartProcess(commandLine, {.InheritHandles = true, .Startup = &si, .WorkingDir = workingDir});
    // Only the children may hold the write end now, so the pipe breaks when the last of them ends.
    writeEnd.reset();
    input.reset();
    error.reset();
    nulError.reset();
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed (" << started.Error
                      << "): " << Platform::SysUtils::WideToUtf8(commandLine);
        return result;
    }
    const UniqueHandle& process = started.Process;

    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr))
            break;  // broken pipe: every writer is gone
        if (available > 0) {
            DWORD read = 0;
            if (!::ReadFile(readEnd.get(), buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr))
                break;
            result.Output.append(buffer, read);
            continue;
        }
        if (::GetTickCount64() >= deadline) {
            result.TimedOut = true;
            ::TerminateProcess(process.get(), WAIT_TIMEOUT);
            break;
        }
        ::Sleep(5);
    }

    // A program may close its output and go on running: the timeout holds for it as well.
    if (!result.TimedOut) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? DWORD(deadline - now) : 0;
        if (::WaitForSingleObject(process.get(), left) == WAIT_TIMEOUT) {
            result.TimedOut = true;
            ::TerminateProcess(process.get(), WAIT_TIMEOUT);
        }
    }
    ::WaitForSingleObject(process.get(), 5000);
    DWORD exitCode = DWORD(-1);
    ::GetExitCodeProcess(process.get(), &exitCode);
    result.ExitCode = exitCode;
    return result;
}

std::vector<std::string> SplitOutputLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::wstring SystemFolderFile(const std::wstring& fileName) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return Platform::SysUtils::IncludeTrailingPathDelimiter(std::wstring(folder, length)) + fileName;
}

std::wstring QuotedSelfPath() {
    const std::wstring self = Platform::SysUtils::GetModuleName();
    return self.find(L' ') != std::wstring::npos ? L"\"" + self + L"\"" : self;
}

}  // namespace TestSupport
