// Benchmark: painting a form of 30 framework controls against the same form built of the system's own BUTTON and
// STATIC windows painted by the system, to see where double buffering and transparency put us.
//
//   paint_bench [--rounds N] [--frames N]
//
// Both forms have the same geometry: three rows (a framework layout, a plain STATIC), each holding three labels
// (text boxes, STATIC) and six buttons (BUTTON), 30 controls in all, in the same font. Figures per round:
//   first paint   from Show() of a form whose controls have no windows yet until every window has painted: the
//                 windows' creation, the framework's pictures and the system's paint messages (for the system
//                 form, the 30 CreateWindowExW calls are counted too);
//   repaint       the whole window invalidated and painted again at once (RedrawWindow with RDW_UPDATENOW): the
//                 framework copies its pictures, the system draws its controls;
//   redraw        (framework only) every control paints its picture again, as after a theme change;
//   blend frame   one frame of a button's 0.15 s state blend (the colours mixed at half way, the picture painted
//                 and put on the window) against the system button's own state change (BM_SETSTATE, painted at
//                 once), the mean over --frames frames.
// Medians over the rounds are printed, with the ratio framework / system.
#include "BenchOutput.h"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Button.h"
#include "Orvex.Layouts.h"
#include "Orvex.Linker.h"
#include "Orvex.TextBox.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"

namespace {

using BenchOutput::Fixed;
using BenchOutput::Median;
using BenchOutput::Now;
using BenchOutput::Print;

using Orvex::Button::FXButton;
using Orvex::Layouts::FXLayout;
using Orvex::TextBox::FXTextBox;
using Orvex::ThemeManager::ThemeManager;
using Platform::Classes::TComponent;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::TColor;

constexpr int Rows = 3;
constexpr int LabelsPerRow = 3;
constexpr int ButtonsPerRow = 6;
constexpr int RowHeight = 48;
constexpr int RowGap = 8;
constexpr int ItemWidth = 92;
constexpr int ItemHeight = 32;
constexpr int FormWidth = 20 + (LabelsPerRow + ButtonsPerRow) * (ItemWidth + 4);
constexpr int FormHeight = 20 + Rows * (RowHeight + RowGap);

// Runs the message loop until no window of the thread waits for a paint, then waits for GDI to finish.
void PaintEverything() {
    for (int Guard = 0; Guard < 1000; ++Guard) {
        Application().ProcessMessages();
        if ((HIWORD(GetQueueStatus(QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE)) & (QS_PAINT | QS_POSTMESSAGE)) == 0)
            break;
    }
    GdiFlush();
}

void RepaintWindow(HWND Window) {
    RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
}

// A form that gives its transparent framework children its colour, as the framework's forms do.
class TBenchForm : public TForm, public Orvex::Linker::IFXControl {
public:
    explicit TBenchForm(TComponent* AOwner) : TForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetBounds(30, 30, FormWidth, FormHeight);
        SetColor(ThemeManager().SystemColor.BackGround());
    }
    bool IsContainer() const override { return true; }
    TColor Background() const override { return Color(); }
    void Redraw() override { Invalidate(); }
};

// A button whose blend can be stepped by hand: one frame is what the blend animation does on each of its steps.
class TBenchButton : public FXButton {
public:
    using FXButton::FXButton;
    void BlendFrame(int Position) {
        // From no state to hover, without the animation thread that the state change would start.
        FPreviousInteraction = Orvex::Types::FXControlState::None;
        FInteraction = Orvex::Types::FXControlState::Hover;
        FAnimPos = Position;
        Redraw();
        GdiFlush();
    }
};

struct TFrameworkForm {
    std::unique_ptr<TBenchForm> Form;
    std::vector<Orvex::Controls::FXWindowsControl*> Controls;  // owned by the form
    TBenchButton* Probe = nullptr;                             // owned by the form
};

TFrameworkForm BuildFrameworkForm() {
    TFrameworkForm Result;
    Result.Form = std::make_unique<TBenchForm>(nullptr);
    TBenchForm* Form = Result.Form.get();
    for (int Row = 0; Row < Rows; ++Row) {
        auto* Layout = new FXLayout(Form);
        Layout->SetBounds(10, 10 + Row * (RowHeight + RowGap), FormWidth - 20, RowHeight);
        Layout->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
        Layout->SetParent(Form);
        Result.Controls.push_back(Layout);
        int X = 4;
        for (int I = 0; I < LabelsPerRow; ++I, X += ItemWidth + 4) {
            auto* Label = new FXTextBox(Form);
            Label->SetAutoSize(false);
            Label->SetText(L"Label " + std::to_wstring(Row * LabelsPerRow + I + 1));
            Label->SetBounds(X, 8, ItemWidth, ItemHeight);
            Label->SetParent(Layout);
            Result.Controls.push_back(Label);
        }
        for (int I = 0; I < ButtonsPerRow; ++I, X += ItemWidth + 4) {
            auto* Button = new TBenchButton(Form);
            Button->SetText(L"Button " + std::to_wstring(Row * ButtonsPerRow + I + 1));
            Button->SetBounds(X, 8, ItemWidth, ItemHeight);
            Button->SetParent(Layout);
            Result.Controls.push_back(Button);
            if (!Result.Probe)
                Result.Probe = Button;
        }
    }
    return Result;
}

