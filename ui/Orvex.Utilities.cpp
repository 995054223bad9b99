#include "Orvex.Utilities.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string_view>

#include "Orvex.Colors.h"
#include "Orvex.Registry.h"
#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Tav.Windows.h"

namespace Orvex::Utilities {

namespace {

using Orvex::Registry::FXRegistry;
using Orvex::Registry::TRegistryError;

const wchar_t UserShellFoldersKey[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Index 0 is the user profile, which is not read from the registry.
const wchar_t* const UserFolderNames[UserShellFolderCount] = {
    nullptr,
    L"AppData",
    L"Local AppData",
    L"Personal",
    L"My Pictures",
    L"Desktop",
    L"My Music",
    L"My Video",
    L"NetHood",
    L"Recent",
    L"Start Menu",
    L"Startup",
    L"{374DE290-123F-4565-9164-39C4925E467B}",
    L"Programs",
};

// A registry object for the readers: settings are polled, so an odd value must never open a message box.
class TQuietRegistry : public FXRegistry {
public:
    TQuietRegistry() { SetErrorMessage(false); }
};

}  // namespace

// --- System settings -------------------------------------------------------------------------------------------

bool GetAppsUseDarkTheme() {
    // Polled ten times a second: one read, whose outcome also tells whether the value exists.
    TQuietRegistry Registry;
    const int32_t Value = Registry.GetIntValue(PersonalizeKey, AppsUseLightThemeValue);
    switch (Registry.LastError()) {
        case TRegistryError::reNone:
            return Value != 1;
        case TRegistryError::reReadError:
            return true;  // there, but not the number 1
        default:
            return false;  // no key or no value
    }
}

TColor GetSystemAccentColor(bool Lighten) {
    TQuietRegistry Registry;
    TColor Color = DefaultSystemAccentColor;
    const int32_t Value = Registry.GetIntValue(AccentKey, AccentColorValue);
    if (Registry.LastError() == TRegistryError::reNone)
        Color = uint32_t(Value) % 0xFF000000u;
    if (Lighten)
        Color = Orvex::Colors::ChangeColorLight(Color, 50);
    return Color;
}

int GetWheelScrollLines() {
    TQuietRegistry Registry;
    int32_t Lines = 0;
    if (!Platform::SysUtils::TryStrToInt(Registry.GetStringValue(DesktopKey, WheelScrollLinesValue), Lines))
        return DefaultWheelScrollLines;
    return Lines;
}

int ScrollAmountForLines(int WheelDelta, int PageSize, int FixedStep, int WheelLines) {
    if (WheelDelta == 0)
        return 0;
    const int64_t Sign = WheelDelta > 0 ? 1 : -1;
    int64_t Amount = 0;
    if (FixedStep > 0)
        Amount = -Sign * FixedStep;
    else if (WheelLines == WheelScrollPages)
        Amount = -Sign * PageSize;
    else
        Amount = -Sign * WheelLines * ScrollLinePixels;
    // The wheel setting is free text in the registry: a huge line count scrolls as far as an int reaches.
    return int(std::clamp<int64_t>(Amount, INT_MIN, INT_MAX));
}

int GetScrollAmount(int WheelDelta, int PageSize, int FixedStep) {
    if (WheelDelta == 0 || FixedStep > 0)
        return ScrollAmountForLines(WheelDelta, PageSize, FixedStep, DefaultWheelScrollLines);
    return ScrollAmountForLines(WheelDelta, PageSize, FixedStep, GetWheelScrollLines());
}

TWindowsVersion GetWindowsVersionInfo() {
    return Platform::SystemFunctions::WindowsVersion();
}

float GetWindowsVersion() {
    const TWindowsVersion Version = GetWindowsVersionInfo();
    return float(Version.Major) + float(Version.Minor) / 10.0f;
}

bool IsWindowsBuildOrNewer(uint32_t Build) {
    const TWindowsVersion Version = GetWindowsVersionInfo();
    return Version.Major > 10 || (Version.Major == 10 && Version.Minor == 0 && Version.Build >= Build);
}

// --- Paths -----------------------------------------------------------------------------------------------------

// The templates behave exactly like the general library's; only the folder numbering is the framework's own.
std::wstring ExpandPath(const std::wstring& Text) {
    return Tav::Windows::ExpandPath(Text);
}

std::wstring ExpandEnvironmentVars(const std::wstring& Text) {
    return Tav::Windows::ExpandEnvironmentVars(Text);
}

std::wstring ReplaceShellFolders(const std::wstring& Text) {
    return Tav::Windows::ReplaceShellFolders(Text);
}

std::wstring UserShellFolderValueName(uint8_t Index) {
    if (Index >= UserShellFolderCount || UserFolderNames[Index] == nullptr)
        return L"";
    return UserFolderNames[Index];
}

std::wstring GetUserShellFolder(uint8_t Index) {
    if (Index >= UserShellFolderCount)
        return L"";
    if (Index == 0)
        return ExpandPath(L"%USERPROFILE%");
    TQuietRegistry Registry;
    return ExpandPath(Registry.GetStringValue(UserShellFoldersKey, UserFolderNames[Index]));
}

// --- Files -----------------------------------------------------------------------------------------------------

int GetFileTypeBySignature(const std::wstring& FileName) {
    struct TSignature {
        int Kind;
        std::string_view Bytes;
    };
    using namespace std::string_view_literals;
    // In this order: the first signature that the file starts with wins.
    static const TSignature Signatures[] = {
        {FileKindBitmap, "\x42\x4D"sv},       {FileKindPNG, "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A"sv},
        {FileKindJPEG, "\xFF\xD8\xFF"sv},     {FileKindJPEG, "\x49\x46\x00\x01"sv},
        {FileKindGIF, "\x47\x49\x46"sv},      {FileKindTIFF, "\x49\x49\x2A\x00"sv},
        {FileKindTIFF, "\x4D\x4D\x00\x2A"sv}, {FileKindMP3, "\x49\x44\x33"sv},
        {FileKindMP3, "\xFF\xFB"sv},          {FileKindMP3, "\xFF\xF3"sv},
        {FileKindMP3, "\xFF\xF2"sv},          {FileKindFLAC, "\x66\x4C\x61\x43"sv},
        {FileKindMIDI, "\x4D\x54\x68\x64"sv}, {FileKindOgg, "\x4F\x67\x67\x53"sv},
        {FileKindAU, "\x2E\x73\x6E\x64"sv},   {FileKindM3U, "\x23\x45\x58\x54\x4D\x33\x55"sv},
        {FileKindExecutable, "\x4D\x5A"sv},   {FileKindCompoundDocument, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv},
        {FileKindZIP, "\x50\x4B\x03\x04"sv},  {FileKindZIP, "\x50\x4B\x05\x06"sv},
        {FileKindZIP, "\x50\x4B\x07\x08"sv},
    };

    Platform::Handles::UniqueFile File(::CreateFileW(FileName.c_str(), GENERIC_READ,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File)
        return FileKindUnknown;
    char Head[16];
    DWORD Read = 0;
    if (!::ReadFile(File.get(), Head, sizeof(Head), &Read, nullptr))
        return FileKindUnknown;
    const std::string_view Start(Head, Read);
    for (const TSignature& Signature : Signatures)
        if (Start.starts_with(Signature.Bytes))
            return Signature.Kind;
    return FileKindUnknown;
}

}  // namespace Orvex::Utilities
