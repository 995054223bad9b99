#include "InstallerShared.h"

#include "Orvex.Dialogs.h"
#include "Platform.Application.h"
#include "Platform.SysUtils.h"
#include "Tav.Console.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Registry.h"
#include "Tav.SysUtils.h"

#include <iterator>
#include <stdexcept>

#include <windows.h>

namespace InstallerShared {

using Platform::UITypes::TModalResult;
using Platform::UITypes::TMsgDlgBtn;
using Platform::UITypes::TMsgDlgButtons;

namespace {
constexpr const wchar_t* UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
}

std::wstring UninstallKeyPath(const std::wstring& Name) {
    return UninstallRoot + Name;
}

TPreviousInstall GetPreviousInstall(const std::wstring& Name, TInstallSupport Support) {
    TPreviousInstall result;
    Tav::Registry::TWinRegistry registry;
    std::wstring key;
    if (Support != TInstallSupport::AllUser) {
        key = L"HKEY_CURRENT_USER\\" + UninstallKeyPath(Name);
        result.Exists = registry.KeyExists(key);
        result.Kind = TInstallSupport::ThisUser;
    }
    if (!result.Exists && Support != TInstallSupport::ThisUser) {
        key = L"HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(Name);
        result.Exists = registry.KeyExists(key);
        result.Kind = TInstallSupport::AllUser;
    }
    // The values of the last key tried, also when it does not exist (they are then simply missing).
    if (registry.GetValueExists(key, L"InstallLocation")) {
        using Tav::Registry::TRegDataType;
        result.InstallPathType = registry.GetValueType(key, L"InstallLocation");
        if (result.InstallPathType == TRegDataType::rdString ||
            result.InstallPathType == TRegDataType::rdExpandString) {
            result.InstallPath = registry.GetStringValue(key, L"InstallLocation");
            // A value stored for expansion means what it expands to.
            if (result.InstallPathType == TRegDataType::rdExpandString)
                result.InstallPath = Tav::Windows::ExpandEnvironmentVars(result.InstallPath);
            result.InstallPathValue = result.InstallPath;
        } else {
            // Not a folder name at all: nothing to look for, but the messages show what was there.
            result.InstallPathValue = registry.GetValueAsStringEx(key, L"InstallLocation");
        }
    }
    if (registry.GetValueExists(key, L"DisplayVersion"))
        result.Version.Parse(registry.GetStringValue(key, L"DisplayVersion"));
    return result;
}

void GetUninstallKey(std::wstring& Key, std::wstring& Hive, const std::wstring& Name, bool UserInstall) {
    Key = UninstallKeyPath(Name);
    Hive = UserInstall ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
}

TModalResult ShowDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons) {
    // A silent run never waits for someone to click.
    if (Tav::SysUtils::HasParameter(L"silent"))
        return Platform::UITypes::mrNone;
    Orvex::Dialogs::FXModalDialog dialog;
    Platform::Forms::TCustomForm* mainForm = Platform::Forms::Application().MainForm();
    const bool mainVisible =
        mainForm != nullptr && mainForm->HandleAllocated() && ::IsWindowVisible(mainForm->Handle());
    dialog.SetParent(mainVisible ? mainForm : nullptr);
    // Without a visible main form the dialog stands alone (no other form is taken instead).
    dialog.SetFlags(dialog.Flags() - Orvex::Dialogs::FXDialogFlags{Orvex::Dialogs::FXDialogFlag::GetParentActive,
                                                                   Orvex::Dialogs::FXDialogFlag::GetParentMain});
    dialog.SetTitle(Title);
    dialog.SetText(Text);
    dialog.SetButtons(Buttons);
    try {
        return dialog.Execute();
    } catch (const std::exception&) {
        // No window could be made (no desktop to show it on): nobody answered. The callers go on as after any
        // unanswered message; ErrorAndHalt still ends with its exit code.
        return Platform::UITypes::mrNone;
    }
}

TSystemCalls& SystemCalls() {
    static TSystemCalls calls;
    return calls;
}

DWORD TSystemCalls::RunChildAndWait(const std::wstring& FileName,
                                    const std::wstring& Parameters,
                                    const std::wstring& Directory,
                                    const std::wstring& EnvironmentName,
                                    const std::wstring& EnvironmentValue) {
    std::wstring commandLine = L"\"" + FileName + L"\" " + Parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE handles[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                        ::GetStdHandle(STD_ERROR_HANDLE)};
    bool inherit = false;
    for (HANDLE& handle : handles) {
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
            !::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            handle = nullptr;
        else
            inherit = true;
    }
    if (inherit) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = handles[0];
        startup.hStdOutput = handles[1];
        startup.hStdError = handles[2];
    }
    // The child gets this process's environment with the one variable added (and takes it out again).
    const bool hadValue = ::GetEnvironmentVariableW(EnvironmentName.c_str(), nullptr, 0) != 0;
    ::SetEnvironmentVariableW(EnvironmentName.c_str(), EnvironmentValue.c_str());
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(FileName.c_str(), commandLine.data(), nullptr, nullptr,
                                          inherit ? TRUE : FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                                          Directory.empty() ? nullptr : Directory.c_str(), &startup, &process);
    if (!hadValue)
        ::SetEnvironmentVariableW(EnvironmentName.c_str(), nullptr);
    if (!started)
        return DWORD(-1);
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = DWORD(-1);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return code;
}