struct TSystemForm {
    std::unique_ptr<TBenchForm> Form;
    HWND Probe = nullptr;
    HFONT Font = nullptr;
    ~TSystemForm() {
        Form.reset();
        if (Font)
            DeleteObject(Font);
    }
};

// The same geometry in system windows (created here, so that their creation counts as the framework's does).
void AddSystemControls(TSystemForm& Result) {
    const HWND Parent = Result.Form->Handle();
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    auto Make = [&](const wchar_t* Class, const std::wstring& Text, DWORD Style, int X, int Y, int W, int H) {
        const HWND Window = CreateWindowExW(0, Class, Text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | Style, X,
                                            Y, W, H, Parent, nullptr, Instance, nullptr);
        SendMessageW(Window, WM_SETFONT, WPARAM(Result.Font), FALSE);
        return Window;
    };
    for (int Row = 0; Row < Rows; ++Row) {
        const int Top = 10 + Row * (RowHeight + RowGap);
        int X = 14;
        // The labels and buttons first: the row's frame lies below them in the window order.
        for (int I = 0; I < LabelsPerRow; ++I, X += ItemWidth + 4)
            Make(L"STATIC", L"Label " + std::to_wstring(Row * LabelsPerRow + I + 1), SS_LEFT | SS_CENTERIMAGE, X,
                 Top + 8, ItemWidth, ItemHeight);
        for (int I = 0; I < ButtonsPerRow; ++I, X += ItemWidth + 4) {
            const HWND Button = Make(L"BUTTON", L"Button " + std::to_wstring(Row * ButtonsPerRow + I + 1),
                                     BS_PUSHBUTTON, X, Top + 8, ItemWidth, ItemHeight);
            if (!Result.Probe)
                Result.Probe = Button;
        }
        Make(L"STATIC", L"", SS_GRAYRECT, 10, Top, FormWidth - 20, RowHeight);
    }
}

void BuildSystemForm(TSystemForm& Result) {
    Result.Form = std::make_unique<TBenchForm>(nullptr);
    Result.Font = CreateFontW(ThemeManager().FormFontHeight(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    Result.Form->HandleNeeded();
}

int ArgValue(int argc, wchar_t** argv, const wchar_t* Name, int Default) {
    for (int I = 1; I + 1 < argc; ++I)
        if (wcscmp(argv[I], Name) == 0)
            return std::max(1, _wtoi(argv[I + 1]));
    return Default;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int Rounds = ArgValue(argc, argv, L"--rounds", 15);
    const int Frames = ArgValue(argc, argv, L"--frames", 50);

    std::vector<double> FxFirst, FxRepaint, FxRedraw, FxBlend;
    std::vector<double> SysFirst, SysRepaint, SysBlend;
    // One unmeasured round of each first: fonts, classes and GDI+ start once per process.
    for (int Round = -1; Round < Rounds; ++Round) {
        const bool Counted = Round >= 0;
        {
            TFrameworkForm Fx = BuildFrameworkForm();
            double Start = Now();
            Fx.Form->Show();
            PaintEverything();
            const double First = Now() - Start;

            Start = Now();
            RepaintWindow(Fx.Form->Handle());
            const double Repaint = Now() - Start;

            Start = Now();
            for (auto* Control : Fx.Controls)
                Control->Redraw(false);
            GdiFlush();
            const double Redraw = Now() - Start;

            Start = Now();
            for (int F = 0; F < Frames; ++F)
                Fx.Probe->BlendFrame(F % 2 ? 96 : 160);
            const double Blend = (Now() - Start) / Frames;
            if (Counted) {
                FxFirst.push_back(First);
                FxRepaint.push_back(Repaint);
                FxRedraw.push_back(Redraw);
                FxBlend.push_back(Blend);
            }
        }
        PaintEverything();
        {
            TSystemForm Sys;
            BuildSystemForm(Sys);
            double Start = Now();
            AddSystemControls(Sys);
            Sys.Form->Show();
            PaintEverything();
            const double First = Now() - Start;

            Start = Now();
            RepaintWindow(Sys.Form->Handle());
            const double Repaint = Now() - Start;

            Start = Now();
            for (int F = 0; F < Frames; ++F) {
                SendMessageW(Sys.Probe, BM_SETSTATE, F % 2 ? FALSE : TRUE, 0);
                UpdateWindow(Sys.Probe);
                GdiFlush();
            }
            const double Blend = (Now() - Start) / Frames;
            if (Counted) {
                SysFirst.push_back(First);
                SysRepaint.push_back(Repaint);
                SysBlend.push_back(Blend);
            }
        }
        PaintEverything();
    }

    Print(L"paint: " + std::to_wstring(Rows * (1 + LabelsPerRow + ButtonsPerRow)) + L" controls, " +
          std::to_wstring(Rounds) + L" rounds, medians in ms");
    auto Line = [](const wchar_t* Name, double Framework, double System) {
        std::wstring Text = std::wstring(Name) + L": framework " + Fixed(Framework, 3);
        if (System > 0)
            Text += L", system " + Fixed(System, 3) + L", ratio " + Fixed(Framework / System, 2);
        Print(Text);
    };
    Line(L"  first paint", Median(FxFirst), Median(SysFirst));
    Line(L"  repaint    ", Median(FxRepaint), Median(SysRepaint));
    Line(L"  redraw     ", Median(FxRedraw), 0);
    Line(L"  blend frame", Median(FxBlend), Median(SysBlend));
    return 0;
}
