// Benchmark: what a framework form showing one of each control costs while nobody touches it. The form is shown,
// its animations are run once (the value glide, the check marks, a button blend, the moving segment switched on and
// off again), and once everything has come to rest the process is watched for a while:
//
//   idle_bench [--seconds N] [--moving]
//
// (--seconds: the idle period, default 10; --moving leaves the moving segment running, to see what a control
// that does not come to rest costs beside it.)
//
//   CPU time      the process's user and kernel time over the idle period (GetProcessTimes);
//   wake-ups      how often the main thread's message loop woke from its wait, and what woke it: every message it
//                 received, by window class, message and timer;
//   threads       every thread of the process with the CPU time it used meanwhile (and its context switches where
//                 the system reports them): a glide or sweep thread that did not end shows up here.
// The target is no activity besides the theme manager's 100 ms poll of the dark-mode setting: about 10 wake-ups
// a second, all of them that timer's ticks, and no thread of the framework left running.
#include "BenchOutput.h"
#include <windows.h>

#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../tests/ui/showcase_form.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.SystemFunctions.h"
#include "Platform.Threads.h"
#include "ProcessThreads.h"

namespace {

using BenchOutput::Fixed;
using BenchOutput::Now;
using BenchOutput::Print;

using Orvex::ThemeManager::ThemeManager;
using Platform::Forms::Application;
using Showcase::TShowcaseForm;

// The class of the framework timers' hidden windows (Platform.Timers).
constexpr wchar_t TimerWindowClass[] = L"TavPlatformTimerWindow";
// The theme manager polls the dark-mode setting this often (ms).
constexpr double PollInterval = 100;

double Ms(const FILETIME& Time) {
    return double((uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) / 10000.0;
}

struct TCpu {
    double User = 0, Kernel = 0;
};

TCpu ProcessCpu() {
    FILETIME Created, Exited, Kernel, User;
    TCpu Result;
    if (GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User)) {
        Result.User = Ms(User);
        Result.Kernel = Ms(Kernel);
    }
    return Result;
}

struct TThreadState {
    double Cpu = -1;  // ms; -1 when the thread could not be opened
    int Priority = THREAD_PRIORITY_ERROR_RETURN;
    unsigned long Switches = 0;
};

// Context switches per thread of this process, where the system's process list reports them.
std::map<DWORD, unsigned long> ContextSwitches() {
    std::map<DWORD, unsigned long> Result;
    const auto Query = Platform::SystemFunctions::SystemFunctions().NtQuerySystemInformation;
    if (!Query)
        return Result;
    std::vector<uint8_t> Block(1 << 20);
    ULONG Needed = 0;
    for (int Try = 0; Try < 4; ++Try) {
        const LONG Status = Query(5 /* SystemProcessInformation */, Block.data(), ULONG(Block.size()), &Needed);
        if (Status >= 0)
            break;
        if (Try == 3)
            return Result;
        Block.resize(std::max<size_t>(Needed, Block.size()) * 2);
    }
    size_t Offset = 0;
    while (Offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= Block.size()) {
        const auto* Process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(Block.data() + Offset);
        if (DWORD(uintptr_t(Process->UniqueProcessId)) == GetCurrentProcessId()) {
            const auto* Threads = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(Process + 1);
            const size_t End = Offset + sizeof(SYSTEM_PROCESS_INFORMATION) +
                               size_t(Process->NumberOfThreads) * sizeof(SYSTEM_THREAD_INFORMATION);
            if (End > Block.size())
                break;
            for (ULONG I = 0; I < Process->NumberOfThreads; ++I)
                // The reserved word after the base priority is the thread's context switch count.
                Result[DWORD(uintptr_t(Threads[I].ClientId.UniqueThread))] = Threads[I].Reserved3;
            break;
        }
        if (Process->NextEntryOffset == 0)
            break;
        Offset += Process->NextEntryOffset;
    }
    return Result;
}

std::map<DWORD, TThreadState> Threads() {
    std::map<DWORD, TThreadState> Result;
    for (const DWORD Id : TestSupport::OwnThreadIds()) {
        TThreadState& State = Result[Id];
        if (HANDLE Thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, Id)) {
            FILETIME Created, Exited, Kernel, User;
            if (GetThreadTimes(Thread, &Created, &Exited, &Kernel, &User))
                State.Cpu = Ms(Kernel) + Ms(User);
            State.Priority = GetThreadPriority(Thread);
            CloseHandle(Thread);
        }
    }
    for (const auto& [Id, Switches] : ContextSwitches())
        if (auto Found = Result.find(Id); Found != Result.end())
            Found->second.Switches = Switches;
    return Result;
}

