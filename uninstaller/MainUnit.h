#pragma once
// The uninstaller's installation record and run state, and the start-up routines that fill them.

#include "Tav.Languages.h"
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

// Opens the localization archive and chooses the language: the user's, else English; "-language"
// overrides with a language the archive has. Creates the global language manager.
void InitializeLanguages();

// Fills AppInfo from the uninstall key; ends the program (exit code 10) when nothing is installed.
void LoadAppInfo();

// Fills AppInfo from a lookup result (the part of LoadAppInfo after the lookup).
void FillAppInfo(const std::wstring& InstallPath, bool UserInstall);

// Writes one line to the console that started the program; nothing without one.
void Log(const std::wstring& Text);

// Moves the program out of the install folder (or a folder below it) before it deletes that folder: copies
// itself to the temporary folder, starts the copy with "-auto-delete" and the same arguments, and ends
// (exit code 0).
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
