// The scroll bar on real windows, driven by mouse and key messages on a real message loop: the slim and the
// expanded bar as painted, the track fade when the mouse comes and goes (and its worker gone once it is over),
// the arrow buttons' auto-repeat, dragging the slider, the keys, the screen reader's object and 192 DPI. A picture
// of the painted states is saved as <build>/screenshots/scrollbar-states.png.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "MessagePump.h"
#include "Orvex.Button.h"
#include "Orvex.Scrollbar.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "ProcessThreads.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"

using namespace Orvex::Scrollbar;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TObject;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TBitmap;
using TestSupport::ColorAt;
using TestSupport::PumpApplication;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
using TestSupport::TLinkedForm;

namespace {

// "(left, top, right, bottom)", so that rectangles compare with readable failures.
std::string RectText(const TRect& R) {
    char Text[64];
    // The casts make the arguments match %ld whatever integer type the rectangle uses.
    snprintf(Text, sizeof Text, "(%ld, %ld, %ld, %ld)", long(R.left), long(R.top), long(R.right), long(R.bottom));
    return Text;
}

// The form is filled with this colour, so a probe that finds it shows that the bar painted nothing
// there.
constexpr TColor FormBack = MakeColor(200, 210, 220);

std::unique_ptr<TBitmap> Picture(FXScrollbar* Bar) {
    // The bitmap has exactly the bar's size, so probe coordinates are the same as the bar's client
    // coordinates used for the mouse.
    auto Result = std::make_unique<TBitmap>(Bar->Width(), Bar->Height());
    Bar->DrawTo(Result->Canvas(), Bar->AbsoluteRect());
    return Result;
}

// The tolerance lets a painted pixel differ slightly from the resolved colour. It also means that
// two colours have to lie further apart than this before a probe can tell them from each other.
bool Close(TColor A, TColor B, int Tolerance = 10) {
    return TestSupport::NearColor(A, B, Tolerance);
}

LPARAM At(int X, int Y) {
    // Each coordinate is packed into 16 bits. A negative one such as -50 survives as long as the
    // receiver reads the half as signed, which the drag beyond the bar's top relies on.
    return MAKELPARAM(X, Y);
}

// The mouse as a user moves it: the cursor goes there (so that the system's own leave tracking agrees), then the
// window gets the move.
void MouseTo(FXScrollbar* Bar, int X, int Y, WPARAM Buttons = 0) {
    POINT P{X, Y};
    // SetCursorPos takes screen coordinates, while the message below carries client ones.
    ClientToScreen(Bar->Handle(), &P);
    SetCursorPos(P.x, P.y);
    // Sent, not posted: the bar has handled the move when this returns, so tests can check the
    // result without pumping. Buttons has to carry MK_LBUTTON while a drag is simulated.
    SendMessageW(Bar->Handle(), WM_MOUSEMOVE, Buttons, At(X, Y));
}

void MouseAway(FXScrollbar* Bar) {
    // The form covers 40..460 by 40..340 on the screen, so this point is well away from it.
    SetCursorPos(1200, 780);
    SendMessageW(Bar->Handle(), WM_MOUSELEAVE, 0, 0);
}

void Press(FXScrollbar* Bar, int X, int Y) {
    // The move comes first, so the bar has already seen the mouse arrive, and expanded if it
    // minimises itself, before the button goes down.
    MouseTo(Bar, X, Y);
    SendMessageW(Bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(X, Y));
}

void Release(FXScrollbar* Bar, int X, int Y) {
    // The cursor is not moved here; the position exists only in the message, so callers pass the
    // place of the last move.
    SendMessageW(Bar->Handle(), WM_LBUTTONUP, 0, At(X, Y));
}

// A key as the system delivers it to the focused window: down (the loop's TranslateMessage makes its
// character), then up.
void Key(HWND Window, WORD VirtualKey) {
    // Posted, unlike the mouse messages, because keys have to pass through the message loop to be
    // translated and to reach the form's own key handling.
    PostMessageW(Window, WM_KEYDOWN, VirtualKey, 1);
    PumpApplication(2);
    // The flags of a real key-up: repeat count 1, with bit 30 (the key was down) and bit 31 (it is
    // being released) set.
    PostMessageW(Window, WM_KEYUP, VirtualKey, 0xC0000001);
    PumpApplication(2);
}

void Char(HWND Window, wchar_t Character) {
    // The character is posted directly, because the key that produces '+' or '-' depends on the
    // keyboard layout.
    PostMessageW(Window, WM_CHAR, Character, 1);
    PumpApplication(2);
}

bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    // Size is in bytes and is larger than Count structures: the strings the entries point to are
    // stored in the same block.
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    if (Gdiplus::GetImageEncoders(Count, Size, Codecs) != Gdiplus::Ok)
        return false;
    for (UINT I = 0; I < Count; ++I)
        if (std::wstring(Codecs[I].MimeType) == L"image/png") {
            // The CLSID is copied out because the entries, and the strings they point to, are gone
            // once Buffer is destroyed.
            Clsid = Codecs[I].Clsid;
            return true;
        }
    return false;
}

