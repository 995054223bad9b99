// The table of optional system functions: what it finds, where it loads it from, and that after its end it is
// loaded again, also by several threads at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>
#include <vector>

#include "Platform.SysUtils.h"
#include "Platform.SystemFunctions.h"

namespace {

using Platform::SystemFunctions::SystemFunctions;
using Platform::SystemFunctions::TSystemFunctions;

// The folder of the module that holds Address.
std::wstring ModuleFolder(const void* Address) {
    HMODULE Module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(Address), &Module))
        return L"";
    wchar_t Path[MAX_PATH + 1] = {};
    if (GetModuleFileNameW(Module, Path, MAX_PATH + 1) == 0)
        return L"";
    return Platform::SysUtils::ExtractFileDir(Path);
}

std::wstring SystemFolder() {
    wchar_t Folder[MAX_PATH + 1] = {};
    GetSystemDirectoryW(Folder, MAX_PATH + 1);
    return Folder;
}

// Every 64-bit Windows 10 has these, and so has the Wine the tests run on: a null here is a misspelt name or a
// library looked for in the wrong place, which would silently send every caller down its fallback.
TEST(SystemFunctions, FindsTheFunctionsEveryCurrentSystemHasInTheSystemFolder) {
    const TSystemFunctions& F = SystemFunctions();
    const struct {
        const char* Name;
        const void* Pointer;
    } Cases[] = {
        {"DwmIsCompositionEnabled", reinterpret_cast<const void*>(F.DwmIsCompositionEnabled)},
        {"DwmExtendFrameIntoClientArea", reinterpret_cast<const void*>(F.DwmExtendFrameIntoClientArea)},
        {"DwmDefWindowProc", reinterpret_cast<const void*>(F.DwmDefWindowProc)},
        {"DwmGetWindowAttribute", reinterpret_cast<const void*>(F.DwmGetWindowAttribute)},
        {"DwmSetWindowAttribute", reinterpret_cast<const void*>(F.DwmSetWindowAttribute)},
        {"AdjustWindowRectExForDpi", reinterpret_cast<const void*>(F.AdjustWindowRectExForDpi)},
        {"GetSystemMetricsForDpi", reinterpret_cast<const void*>(F.GetSystemMetricsForDpi)},
        {"SystemParametersInfoForDpi", reinterpret_cast<const void*>(F.SystemParametersInfoForDpi)},
        {"GetDpiForWindow", reinterpret_cast<const void*>(F.GetDpiForWindow)},
        {"GetDpiForMonitor", reinterpret_cast<const void*>(F.GetDpiForMonitor)},
        {"RtlGetVersion", reinterpret_cast<const void*>(F.RtlGetVersion)},
        {"NtQueryInformationProcess", reinterpret_cast<const void*>(F.NtQueryInformationProcess)},
        {"NtQuerySystemInformation", reinterpret_cast<const void*>(F.NtQuerySystemInformation)},
        {"IsWow64Process", reinterpret_cast<const void*>(F.IsWow64Process)},
    };
    const std::wstring System = SystemFolder();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_NE(C.Pointer, nullptr);
        const std::wstring Folder = ModuleFolder(C.Pointer);
        EXPECT_EQ(CompareStringOrdinal(Folder.c_str(), -1, System.c_str(), -1, TRUE), CSTR_EQUAL) << "from " << Folder;
    }
    // One version query for everyone: a 64-bit system is at least Windows Vista.
    EXPECT_GE(F.Version.Major, 6u);
    EXPECT_EQ(Platform::SystemFunctions::WindowsVersion().Build, F.Version.Build);
}

TEST(SystemFunctions, TheDarkModeExportsAreOnlyLookedForOnTheWindows10BuildsThatHaveThem) {
    const TSystemFunctions& F = SystemFunctions();
    const bool Eligible = F.Version.Major == 10 && F.Version.Minor == 0 &&
                          F.Version.Build >= Platform::SystemFunctions::FirstDarkModeBuild;
    if (!Eligible) {
        // Elsewhere the ordinals name other functions, or nothing: none may be called.
        EXPECT_EQ(F.UxTheme, nullptr);
        EXPECT_EQ(F.RefreshImmersiveColorPolicyState, nullptr);
        EXPECT_EQ(F.ShouldAppsUseDarkMode, nullptr);
        EXPECT_EQ(F.AllowDarkModeForWindow, nullptr);
        EXPECT_EQ(F.SetPreferredAppMode, nullptr);
        EXPECT_EQ(F.AllowDarkModeForApp, nullptr);
        EXPECT_EQ(F.IsDarkModeAllowedForWindow, nullptr);
        return;
    }
    ASSERT_NE(F.UxTheme, nullptr);
    wchar_t Path[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileNameW(F.UxTheme, Path, MAX_PATH + 1), 0u);
    EXPECT_EQ(
        CompareStringOrdinal(Platform::SysUtils::ExtractFileDir(Path).c_str(), -1, SystemFolder().c_str(), -1, TRUE),
        CSTR_EQUAL);
    // Export 135 is taken in exactly one of its two meanings (or not at all).
    EXPECT_FALSE(F.SetPreferredAppMode && F.AllowDarkModeForApp);
    if (F.Version.Build < Platform::SystemFunctions::PreferredAppModeBuild)
        EXPECT_EQ(F.SetPreferredAppMode, nullptr);
    else
        EXPECT_EQ(F.AllowDarkModeForApp, nullptr);
}

