#pragma once
// Windows services of the general library: path templates ("shell:" folders, %NAME% placeholders), special
// folders by number, starting programs through the shell, and the list of running processes.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tav::Windows {

// ReplaceShellFolders, then ExpandEnvironmentVars.
std::wstring ExpandPath(const std::wstring& Text);
// Replaces %NAME% placeholders by environment values; undefined ones stay as they are.
std::wstring ExpandEnvironmentVars(const std::wstring& Text);
// Replaces "shell:" folder names (lower-case prefix only) by the paths of the Explorer "Shell Folders" keys.
std::wstring ReplaceShellFolders(const std::wstring& Text);
// Special folders by table index (user 0..30, common 0..12); "" outside the table or when not found.
std::wstring GetUserShellFolder(uint8_t Index);
std::wstring GetCommonShellFolder(uint8_t Index);
// Every character that a file name may not hold (NUL | < > \ ? " : *) replaced by "_".
std::wstring ValidateFileName(const std::wstring& Text);

// Starts a program through the shell ("runas" when AsAdmin, else "open"); reports nothing.
// An empty Directory is the current one.
void ShellRun(const std::wstring& FileName,
              bool ShowWindow,
              const std::wstring& Parameters,
              bool AsAdmin,
              const std::wstring& Directory);
bool IsAdministrator();
// The system folder, without a trailing separator.
std::wstring SystemFolder();

// One entry of the system's process snapshot.
struct TProcess {
    std::wstring Module;    // executable file name, no folder
    std::wstring FileName;  // full path; "" when the process could not be opened
    std::wstring Command;   // command line; "" when it could not be read
    int32_t PID = 0;
    int32_t ParentPID = 0;
    int32_t Modules = 0;
    int32_t Threads = 0;
    int32_t Priority = 0;
    int32_t Flags = 0;

    // Asks the process to end (taskkill), forces it to end (taskkill /F); neither waits.
    void CloseProcess() const;
    void KillProcess() const;
    // The icon the system associates with FileName; the caller owns it. nullptr when there is none.
    HICON GetIcon() const;
};

// All processes of the system, in snapshot order.
std::vector<TProcess> GetAllProcesses();

// The identifier of the process that started ProcessId: the system's process list is walked from its first entry
// up to ProcessId's. False when the list cannot be read or holds no such process.
bool FindParentProcessId(uint32_t ProcessId, uint32_t& ParentId);

// The first process, in the system's order, whose executable file name equals Module exactly (letter case
// counts), with the fields GetAllProcesses gives it. Only the match is opened (for FileName and Command), so a
// check stays cheap however many other processes run. False, with Process cleared, when none matches or Module
// is empty.
bool FindProcessByModule(const std::wstring& Module, TProcess& Process);

}  // namespace Tav::Windows