// Each test gets a borderless form in the light theme. Bars are created with the form as owner, so
// tests normally leave them to it, and handlers that capture a test's locals must not be called
// after the test body has ended.
class ScrollbarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, FormBack);
        // Without a border the client area starts at the window's corner, so bar positions count
        // from there.
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 420, 300);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        // Deleting the form takes the bars with it; the pump afterwards lets messages still queued
        // run out before the next test.
        delete Form;
        PumpApplication();
        // A cursor left over the form would hover the next test's bar as soon as it appears.
        SetCursorPos(1200, 780);
    }

    // Animation is off by default, so a test sees the final state at once and needs no waiting.
    // Tests about the fade ask for it.
    FXScrollbar* Add(int Left = 10, int Top = 10, bool Animation = false) {
        auto* Bar = new FXScrollbar(Form);
        Bar->SetAnimation(Animation);
        Bar->SetLeft(Left);
        Bar->SetTop(Top);
        Bar->SetParent(Form);
        // The window has to exist now, since the helpers send their messages to Bar->Handle().
        Bar->AllocateHandles();
        PumpApplication();
        return Bar;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- What the bar draws ----------------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, SlimBarShowsOnlyAThinSliderAndTheExpandedBarItsTrackAndArrows) {
    FXScrollbar* Slim = Add(10, 10);
    FXScrollbar* Left = Add(40, 10);
    Left->SetPreferLeftSide(true);
    FXScrollbar* Open = Add(70, 10);
    // With automatic minimising off, the bar stays expanded although no mouse is over it.
    Open->SetAutoMinimise(false);
    Open->SetMinimised(false);
    PumpApplication();
    const TColor Fore = Open->DrawColors().ForeGround();
    const TColor Interior = Open->DrawColors().BackGroundInterior();
    // If these colours were within the tolerance of each other, the probes below would pass
    // whatever was painted.
    ASSERT_FALSE(Close(Fore, Interior));
    ASSERT_FALSE(Close(Interior, FormBack));

    // At value 0 the slider spans y 18..58 and x 3..9; slim, it keeps the right (or left) half of that.
    struct TProbe {
        FXScrollbar* Bar;
        int X, Y;
        TColor Expected;
        const char* What;
    };
    // The slim slider covers x 6..9 on the right or 3..6 on the left, so x 7 and x 4 tell the two
    // apart. Of the heights, 38 is inside the slider, 150 on bare track, 6 and 8 in the upper
    // button (0..12), 216 and 219 in the lower one (213..225).
    const std::vector<TProbe> Probes = {
        {Slim, 7, 38, Fore, "slim slider against the right side"},
        {Slim, 4, 38, FormBack, "beside the slim slider the form shows"},
        {Slim, 6, 150, FormBack, "no track while slim"},
        {Slim, 6, 8, FormBack, "no arrows while slim"},
        {Left, 4, 38, Fore, "slim slider against the left side"},
        {Left, 7, 38, FormBack, "beside it on the right"},
        {Open, 4, 38, Fore, "full-width slider"},
        {Open, 7, 38, Fore, "full-width slider"},
        {Open, 6, 150, Interior, "track"},
        {Open, 1, 150, Interior, "track to the bar's edge"},
        {Open, 6, 8, Fore, "up arrow"},
        {Open, 2, 6, Interior, "beside the up arrow's apex"},
        {Open, 6, 216, Fore, "down arrow"},
        {Open, 2, 219, Interior, "beside the down arrow's apex"},
    };
    for (const TProbe& P : Probes) {
        auto Shown = Picture(P.Bar);
        const TColor Seen = ColorAt(*Shown, P.X, P.Y);
        EXPECT_TRUE(Close(Seen, P.Expected))
            << P.What << " at " << P.X << "," << P.Y << ": " << TestSupport::ColorText(Seen);
    }

    // The slider moves with the value, the track stays.
    Open->SetValue(100);
    PumpApplication();
    auto Shown = Picture(Open);
    EXPECT_TRUE(Close(ColorAt(*Shown, 6, 38), Interior));
    EXPECT_TRUE(Close(ColorAt(*Shown, 6, 200), Fore));

    // The picture of the three bars, for people to look at.
    Platform::Imaging::GdiPlusSession::Ensure();
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    // The bars keep their places from the form: the last ends at x 82 and y 235, so 100 by 245
    // holds them all with a margin.
    TBitmap Whole(100, 245);
    Whole.Canvas().Brush().SetColor(FormBack);
    Whole.Canvas().FillRect(TRect{0, 0, 100, 245});
    for (FXScrollbar* Bar : {Slim, Left, Open})
        Bar->DrawTo(Whole.Canvas(),
                    TRect{Bar->Left(), Bar->Top(), Bar->Left() + Bar->Width(), Bar->Top() + Bar->Height()});
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    // GDI+ does not copy these pixels, it reads them from the bitmap during Save. Whole has to
    // outlive Image, which the order of declaration ensures.
    Gdiplus::Bitmap Image(Whole.Width(), Whole.Height(), Whole.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Whole.ScanLine(0)));
    EXPECT_EQ(Image.Save((Folder + L"\\scrollbar-states.png").c_str(), &Png, nullptr), Gdiplus::Ok);
}

