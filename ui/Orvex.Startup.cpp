#include "Orvex.Startup.h"

#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Windows.DarkmodeApi.h"
#include "Platform.Imaging.h"
#include "Platform.SystemFunctions.h"
#include "Tav.Windows.ThemeApi.h"

namespace Orvex::Startup {

void InitializeFramework() {
    Platform::SystemFunctions::InitializeSystemFunctions();
    // The general library's switch before the framework's, and both before the theme manager: each switches
    // application dark mode on, which must not undo the mode the theme manager chooses.
    Tav::Windows::ThemeApi::InitializeThemeApi();
    Orvex::Windows::DarkmodeApi::InitializeDarkModeApi();
    Orvex::ThemeManager::InitializeThemeManager();
    Orvex::Forms::InitializeForms();
}

void FinalizeFramework() noexcept {
    Orvex::ThemeManager::FinalizeThemeManager();
    Orvex::Windows::DarkmodeApi::FinalizeDarkModeApi();
    Tav::Windows::ThemeApi::FinalizeThemeApi();
    Platform::Imaging::GdiPlusSession::Shutdown();
    Platform::SystemFunctions::FinalizeSystemFunctions();
}

}  // namespace Orvex::Startup
