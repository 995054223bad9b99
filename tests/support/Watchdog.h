// Ends the test program when a test hangs: a deadlock (between a worker and the main thread, say) would otherwise
// hold the run, and the display, until ctest's timeout.
#pragma once

#include <windows.h>

namespace TestSupport {

class TWatchdog {
public:
    explicit TWatchdog(DWORD Ms);
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    static DWORD WINAPI Proc(void* P);
    DWORD FMs;
    HANDLE FDone;
    HANDLE FThread;
};

}  // namespace TestSupport
