#include "ProcessThreads.h"

#include <tlhelp32.h>

namespace TestSupport {

namespace {

bool ListOwnThreads(std::vector<DWORD>& Ids) {
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (Snapshot == INVALID_HANDLE_VALUE)
        return false;
    THREADENTRY32 Entry{};
    Entry.dwSize = sizeof Entry;
    for (BOOL More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry))
        if (Entry.th32OwnerProcessID == GetCurrentProcessId())
            Ids.push_back(Entry.th32ThreadID);
    CloseHandle(Snapshot);
    return true;
}

}  // namespace

std::vector<DWORD> OwnThreadIds() {
    std::vector<DWORD> Ids;
    ListOwnThreads(Ids);
    return Ids;
}

int ThreadCount() {
    std::vector<DWORD> Ids;
    return ListOwnThreads(Ids) ? int(Ids.size()) : -1;
}

}  // namespace TestSupport
