#include "Tav.Windows.h"

#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string_view>

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Platform.SystemFunctions.h"
#include "Tav.Registry.h"

namespace Tav::Windows {

namespace {

using Platform::Handles::UniqueHandle;
using Platform::Handles::UniqueSnapshot;
using Platform::SystemFunctions::TLateFunction;
using Platform::SysUtils::GetEnvironmentVariableText;
using Platform::SysUtils::LowerCaseAscii;
using Platform::SysUtils::StringReplaceAll;
using Platform::SysUtils::StringReplaceFirst;
using Tav::Registry::TWinRegistry;

// shell32 is loaded by the first restart or icon query, not at start: the wizard's start needs none of it.
const TLateFunction<decltype(&::ShellExecuteW)> LateShellExecuteW{L"shell32.dll", "ShellExecuteW"};
const TLateFunction<decltype(&::ExtractAssociatedIconW)> LateExtractAssociatedIconW{L"shell32.dll",
                                                                                    "ExtractAssociatedIconW"};

const wchar_t ShellPrefix[] = L"shell:";

const wchar_t MachineShellFolders[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const wchar_t UserShellFolders[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

const wchar_t UserFolderKeys[] = L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
const wchar_t CommonFolderKeys[] = L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";

// Index 0 is the user profile, which is not read from the registry.
const wchar_t* const UserFolderNames[] = {
    nullptr,
    L"{1B3EA5DC-B587-4786-B4EF-BD1DC332AEAE}",
    L"{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}",
    L"{56784854-C6CB-462B-8169-88E350ACB882}",
    L"{7D1D3A04-DEBB-4115-95CF-2F29DA2920DA}",
    L"{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}",
    L"{31C0DD25-9439-4F12-BF41-7FF4EDA38722}",
    L"Administrative Tools",
    L"AppData",
    L"{A520A1A4-1780-4FF6-BD18-167343C5AF16}",
    L"Local AppData",
    L"Cache",
    L"CD Burning",
    L"Cookies",
    L"Desktop",
    L"Favorites",
    L"Fonts",
    L"History",
    L"My Pictures",
    L"My Music",
    L"My Video",
    L"NetHood",
    L"Personal",
    L"PrintHood",
    L"Programs",
    L"Recent",
    L"SendTo",
    L"Start Menu",
    L"Startup",
    L"Templates",
    L"{374DE290-123F-4565-9164-39C4925E467B}",
};

const wchar_t* const CommonFolderNames[] = {
    L"{3D644C9B-1FB8-4f30-9B45-F670235F79C0}",
    L"Common Administrative Tools",
    L"Common AppData",
    L"Common Desktop",
    L"Common Documents",
    L"Common Programs",
    L"Common Start Menu",
    L"Common Startup",
    L"Common Templates",
    L"CommonMusic",
    L"CommonPictures",
    L"CommonVideo",
    L"OEM Links",
};

// "User Shell Folders" first (it usually holds placeholders), then "Shell Folders".
std::wstring ReadShellFolder(const std::wstring& keys, const std::wstring& valueName) {
    TWinRegistry registry;
    const std::wstring preferred = keys + L"User Shell Folders";
    std::wstring folder;
    if (registry.GetValueExists(preferred, valueName))
        folder = registry.GetStringValue(preferred, valueName);
    else
        folder = registry.GetStringValue(keys + L"Shell Folders", valueName);
    return ExpandPath(folder);
}

std::wstring ReplaceFromKey(TWinRegistry& registry, const std::wstring& key, std::wstring text) {
    for (const auto& name : registry.GetValueNames(key)) {
        // The key's default value has no name: it would stand for the bare prefix.
        if (name.empty())
            continue;
        const std::wstring token = ShellPrefix + LowerCaseAscii(name);
        if (LowerCaseAscii(text).find(token) == std::wstring::npos)
            continue;
        const std::wstring folder = registry.GetStringValue(key, LowerCaseAscii(name));
        text = StringReplaceAll(text, token, folder, true);
    }
    return text;
}

std::wstring ImagePathOf(HANDLE process) {
    std::vector<wchar_t> buffer(32768);
    DWORD length = DWORD(buffer.size());
    if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &length))
        return L"";
    return std::wstring(buffer.data(), length);
}

// The command line through the process information class that hands it out as a copy (Windows 8.1 and later),
// so the other process's memory is never read. "" where the system does not offer it.
class TCommandLineReader {
public:
    TCommandLineReader() : FQuery(Platform::SystemFunctions::SystemFunctions().NtQueryInformationProcess) {}

