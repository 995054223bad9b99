#include "Tav.Registry.h"

#include <array>
#include <cstring>

#include "Platform.Handles.h"
#include "Platform.SystemFunctions.h"

namespace Tav::Registry {

namespace {

using Platform::Handles::UniqueHKey;
using Platform::SysUtils::IntToStr;
using Platform::SysUtils::SysErrorMessage;
using Platform::SysUtils::UpperCaseAscii;

constexpr REGSAM AccessRead = KEY_READ;        // 0x20019
constexpr REGSAM AccessWrite = KEY_WRITE;      // 0x20006
constexpr REGSAM AccessFull = KEY_ALL_ACCESS;  // 0xF003F
// What RegDeleteTreeW needs on the key whose contents it removes.
constexpr REGSAM AccessDeleteTree = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;

struct THiveNames {
    HKEY Hive;
    std::array<const wchar_t*, 3> Names;  // first is canonical; unused slots are null
};

const std::array<THiveNames, 7> HiveNames = {{
    {HKEY_CLASSES_ROOT, {L"HKEY_CLASSES_ROOT", L"HKCR", L"HKEY_CLASSES"}},
    {HKEY_CURRENT_USER, {L"HKEY_CURRENT_USER", L"HKCU", L"HKEY_USER"}},
    {HKEY_LOCAL_MACHINE, {L"HKEY_LOCAL_MACHINE", L"HKLM", L"HKEY_MACHINE"}},
    {HKEY_USERS, {L"HKEY_USERS", L"HKU", nullptr}},
    {HKEY_CURRENT_CONFIG, {L"HKEY_CURRENT_CONFIG", L"HKCC", L"HKEY_CONFIG"}},
    {HKEY_PERFORMANCE_DATA, {L"HKEY_PERFORMANCE_DATA", L"HKPD", nullptr}},
    {HKEY_DYN_DATA, {L"HKEY_DYN_DATA", L"HKEY_DD", nullptr}},
}};

bool IsMissing(LONG rc) {
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND;
}

[[noreturn]] void Fail(const std::wstring& text, LONG rc = 0) {
    if (rc == 0)
        throw ERegistryException(text);
    throw ERegistryException(text + L": " + SysErrorMessage(DWORD(rc)), rc);
}

// Runs one operation under the error policy: a registry error either reaches the caller or becomes `failure`.
template <typename T, typename Body>
T Guarded(bool silence, T failure, Body&& body) {
    try {
        return body();
    } catch (const ERegistryException&) {
        if (!silence)
            throw;
        return failure;
    }
}

template <typename Body>
void GuardedVoid(bool silence, Body&& body) {
    try {
        body();
    } catch (const ERegistryException&) {
        if (!silence)
            throw;
    }
}

// An open key. The empty path is the root itself, which is borrowed rather than opened again, so that a
// predefined hive handle is never closed here.
class TOpenKey {
public:
    LONG Open(HKEY root, const std::wstring& path, REGSAM access) {
        FOwner.reset();
        FKey = nullptr;
        if (path.empty()) {
            FKey = root;
            return ERROR_SUCCESS;
        }
        const LONG rc = ::RegOpenKeyExW(root, path.c_str(), 0, access, FOwner.put());
        if (rc == ERROR_SUCCESS)
            FKey = FOwner.get();
        return rc;
    }
    HKEY get() const { return FKey; }
    explicit operator bool() const { return FKey != nullptr; }

private:
    UniqueHKey FOwner;
    HKEY FKey = nullptr;
};

std::wstring JoinPath(const std::wstring& parent, const std::wstring& name) {
    return parent.empty() ? name : parent + L"\\" + name;
}

// Registry names compare without regard to case.
bool SameName(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return ::CompareStringOrdinal(a, int(aLength), b, int(bLength), TRUE) == CSTR_EQUAL;
}

// True when `path` is `base` or lies below it.
bool IsSameOrBelow(const std::wstring& path, const std::wstring& base) {
    if (path.size() < base.size() || !SameName(path.c_str(), base.size(), base.c_str(), base.size()))
        return false;
    return path.size() == base.size() || path[base.size()] == L'\\';
}

LONG QueryValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data) {
    // The value may grow between the size query and the read; try again a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = 0;
        LONG rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS)
            return rc;
        data.assign(size + sizeof(wchar_t), 0);  // room for a terminator the data may lack
        size = DWORD(data.size());
        rc = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc == ERROR_SUCCESS)
            data.resize(size);
        return rc;
    }
    return ERROR_MORE_DATA;
}

