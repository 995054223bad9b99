#pragma once
// Switches the window system's own dark rendering (menus, scroll bars, title bars) through the undocumented
// uxtheme exports, on the Windows 10 builds that have them; elsewhere every switch does nothing and says so.

#include <windows.h>

namespace Orvex::Windows::DarkmodeApi {

// The unit's start, after the general library's (Tav::Windows::ThemeApi, so that the two never undo each other's
// setting) and before the theme manager, which then sets the mode that matches its theme. When dark mode is
// supported, switches application dark mode on and refreshes the colour policy; later calls do nothing until
// FinalizeDarkModeApi.
void InitializeDarkModeApi();
// The unit's end: nothing is switched back (the library belongs to the system-function table).
void FinalizeDarkModeApi();
// Whether the exports needed (104, 132, 133, 135, 137) are all there: only on Windows 10.0 from build 17763 on,
// with uxtheme.dll from the system folder (see Platform::SystemFunctions).
bool DarkModeSupported();
// The uxtheme.dll the exports come from (null when none): for checking where it came from.
HMODULE UxThemeModule();

// Every switch below does nothing and returns false when dark mode is not supported.

// DwmSetWindowAttribute(Handle, DWMWA_SYSTEMBACKDROP_TYPE, Value); true on success.
bool SetBackdropType(HWND Handle, int Value);
// The system's high-contrast flag; false when the query fails.
bool IsHighContrastOn();
// Lets the window draw its non-client parts dark or light; true when the system accepted it.
bool EnableWindowDarkMode(HWND Handle, bool Dark);
// The application's preferred mode (dark menus and the like).
void EnableAppDarkMode(bool Dark);
// Whether the system wants dark apps, as uxtheme sees it.
bool QueryAppsDarkMode();

}  // namespace Orvex::Windows::DarkmodeApi
