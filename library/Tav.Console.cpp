#include "Tav.Console.h"

#include <windows.h>

#include <psapi.h>

#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "Tav.Windows.h"

namespace Tav::Console {

using Platform::Handles::UniqueFile;
using Platform::Handles::UniqueHandle;

namespace {

bool Connected = false;
bool AssumedConsole = false;

bool IsUsableHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    // A windowed program may carry a stale value from its start-up information.
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

bool WriteAll(HANDLE handle, const void* data, DWORD size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes, size, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void WriteLine(HANDLE handle, const std::wstring& text) {
    const std::wstring line = text + L"\r\n";
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const wchar_t* chars = line.c_str();
        DWORD left = DWORD(line.size());
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle, chars, left, &written, nullptr) || written == 0)
                return;
            chars += written;
            left -= written;
        }
        return;
    }
    // A pipe or a file: whoever reads it (a script, a test) expects UTF-8.
    const std::string bytes = Platform::SysUtils::WideToUtf8(line);
    WriteAll(handle, bytes.data(), DWORD(bytes.size()));
}

}  // namespace

std::wstring sysconsole::GetParentProcessName() {
    // The system's process list, walked from its first entry to this process's: the block that process snapshots
    // are made from, read in place (a snapshot object costs the system a mapping of the list and a round for every
    // entry read).
    uint32_t parentId = 0;
    if (!Tav::Windows::FindParentProcessId(::GetCurrentProcessId(), parentId))
        return {};
    UniqueHandle parent(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, parentId));
    if (!parent)
        return {};
    std::wstring buffer(4096, L'\0');
    DWORD length = ::GetModuleFileNameExW(parent.get(), nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0) {
        // The module list of a process that is still starting (or of another bitness) may not be readable;
        // the image name is the same file.
        length = DWORD(buffer.size());
        if (!::QueryFullProcessImageNameW(parent.get(), 0, buffer.data(), &length))
            length = 0;
    }
    buffer.resize(length);
    const size_t nul = buffer.find(L'\0');
    if (nul != std::wstring::npos)
        buffer.resize(nul);
    return buffer;
}

bool IsConsoleShellName(const std::wstring& ProcessName) {
    std::wstring name = Platform::SysUtils::AnsiLowerCase(ProcessName);
    const size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    return name == L"cmd.exe" || name == L"powershell.exe";
}

bool sysconsole::ConsoleCalled() {
    return AssumedConsole || IsConsoleShellName(GetParentProcessName());
}

void sysconsole::AssumeConsoleCalled(bool Value) {
    AssumedConsole = Value;
}

bool sysconsole::OutputRedirected() {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = ::GetFileType(output);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

bool sysconsole::HasOutput() {
    return OutputRedirected() || ConsoleCalled();
}

bool sysconsole::Connect(bool force) {
    if (Connected)
        return false;
    if (!force && !ConsoleCalled())
        return false;
    // The result does not matter: where attaching fails (the program already has a console, or the system
    // refuses), the standard output it inherited is still where the shell reads.
    ::AttachConsole(ATTACH_PARENT_PROCESS);
    Connected = true;
    return true;
}

void sysconsole::Disconnect() {
    Connected = false;
    ::FreeConsole();
}

void sysconsole::QuickOutput(const std::wstring& text) {
    if (!Connected && !Connect(false) && !OutputRedirected())
        return;
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (IsUsableHandle(output)) {
        WriteLine(output, text);
        return;
    }
    // After attaching, a windowed program often still has no standard output: write to the console itself.
    UniqueFile console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    if (console)
        WriteLine(console.get(), text);
}

}  // namespace Tav::Console