// Text of string data: up to the first terminator, or all of it when there is none.
std::wstring DataToString(const std::vector<BYTE>& data) {
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    if (end != std::wstring::npos)
        text.resize(end);
    return text;
}

std::wstring DataToHex(const std::vector<BYTE>& data) {
    static const wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(data.size() * 2);
    for (const BYTE b : data) {
        text += Digits[b >> 4];
        text += Digits[b & 0x0F];
    }
    return text;
}

TRegDataType ToRegDataType(DWORD type) {
    switch (type) {
        case REG_SZ:
            return TRegDataType::rdString;
        case REG_EXPAND_SZ:
            return TRegDataType::rdExpandString;
        case REG_DWORD:
            return TRegDataType::rdInteger;
        case REG_BINARY:
            return TRegDataType::rdBinary;
        case REG_DWORD_BIG_ENDIAN:
            return TRegDataType::rdIntegerBE;
        case REG_LINK:
            return TRegDataType::rdLink;
        case REG_MULTI_SZ:
            return TRegDataType::rdMultiString;
        case REG_QWORD:
            return TRegDataType::rdInt64;
        default:
            return TRegDataType::rdUnknown;
    }
}

LONG EnumKeyNames(HKEY key, std::vector<std::wstring>& names) {
    wchar_t buffer[256];  // key names are at most 255 characters
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(std::size(buffer));
        const LONG rc = ::RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(buffer, length);
    }
}

LONG EnumValueNames(HKEY key, std::vector<std::wstring>& names) {
    std::vector<wchar_t> buffer(16384);  // value names are at most 16383 characters
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(buffer.size());
        const LONG rc = ::RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(buffer.data(), length);
    }
}

bool SubkeyExists(HKEY parent, const std::wstring& name, REGSAM view) {
    UniqueHKey key;
    const LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, AccessRead | view, key.put());
    // A key that denies reading is still there.
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

// Copies every value and every subkey of `source` into `destination`, recursively; deletes nothing.
void CopyContents(HKEY source, HKEY destination, REGSAM view) {
    std::vector<std::wstring> valueNames;
    LONG rc = EnumValueNames(source, valueNames);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to list the values of a key", rc);
    std::vector<BYTE> data;
    for (const auto& name : valueNames) {
        DWORD type = REG_NONE;
        if (QueryValue(source, name, type, data) != ERROR_SUCCESS)
            continue;  // gone or unreadable since it was listed
        rc = ::RegSetValueExW(destination, name.c_str(), 0, type, data.data(), DWORD(data.size()));
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to set data for '" + name + L"'", rc);
    }

    std::vector<std::wstring> keyNames;
    rc = EnumKeyNames(source, keyNames);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to list the subkeys of a key", rc);
    for (const auto& name : keyNames) {
        UniqueHKey from;
        rc = ::RegOpenKeyExW(source, name.c_str(), 0, AccessRead | view, from.put());
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key '" + name + L"'", rc);
        UniqueHKey to;
        rc = ::RegCreateKeyExW(destination, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, AccessFull | view,
                               nullptr, to.put(), nullptr);
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to create key '" + name + L"'", rc);
        CopyContents(from.get(), to.get(), view);
    }
}

// Copies the subkey `name` of `parent` to the new sibling `newName`.
void CopySibling(HKEY parent, const std::wstring& name, const std::wstring& newName, REGSAM view) {
    UniqueHKey from;
    LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, AccessRead | view, from.put());
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to open key '" + name + L"'", rc);
    UniqueHKey to;
    rc = ::RegCreateKeyExW(parent, newName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, AccessFull | view, nullptr,
                           to.put(), nullptr);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to create key '" + newName + L"'", rc);
    CopyContents(from.get(), to.get(), view);
}

