#pragma once
// The system functions that not every Windows has, or that are not documented, in one table: looked up once, from
// the system folder only, with one query of the running Windows version. Nothing of it is imported statically, so
// the program starts on a system that lacks any of them; every caller tests its pointer and takes its fallback
// when the pointer is null.

#include <windows.h>

#include <uxtheme.h>  // MARGINS; needs windows.h first

#include <atomic>
#include <cstdint>
#include <string>

#include "Platform.Handles.h"

namespace Platform::SystemFunctions {

// A system DLL from the system folder only, never from the program's folder, the current folder or PATH, where
// anyone could plant a library of the same name. Name is a bare file name; empty for anything else or when the
// library cannot be loaded.
Platform::Handles::UniqueModule LoadSystemLibrary(const std::wstring& Name);

// The address of Name in the system DLL Library (a bare file name), loading the DLL on the first call for it. A DLL
// loaded here stays loaded until the process ends. Null when the DLL or the function is missing.
FARPROC LateProcAddress(const wchar_t* Library, const char* Name);

// A function of a system DLL that only some runs of the program call (a screen reader's query, a restart, a
// shortcut's removal): bound on its first use, so that its DLL is not loaded at start and costs neither start
// time nor memory in the runs that never call it. F is the function's pointer type, best taken from its own
// declaration (decltype(&::ShellExecuteW)), which imports nothing. Declared at namespace scope it is constant-
// initialised; Get is safe from any thread. A missing function gives null: every caller takes its fallback then.
template <class F>
class TLateFunction {
public:
    constexpr TLateFunction(const wchar_t* Library, const char* Name) noexcept : FLibrary(Library), FName(Name) {}
    TLateFunction(const TLateFunction&) = delete;
    TLateFunction& operator=(const TLateFunction&) = delete;

    F Get() const noexcept {
        if (!FBound.load(std::memory_order_acquire)) {
            // Two threads may both look it up: they find the same address.
            FProc.store(LateProcAddress(FLibrary, FName), std::memory_order_relaxed);
            FBound.store(true, std::memory_order_release);
        }
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(FProc.load(std::memory_order_relaxed)));
    }
    explicit operator bool() const noexcept { return Get() != nullptr; }

private:
    const wchar_t* FLibrary;
    const char* FName;
    mutable std::atomic<FARPROC> FProc{nullptr};
    mutable std::atomic<bool> FBound{false};
};

// The true version of the running system: what ntdll reports, whatever the program's manifest claims (kernel32's
// version functions answer the claim). All zero when the system does not tell.
struct TWindowsVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Build = 0;
};

// The first Windows 10 build with the undocumented dark-mode exports of uxtheme.dll; those that change details of
// them all lie above it.
constexpr uint32_t FirstDarkModeBuild = 17763;
// From this build on, export 135 takes a mode value (SetPreferredAppMode); before it, a Boolean.
constexpr uint32_t PreferredAppModeBuild = 18362;

