#include "Watchdog.h"

#include <cstdio>

namespace TestSupport {

TWatchdog::TWatchdog(DWORD Ms) : FMs(Ms) {
    FDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FThread = CreateThread(nullptr, 0, Proc, this, 0, nullptr);
}

TWatchdog::~TWatchdog() {
    SetEvent(FDone);
    WaitForSingleObject(FThread, INFINITE);
    CloseHandle(FThread);
    CloseHandle(FDone);
}

DWORD WINAPI TWatchdog::Proc(void* P) {
    auto* Self = static_cast<TWatchdog*>(P);
    if (WaitForSingleObject(Self->FDone, Self->FMs) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "watchdog: the test hung (deadlock?)\n");
        std::fflush(stderr);
        ExitProcess(99);
    }
    return 0;
}

}  // namespace TestSupport
