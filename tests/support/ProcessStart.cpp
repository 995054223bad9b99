#include "ProcessStart.h"

#include <cstdio>
#include <string>

#include "Platform.SysUtils.h"

namespace TestSupport {

StartedProcess StartWithRetry(const CreateProcessAttempt& Create,
                              const std::wstring& CommandLine,
                              const std::function<void(DWORD Ms)>& Pause) {
    StartedProcess started;
    DWORD pause = FirstRetryPauseMs;
    for (;;) {
        ++started.Attempts;
        PROCESS_INFORMATION info{};
        if (Create(info)) {
            started.Process.reset(info.hProcess);
            started.Thread.reset(info.hThread);
            started.Pid = info.dwProcessId;
            started.Error = ERROR_SUCCESS;
            return started;
        }
        started.Error = ::GetLastError();
        if (started.Error != ERROR_INTERNAL_ERROR || started.Attempts >= StartAttempts)
            return started;
        const std::string line = "note: CreateProcessW failed with error 1359 (ERROR_INTERNAL_ERROR), attempt " +
                                 std::to_string(started.Attempts) + " of " + std::to_string(StartAttempts) +
                                 ", trying again in " + std::to_string(pause) +
                                 " ms: " + Platform::SysUtils::WideToUtf8(CommandLine) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        Pause(pause);
        pause *= 2;
    }
}

StartedProcess StartProcess(const std::wstring& CommandLine, const StartOptions& Options) {
    STARTUPINFOW plain{};
    plain.cb = sizeof(plain);
    // The call may write into the command line: each attempt gets a fresh copy (made here, outside the attempt,
    // so that nothing is freed between the call and the reading of its error code).
    std::wstring line;
    return StartWithRetry(
        [&](PROCESS_INFORMATION& info) {
            line = CommandLine;
            return ::CreateProcessW(Options.ApplicationName.empty() ? nullptr : Options.ApplicationName.c_str(),
                                    line.data(), nullptr, nullptr, Options.InheritHandles, Options.CreationFlags,
                                    nullptr, Options.WorkingDir.empty() ? nullptr : Options.WorkingDir.c_str(),
                                    const_cast<STARTUPINFOW*>(Options.Startup ? Options.Startup : &plain), &info);
        },
        CommandLine);
}

}  // namespace TestSupport