    std::wstring Read(HANDLE process) {
        if (FQuery == nullptr)
            return L"";
        ULONG written = 0;
        const LONG status =
            FQuery(process, ProcessCommandLineInformation, FBuffer.data(), ULONG(FBuffer.size()), &written);
        if (status < 0 || written < sizeof(TUnicodeString) || written > FBuffer.size())
            return L"";
        TUnicodeString text;
        std::memcpy(&text, FBuffer.data(), sizeof(text));
        // The text must lie inside what was written into our buffer.
        const auto* begin = reinterpret_cast<const BYTE*>(text.Buffer);
        const BYTE* bufferStart = FBuffer.data();
        const BYTE* bufferEnd = FBuffer.data() + written;
        if (text.Length == 0 || begin < bufferStart || begin > bufferEnd || text.Length > size_t(bufferEnd - begin))
            return L"";
        return std::wstring(text.Buffer, text.Length / sizeof(wchar_t));
    }

private:
    struct TUnicodeString {
        USHORT Length;  // bytes
        USHORT MaximumLength;
        PWSTR Buffer;
    };
    static constexpr ULONG ProcessCommandLineInformation = 60;

    Platform::SystemFunctions::TSystemFunctions::TNtQueryInformationProcess FQuery = nullptr;
    // A command line holds at most 32767 characters.
    std::vector<BYTE> FBuffer = std::vector<BYTE>(sizeof(TUnicodeString) + 65536);
};

// The system's process list as one block (the query that process snapshots are made from): an entry per process,
// each followed by its threads, chained by offsets. Walked in place; nothing is opened.
class TProcessList {
public:
    // False when the system does not answer; the list is then empty.
    bool Load() {
        const auto Query = Platform::SystemFunctions::SystemFunctions().NtQuerySystemInformation;
        if (Query == nullptr)
            return false;
        // Processes and threads come and go between two calls: the size the last answer needed, with room to spare,
        // is tried first, and a few more times when the list has grown meanwhile.
        ULONG size = SizeHint.load(std::memory_order_relaxed);
        for (int attempt = 0; attempt < 8; ++attempt) {
            FBlock.reset(new BYTE[size]);
            ULONG needed = 0;
            const LONG status = Query(SystemProcessInformationClass, FBlock.get(), size, &needed);
            if (status >= 0) {
                FSize = std::min(needed != 0 ? needed : size, size);
                SizeHint.store(std::max<ULONG>(FSize + FSize / 4, MinimumSize), std::memory_order_relaxed);
                return true;
            }
            if (status != StatusInfoLengthMismatch || size >= MaximumSize)
                break;
            size = std::min<ULONG>(MaximumSize, std::max<ULONG>(needed, size) + size / 2);
        }
        FBlock.reset();
        FSize = 0;
        return false;
    }

