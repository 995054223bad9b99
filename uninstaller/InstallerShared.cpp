#include "InstallerShared.h"

#include "Platform.SysUtils.h"
#include "Tav.Console.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Registry.h"
#include "Tav.SysUtils.h"

#include <stdexcept>

#include <windows.h>

namespace InstallerShared {

using Platform::UITypes::TMsgDlgBtn;
using Platform::UITypes::TMsgDlgButtons;
using Platform::UITypes::TModalResult;

namespace {
constexpr const wchar_t* UninstallRoot = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
}

std::wstring UninstallKeyPath(const std::wstring& Name) { return UninstallRoot + Name; }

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
    if (registry.GetValueExists(key, L"InstallLocation"))
        result.InstallPath = registry.GetStringValue(key, L"InstallLocation");
    if (registry.GetValueExists(key, L"DisplayVersion"))
        result.Version.Parse(registry.GetStringValue(key, L"DisplayVersion"));
    return result;
}

void GetUninstallKey(std::wstring& Key, std::wstring& Hive, const std::wstring& Name, bool UserInstall) {
    Key = UninstallKeyPath(Name);
    Hive = UserInstall ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
}

TModalResult ShowDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons) {
    // TEMPORARY: the system message box stands in for the framework's modal dialog until the dialogs exist.
    UINT type = MB_OK;
    if (Buttons.Contains(TMsgDlgBtn::mbYes) && Buttons.Contains(TMsgDlgBtn::mbNo))
        type = Buttons.Contains(TMsgDlgBtn::mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if (Buttons.Contains(TMsgDlgBtn::mbOK) && Buttons.Contains(TMsgDlgBtn::mbCancel))
        type = MB_OKCANCEL;
    else if (Buttons.Contains(TMsgDlgBtn::mbRetry) && Buttons.Contains(TMsgDlgBtn::mbCancel))
        type = MB_RETRYCANCEL;
    HWND parent = ::GetActiveWindow();
    if (parent && !::IsWindowVisible(parent))
        parent = nullptr;
    const int answer = ::MessageBoxW(parent, Text.c_str(), Title.c_str(), type | MB_SETFOREGROUND);
    switch (answer) {
        case IDOK: return Platform::UITypes::mrOk;
        case IDCANCEL: return Platform::UITypes::mrCancel;
        case IDYES: return Platform::UITypes::mrYes;
        case IDNO: return Platform::UITypes::mrNo;
        case IDRETRY: return Platform::UITypes::mrRetry;
        default: return Platform::UITypes::mrNone;
    }
}

TSystemCalls& SystemCalls() {
    static TSystemCalls calls;
    return calls;
}

void HaltProgram(int ExitCode) {
    SystemCalls().Halt(ExitCode);
    // A replaced Halt must not return either; end the process if it does.
    Platform::SysUtils::Halt(ExitCode);
}

void RestartApplication(const std::wstring& Prefix, bool AsAdmin) {
    const std::wstring prefix = Prefix.empty() ? Prefix : Prefix + L" ";
    const std::wstring parameters = prefix + L"-force " + Tav::SysUtils::GetParametersLine();
    SystemCalls().ShellRun(Platform::SysUtils::ParamStr(0), true, parameters, AsAdmin, L"");
    SystemCalls().Sleep(500);
    HaltProgram(AsAdmin ? 3 : 4);
}

bool FindRunningProcess(const std::wstring& ExeName, Tav::Windows::TProcess& Process) {
    Process = Tav::Windows::TProcess{};
    if (ExeName.empty())
        return false;
    for (const auto& process : Tav::Windows::GetAllProcesses()) {
        if (process.Module == ExeName) {
            Process = process;
            return true;
        }
    }
    return false;
}

void ErrorAndHalt(const std::wstring& Text, int ExitCode) {
    if (Tav::Console::sysconsole::ConsoleCalled())
        Tav::Console::sysconsole::QuickOutput(Text);
    else if (!Tav::SysUtils::HasParameter(L"silent"))  // a silent run never waits for someone to click
        ShowDialog(Tav::Languages::AppLocalizations::Global::Lang(L"error", L"DIALOGS"), Text,
                   {TMsgDlgBtn::mbOK});
    HaltProgram(ExitCode);
}

}  // namespace InstallerShared