// --- Minimising and expanding ----------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, HoverFadesTheTrackInOverASecondAndLeavingFadesItOutWithNothingLeftRunning) {
    FXScrollbar* Bar = Add(10, 10, true);
    // Counted after the bar and its window exist but before the first hover, so that any thread
    // above this number belongs to the fade.
    const int Baseline = TestSupport::ThreadCount();
    // The process has at least this thread, so 0 would mean that the count failed and the
    // comparisons below would be worthless.
    ASSERT_GT(Baseline, 0);
    std::vector<int> Fades;
    // Records the fade at each paint. The handler refers to a local, and the bar lives until
    // TearDown, so it is removed again at the end of the test.
    Bar->SetOnPaintBuffer([&](TObject*) { Fades.push_back(Bar->TrackFade()); });

    // y 100 is bare track, away from the slider at 18..58 and from both buttons.
    MouseTo(Bar, 6, 100);
    EXPECT_FALSE(Bar->Minimised());
    EXPECT_TRUE(Bar->Animating());
    // Well inside the one-second fade, so both the running state and a value between the ends can
    // be seen.
    PumpFor(300);
    EXPECT_TRUE(Bar->Animating()) << "the fade takes a second";
    EXPECT_GT(Bar->TrackFade(), 0);
    EXPECT_LT(Bar->TrackFade(), 255);
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Animating(); }));
    EXPECT_EQ(Bar->TrackFade(), 255);
    ASSERT_GE(Fades.size(), 5u) << "the fade paints its steps";
    for (size_t I = 1; I < Fades.size(); ++I)
        EXPECT_GE(Fades[I], Fades[I - 1]) << "the track only fades in";
    // The worker ends on its own shortly after the last step, so its end is waited for instead of
    // checked at once.
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }))
        << "no worker stays once the fade is over";

    // The fade-in values would break the falling order expected of the fade-out.
    Fades.clear();
    MouseAway(Bar);
    // The state changes as soon as the mouse leaves; only the painted track lags behind it.
    EXPECT_TRUE(Bar->Minimised());
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Animating(); }));
    EXPECT_EQ(Bar->TrackFade(), 0);
    ASSERT_FALSE(Fades.empty());
    for (size_t I = 1; I < Fades.size(); ++I)
        EXPECT_LE(Fades[I], Fades[I - 1]) << "the track only fades out";
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }));
    EXPECT_FALSE(Bar->Repeating());
    Bar->SetOnPaintBuffer(nullptr);
}

