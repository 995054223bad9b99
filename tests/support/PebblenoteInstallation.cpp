#include "PebblenoteInstallation.h"

#include "KnownFolders.h"
#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Tav.WindowsRT.AppRegistration.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fstream>

namespace TestSupport {

using namespace Platform::SysUtils;

namespace {

constexpr const wchar_t* ProductName = L"Pebblenote";
constexpr const wchar_t* ExecutableName = L"PebblenoteDesktop.exe";
constexpr const wchar_t* AppModelID = L"com.tavrik.pebblenote.desktop";
constexpr const wchar_t* UninstallBelowHive = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pebblenote";
constexpr const wchar_t* IdentityBelowHive = L"Software\\Classes\\AppUserModelId\\com.tavrik.pebblenote.desktop";

std::wstring Expand(const std::wstring& text) {
    wchar_t buffer[32768];
    const DWORD length = ::ExpandEnvironmentStringsW(text.c_str(), buffer, 32768);
    return length ? std::wstring(buffer) : text;
}

HKEY HiveOf(InstallScope scope) {
    return scope == InstallScope::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
std::wstring HiveName(InstallScope scope) {
    return scope == InstallScope::User ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\";
}

void Check(bool ok, const std::wstring& what) {
    if (!ok)
        throw Exception(L"fixture: " + what + L" (error " + std::to_wstring(::GetLastError()) + L")");
}

void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
    const LSTATUS status = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                            DWORD((value.size() + 1) * sizeof(wchar_t)));
    Check(status == ERROR_SUCCESS, std::wstring(L"cannot write the value ") + name);
}

struct ComScope {
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr))
            ::CoUninitialize();
    }
};

void CreateShortcut(const std::wstring& linkPath, const std::wstring& target, const std::wstring& appUserModelID) {
    ComScope com;
    IShellLinkW* link = nullptr;
    Check(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link))),
          L"no shell link object");
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(ExtractFileDir(target).c_str());
    link->SetDescription(L"Pebblenote");
    bool ok = true;
    if (!appUserModelID.empty()) {
        IPropertyStore* store = nullptr;
        ok = SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)));
        if (ok) {
            PROPVARIANT value;
            ok = SUCCEEDED(::InitPropVariantFromString(appUserModelID.c_str(), &value)) &&
                 SUCCEEDED(store->SetValue(PKEY_AppUserModel_ID, value)) && SUCCEEDED(store->Commit());
            ::PropVariantClear(&value);
            store->Release();
        }
    }
    IPersistFile* file = nullptr;
    if (ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        ForceDirectories(ExtractFileDir(linkPath));
        ok = SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
        file->Release();
    } else {
        ok = false;
    }
    link->Release();
    Check(ok, L"cannot save the shortcut " + linkPath);
}

}  // namespace

