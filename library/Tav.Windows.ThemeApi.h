#pragma once
// The general library's switch for the window system's own dark rendering: on Windows 10 builds that have the
// undocumented uxtheme exports, it lets the application use dark menus and refreshes the colour policy.

#include <windows.h>

#include <string>

#include "Platform.Handles.h"

namespace Tav::Windows::ThemeApi {

// A system DLL from the system folder only, never from the program's folder, the current folder or PATH, where
// anyone could plant a library of the same name. Name is a bare file name; empty for anything else or when the
// library cannot be loaded.
Platform::Handles::UniqueModule LoadSystemLibrary(const std::wstring& Name);

// Runs once (later calls do nothing): on Windows 10.0 from build 17763 on, loads uxtheme.dll from the system folder,
// resolves the dark-mode exports by ordinal and, when all that are needed exist, enables application dark mode and
// refreshes the colour policy. Where they are missing (older systems, Wine) nothing is switched.
void InitializeThemeApi();
// Whether the exports were found (initialises first).
bool DarkModeSupported();

}  // namespace Tav::Windows::ThemeApi
