// Benchmark: the uninstaller's running-process check (MainUnit::IsAppRunning) with many processes running.
//
//   process_check_bench [--instances N] [--calls N]
//
// Starts N instances of the stand-in application copied under another name (so that the check walks
// every process without finding them), times the check, then adds one instance under the real name
// (the check now succeeds) and times it again. Every instance started is ended at the end.
// Target: at most 5 ms a check with 50 other instances running.
#include "MainUnit.h"
#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "ProcessStart.h"
#include "Tav.Windows.h"

#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Converts the line to UTF-8 and flushes after each one, so results already measured are visible
// even if a later step throws.
void Print(const std::wstring& line) {
    const std::string text = Platform::SysUtils::WideToUtf8(line) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

std::wstring Fixed(double value, int decimals) {
    wchar_t buffer[64];
    swprintf(buffer, 64, L"%.*f", decimals, value);
    return buffer;
}

// The number in the message is the thread's last-error value at the moment of the throw, so a
// caller that got its error code some other way has to put it back with SetLastError first, as
// Start does.
void Check(bool ok, const std::wstring& what) {
    if (!ok)
        throw Platform::SysUtils::Exception(what + L" (error " + std::to_wstring(::GetLastError()) + L")");
}

// The instances this program started; all of them are ended when it goes, also after an error.
class TInstances {
public:
    TInstances() = default;
    // One object owns the started processes; a second owner would end them a second time.
    TInstances(const TInstances&) = delete;
    TInstances& operator=(const TInstances&) = delete;
    ~TInstances() { EndAll(); }

    void Start(const std::wstring& executable) {
        TestSupport::StartedProcess started =
            TestSupport::StartProcess(L"\"" + executable + L"\"", {.ApplicationName = executable});
        ::SetLastError(started.Error);
        // The start's own error code was made the last error just above, so that the message
        // reports it.
        Check(bool(started), L"cannot start " + executable);
        // Only a process that did start gets here, so Count, Running and EndAll work on started
        // processes alone.
        FProcesses.push_back(std::move(started.Process));
    }

    size_t Count() const { return FProcesses.size(); }

    // How many are still running (none of them is expected to end by itself).
    size_t Running() const {
        // A wait of 0 ms only polls: a process handle is signalled once its process has ended, so
        // WAIT_TIMEOUT means it is still running.
        return size_t(std::count_if(FProcesses.begin(), FProcesses.end(), [](const auto& process) {
            return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
        }));
    }

    // Ends all instances first and waits for them afterwards, so that their shutdowns overlap. The
    // wait is needed because TerminateProcess returns before the process is gone, and Run deletes
    // the copied executable next.
    void EndAll() {
        for (auto& process : FProcesses)
            ::TerminateProcess(process.get(), 0);
        for (auto& process : FProcesses)
            ::WaitForSingleObject(process.get(), 10000);
        // An emptied list makes a second call do nothing, as when the destructor follows the
        // explicit call in Run.
        FProcesses.clear();
    }

private:
    std::vector<Platform::Handles::UniqueHandle> FProcesses;
};

// Takes a fresh process list on each call, which lets WaitForModuleCount see instances appear.
size_t CountModule(const std::wstring& module) {
    const auto processes = Tav::Windows::GetAllProcesses();
    return size_t(std::count_if(processes.begin(), processes.end(),
                                [&](const Tav::Windows::TProcess& p) { return p.Module == module; }));
}

// Waits until the snapshot lists `expected` processes of that name; false after the timeout.
bool WaitForModuleCount(const std::wstring& module, size_t expected, DWORD timeoutMs) {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    // The count is taken before the deadline is looked at, so even a timeout of 0 gets one try.
    // More processes than expected also satisfy the wait, and an expected count of 0 returns at
    // once.
    while (CountModule(module) < expected) {
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(100);
    }
    return true;
}

struct TMeasurement {
    double MeanMs = 0;
    double MinMs = 0;
    double MaxMs = 0;
    size_t Processes = 0;
    bool Found = false;     // every call found the application
    bool AnyFound = false;  // some call found it
};

// Times each call separately, so that the lowest and highest can be given beside the mean. The
// process list is counted once, outside the timed part.
TMeasurement Measure(int calls) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    TMeasurement result;
    // The time of this first call is not recorded, but its answer counts towards both flags.
    result.Found = result.AnyFound = MainUnit::IsAppRunning();  // warm-up
    result.Processes = Tav::Windows::GetAllProcesses().size();
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        const bool found = MainUnit::IsAppRunning();
        ::QueryPerformanceCounter(&end);
        // Found falls at the first miss and AnyFound rises at the first hit: the answers yes, no,
        // yes leave Found false and AnyFound true, which Report prints as "found only sometimes".
        result.Found = result.Found && found;
        result.AnyFound = result.AnyFound || found;
        // Ticks to milliseconds: at 10,000,000 ticks a second, 25,000 ticks are 25,000 * 1000 /
        // 10,000,000 = 2.5 ms.
        times.push_back(double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    // With no calls there is nothing to divide by and no element to dereference, so the three
    // figures become 0.
    result.MeanMs = times.empty() ? 0 : sum / double(times.size());
    result.MinMs = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
    result.MaxMs = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    return result;
}

// What a check costs at the least: the system's process list queried and walked, no process opened.
double ProcessListOnlyMs(int calls) {
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < calls; ++i) {
        Tav::Windows::TProcess none;
        // The name is meant to match no process, so the search cannot stop early at a hit.
        Tav::Windows::FindProcessByModule(L"no such program.exe", none);
    }
    ::QueryPerformanceCounter(&end);
    // The loop is timed as a whole and divided by the calls, which gives a mean only; calls must
    // be at least 1, as wmain ensures.
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / calls;
}