struct TSystemFunctions {
    // dwmapi.dll
    using TDwmIsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
    using TDwmExtendFrameIntoClientArea = HRESULT(WINAPI*)(HWND, const MARGINS*);
    using TDwmDefWindowProc = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM, LRESULT*);
    using TDwmGetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    using TDwmSetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    TDwmIsCompositionEnabled DwmIsCompositionEnabled = nullptr;
    TDwmExtendFrameIntoClientArea DwmExtendFrameIntoClientArea = nullptr;
    TDwmDefWindowProc DwmDefWindowProc = nullptr;
    TDwmGetWindowAttribute DwmGetWindowAttribute = nullptr;
    TDwmSetWindowAttribute DwmSetWindowAttribute = nullptr;

    // user32.dll: the per-monitor DPI functions (Windows 10 1607 and later) and the undocumented composition
    // attribute.
    using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
    using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    using TSetWindowCompositionAttribute = BOOL(WINAPI*)(HWND, void*);
    TAdjustWindowRectExForDpi AdjustWindowRectExForDpi = nullptr;
    TGetSystemMetricsForDpi GetSystemMetricsForDpi = nullptr;
    TSystemParametersInfoForDpi SystemParametersInfoForDpi = nullptr;
    TGetDpiForWindow GetDpiForWindow = nullptr;
    TSetWindowCompositionAttribute SetWindowCompositionAttribute = nullptr;

    // shcore.dll (Windows 8.1 and later)
    using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    TGetDpiForMonitor GetDpiForMonitor = nullptr;

    // ntdll.dll
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    using TNtQueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    using TNtQuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    TRtlGetVersion RtlGetVersion = nullptr;
    TNtQueryInformationProcess NtQueryInformationProcess = nullptr;
    TNtQuerySystemInformation NtQuerySystemInformation = nullptr;

    // kernel32.dll
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    TIsWow64Process IsWow64Process = nullptr;

    // uxtheme.dll, by ordinal: resolved only on Windows 10.0 from FirstDarkModeBuild on, since elsewhere the same
    // numbers name other functions or nothing. Most return a C++ bool (one byte): declaring them with BOOL would
    // read undefined upper bytes of the result register.
    using TRefreshImmersiveColorPolicyState = void(WINAPI*)();         // 104
    using TGetIsImmersiveColorUsingHighContrast = bool(WINAPI*)(int);  // 106
    using TShouldAppsUseDarkMode = bool(WINAPI*)();                    // 132
    using TAllowDarkModeForWindow = bool(WINAPI*)(HWND, BOOL);         // 133
    using TAllowDarkModeForApp = bool(WINAPI*)(BOOL);                  // 135 before PreferredAppModeBuild
    using TSetPreferredAppMode = int(WINAPI*)(int);                    // 135 from PreferredAppModeBuild on
    using TIsDarkModeAllowedForWindow = bool(WINAPI*)(HWND);           // 137
    using TShouldSystemUseDarkMode = bool(WINAPI*)();                  // 138
    HMODULE UxTheme = nullptr;  // not owned: held by this unit while the table is loaded
    TRefreshImmersiveColorPolicyState RefreshImmersiveColorPolicyState = nullptr;
    TGetIsImmersiveColorUsingHighContrast GetIsImmersiveColorUsingHighContrast = nullptr;
    TShouldAppsUseDarkMode ShouldAppsUseDarkMode = nullptr;
    TAllowDarkModeForWindow AllowDarkModeForWindow = nullptr;
    // Export 135 under the one of its two meanings that this build has; the other stays null.
    TAllowDarkModeForApp AllowDarkModeForApp = nullptr;
    TSetPreferredAppMode SetPreferredAppMode = nullptr;
    TIsDarkModeAllowedForWindow IsDarkModeAllowedForWindow = nullptr;
    TShouldSystemUseDarkMode ShouldSystemUseDarkMode = nullptr;

    TWindowsVersion Version;

    // Whether the dark-mode exports that the switches need (104, 132, 133, 135, 137) are all there.
    bool HasDarkModeExports() const {
        return RefreshImmersiveColorPolicyState && ShouldAppsUseDarkMode && AllowDarkModeForWindow &&
               (SetPreferredAppMode || AllowDarkModeForApp) && IsDarkModeAllowedForWindow;
    }
};

// Loads the libraries and fills the table; later calls do nothing. Called first at program start; a caller that
// comes before it (or after FinalizeSystemFunctions) loads the table itself. Safe from any thread.
void InitializeSystemFunctions();
// Releases the libraries this unit loaded and empties the table: at the program's end, when no other thread uses
// a pointer from it any more.
void FinalizeSystemFunctions();
// The table (loaded first when it is not).
const TSystemFunctions& SystemFunctions();
// The running version (SystemFunctions().Version).
TWindowsVersion WindowsVersion();

}  // namespace Platform::SystemFunctions