    // Calls Visit(entry, image name) for each process in the system's order until it returns true; the entry that
    // stopped the walk, or nullptr. An entry or a name that does not lie inside the block ends the walk.
    template <typename Visitor>
    const SYSTEM_PROCESS_INFORMATION* Find(Visitor&& Visit) const {
        size_t offset = 0;
        while (FBlock != nullptr && offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= FSize) {
            const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(FBlock.get() + offset);
            std::wstring_view name;
            if (entry->ImageName.Length != 0) {
                const auto* begin = reinterpret_cast<const BYTE*>(entry->ImageName.Buffer);
                if (begin < FBlock.get() || begin > FBlock.get() + FSize ||
                    entry->ImageName.Length > size_t(FBlock.get() + FSize - begin))
                    return nullptr;
                name = std::wstring_view(entry->ImageName.Buffer, entry->ImageName.Length / sizeof(wchar_t));
            }
            if (Visit(*entry, name))
                return entry;
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
        return nullptr;
    }

private:
    static constexpr ULONG SystemProcessInformationClass = 5;
    static constexpr LONG StatusInfoLengthMismatch = LONG(0xC0000004);
    static constexpr ULONG MinimumSize = 64 * 1024;
    static constexpr ULONG MaximumSize = 64 * 1024 * 1024;
    static inline std::atomic<ULONG> SizeHint{256 * 1024};

    std::unique_ptr<BYTE[]> FBlock;
    size_t FSize = 0;
};

void RunTaskkill(int32_t pid, bool force) {
    // Always the system's own taskkill: a bare name would be searched in the current folder and on PATH,
    // where anyone could plant a program of that name for an elevated caller to run.
    const std::wstring system = SystemFolder();
    if (system.empty())
        return;
    std::wstring parameters = L"/PID \"" + std::to_wstring(pid) + L"\"";
    if (force)
        parameters += L" /F";
    ShellRun(system + L"\\taskkill.exe", false, parameters, false, L"");
}

}  // namespace

// --- Paths -----------------------------------------------------------------------------------------------------

std::wstring ExpandPath(const std::wstring& Text) {
    return ExpandEnvironmentVars(ReplaceShellFolders(Text));
}

std::wstring ExpandEnvironmentVars(const std::wstring& Text) {
    // The placeholders are found in the input, and each is replaced in the input's own text: the first occurrence
    // of its token that no earlier replacement covers. Text that came in with a value is never searched, so a value
    // holding a placeholder (or completing one with the text after it) stays as it came.
    struct Replacement {
        size_t start;
        size_t length;
        std::wstring value;
    };
    std::vector<Replacement> replacements;
    const std::wstring lowered = LowerCaseAscii(Text);
    const auto covered = [&replacements](size_t at, size_t length) {
        for (const Replacement& r : replacements)
            if (at < r.start + r.length && r.start < at + length)
                return true;
        return false;
    };
    size_t position = 0;
    for (;;) {
        const size_t start = Text.find(L'%', position);
        if (start == std::wstring::npos)
            break;
        const size_t end = Text.find(L'%', start + 1);
        if (end == std::wstring::npos)
            break;
        const std::wstring name = Text.substr(start + 1, end - start - 1);
        const std::wstring value = name.empty() ? std::wstring() : GetEnvironmentVariableText(name);
        if (!value.empty()) {
            const std::wstring token = lowered.substr(start, end - start + 1);
            for (size_t at = lowered.find(token); at != std::wstring::npos; at = lowered.find(token, at + 1))
                if (!covered(at, token.size())) {
                    replacements.push_back({at, token.size(), value});
                    break;
                }
        }
        // The closing sign may open the next placeholder.
        position = end;
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    std::wstring result;
    size_t copied = 0;
    for (const Replacement& r : replacements) {
        result.append(Text, copied, r.start - copied);
        result += r.value;
        copied = r.start + r.length;
    }
    result.append(Text, copied, std::wstring::npos);
    return result;
}

std::wstring ReplaceShellFolders(const std::wstring& Text) {
    if (Text.find(ShellPrefix) == std::wstring::npos)
        return Text;
    TWinRegistry registry;
    std::wstring result = ReplaceFromKey(registry, MachineShellFolders, Text);
    return ReplaceFromKey(registry, UserShellFolders, result);
}

std::wstring GetUserShellFolder(uint8_t Index) {
    if (Index >= std::size(UserFolderNames))
        return L"";
    if (Index == 0)
        return ExpandPath(L"%USERPROFILE%");
    return ReadShellFolder(UserFolderKeys, UserFolderNames[Index]);
}

std::wstring GetCommonShellFolder(uint8_t Index) {
    if (Index >= std::size(CommonFolderNames))
        return L"";
    return ReadShellFolder(CommonFolderKeys, CommonFolderNames[Index]);
}

std::wstring ValidateFileName(const std::wstring& Text) {
    static const wchar_t Invalid[] = {L'\0', L'|', L'<', L'>', L'\\', L'?', L'"', L':', L'*'};
    std::wstring result = Text;
    for (auto& c : result)
        if (std::find(std::begin(Invalid), std::end(Invalid), c) != std::end(Invalid))
            c = L'_';
    return result;
}

// --- Programs --------------------------------------------------------------------------------------------------

void ShellRun(const std::wstring& FileName,
              bool ShowWindow,
              const std::wstring& Parameters,
              bool AsAdmin,
              const std::wstring& Directory) {
    const auto Execute = LateShellExecuteW.Get();
    if (Execute == nullptr)
        return;
    Execute(nullptr, AsAdmin ? L"runas" : L"open", FileName.c_str(), Parameters.empty() ? nullptr : Parameters.c_str(),
            Directory.empty() ? nullptr : Directory.c_str(), ShowWindow ? SW_SHOWNORMAL : SW_HIDE);
}

bool IsAdministrator() {
    // Membership of the administrators group in the token the program runs with: under user account control a
    // filtered token holds the group for denying only, so this is true only when the program runs elevated.
    SID_IDENTIFIER_AUTHORITY Authority = SECURITY_NT_AUTHORITY;
    PSID Administrators = nullptr;
    if (!::AllocateAndInitializeSid(&Authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                    0, &Administrators))
        return false;
    BOOL Member = FALSE;
    if (!::CheckTokenMembership(nullptr, Administrators, &Member))
        Member = FALSE;
    ::FreeSid(Administrators);
    return Member != FALSE;
}

std::wstring SystemFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    UINT length = ::GetSystemDirectoryW(buffer.data(), UINT(buffer.size()));
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = ::GetSystemDirectoryW(buffer.data(), UINT(buffer.size()));
        if (length >= buffer.size())
            return L"";
    }
    return Platform::SysUtils::ExcludeTrailingPathDelimiter(std::wstring(buffer.data(), length));
}

// --- Processes -------------------------------------------------------------------------------------------------

void TProcess::CloseProcess() const {
    RunTaskkill(PID, false);
}

void TProcess::KillProcess() const {
    RunTaskkill(PID, true);
}

HICON TProcess::GetIcon() const {
    if (FileName.empty() || !Platform::SysUtils::FileExists(FileName))
        return nullptr;
    // The call may write a path of up to MAX_PATH characters back into the buffer.
    std::vector<wchar_t> path(std::max<size_t>(FileName.size(), MAX_PATH) + 1, L'\0');
    std::copy(FileName.begin(), FileName.end(), path.begin());
    WORD index = 0;
    const auto Extract = LateExtractAssociatedIconW.Get();
    return Extract ? Extract(::GetModuleHandleW(nullptr), path.data(), &index) : nullptr;
}

std::vector<TProcess> GetAllProcesses() {
    std::vector<TProcess> processes;
    UniqueSnapshot snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return processes;
    TCommandLineReader commandLines;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        TProcess process;
        process.Module.assign(entry.szExeFile, ::wcsnlen(entry.szExeFile, std::size(entry.szExeFile)));
        process.PID = int32_t(entry.th32ProcessID);
        process.Modules = int32_t(entry.th32ModuleID);
        process.Threads = int32_t(entry.cntThreads);
        process.ParentPID = int32_t(entry.th32ParentProcessID);
        process.Priority = int32_t(entry.pcPriClassBase);
        process.Flags = int32_t(entry.dwFlags);
        // Limited rights are enough for the path and the command line, and are granted for more processes.
        UniqueHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (handle) {
            process.FileName = ImagePathOf(handle.get());
            process.Command = commandLines.Read(handle.get());
        }
        processes.push_back(std::move(process));
    }
    return processes;
}

