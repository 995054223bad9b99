#include "Orvex.Windows.DarkmodeApi.h"

#include <dwmapi.h>

#include "Orvex.Utilities.h"
#include "Platform.Handles.h"
#include "Tav.Windows.ThemeApi.h"

namespace Orvex::Windows::DarkmodeApi {

namespace {

using Platform::Handles::UniqueModule;

// Not in every SDK's headers.
constexpr DWORD SystemBackdropTypeAttribute = 38;  // DWMWA_SYSTEMBACKDROP_TYPE

// The exports return a C++ bool (one byte) where they return a truth value: declaring BOOL would read undefined
// upper bytes of the result register.
using TRefreshImmersiveColorPolicyState = void(WINAPI*)();          // 104
using TGetIsImmersiveColorUsingHighContrast = bool(WINAPI*)(int);   // 106
using TShouldAppsUseDarkMode = bool(WINAPI*)();                     // 132
using TAllowDarkModeForWindow = bool(WINAPI*)(HWND, BOOL);          // 133
using TAllowDarkModeForApp = bool(WINAPI*)(BOOL);                   // 135 up to build 18361
using TSetPreferredAppMode = int(WINAPI*)(int);                     // 135 from build 18362 on
using TIsDarkModeAllowedForWindow = bool(WINAPI*)(HWND);            // 137
using TSetWindowCompositionAttribute = BOOL(WINAPI*)(HWND, void*);  // user32

template <typename F>
F Export(HMODULE Module, const char* Name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(Module, Name)));
}

template <typename F>
F Ordinal(HMODULE Module, WORD Number) {
    return Export<F>(Module, MAKEINTRESOURCEA(Number));
}

struct TDarkModeApi {
    UniqueModule UxTheme;  // released at the end of the program
    uint32_t Build = 0;
    bool Supported = false;
    TRefreshImmersiveColorPolicyState RefreshImmersiveColorPolicyState = nullptr;
    TGetIsImmersiveColorUsingHighContrast GetIsImmersiveColorUsingHighContrast = nullptr;
    TShouldAppsUseDarkMode ShouldAppsUseDarkMode = nullptr;
    TAllowDarkModeForWindow AllowDarkModeForWindow = nullptr;
    FARPROC AppMode = nullptr;  // 135: its parameter changed meaning with build 18362
    TIsDarkModeAllowedForWindow IsDarkModeAllowedForWindow = nullptr;
    TSetWindowCompositionAttribute SetWindowCompositionAttribute = nullptr;

    TDarkModeApi() {
        // The general library switches application dark mode on at its own start; it must not do so later, after
        // the theme manager has chosen the mode.
        Tav::Windows::ThemeApi::InitializeThemeApi();

        const Orvex::Utilities::TWindowsVersion Version = Orvex::Utilities::GetWindowsVersionInfo();
        // 17763 is the first build with the exports; the later builds that change details all lie above it.
        if (Version.Major != 10 || Version.Minor != 0 || Version.Build < 17763)
            return;
        Build = Version.Build;
        UxTheme = Tav::Windows::ThemeApi::LoadSystemLibrary(L"uxtheme.dll");
        if (!UxTheme)
            return;
        const HMODULE Module = UxTheme.get();
        AllowDarkModeForWindow = Ordinal<TAllowDarkModeForWindow>(Module, 133);
        GetIsImmersiveColorUsingHighContrast = Ordinal<TGetIsImmersiveColorUsingHighContrast>(Module, 106);
        IsDarkModeAllowedForWindow = Ordinal<TIsDarkModeAllowedForWindow>(Module, 137);
        RefreshImmersiveColorPolicyState = Ordinal<TRefreshImmersiveColorPolicyState>(Module, 104);
        ShouldAppsUseDarkMode = Ordinal<TShouldAppsUseDarkMode>(Module, 132);
        AppMode = ::GetProcAddress(Module, MAKEINTRESOURCEA(135));
        if (const HMODULE User32 = ::GetModuleHandleW(L"user32.dll"))
            SetWindowCompositionAttribute =
                Export<TSetWindowCompositionAttribute>(User32, "SetWindowCompositionAttribute");

        Supported = RefreshImmersiveColorPolicyState && ShouldAppsUseDarkMode && AllowDarkModeForWindow && AppMode &&
                    IsDarkModeAllowedForWindow;
        if (!Supported)
            return;
        SetAppMode(true);
        RefreshImmersiveColorPolicyState();
    }

    void SetAppMode(bool Dark) const {
        if (AppMode == nullptr)
            return;
        if (Build > 18361)
            reinterpret_cast<TSetPreferredAppMode>(reinterpret_cast<void (*)()>(AppMode))(Dark ? 1 : 0);
        else
            reinterpret_cast<TAllowDarkModeForApp>(reinterpret_cast<void (*)()>(AppMode))(Dark ? -1 : 0);
    }
};

const TDarkModeApi& Api() {
    static const TDarkModeApi State;
    return State;
}

}  // namespace

bool DarkModeSupported() {
    return Api().Supported;
}

HMODULE UxThemeModule() {
    return Api().UxTheme.get();
}

bool SetBackdropType(HWND Handle, int Value) {
    if (!DarkModeSupported())
        return false;
    const int32_t Data = Value;
    return SUCCEEDED(::DwmSetWindowAttribute(Handle, SystemBackdropTypeAttribute, &Data, sizeof(Data)));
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
    const TDarkModeApi& State = Api();
    if (!State.Supported)
        return false;
    return State.AllowDarkModeForWindow(Handle, Dark ? -1 : 0);
}

void EnableAppDarkMode(bool Dark) {
    const TDarkModeApi& State = Api();
    if (State.Supported)
        State.SetAppMode(Dark);
}

bool QueryAppsDarkMode() {
    const TDarkModeApi& State = Api();
    if (!State.Supported)
        return false;
    return State.ShouldAppsUseDarkMode();
}

}  // namespace Orvex::Windows::DarkmodeApi
