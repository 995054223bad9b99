#include "Tav.WindowsRT.AppRegistration.h"

#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <optional>
#include <utility>
#include <vector>

#include "Platform.Forms.h"
#include "Platform.IOUtils.h"
#include "Platform.SysUtils.h"
#include "Platform.SystemFunctions.h"
#include "Tav.Registry.h"
#include "Tav.Windows.h"

namespace Tav::WindowsRT::AppRegistration {

namespace {

using Platform::Handles::UniqueFile;
using Platform::Handles::UniqueGdiObject;
using Platform::Handles::UniqueIcon;
using Platform::SystemFunctions::TLateFunction;
using Platform::SysUtils::DirectoryExists;
using Platform::SysUtils::EInOutError;
using Platform::SysUtils::Exception;
using Platform::SysUtils::ExtractFileDir;
using Platform::SysUtils::ExtractFileName;
using Platform::SysUtils::ExtractFilePath;
using Platform::SysUtils::FileExists;
using Platform::SysUtils::ForceDirectories;
using Platform::SysUtils::IncludeTrailingPathDelimiter;
using Platform::SysUtils::TryStrToInt;
using Tav::Registry::TWinRegistry;
using Tav::Windows::ExpandPath;

// shell32 functions, loaded when a caller first needs one rather than at start.
const TLateFunction<decltype(&::ExtractAssociatedIconW)> LateExtractAssociatedIconW{L"shell32.dll",
                                                                                    "ExtractAssociatedIconW"};
const TLateFunction<decltype(&::GetCurrentProcessExplicitAppUserModelID)> LateGetAppUserModelID{
    L"shell32.dll", "GetCurrentProcessExplicitAppUserModelID"};
const TLateFunction<decltype(&::SetCurrentProcessExplicitAppUserModelID)> LateSetAppUserModelID{
    L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID"};

const wchar_t UserIdentityKeys[] = L"HKEY_CURRENT_USER\\Software\\Classes\\AppUserModelId\\";
const wchar_t MachineIdentityKeys[] = L"HKEY_LOCAL_MACHINE\\Software\\Classes\\AppUserModelId\\";
const wchar_t UserStartMenu[] = L"shell:Start Menu";
const wchar_t MachinePrograms[] = L"%systemdrive%\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
const wchar_t LocalAppData[] = L"%localappdata%";
const wchar_t IconFolderBelowLocalAppData[] = L"Microsoft\\Windows\\Notifications\\ActionCenter";

// A separator or a NUL would make the identity address another key or file than the one named after it.
bool IsSingleName(const std::wstring& Identity) {
    return Identity.find_first_of(std::wstring(L"\\/\0", 3)) == std::wstring::npos;
}

bool IsBlank(const std::wstring& Text) {
    return std::all_of(Text.begin(), Text.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
}

// "/" is no more a file-name character than the nine that ValidateFileName replaces; left in, it would put
// the shortcut into another folder.
std::wstring ShortcutFileName(const std::wstring& AppName) {
    std::wstring name = Tav::Windows::ValidateFileName(AppName);
    std::replace(name.begin(), name.end(), L'/', L'_');
    return name + L".lnk";
}

// Initialises COM for the calling thread unless it already is, and undoes exactly what it did.
class TComScope {
public:
    TComScope() : FResult(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComScope() {
        if (SUCCEEDED(FResult))  // S_FALSE too: every successful call is balanced
            ::CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    HRESULT FResult;
};

template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    T* operator->() const { return FPointer; }
    T* Get() const { return FPointer; }
    explicit operator bool() const { return FPointer != nullptr; }
    void** Put() {
        Reset();
        return reinterpret_cast<void**>(&FPointer);
    }
    void Reset() {
        if (FPointer != nullptr)
            std::exchange(FPointer, nullptr)->Release();
    }

private:
    T* FPointer = nullptr;
};

class TPropVariant {
public:
    TPropVariant() { ::PropVariantInit(&FValue); }
    ~TPropVariant() { ::PropVariantClear(&FValue); }
    TPropVariant(const TPropVariant&) = delete;
    TPropVariant& operator=(const TPropVariant&) = delete;
    PROPVARIANT& Value() { return FValue; }
    // A copy of Text as a wide string value, in task memory, which PropVariantClear frees. (The system's inline
    // helper for this copies through shlwapi, a library the program does not otherwise need.)
    HRESULT SetText(const std::wstring& Text) {
        ::PropVariantClear(&FValue);
        const size_t Bytes = (Text.size() + 1) * sizeof(wchar_t);
        auto* Copy = static_cast<wchar_t*>(::CoTaskMemAlloc(Bytes));
        if (Copy == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(Copy, Text.c_str(), Bytes);
        FValue.vt = VT_LPWSTR;
        FValue.pwszVal = Copy;
        return S_OK;
    }

private:
    PROPVARIANT FValue;
};

class TScreenDC {
public:
    TScreenDC() : FDC(::GetDC(nullptr)) {}
    ~TScreenDC() {
        if (FDC != nullptr)
            ::ReleaseDC(nullptr, FDC);
    }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
};

void Append(std::vector<uint8_t>& data, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), p, p + size);
}

}  // namespace

// --- Icons ------------------------------------------------------------------------------------------------------

void ParseIconLocation(const std::wstring& Location, std::wstring& IconFile, int& IconIndex) {
    IconFile = Location;
    IconIndex = 0;
    if (Location.empty() || FileExists(Location))
        return;
    const std::wstring folder = ExtractFilePath(Location);
    const std::wstring name = ExtractFileName(Location);
    const size_t comma = name.rfind(L',');
    if (comma == std::wstring::npos)
        return;
    std::wstring number = name.substr(comma + 1);
    number.erase(std::remove(number.begin(), number.end(), L' '), number.end());
    int32_t index = 0;
    if (!TryStrToInt(number, index))
        return;
    IconFile = folder + name.substr(0, comma);
    IconIndex = index;
}

bool SaveIconToFile(HICON Icon, const std::wstring& FileName) {
    ICONINFO info{};
    if (Icon == nullptr || !::GetIconInfo(Icon, &info))
        return false;
    const UniqueGdiObject color(info.hbmColor);
    const UniqueGdiObject mask(info.hbmMask);
    if (!color || !mask)
        return false;  // a monochrome icon: not worth a format of its own here
    BITMAP bitmap{};
    if (::GetObjectW(color.get(), sizeof(bitmap), &bitmap) == 0)
        return false;
    const LONG width = bitmap.bmWidth;
    const LONG height = bitmap.bmHeight;
    if (width <= 0 || height <= 0 || width > 256 || height > 256)
        return false;

    // Both images bottom-up, as an .ico stores them.
    TScreenDC dc;
    BITMAPINFO colorInfo{};
    colorInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    colorInfo.bmiHeader.biWidth = width;
    colorInfo.bmiHeader.biHeight = height;
    colorInfo.bmiHeader.biPlanes = 1;
    colorInfo.bmiHeader.biBitCount = 32;
    colorInfo.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (::GetDIBits(dc.Get(), static_cast<HBITMAP>(color.get()), 0, UINT(height), pixels.data(), &colorInfo,
                    DIB_RGB_COLORS) != height)
        return false;

    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } maskInfo{};
    maskInfo.Header = colorInfo.bmiHeader;
    maskInfo.Header.biBitCount = 1;
    const size_t maskStride = size_t((width + 31) / 32) * 4;
    std::vector<uint8_t> maskBits(maskStride * size_t(height));
    if (::GetDIBits(dc.Get(), static_cast<HBITMAP>(mask.get()), 0, UINT(height), maskBits.data(),
                    reinterpret_cast<BITMAPINFO*>(&maskInfo), DIB_RGB_COLORS) != height)
        return false;

    // An icon without an alpha channel gets its transparency from the mask; saved as it is, a reader that
    // trusts the alpha channel of a 32-bit image would show nothing at all.
    const bool hasAlpha = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    if (!hasAlpha)
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) {
                const bool transparent = (maskBits[size_t(y) * maskStride + size_t(x / 8)] & (0x80 >> (x % 8))) != 0;
                uint32_t& pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
                pixel = (pixel & 0x00FFFFFF) | (transparent ? 0u : 0xFF000000u);
            }