bool FindParentProcessId(uint32_t ProcessId, uint32_t& ParentId) {
    TProcessList list;
    if (!list.Load())
        return false;
    const SYSTEM_PROCESS_INFORMATION* entry =
        list.Find([&](const SYSTEM_PROCESS_INFORMATION& process, std::wstring_view) {
            return reinterpret_cast<ULONG_PTR>(process.UniqueProcessId) == ProcessId;
        });
    if (entry == nullptr)
        return false;
    ParentId = uint32_t(reinterpret_cast<ULONG_PTR>(entry->InheritedFromUniqueProcessId));
    return true;
}

bool FindProcessByModule(const std::wstring& Module, TProcess& Process) {
    Process = TProcess{};
    if (Module.empty())
        return false;
    TProcessList list;
    if (!list.Load()) {
        // Every system this runs on answers the query; should one not, the full list still gives the answer.
        for (const TProcess& process : GetAllProcesses()) {
            if (process.Module == Module) {
                Process = process;
                return true;
            }
        }
        return false;
    }
    const SYSTEM_PROCESS_INFORMATION* entry =
        list.Find([&](const SYSTEM_PROCESS_INFORMATION&, std::wstring_view name) { return name == Module; });
    if (entry == nullptr)
        return false;
    Process.Module = Module;
    Process.PID = int32_t(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId));
    Process.ParentPID = int32_t(reinterpret_cast<ULONG_PTR>(entry->InheritedFromUniqueProcessId));
    Process.Threads = int32_t(entry->NumberOfThreads);
    Process.Priority = int32_t(entry->BasePriority);
    // The snapshot's module identifier and flags fields are always 0.
    UniqueHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(Process.PID)));
    if (handle) {
        Process.FileName = ImagePathOf(handle.get());
        Process.Command = TCommandLineReader().Read(handle.get());
    }
    return true;
}

}  // namespace Tav::Windows