namespace {

std::wstring& SelfExecutableStore() {
    static std::wstring path;
    return path;
}

std::function<void(int, bool)>& ExitAction() {
    static std::function<void(int, bool)> action;
    return action;
}

HANDLE UninstallMutex = nullptr;

}  // namespace

std::wstring SelfExecutable() {
    const std::wstring& stored = SelfExecutableStore();
    return stored.empty() ? Platform::SysUtils::ParamStr(0) : stored;
}

void SetSelfExecutable(const std::wstring& FileName) {
    SelfExecutableStore() = FileName;
}

void SetExitAction(std::function<void(int ExitCode, bool Restarting)> Action) {
    ExitAction() = std::move(Action);
}

void RunExitActions(int ExitCode, bool Restarting) {
    // Taken out first: an action runs once, also when it ends the process or raises.
    std::function<void(int, bool)> action = std::move(ExitAction());
    ExitAction() = nullptr;
    if (action) {
        try {
            action(ExitCode, Restarting);
        } catch (...) {
        }
    }
}

bool TUninstallLock::Acquire(const std::wstring& Hive, const std::wstring& Key) {
    if (UninstallMutex)
        return true;
    // The name stands for the installation: its hive and key (backslashes are not allowed in the name).
    std::wstring name = L"TavsUninstaller." + Hive + L"." + Key;
    for (auto& c : name)
        if (c == L'\\')
            c = L'/';
    // A per-machine installation is one for every session; without the right to the global namespace the
    // session's own will do.
    const bool machine = Hive == L"HKEY_LOCAL_MACHINE";
    const wchar_t* const spaces[] = {L"Global\\", L"Local\\"};
    for (size_t index = machine ? 0 : 1; index < std::size(spaces); ++index) {
        const std::wstring full = spaces[index] + name;
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, full.c_str());
        const DWORD error = ::GetLastError();
        if (!mutex)
            continue;
        if (error == ERROR_ALREADY_EXISTS) {
            ::CloseHandle(mutex);
            return false;
        }
        UninstallMutex = mutex;
        return true;
    }
    return false;
}

bool TUninstallLock::Held() {
    return UninstallMutex != nullptr;
}

void TUninstallLock::Release() {
    if (!UninstallMutex)
        return;
    ::ReleaseMutex(UninstallMutex);
    ::CloseHandle(UninstallMutex);
    UninstallMutex = nullptr;
}

void HaltProgram(int ExitCode) {
    RunExitActions(ExitCode);
    SystemCalls().Halt(ExitCode);
    // A replaced Halt must not return either; end the process if it does.
    Platform::SysUtils::Halt(ExitCode);
}

void RouteFrameworkHalt(Orvex::ThemeManager::FXThemeManagerDialogs Dialogs) {
    Dialogs.Halt = [](int ExitCode) { HaltProgram(ExitCode); };
    Orvex::ThemeManager::SetThemeManagerDialogs(std::move(Dialogs));
}

void RestartApplication(const std::wstring& Prefix, bool AsAdmin) {
    const std::wstring prefix = Prefix.empty() ? Prefix : Prefix + L" ";
    const std::wstring parameters = prefix + L"-force " + Tav::SysUtils::GetParametersLine();
    // A relocated program puts its file back first: the new instance starts from where the user started
    // this one and decides again. The new instance must not find this one's lock.
    RunExitActions(AsAdmin ? 3 : 4, true);
    TUninstallLock::Release();
    SystemCalls().ShellRun(SelfExecutable(), true, parameters, AsAdmin, L"");
    SystemCalls().Sleep(500);
    HaltProgram(AsAdmin ? 3 : 4);
}

bool FindRunningProcess(const std::wstring& ExeName, Tav::Windows::TProcess& Process) {
    Process = Tav::Windows::TProcess{};
    if (ExeName.empty())
        return false;
    // Not GetAllProcesses: it opens every process of the system, where only the match needs opening.
    return Tav::Windows::FindProcessByModule(ExeName, Process);
}

void ErrorAndHalt(const std::wstring& Text, int ExitCode) {
    if (Tav::Console::sysconsole::HasOutput())
        Tav::Console::sysconsole::QuickOutput(Text);
    else if (!Tav::SysUtils::HasParameter(L"silent"))  // a silent run never waits for someone to click
        ShowDialog(Tav::Languages::AppLocalizations::Global::Lang(L"error", L"DIALOGS"), Text, {TMsgDlgBtn::mbOK});
    HaltProgram(ExitCode);
}

}  // namespace InstallerShared