// Deletes the subkey `name` of `parent` with everything below it; false when it is not there.
bool DeleteSubtree(HKEY parent, const std::wstring& name, REGSAM view) {
    // RegDeleteTreeW takes no view flag: open the key in the chosen view and empty it, then remove the key
    // itself with the view-aware call.
    UniqueHKey key;
    LONG rc = ::RegOpenKeyExW(parent, name.c_str(), 0, AccessDeleteTree | view, key.put());
    if (IsMissing(rc))
        return false;
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to delete key '" + name + L"'", rc);
    rc = ::RegDeleteTreeW(key.get(), nullptr);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to delete key '" + name + L"'", rc);
    key.reset();
    rc = ::RegDeleteKeyExW(parent, name.c_str(), view, 0);
    if (rc != ERROR_SUCCESS && !IsMissing(rc))
        Fail(L"Failed to delete key '" + name + L"'", rc);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

TWinRegistry::TWinRegistry() = default;
TWinRegistry::~TWinRegistry() = default;

void TWinRegistry::SetManualHive(HKEY Value) {
    FDefaultHive = Value;
    FAutoHive = false;
}

std::wstring TWinRegistry::ResolvePath(const std::wstring& KeyLocation) {
    std::wstring path = KeyLocation;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    if (path.starts_with(L"Computer\\"))
        path.erase(0, 9);
    FHive = FDefaultHive;
    if (FAutoHive) {
        const size_t separator = path.find(L'\\');
        HKEY hive = nullptr;
        if (StringToHiveEx(UpperCaseAscii(path.substr(0, separator)), hive)) {
            FHive = hive;
            path.erase(0, separator + 1);
        }
    }
    if (!path.empty())
        path.pop_back();
    return path;
}

TWinRegistry::TKeyPath TWinRegistry::ResolveKeyPath(const std::wstring& KeyLocation) {
    const std::wstring path = ResolvePath(KeyLocation);
    const size_t separator = path.rfind(L'\\');
    if (separator == std::wstring::npos)
        return {L"", path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

REGSAM TWinRegistry::Access(REGSAM Kind) const {
    switch (FRegistryMode) {
        case TRegistryMode::Windows32:
            return Kind | KEY_WOW64_32KEY;
        case TRegistryMode::Windows64:
            return Kind | KEY_WOW64_64KEY;
        default:
            return Kind;
    }
}

// --- Keys ------------------------------------------------------------------------------------------------------

bool TWinRegistry::CreateKey(const std::wstring& KeyLocation) {
    return Guarded(FSilenceErrors, false, [&] {
        const std::wstring path = ResolvePath(KeyLocation);
        if (path.empty())
            return true;  // the hive itself
        // Missing parents are created with the key.
        UniqueHKey key;
        const LONG rc = ::RegCreateKeyExW(FHive, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access(AccessWrite),
                                          nullptr, key.put(), nullptr);
        if (rc == ERROR_SUCCESS)
            return true;
        // A key that exists but may not be written to is still there afterwards.
        if (rc == ERROR_ACCESS_DENIED) {
            const TKeyPath split = ResolveKeyPath(KeyLocation);
            TOpenKey parent;
            if (parent.Open(FHive, split.Parent, Access(AccessRead)) == ERROR_SUCCESS &&
                SubkeyExists(parent.get(), split.Name, Access(0)))
                return true;
        }
        Fail(L"Failed to create key '" + path + L"'", rc);
    });
}

bool TWinRegistry::KeyExists(const std::wstring& KeyLocation) {
    const TKeyPath split = ResolveKeyPath(KeyLocation);
    TOpenKey parent;
    if (parent.Open(FHive, split.Parent, Access(AccessRead)) != ERROR_SUCCESS)
        return false;  // never looked for below another parent
    if (split.Name.empty())
        return true;
    return SubkeyExists(parent.get(), split.Name, Access(0));
}

bool TWinRegistry::DeleteKey(const std::wstring& KeyLocation) {
    return Guarded(FSilenceErrors, false, [&] {
        const TKeyPath split = ResolveKeyPath(KeyLocation);
        // An empty name would stand for the hive or for all subkeys of the parent: never delete those.
        if (split.Name.empty())
            return false;
        TOpenKey parent;
        const LONG rc = parent.Open(FHive, split.Parent, Access(AccessFull));
        if (IsMissing(rc))
            return false;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to delete key '" + JoinPath(split.Parent, split.Name) + L"'", rc);
        return DeleteSubtree(parent.get(), split.Name, Access(0));
    });
}

std::wstring TWinRegistry::CloneKey(const std::wstring& KeyLocation) {
    return Guarded(FSilenceErrors, std::wstring(), [&] {
        const TKeyPath split = ResolveKeyPath(KeyLocation);
        if (split.Name.empty())
            return std::wstring();
        TOpenKey parent;
        const LONG rc = parent.Open(FHive, split.Parent, Access(AccessFull));
        if (rc != ERROR_SUCCESS && !IsMissing(rc))
            Fail(L"Failed to open key '" + split.Parent + L"'", rc);
        std::wstring newName;
        for (int64_t number = 2;; ++number) {
            newName = split.Name + L"(" + IntToStr(number) + L")";
            if (!parent || !SubkeyExists(parent.get(), newName, Access(0)))
                break;
        }
        if (parent && SubkeyExists(parent.get(), split.Name, Access(0)))
            CopySibling(parent.get(), split.Name, newName, Access(0));
        return newName;
    });
}

bool TWinRegistry::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName) {
    return Guarded(FSilenceErrors, false, [&] {
        const TKeyPath split = ResolveKeyPath(KeyLocation);
        // A path as the new name could lie inside the key itself: the copy would never end and the delete
        // would take everything with it.
        if (split.Name.empty() || NewName.empty() || NewName.find(L'\\') != std::wstring::npos)
            return false;
        TOpenKey parent;
        const LONG rc = parent.Open(FHive, split.Parent, Access(AccessFull));
        if (IsMissing(rc))
            return false;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key '" + split.Parent + L"'", rc);
        if (SubkeyExists(parent.get(), split.Name, Access(0)) && !SubkeyExists(parent.get(), NewName, Access(0))) {
            CopySibling(parent.get(), split.Name, NewName, Access(0));
            DeleteSubtree(parent.get(), split.Name, Access(0));
        }
        return SubkeyExists(parent.get(), NewName, Access(0));
    });
}

bool TWinRegistry::MoveKey(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete) {
    return Guarded(FSilenceErrors, false, [&] { return CopyTree(KeyLocation, NewLocation, AlsoDelete); });
}

bool TWinRegistry::CopyKey(const std::wstring& KeyLocation, const std::wstring& NewLocation) {
    return MoveKey(KeyLocation, NewLocation, false);
}

bool TWinRegistry::CopyTree(const std::wstring& KeyLocation, const std::wstring& NewLocation, bool AlsoDelete) {
    const TKeyPath split = ResolveKeyPath(KeyLocation);
    if (split.Name.empty())
        Fail(L"A whole hive cannot be moved or copied");
    std::wstring destination = NewLocation;
    while (!destination.empty() && destination.back() == L'\\')
        destination.pop_back();
    if (destination.empty())
        Fail(L"The destination of a key copy must be a key");
    // Copying a key into itself would never end, and the delete afterwards would take the copy with it.
    if (IsSameOrBelow(destination, JoinPath(split.Parent, split.Name)))
        Fail(L"A key cannot be moved or copied into itself");

    TOpenKey parent;
    LONG rc = parent.Open(FHive, split.Parent, Access(AccessFull));
    if (rc != ERROR_SUCCESS && !IsMissing(rc))
        Fail(L"Failed to open key '" + split.Parent + L"'", rc);

    UniqueHKey target;
    rc = ::RegCreateKeyExW(FHive, destination.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, Access(AccessFull), nullptr,
                           target.put(), nullptr);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to create key '" + destination + L"'", rc);

    bool sourceExists = false;
    if (parent) {
        UniqueHKey source;
        rc = ::RegOpenKeyExW(parent.get(), split.Name.c_str(), 0, Access(AccessRead), source.put());
        if (rc == ERROR_SUCCESS) {
            sourceExists = true;
            CopyContents(source.get(), target.get(), Access(0));
        } else if (!IsMissing(rc)) {
            Fail(L"Failed to open key '" + split.Name + L"'", rc);
        }
    }
    target.reset();
    if (AlsoDelete && sourceExists)
        DeleteSubtree(parent.get(), split.Name, Access(0));
    return true;
}

std::vector<std::wstring> TWinRegistry::ListNames(const std::wstring& KeyLocation,
                                                  LONG (*Enumerate)(HKEY, std::vector<std::wstring>&),
                                                  const wchar_t* FailureText) {
    std::vector<std::wstring> names;
    GuardedVoid(FSilenceErrors, [&] {
        TOpenKey key;
        LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessRead));
        if (IsMissing(rc))
            return;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        rc = Enumerate(key.get(), names);
        if (rc != ERROR_SUCCESS)
            Fail(FailureText, rc);
    });
    return names;
}

