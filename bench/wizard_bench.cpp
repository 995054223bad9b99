// Benchmark: the wizard as its users meet it, measured from outside the program. Nothing here calls into the
// uninstaller or reads its state: the benchmark starts TavsUninstaller.exe, finds its window by the caption a user
// sees ("Pebblenote Uninstaller"), reads the screen where the window is, and types on the keyboard.
//
//   wizard_bench [--rounds N] [--uninstalls N] [--settle MS] [--slide-distance PX] [--caption TEXT] [--trace]
//                [--dump FOLDER]
//
// --trace prints, for every start, when the window became visible and when its picture changed, and for the last
// uninstall's slides where each picture read placed the page. --dump saves the pictures of every uninstall's
// slides (the rows read; the first uninstall's are the whole client area, every fourth row) into FOLDER as PPM
// files: uninstall<U>-slide<N>-{before,after,<1000+i>}.ppm.
//
// Figures:
//   start      time from CreateProcess to the first painted frame on the screen, against bare_window.exe (a plain
//              Win32 program that opens a window of the same client size and paints it in one colour), the two
//              started in turn, --rounds times each (default 10). The window's client area is read from the screen
//              as fast as it can be read until it stays unchanged for --settle ms (default 700); the first painted
//              frame is the first picture that matches that settled picture in nine pixels of ten (the welcome page
//              slides into its place as the window opens: its text is still moving then). Also printed: when the
//              window became visible, and when the settled picture first showed (the page in place).
//              Target: first painted frame at most 1.3 times the bare window's.
//   memory     peak working set (PeakWorkingSetSize) of a whole interactive uninstall: the welcome page, Enter on
//              the focused "Uninstall" button, the progress page, the success page, read just before Enter on the
//              focused "Close" button ends the program; --uninstalls runs (default 4), each on a fresh
//              installation. Against the bare window's peak once it has painted. Target: at most 1.5 times.
//   size       the size of TavsUninstaller.exe and whether it is stripped (no symbol table). Target: at most 1 MiB.
//   slide      the two page slides of the uninstall (welcome to progress, progress to success): the frames the
//              screen showed against the frames the animation is due to paint. The slide runs 0.5 s in steps of
//              10 ms (50 steps); along its curve (ReverseExpo over --slide-distance pixels, default 458, the width
//              of the page area at 96 DPI) some steps land on the same pixel, so the frames due are the distinct
//              positions of the page's left edge, those on the screen. The incoming page slides over the page
//              before, so each picture read during a slide is matched against every composite of the two (the old
//              page left of the edge, the new page shifted from the edge on, over the page area's columns); a
//              picture counts for a position when one composite explains it and what is left unexplained is less
//              than what sets that composite apart from the next best (a picture caught half painted does not
//              count). Target: no position missed. Reading the whole client area takes longer than a step, so the
//              first uninstall only finds the band of rows in which the composites of most positions differ (where
//              the old page has content at the edge or the new page has content in view, and the new page does
//              not change by itself), and the later ones read just those bands (about a millisecond a read; the
//              first slide's until the success page is in place, since a slide held up on the program's main
//              thread can end after a quiet spell); the median interval between reads is printed, and when
//              it is longer than a step the count of painted positions can only be a lower bound (said so). Also
//              printed: the time between successive painted positions (median, longest) against the 10 ms steps.
// The benchmark needs the display prefix of bench/run.sh (a private Xvfb, no window manager) and the stand-in
// application next to it (for the installations it creates and removes).
#include "BenchOutput.h"
#include "PebblenoteInstallation.h"
#include "Platform.Handles.h"
#include "Platform.SysUtils.h"
#include "ProcessStart.h"
#include "SlideAnalysis.h"
#include "UninstallerRun.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using BenchOutput::Fixed;
using BenchOutput::Median;
using BenchOutput::Now;
using BenchOutput::Print;

using Platform::Handles::UniqueHandle;
using SlideAnalysis::TFrame;
using SlideAnalysis::TPageArea;
using SlideAnalysis::TSlide;

constexpr int ClientWidth = 734;
constexpr int ClientHeight = 461;
constexpr COLORREF BareColour = RGB(0x2B, 0x57, 0x9A);  // what bare_window.exe paints
constexpr double StepMs = 10;                           // the animation engine's step: 100 steps a second
constexpr double SlideSeconds = 0.5;
using SlideAnalysis::SlideSteps;

std::wstring Verdict(bool Met) {
    return Met ? L"met" : L"NOT MET";
}

std::wstring BenchFolder() {
    wchar_t Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Result(Path, Length);
    return Result.substr(0, Result.find_last_of(L'\\') + 1);
}

// ---------------------------------------------------------------------------------------------------------------------
// The screen.

// Reads screen rectangles through one DIB section, the way a screen capture does.
class TScreenReader {
public:
    TScreenReader() : FScreen(GetDC(nullptr)), FMemory(CreateCompatibleDC(FScreen)) {}
    ~TScreenReader() {
        if (FBitmap) {
            SelectObject(FMemory, FOld);
            DeleteObject(FBitmap);
        }
        DeleteDC(FMemory);
        ReleaseDC(nullptr, FScreen);
    }
    TScreenReader(const TScreenReader&) = delete;
    TScreenReader& operator=(const TScreenReader&) = delete;

