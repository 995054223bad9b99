#include "Orvex.Registry.h"

#include <mutex>
#include <utility>

namespace Orvex::Registry {

namespace {

using Tav::Registry::ERegistryException;
using Tav::Registry::TWinRegistry;

// The only hive names the framework recognises in a path, compared exactly as written.
struct THiveName {
    const wchar_t* Name;
    HKEY Hive;
};
const THiveName HiveNames[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

bool IsMissing(LONG Code) {
    return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
}

std::mutex HookLock;
TRegistryMessageHook& MessageHook() {
    static TRegistryMessageHook* Hook = new TRegistryMessageHook;  // never freed: usable until the very end
    return *Hook;
}

void ShowRegistryMessage(const std::wstring& Text) {
    TRegistryMessageHook Hook;
    {
        std::lock_guard<std::mutex> Guard(HookLock);
        Hook = MessageHook();
    }
    if (Hook) {
        Hook(Text);
        return;
    }
    // Without an owner window the box is centred on the screen.
    ::MessageBoxW(nullptr, Text.c_str(), L"Windows Registry", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

Tav::Registry::TRegistryMode ToLibraryMode(TRegistryMode Mode) {
    switch (Mode) {
        case TRegistryMode::rmWindows32:
            return Tav::Registry::TRegistryMode::Windows32;
        case TRegistryMode::rmWindows64:
            return Tav::Registry::TRegistryMode::Windows64;
        case TRegistryMode::rmAutomatic:
            return Tav::Registry::TRegistryMode::Automatic;
        default:
            return Tav::Registry::TRegistryMode::Unloaded;
    }
}

}  // namespace

void SetRegistryMessageHook(TRegistryMessageHook Hook) {
    std::lock_guard<std::mutex> Guard(HookLock);
    MessageHook() = std::move(Hook);
}

// ---------------------------------------------------------------------------------------------------------------

FXRegistry::FXRegistry() {
    // Errors come back as exceptions so that this class can tell "missing" from a real failure.
    FRegistry.SetSilenceErrors(false);
}

FXRegistry::~FXRegistry() = default;

void FXRegistry::SetManualHive(HKEY Value) noexcept {
    FDefaultHive = Value;
    FAutoHive = false;
}

std::wstring FXRegistry::Resolve(const std::wstring& KeyLocation) {
    std::wstring Path = KeyLocation;
    if (Path.empty() || Path.back() != L'\\')
        Path += L'\\';
    if (Path.starts_with(L"Computer\\"))
        Path.erase(0, 9);
    FHive = FDefaultHive;
    if (FAutoHive) {
        const size_t Separator = Path.find(L'\\');
        const std::wstring First = Path.substr(0, Separator);
        for (const THiveName& Entry : HiveNames)
            if (First == Entry.Name) {
                FHive = Entry.Hive;
                Path.erase(0, Separator + 1);
                break;
            }
    }
    FRegistry.SetManualHive(FHive);
    FRegistry.SetRegistryMode(ToLibraryMode(FRegistryMode));
    // The library class would take a leading "Computer" component of the rest (a key of that name) for the
    // prefix it drops; giving it the prefix itself keeps the rest intact.
    return L"Computer\\" + Path;
}

void FXRegistry::Report(TOperationKind Kind, TRegistryError Error) {
    FLastError = Error;
    if (!FErrorMessage)
        return;
    switch (Kind) {
        case TOperationKind::Read:
            ShowRegistryMessage(ReadErrorText);
            break;
        case TOperationKind::Rename:
            ShowRegistryMessage(KeyNoExistText);
            break;
        default:
            ShowRegistryMessage(AccessDeniedText);
            break;
    }
}

template <typename T, typename Body>
T FXRegistry::Run(TOperationKind Kind, T Failure, Body&& Operation) {
    FLastError = TRegistryError::reNone;
    try {
        return Operation();
    } catch (const ERegistryException& E) {
        if (Kind == TOperationKind::Read && IsMissing(E.ErrorCode)) {
            // Nothing to read is an answer, not an error.
            FLastError = TRegistryError::reKeyNoExist;
        } else if (Kind == TOperationKind::Read) {
            Report(Kind, TRegistryError::reReadError);
        } else if (Kind == TOperationKind::Rename || IsMissing(E.ErrorCode)) {
            Report(Kind, TRegistryError::reKeyNoExist);
        } else {
            Report(Kind, TRegistryError::reAccessDenied);
        }
    } catch (...) {
        // Errors of any kind stay here.
        Report(Kind, Kind == TOperationKind::Read ? TRegistryError::reReadError : TRegistryError::reAccessDenied);
    }
    return Failure;
}

template <typename Body>
void FXRegistry::RunVoid(TOperationKind Kind, Body&& Operation) {
    Run(Kind, 0, [&] {
        Operation();
        return 0;
    });
}

// --- Keys ------------------------------------------------------------------------------------------------------

bool FXRegistry::CreateKey(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Other, false, [&] { return FRegistry.CreateKey(Resolve(KeyLocation)); });
}

bool FXRegistry::KeyExists(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Read, false, [&] { return FRegistry.KeyExists(Resolve(KeyLocation)); });
}

bool FXRegistry::DeleteKey(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Other, false, [&] { return FRegistry.DeleteKey(Resolve(KeyLocation)); });
}

std::wstring FXRegistry::CloneKey(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Other, std::wstring(), [&] { return FRegistry.CloneKey(Resolve(KeyLocation)); });
}