std::vector<std::wstring> TWinRegistry::GetKeyNames(const std::wstring& KeyLocation) {
    return ListNames(KeyLocation, EnumKeyNames, L"Failed to list the subkeys of a key");
}

std::vector<std::wstring> TWinRegistry::GetValueNames(const std::wstring& KeyLocation) {
    return ListNames(KeyLocation, EnumValueNames, L"Failed to list the values of a key");
}

// --- Values ----------------------------------------------------------------------------------------------------

bool TWinRegistry::GetValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, false, [&] {
        TOpenKey key;
        const LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessRead));
        if (IsMissing(rc))
            return false;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        const LONG query = ::RegQueryValueExW(key.get(), ValueName.c_str(), nullptr, nullptr, nullptr, nullptr);
        return query == ERROR_SUCCESS || query == ERROR_MORE_DATA;
    });
}

bool TWinRegistry::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, false, [&] {
        TOpenKey key;
        LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessWrite));
        if (IsMissing(rc))
            return false;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        rc = ::RegDeleteValueW(key.get(), ValueName.c_str());
        if (IsMissing(rc))
            return false;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to delete value '" + ValueName + L"'", rc);
        return true;
    });
}

std::wstring TWinRegistry::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, std::wstring(), [&] {
        TOpenKey key;
        LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessRead));
        if (IsMissing(rc))
            return std::wstring();
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        rc = QueryValue(key.get(), ValueName, type, data);
        if (IsMissing(rc))
            return std::wstring();
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to get data for '" + ValueName + L"'", rc);
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            Fail(L"Invalid data type for '" + ValueName + L"'");
        return DataToString(data);
    });
}

