#include "Tav.Windows.ThemeApi.h"

#include <vector>

namespace Tav::Windows::ThemeApi {

namespace {

using Platform::Handles::UniqueModule;

// The undocumented exports of uxtheme.dll exist by ordinal only. Most return a C++ bool (one byte): declaring them
// with BOOL would read undefined upper bytes of the result register.
using TRefreshImmersiveColorPolicyState = void(WINAPI*)();         // 104
using TGetIsImmersiveColorUsingHighContrast = bool(WINAPI*)(int);  // 106
using TShouldAppsUseDarkMode = bool(WINAPI*)();                    // 132
using TAllowDarkModeForWindow = bool(WINAPI*)(HWND, BOOL);         // 133
using TAllowDarkModeForApp = bool(WINAPI*)(BOOL);                  // 135 before build 18362
using TSetPreferredAppMode = int(WINAPI*)(int);                    // 135 from build 18362 on
using TIsDarkModeAllowedForWindow = bool(WINAPI*)(HWND);           // 137
using TShouldSystemUseDarkMode = bool(WINAPI*)();                  // 138

struct TVersion {
    DWORD Major = 0;
    DWORD Minor = 0;
    DWORD Build = 0;
};

// The true version: kernel32's version functions answer what the manifest claims.
TVersion RunningVersion() {
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    TVersion Result;
    const HMODULE NtDll = ::GetModuleHandleW(L"ntdll.dll");
    if (NtDll == nullptr)
        return Result;
    const auto RtlGetVersion =
        reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void (*)()>(::GetProcAddress(NtDll, "RtlGetVersion")));
    OSVERSIONINFOW Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    if (RtlGetVersion != nullptr && RtlGetVersion(&Info) == 0)
        Result = {Info.dwMajorVersion, Info.dwMinorVersion, Info.dwBuildNumber};
    return Result;
}

template <typename F>
F Ordinal(HMODULE Module, WORD Number) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(Module, MAKEINTRESOURCEA(Number))));
}

struct TThemeApi {
    UniqueModule UxTheme;  // released at the end of the program
    bool Supported = false;

    TThemeApi() {
        const TVersion Version = RunningVersion();
        if (Version.Major != 10 || Version.Minor != 0 || Version.Build < 17763)
            return;
        UxTheme = LoadSystemLibrary(L"uxtheme.dll");
        if (!UxTheme)
            return;
        const HMODULE Module = UxTheme.get();
        const auto Refresh = Ordinal<TRefreshImmersiveColorPolicyState>(Module, 104);
        const auto HighContrast = Ordinal<TGetIsImmersiveColorUsingHighContrast>(Module, 106);
        const auto ShouldAppsUseDarkMode = Ordinal<TShouldAppsUseDarkMode>(Module, 132);
        const auto AllowDarkModeForWindow = Ordinal<TAllowDarkModeForWindow>(Module, 133);
        const auto AppMode = ::GetProcAddress(Module, MAKEINTRESOURCEA(135));
        const auto IsDarkModeAllowedForWindow = Ordinal<TIsDarkModeAllowedForWindow>(Module, 137);
        const auto ShouldSystemUseDarkMode = Ordinal<TShouldSystemUseDarkMode>(Module, 138);
        // Resolved so that a system lacking them counts as unsupported, but not called here.
        (void)HighContrast;
        (void)ShouldSystemUseDarkMode;
        Supported = Refresh && ShouldAppsUseDarkMode && AllowDarkModeForWindow && AppMode && IsDarkModeAllowedForWindow;
        if (!Supported)
            return;
        if (Version.Build > 18361)
            reinterpret_cast<TSetPreferredAppMode>(reinterpret_cast<void (*)()>(AppMode))(1);
        else
            reinterpret_cast<TAllowDarkModeForApp>(reinterpret_cast<void (*)()>(AppMode))(-1);
        Refresh();
    }
};

TThemeApi& State() {
    static TThemeApi Api;
    return Api;
}

}  // namespace

UniqueModule LoadSystemLibrary(const std::wstring& Name) {
    // With a path the search flags would no longer decide where the file comes from.
    if (Name.empty() || Name.find_first_of(L"\\/:") != std::wstring::npos)
        return UniqueModule();
    UniqueModule Module(::LoadLibraryExW(Name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (Module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return Module;
    // Systems without the search flags refuse it as a parameter: name the file in the system folder instead.
    std::vector<wchar_t> Folder(MAX_PATH + 1);
    UINT Length = ::GetSystemDirectoryW(Folder.data(), UINT(Folder.size()));
    if (Length >= Folder.size()) {
        Folder.resize(Length + 1);
        Length = ::GetSystemDirectoryW(Folder.data(), UINT(Folder.size()));
    }
    if (Length == 0 || Length >= Folder.size())
        return Module;
    const std::wstring Path = std::wstring(Folder.data(), Length) + L"\\" + Name;
    Module.reset(::LoadLibraryExW(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    return Module;
}

void InitializeThemeApi() {
    State();
}

bool DarkModeSupported() {
    return State().Supported;
}

}  // namespace Tav::Windows::ThemeApi
