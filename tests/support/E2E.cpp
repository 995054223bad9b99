#include "E2E.h"

#include "Platform.SysUtils.h"
#include "ProcessStart.h"
#include "Tav.Windows.h"

#include <algorithm>

namespace TestSupport {

using namespace Platform::SysUtils;

namespace {

bool SameTextCI(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    return IncludeTrailingPathDelimiter(std::wstring(buffer, length));
}

void CollectFiles(const std::wstring& folder, const std::wstring& relative, std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW data;
    Platform::Handles::UniqueFind find(::FindFirstFileW((IncludeTrailingPathDelimiter(folder) + L"*").c_str(), &data));
    if (!find)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(IncludeTrailingPathDelimiter(folder) + name, path, files);
        else
            files.push_back(path);
    } while (::FindNextFileW(find.get(), &data));
}

// Ends the running processes started from one of the given files (copies of the uninstaller that a test
// started directly or through the program's own relocation); waits until they are gone.
void EndProcessesOf(const std::vector<std::wstring>& files) {
    for (const auto& process : Tav::Windows::GetAllProcesses()) {
        const bool ours = std::any_of(files.begin(), files.end(),
                                      [&](const std::wstring& file) { return SameTextCI(process.FileName, file); });
        if (!ours)
            continue;
        Platform::Handles::UniqueHandle handle(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process.PID));
        if (handle && ::TerminateProcess(handle.get(), 1))
            ::WaitForSingleObject(handle.get(), 5000);
    }
}

}  // namespace

std::string Utf8(const std::wstring& text) {
    return WideToUtf8(text);
}

std::vector<std::wstring> ExpectedState(const InstallLayout& layout, const std::vector<const wchar_t*>& present) {
    std::vector<std::wstring> lines = DescribeInstallation(layout);
    for (std::wstring& line : lines) {
        // "present|absent <item> <path>"
        const size_t itemStart = line.find(L' ') + 1;
        const size_t itemEnd = line.find(L' ', itemStart);
        const std::wstring item = line.substr(itemStart, itemEnd - itemStart);
        const bool wanted = std::any_of(present.begin(), present.end(), [&](const wchar_t* p) { return item == p; });
        line = std::wstring(wanted ? L"present" : L"absent") + line.substr(itemStart - 1);
    }
    return lines;
}

std::vector<std::wstring> FilesBelow(const std::wstring& Folder) {
    std::vector<std::wstring> files;
    CollectFiles(Folder, L"", files);
    std::sort(files.begin(), files.end());
    return files;
}

std::wstring RelocatedCopyPath() {
    return TempFolder() + L"uninstaller_temp.exe";
}

OwnedProcess::OwnedProcess(const std::wstring& Executable, const std::wstring& Arguments) {
    std::wstring command = L"\"" + Executable + L"\"";
    if (!Arguments.empty())
        command += L" " + Arguments;
    StartedProcess started = StartProcess(command);
    if (!started) {
        ADD_FAILURE() << "cannot start " << Utf8(command) << " (error " << started.Error << ")";
        return;
    }
    FProcess = std::move(started.Process);
    FPid = started.Pid;
}

OwnedProcess::~OwnedProcess() {
    Kill();
}

bool OwnedProcess::EndsWithin(DWORD Milliseconds) const {
    return FProcess && ::WaitForSingleObject(FProcess.get(), Milliseconds) == WAIT_OBJECT_0;
}

void OwnedProcess::Kill() {
    if (!FProcess)
        return;
    if (::WaitForSingleObject(FProcess.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(FProcess.get(), 1);
        ::WaitForSingleObject(FProcess.get(), 5000);
    }
    FProcess.reset();
}

void InstallationTest::SetUp() {
    Clean();
}

void InstallationTest::TearDown() {
    Clean();
}

void InstallationTest::Clean() {
    std::vector<std::wstring> copies = FCopies;
    copies.push_back(RelocatedCopyPath());
    EndProcessesOf(copies);
    for (const std::wstring& copy : copies)
        ::DeleteFileW(copy.c_str());
    RemoveAllInstallations();
    if (!FPrivateFolder.empty())
        RemoveTree(FPrivateFolder);
}

std::wstring InstallationTest::PrivateFolder() {
    if (FPrivateFolder.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FPrivateFolder =
            TempFolder() + L"TavE2E." + Utf8ToWide(info->test_suite_name()) + L"." + Utf8ToWide(info->name());
        RemoveTree(FPrivateFolder);
        ForceDirectories(FPrivateFolder);
    }
    return FPrivateFolder;
}

std::wstring InstallationTest::CopyOfUninstaller(const std::wstring& Folder, const std::wstring& FileName) {
    const std::wstring target = IncludeTrailingPathDelimiter(Folder.empty() ? PrivateFolder() : Folder) + FileName;
    ForceDirectories(ExtractFileDir(target));
    if (!::CopyFileW(UninstallerPath().c_str(), target.c_str(), FALSE))
        ADD_FAILURE() << "cannot copy the uninstaller to " << Utf8(target) << " (error " << ::GetLastError() << ")";
    FCopies.push_back(target);
    return target;
}

}  // namespace TestSupport
