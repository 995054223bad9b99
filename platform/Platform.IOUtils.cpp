#include "Platform.IOUtils.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Platform.SystemFunctions.h"

namespace Platform::IOUtils {

namespace {

using Platform::Handles::UniqueFile;
using Platform::SystemFunctions::TLateFunction;

// shell32 is loaded by the first question for a folder, not at start.
const TLateFunction<decltype(&::SHGetKnownFolderPath)> LateSHGetKnownFolderPath{L"shell32.dll", "SHGetKnownFolderPath"};

// The path of a known folder, as the system reports it without checking that it exists; empty when it does not say.
std::wstring KnownFolderPath(REFKNOWNFOLDERID Id) {
    const auto Query = LateSHGetKnownFolderPath.Get();
    PWSTR path = nullptr;
    std::wstring result;
    if (Query != nullptr && SUCCEEDED(Query(Id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    ::CoTaskMemFree(path);
    return result;
}

// Attributes cleared when a delete fails for access: read-only is what refuses it, hidden and system go
// with it since the entry is meant to go anyway (and are put back when it stays).
constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// What FILE_BASIC_INFO may set; the rest (directory, reparse point, compression ...) is not ours to write.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

constexpr wchar_t kExtendedPrefix[] = L"\\\\?\\";
constexpr wchar_t kExtendedUncPrefix[] = L"\\\\?\\UNC\\";
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";

bool SamePath(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return ::CompareStringOrdinal(a, int(aLength), b, int(bLength), TRUE) == CSTR_EQUAL;
}
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return SysUtils::SameFileName(a, b);
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = wcslen(prefix);
    return text.size() >= length && SamePath(text.data(), length, prefix, length);
}

// True when `path` lies strictly below `folder` (both normalised, without trailing separators).
bool IsInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty())
        return false;
    const size_t length = folder.back() == L'\\' ? folder.size() - 1 : folder.size();
    return path.size() > length + 1 && path[length] == L'\\' && SamePath(path.data(), length, folder.data(), length);
}

bool IsGone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsDotEntry(std::wstring_view name) {
    return name == L"." || name == L"..";
}

std::wstring Join(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    return path += name;
}

// Length of "X:" or "\\server\share" at the start of a normal full path; 0 when it has neither.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':')
        return 2;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        const size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos)
            return path.size();
        const size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? path.size() : share;
    }
    return 0;
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    const size_t root = RootLength(path);
    // "C:\" keeps its separator: "C:" alone means the drive's current folder.
    const size_t keep = (root == 2 && path.size() >= 3) ? 3 : root;
    while (path.size() > keep && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring FullPathOf(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(path.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

// The extended-length form of a normal full path, so that nothing limits it to MAX_PATH and no further
// name rewriting happens inside the system.
std::wstring ExtendedFromFull(const std::wstring& full) {
    if (full.rfind(kExtendedPrefix, 0) == 0 || full.rfind(kDevicePrefix, 0) == 0)
        return full;
    if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\')
        return kExtendedUncPrefix + full.substr(2);
    return kExtendedPrefix + full;
}

// Full extended-length form of any path; an extended-length path is the caller's exact name and stays.
std::wstring ToExtended(const std::wstring& path) {
    if (path.rfind(kExtendedPrefix, 0) == 0)
        return path;
    const std::wstring full = FullPathOf(path);
    return full.empty() ? full : ExtendedFromFull(WithoutTrailingSeparators(full));
}

std::wstring ToNormal(const std::wstring& extended) {
    if (StartsWithNoCase(extended, kExtendedUncPrefix))
        return L"\\\\" + extended.substr(wcslen(kExtendedUncPrefix));
    if (extended.rfind(kExtendedPrefix, 0) == 0)
        return extended.substr(wcslen(kExtendedPrefix));
    return extended;
}

// Through a handle opened on the entry itself, so that a link's own attributes change and not its target's.
bool SetEntryAttributes(const std::wstring& extended, DWORD attributes) {
    UniqueFile entry(::CreateFileW(extended.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!entry)
        return false;
    FILE_BASIC_INFO info{};  // zero times leave the times as they are
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(entry.get(), FileBasicInfo, &info, sizeof info) != FALSE;
}

// Deletes one file or one empty folder (a link of either kind is such an entry). ERROR_SUCCESS also when
// it is already gone. Attributes are cleared only when they are what refuses the delete, and put back
// when the entry stays anyway.
DWORD RemoveEntry(const std::wstring& extended, DWORD attributes, bool folder) {
    const auto remove = [&] { return folder ? ::RemoveDirectoryW(extended.c_str()) : ::DeleteFileW(extended.c_str()); };
    if (remove())
        return ERROR_SUCCESS;
    DWORD error = ::GetLastError();
    if (IsGone(error))
        return ERROR_SUCCESS;
    if (error != ERROR_ACCESS_DENIED || !(attributes & kBlockingAttributes))
        return error;
    if (!SetEntryAttributes(extended, attributes & kSettableAttributes & ~kBlockingAttributes))
        return error;
    if (remove())
        return ERROR_SUCCESS;
    error = ::GetLastError();
    if (IsGone(error))
        return ERROR_SUCCESS;
    SetEntryAttributes(extended, attributes & kSettableAttributes);
    return error;
}

// One folder being emptied: its listing stays open while its subfolders are handled.
struct TFolderListing {
    std::wstring Path;  // extended-length
    DWORD Attributes = 0;
    UniqueFile Pin;                // see PinFolder; the listing reads through it
    std::vector<ULONGLONG> Batch;  // the directory records of the last read, as aligned as the system wants
    size_t BatchBytes = 0;         // how much of Batch they fill
    size_t NextRecord = 0;         // byte offset of the next record to hand out
    bool Started = false;          // the first read restarts the listing
    bool Ended = false;
    DWORD ListError = ERROR_SUCCESS;
    bool KeepFolder = false;  // something below it stays
};

enum class TPinResult { Pinned, Gone, NotAPlainFolder, Failed };

// Opens the folder itself (never what a link stands for), shared for reading and writing but not for
// deletion: while that handle is open nobody can rename the folder away and put a link in its place, and
// the listing reads through this very handle, so what is listed is exactly the folder that was checked.
// The handle also gives the freshest attributes (basic information only: GetFileInformationByHandle would
// also query the volume, once per folder, for a serial number nobody here reads). It must ask for listing
// access: a handle with attribute access alone takes no part in sharing checks.
TPinResult PinFolder(TFolderListing& listing, DWORD& error) {
    listing.Pin.reset(::CreateFileW(listing.Path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!listing.Pin) {
        error = ::GetLastError();
        return IsGone(error) ? TPinResult::Gone : TPinResult::Failed;
    }
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(listing.Pin.get(), FileBasicInfo, &info, sizeof info)) {
        error = ::GetLastError();
        listing.Pin.reset();
        return TPinResult::Failed;
    }
    listing.Attributes = info.FileAttributes;
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        listing.Pin.reset();
        return TPinResult::NotAPlainFolder;
    }
    return TPinResult::Pinned;
}

// One read of the listing holds as many records as fit; most folders come in one read.
constexpr size_t kListingBufferBytes = 64 * 1024;
constexpr size_t kRecordNameOffset = offsetof(FILE_FULL_DIR_INFO, FileName);

// The bytes that a read's chain of records fills, or 0 when the chain leaves the buffer or its records
// overlap or lose their alignment.
size_t RecordChainBytes(const std::vector<ULONGLONG>& buffer) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    const size_t size = buffer.size() * sizeof(ULONGLONG);
    size_t offset = 0;
    for (;;) {
        if (size - offset < kRecordNameOffset)
            return 0;
        const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + offset);
        const size_t length = kRecordNameOffset + record->FileNameLength;
        if (length > size - offset)
            return 0;
        const size_t next = record->NextEntryOffset;
        if (next == 0)
            return offset + length;
        if (next < length || next >= size - offset || next % alignof(FILE_FULL_DIR_INFO) != 0)
            return 0;
        offset += next;
    }
}

// Reads the next records of a pinned folder through its handle; false at the end of the listing or when
// it cannot go on (the reason is kept in ListError). Only the filled part of the shared buffer is kept,
// so a deep chain of folders holds little per level.
bool ReadBatch(TFolderListing& listing, std::vector<ULONGLONG>& buffer) {
    buffer.resize(kListingBufferBytes / sizeof(ULONGLONG));
    const FILE_INFO_BY_HANDLE_CLASS kind = listing.Started ? FileFullDirectoryInfo : FileFullDirectoryRestartInfo;
    listing.Started = true;
    if (!::GetFileInformationByHandleEx(listing.Pin.get(), kind, buffer.data(), DWORD(kListingBufferBytes))) {
        const DWORD error = ::GetLastError();
        // The end of the listing, or nothing to list at all: both leave nothing to do here.
        if (error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND && !IsGone(error))
            listing.ListError = error;
        return false;
    }
    const size_t filled = RecordChainBytes(buffer);
    if (filled == 0) {
        listing.ListError = ERROR_INVALID_DATA;
        return false;
    }
    listing.Batch.assign(buffer.begin(), buffer.begin() + (filled + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
    listing.BatchBytes = filled;
    listing.NextRecord = 0;
    return true;
}

// The next entry of the listing (its name points into the listing's batch); false when there is none.
bool NextEntry(TFolderListing& listing, std::vector<ULONGLONG>& buffer, std::wstring_view& name, DWORD& attributes) {
    if (listing.NextRecord >= listing.BatchBytes) {
        if (listing.Ended || !ReadBatch(listing, buffer)) {
            listing.Ended = true;
            listing.Batch = {};
            listing.BatchBytes = listing.NextRecord = 0;
            return false;
        }
    }
    const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(
        reinterpret_cast<const uint8_t*>(listing.Batch.data()) + listing.NextRecord);
    name = std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t));
    attributes = record->FileAttributes;
    listing.NextRecord = record->NextEntryOffset ? listing.NextRecord + record->NextEntryOffset : listing.BatchBytes;
    return true;
}

// The files (and empty folders) still below a folder that should be gone, for the report; links are
// listed, not entered. Bounded, since it only names what stays.
void ListRemaining(const std::wstring& extendedRoot, std::vector<std::wstring>& remaining) {
    constexpr size_t kMaxListed = 1000;
    std::vector<std::wstring> folders{extendedRoot};
    while (!folders.empty() && remaining.size() < kMaxListed) {
        const std::wstring folder = std::move(folders.back());
        folders.pop_back();
        WIN32_FIND_DATAW found{};
        const HANDLE search =
            ::FindFirstFileExW(Join(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        bool empty = true;
        do {
            if (IsDotEntry(found.cFileName))
                continue;
            empty = false;
            const std::wstring path = Join(folder, found.cFileName);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                folders.push_back(path);
            else
                remaining.push_back(ToNormal(path));
        } while (remaining.size() < kMaxListed && ::FindNextFileW(search, &found));
        ::FindClose(search);
        if (empty && folder != extendedRoot)
            remaining.push_back(ToNormal(folder));
    }
}

class TTreeDeleter {
public:
    TTreeDeleter(const TDeleteOptions& options, TDeleteResult& result) : FOptions(options), FResult(result) {}

    bool IsLink(const std::wstring& extended, DWORD attributes) const {
        const std::wstring path = ToNormal(extended);
        return FOptions.IsReparsePoint ? FOptions.IsReparsePoint(path, attributes)
                                       : HasReparsePointAttribute(path, attributes);
    }

    void Fail(const std::wstring& extended, DWORD error) {
        FResult.Failures.push_back(ToNormal(extended));
        if (FResult.FirstError == ERROR_SUCCESS)
            FResult.FirstError = error ? error : ERROR_GEN_FAILURE;
    }

    // Removes a link itself, or an entry that has nothing below it; false when it stays.
    bool RemoveSingle(const std::wstring& extended, DWORD attributes, bool folder) {
        const DWORD error = RemoveEntry(extended, attributes, folder);
        if (error == ERROR_SUCCESS)
            return true;
        Fail(extended, error);
        return false;
    }

    // Removes a folder that the link test let through, contents first; false when it, or anything below
    // it, stays. An explicit stack, since the depth is set by whoever made the tree.
    bool RemoveTree(const std::wstring& root, DWORD rootAttributes) {
        std::vector<TFolderListing> stack;
        if (const std::optional<bool> removed = Enter(stack, root, rootAttributes))
            return *removed;
        for (;;) {
            TFolderListing& top = stack.back();
            std::wstring_view name;
            DWORD attributes = 0;
            if (!NextEntry(top, FListingBuffer, name, attributes)) {
                top.Pin.reset();
                bool stays = top.KeepFolder;
                if (!stays) {
                    const DWORD error = RemoveEntry(top.Path, top.Attributes, true);
                    if (error != ERROR_SUCCESS) {
                        // A folder that could not be listed is reported with the reason it could not.
                        Fail(top.Path, top.ListError ? top.ListError : error);
                        stays = true;
                    }
                }
                stack.pop_back();
                if (stack.empty())
                    return !stays;
                if (stays)
                    stack.back().KeepFolder = true;
                continue;
            }

            if (IsDotEntry(name))
                continue;

            std::wstring path = Join(top.Path, name);
            const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (folder && !IsLink(path, attributes)) {
                // `top` is not valid after this; when nothing was pushed, it is still the last element.
                const std::optional<bool> removed = Enter(stack, std::move(path), attributes);
                if (removed && !*removed)
                    stack.back().KeepFolder = true;
                continue;
            }
            if (!folder && FOptions.Keep && FOptions.Keep(ToNormal(path))) {
                top.KeepFolder = true;  // left on purpose: not a failure
                continue;
            }
            if (!RemoveSingle(path, attributes, folder))
                top.KeepFolder = true;
        }
    }

private:
    // Pins a folder and starts its listing on the stack (nullopt), or settles it at once: gone, turned
    // into a link or a file since it was listed, or not to be opened (whether it is removed).
    std::optional<bool> Enter(std::vector<TFolderListing>& stack, std::wstring path, DWORD attributes) {
        TFolderListing listing;
        listing.Path = std::move(path);
        listing.Attributes = attributes;
        DWORD error = ERROR_SUCCESS;
        switch (PinFolder(listing, error)) {
            case TPinResult::Gone:
                return true;
            case TPinResult::Failed:
                Fail(listing.Path, error);
                return false;
            case TPinResult::NotAPlainFolder:
                return RemoveSingle(listing.Path, listing.Attributes,
                                    (listing.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
            case TPinResult::Pinned:
                break;
        }
        stack.push_back(std::move(listing));
        return std::nullopt;
    }

    const TDeleteOptions& FOptions;
    TDeleteResult& FResult;
    std::vector<ULONGLONG> FListingBuffer;  // every read lands here first; see ReadBatch
};

// ---------------------------------------------------------------------------------------------
// The path gate.

struct TFileId {
    DWORD Volume = 0;
    ULONGLONG Index = 0;
    bool operator==(const TFileId&) const = default;
};

// The identity of an existing file or folder, which every spelling of its name shares (short names,
// links, drive mappings). `linkItself` asks about a final link rather than what it points to.
std::optional<TFileId> FileIdOf(const std::wstring& extended, bool linkItself) {
    UniqueFile entry(::CreateFileW(
        extended.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (linkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!entry)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(entry.get(), &info))
        return std::nullopt;
    return TFileId{info.dwVolumeSerialNumber, (ULONGLONG(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Short (8.3) names spell the same folder differently: expand the part of the path that exists.
std::wstring LongForm(const std::wstring& full) {
    const size_t root = RootLength(full);
    std::wstring head = full;
    std::wstring tail;
    while (head.size() > root) {
        const std::wstring extended = ExtendedFromFull(head);
        const DWORD needed = ::GetLongPathNameW(extended.c_str(), nullptr, 0);
        if (needed) {
            std::wstring buffer(needed, L'\0');
            const DWORD length = ::GetLongPathNameW(extended.c_str(), buffer.data(), needed);
            if (length && length < needed) {
                buffer.resize(length);
                return WithoutTrailingSeparators(ToNormal(buffer) + tail);
            }
        }
        const size_t separator = head.rfind(L'\\');
        if (separator == std::wstring::npos || separator < root)
            break;
        tail = head.substr(separator) + tail;
        head.resize(separator);
    }
    return full;
}

// Normal full path without trailing separators, short names expanded; "" when it cannot be had.
std::wstring NormalisedPath(const std::wstring& path) {
    const std::wstring full = FullPathOf(path);
    return full.empty() ? full : LongForm(WithoutTrailingSeparators(full));
}

// Every string ancestor of a normalised path, nearest first, down to its root ("C:\", "\\server\share").
std::vector<std::wstring> AncestorsOf(const std::wstring& path) {
    std::vector<std::wstring> ancestors;
    const size_t root = RootLength(path);
    std::wstring current = path;
    for (;;) {
        const size_t separator = current.rfind(L'\\');
        if (separator == std::wstring::npos || separator < root)
            break;
        current.resize(separator);
        ancestors.push_back(current.size() == 2 && current[1] == L':' ? current + L"\\" : current);
    }
    return ancestors;
}

void AddProtected(std::vector<TFolderGate::TProtectedFolder>& folders, const std::wstring& path, bool guardsInside) {
    if (path.empty() || RootLength(path) == 0)
        return;
    const std::wstring normalised = NormalisedPath(path);
    if (normalised.empty() || RootLength(normalised) == 0)
        return;
    for (auto& folder : folders)
        if (SamePath(folder.Path, normalised)) {
            folder.GuardsInside = folder.GuardsInside || guardsInside;
            return;
        }
    folders.push_back({normalised, guardsInside});
}

template <typename Getter>
std::wstring SystemFolder(Getter getter) {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = getter(buffer, MAX_PATH + 1);
    return length && length <= MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

// COM for the duration of a call, on a thread that may or may not have it already.
class TComScope {
public:
    TComScope() : FInitialised(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~TComScope() {
        if (FInitialised)
            ::CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool FInitialised;
};

// Every folder the system knows by an identifier (the current user's and the common ones) that has a path.
// Folders that do not exist yet count too: they are still not an application's to claim.
void AddKnownFolders(std::vector<TFolderGate::TProtectedFolder>& folders) {
    TComScope com;
    IKnownFolderManager* manager = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                                  reinterpret_cast<void**>(&manager))) ||
        !manager)
        return;
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    if (SUCCEEDED(manager->GetFolderIds(&ids, &count)) && ids) {
        for (UINT i = 0; i < count; ++i) {
            IKnownFolder* folder = nullptr;
            if (FAILED(manager->GetFolder(ids[i], &folder)) || !folder)
                continue;
            PWSTR path = nullptr;
            if (SUCCEEDED(folder->GetPath(KF_FLAG_DONT_VERIFY, &path)) && path)
                AddProtected(folders, path, IsEqualGUID(ids[i], FOLDERID_Windows) != 0);
            ::CoTaskMemFree(path);
            folder->Release();
        }
    }
    ::CoTaskMemFree(ids);
    manager->Release();
}

std::wstring ExpandedRegistryText(HKEY key, const wchar_t* value) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0 || bytes > 64 * 1024)
        return {};
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
        return {};
    text.resize(wcsnlen(text.c_str(), text.size()));
    if (type != REG_EXPAND_SZ)
        return text;
    const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring expanded(needed, L'\0');
    const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
    if (written == 0 || written > needed)
        return {};
    expanded.resize(written - 1);
    return expanded;
}

// The profile folders of every user of this machine: those the profile list names, and every folder
// below the profiles root (a profile the list does not name is still somebody's).
void AddProfileFolders(std::vector<TFolderGate::TProtectedFolder>& folders) {
    std::wstring root;
    Handles::UniqueHKey list;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                        KEY_READ | KEY_WOW64_64KEY, list.put()) == ERROR_SUCCESS) {
        root = ExpandedRegistryText(list.get(), L"ProfilesDirectory");
        AddProtected(folders, ExpandedRegistryText(list.get(), L"Default"), false);
        AddProtected(folders, ExpandedRegistryText(list.get(), L"Public"), false);
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = DWORD(std::size(name));
            const LSTATUS status =
                ::RegEnumKeyExW(list.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            if (status != ERROR_SUCCESS)
                continue;
            Handles::UniqueHKey profile;
            if (::RegOpenKeyExW(list.get(), name, 0, KEY_READ | KEY_WOW64_64KEY, profile.put()) == ERROR_SUCCESS)
                AddProtected(folders, ExpandedRegistryText(profile.get(), L"ProfileImagePath"), false);
        }
    }
    if (root.empty()) {
        root = KnownFolderPath(FOLDERID_UserProfiles);
    }
    if (root.empty())
        return;
    AddProtected(folders, root, false);
    const std::wstring pattern = ExtendedFromFull(WithoutTrailingSeparators(FullPathOf(root))) + L"\\*";
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotEntry(found.cFileName))
            AddProtected(folders, Join(WithoutTrailingSeparators(FullPathOf(root)), found.cFileName), false);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool IsForbiddenNameCharacter(wchar_t c) {
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

// Checks the spelling alone; on success `normal` is the path rebuilt with single "\" separators.
bool CheckSpelling(const std::wstring& folder, std::wstring& normal, std::wstring& reason) {
    if (folder.empty()) {
        reason = L"The folder name is empty.";
        return false;
    }
    std::wstring path = folder;
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    if (path.rfind(kDevicePrefix, 0) == 0 || path.rfind(L"\\??\\", 0) == 0) {
        reason = L"The folder name is a device path.";
        return false;
    }
    if (StartsWithNoCase(path, kExtendedUncPrefix))
        path = L"\\\\" + path.substr(wcslen(kExtendedUncPrefix));
    else if (path.rfind(kExtendedPrefix, 0) == 0)
        path = path.substr(wcslen(kExtendedPrefix));

    std::wstring root;
    size_t restStart = 0;
    const bool driveForm = path.size() >= 2 && path[1] == L':' &&
                           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (driveForm) {
        if (path.size() == 2 || path[2] != L'\\') {
            reason = path.size() == 2 ? L"The folder is a drive root." : L"The folder name is not fully qualified.";
            return false;
        }
        root = path.substr(0, 2);
        restStart = 3;
    } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        const size_t serverEnd = path.find(L'\\', 2);
        const size_t shareEnd = serverEnd == std::wstring::npos ? serverEnd : path.find(L'\\', serverEnd + 1);
        const std::wstring server = path.substr(2, serverEnd == std::wstring::npos ? serverEnd : serverEnd - 2);
        const std::wstring share =
            serverEnd == std::wstring::npos ? std::wstring() : path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
        if (server.empty() || share.empty() || shareEnd == std::wstring::npos) {
            reason = L"The folder is a network share root.";
            return false;
        }
        for (const std::wstring* part : {&server, &share})
            for (wchar_t c : *part)
                if (IsForbiddenNameCharacter(c) || part->find_first_not_of(L'.') == std::wstring::npos) {
                    reason = L"The network share name is not valid.";
                    return false;
                }
        root = L"\\\\" + server + L"\\" + share;
        restStart = shareEnd + 1;
    } else {
        reason = L"The folder name is not fully qualified.";
        return false;
    }

    normal = root;
    bool hasComponent = false;
    size_t start = restStart;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;  // doubled or trailing separators
        if (component.find_first_not_of(L". ") == std::wstring::npos) {
            reason = L"The folder name has a \".\" or \"..\" component.";
            return false;
        }
        // The system drops trailing dots and spaces, so such a name stands for another folder.
        if (component.back() == L'.' || component.back() == L' ') {
            reason = L"A part of the folder name ends with a dot or a space.";
            return false;
        }
        for (wchar_t c : component)
            if (IsForbiddenNameCharacter(c)) {
                reason = L"The folder name has characters that file names cannot have.";
                return false;
            }
        normal += L"\\" + component;
        hasComponent = true;
    }
    if (!hasComponent) {
        reason = driveForm ? L"The folder is a drive root." : L"The folder is a network share root.";
        return false;
    }
    return true;
}

}  // namespace

bool HasReparsePointAttribute(const std::wstring& path, DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TDeleteResult DeleteDirectoryTree(const std::wstring& Folder, const TDeleteOptions& Options) {
    TDeleteResult result;
    if (Folder.empty()) {
        result.Removed = true;
        return result;
    }
    TTreeDeleter deleter(Options, result);
    const std::wstring root = ToExtended(Folder);
    if (root.empty()) {
        const DWORD error = ::GetLastError();
        result.Failures.push_back(Folder);
        result.FirstError = error ? error : ERROR_INVALID_NAME;
        return result;
    }
    const DWORD attributes = ::GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (IsGone(error))
            result.Removed = true;
        else
            deleter.Fail(root, error);
        return result;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        deleter.Fail(root, ERROR_DIRECTORY);  // a file is not what the caller meant to lose
        return result;
    }
    if (deleter.IsLink(root, attributes))
        result.Removed = deleter.RemoveSingle(root, attributes, true);
    else
        result.Removed = deleter.RemoveTree(root, attributes);
    // A delete that said "not found" for an entry that is still there (a name the system resolves to
    // another entry, a file system that answers wrongly) would otherwise count as removed: look again.
    if (result.Removed && ::GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
        result.Removed = false;
        ListRemaining(root, result.Failures);
        if (result.Failures.empty())
            result.Failures.push_back(ToNormal(root));
        if (result.FirstError == ERROR_SUCCESS)
            result.FirstError = ERROR_DIR_NOT_EMPTY;
    }
    return result;
}

std::wstring FullPathName(const std::wstring& Path) {
    return FullPathOf(Path);
}

bool IsSameOrInsideFolder(const std::wstring& Folder, const std::wstring& Base) {
    if (Folder.empty() || Base.empty())
        return false;
    const std::wstring base = FullPathOf(Base);
    const std::wstring folder = FullPathOf(Folder);
    if (base.empty() || folder.empty())
        return false;
    const std::optional<TFileId> baseId = FileIdOf(ExtendedFromFull(WithoutTrailingSeparators(base)), false);
    if (!baseId)
        return false;
    std::vector<std::wstring> chain = AncestorsOf(WithoutTrailingSeparators(folder));
    chain.insert(chain.begin(), WithoutTrailingSeparators(folder));
    for (const std::wstring& path : chain)
        if (const std::optional<TFileId> id = FileIdOf(ExtendedFromFull(path), false); id && *id == *baseId)
            return true;
    return false;
}

TFolderGate::TFolderGate() {
    AddProtected(FFolders, SystemFolder(::GetWindowsDirectoryW), true);
    AddProtected(FFolders, SystemFolder(::GetSystemWindowsDirectoryW), true);
    AddProtected(FFolders, SystemFolder(::GetSystemDirectoryW), false);
    AddProtected(FFolders, SystemFolder([](wchar_t* b, UINT n) { return UINT(::GetTempPathW(n, b)); }), false);
    AddKnownFolders(FFolders);
    // The per-user programs root, where every per-user application has its folder; not every system
    // reports it among its known folders.
    if (const std::wstring local = KnownFolderPath(FOLDERID_LocalAppData); !local.empty())
        AddProtected(FFolders, Join(local, L"Programs"), false);
    AddProfileFolders(FFolders);
    for (size_t i = 0; i < FFolders.size(); ++i)
        AddIdentities(i);
}

void TFolderGate::Protect(const std::wstring& Folder) {
    const size_t before = FFolders.size();
    AddProtected(FFolders, Folder, false);
    if (FFolders.size() > before)
        AddIdentities(before);
}

std::vector<std::wstring> TFolderGate::ProtectedPaths() const {
    std::vector<std::wstring> paths;
    paths.reserve(FFolders.size());
    for (const auto& folder : FFolders)
        paths.push_back(folder.Path);
    return paths;
}

// The identities of a protected folder and of every folder that contains it, each looked up once: every
// other spelling of these folders (short names, links, another drive mapping) has the same identity.
void TFolderGate::AddIdentities(size_t Index) {
    const TProtectedFolder& guarded = FFolders[Index];
    std::vector<std::wstring> chain = AncestorsOf(guarded.Path);
    chain.insert(chain.begin(), guarded.Path);
    for (size_t level = 0; level < chain.size(); ++level) {
        const std::optional<TFileId> id = FileIdOf(ExtendedFromFull(chain[level]), false);
        if (!id)
            continue;
        const bool itself = level == 0;
        bool known = false;
        for (auto& identity : FIdentities)
            if (identity.Volume == id->Volume && identity.Index == id->Index && identity.Itself == itself) {
                known = true;
                identity.GuardsInside = identity.GuardsInside || (itself && guarded.GuardsInside);
                break;
            }
        if (!known)
            FIdentities.push_back({id->Volume, id->Index, itself, itself && guarded.GuardsInside, Index});
    }
}

bool TFolderGate::IsSafe(const std::wstring& Folder, std::wstring* Reason) const {
    std::wstring reason;
    std::wstring spelled;
    bool safe = CheckSpelling(Folder, spelled, reason);
    if (safe) {
        const std::wstring normalised = NormalisedPath(spelled);
        if (normalised.empty()) {
            reason = L"The folder name cannot be resolved.";
            safe = false;
        } else {
            safe = CheckAgainstProtected(normalised, reason);
        }
    }
    if (Reason)
        *Reason = safe ? std::wstring() : reason;
    return safe;
}

bool TFolderGate::CheckAgainstProtected(const std::wstring& folder, std::wstring& reason) const {
    for (const auto& guarded : FFolders) {
        if (SamePath(folder, guarded.Path)) {
            reason = L"The folder is a system or user folder: " + guarded.Path;
            return false;
        }
        if (IsInside(guarded.Path, folder)) {
            reason = L"The folder contains a system or user folder: " + guarded.Path;
            return false;
        }
        if (guarded.GuardsInside && IsInside(folder, guarded.Path)) {
            reason = L"The folder is inside the Windows folder: " + guarded.Path;
            return false;
        }
    }
    // Another spelling of the same folder: a final link counts as itself, since only the link would go.
    if (const std::optional<TFileId> ownId = FileIdOf(ExtendedFromFull(folder), true)) {
        for (const auto& identity : FIdentities) {
            if (identity.Volume != ownId->Volume || identity.Index != ownId->Index)
                continue;
            reason = (identity.Itself ? L"The folder is a system or user folder: "
                                      : L"The folder contains a system or user folder: ") +
                     FFolders[identity.Folder].Path;
            return false;
        }
    }
    // Inside the Windows folder through a link or mapping further up.
    for (const auto& ancestor : AncestorsOf(folder)) {
        const std::optional<TFileId> id = FileIdOf(ExtendedFromFull(ancestor), false);
        if (!id)
            continue;
        for (const auto& identity : FIdentities)
            if (identity.GuardsInside && identity.Volume == id->Volume && identity.Index == id->Index) {
                reason = L"The folder is inside the Windows folder: " + FFolders[identity.Folder].Path;
                return false;
            }
    }
    return true;
}

bool IsSafeFolderToRemove(const std::wstring& Folder, std::wstring* Reason) {
    return TFolderGate().IsSafe(Folder, Reason);
}

bool DeleteFileChecked(const std::wstring& FileName) {
    if (FileName.empty())
        return false;
    const std::wstring extended = ToExtended(FileName);
    if (extended.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(extended.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const DWORD error = RemoveEntry(extended, attributes, false);
    if (error != ERROR_SUCCESS)
        throw SysUtils::EInOutError(
            L"Cannot delete the file \"" + FileName + L"\": " + SysUtils::SysErrorMessage(error), error);
    return true;
}

}  // namespace Platform::IOUtils