namespace {

// A typed read: the key and value must exist, with exactly this type and size.
void ReadTyped(HKEY hive,
               const std::wstring& path,
               REGSAM access,
               const std::wstring& name,
               DWORD expectedType,
               void* value,
               size_t size) {
    TOpenKey key;
    LONG rc = key.Open(hive, path, access);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to open key '" + path + L"'", rc);
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    rc = QueryValue(key.get(), name, type, data);
    if (rc != ERROR_SUCCESS)
        Fail(L"Failed to get data for '" + name + L"'", rc);
    if (type != expectedType || data.size() != size)
        Fail(L"Invalid data type for '" + name + L"'");
    std::memcpy(value, data.data(), size);
}

}  // namespace

int32_t TWinRegistry::GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, int32_t(0), [&] {
        int32_t value = 0;
        ReadTyped(FHive, ResolvePath(KeyLocation), Access(AccessRead), ValueName, REG_DWORD, &value, sizeof(value));
        return value;
    });
}

bool TWinRegistry::GetBooleanValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, false, [&] {
        int32_t value = 0;
        ReadTyped(FHive, ResolvePath(KeyLocation), Access(AccessRead), ValueName, REG_DWORD, &value, sizeof(value));
        return value != 0;
    });
}

void TWinRegistry::ReadBinary8(const std::wstring& KeyLocation, const std::wstring& ValueName, void* Data) {
    ReadTyped(FHive, ResolvePath(KeyLocation), Access(AccessRead), ValueName, REG_BINARY, Data, 8);
}

double TWinRegistry::GetFloatValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, 0.0, [&] {
        double value = 0.0;
        ReadBinary8(KeyLocation, ValueName, &value);
        return value;
    });
}

int64_t TWinRegistry::GetCurrencyValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, int64_t(0), [&] {
        int64_t value = 0;
        ReadBinary8(KeyLocation, ValueName, &value);
        return value;
    });
}

double TWinRegistry::GetDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

double TWinRegistry::GetDateValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

double TWinRegistry::GetTimeValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return GetFloatValue(KeyLocation, ValueName);
}