TEST_F(ScrollbarWindow, WithoutAnimationTheBarExpandsAndShrinksAtOnceWithoutAWorker) {
    FXScrollbar* Bar = Add(10, 10, false);
    const int Baseline = TestSupport::ThreadCount();
    MouseTo(Bar, 6, 100);
    EXPECT_FALSE(Bar->Minimised());
    EXPECT_FALSE(Bar->Animating());
    // The fade value jumps straight to its end, checked right after the sent message and without
    // pumping.
    EXPECT_EQ(Bar->TrackFade(), 255);
    EXPECT_LE(TestSupport::ThreadCount(), Baseline);
    MouseAway(Bar);
    EXPECT_TRUE(Bar->Minimised());
    EXPECT_EQ(Bar->TrackFade(), 0);
}

TEST_F(ScrollbarWindow, LeavingHalfwayFadesBackFromWhereTheTrackIs) {
    FXScrollbar* Bar = Add(10, 10, true);
    MouseTo(Bar, 6, 100);
    // 60 of 255 is far enough in to have something to fade back from, and early enough to leave
    // the fade running, which the next line confirms.
    ASSERT_TRUE(PumpUntil([&] { return Bar->TrackFade() > 60; }));
    ASSERT_TRUE(Bar->Animating());
    std::vector<int> Fades;
    Bar->SetOnPaintBuffer([&](TObject*) { Fades.push_back(Bar->TrackFade()); });
    // Read just before the mouse leaves: the return should start about here, and not at 255.
    const int Reached = Bar->TrackFade();
    MouseAway(Bar);
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Animating(); }));
    EXPECT_EQ(Bar->TrackFade(), 0);
    // The 5 leaves room for a small step upwards around the moment of leaving. A restart from the
    // expanded track would exceed it by far.
    for (int Fade : Fades)
        EXPECT_LE(Fade, Reached + 5) << "no jump to the fully expanded track";
    Bar->SetOnPaintBuffer(nullptr);
}

TEST_F(ScrollbarWindow, DestroyingABarWhileItFadesEndsItsWorker) {
    // Counted before the bar is made, since nothing of it may remain afterwards.
    const int Baseline = TestSupport::ThreadCount();
    FXScrollbar* Bar = Add(10, 10, true);
    MouseTo(Bar, 6, 100);
    // Long enough for the fade to be under way, far too short for it to finish.
    PumpFor(50);
    ASSERT_TRUE(Bar->Animating());
    delete Bar;
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }));
    PumpFor(50);  // nothing calls back into the freed bar
}

// --- Arrow buttons ---------------------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, AHeldArrowStepsAtOnceThenAfterHalfASecondThenQuickly) {
    FXScrollbar* Bar = Add();
    // A step other than the default 1 shows that the arrows use SmallChange.
    Bar->SetSmallChange(2);
    std::vector<uint64_t> Changes;
    int ValueChanges = 0;
    // The times are kept so that the pauses between the steps can be measured afterwards.
    Bar->SetOnChange([&](TObject*) { Changes.push_back(GetTickCount64()); });
    Bar->SetOnChangeValue([&](TObject*) { ++ValueChanges; });

    Press(Bar, 6, 220);  // the down arrow
    EXPECT_EQ(Bar->Value(), 2) << "one step at once";
    EXPECT_TRUE(Bar->Repeating());
    ASSERT_TRUE(PumpUntil([&] { return Changes.size() >= 6; }));
    Release(Bar, 6, 220);
    EXPECT_FALSE(Bar->Repeating());
    const int64_t AtRelease = Bar->Value();
    // Each report stands for one step of 2: six reports mean a value of 12, still far from the
    // maximum of 100 where steps would stop adding up.
    EXPECT_EQ(AtRelease, 2 * int64_t(Changes.size()));
    EXPECT_EQ(ValueChanges, int(Changes.size()));
    // Timers never fire early: the first repeat waits the delay; the later ones come much sooner.
    EXPECT_GE(Changes[1] - Changes[0], 450u);
    // The check starts with the pause between the second and third repeat. 400 ms is generous for
    // a busy machine and still below the initial delay.
    for (size_t I = 3; I < Changes.size(); ++I)
        EXPECT_LT(Changes[I] - Changes[I - 1], 400u);
    PumpFor(200);
    EXPECT_EQ(Bar->Value(), AtRelease) << "nothing after the release";

    // The up arrow, held until the value reaches Min: the steps stop there.
    Bar->SetValue(3);
    Press(Bar, 6, 4);
    EXPECT_EQ(Bar->Value(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Bar->Value() == 0; }));
    Release(Bar, 6, 4);
}

