#pragma once
// Starting programs from tests and benchmarks. Under parallel load Wine's CreateProcessW now and then fails with
// ERROR_INTERNAL_ERROR (1359) when the new process dies before it has reported its start; nothing of it ran, so
// starting it again is safe. Every test and benchmark starts its programs here, where that one failure is tried
// again a few times (and said so on standard error) and every other failure is reported at once.

#include <windows.h>

#include <functional>
#include <string>

#include "Platform.Handles.h"

namespace TestSupport {

struct StartOptions {
    std::wstring ApplicationName;  // "": the command line's first token names the program
    bool InheritHandles = false;
    DWORD CreationFlags = 0;
    const STARTUPINFOW* Startup = nullptr;  // nullptr: a plain one
    std::wstring WorkingDir;                // "": the current folder
};

struct StartedProcess {
    Platform::Handles::UniqueHandle Process;
    Platform::Handles::UniqueHandle Thread;
    DWORD Pid = 0;
    DWORD Error = ERROR_SUCCESS;  // the last failure's error code when the program did not start
    int Attempts = 0;

    explicit operator bool() const { return bool(Process); }
};

// How often a start is tried in all, and the pause before the first retry (doubled before each further one).
constexpr int StartAttempts = 4;
constexpr DWORD FirstRetryPauseMs = 50;

// CreateProcessW of CommandLine with the options, tried again only after ERROR_INTERNAL_ERROR.
StartedProcess StartProcess(const std::wstring& CommandLine, const StartOptions& Options = {});

// The retry rule on its own: Create makes one attempt (a CreateProcessW-like call that fills Info, or fails and
// sets the last error); Pause waits between attempts. CommandLine only names the program in the log.
using CreateProcessAttempt = std::function<BOOL(PROCESS_INFORMATION& Info)>;
StartedProcess StartWithRetry(const CreateProcessAttempt& Create,
                              const std::wstring& CommandLine,
                              const std::function<void(DWORD Ms)>& Pause = ::Sleep);

}  // namespace TestSupport
