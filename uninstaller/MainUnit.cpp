#include "MainUnit.h"

#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "Platform.SysUtils.h"
#include "Tav.ArrayHelpers.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.h"
#include "Tav.SysUtils.h"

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
    Tav::Languages::AppLocalizations::Global::FreeGlobalLanguageManager();
}

}  // namespace MainUnit