TEST_F(ScrollbarWindow, TheRepeatPausesWhileTheMouseIsOffTheHeldArrow) {
    FXScrollbar* Bar = Add();
    Press(Bar, 6, 220);
    ASSERT_EQ(Bar->Value(), 1);
    // y 120 lies between the arrows. The button flag stays set, so this is a held arrow being left
    // and not a release.
    MouseTo(Bar, 6, 120, MK_LBUTTON);  // onto the track, the button still down
    // Longer than the initial delay of half a second, so a repeat that went on would have changed
    // the value by now.
    PumpFor(700);
    EXPECT_EQ(Bar->Value(), 1);
    MouseTo(Bar, 6, 220, MK_LBUTTON);
    // 3 needs two more steps, so the repeat really resumes and does not just fire once on return.
    ASSERT_TRUE(PumpUntil([&] { return Bar->Value() >= 3; }));
    Release(Bar, 6, 220);
    EXPECT_FALSE(Bar->Repeating());
}

// --- Dragging --------------------------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, DraggingTheSliderFollowsTheMouseAcrossTheWholeRange) {
    FXScrollbar* Bar = Add();
    Bar->SetBounds(10, 10, 12, 236);  // a track of 200 between the arrows
    Bar->SetMin(-1000);
    Bar->SetMax(1000);
    // Widening the range left the value at 0, so it is moved to the minimum to start the slider at
    // the top.
    Bar->SetValue(-1000);
    PumpApplication();
    int UserChanges = 0;
    Bar->SetOnChange([&](TObject*) { ++UserChanges; });
    // The slider (40 long) lies at y 18..58 and travels 160 pixels; taken by its middle, the middle of its travel
    // is at 18 + 80 + 20 = 118.
    Press(Bar, 6, 38);
    EXPECT_TRUE(Bar->Dragging());
    EXPECT_EQ(Bar->Value(), -1000) << "taking the slider does not move it";
    struct TStep {
        int Y;
        int64_t Value;
    };
    // Value = -1000 + 2000 x (Y - 20 - 18) / 160. For 78 that is 40 / 160, a quarter of the range,
    // or -500; for 58 it is an eighth, or -750. 400 and -50 lie beyond the travel and stop at the
    // ends.
    for (const TStep& Step :
         {TStep{118, 0}, TStep{198, 1000}, TStep{400, 1000}, TStep{78, -500}, TStep{-50, -1000}, TStep{58, -750}}) {
        MouseTo(Bar, 6, Step.Y, MK_LBUTTON);
        EXPECT_EQ(Bar->Value(), Step.Value) << Step.Y;
    }
    // Five of the six moves alter the value, since 400 repeats the 1000 of 198, yet at least six
    // reports are expected.
    EXPECT_GE(UserChanges, 6);
    // The slider's middle stays under the mouse.
    EXPECT_EQ((Bar->SliderRect.top + Bar->SliderRect.bottom) / 2, 58);
    Release(Bar, 6, 58);
    EXPECT_FALSE(Bar->Dragging());
    // This move carries no button flag, and the drag has ended with the release.
    MouseTo(Bar, 6, 150);
    EXPECT_EQ(Bar->Value(), -750) << "moving without the button does not drag";
}

