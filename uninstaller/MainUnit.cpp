#include "MainUnit.h"
#include "MainUnit.Wizard.h"

#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Platform.SysUtils.h"
#include "Tav.ArrayHelpers.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Platform.Handles.h"
#include "Platform.IOUtils.h"
#include "Tav.Console.h"
#include "Tav.Registry.h"
#include "Tav.SysUtils.h"
#include "Tav.WindowsRT.AppRegistration.h"

#include <memory>
#include <optional>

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
Tav::Registry::TRegDataType InstallLocationType = Tav::Registry::TRegDataType::rdUnknown;
std::wstring InstallLocationValue;
TRemovalDecision RemovalDecision;
std::wstring RelocatedFrom;
bool HandOverCopy = false;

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

// The environment variable through which an instance that could not move its own file hands the run over
// to its copy: "<process id>|<its executable>".
constexpr const wchar_t* HandOverVariable = L"TAV_UNINSTALLER_HANDOVER";

// The full path of a name; the name itself when the system cannot form one.
std::wstring FullPath(const std::wstring& Path) {
    std::wstring full = Platform::IOUtils::FullPathName(Path);
    return full.empty() ? Path : full;
}

using Platform::IOUtils::IsSameOrInsideFolder;

bool IsFullyQualified(const std::wstring& Path) {
    if (Path.size() >= 3 && Path[1] == L':' && (Path[2] == L'\\' || Path[2] == L'/'))
        return true;
    return Path.size() > 2 && (Path[0] == L'\\' || Path[0] == L'/') && (Path[1] == L'\\' || Path[1] == L'/');
}

std::wstring TypeName(Tav::Registry::TRegDataType Type) {
    using Tav::Registry::TRegDataType;
    switch (Type) {
        case TRegDataType::rdInteger:
            return L"REG_DWORD";
        case TRegDataType::rdIntegerBE:
            return L"REG_DWORD_BIG_ENDIAN";
        case TRegDataType::rdInt64:
            return L"REG_QWORD";
        case TRegDataType::rdBinary:
            return L"REG_BINARY";
        case TRegDataType::rdMultiString:
            return L"REG_MULTI_SZ";
        case TRegDataType::rdLink:
            return L"REG_LINK";
        case TRegDataType::rdExpandString:
            return L"REG_EXPAND_SZ";
        case TRegDataType::rdString:
            return L"REG_SZ";
        default:
            return L"an unknown type";
    }
}

// The install folder holds the application's own files: its executable, or this uninstaller's.
bool HoldsOwnFiles(const std::wstring& Folder) {
    if (Platform::SysUtils::FileExists(IncludeTrailingPathDelimiter(Folder) + AppInfo.ExeOfPath))
        return true;
    using Platform::SysUtils::ExtractFileDir;
    for (const std::wstring& uninstaller : {InstallerShared::SelfExecutable(), RelocatedFrom})
        if (!uninstaller.empty() && IsSameOrInsideFolder(ExtractFileDir(uninstaller), Folder))
            return true;
    return false;
}

