#pragma once
// The UI framework's registry access through hive-qualified paths: only the five long hive names are recognised,
// and failures never reach the caller: they are reported in a message box (which tests can replace).

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tav.Registry.h"

namespace Orvex::Registry {

// Registry view sent with every open: rmWindows32 / rmWindows64 select the 32- or 64-bit view, the others none.
enum class TRegistryMode { rmUnloaded, rmWindows32, rmWindows64, rmAutomatic };
// What went wrong in the last operation that failed (reNone after one that did not).
enum class TRegistryError { reNone, reAccessDenied, reKeyNoExist, reReadError };

using Tav::Registry::TRegDataType;

// The three texts of the error message box.
inline constexpr const wchar_t* ReadErrorText = L"Windows Registry Error: Cannot read from the Windows Registry";
inline constexpr const wchar_t* KeyNoExistText = L"Windows Registry Error: The specified key does not exist";
inline constexpr const wchar_t* AccessDeniedText = L"Windows Registry Error: Access Denied";

// Shows the message of a failed operation. The default is a modal message box centred on the screen; a test
// installs its own to see the message without blocking. An empty function restores the default. May be called
// from any thread that uses the registry classes.
using TRegistryMessageHook = std::function<void(const std::wstring& Text)>;
void SetRegistryMessageHook(TRegistryMessageHook Hook);

// Which failures are reported: a key or value that is simply missing never is (reads give their empty result,
// deletes have nothing to do), so that code polling a setting that the user's system lacks stays quiet. Real
// errors are: a read of a value of another type, a write that could not be stored (a missing key included: writes
// never create keys), a key that could not be created, copied or deleted, and any error of the system other than
// "not found". They set LastError and, while ErrorMessage is on (the default), show the message box.
class FXRegistry {
public:
    FXRegistry();
    virtual ~FXRegistry();
    FXRegistry(const FXRegistry&) = delete;
    FXRegistry& operator=(const FXRegistry&) = delete;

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

    // Values; the empty name is the key's default value. Failure values: false, "", 0, 0.0, rdUnknown.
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

    // Writes never create the key: a write into a missing key fails (and is reported).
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

    // Sets rmWindows64 (the view a 64-bit program wants, WOW64 or not).
    void ResetRegistryMode();
    // Loads the mode when it is rmUnloaded; always true.
    bool WinModeLoaded();
    void SetNewRegistryMode(TRegistryMode AMode) { FRegistryMode = AMode; }

    TRegistryError LastError() const noexcept { return FLastError; }
    void SetLastError(TRegistryError Value) noexcept { FLastError = Value; }
    // Whether real errors show the message box; LastError is recorded either way.
    bool ErrorMessage() const noexcept { return FErrorMessage; }
    void SetErrorMessage(bool Value) noexcept { FErrorMessage = Value; }
    TRegistryMode RegistryMode() const noexcept { return FRegistryMode; }
    void SetRegistryMode(TRegistryMode Value) noexcept { FRegistryMode = Value; }
    bool AutomaticHive() const noexcept { return FAutoHive; }
    void SetAutomaticHive(bool Value) noexcept { FAutoHive = Value; }
    HKEY DefaultHive() const noexcept { return FDefaultHive; }
    void SetDefaultHive(HKEY Value) noexcept { FDefaultHive = Value; }
    // Every path is taken relative to this hive; hive names in paths are no longer recognised.
    HKEY ManualHive() const noexcept { return FDefaultHive; }
    void SetManualHive(HKEY Value) noexcept;

private:
    enum class TOperationKind { Read, Rename, Other };

    // Points FRegistry at the hive the path names and returns the path to hand to it.
    std::wstring Resolve(const std::wstring& KeyLocation);
    // Runs one operation: real errors become `Failure`, a LastError and (maybe) the message box.
    template <typename T, typename Body>
    T Run(TOperationKind Kind, T Failure, Body&& Operation);
    template <typename Body>
    void RunVoid(TOperationKind Kind, Body&& Operation);
    void Report(TOperationKind Kind, TRegistryError Error);

    TRegistryError FLastError = TRegistryError::reNone;
    bool FErrorMessage = true;
    Tav::Registry::TWinRegistry FRegistry;  // errors raised, hive set per operation
    TRegistryMode FRegistryMode = TRegistryMode::rmUnloaded;
    HKEY FHive = HKEY_CURRENT_USER;
    HKEY FDefaultHive = HKEY_CURRENT_USER;
    bool FAutoHive = true;
};

// One operation each, on a fresh FXRegistry with default settings (message box included).
class FXQuickReg {
public:
    static bool CreateKey(const std::wstring& KeyLocation);
    static bool KeyExists(const std::wstring& KeyLocation);
    static bool DeleteKey(const std::wstring& KeyLocation);
    static bool RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName);
    static std::wstring GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName);
    static bool DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName);
};

}  // namespace Orvex::Registry
