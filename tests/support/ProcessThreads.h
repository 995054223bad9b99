#pragma once
// Test helper: the threads of the running test process, for tests that check that a control's worker threads are
// gone once nothing moves.

#include <windows.h>

#include <vector>

namespace TestSupport {

// The ids of this process's threads right now, in the order the system lists them; empty when the system's
// thread list cannot be read.
std::vector<DWORD> OwnThreadIds();
// How many threads this process has right now; -1 when the system's thread list cannot be read.
int ThreadCount();

}  // namespace TestSupport