void WriteTextFile(const std::wstring& fileName, const std::string& content) {
    ForceDirectories(ExtractFileDir(fileName));
    std::ofstream out(fileName.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    Check(bool(out), L"cannot write " + fileName);
}

bool RemoveTree(const std::wstring& folder) {
    if (folder.empty() || !DirectoryExists(folder))
        return !DirectoryExists(folder);
    WIN32_FIND_DATAW data;
    Platform::Handles::UniqueFind find(::FindFirstFileW((IncludeTrailingPathDelimiter(folder) + L"*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = IncludeTrailingPathDelimiter(folder) + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path);
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(path.c_str());
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find.get(), &data));
    }
    find.reset();
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(folder.c_str());
    return !DirectoryExists(folder);
}

std::wstring StandInExecutable() {
    return ExtractFilePath(GetModuleName()) + ExecutableName;
}

InstallLayout LayoutFor(InstallScope scope, const std::wstring& installDir) {
    // The installation's folders, created where the prefix lacks them.
    const auto Folder = [](REFKNOWNFOLDERID id) { return KnownFolder(id, KF_FLAG_CREATE); };
    InstallLayout layout;
    const bool user = scope == InstallScope::User;
    layout.UninstallKey = HiveName(scope) + UninstallBelowHive;
    layout.InstallDir = !installDir.empty() ? installDir
                        : user              ? Folder(FOLDERID_LocalAppData) + L"\\Programs\\Pebblenote"
                                            : Folder(FOLDERID_ProgramFiles) + L"\\Pebblenote";
    layout.Executable = IncludeTrailingPathDelimiter(layout.InstallDir) + ExecutableName;
    layout.DataDir = Folder(FOLDERID_RoamingAppData) + L"\\Tavrik Software\\Pebblenote Desktop";
    layout.DesktopShortcut = Folder(user ? FOLDERID_Desktop : FOLDERID_PublicDesktop) + L"\\" + ProductName + L".lnk";
    layout.StartMenuShortcut =
        user
            ? Folder(FOLDERID_StartMenu) + L"\\Programs\\" + ProductName + L".lnk"
            : Expand(L"%systemdrive%\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\") + ProductName + L".lnk";
    layout.IdentityKey = HiveName(scope) + IdentityBelowHive;
    layout.IdentityIcon =
        Folder(FOLDERID_LocalAppData) + L"\\Microsoft\\Windows\\Notifications\\ActionCenter\\" + AppModelID + L".ico";
    return layout;
}

InstallLayout CreateInstallation(const InstallOptions& options) {
    const InstallLayout layout = LayoutFor(options.Scope, options.InstallDir);

    // Install folder: the application, a few resources in subfolders, a read-only and a hidden file.
    Check(ForceDirectories(layout.InstallDir), L"cannot create " + layout.InstallDir);
    Check(::CopyFileW(StandInExecutable().c_str(), layout.Executable.c_str(), FALSE) != 0,
          L"cannot copy the stand-in application to " + layout.Executable);
    const std::wstring dir = IncludeTrailingPathDelimiter(layout.InstallDir);
    WriteTextFile(dir + L"README.txt", "Pebblenote\r\n");
    WriteTextFile(dir + L"license.txt", "License\r\n");
    ::SetFileAttributesW((dir + L"license.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteTextFile(dir + L"resources\\hidden.cfg", "hidden\r\n");
    ::SetFileAttributesW((dir + L"resources\\hidden.cfg").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    for (int i = 0; i < options.ExtraFiles; ++i)
        WriteTextFile(dir + L"resources\\pack" + std::to_wstring(i % 3) + L"\\file" + std::to_wstring(i) + L".dat",
                      std::string(size_t(100 + i * 37), char('a' + i % 26)));

    if (options.CreateData) {
        const std::wstring data = IncludeTrailingPathDelimiter(layout.DataDir);
        WriteTextFile(data + L"settings.json", "{\"theme\":\"dark\"}\r\n");
        WriteTextFile(data + L"notes\\first.note", "Hello\r\n");
    }
    if (options.CreateDesktopShortcut)
        CreateShortcut(layout.DesktopShortcut, layout.Executable, L"");
    if (options.RegisterIdentity) {
        // The same class the uninstaller removes the identity with; the layout's own paths check where it went.
        // The stand-in carries no icon; where the system has none to associate with it either (Wine), the
        // system's application icon takes its place, so that the icon file exists as after a real installation.
        struct TStandInRegistration : Tav::WindowsRT::AppRegistration::TAppRegistration {
            Platform::Handles::UniqueIcon GetAppIcon() override {
                Platform::Handles::UniqueIcon icon = TAppRegistration::GetAppIcon();
                if (!icon)
                    icon.reset(::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION)));
                return icon;
            }
        } registration;
        registration.SetAppUserModelID(AppModelID);
        registration.SetAppName(ProductName);
        registration.SetAppExecutable(layout.Executable);
        registration.RegisterApp(options.Scope == InstallScope::Machine);
        Check(FileExists(layout.StartMenuShortcut) && FileExists(layout.IdentityIcon),
              L"the identity registration did not put its files where the layout says");
    }

    Platform::Handles::UniqueHKey key;
    Check(::RegCreateKeyExW(HiveOf(options.Scope), UninstallBelowHive, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                            nullptr) == ERROR_SUCCESS,
          L"cannot create the uninstall key");
    SetString(key.get(), L"DisplayName", ProductName);
    SetString(key.get(), L"DisplayVersion", options.DisplayVersion);
    SetString(key.get(), L"Publisher", L"Tavrik Software");
    if (options.WriteInstallLocation)
        SetString(key.get(), L"InstallLocation", layout.InstallDir);
    SetString(key.get(), L"UninstallString", L"\"" + dir + L"TavsUninstaller.exe\"");
    return layout;
}

void RemoveAllInstallations() {
    for (InstallScope scope : {InstallScope::User, InstallScope::Machine}) {
        const InstallLayout layout = LayoutFor(scope);
        ::RegDeleteTreeW(HiveOf(scope), UninstallBelowHive);
        ::RegDeleteTreeW(HiveOf(scope), IdentityBelowHive);
        RemoveTree(layout.InstallDir);
        RemoveTree(layout.DataDir);
        ::DeleteFileW(layout.DesktopShortcut.c_str());
        ::DeleteFileW(layout.StartMenuShortcut.c_str());
        ::DeleteFileW(layout.IdentityIcon.c_str());
    }
}

std::vector<std::wstring> DescribeInstallation(const InstallLayout& layout) {
    auto keyExists = [](const std::wstring& qualified) {
        const bool user = qualified.rfind(L"HKEY_CURRENT_USER\\", 0) == 0;
        const std::wstring below = qualified.substr(qualified.find(L'\\') + 1);
        Platform::Handles::UniqueHKey key;
        return ::RegOpenKeyExW(user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, below.c_str(), 0, KEY_READ, key.put()) ==
               ERROR_SUCCESS;
    };
    auto line = [](bool present, const wchar_t* item, const std::wstring& path) {
        return std::wstring(present ? L"present " : L"absent ") + item + L" " + path;
    };
    return {
        line(keyExists(layout.UninstallKey), L"uninstall-key", layout.UninstallKey),
        line(DirectoryExists(layout.InstallDir), L"install-folder", layout.InstallDir),
        line(DirectoryExists(layout.DataDir), L"data-folder", layout.DataDir),
        line(FileExists(layout.DesktopShortcut), L"desktop-shortcut", layout.DesktopShortcut),
        line(FileExists(layout.StartMenuShortcut), L"start-menu-shortcut", layout.StartMenuShortcut),
        line(keyExists(layout.IdentityKey), L"identity-key", layout.IdentityKey),
        line(FileExists(layout.IdentityIcon), L"identity-icon", layout.IdentityIcon),
    };
}

}  // namespace TestSupport
