#pragma once
// The paths of the system's known folders, as tests and benchmarks expect them.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace TestSupport {

// The folder's path; "" when the system has none. By default the path is given whether or not the folder exists,
// and nothing is created; KF_FLAG_CREATE creates it when missing.
std::wstring KnownFolder(REFKNOWNFOLDERID Id, DWORD Flags = KF_FLAG_DONT_VERIFY);

}  // namespace TestSupport