TRegDataType TWinRegistry::GetValueType(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, TRegDataType::rdUnknown, [&] {
        TOpenKey key;
        LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessRead));
        if (IsMissing(rc))
            return TRegDataType::rdUnknown;
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        DWORD type = REG_NONE;
        rc = ::RegQueryValueExW(key.get(), ValueName.c_str(), nullptr, &type, nullptr, nullptr);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            return TRegDataType::rdUnknown;
        return ToRegDataType(type);
    });
}

std::wstring TWinRegistry::GetValueAsString(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    switch (GetValueType(KeyLocation, ValueName)) {
        case TRegDataType::rdUnknown:
        case TRegDataType::rdString:
        case TRegDataType::rdExpandString:
            return GetStringValue(KeyLocation, ValueName);
        case TRegDataType::rdInteger:
            return IntToStr(GetIntValue(KeyLocation, ValueName));
        default:
            return L"";
    }
}

std::wstring TWinRegistry::GetValueAsStringEx(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return Guarded(FSilenceErrors, std::wstring(), [&] {
        TOpenKey key;
        LONG rc = key.Open(FHive, ResolvePath(KeyLocation), Access(AccessRead));
        if (IsMissing(rc))
            return std::wstring();
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key", rc);
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        rc = QueryValue(key.get(), ValueName, type, data);
        if (IsMissing(rc))
            return std::wstring();
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to get data for '" + ValueName + L"'", rc);
        if (data.empty())
            return std::wstring();
        switch (type) {
            case REG_SZ:
            case REG_EXPAND_SZ:
            case REG_LINK:
                return DataToString(data);
            case REG_DWORD:
                if (data.size() == sizeof(int32_t)) {
                    int32_t value;
                    std::memcpy(&value, data.data(), sizeof(value));
                    return IntToStr(value);
                }
                break;
            case REG_QWORD:
                if (data.size() == sizeof(int64_t)) {
                    int64_t value;
                    std::memcpy(&value, data.data(), sizeof(value));
                    return IntToStr(value);
                }
                break;
            default:
                break;
        }
        return DataToHex(data);
    });
}

void TWinRegistry::WriteData(const std::wstring& KeyLocation,
                             const std::wstring& ItemName,
                             DWORD Type,
                             const void* Data,
                             DWORD Size) {
    GuardedVoid(FSilenceErrors, [&] {
        const std::wstring path = ResolvePath(KeyLocation);
        TOpenKey key;
        LONG rc = key.Open(FHive, path, Access(AccessWrite));
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to open key '" + path + L"' for writing", rc);
        rc = ::RegSetValueExW(key.get(), ItemName.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size);
        if (rc != ERROR_SUCCESS)
            Fail(L"Failed to set data for '" + ItemName + L"'", rc);
    });
}

void TWinRegistry::WriteStringValue(const std::wstring& KeyLocation,
                                    const std::wstring& ItemName,
                                    const std::wstring& Value) {
    WriteData(KeyLocation, ItemName, REG_SZ, Value.c_str(), DWORD((Value.size() + 1) * sizeof(wchar_t)));
}

void TWinRegistry::WriteIntValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value) {
    WriteData(KeyLocation, ItemName, REG_DWORD, &Value, sizeof(Value));
}

void TWinRegistry::WriteBooleanValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value) {
    WriteIntValue(KeyLocation, ItemName, Value ? 1 : 0);
}

void TWinRegistry::WriteFloatValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteData(KeyLocation, ItemName, REG_BINARY, &Value, sizeof(Value));
}

void TWinRegistry::WriteCurrency(const std::wstring& KeyLocation, const std::wstring& ItemName, int64_t Value) {
    WriteData(KeyLocation, ItemName, REG_BINARY, &Value, sizeof(Value));
}

