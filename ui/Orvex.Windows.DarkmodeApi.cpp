#include "Orvex.Windows.DarkmodeApi.h"

#include <cstdint>
#include <utility>

#include "Platform.SystemFunctions.h"

namespace Orvex::Windows::DarkmodeApi {

namespace {

using Platform::SystemFunctions::SystemFunctions;
using Platform::SystemFunctions::TSystemFunctions;

// Not in every SDK's headers.
constexpr DWORD SystemBackdropTypeAttribute = 38;  // DWMWA_SYSTEMBACKDROP_TYPE

bool Initialized = false;

}  // namespace

bool DarkModeSupported() {
    return SystemFunctions().HasDarkModeExports();
}

void InitializeDarkModeApi() {
    if (std::exchange(Initialized, true) || !DarkModeSupported())
        return;
    EnableAppDarkMode(true);
    SystemFunctions().RefreshImmersiveColorPolicyState();
}

void FinalizeDarkModeApi() {
    Initialized = false;
}

HMODULE UxThemeModule() {
    return SystemFunctions().UxTheme;
}

bool SetBackdropType(HWND Handle, int Value) {
    const auto SetAttribute = SystemFunctions().DwmSetWindowAttribute;
    if (!DarkModeSupported() || !SetAttribute)
        return false;
    const int32_t Data = Value;
    return SUCCEEDED(SetAttribute(Handle, SystemBackdropTypeAttribute, &Data, sizeof(Data)));
}

bool IsHighContrastOn() {
    if (!DarkModeSupported())
        return false;
    HIGHCONTRASTW Info{};
    Info.cbSize = sizeof(Info);
    if (!::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(Info), &Info, 0))
        return false;
    return (Info.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool EnableWindowDarkMode(HWND Handle, bool Dark) {
    if (!DarkModeSupported())
        return false;
    return SystemFunctions().AllowDarkModeForWindow(Handle, Dark ? -1 : 0);
}

void EnableAppDarkMode(bool Dark) {
    if (!DarkModeSupported())
        return;
    const TSystemFunctions& F = SystemFunctions();
    // Export 135 took a Boolean before it took a mode value (1 = allow dark, 0 = the default).
    if (F.SetPreferredAppMode)
        F.SetPreferredAppMode(Dark ? 1 : 0);
    else
        F.AllowDarkModeForApp(Dark ? -1 : 0);
}

bool QueryAppsDarkMode() {
    if (!DarkModeSupported())
        return false;
    return SystemFunctions().ShouldAppsUseDarkMode();
}

}  // namespace Orvex::Windows::DarkmodeApi