    BITMAPINFOHEADER imageHeader = colorInfo.bmiHeader;
    imageHeader.biHeight = height * 2;  // colour image and mask together
    imageHeader.biSizeImage = DWORD(pixels.size() * sizeof(uint32_t) + maskBits.size());
    const DWORD imageSize = DWORD(sizeof(imageHeader)) + imageHeader.biSizeImage;

#pragma pack(push, 1)
    struct {
        WORD Reserved, Type, Count;
        BYTE Width, Height, ColorCount, Reserved2;
        WORD Planes, BitCount;
        DWORD BytesInRes, ImageOffset;
    } directory{0, 1, 1, BYTE(width & 0xFF), BYTE(height & 0xFF), 0, 0, 1, 32, imageSize, 0};
#pragma pack(pop)
    static_assert(sizeof(directory) == 22);
    directory.ImageOffset = DWORD(sizeof(directory));

    std::vector<uint8_t> data;
    data.reserve(sizeof(directory) + imageSize);
    Append(data, &directory, sizeof(directory));
    Append(data, &imageHeader, sizeof(imageHeader));
    Append(data, pixels.data(), pixels.size() * sizeof(uint32_t));
    Append(data, maskBits.data(), maskBits.size());

    UniqueFile file(
        ::CreateFileW(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file.get(), data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
    file.reset();
    if (!ok)
        ::DeleteFileW(FileName.c_str());  // no half-written icon left behind
    return ok;
}

// --- TAppRegistration ------------------------------------------------------------------------------------------

TAppRegistration::TAppRegistration() = default;
TAppRegistration::~TAppRegistration() = default;

UniqueIcon TAppRegistration::GetAppIcon() {
    const std::wstring executable = AppExecutable();
    if (executable.empty() || !FileExists(executable))
        return {};
    // The function writes the path of the file the icon came from into the buffer.
    std::vector<wchar_t> path(std::max<size_t>(executable.size() + 1, 32768), L'\0');
    std::copy(executable.begin(), executable.end(), path.begin());
    WORD index = 0;
    const auto Extract = LateExtractAssociatedIconW.Get();
    return UniqueIcon(Extract ? Extract(::GetModuleHandleW(nullptr), path.data(), &index) : nullptr);
}

std::wstring TAppRegistration::GetAppName() {
    if (!FAppName.empty())
        return FAppName;
    return ExtractFileName(AppExecutable());
}

std::wstring TAppRegistration::GetAppUserModelID() {
    return FAppUserModelID;
}
std::wstring TAppRegistration::GetAppExecutable() {
    return FAppExecutable;
}
void TAppRegistration::SetAppName(const std::wstring& Value) {
    FAppName = Value;
}
void TAppRegistration::SetAppUserModelID(const std::wstring& Value) {
    FAppUserModelID = Value;
}
void TAppRegistration::SetAppExecutable(const std::wstring& Value) {
    FAppExecutable = Value;
}

std::wstring TAppRegistration::IdentityKeyPath(bool Global) {
    const std::wstring identity = AppUserModelID();
    if (identity.empty())
        return L"";
    return (Global ? MachineIdentityKeys : UserIdentityKeys) + identity;
}

std::wstring TAppRegistration::ShortcutPath(bool Global) {
    const std::wstring name = ShortcutFileName(AppName());
    if (Global)
        return ExpandPath(MachinePrograms) + name;
    return IncludeTrailingPathDelimiter(ExpandPath(UserStartMenu)) + L"Programs\\" + name;
}

std::wstring TAppRegistration::IconFilePath() {
    const std::wstring identity = AppUserModelID();
    if (!IsSingleName(identity))
        return L"";
    const std::wstring base = ExpandPath(LocalAppData);
    if (base.empty() || base[0] == L'%')
        return L"";  // unresolved: a relative path would land below the current folder
    const std::wstring folder = IncludeTrailingPathDelimiter(base) + IconFolderBelowLocalAppData;
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    return folder + L"\\" + identity + L".ico";
}

std::wstring TAppRegistration::GetAppIconPath() {
    if (!FAppIconPath.empty() || !FWantsAppIconPath)
        return FAppIconPath;
    const std::wstring fileName = IconFilePath();
    if (fileName.empty())
        return L"";
    const UniqueIcon icon = GetAppIcon();
    if (!icon || !SaveIconToFile(icon.get(), fileName))
        return L"";
    return fileName;
}

void TAppRegistration::CheckIdentity(const std::wstring& Identity) {
    if (Identity.empty())
        throw Exception(L"App User Model ID is empty.");
    // The key and the icon file are addressed by the identity alone: anything but a single name could reach
    // another key or file, which unregistering would then delete.
    if (IsBlank(Identity) || !IsSingleName(Identity))
        throw Exception(L"App User Model ID is not valid.");
}

bool TAppRegistration::ShortcutExists(bool Global) {
    return FileExists(ShortcutPath(Global));
}

bool TAppRegistration::IdentityKeyExists(bool Global) {
    const std::wstring identity = AppUserModelID();
    if (identity.empty() || IsBlank(identity) || !IsSingleName(identity))
        return false;
    TWinRegistry registry;
    return registry.KeyExists(IdentityKeyPath(Global));
}

bool TAppRegistration::WriteShortcut(const std::wstring& LinkPath,
                                     const std::wstring& Identity,
                                     const std::wstring& IconFile,
                                     int IconIndex) {
    TComScope com;
    TComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Put())))
        return false;
    const std::wstring executable = AppExecutable();
    link->SetArguments(FAppLaunchArguments.c_str());
    link->SetDescription(FAppDescription.c_str());
    link->SetPath(executable.c_str());
    link->SetWorkingDirectory(ExtractFileDir(executable).c_str());
    if (!IconFile.empty())
        link->SetIconLocation(IconFile.c_str(), IconIndex);