TEST_F(ScrollbarWindow, APressOnTheTrackBringsTheSliderThereAndABarWithoutButtonsDragsToo) {
    FXScrollbar* Bar = Add();
    Bar->SetBounds(10, 10, 12, 236);
    // 118 is track, below the slider at 18..58. Centring the slider there puts its top at 98,
    // which is 80 of the 160 pixels of travel, hence 50.
    Press(Bar, 6, 118);
    EXPECT_EQ(Bar->Value(), 50);
    Release(Bar, 6, 118);

    Bar->SetEnableButtons(false);
    PumpApplication();
    // Without buttons the track runs from 6 to 230.
    Press(Bar, 6, 4);
    EXPECT_EQ(Bar->Value(), 0) << "the arrows' places are track now";
    // The same press goes on as a drag. A slider of more than 22 pixels centred at 219 would pass
    // the track's end at 230, so the value stops at the maximum.
    MouseTo(Bar, 6, 219, MK_LBUTTON);
    EXPECT_EQ(Bar->Value(), 100);
    Release(Bar, 6, 219);
}

TEST_F(ScrollbarWindow, ADragKeepsTheBarExpandedUntilTheButtonIsReleased) {
    FXScrollbar* Bar = Add();
    Press(Bar, 6, 38);
    ASSERT_FALSE(Bar->Minimised());
    // Dragging beyond the bar: the mouse leaves it, the bar keeps the mouse and stays open.
    MouseTo(Bar, 60, 150, MK_LBUTTON);
    // The leave message is sent by hand, so the test does not depend on when the system reports
    // it.
    SendMessageW(Bar->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Bar->Minimised());
    EXPECT_TRUE(Bar->Dragging());
    Release(Bar, 60, 150);
    SetCursorPos(1200, 780);
    PumpApplication();
    EXPECT_FALSE(Bar->Dragging());
    // The leave arrived during the drag and was not acted on, so the end of the drag has to make
    // up for it.
    EXPECT_TRUE(Bar->Minimised()) << "released away from the bar";
}

TEST_F(ScrollbarWindow, LosingTheMouseEndsADragAndAHeldArrow) {
    FXScrollbar* Bar = Add();
    Press(Bar, 6, 220);
    ASSERT_TRUE(Bar->Repeating());
    // Taking the capture away tells the bar so without any button-up message, which is how another
    // window grabbing the mouse looks to it.
    ReleaseCapture();
    PumpApplication();
    EXPECT_FALSE(Bar->Repeating());
    const int64_t Value = Bar->Value();
    // Longer than the half-second delay, so a timer left running would have made a step.
    PumpFor(600);
    EXPECT_EQ(Bar->Value(), Value);

    // No release was sent before this, so the bar also has to accept a new press after an
    // interrupted one.
    Press(Bar, 6, 118);
    ASSERT_TRUE(Bar->Dragging());
    ReleaseCapture();
    PumpApplication();
    EXPECT_FALSE(Bar->Dragging());
}

// --- Keys ------------------------------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, KeysStepPageAndJumpAndTheArrowsKeepTheFocus) {
    FXScrollbar* Bar = Add();
    // A second control that can take the focus: arrow keys treated as form navigation would have
    // somewhere to go, and the focus check in the loop would fail.
    auto* Other = new Orvex::Button::FXButton(Form);
    Other->SetBounds(100, 10, 100, 30);
    Other->SetParent(Form);
    Bar->SetMax(1000);
    Bar->SetSmallChange(5);
    Bar->SetPageSize(100);
    PumpApplication();
    Bar->SetFocus();
    PumpApplication();
    ASSERT_TRUE(Bar->Focused());
    int UserChanges = 0;
    Bar->SetOnChange([&](TObject*) { ++UserChanges; });
    const HWND Window = Bar->Handle();

    // A row uses either Key or Char; the other one is 0.
    struct TStep {
        WORD Key;
        wchar_t Char;
        int64_t Value;
    };
    // The rows build on each other. Three steps of 5 lead to 15 and three lead back to 0, then
    // pages of 100 and the jumps follow. VK_UP at 0 and VK_DOWN at 1000 push against the ends and
    // leave the value where it is.
    const std::vector<TStep> Steps = {
        {VK_DOWN, 0, 5},   {VK_RIGHT, 0, 10},  {0, L'+', 15},     {VK_UP, 0, 10},    {VK_LEFT, 0, 5},
        {0, L'-', 0},      {VK_UP, 0, 0},      {VK_NEXT, 0, 100}, {VK_NEXT, 0, 200}, {VK_PRIOR, 0, 100},
        {VK_END, 0, 1000}, {VK_DOWN, 0, 1000}, {VK_HOME, 0, 0},
    };
    int Expected = 0;
    for (const TStep& Step : Steps) {
        if (Step.Key)
            Key(Window, Step.Key);
        else
            Char(Window, Step.Char);
        ++Expected;
        EXPECT_EQ(Bar->Value(), Step.Value) << "key " << Step.Key << " char " << char(Step.Char);
        EXPECT_TRUE(Bar->Focused()) << "key " << Step.Key;
    }
    // One report per key, including the two that could not move the value. The exact count also
    // shows that no key is handled twice, once as a key and once as a character.
    EXPECT_EQ(UserChanges, Expected);
}