bool FXRegistry::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName) {
    return Run(TOperationKind::Rename, false, [&] { return FRegistry.RenameKey(Resolve(KeyLocation), NewName); });
}

bool FXRegistry::MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete) {
    return Run(TOperationKind::Other, false,
               [&] { return FRegistry.MoveKey(Resolve(KeyLocation), NewLocation, AlsoDelete); });
}

bool FXRegistry::CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation) {
    return MoveKey(KeyLocation, NewLocation, false);
}

std::vector<std::wstring> FXRegistry::GetKeyNames(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Read, std::vector<std::wstring>(),
               [&] { return FRegistry.GetKeyNames(Resolve(KeyLocation)); });
}

std::vector<std::wstring> FXRegistry::GetValueNames(const std::wstring& KeyLocation) {
    return Run(TOperationKind::Read, std::vector<std::wstring>(),
               [&] { return FRegistry.GetValueNames(Resolve(KeyLocation)); });
}

// --- Values ----------------------------------------------------------------------------------------------------

bool FXRegistry::GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, false, [&] { return FRegistry.GetValueExists(Resolve(KeyLocation), ValueName); });
}

bool FXRegistry::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Other, false, [&] { return FRegistry.DeleteValue(Resolve(KeyLocation), ValueName); });
}

std::wstring FXRegistry::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, std::wstring(),
               [&] { return FRegistry.GetStringValue(Resolve(KeyLocation), ValueName); });
}

int32_t FXRegistry::GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, int32_t(0),
               [&] { return FRegistry.GetIntValue(Resolve(KeyLocation), ValueName); });
}

bool FXRegistry::GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, false, [&] { return FRegistry.GetBooleanValue(Resolve(KeyLocation), ValueName); });
}

double FXRegistry::GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, 0.0, [&] { return FRegistry.GetFloatValue(Resolve(KeyLocation), ValueName); });
}

int64_t FXRegistry::GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, int64_t(0),
               [&] { return FRegistry.GetCurrencyValue(Resolve(KeyLocation), ValueName); });
}

double FXRegistry::GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

double FXRegistry::GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

double FXRegistry::GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

TRegDataType FXRegistry::GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, TRegDataType::rdUnknown,
               [&] { return FRegistry.GetValueType(Resolve(KeyLocation), ValueName); });
}

std::wstring FXRegistry::GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, std::wstring(),
               [&] { return FRegistry.GetValueAsString(Resolve(KeyLocation), ValueName); });
}

std::wstring FXRegistry::GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Run(TOperationKind::Read, std::wstring(),
               [&] { return FRegistry.GetValueAsStringEx(Resolve(KeyLocation), ValueName); });
}

void FXRegistry::WriteStringValue(const std::wstring& KeyLocation,
                                  const std::wstring& ItemName,
                                  const std::wstring& Value) {
    RunVoid(TOperationKind::Other, [&] { FRegistry.WriteStringValue(Resolve(KeyLocation), ItemName, Value); });
}

void FXRegistry::WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value) {
    RunVoid(TOperationKind::Other, [&] { FRegistry.WriteIntValue(Resolve(KeyLocation), ItemName, Value); });
}

void FXRegistry::WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value) {
    RunVoid(TOperationKind::Other, [&] { FRegistry.WriteBooleanValue(Resolve(KeyLocation), ItemName, Value); });
}

void FXRegistry::WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    RunVoid(TOperationKind::Other, [&] { FRegistry.WriteFloatValue(Resolve(KeyLocation), ItemName, Value); });
}

void FXRegistry::WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, int64_t Value) {
    RunVoid(TOperationKind::Other, [&] { FRegistry.WriteCurrency(Resolve(KeyLocation), ItemName, Value); });
}

void FXRegistry::WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const std::wstring& Value) {
    WriteStringValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const wchar_t* Value) {
    WriteStringValue(KeyLocation, ItemName, Value ? std::wstring(Value) : std::wstring());
}

void FXRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value) {
    WriteIntValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value) {
    WriteBooleanValue(KeyLocation, ItemName, Value);
}

void FXRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

// --- Views -----------------------------------------------------------------------------------------------------

void FXRegistry::ResetRegistryMode() {
    FRegistry.ResetRegistryMode();
    FRegistryMode = TRegistryMode::rmWindows64;
}

bool FXRegistry::WinModeLoaded() {
    if (FRegistryMode == TRegistryMode::rmUnloaded)
        ResetRegistryMode();
    return true;
}

// --- FXQuickReg ------------------------------------------------------------------------------------------------

bool FXQuickReg::CreateKey(const std::wstring& KeyLocation) {
    return FXRegistry().CreateKey(KeyLocation);
}

bool FXQuickReg::KeyExists(const std::wstring& KeyLocation) {
    return FXRegistry().KeyExists(KeyLocation);
}

bool FXQuickReg::DeleteKey(const std::wstring& KeyLocation) {
    return FXRegistry().DeleteKey(KeyLocation);
}

bool FXQuickReg::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName) {
    return FXRegistry().RenameKey(KeyLocation, NewName);
}

std::wstring FXQuickReg::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return FXRegistry().GetStringValue(KeyLocation, ValueName);
}

bool FXQuickReg::GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return FXRegistry().GetValueExists(KeyLocation, ValueName);
}

bool FXQuickReg::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return FXRegistry().DeleteValue(KeyLocation, ValueName);
}

}  // namespace Orvex::Registry
