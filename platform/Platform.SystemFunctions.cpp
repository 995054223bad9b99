#include "Platform.SystemFunctions.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace Platform::SystemFunctions {

namespace {

using Platform::Handles::UniqueModule;

// Constant-initialised: usable before and after every other static object of the program.
TSystemFunctions GTable;
std::atomic<bool> GLoaded{false};
std::mutex GLoadLock;
// The libraries this unit loaded (each counts once against the system's reference count), released by
// FinalizeSystemFunctions. ntdll and kernel32 are in every process from its start and are not loaded here.
HMODULE GModules[4] = {};

template <class F>
void Resolve(F& Target, HMODULE Module, const char* Name) {
    Target = Module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(Module, Name))) : nullptr;
}

template <class F>
void ResolveOrdinal(F& Target, HMODULE Module, WORD Number) {
    Resolve(Target, Module, MAKEINTRESOURCEA(Number));
}

// The DLLs that LateProcAddress loaded, each once, kept until the process ends: a bound function may be called
// from anywhere up to then, static destructors included.
struct TLateLibrary {
    std::wstring Name;
    HMODULE Module;  // null when it could not be loaded: not tried again
};
std::mutex GLateLock;

HMODULE LateLibrary(const wchar_t* Name) {
    static std::vector<TLateLibrary>* Libraries = new std::vector<TLateLibrary>();  // never destroyed, see above
    std::lock_guard<std::mutex> Guard(GLateLock);
    for (const TLateLibrary& L : *Libraries)
        if (::lstrcmpiW(L.Name.c_str(), Name) == 0)
            return L.Module;
    HMODULE Module = LoadSystemLibrary(Name).release();
    Libraries->push_back({Name, Module});
    return Module;
}

TSystemFunctions LoadTable(HMODULE (&Modules)[4]) {
    TSystemFunctions T;

    const HMODULE NtDll = ::GetModuleHandleW(L"ntdll.dll");
    Resolve(T.RtlGetVersion, NtDll, "RtlGetVersion");
    Resolve(T.NtQueryInformationProcess, NtDll, "NtQueryInformationProcess");
    Resolve(T.NtQuerySystemInformation, NtDll, "NtQuerySystemInformation");
    OSVERSIONINFOW Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    if (T.RtlGetVersion != nullptr && T.RtlGetVersion(&Info) == 0)
        T.Version = {Info.dwMajorVersion, Info.dwMinorVersion, Info.dwBuildNumber};

    Resolve(T.IsWow64Process, ::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");

    const HMODULE Dwm = Modules[0] = LoadSystemLibrary(L"dwmapi.dll").release();
    Resolve(T.DwmIsCompositionEnabled, Dwm, "DwmIsCompositionEnabled");
    Resolve(T.DwmExtendFrameIntoClientArea, Dwm, "DwmExtendFrameIntoClientArea");
    Resolve(T.DwmDefWindowProc, Dwm, "DwmDefWindowProc");
    Resolve(T.DwmGetWindowAttribute, Dwm, "DwmGetWindowAttribute");
    Resolve(T.DwmSetWindowAttribute, Dwm, "DwmSetWindowAttribute");

    const HMODULE User = Modules[1] = LoadSystemLibrary(L"user32.dll").release();
    Resolve(T.AdjustWindowRectExForDpi, User, "AdjustWindowRectExForDpi");
    Resolve(T.GetSystemMetricsForDpi, User, "GetSystemMetricsForDpi");
    Resolve(T.SystemParametersInfoForDpi, User, "SystemParametersInfoForDpi");
    Resolve(T.GetDpiForWindow, User, "GetDpiForWindow");
    Resolve(T.SetWindowCompositionAttribute, User, "SetWindowCompositionAttribute");

    Resolve(T.GetDpiForMonitor, Modules[2] = LoadSystemLibrary(L"shcore.dll").release(), "GetDpiForMonitor");

    const TWindowsVersion V = T.Version;
    if (V.Major == 10 && V.Minor == 0 && V.Build >= FirstDarkModeBuild) {
        const HMODULE UxTheme = Modules[3] = LoadSystemLibrary(L"uxtheme.dll").release();
        T.UxTheme = UxTheme;
        ResolveOrdinal(T.RefreshImmersiveColorPolicyState, UxTheme, 104);
        ResolveOrdinal(T.GetIsImmersiveColorUsingHighContrast, UxTheme, 106);
        ResolveOrdinal(T.ShouldAppsUseDarkMode, UxTheme, 132);
        ResolveOrdinal(T.AllowDarkModeForWindow, UxTheme, 133);
        if (V.Build >= PreferredAppModeBuild)
            ResolveOrdinal(T.SetPreferredAppMode, UxTheme, 135);
        else
            ResolveOrdinal(T.AllowDarkModeForApp, UxTheme, 135);
        ResolveOrdinal(T.IsDarkModeAllowedForWindow, UxTheme, 137);
        ResolveOrdinal(T.ShouldSystemUseDarkMode, UxTheme, 138);
    }
    return T;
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

FARPROC LateProcAddress(const wchar_t* Library, const char* Name) {
    if (Library == nullptr || Name == nullptr)
        return nullptr;
    const HMODULE Module = LateLibrary(Library);
    return Module ? ::GetProcAddress(Module, Name) : nullptr;
}

void InitializeSystemFunctions() {
    if (GLoaded.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> Guard(GLoadLock);
    if (GLoaded.load(std::memory_order_relaxed))
        return;
    GTable = LoadTable(GModules);
    GLoaded.store(true, std::memory_order_release);
}

void FinalizeSystemFunctions() {
    std::lock_guard<std::mutex> Guard(GLoadLock);
    if (!GLoaded.load(std::memory_order_relaxed))
        return;
    GLoaded.store(false, std::memory_order_release);
    GTable = TSystemFunctions{};
    for (HMODULE& Module : GModules)
        if (Module != nullptr)
            ::FreeLibrary(std::exchange(Module, nullptr));
}

const TSystemFunctions& SystemFunctions() {
    InitializeSystemFunctions();
    return GTable;
}

TWindowsVersion WindowsVersion() {
    return SystemFunctions().Version;
}

}  // namespace Platform::SystemFunctions