TEST_F(ScrollbarWindow, KeysAtTheEndsOfTheSixtyFourBitRangeDoNotOverflow) {
    FXScrollbar* Bar = Add();
    Bar->SetMin(std::numeric_limits<int64_t>::min());
    Bar->SetMax(std::numeric_limits<int64_t>::max());
    // At either end a plain addition or subtraction of 1000 leaves the 64-bit range. A wrapped
    // result would land near the opposite end, which the two checks would catch.
    Bar->SetSmallChange(1000);
    Bar->SetFocus();
    PumpApplication();
    const HWND Window = Bar->Handle();
    Key(Window, VK_END);
    Key(Window, VK_DOWN);
    Key(Window, VK_NEXT);
    EXPECT_EQ(Bar->Value(), std::numeric_limits<int64_t>::max());
    Key(Window, VK_HOME);
    // VK_UP and '-' are both steps down, so both ways of stepping are tried against the lower end.
    Key(Window, VK_UP);
    Char(Window, L'-');
    EXPECT_EQ(Bar->Value(), std::numeric_limits<int64_t>::min());
}

TEST_F(ScrollbarWindow, KeyboardFocusKeepsAnAutoMinimisingBarOpen) {
    FXScrollbar* Bar = Add();
    auto* Other = new Orvex::Button::FXButton(Form);
    Other->SetBounds(100, 10, 100, 30);
    Other->SetParent(Form);
    PumpApplication();
    Other->SetFocus();
    PumpApplication();
    // Shift+Tab from the button: the focus arrives by keyboard.
    Key(Other->Handle(), VK_TAB);
    // A second Tab follows if the first one did not reach the bar.
    if (!Bar->Focused())
        Key(Other->Handle(), VK_TAB);
    ASSERT_TRUE(Bar->Focused());
    EXPECT_FALSE(Bar->Minimised());
    Other->SetFocus();
    PumpApplication();
    EXPECT_TRUE(Bar->Minimised());
}

// --- Screen readers --------------------------------------------------------------------------------------------

namespace {

// A WinEvent callback gets no user pointer, so the list and the window to listen for are handed
// over in these variables.
std::vector<DWORD>* RecordedEvents = nullptr;
HWND RecordedWindow = nullptr;

// Events of other windows, and of parts other than the client object, are dropped. A null list
// switches recording off.
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG, DWORD, DWORD) {
    if (RecordedEvents && Window == RecordedWindow && Object == OBJID_CLIENT)
        RecordedEvents->push_back(Event);
}

}  // namespace