// The same walk through a process snapshot, which the system builds from that list.
double SnapshotOnlyMs(int calls) {
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    for (int i = 0; i < calls; ++i) {
        // Created and closed within the loop, so the cost of building the snapshot is part of the
        // figure.
        Platform::Handles::UniqueSnapshot snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry{};
        // Process32FirstW fails unless the structure's size is set beforehand.
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
             more = ::Process32NextW(snapshot.get(), &entry)) {
        }
    }
    ::QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / calls;
}

void Report(const std::wstring& label, const TMeasurement& m, int calls) {
    Print(label + L": " + Fixed(m.MeanMs, 2) + L" ms per call (mean of " + std::to_wstring(calls) + L"; min " +
          Fixed(m.MinMs, 2) + L", max " + Fixed(m.MaxMs, 2) + L"), " + std::to_wstring(m.Processes) +
          L" processes in the snapshot, application " +
          (m.Found      ? L"found"
           : m.AnyFound ? L"found only sometimes"
                        : L"not found"));
}

int Run(int instances, int calls) {
    using namespace Platform::SysUtils;
    const std::wstring standIn = ExtractFilePath(GetModuleName()) + L"PebblenoteDesktop.exe";
    Check(FileExists(standIn), L"the stand-in application is missing: " + standIn);
    wchar_t temp[MAX_PATH + 1];
    Check(::GetTempPathW(MAX_PATH + 1, temp) != 0, L"no temporary folder");
    const std::wstring folder = IncludeTrailingPathDelimiter(temp) + L"pebblenote-process-bench";
    const std::wstring otherName = L"PebblenoteOther.exe";
    const std::wstring other = folder + L"\\" + otherName;
    Check(ForceDirectories(folder), L"cannot create " + folder);
    // FALSE lets the copy replace one left by an earlier run.
    Check(::CopyFileW(standIn.c_str(), other.c_str(), FALSE) != FALSE, L"cannot copy the stand-in to " + other);

    // The check looks for the configured name in any folder: an earlier run must not be running still.
    MainUnit::FillAppInfo(L"C:\\Pebblenote (not installed)", true);
    // Must follow FillAppInfo, which sets the name looked for. An instance already running would
    // make the "not found" measurements meaningless.
    Check(!MainUnit::IsAppRunning(), L"an instance of " + MainUnit::AppInfo.ExeOfPath + L" is already running");

    Report(L"without instances", Measure(calls), calls);

    // From here on, an exception thrown by a failed Check ends the instances through the
    // destructor.
    TInstances running;
    for (int i = 0; i < instances; ++i)
        running.Start(other);
    Check(WaitForModuleCount(otherName, size_t(instances), 60000), L"the instances did not all come up (" +
                                                                       std::to_wstring(CountModule(otherName)) +
                                                                       L" of " + std::to_wstring(instances) + L")");
    const TMeasurement withOthers = Measure(calls);
    Report(L"with " + std::to_wstring(instances) + L" other instances", withOthers, calls);
    Print(L"  for comparison: the process list alone " + Fixed(ProcessListOnlyMs(calls), 2) +
          L" ms per walk, a process snapshot alone " + Fixed(SnapshotOnlyMs(calls), 2) + L" ms per walk");
    // The target is defined for 50 instances, so other counts get no verdict. A missed target is
    // only printed and leaves the exit code alone.
    if (instances == 50)
        Print(std::wstring(L"  target: at most 5 ms a check with 50 other instances: ") +
              (withOthers.MeanMs <= 5.0 ? L"met" : L"MISSED"));

    // The others keep running, so the check now has to find one match among them.
    running.Start(standIn);
    Check(WaitForModuleCount(MainUnit::AppInfo.ExeOfPath, 1, 30000), L"the application instance did not come up");
    const TMeasurement withApp = Measure(calls);
    Report(L"with " + std::to_wstring(instances) + L" others and the application", withApp, calls);

    // Both counts are taken before EndAll, which empties the list.
    const size_t stillRunning = running.Running();
    const size_t started = running.Count();
    running.EndAll();
    ::DeleteFileW(other.c_str());
    ::RemoveDirectoryW(folder.c_str());
    Print(L"instances: " + std::to_wstring(started) + L" started, " + std::to_wstring(stillRunning) +
          L" still running at the end, all ended");

    // Three conditions: no hit among the others alone, a hit on every call with the application,
    // and no instance ended early. With 50 others and the application, 51 must have been started
    // and 51 still be running.
    const bool sound = !withOthers.AnyFound && withApp.Found && stillRunning == started;
    if (!sound)
        Print(L"FAILED: the check gave a wrong answer or instances ended early");
    return sound ? 0 : 1;
}

}  // namespace

// Exit codes: 0 when the answers were right, 1 for a wrong answer or an error, 2 for wrong
// arguments.
int wmain(int argc, wchar_t** argv) {
    int instances = 50;
    int calls = 100;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        // An option given last, without its value, fails this test and ends in the usage text.
        // Instances may be 0, but calls are raised to at least 1.
        if (a == L"--instances" && i + 1 < argc)
            instances = std::max(0, Platform::SysUtils::StrToInt(argv[++i]));
        else if (a == L"--calls" && i + 1 < argc)
            calls = std::max(1, Platform::SysUtils::StrToInt(argv[++i]));
        else {
            Print(L"usage: process_check_bench [--instances N] [--calls N]");
            return 2;
        }
    }
    // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize, hence the
    // SUCCEEDED test at the end.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Stays 1 when Run throws.
    int result = 1;
    try {
        result = Run(instances, calls);
    } catch (const std::exception& error) {
        Print(L"error: " + Platform::SysUtils::Utf8ToWide(error.what()));
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return result;
}
