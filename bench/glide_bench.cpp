// Benchmark: the progress bar's value glide on the form with one of each control, while every frame costs the
// main thread some work of its own. A glide moves the painted value in 25 steps that its thread hands to the main
// thread every 10 ms; here each painted frame also busies the main thread for --work-ms (default 1 ms), and the
// application's own message loop runs meanwhile, as in the program.
//
//   glide_bench [--glides N] [--work-ms N]
//
// For each series (no work, then --work-ms per frame) and each glide (0 -> 100 and back, --glides times):
//   painted    frames the bar painted from the value change until the glide ended (25 steps and the last frame);
//   due        frames a 10 ms cadence would have shown over the same time (the first frame to the last, every 10 ms);
//   missed     due - painted, where positive;
//   interval   the time between two painted frames (median, 95th percentile, longest).
// Target: every 10 ms frame painted, none missed, at 1 ms of work per frame.
#include "BenchOutput.h"
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "../tests/ui/showcase_form.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

namespace {

using BenchOutput::Fixed;
using BenchOutput::Now;
using BenchOutput::Print;

using Orvex::ThemeManager::ThemeManager;
using Platform::Forms::Application;
using Showcase::TShowcaseForm;

constexpr double FrameMs = 10;

// The main thread's own work in a frame: busy, not asleep, as a computation would be.
void Work(double Ms) {
    const double Until = Now() + Ms;
    while (Now() < Until) {
    }
}

// The nearest-rank percentile (P in 1..100).
double Percentile(std::vector<double> Values, double P) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t Rank = std::max<size_t>(1, size_t(std::ceil(P / 100 * double(Values.size()))));
    return Values[std::min(Values.size(), Rank) - 1];
}

int ArgValue(int argc, wchar_t** argv, const wchar_t* Name, int Default) {
    for (int I = 1; I + 1 < argc; ++I)
        if (wcscmp(argv[I], Name) == 0)
            return std::max(0, _wtoi(argv[I + 1]));
    return Default;
}

struct TGlide {
    double Duration = 0;  // from the value change to the end of the glide
    int Painted = 0;
    int Due = 0;
    std::vector<double> Intervals;
};

TGlide RunGlide(TShowcaseForm& Form, std::vector<double>& Frames, float Target) {
    Frames.clear();
    const double Start = Now();
    Form.Progress->SetValue(Target);
    // The program's own loop: messages, timers and the glide's synchronised steps.
    while (!Form.Progress->Gliding() && Now() - Start < 1000)
        Application().HandleMessage();
    while (Form.Progress->Gliding() && Now() - Start < 10000)
        Application().HandleMessage();
    // The last step may still wait in the queue after the thread ended.
    Application().ProcessMessages();
    TGlide Result;
    Result.Duration = Now() - Start;
    Result.Painted = int(Frames.size());
    if (!Frames.empty())
        Result.Due = int(std::floor((Frames.back() - Frames.front()) / FrameMs + 0.5)) + 1;
    for (size_t I = 1; I < Frames.size(); ++I)
        Result.Intervals.push_back(Frames[I] - Frames[I - 1]);
    return Result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int Glides = std::max(1, ArgValue(argc, argv, L"--glides", 20));
    const int WorkMs = ArgValue(argc, argv, L"--work-ms", 1);
    Application().Initialize();
    ThemeManager().SetDarkThemeMode(Orvex::Types::FXDarkSetting::ForceLight);
    auto Form = std::make_unique<TShowcaseForm>(nullptr, false);
    Form->AfterConstruction();
    Form->Show();
    Platform::Threads::ProcessMessagesUntil([&] { return Form->AtRest(); }, 5000);
    Form->Progress->SetAnimations(true);

    std::vector<double> Frames;
    double FrameWork = 0;
    Form->Progress->SetOnPaintBuffer([&](Platform::Classes::TObject*) {
        Frames.push_back(Now());
        Work(FrameWork);
    });
    // Start from 0 without a glide.
    Form->Progress->SetAnimations(false);
    Form->Progress->SetValue(0);
    Form->Progress->SetAnimations(true);
    Application().ProcessMessages();

    Print(L"glide: " + std::to_wstring(Glides) + L" glides per series (0 -> 100 and back), a frame due every " +
          Fixed(FrameMs, 0) + L" ms");
    bool TargetMet = true;
    for (const int Ms : {0, WorkMs}) {
        FrameWork = Ms;
        std::vector<double> Intervals, Durations;
        int Painted = 0, Due = 0, Missed = 0, Fewest = 1 << 30;
        for (int G = 0; G < Glides; ++G) {
            const TGlide Glide = RunGlide(*Form, Frames, G % 2 ? 0.f : 100.f);
            Painted += Glide.Painted;
            Due += Glide.Due;
            Missed += std::max(0, Glide.Due - Glide.Painted);
            Fewest = std::min(Fewest, Glide.Painted);
            Durations.push_back(Glide.Duration);
            Intervals.insert(Intervals.end(), Glide.Intervals.begin(), Glide.Intervals.end());
        }
        Print(L"  " + std::to_wstring(Ms) + L" ms of work per frame: " + std::to_wstring(Painted) +
              L" frames painted, " + std::to_wstring(Due) + L" due, " + std::to_wstring(Missed) + L" missed (" +
              Fixed(Due ? 100.0 * Missed / Due : 0, 1) + L" %); fewest frames in a glide " + std::to_wstring(Fewest) +
              L"; glide " + Fixed(Percentile(Durations, 50), 1) + L" ms (median)");
        Print(L"    interval between frames: median " + Fixed(Percentile(Intervals, 50), 2) + L" ms, 95th percentile " +
              Fixed(Percentile(Intervals, 95), 2) + L" ms, longest " + Fixed(Percentile(Intervals, 100), 2) + L" ms");
        if (Ms == WorkMs)
            TargetMet = Missed == 0;
    }
    Print(std::wstring(L"  target (no frame missed at ") + std::to_wstring(WorkMs) + L" ms of work): " +
          (TargetMet ? L"met" : L"NOT met"));
    Form->Progress->SetOnPaintBuffer(nullptr);
    Form.reset();
    Application().ProcessMessages();
    return 0;
}