// The framework timers' windows that exist now.
std::set<HWND> TimerWindows() {
    std::set<HWND> Result;
    for (HWND Window = FindWindowExW(HWND_MESSAGE, nullptr, TimerWindowClass, nullptr); Window;
         Window = FindWindowExW(HWND_MESSAGE, Window, TimerWindowClass, nullptr)) {
        DWORD Process = 0;
        GetWindowThreadProcessId(Window, &Process);
        if (Process == GetCurrentProcessId())
            Result.insert(Window);
    }
    return Result;
}

std::wstring ClassOf(HWND Window) {
    if (!Window)
        return L"(thread)";
    wchar_t Name[128] = L"";
    GetClassNameW(Window, Name, 128);
    return Name;
}

std::wstring MessageName(UINT Message) {
    switch (Message) {
        case WM_TIMER:
            return L"WM_TIMER";
        case WM_PAINT:
            return L"WM_PAINT";
        case WM_NULL:
            return L"WM_NULL";
        case WM_MOUSEMOVE:
            return L"WM_MOUSEMOVE";
        default: {
            wchar_t Text[32];
            swprintf(Text, 32, L"message 0x%04X", Message);
            return Text;
        }
    }
}

std::wstring PriorityName(int Priority) {
    switch (Priority) {
        case THREAD_PRIORITY_IDLE:
            return L"idle";
        case THREAD_PRIORITY_LOWEST:
            return L"lowest";
        case THREAD_PRIORITY_BELOW_NORMAL:
            return L"below normal";
        case THREAD_PRIORITY_NORMAL:
            return L"normal";
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return L"above normal";
        case THREAD_PRIORITY_HIGHEST:
            return L"highest";
        case THREAD_PRIORITY_TIME_CRITICAL:
            return L"time critical";
        default:
            return L"?";
    }
}

int ArgValue(int argc, wchar_t** argv, const wchar_t* Name, int Default) {
    for (int I = 1; I + 1 < argc; ++I)
        if (wcscmp(argv[I], Name) == 0)
            return std::max(1, _wtoi(argv[I + 1]));
    return Default;
}

bool EndOfIdle = false;
UINT_PTR EndTimer = 0;
void CALLBACK EndIdle(HWND, UINT, UINT_PTR, DWORD) {
    EndOfIdle = true;
}