// Removes one folder of the installation that the decision allows; what stays is recorded. False when
// anything stays.
bool RemoveFolder(const std::wstring& Folder, const std::wstring& KeepToLast = L"") {
    const auto same = [](const std::wstring& a, const std::wstring& b) {
        return !a.empty() && Platform::SysUtils::SameFileName(a, b);
    };
    // The executable of the instance that handed over to this copy is still running (it waits for this
    // one); it deletes itself, and the folders it keeps, once this copy has ended.
    const std::wstring handedOver = HandOverCopy ? FullPath(RelocatedFrom) : std::wstring();
    const auto failures = [&](const Platform::IOUtils::TDeleteResult& result) {
        std::vector<std::wstring> real;
        for (const std::wstring& failure : result.Failures)
            if (!same(failure, handedOver))
                real.push_back(failure);
        return real;
    };
    Platform::IOUtils::TDeleteOptions options;
    const std::wstring last = KeepToLast.empty() ? KeepToLast : FullPath(KeepToLast);
    if (!last.empty())
        options.Keep = [&](const std::wstring& path) { return same(path, last); };
    Platform::IOUtils::TDeleteResult result = Platform::IOUtils::DeleteDirectoryTree(Folder, options);
    std::vector<std::wstring> left = failures(result);
    // The file kept to the last goes only when everything else went: while anything of the folder is left,
    // it still shows the folder to be the application's, so that a second run may finish the job.
    if (!last.empty() && left.empty() && Platform::SysUtils::FileExists(last)) {
        try {
            Platform::IOUtils::DeleteFileChecked(last);
            result = Platform::IOUtils::DeleteDirectoryTree(Folder);
            left = failures(result);
        } catch (const Platform::SysUtils::Exception&) {
            left.push_back(last);
        }
    }
    UninstallLeftovers.insert(UninstallLeftovers.end(), left.begin(), left.end());
    return left.empty() && (result.Removed || result.Failures.size() == 1);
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
        if (!RemovalDecision.Decided)
            RemovalDecision = DecideRemoval();
        const TRemovalDecision& decision = RemovalDecision;
        // An install folder left behind keeps the data folder too: a failed uninstall can be retried. Only
        // this step's own outcome counts here; a failed step 1 does not keep the data.
        if (decision.InstallFolder == TFolderVerdict::Refused) {
            UninstallLeftovers.push_back(decision.InstallFolderText);
            UninstallError = true;
            return;
        }
        if (decision.InstallFolder == TFolderVerdict::Remove &&
            !RemoveFolder(AppInfo.InstallPath, AppInfo.ExeLocation)) {
            UninstallError = true;
            return;
        }
        if (!AppInfo.RemoveProgramData)
            return;
        if (decision.DataFolder == TFolderVerdict::Refused) {
            UninstallLeftovers.push_back(decision.DataFolderText);
            UninstallError = true;
        } else if (decision.DataFolder == TFolderVerdict::Remove && !RemoveFolder(AppInfo.AppDataPath)) {
            UninstallError = true;
        }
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
        Tav::Registry::TWinRegistry registry;
        registry.SetRegistryMode(Tav::Registry::TRegistryMode::Windows64);
        registry.SetManualHive(Tav::Registry::TWinRegistry::StringToHive(AppInfo.RegistryHIVE, HKEY_CURRENT_USER));
        // Every refusal raises here and becomes the error flag; a key that denies reading still exists.
        registry.SetSilenceErrors(false);
        if (registry.KeyExists(AppInfo.RegistryRecord)) {
            registry.DeleteKey(AppInfo.RegistryRecord);
            // A delete the system refused without saying so is a failure, not a success: the key must be gone.
            if (registry.KeyExists(AppInfo.RegistryRecord))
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

// The one line for each folder refused before anything was removed.
void ReportRefusal() {
    if (RemovalDecision.InstallFolder == TFolderVerdict::Refused)
        Log(L"<!> Not removed: " + RemovalDecision.InstallFolderText);
    if (RemovalDecision.DataFolder == TFolderVerdict::Refused)
        Log(L"<!> Not removed: " + RemovalDecision.DataFolderText);
}

void RunSilentUninstall() {
    Log(L"(!) Uninstall type: silent");
    // Nothing is touched unless the whole uninstall may start: no other uninstall of this installation, the
    // application not running (ending it unasked could lose the user's unsaved work), and folders that are
    // the application's own.
    const TReadiness readiness = CheckReadiness();
    switch (readiness) {
        case TReadiness::Ready:
            break;
        case TReadiness::AnotherUninstall:
            Log(L"<!> Another uninstall of " + AppInfo.AppName + L" is running");
            break;
        case TReadiness::AppRunning:
            Log(L"<!> " + AppInfo.AppName + L" is running (" + AppInfo.ExeOfPath + L", process " +
                std::to_wstring(RunningProcess.PID) + L"): close it and run the uninstaller again");
            break;
        case TReadiness::FolderRefused:
            ReportRefusal();
            break;
    }
    if (readiness == TReadiness::Ready) {
        if (RemovalDecision.InstallFolder == TFolderVerdict::NotFound)
            Log(L"(!) Install folder not found: " + RemovalDecision.InstallFolderText);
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
    } else {
        UninstallError = true;
    }
    if (UninstallSuccess)
        Log(L"(!) Successfully uninstalled!");
    else
        Log(L"<!> Error: an error occured");
    AutoClose = true;
    FinishIfAutoClose();
}

// Uninstallers that started this one from inside the install folder and may still be ending (an elevated
// instance started by a copy that an instance in the install folder waits for): their files cannot be
// deleted until they have ended. Waits for them, bounded; never for the instance that handed over to this
// copy, which waits for this one.
void WaitForUninstallersInFolder() {
    constexpr DWORD WaitTimeoutMs = 10000;
    constexpr int AncestorsLooked = 3;
    const std::vector<Tav::Windows::TProcess> processes = Tav::Windows::GetAllProcesses();
    int32_t current = int32_t(::GetCurrentProcessId());
    for (int level = 0; level < AncestorsLooked; ++level) {
        const Tav::Windows::TProcess* parent = nullptr;
        for (const auto& process : processes)
            if (process.PID == current)
                for (const auto& candidate : processes)
                    if (candidate.PID == process.ParentPID && candidate.PID != 0 && candidate.PID != current)
                        parent = &candidate;
        if (!parent)
            return;
        current = parent->PID;
        if (HandOverCopy && level == 0)
            continue;
        if (parent->FileName.empty() || parent->Module == AppInfo.ExeOfPath ||
            !IsSameOrInsideFolder(Platform::SysUtils::ExtractFileDir(parent->FileName), AppInfo.InstallPath))
            continue;
        Platform::Handles::UniqueHandle handle(::OpenProcess(SYNCHRONIZE, FALSE, DWORD(parent->PID)));
        if (handle)
            ::WaitForSingleObject(handle.get(), WaitTimeoutMs);
    }
}

// "cmd /c" parameters that wait three seconds (enough for this process to end), then delete the files and
// remove the folders (those that are empty by then). Paths are quoted; a file name cannot hold a quote.
std::wstring DelayedDeleteParameters(const std::vector<std::wstring>& Files, const std::vector<std::wstring>& Folders) {
    std::wstring command = L"\"" + Tav::Windows::SystemFolder() + L"\\timeout.exe\" /t 3";
    for (const std::wstring& file : Files)
        command += L" && del \"" + file + L"\"";
    for (const std::wstring& folder : Folders)
        command += L" & rd \"" + folder + L"\"";
    return L"/c \"" + command + L"\"";
}

void ScheduleDelete(const std::vector<std::wstring>& Files, const std::vector<std::wstring>& Folders = {}) {
    // cmd and the programs it runs come from the system folder by full path, never from the current
    // folder or PATH: an elevated uninstaller must not start a planted program of the same name.
    InstallerShared::SystemCalls().ShellRun(Tav::Windows::SystemFolder() + L"\\cmd.exe", false,
                                            DelayedDeleteParameters(Files, Folders), false,
                                            Tav::Windows::ExpandPath(L"%SYSTEMROOT%"));
}

// The end of a run whose file was moved out of the install folder: a successful (or self-deleting) run
// deletes the moved file; any other end, and a restart, puts it back where it was, so that the installation
// keeps its uninstaller for a second try.
void FinishMovedRun(int ExitCode, bool Restarting) {
    const std::wstring moved = InstallerShared::SelfExecutable();
    if (!Restarting && (UninstallSuccess || AutoDelete)) {
        ScheduleDelete({moved});
        return;
    }
    Platform::SysUtils::ForceDirectories(Platform::SysUtils::ExtractFileDir(RelocatedFrom));
    if (InstallerShared::SystemCalls().MoveFile(moved, RelocatedFrom)) {
        InstallerShared::SetSelfExecutable(RelocatedFrom);
        return;
    }
    if (!Restarting)
        ScheduleDelete({moved});
}

// Places outside the install folder to move the running file to: the temporary folder, and, for when that
// lies inside the install folder or on another volume, beside the install folder.
std::vector<std::wstring> RelocationTargets(const std::wstring& Temp) {
    std::vector<std::wstring> targets;
    if (!IsSameOrInsideFolder(Temp, AppInfo.InstallPath))
        targets.push_back(IncludeTrailingPathDelimiter(Temp) + L"uninstaller_temp.exe");
    const std::wstring parent = Platform::SysUtils::ExtractFileDir(
        Platform::SysUtils::ExcludeTrailingPathDelimiter(FullPath(AppInfo.InstallPath)));
    if (!parent.empty() && Platform::SysUtils::DirectoryExists(parent) &&
        !IsSameOrInsideFolder(parent, AppInfo.InstallPath))
        targets.push_back(IncludeTrailingPathDelimiter(parent) + L"~" + AppInfo.AppName + L".uninstaller-" +
                          std::to_wstring(::GetCurrentProcessId()) + L".tmp.exe");
    return targets;
}

// Frees a target name that an earlier run left behind; false when it stays (another run uses it).
bool ClearTarget(const std::wstring& Target) {
    if (!Platform::SysUtils::FileExists(Target))
        return true;
    ::SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(Target.c_str()) != 0;
}

// This process was started by an instance in the install folder that waits for it: the variable names the
// parent process and its executable, and both must be true.
bool IsHandOverCopy(std::wstring& Original) {
    const std::wstring value = Platform::SysUtils::GetEnvironmentVariableText(HandOverVariable);
    if (value.empty())
        return false;
    ::SetEnvironmentVariableW(HandOverVariable, nullptr);  // not passed on to anything this run starts
    const size_t bar = value.find(L'|');
    if (bar == std::wstring::npos || bar == 0 || bar > 10)
        return false;
    const std::wstring pid = value.substr(0, bar);
    if (pid.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    Original = value.substr(bar + 1);
    const std::vector<Tav::Windows::TProcess> processes = Tav::Windows::GetAllProcesses();
    const int32_t self = int32_t(::GetCurrentProcessId());
    for (const auto& process : processes) {
        if (process.PID != self)
            continue;
        for (const auto& parent : processes)
            if (parent.PID == process.ParentPID && std::to_wstring(parent.PID) == pid)
                return !parent.FileName.empty() && Platform::SysUtils::SameFileName(parent.FileName, Original);
    }
    return false;
}

}  // namespace

void Log(const std::wstring& Text) {
    if (sysconsole::HasOutput())
        sysconsole::QuickOutput(Text);
}

void RelocateToTemp() {
    using namespace Platform::SysUtils;
    if (std::wstring original; IsHandOverCopy(original)) {
        // The copy of a run that could not move its file: it is that run, so it never relocates again and
        // deletes itself however it ends.
        HandOverCopy = true;
        RelocatedFrom = original;
        Tav::Console::sysconsole::AssumeConsoleCalled(true);
        InstallerShared::SetExitAction([](int, bool restarting) {
            if (!restarting)
                ScheduleDelete({InstallerShared::SelfExecutable()});
        });
        return;
    }
    if (AppInfo.InstallPath.empty())
        return;
    if (!IsSameOrInsideFolder(ExtractFileDir(ParamStr(0)), AppInfo.InstallPath)) {
        // Only a restarted instance ("-force") can have been started by an uninstaller that is still ending in the
        // install folder; any other start skips the process walk.
        if (Tav::SysUtils::HasParameter(L"force"))
            WaitForUninstallersInFolder();
        return;
    }
    // Help deletes nothing, and an elevated restart hands the run to an instance that moves itself: the
    // uninstaller stays where the installation keeps it.
    if (Tav::SysUtils::HasParameter(L"help") || (!AppInfo.UserInstall && !RunningAsAdmin))
        return;

    const std::wstring temp = ExcludeTrailingPathDelimiter(Tav::Windows::ExpandPath(L"%TEMP%\\"));
    const std::wstring self = ParamStr(0);
    const std::vector<std::wstring> targets = RelocationTargets(temp);
    for (const std::wstring& target : targets) {
        if (!ClearTarget(target) || !InstallerShared::SystemCalls().MoveFile(self, target))
            continue;
        RelocatedFrom = self;
        InstallerShared::SetSelfExecutable(target);
        ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The current folder goes too: a process whose current folder is inside the install folder keeps
        // that folder from being removed.
        ::SetCurrentDirectoryW(ExtractFileDir(target).c_str());
        InstallerShared::SetExitAction(FinishMovedRun);
        return;
    }

    // The file cannot be moved (no right to rename it, another volume): run a copy and wait for it. Its exit
    // code and console lines are this run's.
    for (const std::wstring& target : targets) {
        const std::wstring copy = ExtractFilePath(target) + L"uninstaller_temp.exe";
        if (!ClearTarget(copy) || !::CopyFileW(self.c_str(), copy.c_str(), TRUE))
            continue;
        // The copy takes the attributes of the original along; a read-only, hidden or system copy could not
        // delete itself at the end ("del" leaves such files alone).
        ::SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (Tav::Console::sysconsole::ConsoleCalled())
            Tav::Console::sysconsole::Connect(false);  // the copy attaches to the console this one has
        const DWORD code = InstallerShared::SystemCalls().RunAndWait(
            copy, L"-auto-delete " + Tav::SysUtils::GetParametersLine(), ExtractFileDir(copy), HandOverVariable,
            std::to_wstring(::GetCurrentProcessId()) + L"|" + self);
        if (code == DWORD(-1)) {
            ::DeleteFileW(copy.c_str());
            continue;
        }
        // After a complete uninstall only this file (and the folders it keeps) is left: it goes once this
        // process has ended.
        if (code == 0) {
            std::vector<std::wstring> folders;
            for (std::wstring folder = ExtractFileDir(self);
                 folders.size() < 64 && IsSameOrInsideFolder(folder, AppInfo.InstallPath);
                 folder = ExtractFileDir(folder))
                folders.push_back(folder);
            ScheduleDelete({self}, folders);
        }
        InstallerShared::HaltProgram(int(code));
    }
    // Nowhere to go: the run goes on from here, and its own file is what step 2 cannot remove.
}

void ProcessCommandLine() {
    const bool console = sysconsole::HasOutput();
    if (HasParameter(L"help")) {
        if (console) {
            for (const std::wstring& line : Tav::SysUtils::SplitString(HelpText, L'\r'))
                sysconsole::QuickOutput(line);
            sysconsole::Disconnect();
        } else if (!HasParameter(L"silent")) {  // a silent run never opens a window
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

TRemovalDecision DecideRemoval() {
    using Platform::SysUtils::DirectoryExists;
    using Tav::Registry::TRegDataType;
    TRemovalDecision decision;
    decision.Decided = true;
    Platform::IOUtils::TFolderGate gate;
    // The vendor folder holds the data of the maker's other products; a kept data folder is the user's.
    const std::wstring dataFolder = Platform::SysUtils::ExcludeTrailingPathDelimiter(AppInfo.AppDataPath);
    if (const std::wstring vendor = Platform::SysUtils::ExtractFileDir(dataFolder); !vendor.empty())
        gate.Protect(vendor);
    if (!AppInfo.RemoveProgramData && !dataFolder.empty())
        gate.Protect(dataFolder);

    const std::wstring& install = AppInfo.InstallPath;
    if (InstallLocationType == TRegDataType::rdUnknown && install.empty()) {
        decision.InstallFolderText = L"(no InstallLocation value)";
    } else if (InstallLocationType != TRegDataType::rdString && InstallLocationType != TRegDataType::rdExpandString &&
               install.empty()) {
        decision.InstallFolderText = L"(" + TypeName(InstallLocationType) + L") " + InstallLocationValue;
    } else if (install.empty()) {
        decision.InstallFolderText = L"(empty)";
    } else if (!DirectoryExists(install)) {
        // Relative names included: one that names no folder from here leaves nothing to delete.
        decision.InstallFolderText = install;
    } else {
        std::wstring reason;
        if (!IsFullyQualified(install) || !gate.IsSafe(install, &reason)) {
            decision.InstallFolder = TFolderVerdict::Refused;
            decision.InstallFolderText =
                install + L" (" + (reason.empty() ? L"The folder name is not fully qualified." : reason) + L")";
        } else if (!HoldsOwnFiles(install)) {
            decision.InstallFolder = TFolderVerdict::Refused;
            decision.InstallFolderText = install + L" (it does not hold " + AppInfo.ExeOfPath + L"; if it is " +
                                         AppInfo.AppName +
                                         L"'s folder, delete it by hand and run the uninstaller again)";
        } else {
            decision.InstallFolder = TFolderVerdict::Remove;
            decision.InstallFolderText = install;
        }
    }

    if (AppInfo.RemoveProgramData && !dataFolder.empty() && DirectoryExists(dataFolder)) {
        // The data folder's own name is the build's, so only the gate applies (minus the protection of the
        // data folder itself, which is there only while it is kept).
        std::wstring reason;
        if (!gate.IsSafe(dataFolder, &reason)) {
            decision.DataFolder = TFolderVerdict::Refused;
            decision.DataFolderText = AppInfo.AppDataPath + L" (" + reason + L")";
        } else {
            decision.DataFolder = TFolderVerdict::Remove;
            decision.DataFolderText = AppInfo.AppDataPath;
        }
    }
    return decision;
}

TReadiness CheckReadiness() {
    if (!InstallerShared::TUninstallLock::Held() && !HandOverCopy &&
        !InstallerShared::TUninstallLock::Acquire(AppInfo.RegistryHIVE, AppInfo.RegistryRecord))
        return TReadiness::AnotherUninstall;
    if (IsAppRunning())
        return TReadiness::AppRunning;
    RemovalDecision = DecideRemoval();
    return RemovalDecision.Refused() ? TReadiness::FolderRefused : TReadiness::Ready;
}

void DoUninstallStep(int32_t Step) {
    switch (Step) {
        case 1:
            UninstallStep1();
            break;
        case 2:
            UninstallStep2();
            break;
        case 3:
            UninstallStep3();
            break;
        default:
            break;
    }
}

bool IsAppRunning() {
    if (!AppInfo.CanBeRun)
        return false;
    RunningProcess = Tav::Windows::TProcess{};
    return InstallerShared::FindRunningProcess(AppInfo.ExeOfPath, RunningProcess);
}

int CurrentExitCode() {
    return UninstallSuccess ? 0 : 1;
}

void ExitUninstaller() {
    Exiting = true;
    // A program that moved out of the install folder deletes that file through its exit action.
    if (AutoDelete && RelocatedFrom.empty())
        ScheduleDelete({InstallerShared::SelfExecutable()});
    // A visible wizard is closed: its message loop then ends and the program ends with this exit code.
    if (Uninstaller && Uninstaller->HandleAllocated() && Uninstaller->Visible()) {
        Uninstaller->Close();
        return;
    }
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
            if (chosen != TLanguageISO639::ISO_xx && TArrayUtils<TLanguageISO639>::Contains(chosen, AvailableLanguages))
                language = chosen;
        }
    }
    CurrentLanguage = language;
    AppLocalizations::Global::InitializeGlobalLanguageManager(language, TLanguageISO639::ISO_en, reader.release());
}

void FillAppInfo(const std::wstring& InstallPath, bool UserInstall, Tav::Registry::TRegDataType LocationType) {
    InstallLocationType = LocationType;
    InstallLocationValue = InstallPath;
    RemovalDecision = TRemovalDecision{};
    AppInfo.AppName = InstallerConfig::AppName;
    AppInfo.InstallPath = InstallPath;
    AppInfo.AppDataPath = Tav::Windows::ExpandPath(InstallerConfig::AppDataPath);
    AppInfo.ExeLocation =
        (InstallPath.empty() ? InstallPath : Platform::SysUtils::IncludeTrailingPathDelimiter(InstallPath)) +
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
    FillAppInfo(install.InstallPath, install.UserInstall(), install.InstallPathType);
    InstallLocationValue = install.InstallPathValue;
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