TEST_F(ScrollbarWindow, ItsWindowHandsOutAScrollBarObjectThatReportsValueChanges) {
    FXScrollbar* Bar = Add();
    Bar->SetHint(L"Processes");
    Bar->SetValue(30);
    IAccessible* Object = nullptr;
    // This asks the window itself for its object, the way a screen reader does, and hands back a
    // reference that has to be released below.
    ASSERT_EQ(AccessibleObjectFromWindow(Bar->Handle(), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&Object)),
              S_OK);
    ASSERT_NE(Object, nullptr);
    VARIANT Self;
    VariantInit(&Self);
    Self.vt = VT_I4;
    // CHILDID_SELF asks about the bar as a whole and not about one of its parts.
    Self.lVal = CHILDID_SELF;
    VARIANT Role;
    VariantInit(&Role);
    ASSERT_EQ(Object->get_accRole(Self, &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_SCROLLBAR);
    // The callee allocates the string and the caller frees it. It stays null if there is no name,
    // which the comparison turns into an empty text and SysFreeString accepts.
    BSTR Text = nullptr;
    Object->get_accName(Self, &Text);
    EXPECT_EQ(std::wstring(Text ? Text : L""), L"Processes 30%");
    SysFreeString(Text);
    Object->Release();

    std::vector<DWORD> Events;
    RecordedEvents = &Events;
    RecordedWindow = Bar->Handle();
    // The hook covers the whole range of event numbers between the two, so the counts below pick
    // out the ones of interest. Being out of context, it delivers events through this thread's
    // message loop: nothing is recorded until the pump runs.
    const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, RecordEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(Hook, nullptr);
    Bar->SetValue(60);
    PumpApplication();
    // Marks where the events of the first change end, so the two phases are counted apart.
    const size_t AfterChange = Events.size();
    Bar->SetValue(500);  // clamped to 100: a change
    Bar->SetValue(600);  // still 100: nothing to tell
    PumpApplication();
    // Unhooked first, then the pointer is cleared, both before the local list it points to goes
    // away.
    UnhookWinEvent(Hook);
    RecordedEvents = nullptr;
    // Counts one kind of event in the half-open range From..To.
    auto Count = [&](DWORD Event, size_t From, size_t To) {
        int N = 0;
        for (size_t I = From; I < To; ++I)
            N += Events[I] == Event;
        return N;
    };
    EXPECT_EQ(Count(EVENT_OBJECT_VALUECHANGE, 0, AfterChange), 1);
    EXPECT_EQ(Count(EVENT_OBJECT_NAMECHANGE, 0, AfterChange), 1);
    // Two calls but one event: 500 moves the value from 60 to 100, and 600 is clamped to the same
    // 100.
    EXPECT_EQ(Count(EVENT_OBJECT_VALUECHANGE, AfterChange, Events.size()), 1);
}

// --- DPI -------------------------------------------------------------------------------------------------------

TEST_F(ScrollbarWindow, At192DpiTheBarDoublesAndKeepsItsProportions) {
    FXScrollbar* Bar = Add();
    // Set before scaling, so that the fixed length has to be scaled along with the bar.
    Bar->SetCustomScrollbarSize(30);
    Bar->SetAutoMinimise(false);
    Bar->SetMinimised(false);
    // 192 is twice the standard 96, so the pixel sizes below are double: 12 by 225 becomes 24 by
    // 450, the spacing 3 becomes 6.
    Bar->ScaleForPPI(192);
    PumpApplication();
    EXPECT_EQ(Bar->Width(), 24);
    EXPECT_EQ(Bar->Height(), 450);
    EXPECT_EQ(Bar->CustomScrollbarSize(), 60);
    EXPECT_EQ(Bar->SliderSpacing(), 6);
    EXPECT_EQ(RectText(Bar->Button1), RectText(TRect{0, 0, 24, 24}));
    EXPECT_EQ(Bar->SliderRect.left, 6);
    EXPECT_EQ(Bar->SliderRect.right, 18);
    // A button of 24, then two spacings of 6: twice the 18 of the unscaled bar.
    EXPECT_EQ(Bar->SliderRect.top, 24 + 12);
    auto Shown = Picture(Bar);
    // The slider covers y 36..96 here, so y 60 is inside it. The point at y 16 below is twice the
    // 6,8 where the unscaled up arrow was probed.
    EXPECT_TRUE(Close(ColorAt(*Shown, 12, 60), Bar->DrawColors().ForeGround()));
    EXPECT_TRUE(Close(ColorAt(*Shown, 12, 16), Bar->DrawColors().ForeGround())) << "the up arrow";
}