void TWinRegistry::WriteDateTimeValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteDate(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteTime(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteValue(const std::wstring& KeyLocation,
                              const std::wstring& ItemName,
                              const std::wstring& Value) {
    WriteStringValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, const wchar_t* Value) {
    WriteStringValue(KeyLocation, ItemName, Value ? std::wstring(Value) : std::wstring());
}

void TWinRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, int32_t Value) {
    WriteIntValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, bool Value) {
    WriteBooleanValue(KeyLocation, ItemName, Value);
}

void TWinRegistry::WriteValue(const std::wstring& KeyLocation, const std::wstring& ItemName, double Value) {
    WriteFloatValue(KeyLocation, ItemName, Value);
}

// --- Hives and views -------------------------------------------------------------------------------------------

std::wstring TWinRegistry::HiveToString(HKEY Hive) {
    for (const auto& row : HiveNames)
        if (row.Hive == Hive)
            return row.Names[0];
    return L"Unknown";
}

HKEY TWinRegistry::StringToHive(const std::wstring& AString, HKEY Default) {
    HKEY hive = Default;
    StringToHiveEx(AString, hive);
    return hive;
}

bool TWinRegistry::StringToHiveEx(const std::wstring& AString, HKEY& Hive) {
    for (const auto& row : HiveNames)
        for (const wchar_t* name : row.Names)
            if (name != nullptr && AString == name) {
                Hive = row.Hive;
                return true;
            }
    return false;
}

void TWinRegistry::ResetRegistryMode() {
    const auto isWow64Process = Platform::SystemFunctions::SystemFunctions().IsWow64Process;
    BOOL wow64 = FALSE;
    if (isWow64Process != nullptr)
        isWow64Process(::GetCurrentProcess(), &wow64);
    // Either way the 64-bit view is the one wanted: a 32-bit build under WOW64 must reach it explicitly, and
    // a 64-bit build sees it anyway.
    FRegistryMode = TRegistryMode::Windows64;
}

bool TWinRegistry::WinModeLoaded() {
    if (FRegistryMode == TRegistryMode::Unloaded)
        ResetRegistryMode();
    return true;
}

// --- TQuickReg -------------------------------------------------------------------------------------------------

bool TQuickReg::CreateKey(const std::wstring& KeyLocation) {
    return TWinRegistry().CreateKey(KeyLocation);
}

bool TQuickReg::KeyExists(const std::wstring& KeyLocation) {
    return TWinRegistry().KeyExists(KeyLocation);
}

bool TQuickReg::DeleteKey(const std::wstring& KeyLocation) {
    return TWinRegistry().DeleteKey(KeyLocation);
}

bool TQuickReg::RenameKey(const std::wstring& KeyLocation, const std::wstring& NewName) {
    return TWinRegistry().RenameKey(KeyLocation, NewName);
}

std::wstring TQuickReg::GetStringValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return TWinRegistry().GetStringValue(KeyLocation, ValueName);
}

int32_t TQuickReg::GetIntValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return TWinRegistry().GetIntValue(KeyLocation, ValueName);
}

bool TQuickReg::GetBoolValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return TWinRegistry().GetIntValue(KeyLocation, ValueName) != 0;
}

namespace {

// A failed write must not be reported as success just because an older value of that name is still there.
template <typename Write>
bool WriteAndCheck(const std::wstring& KeyLocation, const std::wstring& ValueName, Write&& write) {
    TWinRegistry registry;
    registry.SetSilenceErrors(false);
    try {
        write(registry);
    } catch (const ERegistryException&) {
        return false;
    }
    registry.SetSilenceErrors(true);
    return registry.GetValueExists(KeyLocation, ValueName);
}

}  // namespace

bool TQuickReg::WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, const std::wstring& AValue) {
    return WriteAndCheck(KeyLocation, ValueName,
                         [&](TWinRegistry& registry) { registry.WriteStringValue(KeyLocation, ValueName, AValue); });
}

bool TQuickReg::WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, const wchar_t* AValue) {
    return WriteValue(KeyLocation, ValueName, AValue ? std::wstring(AValue) : std::wstring());
}

bool TQuickReg::WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, int32_t AValue) {
    return WriteAndCheck(KeyLocation, ValueName,
                         [&](TWinRegistry& registry) { registry.WriteIntValue(KeyLocation, ValueName, AValue); });
}

bool TQuickReg::WriteValue(const std::wstring& KeyLocation, const std::wstring& ValueName, bool AValue) {
    return WriteValue(KeyLocation, ValueName, int32_t(AValue ? 1 : 0));
}

bool TQuickReg::ValueExists(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return TWinRegistry().GetValueExists(KeyLocation, ValueName);
}

bool TQuickReg::DeleteValue(const std::wstring& KeyLocation, const std::wstring& ValueName) {
    return TWinRegistry().DeleteValue(KeyLocation, ValueName);
}

}  // namespace Tav::Registry