    TComPtr<IPropertyStore> store;
    if (FAILED(link->QueryInterface(IID_IPropertyStore, store.Put())))
        return false;
    TPropVariant identity;
    if (FAILED(identity.SetText(Identity)) || FAILED(store->SetValue(PKEY_AppUserModel_ID, identity.Value())) ||
        FAILED(store->Commit()))
        return false;

    TComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.Put())))
        return false;
    return SUCCEEDED(file->Save(LinkPath.c_str(), TRUE));
}

void TAppRegistration::RegisterApp(bool Global) {
    const std::wstring identity = AppUserModelID();
    CheckIdentity(identity);

    // Worked out once: it may write the icon file.
    std::optional<std::wstring> iconPath;
    auto appIconPath = [&]() -> const std::wstring& {
        if (!iconPath)
            iconPath = GetAppIconPath();
        return *iconPath;
    };

    if (FRegOptions.Contains(TRegistrationOption::StartMenu)) {
        std::wstring iconFile;
        int iconIndex = 0;
        ParseIconLocation(appIconPath(), iconFile, iconIndex);
        if (!WriteShortcut(ShortcutPath(Global), identity, iconFile, iconIndex))
            throw Exception(L"Failed to register application in start menu.");
    }

    if (FRegOptions.Contains(TRegistrationOption::Registry)) {
        TWinRegistry registry;
        const std::wstring key = IdentityKeyPath(Global);
        if (!registry.KeyExists(key) && !registry.CreateKey(key))
            throw Exception(L"Could not create registry class.");
        registry.WriteValue(key, L"DisplayName", AppName());
        const std::wstring& icon = appIconPath();
        if (FWantsAppIconPath && !icon.empty() && FileExists(icon))
            registry.WriteValue(key, L"IconUri", icon);
        else
            registry.DeleteValue(key, L"IconUri");
        if (FAppShowInSettings != TWinBoolean::WinDefault)
            registry.WriteValue(key, L"ShowInSettings", int32_t(ToBoolean(FAppShowInSettings, false) ? 1 : 0));
    }
}