// Runs the loop until Predicate holds (or Ms have passed).
bool PumpUntil(const std::function<bool()>& Predicate, uint32_t Ms) {
    return Platform::Threads::ProcessMessagesUntil(Predicate, Ms);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int Seconds = ArgValue(argc, argv, L"--seconds", 10);
    bool Moving = false;
    for (int I = 1; I < argc; ++I)
        Moving = Moving || wcscmp(argv[I], L"--moving") == 0;
    Application().Initialize();
    ThemeManager().SetDarkThemeMode(Orvex::Types::FXDarkSetting::ForceLight);
    // GDI+ first: its start may bring a thread of its own, which is not the form's.
    Platform::Imaging::GdiPlusSession::Ensure();
    // The theme manager's timer is the only framework timer before the form exists.
    const std::set<HWND> PollWindows = TimerWindows();
    const std::map<DWORD, TThreadState> ThreadsBefore = Threads();

    auto Form = std::make_unique<TShowcaseForm>(nullptr);
    Form->AfterConstruction();
    Form->Show();
    PumpUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }, 5000);
    // Every animation once: a glide, a blend, the segment on and off.
    PumpUntil([] { return false; }, 300);
    Form->Progress->SetValue(90);
    Form->Uninstall->SetInteractionState(Orvex::Types::FXControlState::Hover);
    PumpUntil([] { return false; }, 100);
    Form->Uninstall->SetInteractionState(Orvex::Types::FXControlState::None);
    if (!Moving)
        Form->Busy->SetProgressKind(Orvex::Types::FXProgressKind::Normal);
    const bool Rested = PumpUntil([&] { return Form->AtRest() && !Form->Busy->Sweeping() && !Form->Busy->Gliding(); },
                                  Moving ? 1000 : 10000);
    PumpUntil([] { return false; }, 500);
    const int Controls = int(Form->ComponentCount());

    // The idle period: the application's own loop, as the program runs it.
    std::map<std::tuple<std::wstring, UINT, UINT_PTR, HWND>, int> Messages;
    int WakeUps = 0;
    Application().SetOnMessage([&](MSG& Msg, bool&) {
        // The tick that ends the measurement is not the form's.
        if (Msg.hwnd == nullptr && Msg.message == WM_TIMER && Msg.wParam == EndTimer)
            return;
        ++Messages[{ClassOf(Msg.hwnd), Msg.message, Msg.message == WM_TIMER ? Msg.wParam : 0, Msg.hwnd}];
    });
    Application().SetOnIdle([&](Platform::Classes::TObject*, bool&) { ++WakeUps; });
    const std::map<DWORD, TThreadState> ThreadsAtStart = Threads();
    const TCpu CpuAtStart = ProcessCpu();
    const double Start = Now();
    EndTimer = SetTimer(nullptr, 0, UINT(Seconds * 1000), EndIdle);
    while (!EndOfIdle)
        Application().HandleMessage();
    const double Elapsed = Now() - Start;
    const TCpu CpuAtEnd = ProcessCpu();
    const std::map<DWORD, TThreadState> ThreadsAtEnd = Threads();
    KillTimer(nullptr, EndTimer);
    Application().SetOnMessage(nullptr);
    Application().SetOnIdle(nullptr);
    // The wait that the end timer ended is not the form's.
    WakeUps = std::max(0, WakeUps - 1);

    const double Cpu = (CpuAtEnd.User - CpuAtStart.User) + (CpuAtEnd.Kernel - CpuAtStart.Kernel);
    Print(L"idle: a form of " + std::to_wstring(Controls) + L" components (one of each control), " +
          (Rested ? L"every animation ended" : L"ANIMATIONS STILL RUNNING") + L"; " + Fixed(Elapsed / 1000, 1) +
          L" s idle");
    Print(L"  CPU time: " + Fixed(Cpu, 1) + L" ms (user " + Fixed(CpuAtEnd.User - CpuAtStart.User, 1) + L", kernel " +
          Fixed(CpuAtEnd.Kernel - CpuAtStart.Kernel, 1) + L"), " + Fixed(Cpu / Elapsed * 100, 3) + L" % of one core");
    const double Expected = Elapsed / PollInterval;
    Print(L"  wake-ups of the main thread: " + std::to_wstring(WakeUps) + L" (" + Fixed(WakeUps / (Elapsed / 1000), 1) +
          L" a second; the theme manager's poll alone: " + Fixed(Expected, 0) + L")");

    int PollTicks = 0, OtherTicks = 0, OtherMessages = 0;
    Print(L"  messages the loop received:");
    for (const auto& [Key, Count] : Messages) {
        const auto& [Class, Message, Timer, Window] = Key;
        const bool Poll = Message == WM_TIMER && PollWindows.count(Window);
        (Poll ? PollTicks : Message == WM_TIMER ? OtherTicks : OtherMessages) += Count;
        std::wstring Line = L"    " + std::to_wstring(Count) + L" x " + MessageName(Message) + L" to " + Class;
        if (Message == WM_TIMER)
            Line += L" (timer " + std::to_wstring(Timer) + L", every " + Fixed(Elapsed / Count, 0) + L" ms)";
        if (Poll)
            Line += L": the theme manager's poll";
        Print(Line);
    }
    if (Messages.empty())
        Print(L"    none");

    Print(L"  threads (" + std::to_wstring(ThreadsAtEnd.size()) + L" now, " + std::to_wstring(ThreadsBefore.size()) +
          L" before the form existed):");
    const DWORD Main = GetCurrentThreadId();
    bool ReportsSwitches = false;
    for (const auto& [Id, State] : ThreadsAtEnd)
        ReportsSwitches = ReportsSwitches || State.Switches > 0;
    int BusyThreads = 0;
    for (const auto& [Id, State] : ThreadsAtEnd) {
        const auto Then = ThreadsAtStart.find(Id);
        const bool Known = Then != ThreadsAtStart.end() && State.Cpu >= 0 && Then->second.Cpu >= 0;
        const double Used = Known ? State.Cpu - Then->second.Cpu : State.Cpu;
        const unsigned long Switches = Then != ThreadsAtStart.end() ? State.Switches - Then->second.Switches : 0;
        if (Id != Main && (Used > 0 || Switches > 0))
            ++BusyThreads;
        std::wstring Line = L"    thread " + std::to_wstring(Id) + (Id == Main ? L" (main)" : L"") +
                            (ThreadsBefore.count(Id) ? L"" : L" (started after the form was created)") +
                            L": priority " + PriorityName(State.Priority) + L", CPU " + Fixed(Used, 1) + L" ms";
        if (ReportsSwitches)
            Line += L", " + std::to_wstring(Switches) + L" context switches";
        Print(Line);
    }
    if (!ReportsSwitches)
        Print(L"    (this system reports no context switches per thread)");
    Print(L"  framework timers: " + std::to_wstring(TimerWindows().size()) + L" made, " +
          std::to_wstring(PollWindows.size()) + L" of them the theme manager's; " + std::to_wstring(PollTicks) +
          L" poll ticks, " + std::to_wstring(OtherTicks) + L" ticks of other timers, " +
          std::to_wstring(OtherMessages) + L" other messages; " + std::to_wstring(BusyThreads) +
          L" threads besides the main thread used CPU");

    const bool Met =
        Rested && OtherTicks == 0 && OtherMessages == 0 && BusyThreads == 0 && WakeUps <= Expected * 1.1 + 2;
    Print(std::wstring(L"  target (nothing but the 100 ms poll): ") + (Met ? L"met" : L"NOT met"));
    Form.reset();
    Application().ProcessMessages();
    return 0;
}
