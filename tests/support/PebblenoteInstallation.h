#pragma once
// Creates and removes Pebblenote installations like the product's installer leaves them, so that the
// uninstaller can be run against them: uninstall key, install folder with a stand-in executable, data
// folder, desktop shortcut and the application identity (Start-menu shortcut, identity key, icon file).

#include <string>
#include <vector>

namespace TestSupport {

enum class InstallScope { User, Machine };

struct InstallOptions {
    InstallScope Scope = InstallScope::User;
    std::wstring InstallDir;  // default: per user %LOCALAPPDATA%\Programs\Pebblenote, else %ProgramFiles%\Pebblenote
    std::wstring DisplayVersion = L"1.4.2";
    bool WriteInstallLocation = true;  // false: the uninstall key has no InstallLocation value
    bool CreateData = true;            // the per-user data folder
    bool CreateDesktopShortcut = true;
    bool RegisterIdentity = true;  // Start-menu shortcut with the AppUserModelID, identity key, icon file
    int ExtraFiles = 6;            // further files spread over a few subfolders
};

// Where the pieces of an installation are (or would be).
struct InstallLayout {
    std::wstring UninstallKey;  // hive-qualified
    std::wstring InstallDir;
    std::wstring Executable;
    std::wstring DataDir;
    std::wstring DesktopShortcut;
    std::wstring StartMenuShortcut;
    std::wstring IdentityKey;  // hive-qualified
    std::wstring IdentityIcon;
};

InstallLayout LayoutFor(InstallScope scope, const std::wstring& installDir = L"");

// Creates the installation; returns where everything went. Throws Platform::SysUtils::Exception on failure.
InstallLayout CreateInstallation(const InstallOptions& options);

// Removes every trace of an installation in both scopes (also partial ones). Never throws.
void RemoveAllInstallations();

// Lines "present|absent <item> <path>" for every item of the layout.
std::vector<std::wstring> DescribeInstallation(const InstallLayout& layout);

// The stand-in application's path next to the running program (the build's test folder).
std::wstring StandInExecutable();

// Removes a folder tree (test clean-up; read-only files included). Returns true when it is gone.
bool RemoveTree(const std::wstring& folder);
// Writes a small file, creating its folder.
void WriteTextFile(const std::wstring& fileName, const std::string& content);

}  // namespace TestSupport
