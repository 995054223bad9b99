#pragma once
// What this uninstaller removes: the values that tie the build to one application. The same program
// with other values here removes another product.

namespace InstallerConfig {

// Product name: also the name of the uninstall registry key and of the shortcut files.
inline constexpr const wchar_t* AppName = L"Pebblenote";
// The application's executable inside the install folder; looked for among running processes.
inline constexpr const wchar_t* AppExecutable = L"PebblenoteDesktop.exe";
// Per-user data folder (a template, expanded at start).
inline constexpr const wchar_t* AppDataPath = L"%APPDATA%\\Tavrik Software\\Pebblenote Desktop";
// The application's identity (AppUserModelID) registered with the shell.
inline constexpr const wchar_t* AppModelID = L"com.tavrik.pebblenote.desktop";

// The application can run and must be closed before its files are removed.
inline constexpr bool CanBeRun = true;
// Unregister the identity during the uninstall.
inline constexpr bool AppModelUninstallUnregister = true;
// Remove the data folder unless told to keep it.
inline constexpr bool RemoveProgramData = true;

}  // namespace InstallerConfig
