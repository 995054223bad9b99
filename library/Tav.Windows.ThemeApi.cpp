#include "Tav.Windows.ThemeApi.h"

#include <utility>

namespace Tav::Windows::ThemeApi {

namespace {

bool Initialized = false;

}  // namespace

bool DarkModeSupported() {
    return Platform::SystemFunctions::SystemFunctions().HasDarkModeExports();
}

void InitializeThemeApi() {
    if (std::exchange(Initialized, true) || !DarkModeSupported())
        return;
    const Platform::SystemFunctions::TSystemFunctions& F = Platform::SystemFunctions::SystemFunctions();
    if (F.SetPreferredAppMode)
        F.SetPreferredAppMode(1);  // allow dark
    else
        F.AllowDarkModeForApp(-1);
    F.RefreshImmersiveColorPolicyState();
}

void FinalizeThemeApi() {
    Initialized = false;
}

}  // namespace Tav::Windows::ThemeApi
