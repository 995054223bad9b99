#pragma once
// Routines the uninstaller shares with the matching installer: finding an existing installation,
// reporting and ending with a message, restarting.

#include "Platform.SysUtils.h"
#include "Platform.UITypes.h"
#include "Tav.Version.h"
#include "Tav.Windows.h"

#include <functional>
#include <string>

#include <windows.h>

namespace InstallerShared {

// Where an installation may be looked up (Both: per-user first, then per-machine) or was found.
enum class TInstallSupport { Both, AllUser, ThisUser };

struct TPreviousInstall {
    bool Exists = false;
    std::wstring InstallPath;
    TInstallSupport Kind = TInstallSupport::Both;
    Tav::Version::TVersion Version = Tav::Version::TVersion::Empty();

    bool UserInstall() const { return Kind == TInstallSupport::ThisUser; }
};

// Uninstall key (below the hive) of a product.
std::wstring UninstallKeyPath(const std::wstring& Name);

// Looks the product up in the uninstall keys of the given scope(s).
TPreviousInstall GetPreviousInstall(const std::wstring& Name, TInstallSupport Support);

// The uninstall key without hive, and the canonical hive name of the installation's scope.
void GetUninstallKey(std::wstring& Key, std::wstring& Hive, const std::wstring& Name, bool UserInstall);

// A modal message; parented to the main window when it is visible.
Platform::UITypes::TModalResult ShowDialog(const std::wstring& Title, const std::wstring& Text,
                                           Platform::UITypes::TMsgDlgButtons Buttons);

// The system calls through which the program starts other programs, waits and ends. Tests replace them
// to observe restarts without starting or ending anything.
struct TSystemCalls {
    std::function<void(const std::wstring& FileName, bool ShowWindow, const std::wstring& Parameters, bool AsAdmin,
                       const std::wstring& Directory)>
        ShellRun = Tav::Windows::ShellRun;
    std::function<void(unsigned Milliseconds)> Sleep = [](unsigned ms) { ::Sleep(ms); };
    std::function<void(int ExitCode)> Halt = [](int code) { Platform::SysUtils::Halt(code); };
};
TSystemCalls& SystemCalls();
// Ends the process through SystemCalls().Halt; never returns.
[[noreturn]] void HaltProgram(int ExitCode);

// Starts a new instance of the program with Prefix, "-force" and this instance's arguments (elevated when
// AsAdmin), then ends this one after 500 ms with exit code 3 (elevated) or 4.
[[noreturn]] void RestartApplication(const std::wstring& Prefix, bool AsAdmin);

// The first running process whose executable name equals ExeName exactly.
bool FindRunningProcess(const std::wstring& ExeName, Tav::Windows::TProcess& Process);

// Prints the text to the console that started the program, or shows it in a dialog (not in a silent run,
// which shows nothing without a console), then ends the process with the exit code.
[[noreturn]] void ErrorAndHalt(const std::wstring& Text, int ExitCode);

}  // namespace InstallerShared