    // Reads Area; false when the system refused.
    bool Read(const RECT& Area) {
        const int W = Area.right - Area.left, H = Area.bottom - Area.top;
        if (W <= 0 || H <= 0)
            return false;
        if (W != FWidth || H != FHeight) {
            if (FBitmap) {
                SelectObject(FMemory, FOld);
                DeleteObject(FBitmap);
            }
            BITMAPINFO Info = {};
            Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
            Info.bmiHeader.biWidth = W;
            Info.bmiHeader.biHeight = -H;  // top-down
            Info.bmiHeader.biPlanes = 1;
            Info.bmiHeader.biBitCount = 32;
            Info.bmiHeader.biCompression = BI_RGB;
            FBitmap = CreateDIBSection(FMemory, &Info, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
            if (!FBitmap)
                return false;
            FOld = SelectObject(FMemory, FBitmap);
            FWidth = W;
            FHeight = H;
        }
        const BOOL Done = BitBlt(FMemory, 0, 0, W, H, FScreen, Area.left, Area.top, SRCCOPY);
        GdiFlush();
        return Done != FALSE;
    }
    uint32_t Pixel(int X, int Y) const { return FBits[size_t(Y) * FWidth + X] & 0xFFFFFF; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint64_t Hash() const {
        uint64_t H = 1469598103934665603ull;
        const size_t Count = size_t(FWidth) * FHeight;
        for (size_t I = 0; I < Count; ++I)
            H = (H ^ (FBits[I] & 0xFFFFFF)) * 1099511628211ull;
        return H;
    }
    TFrame Copy(int RowStep, double Time, int Top = 0) const {
        TFrame Frame;
        Frame.Width = FWidth;
        Frame.Top = Top;
        Frame.RowStep = RowStep;
        Frame.Rows = (FHeight + RowStep - 1) / RowStep;
        Frame.Time = Time;
        Frame.Pixels.reserve(size_t(Frame.Rows) * FWidth);
        for (int Y = 0; Y < FHeight; Y += RowStep)
            for (int X = 0; X < FWidth; ++X)
                Frame.Pixels.push_back(Pixel(X, Y));
        return Frame;
    }
    // True when every pixel has the colour (0x00RRGGBB).
    bool Uniform(uint32_t Colour) const {
        for (int Y = 0; Y < FHeight; ++Y)
            for (int X = 0; X < FWidth; ++X)
                if (Pixel(X, Y) != Colour)
                    return false;
        return true;
    }

private:
    HDC FScreen;
    HDC FMemory;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    uint32_t* FBits = nullptr;
    int FWidth = 0;
    int FHeight = 0;
};

uint32_t Rgb(COLORREF C) {
    return (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
}

// The visible top-level window of the process, with the caption when one is given.
HWND FindProcessWindow(DWORD Pid, const std::wstring& Caption) {
    struct TSearch {
        DWORD Pid;
        const std::wstring* Caption;
        HWND Found = nullptr;
    } Search{Pid, &Caption};
    EnumWindows(
        [](HWND Window, LPARAM Param) -> BOOL {
            auto* S = reinterpret_cast<TSearch*>(Param);
            DWORD Owner = 0;
            GetWindowThreadProcessId(Window, &Owner);
            if (Owner != S->Pid || !IsWindowVisible(Window))
                return TRUE;
            if (!S->Caption->empty()) {
                wchar_t Text[256];
                const int Length = GetWindowTextW(Window, Text, 256);
                if (std::wstring(Text, std::max(Length, 0)) != *S->Caption)
                    return TRUE;
            }
            S->Found = Window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

// The window's client area in screen coordinates.
RECT ClientOnScreen(HWND Window) {
    RECT Client = {};
    GetClientRect(Window, &Client);
    POINT Origin = {0, 0};
    ClientToScreen(Window, &Origin);
    OffsetRect(&Client, Origin.x, Origin.y);
    return Client;
}

SIZE_T PeakWorkingSet(HANDLE Process) {
    PROCESS_MEMORY_COUNTERS Counters = {};
    Counters.cb = sizeof(Counters);
    if (!GetProcessMemoryInfo(Process, &Counters, sizeof(Counters)))
        return 0;
    return Counters.PeakWorkingSetSize;
}

// Watches a window's client area on the screen until it has stayed unchanged for SettleMs. Accept decides whether
// a picture may count as the painted window (a uniform black area, say, is the screen before the window painted).
// The first painted frame is the first picture that already looks like the settled one in nine pixels of ten: a
// window that is there and painted, while a page may still be sliding into its place. Before it paints, a window
// shows what was there (or one colour), which differs from its picture in far more places.
constexpr double PaintedShare = 0.9;

struct TSettled {
    bool Found = false;
    double PaintedMs = 0;         // since Origin: the first painted frame
    double FirstMs = 0;           // since Origin: when the screen first showed the picture that then stayed
    double ShownMs = 0;           // since Origin: when the window was first found visible
    std::vector<double> Changes;  // since Origin: when the picture changed
    double IntervalMs = 0;        // median time between two reads
    HWND Window = nullptr;
    TFrame Frame;  // the settled picture
};

TSettled WaitForSettledWindow(DWORD Pid,
                              const std::wstring& Caption,
                              double Origin,
                              double SettleMs,
                              double TimeoutMs,
                              const std::function<bool(const TScreenReader&)>& Accept,
                              int RowStep,
                              HANDLE Process) {
    TSettled Result;
    TScreenReader Reader;
    std::map<uint64_t, double> FirstSeen;
    uint64_t Last = 0;
    bool HaveLast = false;
    double LastChange = 0;
    double PreviousRead = 0;
    std::vector<double> Intervals;
    std::vector<TFrame> Pictures;  // every distinct picture, to find the first painted one
    while (Now() - Origin < TimeoutMs) {
        if (WaitForSingleObject(Process, 0) == WAIT_OBJECT_0)
            break;
        HWND Window = FindProcessWindow(Pid, Caption);
        if (!Window) {
            Sleep(1);
            continue;
        }
        if (Result.ShownMs == 0)
            Result.ShownMs = Now() - Origin;
        if (!Reader.Read(ClientOnScreen(Window))) {
            Sleep(1);
            continue;
        }
        const double T = Now();
        if (PreviousRead > 0)
            Intervals.push_back(T - PreviousRead);
        PreviousRead = T;
        const uint64_t H = Reader.Hash();
        FirstSeen.emplace(H, T);
        if (!HaveLast || H != Last) {
            Last = H;
            HaveLast = true;
            LastChange = T;
            Result.Changes.push_back(T - Origin);
            if (Pictures.size() < 1000)
                Pictures.push_back(Reader.Copy(RowStep, T));
            continue;
        }
        if (T - LastChange >= SettleMs && Accept(Reader)) {
            Result.Found = true;
            Result.FirstMs = FirstSeen[H] - Origin;
            Result.Window = Window;
            Result.Frame = Reader.Copy(RowStep, FirstSeen[H]);
            Result.IntervalMs = Median(Intervals);
            Result.PaintedMs = Result.FirstMs;
            for (const TFrame& Picture : Pictures) {
                if (Picture.Pixels.size() != Result.Frame.Pixels.size())
                    continue;
                size_t Same = 0;
                for (size_t I = 0; I < Picture.Pixels.size(); ++I)
                    Same += Picture.Pixels[I] == Result.Frame.Pixels[I];
                if (double(Same) >= PaintedShare * double(Picture.Pixels.size())) {
                    Result.PaintedMs = Picture.Time - Origin;
                    break;
                }
            }
            return Result;
        }
    }
    Result.IntervalMs = Median(Intervals);
    return Result;
}

// ---------------------------------------------------------------------------------------------------------------------
// Programs.

class TRun {
public:
    bool Start(const std::wstring& Executable, const std::wstring& Arguments) {
        std::wstring Command = L"\"" + Executable + L"\"";
        if (!Arguments.empty())
            Command += L" " + Arguments;
        // Nothing the program prints mixes into the figures.
        SECURITY_ATTRIBUTES Inherit = {sizeof(Inherit), nullptr, TRUE};
        UniqueHandle Nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                                     OPEN_EXISTING, 0, nullptr));
        STARTUPINFOW Startup = {};
        Startup.cb = sizeof(Startup);
        Startup.dwFlags = STARTF_USESTDHANDLES;
        Startup.hStdInput = Startup.hStdOutput = Startup.hStdError = Nul.get();
        TestSupport::StartOptions StartWith;
        StartWith.InheritHandles = true;
        StartWith.Startup = &Startup;
        FOrigin = Now();
        TestSupport::StartedProcess Started = TestSupport::StartProcess(Command, StartWith);
        if (!Started)
            return false;
        FProcess = std::move(Started.Process);
        FPid = Started.Pid;
        return true;
    }
    ~TRun() { End(); }
    double Origin() const { return FOrigin; }
    DWORD Pid() const { return FPid; }
    HANDLE Process() const { return FProcess.get(); }
    bool EndsWithin(DWORD Ms) const { return WaitForSingleObject(FProcess.get(), Ms) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD Code = DWORD(-1);
        GetExitCodeProcess(FProcess.get(), &Code);
        return Code;
    }
    // Closes the window as its close button does, then makes sure the process has ended.
    void Close(HWND Window) {
        if (Window)
            PostMessageW(Window, WM_CLOSE, 0, 0);
        End();
    }

private:
    void End() {
        if (!FProcess)
            return;
        if (!EndsWithin(10000)) {
            Print(L"  (a program did not end within 10 s of its window's closing: terminated)");
            TerminateProcess(FProcess.get(), 99);
            WaitForSingleObject(FProcess.get(), 5000);
        }
    }
    UniqueHandle FProcess;
    DWORD FPid = 0;
    double FOrigin = 0;
};

// Presses and releases a key in the foreground window, as the keyboard does.
bool PressKey(HWND Window, WORD Key) {
    SetForegroundWindow(Window);
    if (!TestSupport::WaitFor([&] { return GetForegroundWindow() == Window; }, 2000))
        return false;
    INPUT Input[2] = {};
    Input[0].type = INPUT_KEYBOARD;
    Input[0].ki.wVk = Key;
    Input[1] = Input[0];
    Input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return SendInput(2, Input, sizeof(INPUT)) == 2;
}

bool NotUniform(const TScreenReader& Reader) {
    // A picture of one colour is not a painted wizard page (it is the screen before the window painted).
    const uint32_t First = Reader.Pixel(0, 0);
    return !Reader.Uniform(First);
}

// ---------------------------------------------------------------------------------------------------------------------
// The page slide.

// Where the pages slide: the wizard's page area at 96 DPI (right of the side picture, inside margins of 20 pixels,
// below the title bar, above the navigation row). Its width is the slide distance.
TPageArea PageArea(int SlideDistance) {
    return TPageArea{ClientWidth - 20 - SlideDistance, 42, SlideDistance, 359};
}

// A band of rows of the client area: reading the whole area takes longer than an animation step here, a band of
// rows much less.
struct TBand {
    int Top = 0;
    int Height = ClientHeight;
    int RowStep = 4;  // rows kept of what is read
};

RECT BandOnScreen(HWND Window, const TBand& Band) {
    RECT Area = ClientOnScreen(Window);
    Area.top += Band.Top;
    Area.bottom = std::min<LONG>(Area.bottom, Area.top + Band.Height);
    return Area;
}

// The band as it is now; an empty frame when it cannot be read.
TFrame ReadBand(HWND Window, const TBand& Band) {
    TScreenReader Reader;
    if (!Reader.Read(BandOnScreen(Window, Band)))
        return {};
    return Reader.Copy(Band.RowStep, Now(), Band.Top);
}

// The band of Height rows that tells most of the slide's positions apart, read from the whole client area before
// and after the slide (Frames: the pictures in between), away from rows in which the new page changes by itself.
TBand SlideBand(const std::vector<TFrame>& Frames,
                const TFrame& Before,
                const TFrame& After,
                const TPageArea& Area,
                int Height) {
    TBand Band;
    Band.Top =
        SlideAnalysis::PlaceableBandTop(Before, After, Area, Height, SlideAnalysis::SlidePositionsDue(Area.Width),
                                        SlideAnalysis::ChangingRows(Frames, Before, After, Area));
    Band.Height = std::min(Height, ClientHeight - Band.Top);
    Band.RowStep = 1;
    return Band;
}

// Reads a band of the client area after a key press until it has stayed unchanged for QuietMs (or TimeoutMs),
// keeping every distinct picture, and those of the band Also when given. Until Ready() holds, the picture may not
// settle (the uninstall has not finished yet, say).
struct TWatch {
    std::vector<TFrame> Frames;
    std::vector<TFrame> AlsoFrames;  // the distinct pictures of the second band, when one was asked for
    double IntervalMs = 0;
    bool Settled = false;
};

TWatch WatchWindow(
    HWND Window,
    double QuietMs,
    double TimeoutMs,
    const TBand& Band,
    HANDLE Process,
    SIZE_T& Peak,
    const std::function<bool()>& Ready = [] { return true; },
    const std::optional<TBand>& Also = std::nullopt) {
    TWatch Result;
    TScreenReader Reader, AlsoReader;
    uint64_t AlsoLast = 0;
    // The latest pictures are the ones that matter (a progress bar may move for seconds before a slide).
    const auto Keep = [](std::vector<TFrame>& Frames, TFrame Frame) {
        if (Frames.size() >= 400)
            Frames.erase(Frames.begin());
        Frames.push_back(std::move(Frame));
    };
    const double Start = Now();
    uint64_t Last = 0;
    bool HaveLast = false;
    double LastChange = Start, PreviousRead = 0;
    std::vector<double> Intervals;
    bool IsReady = false, ChangedWhenReady = false;
    double NextReadyCheck = 0, ReadyAt = 0;
    while (Now() - Start < TimeoutMs) {
        if (!Reader.Read(BandOnScreen(Window, Band)))
            break;
        const double T = Now();
        if (Also && AlsoReader.Read(BandOnScreen(Window, *Also))) {
            const uint64_t H = AlsoReader.Hash();
            if (Result.AlsoFrames.empty() || H != AlsoLast)
                Keep(Result.AlsoFrames, AlsoReader.Copy(Also->RowStep, Now(), Also->Top));
            AlsoLast = H;
        }
        if (PreviousRead > 0)
            Intervals.push_back(T - PreviousRead);
        PreviousRead = T;
        const uint64_t H = Reader.Hash();
        if (!HaveLast || H != Last) {
            HaveLast = true;
            Last = H;
            LastChange = T;
            ChangedWhenReady = ChangedWhenReady || IsReady;
            Keep(Result.Frames, Reader.Copy(Band.RowStep, T, Band.Top));
            continue;
        }
        if (T >= NextReadyCheck) {
            Peak = std::max(Peak, PeakWorkingSet(Process));
            if (!IsReady && Ready()) {
                IsReady = true;
                ReadyAt = T;
            }
            NextReadyCheck = T + 50;
        }
        // Once ready, the picture must change again before it may settle (the page that shows the result), or
        // stay unchanged for a good while.
        if (IsReady && T - LastChange >= QuietMs && (ChangedWhenReady || T - ReadyAt >= 3 * QuietMs)) {
            Result.Settled = true;
            break;
        }
    }
    Result.IntervalMs = Median(Intervals);
    return Result;
}

// ---------------------------------------------------------------------------------------------------------------------

struct TOptions {
    int Rounds = 10;
    int Uninstalls = 4;
    bool Trace = false;
    double SettleMs = 700;
    int SlideDistance = 458;
    std::wstring Caption = L"Pebblenote Uninstaller";
    std::wstring DumpFolder;
};

struct TStartFigures {
    std::vector<double> Bare, Wizard;
    std::vector<double> BareShown, WizardShown;
    std::vector<double> BareInPlace, WizardInPlace;
    std::vector<double> BarePeak, WizardPeak;
    std::vector<double> Intervals;
    int Failures = 0;
};

// One start: until the window shows its settled first picture; then its peak working set; then closed.
void MeasureStart(bool IsWizard, const std::wstring& Executable, const TOptions& Options, TStartFigures& Figures) {
    TRun Run;
    if (!Run.Start(Executable, L"")) {
        Print(L"  could not start " + Executable);
        ++Figures.Failures;
        return;
    }
    const uint32_t Bare = Rgb(BareColour);
    const TSettled Seen = WaitForSettledWindow(
        Run.Pid(), IsWizard ? Options.Caption : L"Bare window", Run.Origin(), Options.SettleMs, 20000,
        IsWizard ? std::function<bool(const TScreenReader&)>(NotUniform)
                 : [Bare](const TScreenReader& R) { return R.Uniform(Bare); },
        4, Run.Process());
    if (!Seen.Found) {
        Print(std::wstring(L"  ") + (IsWizard ? L"the wizard" : L"the bare window") + L" showed no settled picture" +
              (Run.EndsWithin(0) ? L" (the program ended with exit code " + std::to_wstring(Run.ExitCode()) + L")"
                                 : L""));
        ++Figures.Failures;
        Run.Close(FindProcessWindow(Run.Pid(), L""));
        return;
    }
    const RECT Client = ClientOnScreen(Seen.Window);
    if (Client.right - Client.left != ClientWidth || Client.bottom - Client.top != ClientHeight)
        Print(std::wstring(L"  ") + (IsWizard ? L"the wizard's" : L"the bare window's") + L" client area is " +
              std::to_wstring(Client.right - Client.left) + L" x " + std::to_wstring(Client.bottom - Client.top) +
              L" (734 x 461 expected)");
    if (Options.Trace) {
        std::wstring Line;
        for (double T : Seen.Changes)
            Line += L" " + Fixed(T, 0);
        Print(std::wstring(L"  ") + (IsWizard ? L"wizard" : L"bare window") + L": visible at " +
              Fixed(Seen.ShownMs, 0) + L" ms, the picture changed at" + Line + L" ms");
    }
    (IsWizard ? Figures.Wizard : Figures.Bare).push_back(Seen.PaintedMs);
    (IsWizard ? Figures.WizardInPlace : Figures.BareInPlace).push_back(Seen.FirstMs);
    (IsWizard ? Figures.WizardShown : Figures.BareShown).push_back(Seen.ShownMs);
    (IsWizard ? Figures.WizardPeak : Figures.BarePeak).push_back(double(PeakWorkingSet(Run.Process())));
    Figures.Intervals.push_back(Seen.IntervalMs);
    Run.Close(Seen.Window);
}

struct TUninstallFigures {
    std::vector<double> Peak;
    // Welcome to progress, progress to success: the slides seen, how often the screen was read during them, and
    // the bands read (the whole client area until a first uninstall has shown where the pages' content is).
    std::vector<TSlide> Slides[2];
    std::vector<double> Intervals[2];
    std::optional<TBand> Bands[2];
    int Failures = 0;
};

// What is left of the installation ("present <item> <path>" lines).
std::vector<std::wstring> LeftOver(const TestSupport::InstallLayout& Layout) {
    std::vector<std::wstring> Result;
    for (const std::wstring& Line : TestSupport::DescribeInstallation(Layout))
        if (Line.rfind(L"present", 0) == 0)
            Result.push_back(Line);
    return Result;
}

// The uninstall key goes last, in the third step: after it the wizard only shows its result.
bool UninstallKeyGone(const TestSupport::InstallLayout& Layout) {
    for (const std::wstring& Line : LeftOver(Layout))
        if (Line.find(L" uninstall-key ") != std::wstring::npos)
            return false;
    return true;
}

// A picture as a binary PPM file (the rows kept, top first), for looking at what a slide's analysis saw.
void SavePicture(const TFrame& Frame, const std::wstring& Path) {
    FILE* Out = _wfopen(Path.c_str(), L"wb");
    if (!Out)
        return;
    fprintf(Out, "P6\n%d %d\n255\n", Frame.Width, Frame.Rows);
    std::vector<uint8_t> Bytes;
    Bytes.reserve(Frame.Pixels.size() * 3);
    for (uint32_t P : Frame.Pixels)
        Bytes.insert(Bytes.end(), {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)});
    fwrite(Bytes.data(), 1, Bytes.size(), Out);
    fclose(Out);
}

void MeasureUninstall(const std::wstring& Uninstaller, const TOptions& Options, TUninstallFigures& Figures) {
    TestSupport::RemoveAllInstallations();
    TestSupport::InstallLayout Layout;
    try {
        Layout = TestSupport::CreateInstallation({});
    } catch (...) {
        Print(L"  could not create the installation");
        ++Figures.Failures;
        return;
    }
    auto Fail = [&](const std::wstring& What, TRun& Run, HWND Window) {
        Print(L"  uninstall: " + What);
        ++Figures.Failures;
        Run.Close(Window);
        TestSupport::RemoveAllInstallations();
    };
    TRun Run;
    if (!Run.Start(Uninstaller, L"")) {
        Print(L"  could not start the uninstaller");
        ++Figures.Failures;
        return;
    }
    const TSettled Welcome = WaitForSettledWindow(Run.Pid(), Options.Caption, Run.Origin(), Options.SettleMs, 20000,
                                                  NotUniform, 4, Run.Process());
    if (!Welcome.Found)
        return Fail(L"the welcome page did not show", Run, FindProcessWindow(Run.Pid(), L""));
    HWND Window = Welcome.Window;
    SIZE_T Peak = PeakWorkingSet(Run.Process());

    // Enter on "Uninstall": the progress page slides in, the steps run, the success page slides in.
    const bool Calibrating = !Figures.Bands[0] || !Figures.Bands[1];
    const TBand Bands[2] = {Figures.Bands[0].value_or(TBand{}), Figures.Bands[1].value_or(TBand{})};
    const TFrame Before = ReadBand(Window, Bands[0]);
    if (!PressKey(Window, VK_RETURN))
        return Fail(L"the window did not come to the foreground for the key press", Run, Window);
    const double FirstKey = Now();
    // 400 ms without a change usually is the first slide's end, but not always: the first tick's work on the main
    // thread can hold the slide up for longer than that. So the second watch reads the first slide's rows as well,
    // until the success page is in place.
    const TWatch ToProgress = WatchWindow(Window, 400, 3000, Bands[0], Run.Process(), Peak);
    if (ToProgress.Frames.size() < 2)
        return Fail(L"Enter on \"Uninstall\" changed nothing on the screen", Run, Window);
    const bool SameBand =
        Bands[0].Top == Bands[1].Top && Bands[0].Height == Bands[1].Height && Bands[0].RowStep == Bands[1].RowStep;
    const TWatch ToSuccess = WatchWindow(
        Window, 1000, 15000, Bands[1], Run.Process(), Peak, [&] { return UninstallKeyGone(Layout); },
        SameBand ? std::nullopt : std::optional<TBand>(Bands[0]));
    if (!ToSuccess.Settled || ToSuccess.Frames.size() < 2)
        return Fail(
            L"the uninstall did not finish within 15 s (the uninstall key still there, or the window "
            L"kept changing)",
            Run, Window);
    Peak = std::max(Peak, PeakWorkingSet(Run.Process()));

    // Enter on "Close" ends the program.
    if (!PressKey(Window, VK_RETURN))
        return Fail(L"the window did not come to the foreground for the second key press", Run, Window);
    if (!Run.EndsWithin(10000))
        return Fail(L"Enter on \"Close\" did not end the program within 10 s", Run, Window);
    if (Run.ExitCode() != 0)
        Print(L"  uninstall ended with exit code " + std::to_wstring(Run.ExitCode()) + L" (0 expected)");
    for (const std::wstring& Line : LeftOver(Layout))
        Print(L"  left behind: " + Line);
    Figures.Peak.push_back(double(Peak));

    // The slides: each picture against the old page and the new page in its place. The second slide's old page is
    // the progress page as first read; the analysis follows it as it changes until the success page shows. The
    // first slide's pictures run on into the second watch: its new page in place is the progress page as it was
    // last seen before the second slide (whose start the second slide's analysis finds).
    const TPageArea Area = PageArea(Options.SlideDistance);
    const TFrame& Progress = ToSuccess.Frames.front();
    const TFrame& Success = ToSuccess.Frames.back();
    const size_t SecondStart = SlideAnalysis::FirstInView(ToSuccess.Frames, Progress, Success, Area);
    const double Cut = SecondStart < ToSuccess.Frames.size() ? ToSuccess.Frames[SecondStart].Time : 1e300;
    std::vector<TFrame> First = ToProgress.Frames;
    for (const TFrame& Frame : SameBand ? ToSuccess.Frames : ToSuccess.AlsoFrames)
        if (Frame.Time < Cut - StepMs && Frame.Pixels != First.back().Pixels)
            First.push_back(Frame);
    const std::vector<TFrame>* Frames[2] = {&First, &ToSuccess.Frames};
    const TFrame* Pages[2][2] = {{&Before, &First.back()}, {&Progress, &Success}};
    const double Intervals[2] = {ToProgress.IntervalMs, ToSuccess.IntervalMs};
    for (int K = 0; K < 2; ++K) {
        if (!Options.DumpFolder.empty()) {
            const std::wstring Name = Options.DumpFolder + L"\\uninstall" + std::to_wstring(Figures.Peak.size()) +
                                      L"-slide" + std::to_wstring(K + 1) + L"-";
            SavePicture(*Pages[K][0], Name + L"before.ppm");
            SavePicture(*Pages[K][1], Name + L"after.ppm");
            for (size_t I = 0; I < Frames[K]->size(); ++I)
                SavePicture((*Frames[K])[I], Name + std::to_wstring(1000 + I) + L".ppm");
        }
        if (Calibrating) {
            // Reading the whole area is slower than a step: this run only finds where to read next time.
            Figures.Bands[K] = SlideBand(*Frames[K], *Pages[K][0], *Pages[K][1], Area, 96);
            continue;
        }
        const TSlide S = SlideAnalysis::AnalyseSlide(*Frames[K], *Pages[K][0], *Pages[K][1], Area,
                                                     K == 0 ? FirstKey : Frames[K]->front().Time);
        if (S.Valid) {
            Figures.Slides[K].push_back(S);
            Figures.Intervals[K].push_back(Intervals[K]);
        } else {
            Print(std::wstring(L"  slide ") + (K == 0 ? L"to the progress page" : L"to the success page") +
                  L": the two pages look alike in rows " + std::to_wstring(Bands[K].Top) + L"-" +
                  std::to_wstring(Bands[K].Top + Bands[K].Height - 1) + L" (" + std::to_wstring(Frames[K]->size()) +
                  L" pictures read)");
        }
    }
    TestSupport::RemoveAllInstallations();
}

std::wstring Megabytes(double Bytes) {
    return Fixed(Bytes / (1024.0 * 1024.0), 2) + L" MiB";
}

// The executable's size and whether it still carries a symbol table or debug sections.
void ReportSize(const std::wstring& Program) {
    HANDLE File = CreateFileW(Program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        Print(L"size: " + Program + L" not found");
        return;
    }
    LARGE_INTEGER Size = {};
    GetFileSizeEx(File, &Size);
    std::vector<uint8_t> Data(size_t(std::min<LONGLONG>(Size.QuadPart, 1 << 16)));
    DWORD Read = 0;
    ReadFile(File, Data.data(), DWORD(Data.size()), &Read, nullptr);
    CloseHandle(File);
    Data.resize(Read);

    std::wstring Details;
    bool Stripped = false;
    if (Data.size() >= 0x40) {
        const uint32_t PeOffset = *reinterpret_cast<const uint32_t*>(&Data[0x3C]);
        if (PeOffset + sizeof(IMAGE_NT_HEADERS64) <= Data.size()) {
            const auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(&Data[PeOffset]);
            const auto* Section = IMAGE_FIRST_SECTION(Nt);
            bool Debug = false;
            for (int I = 0; I < Nt->FileHeader.NumberOfSections; ++I, ++Section) {
                if (reinterpret_cast<const uint8_t*>(Section + 1) > Data.data() + Data.size())
                    break;
                const std::string Name(reinterpret_cast<const char*>(Section->Name),
                                       strnlen(reinterpret_cast<const char*>(Section->Name), 8));
                // Long section names ("/4") live in the symbol table's strings: only unstripped files have them.
                if (Name.rfind(".debug", 0) == 0 || Name.rfind("/", 0) == 0)
                    Debug = true;
                if (Name == ".text" || Name == ".rdata" || Name == ".data" || Name == ".rsrc")
                    Details += std::wstring(Details.empty() ? L"" : L", ") + std::wstring(Name.begin(), Name.end()) +
                               L" " + Fixed(Section->SizeOfRawData / 1024.0, 1) + L" KiB";
            }
            Stripped = !Debug && Nt->FileHeader.PointerToSymbolTable == 0 && Nt->FileHeader.NumberOfSymbols == 0;
        }
    }
    const bool Met = Stripped && Size.QuadPart <= 1024 * 1024;
    Print(L"size: TavsUninstaller.exe " + std::to_wstring(Size.QuadPart) + L" bytes (" +
          Megabytes(double(Size.QuadPart)) + L"), " + (Stripped ? L"stripped" : L"NOT stripped (a plain build)") +
          L"; target at most 1.00 MiB stripped: " + Verdict(Met));
    if (!Details.empty())
        Print(L"  sections: " + Details);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    TOptions Options;
    for (int I = 1; I < argc; ++I) {
        const std::wstring Arg = argv[I];
        const bool HasValue = I + 1 < argc;
        if (Arg == L"--rounds" && HasValue)
            Options.Rounds = std::max(1, _wtoi(argv[++I]));
        else if (Arg == L"--uninstalls" && HasValue)
            Options.Uninstalls = std::max(0, _wtoi(argv[++I]));
        else if (Arg == L"--settle" && HasValue)
            Options.SettleMs = std::max(100, _wtoi(argv[++I]));
        else if (Arg == L"--slide-distance" && HasValue)
            Options.SlideDistance = std::max(2, _wtoi(argv[++I]));
        else if (Arg == L"--caption" && HasValue)
            Options.Caption = argv[++I];
        else if (Arg == L"--dump" && HasValue)
            Options.DumpFolder = argv[++I];
        else if (Arg == L"--trace")
            Options.Trace = true;
        else {
            Print(
                L"usage: wizard_bench [--rounds N] [--uninstalls N] [--settle MS] [--slide-distance PX] "
                L"[--caption TEXT] [--trace] [--dump FOLDER]");
            return 2;
        }
    }
    const std::wstring Uninstaller = TestSupport::UninstallerPath();
    const std::wstring Bare = BenchFolder() + L"bare_window.exe";
    if (GetSystemMetrics(SM_CXSCREEN) <= 0) {
        Print(L"wizard: no display");
        return 1;
    }
    // Screen coordinates in real pixels, whatever the system's scale.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // The pointer away from where the windows open, so that nothing shows a hover state.
    SetCursorPos(0, 0);

    ReportSize(Uninstaller);

    // The start needs an installation, or the program ends with exit code 10 before any window opens. Closing the
    // window on the welcome page removes nothing.
    TestSupport::RemoveAllInstallations();
    try {
        TestSupport::CreateInstallation({});
    } catch (...) {
        Print(L"wizard: could not create the installation");
        return 1;
    }
    TStartFigures Start;
    // One warm-up start of each (disk cache, the Wine server's first mappings), not counted.
    {
        TStartFigures WarmUp;
        MeasureStart(false, Bare, Options, WarmUp);
        MeasureStart(true, Uninstaller, Options, WarmUp);
    }
    for (int Round = 0; Round < Options.Rounds; ++Round) {
        // Alternating which goes first, so that neither always follows the other's exit.
        const bool WizardFirst = Round % 2 == 1;
        MeasureStart(WizardFirst, WizardFirst ? Uninstaller : Bare, Options, Start);
        MeasureStart(!WizardFirst, !WizardFirst ? Uninstaller : Bare, Options, Start);
    }
    TestSupport::RemoveAllInstallations();

    Print(L"start: " + std::to_wstring(Options.Rounds) + L" rounds, medians (range), screen read every " +
          Fixed(Median(Start.Intervals), 1) + L" ms" +
          (Start.Failures ? L"; " + std::to_wstring(Start.Failures) + L" failed runs" : L""));
    auto Summary = [](const std::vector<double>& Times) -> std::wstring {
        if (Times.empty())
            return L"no figures";
        return Fixed(Median(Times), 1) + L" ms (" + Fixed(*std::min_element(Times.begin(), Times.end()), 1) + L"-" +
               Fixed(*std::max_element(Times.begin(), Times.end()), 1) + L")";
    };
    auto Ratio = [](const std::vector<double>& Wizard, const std::vector<double>& Bare) -> std::wstring {
        if (Wizard.empty() || Bare.empty())
            return L"";
        return L", ratio " + Fixed(Median(Wizard) / Median(Bare), 2);
    };
    Print(L"  window visible: wizard " + Summary(Start.WizardShown) + L", bare window " + Summary(Start.BareShown));
    Print(L"  first painted frame: wizard " + Summary(Start.Wizard) + L", bare window " + Summary(Start.Bare) +
          Ratio(Start.Wizard, Start.Bare));
    if (!Start.Bare.empty() && !Start.Wizard.empty()) {
        const double R = Median(Start.Wizard) / Median(Start.Bare);
        Print(L"    target at most 1.30: " + Verdict(R <= 1.3));
    }
    Print(L"  welcome page in place (nothing moves any more): wizard " + Summary(Start.WizardInPlace) +
          L", bare window " + Summary(Start.BareInPlace) + Ratio(Start.WizardInPlace, Start.BareInPlace));

    TUninstallFigures Uninstall;
    for (int Run = 0; Run < Options.Uninstalls; ++Run)
        MeasureUninstall(Uninstaller, Options, Uninstall);

    if (Options.Uninstalls > 0) {
        Print(L"memory: peak working set, medians over " + std::to_wstring(Uninstall.Peak.size()) +
              L" interactive uninstalls" +
              (Uninstall.Failures ? L" (" + std::to_wstring(Uninstall.Failures) + L" failed)" : L""));
        const double BarePeak = Median(Start.BarePeak);
        if (!Uninstall.Peak.empty() && BarePeak > 0) {
            const double Ratio = Median(Uninstall.Peak) / BarePeak;
            Print(L"  whole uninstall " + Megabytes(Median(Uninstall.Peak)) + L", bare window " + Megabytes(BarePeak) +
                  L", ratio " + Fixed(Ratio, 2) + L" (target at most 1.50: " + Verdict(Ratio <= 1.5) + L")");
            Print(L"  (the wizard on its welcome page: " + Megabytes(Median(Start.WizardPeak)) + L")");
        }

        const std::vector<int> Due = SlideAnalysis::SlidePositionsDue(Options.SlideDistance);
        Print(L"slide: " + Fixed(SlideSeconds, 1) + L" s in " + std::to_wstring(SlideSteps) + L" steps of " +
              Fixed(StepMs, 0) + L" ms: " + std::to_wstring(Due.size()) +
              L" distinct positions of the left edge due over " + std::to_wstring(Options.SlideDistance) +
              L" px; medians over the uninstalls after the first (which finds the rows to read)");
        const wchar_t* Names[2] = {L"welcome to progress", L"progress to success"};
        for (int K = 0; K < 2; ++K) {
            const auto& Slides = Uninstall.Slides[K];
            if (Slides.empty()) {
                Print(std::wstring(L"  ") + Names[K] + L": no slide measured (it takes two uninstalls)");
                continue;
            }
            std::vector<double> Painted, Missed, Durations, MedianGaps, LongestGaps, Unclear;
            for (const TSlide& S : Slides) {
                Painted.push_back(double(S.Painted.size()));
                // A position counts as painted when the page was seen within a pixel of it.
                int NotSeen = 0;
                for (int P : Due)
                    if (std::none_of(S.Painted.begin(), S.Painted.end(),
                                     [P](int Seen) { return std::abs(Seen - P) <= 1; }))
                        ++NotSeen;
                Missed.push_back(NotSeen);
                Durations.push_back(S.LastMs - S.FirstMs);
                const SlideAnalysis::TIntervals Gaps = SlideAnalysis::PaintIntervals(S);
                MedianGaps.push_back(Gaps.Median);
                LongestGaps.push_back(Gaps.Longest);
                Unclear.push_back(S.Unclear);
            }
            const double Interval = Median(Uninstall.Intervals[K]);
            const double Miss = Median(Missed);
            std::wstring EachRun;
            for (double M : Missed)
                EachRun += (EachRun.empty() ? L"" : L", ") + Fixed(M, 0);
            const TBand& Band = *Uninstall.Bands[K];
            Print(std::wstring(L"  ") + Names[K] + L": painted " + Fixed(Median(Painted), 0) + L" positions, missed " +
                  Fixed(Miss, 0) + L" of " + std::to_wstring(Due.size()) + L" (each run: " + EachRun +
                  L"; target none: " + Verdict(Miss == 0) + L"); rows " + std::to_wstring(Band.Top) + L"-" +
                  std::to_wstring(Band.Top + Band.Height - 1) + L" read every " + Fixed(Interval, 1) + L" ms" +
                  (Interval > StepMs ? L" (slower than a step: the painted count is a lower bound)" : L"") +
                  L"; pictures during the slide not counted (half painted or torn): " + Fixed(Median(Unclear), 0));
            const double Gap = Median(MedianGaps);
            Print(L"    on screen for " + Fixed(Median(Durations), 0) + L" ms; between painted positions " +
                  Fixed(Gap, 1) + L" ms (median), longest " + Fixed(Median(LongestGaps), 1) +
                  L" ms; steps are due every " + Fixed(StepMs, 0) + L" ms" +
                  (Gap > 1.5 * StepMs ? L": the positions come slower than the steps" : L""));
            std::wstring Trace;
            for (int P : Slides.back().Painted)
                Trace += (Trace.empty() ? L"" : L" ") + std::to_wstring(P);
            Print(L"    left edges seen (last run): " + Trace);
            if (Options.Trace) {
                // Every picture of the last run: offset placed, share of pixels matched, lead over the next best.
                std::wstring Line;
                for (const SlideAnalysis::TPlacement& P : Slides.back().Frames)
                    Line += L" " + std::to_wstring(P.Shift) + (P.Clear() ? L"" : L"?") + L"(" +
                            Fixed(P.Compared ? 100.0 * double(P.Matched) / double(P.Compared) : 0, 1) + L"% +" +
                            std::to_wstring(P.Matched - P.RunnerUp) + L")";
                Print(L"    pictures (last run):" + Line);
            }
        }
        std::wstring DueTrace;
        for (int P : Due)
            DueTrace += (DueTrace.empty() ? L"" : L" ") + std::to_wstring(P);
        Print(L"    left edges due: " + DueTrace);
    }
    return Start.Failures + Uninstall.Failures ? 1 : 0;
}
