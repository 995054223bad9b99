#pragma once
// Makes an application identity (AppUserModelID) known to the shell and removes it again: a Start-menu
// shortcut that carries the identity, and the identity key with display name and icon, per user or per machine.

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Platform.Handles.h"
#include "Tav.WindowsRT.h"

namespace Tav::WindowsRT::AppRegistration {

enum class TRegistrationOption { StartMenu, Registry };

// A set of TRegistrationOption.
class TRegistrationOptions {
public:
    constexpr TRegistrationOptions() = default;
    constexpr TRegistrationOptions(std::initializer_list<TRegistrationOption> Options) {
        for (const TRegistrationOption option : Options)
            Include(option);
    }

    constexpr bool Contains(TRegistrationOption Option) const { return (FBits & Bit(Option)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TRegistrationOptions& Include(TRegistrationOption Option) {
        FBits = uint8_t(FBits | Bit(Option));
        return *this;
    }
    constexpr TRegistrationOptions& Exclude(TRegistrationOption Option) {
        FBits = uint8_t(FBits & ~Bit(Option));
        return *this;
    }
    friend constexpr bool operator==(TRegistrationOptions, TRegistrationOptions) = default;

private:
    static constexpr uint8_t Bit(TRegistrationOption Option) { return uint8_t(1u << unsigned(Option)); }
    uint8_t FBits = 0;
};

// Places and values: Global false is the current user, true the whole machine.
//   identity key   HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE \Software\Classes\AppUserModelId\<id>
//   shortcut       the user's or the common Start-menu "Programs" folder, named after the application
//   icon file      %LOCALAPPDATA%\Microsoft\Windows\Notifications\ActionCenter\<id>.ico (both scopes)
// Failures are raised as Platform::SysUtils::Exception with fixed English messages. An identity that is empty,
// only blanks, or holds "\", "/" or NUL is refused by RegisterApp and UnRegisterApp before anything is touched.
class TAppRegistration {
public:
    TAppRegistration();
    virtual ~TAppRegistration();
    TAppRegistration(const TAppRegistration&) = delete;
    TAppRegistration& operator=(const TAppRegistration&) = delete;

    // The application's icon, owned by the caller; empty when there is none.
    virtual Platform::Handles::UniqueIcon GetAppIcon();
    // The name given, else the file name (with extension) of the executable.
    virtual std::wstring GetAppName();
    virtual std::wstring GetAppUserModelID();
    virtual std::wstring GetAppExecutable();
    virtual void SetAppName(const std::wstring& Value);
    virtual void SetAppUserModelID(const std::wstring& Value);
    virtual void SetAppExecutable(const std::wstring& Value);

    // Registers in the places of the scope that RegistrationOptions selects.
    void RegisterApp(bool Global);
    // Removes the shortcut, the identity key and the icon file of the scope, whatever RegistrationOptions holds,
    // stopping at the first failure; an icon file that cannot be deleted raises EInOutError.
    void UnRegisterApp(bool Global);
    // Per user, then per machine: unregisters each scope in which any part of the registration exists.
    void UnRegisterAll();
    // Both the shortcut and the identity key of the scope exist.
    bool Registered(bool Global);
    bool RegisteredAny();

    // Where the pieces go. The key path is "" for an empty identity; the icon file path is "" for an identity
    // that is not a single name. IconFilePath creates the icon folder (with missing parents) when it is missing.
    std::wstring IdentityKeyPath(bool Global);
    std::wstring ShortcutPath(bool Global);
    std::wstring IconFilePath();

    // The icon location to register: the one given; else, while WantsAppIconPath, the application's icon saved
    // as the identity's icon file ("" when there is no icon); else "".
    std::wstring GetAppIconPath();

    std::wstring AppUserModelID() { return GetAppUserModelID(); }
    std::wstring AppExecutable() { return GetAppExecutable(); }
    std::wstring AppName() { return GetAppName(); }
    std::wstring AppIconPath() { return GetAppIconPath(); }
    void SetAppIconPath(const std::wstring& Value) { FAppIconPath = Value; }

    TRegistrationOptions RegistrationOptions() const { return FRegOptions; }
    void SetRegistrationOptions(TRegistrationOptions Value) { FRegOptions = Value; }
    bool WantsAppIconPath() const { return FWantsAppIconPath; }
    void SetWantsAppIconPath(bool Value) { FWantsAppIconPath = Value; }
    const std::wstring& AppDescription() const { return FAppDescription; }
    void SetAppDescription(const std::wstring& Value) { FAppDescription = Value; }
    const std::wstring& AppLaunchArguments() const { return FAppLaunchArguments; }
    void SetAppLaunchArguments(const std::wstring& Value) { FAppLaunchArguments = Value; }
    TWinBoolean AppShowInSettings() const { return FAppShowInSettings; }
    void SetAppShowInSettings(TWinBoolean Value) { FAppShowInSettings = Value; }

private:
    void CheckIdentity(const std::wstring& Identity);
    bool ShortcutExists(bool Global);
    bool IdentityKeyExists(bool Global);
    bool WriteShortcut(const std::wstring& LinkPath,
                       const std::wstring& Identity,
                       const std::wstring& IconFile,
                       int IconIndex);

    std::wstring FAppUserModelID;
    std::wstring FAppName;
    bool FWantsAppIconPath = true;
    std::wstring FAppIconPath;
    std::wstring FAppDescription;
    std::wstring FAppLaunchArguments;
    std::wstring FAppExecutable;
    TWinBoolean FAppShowInSettings = TWinBoolean::WinDefault;
    TRegistrationOptions FRegOptions{TRegistrationOption::StartMenu, TRegistrationOption::Registry};
};

// The running program itself: its executable, its icon, and the process's explicit AppUserModelID.
class TCurrentAppRegistration : public TAppRegistration {
public:
    // A copy of the program's own icon; else the icon associated with its executable.
    Platform::Handles::UniqueIcon GetAppIcon() override;
    // The process's explicit AppUserModelID; the executable's file name when it has none.
    std::wstring GetAppUserModelID() override;
    std::wstring GetAppExecutable() override;
    // Sets the process's explicit AppUserModelID; nothing is kept in the object.
    void SetAppUserModelID(const std::wstring& Value) override;
    // The executable is the running one: ignored.
    void SetAppExecutable(const std::wstring& Value) override;
};

// The registration of the running program, created on first use and alive until the program ends.
TCurrentAppRegistration& CurrentApp();

// Splits an icon location "file[,index]" as the shortcut takes it. A text that names an existing file is that
// file with index 0, even when it holds a ","; so is a text whose file-name part has no "," followed by an integer.
void ParseIconLocation(const std::wstring& Location, std::wstring& IconFile, int& IconIndex);

// Writes the icon as a one-image 32-bit .ico file (replacing the file). False when the icon has no colour
// image or the file cannot be written.
bool SaveIconToFile(HICON Icon, const std::wstring& FileName);

}  // namespace Tav::WindowsRT::AppRegistration
