#include "MainUnit.h"

#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Platform.SysUtils.h"
#include "Tav.ArrayHelpers.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Platform.IOUtils.h"
#include "Tav.Console.h"
#include "Tav.Registry.h"
#include "Tav.SysUtils.h"
#include "Tav.WindowsRT.AppRegistration.h"

#include <memory>

namespace MainUnit {

using Tav::Languages::TLanguageISO639;

TAppInfo AppInfo;
bool RunningAsAdmin = false;
bool AutoDelete = false;
bool AutoClose = false;
uint8_t StartPage = 1;
uint8_t CurrentPage = 0;
int32_t UninstallStep = 0;
bool UninstallError = false;
bool UninstallSuccess = false;
bool Exiting = false;
Tav::Windows::TProcess RunningProcess;
std::vector<TLanguageISO639> AvailableLanguages;
TLanguageISO639 CurrentLanguage = TLanguageISO639::ISO_xx;
std::wstring HelpText =
    L"Avalabile Parameters:\r"
    L"\r"
    L"------------------------\r"
    L"-help -> Shows this information\r"
    L"-language <id> -- Select language\r"
    L"-silent -> Installs the program in the background with no GUI\r"
    L"-start -> Starts the instalation process after opening the program\r"
    L"-auto-close -> Close the uninstaller after the operation completed\r"
    L"-auto-delete -> Auto-delete installer when closed\r";
std::vector<std::wstring> UninstallLeftovers;

namespace {

using Platform::SysUtils::IncludeTrailingPathDelimiter;
using Tav::Console::sysconsole;
using Tav::SysUtils::HasParameter;

// How many leftover paths a silent run lists before it only counts the rest.
constexpr size_t MaxLeftoverLines = 20;

// Deletes a shortcut file "<folder>\<AppName>.lnk" when it exists; raises when it exists and stays.
void DeleteShortcut(const std::wstring& Folder) {
    if (Folder.empty())
        return;
    const std::wstring fileName = IncludeTrailingPathDelimiter(Folder) + AppInfo.AppName + L".lnk";
    if (Platform::SysUtils::FileExists(fileName))
        Platform::IOUtils::DeleteFileChecked(fileName);
}

// Removes one folder of the installation; what stays is recorded. False when anything stays.
bool RemoveFolder(const std::wstring& Folder) {
    if (Folder.empty() || !Platform::SysUtils::DirectoryExists(Folder)) {
        // Nothing there to remove; but a folder name that can never be an application's own (a relative
        // path, say) means the installation record is broken, and files may be left where we cannot look.
        std::wstring reason;
        if (!Folder.empty() && !Platform::IOUtils::IsSafeFolderToRemove(Folder, &reason)) {
            UninstallLeftovers.push_back(Folder + L" (" + reason + L")");
            return false;
        }
        return true;
    }
    std::wstring reason;
    if (!Platform::IOUtils::IsSafeFolderToRemove(Folder, &reason)) {
        UninstallLeftovers.push_back(Folder + L" (" + reason + L")");
        return false;
    }
    const Platform::IOUtils::TDeleteResult result = Platform::IOUtils::DeleteDirectoryTree(Folder);
    UninstallLeftovers.insert(UninstallLeftovers.end(), result.Failures.begin(), result.Failures.end());
    return result.Removed && result.Failures.empty();
}

void UninstallStep1() {
    const bool user = AppInfo.UserInstall;
    if (!AppInfo.HasAppModelID())
        DeleteShortcut(user ? Tav::Windows::GetUserShellFolder(24) : Tav::Windows::GetCommonShellFolder(5));
    DeleteShortcut(user ? Tav::Windows::GetUserShellFolder(14) : Tav::Windows::GetCommonShellFolder(3));
    if (AppInfo.HasAppModelID() && AppInfo.AppModelUninstallUnregister) {
        Tav::WindowsRT::AppRegistration::TAppRegistration registration;
        registration.SetAppUserModelID(AppInfo.AppModelID);
        registration.SetAppName(AppInfo.AppName);
        if (user)
            registration.UnRegisterApp(false);
        else
            registration.UnRegisterAll();
    }
}

void UninstallStep2() {
    try {
        UninstallLeftovers.clear();
        // An install folder left behind keeps the data folder too: a failed uninstall can be retried. Only
        // this step's own outcome counts here; a failed step 1 does not keep the data.
        if (!RemoveFolder(AppInfo.InstallPath)) {
            UninstallError = true;
            return;
        }
        if (AppInfo.RemoveProgramData && !RemoveFolder(AppInfo.AppDataPath))
            UninstallError = true;
    } catch (...) {
        UninstallError = true;
    }
}

void UninstallStep3() {
    // What step 2 left behind can only be removed by running the uninstall again, and that needs the
    // record: keep it, so that retrying (as the error page asks) works instead of finding nothing installed.
    if (UninstallError)
        return;
    try {
        const HKEY hive = Tav::Registry::TWinRegistry::StringToHive(AppInfo.RegistryHIVE, HKEY_CURRENT_USER);
        const std::wstring& key = AppInfo.RegistryRecord;
        const size_t split = key.find_last_of(L'\\');
        const std::wstring parentPath = split == std::wstring::npos ? std::wstring() : key.substr(0, split);
        const std::wstring name = split == std::wstring::npos ? key : key.substr(split + 1);
        Platform::Handles::UniqueHKey parent;
        const LSTATUS opened = ::RegOpenKeyExW(hive, parentPath.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                               parent.put());
        if (opened == ERROR_SUCCESS && !name.empty()) {
            Platform::Handles::UniqueHKey existing;
            if (::RegOpenKeyExW(parent.get(), name.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, existing.put()) ==
                ERROR_SUCCESS) {
                existing.reset();
                ::RegDeleteTreeW(parent.get(), name.c_str());
                // A delete the system refused is a failure, not a success: the key must really be gone.
                if (::RegOpenKeyExW(parent.get(), name.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, existing.put()) ==
                    ERROR_SUCCESS)
                    UninstallError = true;
            }
        } else if (opened != ERROR_FILE_NOT_FOUND && opened != ERROR_SUCCESS) {
            UninstallError = true;
        }
    } catch (...) {
        UninstallError = true;
    }
    if (!UninstallError)
        UninstallSuccess = true;
}

void ReportLeftovers() {
    for (size_t i = 0; i < UninstallLeftovers.size() && i < MaxLeftoverLines; ++i)
        Log(L"<!> Not removed: " + UninstallLeftovers[i]);
    if (UninstallLeftovers.size() > MaxLeftoverLines)
        Log(L"<!> ... and " + std::to_wstring(UninstallLeftovers.size() - MaxLeftoverLines) + L" more");
}

void RunSilentUninstall() {
    Log(L"(!) Uninstall type: silent");
    // A silent run never waits on a window: an error of step 1 becomes a console line, and the other
    // steps still run.
    try {
        DoUninstallStep(1);
    } catch (const std::exception& error) {
        Log(L"<!> Error: " + Platform::SysUtils::Utf8ToWide(error.what()));
        UninstallError = true;
    }
    DoUninstallStep(2);
    DoUninstallStep(3);
    ReportLeftovers();
    if (UninstallSuccess)
        Log(L"(!) Successfully uninstalled!");
    else
        Log(L"<!> Error: an error occured");
    AutoClose = true;
    FinishIfAutoClose();
}

// A folder as it can be compared: its full path (forward slashes, "." and ".." resolved, as the registry's
// install location may be written), with a trailing separator, in lower case.
std::wstring ComparableFolder(const std::wstring& Folder) {
    std::wstring full = Folder;
    if (const DWORD size = ::GetFullPathNameW(Folder.c_str(), 0, nullptr, nullptr); size > 0) {
        std::wstring buffer(size, L'\0');
        const DWORD written = ::GetFullPathNameW(Folder.c_str(), size, buffer.data(), nullptr);
        if (written > 0 && written < size) {
            buffer.resize(written);
            full = std::move(buffer);
        }
    }
    full = Platform::SysUtils::IncludeTrailingPathDelimiter(full);
    if (!full.empty())
        ::CharLowerBuffW(full.data(), DWORD(full.size()));
    return full;
}

// Both folders as ComparableFolder gives them: Folder is Base or lies below it.
bool IsSameOrInside(const std::wstring& Folder, const std::wstring& Base) {
    return Folder.compare(0, Base.size(), Base) == 0;
}

// The relocated copy starts while the instance that handed over still runs from the install folder, whose
// executable cannot be deleted until that instance has ended: wait for it (bounded), so that step 2 does
// not find its own earlier executable in use.
void WaitForHandOver(const std::wstring& InstallFolder) {
    using Platform::SysUtils::ExtractFileDir;
    constexpr DWORD HandOverTimeoutMs = 10000;
    const std::vector<Tav::Windows::TProcess> processes = Tav::Windows::GetAllProcesses();
    const int32_t self = int32_t(::GetCurrentProcessId());
    int32_t parent = 0;
    for (const auto& process : processes)
        if (process.PID == self)
            parent = process.ParentPID;
    for (const auto& process : processes) {
        if (parent == 0 || process.PID != parent || process.FileName.empty() ||
            !IsSameOrInside(ComparableFolder(ExtractFileDir(process.FileName)), InstallFolder))
            continue;
        Platform::Handles::UniqueHandle handle(::OpenProcess(SYNCHRONIZE, FALSE, DWORD(parent)));
        if (handle)
            ::WaitForSingleObject(handle.get(), HandOverTimeoutMs);
    }
}

}  // namespace

void Log(const std::wstring& Text) {
    if (sysconsole::ConsoleCalled())
        sysconsole::QuickOutput(Text);
}

void RelocateToTemp() {
    using namespace Platform::SysUtils;
    if (AppInfo.InstallPath.empty())
        return;
    const std::wstring running = ComparableFolder(ExtractFileDir(ParamStr(0)));
    const std::wstring install = ComparableFolder(AppInfo.InstallPath);
    const std::wstring temp = Tav::Windows::ExpandPath(L"%TEMP%\\");
    const std::wstring target = temp + L"uninstaller_temp.exe";
    // Also from a folder below the install folder (an "uninstall" subfolder, say): step 2 deletes that too.
    if (!IsSameOrInside(running, install)) {
        if (LowerCaseAscii(ParamStr(0)) == LowerCaseAscii(target))
            WaitForHandOver(install);
        return;
    }
    if (FileExists(target))
        Platform::IOUtils::DeleteFileChecked(target);
    if (!::CopyFileW(ParamStr(0).c_str(), target.c_str(), TRUE)) {
        const DWORD error = ::GetLastError();
        throw EInOutError(SysErrorMessage(error) + L": " + target, error);
    }
    // The copy takes the attributes of the original along; a read-only, hidden or system copy could not
    // delete itself at the end ("del" leaves such files alone).
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    InstallerShared::SystemCalls().ShellRun(target, true, L"-auto-delete " + Tav::SysUtils::GetParametersLine(),
                                            false, temp);
    InstallerShared::SystemCalls().Sleep(500);
    InstallerShared::HaltProgram(0);
}

void ProcessCommandLine() {
    const bool console = sysconsole::ConsoleCalled();
    if (HasParameter(L"help")) {
        if (console) {
            for (const std::wstring& line : Tav::SysUtils::SplitString(HelpText, L'\r'))
                sysconsole::QuickOutput(line);
            sysconsole::Disconnect();
        } else {
            InstallerShared::ShowDialog(L"Help", HelpText, {Platform::UITypes::TMsgDlgBtn::mbOK});
        }
        InstallerShared::HaltProgram(0);
    }
    Log(L"");

    AutoDelete = HasParameter(L"auto-delete") || HasParameter(L"ad");
    if (HasParameter(L"auto-close") || HasParameter(L"closeafterfinish"))
        AutoClose = true;
    enum class RunMode { None, Normal, Silent } mode = RunMode::None;
    if (HasParameter(L"start"))
        mode = RunMode::Normal;
    if (HasParameter(L"silent"))
        mode = RunMode::Silent;
    AppInfo.RemoveProgramData = !HasParameter(L"keep-app-data");

    if (!AppInfo.UserInstall && !RunningAsAdmin) {
        Log(L"(!) Restarting as administrator");
        InstallerShared::RestartApplication(L"-alluser", true);
    }
    if (mode == RunMode::None)
        return;
    if (AppInfo.UserInstall && !RunningAsAdmin)
        Log(L"(!) User Install Type: " + Tav::SysUtils::BooleanToString(AppInfo.UserInstall));
    if (mode == RunMode::Normal) {
        Log(L"(!) Uninstall type: normal");
        StartPage = 3;
        return;
    }
    RunSilentUninstall();
}

void DoUninstallStep(int32_t Step) {
    switch (Step) {
        case 1: UninstallStep1(); break;
        case 2: UninstallStep2(); break;
        case 3: UninstallStep3(); break;
        default: break;
    }
}

bool IsAppRunning() {
    if (!AppInfo.CanBeRun)
        return false;
    RunningProcess = Tav::Windows::TProcess{};
    return InstallerShared::FindRunningProcess(AppInfo.ExeOfPath, RunningProcess);
}

int CurrentExitCode() { return UninstallSuccess ? 0 : 1; }

void ExitUninstaller() {
    Exiting = true;
    if (AutoDelete) {
        // cmd and the programs it runs come from the system folder by full path, never from the current
        // folder or PATH: an elevated uninstaller must not start a planted program of the same name.
        const std::wstring system = Tav::Windows::SystemFolder();
        const std::wstring parameters = L"/c \"\"" + system + L"\\timeout.exe\" /t 3 && del \"" +
                                        Platform::SysUtils::ParamStr(0) + L"\"\"";
        InstallerShared::SystemCalls().ShellRun(system + L"\\cmd.exe", false, parameters, false,
                                                Tav::Windows::ExpandPath(L"%SYSTEMROOT%"));
    }
    // TEMPORARY: the wizard window does not exist yet; when it does, a visible wizard is closed here
    // and its message loop ends the program with this exit code.
    InstallerShared::HaltProgram(CurrentExitCode());
}

void FinishIfAutoClose() {
    if (AutoClose)
        ExitUninstaller();
}

void InitializeLanguages() {
    using namespace Tav::Languages;
    using Tav::ArrayHelpers::TArrayUtils;
    auto reader = std::make_unique<AppLocalizations::TLanguageManagerResourceReader>(L"localizations");
    AvailableLanguages = reader->GetLanguages();

    TLanguageISO639 language = GetUserDefaultLanguage();
    if (!TArrayUtils<TLanguageISO639>::Contains(language, AvailableLanguages))
        language = TLanguageISO639::ISO_en;
    if (Tav::SysUtils::HasParameter(L"language")) {
        const std::wstring value = Tav::SysUtils::GetParameterValue(L"language");
        if (value.size() >= 2) {
            const TLanguageISO639 chosen = LanguageCodeToLanguage(StringToLanguageCode(value));
            if (chosen != TLanguageISO639::ISO_xx &&
                TArrayUtils<TLanguageISO639>::Contains(chosen, AvailableLanguages))
                language = chosen;
        }
    }
    CurrentLanguage = language;
    AppLocalizations::Global::InitializeGlobalLanguageManager(language, TLanguageISO639::ISO_en, reader.release());
}

void FillAppInfo(const std::wstring& InstallPath, bool UserInstall) {
    AppInfo.AppName = InstallerConfig::AppName;
    AppInfo.InstallPath = InstallPath;
    AppInfo.AppDataPath = Tav::Windows::ExpandPath(InstallerConfig::AppDataPath);
    AppInfo.ExeLocation = (InstallPath.empty() ? InstallPath : Platform::SysUtils::IncludeTrailingPathDelimiter(
                                                                   InstallPath)) +
                          InstallerConfig::AppExecutable;
    AppInfo.CanBeRun = InstallerConfig::CanBeRun;
    AppInfo.AppModelID = InstallerConfig::AppModelID;
    AppInfo.AppModelUninstallUnregister = InstallerConfig::AppModelUninstallUnregister;
    AppInfo.UserInstall = UserInstall;
    InstallerShared::GetUninstallKey(AppInfo.RegistryRecord, AppInfo.RegistryHIVE, AppInfo.AppName, UserInstall);
    AppInfo.ExeOfPath = InstallerConfig::AppExecutable;
    AppInfo.RemoveProgramData = InstallerConfig::RemoveProgramData;
}

void LoadAppInfo() {
    const InstallerShared::TPreviousInstall install =
        InstallerShared::GetPreviousInstall(InstallerConfig::AppName, InstallerShared::TInstallSupport::Both);
    if (!install.Exists)
        InstallerShared::ErrorAndHalt(
            Tav::Languages::AppLocalizations::Global::Lang(L"noversioninstalled_text", L"DIALOGS"), 10);
    FillAppInfo(install.InstallPath, install.UserInstall());
}

void FinalizeUnit() {
    AvailableLanguages.clear();
    AppInfo = TAppInfo{};
    RunningProcess = Tav::Windows::TProcess{};
    HelpText.clear();
    UninstallLeftovers.clear();
    Tav::Languages::AppLocalizations::Global::FreeGlobalLanguageManager();
}

}  // namespace MainUnit
