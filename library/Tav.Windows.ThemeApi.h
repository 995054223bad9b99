#pragma once
// The general library's switch for the window system's own dark rendering: on Windows 10 builds that have the
// undocumented uxtheme exports, it lets the application use dark menus and refreshes the colour policy. The exports
// come from the system-function table.

#include <windows.h>

#include "Platform.SystemFunctions.h"

namespace Tav::Windows::ThemeApi {

// The loader of system DLLs (system folder only) that this library's users reach under its name.
using Platform::SystemFunctions::LoadSystemLibrary;

// The unit's start (later calls do nothing until FinalizeThemeApi): when the exports it needs (104, 132, 133, 135,
// 137) are all there, enables application dark mode and refreshes the colour policy. Where they are missing (older
// systems, Wine) nothing is switched.
void InitializeThemeApi();
// The unit's end: nothing is switched back; a later InitializeThemeApi switches again.
void FinalizeThemeApi();
// Whether the exports are there.
bool DarkModeSupported();

}  // namespace Tav::Windows::ThemeApi