void TAppRegistration::UnRegisterApp(bool Global) {
    CheckIdentity(AppUserModelID());

    // Read-only, hidden and system files go as well; only a file that stays is a failure.
    const std::wstring link = ShortcutPath(Global);
    if (FileExists(link)) {
        try {
            Platform::IOUtils::DeleteFileChecked(link);
        } catch (const EInOutError&) {
            throw Exception(L"Failed to unregister application in start menu.");
        }
    }

    TWinRegistry registry;
    const std::wstring key = IdentityKeyPath(Global);
    if (registry.KeyExists(key) && !registry.DeleteKey(key))
        throw Exception(L"Could not delete registry class.");

    const std::wstring icon = IconFilePath();
    if (!icon.empty() && FileExists(icon))
        Platform::IOUtils::DeleteFileChecked(icon);  // raises EInOutError when the file stays
}

void TAppRegistration::UnRegisterAll() {
    for (const bool global : {false, true})
        if (ShortcutExists(global) || IdentityKeyExists(global))
            UnRegisterApp(global);
}

bool TAppRegistration::Registered(bool Global) {
    return ShortcutExists(Global) && IdentityKeyExists(Global);
}

bool TAppRegistration::RegisteredAny() {
    return Registered(false) || Registered(true);
}

// --- TCurrentAppRegistration -----------------------------------------------------------------------------------

UniqueIcon TCurrentAppRegistration::GetAppIcon() {
    // A copy of the application object's icon (the program's first icon resource).
    if (const HICON own = Platform::Forms::Application().Icon().Handle()) {
        UniqueIcon icon(::CopyIcon(own));
        if (icon)
            return icon;
    }
    return TAppRegistration::GetAppIcon();
}

std::wstring TCurrentAppRegistration::GetAppUserModelID() {
    PWSTR identity = nullptr;
    std::wstring result;
    const auto Get = LateGetAppUserModelID.Get();
    if (Get != nullptr && SUCCEEDED(Get(&identity)) && identity != nullptr)
        result = identity;
    ::CoTaskMemFree(identity);
    if (result.empty())
        result = ExtractFileName(GetAppExecutable());
    return result;
}

std::wstring TCurrentAppRegistration::GetAppExecutable() {
    return Platform::SysUtils::GetModuleName();
}

void TCurrentAppRegistration::SetAppUserModelID(const std::wstring& Value) {
    if (const auto Set = LateSetAppUserModelID.Get())
        Set(Value.c_str());
}

void TCurrentAppRegistration::SetAppExecutable(const std::wstring&) {}

TCurrentAppRegistration& CurrentApp() {
    static TCurrentAppRegistration instance;
    return instance;
}

}  // namespace Tav::WindowsRT::AppRegistration
