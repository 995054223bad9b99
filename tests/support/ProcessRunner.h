#pragma once
// Test helper: runs a program with its standard output captured through a pipe and returns that output
// (bytes as written, normally UTF-8) with the exit code.

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

struct RunResult {
    DWORD ExitCode = DWORD(-1);  // -1 when the program could not be started
    std::string Output;          // everything written to the standard output, also by its child processes
    bool TimedOut = false;       // the program was ended after the timeout
};

// Starts commandLine (CreateProcessW; the first token names the program) in workingDir (the current folder
// when empty), with standard input from NUL, standard output into a pipe and standard error shared with
// the test. Reads until every process holding the pipe has closed it, so output of a windowed grandchild
// started through "cmd /c" is waited for too. After timeoutMs the program is terminated.
RunResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 60000, const std::wstring& workingDir = L"");

// Output split at line feeds, carriage returns removed; a final line break gives no empty last line.
std::vector<std::string> SplitOutputLines(const std::string& output);

// Full path of a program in the system folder, e.g. SystemFolderFile(L"cmd.exe").
std::wstring SystemFolderFile(const std::wstring& fileName);

// Full path of the running test executable, in quotes when it contains a blank: ready for a command line.
std::wstring QuotedSelfPath();

}  // namespace TestSupport
