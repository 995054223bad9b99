#pragma once
// Running the built uninstaller the way users and scripts do: from cmd.exe, capturing what it prints.

#include "ProcessRunner.h"

#include <string>
#include <vector>

namespace TestSupport {

// The built program and the build's test folder (Windows paths).
std::wstring UninstallerPath();

// Runs "cmd.exe /c <program> <arguments>" and waits for cmd (and so the program) to end.
RunResult RunFromCmd(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = 120000);
// The same for the built uninstaller.
RunResult RunUninstallerFromCmd(const std::wstring& arguments, DWORD timeoutMs = 120000);

// The text of a key in one language of the embedded localization archive.
std::wstring LocalizedText(const std::wstring& language, const std::wstring& key, const std::wstring& page);
// The language the program chooses without "-language": the user's when the archive has it, else "en".
std::wstring DefaultProgramLanguage();

// Waits until the predicate holds or the time is up; returns the predicate's last value.
template <typename Predicate>
bool WaitFor(Predicate predicate, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (predicate())
            return true;
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(50);
    }
}

}  // namespace TestSupport
