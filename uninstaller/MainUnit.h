#pragma once
// The uninstaller's installation record and run state, and the start-up routines that fill them.

#include "Tav.Languages.h"
#include "Tav.Registry.h"
#include "Tav.Windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MainUnit {

// The application being removed.
struct TAppInfo {
    std::wstring AppName;
    std::wstring InstallPath;
    std::wstring AppDataPath;
    std::wstring ExeLocation;
    bool CanBeRun = false;
    std::wstring ExeOfPath;
    std::wstring AppModelID;
    bool AppModelUninstallUnregister = false;
    bool UserInstall = false;
    std::wstring RegistryRecord;
    std::wstring RegistryHIVE;
    bool RemoveProgramData = false;

    bool HasAppModelID() const { return !AppModelID.empty(); }
};

// Run state shared by the start-up, the command line, the uninstall steps and the wizard
// (all on the main thread).
extern TAppInfo AppInfo;
extern bool RunningAsAdmin;
extern bool AutoDelete;
extern bool AutoClose;
extern uint8_t StartPage;
extern uint8_t CurrentPage;
extern int32_t UninstallStep;
extern bool UninstallError;
extern bool UninstallSuccess;
extern bool Exiting;
extern Tav::Windows::TProcess RunningProcess;
extern std::vector<Tav::Languages::TLanguageISO639> AvailableLanguages;
extern Tav::Languages::TLanguageISO639 CurrentLanguage;
extern std::wstring HelpText;
// Paths that the last run of step 2 could not remove (files in use, no rights, refused folders).
extern std::vector<std::wstring> UninstallLeftovers;

// Where this run's executable came from when it moved out of the install folder (in a copy: the executable
// of the instance that handed over to it); "" when it runs where it was started.
extern std::wstring RelocatedFrom;
// This process is the copy that an instance in the install folder started and waits for.
extern bool HandOverCopy;

// How "InstallLocation" was stored (see TPreviousInstall): its type and its value as read.
extern Tav::Registry::TRegDataType InstallLocationType;
extern std::wstring InstallLocationValue;

// What step 2 may do with a folder, decided before anything is removed.
enum class TFolderVerdict {
    Remove,    // a folder that is the application's own: removed with everything in it
    NotFound,  // nothing there to remove (no value, not a folder name, no such folder)
    Refused    // a folder that must not be removed: the uninstall does not start
};

struct TRemovalDecision {
    bool Decided = false;
    TFolderVerdict InstallFolder = TFolderVerdict::NotFound;
    TFolderVerdict DataFolder = TFolderVerdict::NotFound;
    // For a refused folder: the folder and why ("D:\X (it does not hold ...)"); for a missing install
    // folder: the value as read, shown in the notice "(!) Install folder not found: ...".
    std::wstring InstallFolderText;
    std::wstring DataFolderText;

    bool Refused() const { return InstallFolder == TFolderVerdict::Refused || DataFolder == TFolderVerdict::Refused; }
};
extern TRemovalDecision RemovalDecision;

// Decides, touching nothing, which folders step 2 may remove: the install folder only when it holds the
// application's executable or this uninstaller's, and never a folder the system or another user needs, the
// vendor folder above the data folder or (when it is kept) the data folder itself.
TRemovalDecision DecideRemoval();

// What stands in the way of starting an uninstall now; checked, in this order, before step 1 by both run modes.
enum class TReadiness { Ready, AnotherUninstall, AppRunning, FolderRefused };
// Takes the uninstall lock, looks for the running application (RunningProcess) and decides the removal
// (RemovalDecision). Removes nothing.
TReadiness CheckReadiness();

// Opens the localization archive and chooses the language: the user's, else English; "-language"
// overrides with a language the archive has. Creates the global language manager.
void InitializeLanguages();

// Fills AppInfo from the uninstall key; ends the program (exit code 10) when nothing is installed.
void LoadAppInfo();

// Fills AppInfo from a lookup result (the part of LoadAppInfo after the lookup); forgets an earlier decision.
void FillAppInfo(const std::wstring& InstallPath,
                 bool UserInstall,
                 Tav::Registry::TRegDataType LocationType = Tav::Registry::TRegDataType::rdString);

// Writes one line to the console that started the program; nothing without one.
void Log(const std::wstring& Text);

// Moves the program out of the install folder (or a folder below it) before it deletes that folder. The
// program renames its own file into the temporary folder and goes on running; at its end it deletes that
// file, or puts it back when the uninstall did not succeed (so that it can be retried). When the file cannot
// be moved, it copies itself there, runs the copy with "-auto-delete" and the same arguments, with its own
// console and standard handles, and ends with the copy's exit code. Not for "-help" (nothing is deleted) and
// not before an elevated restart (the elevated instance moves itself).
void RelocateToTemp();

// Evaluates the options: help, elevation, the run mode; runs the whole silent uninstall. Returns only for
// the interactive run modes.
void ProcessCommandLine();

// Runs uninstall step 1 (shortcuts and identity), 2 (folders) or 3 (uninstall key); other numbers do nothing.
void DoUninstallStep(int32_t Step);

// Whether the application runs; refreshes RunningProcess.
bool IsAppRunning();

// The single exit routine: optional self-delete, exit code 0 on success else 1, then the process ends
// (or the wizard closes).
void ExitUninstaller();
void FinishIfAutoClose();

// The exit code the program ends with now.
int CurrentExitCode();

// Releases the unit's state at the end of the program.
void FinalizeUnit();

}  // namespace MainUnit
