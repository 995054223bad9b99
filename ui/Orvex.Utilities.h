#pragma once
// Small readers of system settings for the UI framework (dark apps, accent colour, mouse wheel, Windows version),
// the framework's path templates with its own user-folder numbering, and file kinds by their leading bytes.

#include <cstdint>
#include <string>

#include "Platform.Graphics.h"
#include "Platform.SystemFunctions.h"

namespace Orvex::Utilities {

using Platform::Graphics::TColor;

// Where the readers look (below HKEY_CURRENT_USER).
inline constexpr const wchar_t* PersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\\";
inline constexpr const wchar_t* AppsUseLightThemeValue = L"AppsUseLightTheme";
inline constexpr const wchar_t* AccentKey = L"Software\\Microsoft\\Windows\\DWM\\";
inline constexpr const wchar_t* AccentColorValue = L"AccentColor";
inline constexpr const wchar_t* DesktopKey = L"Control Panel\\Desktop";
inline constexpr const wchar_t* WheelScrollLinesValue = L"WheelScrollLines";

// The accent when the system names none: RGB (0, 120, 215).
inline constexpr TColor DefaultSystemAccentColor = 0xD77800;
// Lines per wheel notch when the system names none (or names something that is not a number).
inline constexpr int DefaultWheelScrollLines = 3;
// A wheel setting that scrolls by pages.
inline constexpr int WheelScrollPages = -1;
// Pixels scrolled per line.
inline constexpr int ScrollLinePixels = 50;

// --- System settings ---------------------------------------------------------------------------------------------
// These read the current user's hive only, never write, never raise and never show a message: a missing, unreadable
// or oddly typed setting gives the default.

// True when "AppsUseLightTheme" exists and is not 1.
bool GetAppsUseDarkTheme();
// The DWM accent (an ABGR word) modulo 0xFF000000: an opaque alpha byte is dropped, any other alpha byte stays.
// DefaultSystemAccentColor when absent. With Lighten, passed through ChangeColorLight(+50).
TColor GetSystemAccentColor(bool Lighten);
// "WheelScrollLines" as an integer; DefaultWheelScrollLines when absent or not an integer.
int GetWheelScrollLines();
// Pixels to scroll for a wheel delta: 0 for no delta; otherwise, with S the sign of WheelDelta, -S * FixedStep when
// FixedStep > 0, -S * PageSize when the wheel scrolls by pages, else -S * lines * ScrollLinePixels; an amount beyond
// the int range (a huge line count) is held at its end.
int GetScrollAmount(int WheelDelta, int PageSize, int FixedStep = 0);
// The same with the lines given (what GetScrollAmount reads from the system).
int ScrollAmountForLines(int WheelDelta, int PageSize, int FixedStep, int WheelLines);

// The true version of the running system, whatever the program's manifest says (the system-function table's one
// query).
using TWindowsVersion = Platform::SystemFunctions::TWindowsVersion;
TWindowsVersion GetWindowsVersionInfo();
// Major + Minor / 10: 10.0 on Windows 10 and 11, 6.1 on Windows 7.
float GetWindowsVersion();
// Major > 10, or 10.0 with at least this build.
bool IsWindowsBuildOrNewer(uint32_t Build);

// --- Paths ---------------------------------------------------------------------------------------------------------
// The same templates as the general library's: "shell:" folder names, then %NAME% placeholders.
std::wstring ExpandPath(const std::wstring& Text);
std::wstring ExpandEnvironmentVars(const std::wstring& Text);
std::wstring ReplaceShellFolders(const std::wstring& Text);

// The framework's own user-folder numbering (not the general library's), read from the current user's
// "User Shell Folders" key only and expanded with ExpandPath; "" outside 0..UserShellFolderCount-1 or when the
// value is missing:
//   0 user profile (%USERPROFILE%)  1 AppData        2 Local AppData  3 Personal   4 My Pictures  5 Desktop
//   6 My Music                      7 My Video       8 NetHood        9 Recent    10 Start Menu  11 Startup
//  12 Downloads {374DE290-...}     13 Programs
inline constexpr int UserShellFolderCount = 14;
std::wstring GetUserShellFolder(uint8_t Index);
// The registry value name of a table entry; "" for entry 0 (not read from the registry) and outside the table.
std::wstring UserShellFolderValueName(uint8_t Index);

// --- Files ---------------------------------------------------------------------------------------------------------
// The kind of a file by its first bytes: 1 bitmap, 2 PNG, 3 JPEG, 4 GIF, 6 TIFF, 7 MP3, 9 FLAC, 10 MIDI, 11 Ogg,
// 12 AU, 13 M3U, 14 executable, 15 compound document, 16 ZIP; 0 when unknown or unreadable.
enum : int {
    FileKindUnknown = 0,
    FileKindBitmap = 1,
    FileKindPNG = 2,
    FileKindJPEG = 3,
    FileKindGIF = 4,
    FileKindTIFF = 6,
    FileKindMP3 = 7,
    FileKindFLAC = 9,
    FileKindMIDI = 10,
    FileKindOgg = 11,
    FileKindAU = 12,
    FileKindM3U = 13,
    FileKindExecutable = 14,
    FileKindCompoundDocument = 15,
    FileKindZIP = 16,
};
int GetFileTypeBySignature(const std::wstring& FileName);

}  // namespace Orvex::Utilities
