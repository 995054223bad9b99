#pragma once
// Console output for a windowed program: finds out whether a command prompt or PowerShell started it,
// attaches to that shell's console on first output and writes lines there.

#include <string>

namespace Tav::Console {

class sysconsole {
public:
    sysconsole() = delete;

    // Full path of the executable of the process that started this one; "" when it cannot be found or opened.
    static std::wstring GetParentProcessName();
    // The parent process is "cmd.exe" or "powershell.exe" (or AssumeConsoleCalled said so). Walks the
    // process list on every call.
    static bool ConsoleCalled();
    // For a program started by another instance of itself that handed it its console and standard handles:
    // treat it as started from a console.
    static void AssumeConsoleCalled(bool Value);
    // The standard output is a pipe or a file (a script or a deployment tool captures what is written).
    static bool OutputRedirected();
    // Lines written now reach someone: ConsoleCalled or OutputRedirected.
    static bool HasOutput();
    // Attaches to the parent's console; true only when this call did the connecting. With force, the
    // parent need not be one of the shells.
    static bool Connect(bool force);
    static void Disconnect();
    // Writes text and a line break to the standard output, connecting first when needed; writes nothing
    // when the program was not started from one of the shells and its output is not redirected.
    static void QuickOutput(const std::wstring& text);
};

// True when the file name of ProcessName (a full path or a bare name, any case) is one of the shells whose
// console the program writes to.
bool IsConsoleShellName(const std::wstring& ProcessName);

}  // namespace Tav::Console