TEST(SystemFunctions, AfterItsEndTheNextUseLoadsTheTableAgainOnce) {
    const TSystemFunctions Before = SystemFunctions();
    ASSERT_NE(Before.DwmIsCompositionEnabled, nullptr);

    Platform::SystemFunctions::FinalizeSystemFunctions();
    Platform::SystemFunctions::FinalizeSystemFunctions();  // a second end does nothing

    // Threads that all ask first, at once: each sees the whole table, never one being filled.
    constexpr int Threads = 8;
    std::vector<TSystemFunctions> Seen(Threads);
    std::vector<std::thread> Workers;
    for (int I = 0; I < Threads; ++I)
        Workers.emplace_back([&Seen, I] { Seen[size_t(I)] = SystemFunctions(); });
    for (std::thread& W : Workers)
        W.join();
    for (const TSystemFunctions& T : Seen) {
        EXPECT_EQ(T.DwmIsCompositionEnabled, Before.DwmIsCompositionEnabled);
        EXPECT_EQ(T.GetDpiForMonitor, Before.GetDpiForMonitor);
        EXPECT_EQ(T.NtQuerySystemInformation, Before.NtQuerySystemInformation);
        EXPECT_EQ(T.Version.Build, Before.Version.Build);
        EXPECT_EQ(T.Version.Major, Before.Version.Major);
    }
    // The module that only the table loaded is usable again: the pointer works.
    BOOL Enabled = FALSE;
    EXPECT_TRUE(SUCCEEDED(SystemFunctions().DwmIsCompositionEnabled(&Enabled)));
}

// A late function binds the real export, from the system folder, only when it is first asked for; whatever is
// missing gives null instead of failing, and a name with a path never reaches the loader.
TEST(LateFunction, BindsOnFirstUseFromTheSystemFolderAndFailsSoftly) {
    // The tests themselves never load this library.
    ASSERT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr);
    const Platform::SystemFunctions::TLateFunction<FARPROC> Create{L"cabinet.dll", "FDICreate"};
    EXPECT_EQ(GetModuleHandleW(L"cabinet.dll"), nullptr) << "declaring it loads nothing";
    ASSERT_NE(Create.Get(), nullptr);
    const HMODULE Cabinet = GetModuleHandleW(L"cabinet.dll");
    ASSERT_NE(Cabinet, nullptr);
    EXPECT_EQ(Create.Get(), GetProcAddress(Cabinet, "FDICreate"));
    EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(Create.Get())), SystemFolder());

    // Typed from the function's own declaration, the call goes through as a direct one would.
    const Platform::SystemFunctions::TLateFunction<decltype(&::GetTickCount64)> Ticks{L"kernel32.dll",
                                                                                      "GetTickCount64"};
    ASSERT_TRUE(Ticks);
    EXPECT_GE(Ticks.Get()(), GetTickCount64() - 1000);

    const struct {
        const wchar_t* Library;
        const char* Name;
    } Missing[] = {
        {L"kernel32.dll", "NoSuchFunctionAnywhere"},
        {L"no-such-library.dll", "Anything"},
        {L"C:\\windows\\system32\\kernel32.dll", "GetTickCount64"},
        {L"", "GetTickCount64"},
    };
    for (const auto& M : Missing) {
        const Platform::SystemFunctions::TLateFunction<FARPROC> F{M.Library, M.Name};
        EXPECT_EQ(F.Get(), nullptr) << M.Name;
        EXPECT_FALSE(F) << "asked again, still null";
    }
}

TEST(LateFunction, ThreadsAskingAtOnceAllGetTheSameAddress) {
    static const Platform::SystemFunctions::TLateFunction<FARPROC> Shared{L"version.dll", "GetFileVersionInfoSizeW"};
    constexpr int Threads = 8;
    std::vector<FARPROC> Seen(Threads);
    std::vector<std::thread> Workers;
    for (int I = 0; I < Threads; ++I)
        Workers.emplace_back([&Seen, I] { Seen[size_t(I)] = Shared.Get(); });
    for (std::thread& W : Workers)
        W.join();
    ASSERT_NE(Seen[0], nullptr);
    for (FARPROC P : Seen)
        EXPECT_EQ(P, Seen[0]);
}

}  // namespace
