#pragma once
// Routines the uninstaller shares with the matching installer: finding an existing installation,
// reporting and ending with a message, restarting.

#include "Orvex.ThemeManager.h"
#include "Platform.SysUtils.h"
#include "Platform.UITypes.h"
#include "Tav.Registry.h"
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
    // How "InstallLocation" was stored: its type (rdUnknown when the value is missing) and, for a value
    // that is not text, a readable form of it for the messages (InstallPath then stays empty).
    Tav::Registry::TRegDataType InstallPathType = Tav::Registry::TRegDataType::rdUnknown;
    std::wstring InstallPathValue;

    bool UserInstall() const { return Kind == TInstallSupport::ThisUser; }
};

// Uninstall key (below the hive) of a product.
std::wstring UninstallKeyPath(const std::wstring& Name);

// Looks the product up in the uninstall keys of the given scope(s).
TPreviousInstall GetPreviousInstall(const std::wstring& Name, TInstallSupport Support);

// The uninstall key without hive, and the canonical hive name of the installation's scope.
void GetUninstallKey(std::wstring& Key, std::wstring& Hive, const std::wstring& Name, bool UserInstall);

// The framework's modal message box (FXModalDialog) over the main form when that is visible, else standing alone;
// returns the modal result of the button pressed. A silent run shows nothing and gets mrNone, as does a run where no
// window can be made.
Platform::UITypes::TModalResult ShowDialog(const std::wstring& Title,
                                           const std::wstring& Text,
                                           Platform::UITypes::TMsgDlgButtons Buttons);

// The system calls through which the program starts other programs, waits and ends. Tests replace them
// to observe restarts without starting or ending anything.
struct TSystemCalls {
    std::function<void(const std::wstring& FileName,
                       bool ShowWindow,
                       const std::wstring& Parameters,
                       bool AsAdmin,
                       const std::wstring& Directory)>
        ShellRun = Tav::Windows::ShellRun;
    std::function<void(unsigned Milliseconds)> Sleep = [](unsigned ms) { ::Sleep(ms); };
    std::function<void(int ExitCode)> Halt = [](int code) { Platform::SysUtils::Halt(code); };
    // Renames a file within its volume (a running program's own file may be renamed this way); false, with
    // the system's error as the last error, when it cannot.
    std::function<bool(const std::wstring& From, const std::wstring& To)> MoveFile = [](const std::wstring& from,
                                                                                        const std::wstring& to) {
        return ::MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
    };
    // Starts a program with this process's standard handles and one more environment variable, waits for it
    // and returns its exit code; DWORD(-1) when it cannot be started.
    std::function<DWORD(const std::wstring& FileName,
                        const std::wstring& Parameters,
                        const std::wstring& Directory,
                        const std::wstring& EnvironmentName,
                        const std::wstring& EnvironmentValue)>
        RunAndWait = RunChildAndWait;

    static DWORD RunChildAndWait(const std::wstring& FileName,
                                 const std::wstring& Parameters,
                                 const std::wstring& Directory,
                                 const std::wstring& EnvironmentName,
                                 const std::wstring& EnvironmentValue);
};
TSystemCalls& SystemCalls();

// The program's own executable file. It is ParamStr(0) until the program moves its file out of the install
// folder; from then on, where the file now is.
std::wstring SelfExecutable();
void SetSelfExecutable(const std::wstring& FileName);

// Work that must happen however the process ends (a relocated program deletes or restores its file): run
// once by HaltProgram, by a restart (with Restarting true, before the new instance starts) and by
// RunExitActions. One action at a time; an empty function removes it.
void SetExitAction(std::function<void(int ExitCode, bool Restarting)> Action);
void RunExitActions(int ExitCode, bool Restarting = false);

// Ends the process through SystemCalls().Halt after the exit action; never returns.
[[noreturn]] void HaltProgram(int ExitCode);

// The framework's error report can end the program ("Halt"): it then ends through HaltProgram like every other end
// of a run, so that a relocated program puts its file back or deletes it. Dialogs: the report's other windows
// (tests replace them); an empty member takes the framework's own.
void RouteFrameworkHalt(Orvex::ThemeManager::FXThemeManagerDialogs Dialogs = {});

// Starts a new instance of the program with Prefix, "-force" and this instance's arguments (elevated when
// AsAdmin), then ends this one after 500 ms with exit code 3 (elevated) or 4.
[[noreturn]] void RestartApplication(const std::wstring& Prefix, bool AsAdmin);

// One uninstall of an installation at a time, across processes (and, for a per-machine installation, across
// the users' sessions): false when another process holds it. Held until the process ends or Release.
class TUninstallLock {
public:
    static bool Acquire(const std::wstring& Hive, const std::wstring& Key);
    static bool Held();
    static void Release();
};

// The first running process whose executable name equals ExeName exactly.
bool FindRunningProcess(const std::wstring& ExeName, Tav::Windows::TProcess& Process);

// Prints the text to the console that started the program, or shows it in a dialog (not in a silent run,
// which shows nothing without a console), then ends the process with the exit code.
[[noreturn]] void ErrorAndHalt(const std::wstring& Text, int ExitCode);

}  // namespace InstallerShared
