#pragma once
// One-line registry access through full, hive-qualified key paths ("HKLM\SOFTWARE\...", "Computer\HKCU\...").
// Every operation opens what it needs, does one thing and closes it again; errors are silenced by default.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform.SysUtils.h"

namespace Tav::Registry {

// Registry view sent with every open: Windows32/Windows64 select the 32- or 64-bit view, the others none.
enum class TRegistryMode { Unloaded, Windows32, Windows64, Automatic };

enum class TRegDataType {
    rdUnknown,
    rdString,
    rdExpandString,
    rdInteger,
    rdBinary,
    rdIntegerBE,
    rdLink,
    rdMultiString,
    rdInt64
};

// A registry call that failed; ErrorCode is the system's code when there is one (0 for a type mismatch).
class ERegistryException : public Platform::SysUtils::Exception {
public:
    explicit ERegistryException(std::wstring message, LONG errorCode = 0)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    LONG ErrorCode;
};

class TWinRegistry {
public:
    TWinRegistry();
    virtual ~TWinRegistry();
    TWinRegistry(const TWinRegistry&) = delete;
    TWinRegistry& operator=(const TWinRegistry&) = delete;

    // Key operations. A key whose parent is missing is never looked for anywhere else: KeyExists and DeleteKey
    // give false, CreateKey creates the missing parents.
    bool CreateKey(const std::wstring& KeyLocation);
    bool KeyExists(const std::wstring& KeyLocation);
    bool DeleteKey(const std::wstring& KeyLocation);
    // Copies the key beside itself as "Name(2)", "Name(3)", ... and returns the new name (not a path).
    std::wstring CloneKey(const std::wstring& KeyLocation);
    // NewName is a sibling name, not a path.
    bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    // NewLocation is a key path in the same hive, without "Computer" or a hive name.
    bool MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete);
    bool CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation);

    std::vector<std::wstring> GetKeyNames(const std::wstring& KeyLocation);
    std::vector<std::wstring> GetValueNames(const std::wstring& KeyLocation);

    // Values; the empty name is the key's default value.
    bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    int32_t GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    bool GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    int64_t GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName);  // amount x 10000
    double GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    double GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    TRegDataType GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName);
    // Strings as they are, REG_DWORD in decimal, anything else "".
    std::wstring GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName);
    // Any type: strings as they are, 32/64-bit integers in decimal, other data as hexadecimal bytes.
    std::wstring GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName);

    // Writes never create the key: a write into a missing key fails.
    void WriteStringValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value);
    void WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value);
    void WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value);
    void WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, int64_t Value);
    void WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);
    void WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);

    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value);
    // Keeps a string literal from turning into the bool overload.
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const wchar_t* Value);
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value);
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value);
    // Also the date and time forms: they are stored alike.
    void WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value);

    // Canonical name of a predefined hive, "Unknown" for any other handle.
    static std::wstring HiveToString(HKEY Hive);
    // Exact, case-sensitive match against the hive names (callers pass upper case).
    static HKEY StringToHive(const std::wstring& AString, HKEY Default);
    static bool StringToHiveEx(const std::wstring& AString, HKEY& Hive);

    void ResetRegistryMode();
    bool WinModeLoaded();

    TRegistryMode RegistryMode() const { return FRegistryMode; }
    void SetRegistryMode(TRegistryMode Value) { FRegistryMode = Value; }
    bool SilenceErrors() const { return FSilenceErrors; }
    void SetSilenceErrors(bool Value) { FSilenceErrors = Value; }
    bool AutomaticHive() const { return FAutoHive; }
    void SetAutomaticHive(bool Value) { FAutoHive = Value; }
    HKEY DefaultHive() const { return FDefaultHive; }
    void SetDefaultHive(HKEY Value) { FDefaultHive = Value; }
    // Every path is taken relative to this hive; hive names in paths are no longer recognised.
    HKEY ManualHive() const { return FDefaultHive; }
    void SetManualHive(HKEY Value);

private:
    struct TKeyPath {
        std::wstring Parent;  // "" is the hive's root
        std::wstring Name;
    };

    // Chooses FHive and returns the key path below it, without the trailing separator.
    std::wstring ResolvePath(const std::wstring& KeyLocation);
    TKeyPath ResolveKeyPath(const std::wstring& KeyLocation);
    REGSAM Access(REGSAM Kind) const;
    // The names Enumerate lists in a key; none for a missing key.
    std::vector<std::wstring> ListNames(const std::wstring& KeyLocation,
                                        LONG (*Enumerate)(HKEY, std::vector<std::wstring>&),
                                        const wchar_t* FailureText);

    void ReadBinary8(const std::wstring& KeyLocation, const std::wstring& ValueName, void* Data);
    void WriteData(const std::wstring& KeyLocation,
                   const std::wstring& ItemName,
                   DWORD Type,
                   const void* Data,
                   DWORD Size);
    bool CopyTree(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete);

    TRegistryMode FRegistryMode = TRegistryMode::Unloaded;
    HKEY FHive = HKEY_CURRENT_USER;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
    bool FSilenceErrors = true;
};

// One operation each, on a fresh TWinRegistry with default settings; never raises registry errors.
class TQuickReg {
public:
    static bool CreateKey(const std::wstring& KeyLocation);
    static bool KeyExists(const std::wstring& KeyLocation);
    static bool DeleteKey(const std::wstring& KeyLocation);
    static bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    static std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static int32_t GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool GetBoolValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    // True when the write succeeded and the value is there afterwards.
    static bool WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, const std::wstring& AValue);
    static bool WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, const wchar_t* AValue);
    static bool WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, int32_t AValue);
    static bool WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, bool AValue);
    static bool ValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
};

}  // namespace Tav::Registry
