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

// Opens the localization archive and chooses the language: the user's, else English; "-language"
// overrides with a language the archive has. Creates the global language manager.
void InitializeLanguages();

// Fills AppInfo from the uninstall key; ends the program (exit code 10) when nothing is installed.
void LoadAppInfo();

// Fills AppInfo from a lookup result (the part of LoadAppInfo after the lookup).
void FillAppInfo(const std::wstring& InstallPath, bool UserInstall);

// Releases the unit's state at the end of the program.
void FinalizeUnit();

}  // namespace MainUnit
