// The framework's control base on real windows: what transparent, opaque and half-opaque controls put on screen,
// interaction states fed by mouse messages, the focus line, key capture, hit testing, the popup menu, redraws
// after moves, the update routines while loading, the relay of the framework's messages and the theme walk.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.Controls.h"
#include "Orvex.Linker.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Types.h"
#include "PixelHelpers.h"
#include "Platform.Classes.h"
#include "Platform.Controls.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Menus.h"

using namespace Orvex::Controls;
using Orvex::Linker::IFXComponent;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::clBlue;
using Platform::Graphics::clLime;
using Platform::Graphics::clRed;
using Platform::Graphics::clYellow;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;

namespace {

using TestSupport::TLinkedForm;

// A form that offers the framework's parent interface, as the framework's forms do: its Background differs from
// the colour it paints itself, so a test can tell which one a transparent control took.
// A control that paints its Fill (or, when transparent, what lies behind it) and optionally a mark over it.
class TWinProbe : public FXWindowsControl {
public:
    // The test fixture creates its controls through a template that calls a constructor with owner
    // and colour, so this form of the constructor has to stay.
    TWinProbe(TComponent* AOwner, TColor AFill) : FXWindowsControl(AOwner), Fill(AFill) {}
    // The window goes while the object is still whole. Messages sent during its destruction reach
    // the WndProc below, which writes to members that would be gone once this destructor has
    // finished.
    ~TWinProbe() override { DestroyHandle(); }

    TColor Fill;
    // In the control's own coordinates; the empty rectangle it starts with means no mark. Changing
    // it repaints nothing by itself.
    TRect Mark{};
    TColor MarkColor = clLime;
    // When set, UpdateColors takes Fill from here (a stand-in for a theme colour).
    std::function<TColor()> ThemeFill;
    int Paints = 0;
    int ColorUpdates = 0;
    int RectUpdates = 0;
    std::vector<WORD> KeysDown;
    std::vector<UINT> Messages;

    using FXWindowsControl::RedrawIfReady;
    using FXWindowsControl::UpdateAllAndRedraw;
    using FXWindowsControl::UpdateRectsAndRedraw;

    // Reads the picture drawn off screen, without waiting for a paint message. WindowPixel reads
    // the window instead, so tests using both can tell a wrong picture from one that was never
    // shown.
    TColor PresentedPixel(int X, int Y) {
        TBitmap Target(Width(), Height());
        DrawTo(Target.Canvas(), AbsoluteRect());
        return Target.Canvas().Pixels(X, Y);
    }

protected:
    // Background, then mark, then base: the mark has to lie over whatever shows through from
    // behind, and what the base adds comes over both.
    void PaintBuffer() override {
        ++Paints;
        SetColor(Fill);
        PaintBackground(false);
        if (!IsRectEmpty(&Mark)) {
            // Set before each fill, so that the mark does not depend on the style the brush was
            // left with.
            Buffer().Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
            Buffer().Brush().SetColor(MarkColor);
            Buffer().FillRect(Mark);
        }
        FXWindowsControl::PaintBuffer();
    }
    // The theme colour is fetched only here, so a switch of the theme changes Fill at the next
    // colour update and not before. Without ThemeFill only the count changes.
    void UpdateColors() override {
        ++ColorUpdates;
        if (ThemeFill)
            Fill = ThemeFill();
    }
    void UpdateRects() override { ++RectUpdates; }
    // The key is noted before the base gets it, because it is passed by reference and could be
    // changed there.
    void KeyDown(WORD& Key, Platform::Controls::TShiftState Shift) override {
        KeysDown.push_back(Key);
        FXWindowsControl::KeyDown(Key, Shift);
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg >= 1500 && Message.Msg <= 2100)
            Messages.push_back(Message.Msg);
        FXWindowsControl::WndProc(Message);
    }
};

class TWinContainer : public FXContainerWindowsControl {
public:
    TWinContainer(TComponent* AOwner, TColor AFill) : FXContainerWindowsControl(AOwner), Fill(AFill) {}
    ~TWinContainer() override { DestroyHandle(); }
    TColor Fill;
    std::function<TColor()> ThemeFill;
    // The same colour the container paints, so for children of a container the background and the
    // pixels agree, unlike on the test's form.
    TColor Background() const override { return Fill; }

protected:
    void PaintBuffer() override {
        SetColor(Fill);
        PaintBackground(false);
        FXContainerWindowsControl::PaintBuffer();
    }
    void UpdateColors() override {
        if (ThemeFill)
            Fill = ThemeFill();
    }
};

// A menu that records where it was opened.
class TRecordingMenu : public TComponent, public Platform::Menus::TPopupMenuBase {
public:
    explicit TRecordingMenu(TComponent* AOwner) : TComponent(AOwner) {}
    std::vector<POINT> Opened;
    // Only notes the position and shows nothing, so no menu loop waits for a user and the sending
    // of the mouse message returns at once.
    void Popup(int X, int Y) override { Opened.push_back(POINT{X, Y}); }
};

bool Near(TColor Actual, TColor Expected, int Tolerance = 2) {
    return std::abs(int(GetRed(Actual)) - int(GetRed(Expected))) <= Tolerance &&
           std::abs(int(GetGreen(Actual)) - int(GetGreen(Expected))) <= Tolerance &&
           std::abs(int(GetBlue(Actual)) - int(GetBlue(Expected))) <= Tolerance;
}

using TestSupport::WindowPixel;

// Lets queued messages (paints, focus changes, timers) run, a bounded number of times.
void Pump() {
    // One round is not enough, since handling a message may post another or start a timer. The
    // five pauses add up to at least 50 ms, and the fixed count keeps a repeating timer from
    // holding the test forever.
    for (int I = 0; I < 5; ++I) {
        Application().ProcessMessages();
        Sleep(10);
    }
}

LPARAM ClientPoint(int X, int Y) {
    // x goes into the low word and y into the high one, as mouse messages expect: (7, 8) becomes
    // 0x00080007.
    return MAKELPARAM(X, Y);
}

// A shown borderless form at a fixed place on the display; every control of a test is owned by it.
class ControlBaseWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TLinkedForm(nullptr, MakeColor(10, 20, 30));
        // Without a border the client area is as large as the form, so children have the full 200
        // x 120.
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 200, 120);
        Form->SetColor(clYellow);
        // Shown and pumped before any control is added, so the form's own first paints do not mix
        // with what a test counts.
        Form->Show();
        Pump();
    }
    void TearDown() override {
        // Frees the controls too, since the form owns them. The pump afterwards clears what is
        // left in the queue, so it does not run into the next test.
        delete Form;
        Pump();
    }

    template <class T>
    T* Add(TColor Fill,
           int Left,
           int Top,
           int Width,
           int Height,
           bool Transparent,
           Platform::Controls::TWinControl* AParent = nullptr) {
        // The owner is the form even when the control goes into a container, so all controls of a
        // test are freed with the form.
        T* Control = new T(Form, Fill);
        Control->SetBounds(Left, Top, Width, Height);
        Control->SetTransparent(Transparent);
        // Size and transparency are set before this, so the control arrives on its parent
        // complete. Null stands for the form itself.
        Control->SetParent(AParent ? AParent : Form);
        // Creates the window now, so that a test can use Handle and send messages straight after
        // adding the control.
        Control->AllocateHandles();
        return Control;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- What controls put on screen ------------------------------------------------------------------------------

TEST_F(ControlBaseWindow, TransparentControlOnAFormShowsTheFormBackgroundAndLowerSiblingsOnly) {
    TWinProbe* Lower = Add<TWinProbe>(clRed, 0, 0, 40, 40, false);
    // Pixel (5, 5) of Upper is (25, 25) on the form, inside Lower's 40 x 40, while (30, 30) is
    // (50, 50) and has only the form behind it. Blue, its own Fill, must appear nowhere.
    TWinProbe* Upper = Add<TWinProbe>(clBlue, 20, 20, 40, 40, true);
    Lower->Redraw();  // redraws the transparent control above it too
    Pump();
    EXPECT_EQ(Upper->PresentedPixel(5, 5), clRed);
    EXPECT_EQ(Upper->PresentedPixel(30, 30), Form->Back);  // not the yellow the form paints
    EXPECT_EQ(WindowPixel(Upper->Handle(), 5, 5), clRed);
    EXPECT_EQ(WindowPixel(Upper->Handle(), 30, 30), Form->Back);
}

TEST_F(ControlBaseWindow, OpaqueControlShowsItsOwnColour) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 30, 30, false);
    Pump();
    EXPECT_EQ(WindowPixel(Probe->Handle(), 15, 15), clRed);
}

TEST_F(ControlBaseWindow, TransparentChildOfAContainerShowsTheContainersPixels) {
    TWinContainer* Box = Add<TWinContainer>(clBlue, 10, 10, 100, 80, false);
    TWinProbe* Child = Add<TWinProbe>(clRed, 20, 20, 30, 30, true, Box);
    Child->Mark = TRect{0, 0, 10, 10};
    // Needed because Mark is a plain field: without a redraw the control would not know that its
    // picture is out of date.
    Child->Redraw();
    Pump();
    EXPECT_EQ(WindowPixel(Child->Handle(), 5, 5), clLime);
    EXPECT_EQ(WindowPixel(Child->Handle(), 20, 20), clBlue);
}

TEST_F(ControlBaseWindow, HalfOpacityShowsHalfOfTheControlOverWhatLiesBehind) {
    // Set before the probe exists, so that the first picture it takes from behind is already
    // black.
    Form->Back = MakeColor(0, 0, 0);
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 30, 30, true);
    // The mark covers the whole control because a transparent probe does not paint its Fill. White
    // at alpha 128 over black gives 255 * 128 / 255 = 128 in each channel.
    Probe->Mark = TRect{0, 0, 30, 30};
    Probe->MarkColor = MakeColor(255, 255, 255);
    Probe->SetOpacity(50);  // alpha 128
    Pump();
    EXPECT_TRUE(Near(WindowPixel(Probe->Handle(), 15, 15), MakeColor(128, 128, 128)))
        << std::hex << WindowPixel(Probe->Handle(), 15, 15);
    // The way back must give the exact white again, which would fail if the blended picture had
    // been kept as the source.
    Probe->SetOpacity(100);
    Pump();
    EXPECT_EQ(WindowPixel(Probe->Handle(), 15, 15), MakeColor(255, 255, 255));
}

TEST_F(ControlBaseWindow, MovingAControlRepaintsTheTransparentControlsThatLayAboveIt) {
    TWinProbe* Lower = Add<TWinProbe>(clRed, 0, 0, 40, 40, false);
    TWinProbe* Upper = Add<TWinProbe>(clBlue, 10, 10, 20, 20, true);
    Lower->Redraw();
    ASSERT_EQ(Upper->PresentedPixel(5, 5), clRed);
    // Lower now covers 120 to 160 and no longer meets Upper at 10 to 30. No redraw and no pump
    // follow, so the move alone has to make Upper's picture out of date.
    Lower->SetLeft(120);
    EXPECT_EQ(Upper->PresentedPixel(5, 5), Form->Back);
}

TEST_F(ControlBaseWindow, ControlsThatAreNotShowingPaintWhenTheyShowOrTheirPictureIsAskedFor) {
    TWinContainer* Page = Add<TWinContainer>(clBlue, 10, 10, 100, 80, false);
    // Hidden before the child is added, so the child has never been on screen when the counting
    // starts.
    Page->SetVisible(false);
    TWinProbe* Child = Add<TWinProbe>(clRed, 20, 20, 30, 30, true, Page);
    Child->Mark = TRect{0, 0, 10, 10};
    const int Before = Child->Paints;
    Child->Redraw();
    Child->Redraw();
    // Gives any postponed paint the chance to happen, so that the unchanged count means more than
    // a delay.
    Pump();
    EXPECT_EQ(Child->Paints, Before) << "nobody sees a control on a hidden page";
    // Asked for its picture, it paints at once, over its hidden parent's pixels.
    EXPECT_EQ(Child->PresentedPixel(5, 5), clLime);
    EXPECT_EQ(Child->PresentedPixel(20, 20), clBlue);

    // Only the page is shown; the child gets no redraw of its own and has to paint because it
    // became visible.
    Page->SetVisible(true);
    Pump();
    EXPECT_EQ(WindowPixel(Child->Handle(), 5, 5), clLime);
    EXPECT_EQ(WindowPixel(Child->Handle(), 20, 20), clBlue);

    // Changed while hidden again: the page shows the change, not the picture it had.
    Page->SetVisible(false);
    Child->MarkColor = clYellow;
    Child->Redraw();
    // Both layers change while hidden: the child's mark turns yellow and the page red. The child
    // is transparent, so the red at (20, 20) can come only from the page's new picture.
    Page->Fill = clRed;
    Page->Redraw();
    Page->SetVisible(true);
    Pump();
    EXPECT_EQ(WindowPixel(Child->Handle(), 5, 5), clYellow);
    EXPECT_EQ(WindowPixel(Child->Handle(), 20, 20), clRed);
}

// A hidden control gives its picture back; shown again at another size, it paints all of its new area.
TEST_F(ControlBaseWindow, AControlHiddenAndResizedPaintsItsNewSizeWhenShownAgain) {
    TWinContainer* Page = Add<TWinContainer>(clBlue, 10, 10, 150, 100, false);
    TWinProbe* Child = Add<TWinProbe>(clRed, 5, 5, 30, 20, true, Page);
    Child->Mark = TRect{0, 0, 5, 5};
    Child->Redraw();
    Pump();
    EXPECT_EQ(WindowPixel(Child->Handle(), 2, 2), clLime);

    Page->SetVisible(false);
    Child->SetBounds(5, 5, 120, 80);
    // The mark moves to the far corner of the new size, well outside the old 30 x 20. A picture
    // kept at the old size could not hold it.
    Child->Mark = TRect{110, 70, 120, 80};
    Child->Redraw();
    Page->SetVisible(true);
    Pump();
    EXPECT_EQ(WindowPixel(Child->Handle(), 115, 75), clLime);
    // This pixel was lime in the old picture, so blue shows that nothing of it was carried over.
    EXPECT_EQ(WindowPixel(Child->Handle(), 2, 2), clBlue);
    EXPECT_EQ(WindowPixel(Child->Handle(), 60, 40), clBlue);
    EXPECT_EQ(Child->PresentedPixel(115, 75), clLime);
}

// --- Update routines ------------------------------------------------------------------------------------------

TEST_F(ControlBaseWindow, UpdateRoutinesAreInertWhileTheControlIsRead) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 30, 30, false);
    Pump();
    // Taken after the pump, so that the paints due from adding the control are already in the
    // numbers.
    const int Paints = Probe->Paints;
    const int Colors = Probe->ColorUpdates;
    const int Rects = Probe->RectUpdates;
    Probe->BeginLoading();
    Probe->RedrawIfReady();
    Probe->UpdateRectsAndRedraw();
    Probe->UpdateAllAndRedraw();
    // The two setters normally lead to a repaint, but while the control is being read they only
    // store their values.
    Probe->SetTransparent(true);
    Probe->SetOpacity(50);
    EXPECT_EQ(Probe->Paints, Paints);
    EXPECT_EQ(Probe->ColorUpdates, Colors);
    EXPECT_EQ(Probe->RectUpdates, Rects);

    // Reading ends before Loaded, as when a form is read, and only then do the routines work
    // again. All three calls together must give exactly one paint, one colour and one layout
    // update, so what was held back is not repeated.
    Probe->EndReading();
    Probe->Loaded();
    Probe->UpdateAllAndRedraw();
    EXPECT_EQ(Probe->Paints, Paints + 1);
    EXPECT_EQ(Probe->ColorUpdates, Colors + 1);
    EXPECT_EQ(Probe->RectUpdates, Rects + 1);
}

TEST_F(ControlBaseWindow, UpdateThemeRepaintsParentThenChildrenWithTheNewColours) {
    // The manager is shared by the whole process, so the mode is kept here and set again at the
    // end; other tests would otherwise run in dark mode.
    const FXDarkSetting Mode = ThemeManager().DarkThemeMode();
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    auto ThemeBackground = [] { return ThemeManager().SystemColor.BackGround(); };
    TWinContainer* Box = Add<TWinContainer>(clBlue, 10, 10, 100, 80, false);
    // Only the box follows the theme. The child keeps its red Fill but is transparent, so the
    // theme colour appears on it only if it repaints after its parent.
    Box->ThemeFill = ThemeBackground;
    TWinProbe* Child = Add<TWinProbe>(clRed, 20, 20, 30, 30, true, Box);
    Box->UpdateTheme(true);
    Pump();
    const TColor Light = ThemeBackground();
    EXPECT_EQ(WindowPixel(Child->Handle(), 5, 5), Light);

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    const TColor Dark = ThemeBackground();
    // With equal colours the checks below would pass without any repaint, so the test stops here.
    ASSERT_NE(Dark, Light);
    // Read after the mode was switched, so whatever the switch itself caused is not counted and
    // the walk alone accounts for the one update.
    const int ChildColorsBefore = Child->ColorUpdates;
    Box->UpdateTheme(true);
    Pump();
    EXPECT_EQ(Child->ColorUpdates, ChildColorsBefore + 1);
    EXPECT_EQ(WindowPixel(Box->Handle(), 2, 2), Dark);
    EXPECT_EQ(WindowPixel(Child->Handle(), 5, 5), Dark);
    ThemeManager().SetDarkThemeMode(Mode);
}

// --- Mouse, focus and keys ------------------------------------------------------------------------------------

TEST_F(ControlBaseWindow, MouseMessagesDriveTheInteractionStateAndRepaint) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 40, 30, false);
    const HWND Window = Probe->Handle();
    const int Before = Probe->Paints;
    // SendMessage returns only after the control has handled the message, so the state can be read
    // at once without a pump.
    SendMessageW(Window, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    EXPECT_EQ(Probe->InteractionState(), FXControlState::Hover);
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5));
    EXPECT_EQ(Probe->InteractionState(), FXControlState::Press);
    EXPECT_TRUE(Probe->Focused());
    SendMessageW(Window, WM_LBUTTONUP, 0, ClientPoint(5, 5));
    EXPECT_EQ(Probe->InteractionState(), FXControlState::Hover);
    SendMessageW(Window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Probe->InteractionState(), FXControlState::None);
    // Four changes of state with at least one paint each. It is a lower bound, because the focus
    // taken by the press may add a paint.
    EXPECT_GE(Probe->Paints, Before + 4);
}

TEST_F(ControlBaseWindow, AControlReleasedByItsClickFinishesTheClickThenGoesWithItsParent) {
    TWinContainer* Box = Add<TWinContainer>(clBlue, 10, 10, 100, 80, false);
    TWinProbe* Probe = Add<TWinProbe>(clRed, 5, 5, 40, 30, false, Box);
    // The handler runs in the middle of the button's release, on a control it has just given up
    // together with its parent. Release therefore has to wait instead of freeing anything at once.
    Probe->SetOnClick([&](TObject*) {
        Probe->Release();
        Box->Release();
    });
    // Kept in a variable because after the pump neither the probe nor the box exists; from then on
    // only this handle and the form may be asked.
    const HWND Window = Probe->Handle();
    SendMessageW(Window, WM_MOUSEMOVE, 0, ClientPoint(5, 5));
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(5, 5));
    const int Paints = Probe->Paints;
    SendMessageW(Window, WM_LBUTTONUP, 0, ClientPoint(5, 5));
    // The release of the button ran to its end on the control: back to hover, repainted.
    EXPECT_EQ(Probe->InteractionState(), FXControlState::Hover);
    EXPECT_GT(Probe->Paints, Paints);
    EXPECT_TRUE(Probe->Releasing());
    EXPECT_TRUE(Box->Releasing());
    // Here the postponed release takes place. The box was the only control placed directly on the
    // form, so the count must fall to zero.
    Pump();
    EXPECT_FALSE(IsWindow(Window));
    EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(ControlBaseWindow, DisablingResetsTheStateAndReloadsTheColours) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 40, 30, false);
    // Set directly instead of by mouse, so that no later mouse message has a part in the return to
    // None.
    Probe->SetInteractionState(FXControlState::Hover);
    const int Before = Probe->ColorUpdates;
    Probe->SetEnabled(false);
    EXPECT_EQ(Probe->InteractionState(), FXControlState::None);
    EXPECT_GT(Probe->ColorUpdates, Before);
}

TEST_F(ControlBaseWindow, FocusLineShowsAfterFocusArrivesAndGoesAtTheNextPress) {
    TWinProbe* Probe = Add<TWinProbe>(clBlue, 10, 10, 60, 40, false);
    Probe->SetAutoFocusLine(true);
    // Brings the form to the front, so that SetFocus gives the keyboard to the control; the line
    // depends on focus that really arrives.
    SetForegroundWindow(Form->Handle());
    Probe->SetFocus();
    Pump();
    ASSERT_TRUE(Probe->Focused());
    // The top edge of the line runs along the first row.
    EXPECT_FALSE(Near(WindowPixel(Probe->Handle(), 30, 0), clBlue, 40));
    EXPECT_EQ(WindowPixel(Probe->Handle(), 30, 20), clBlue);

    // The control already has the focus, so the press changes nothing but the line, which has to
    // vanish from the first row.
    SendMessageW(Probe->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(30, 20));
    SendMessageW(Probe->Handle(), WM_LBUTTONUP, 0, ClientPoint(30, 20));
    Pump();
    EXPECT_EQ(WindowPixel(Probe->Handle(), 30, 0), clBlue);

    // Focus that a click brings shows no line: the press that takes the focus also ends the line.
    TWinProbe* Other = Add<TWinProbe>(clRed, 100, 10, 20, 20, false);
    // Takes the focus away first, so that the next press on Probe really brings it back instead of
    // finding it there.
    Other->SetFocus();
    Pump();
    ASSERT_TRUE(Other->Focused());
    SendMessageW(Probe->Handle(), WM_MOUSEMOVE, 0, ClientPoint(30, 20));
    SendMessageW(Probe->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(30, 20));
    SendMessageW(Probe->Handle(), WM_LBUTTONUP, 0, ClientPoint(30, 20));
    Pump();
    ASSERT_TRUE(Probe->Focused());
    EXPECT_EQ(WindowPixel(Probe->Handle(), 30, 0), clBlue);
}

TEST_F(ControlBaseWindow, CatchTabKeepsTheFocusAndHandsTheKeyToTheControl) {
    TWinProbe* First = Add<TWinProbe>(clRed, 0, 0, 30, 30, false);
    TWinProbe* Second = Add<TWinProbe>(clBlue, 40, 0, 30, 30, false);
    SetForegroundWindow(Form->Handle());

    First->SetFocusFlags({FXFocusFlag::CatchTab});
    First->SetFocus();
    Pump();
    ASSERT_TRUE(First->Focused());
    // Posted and not sent, because the Tab key is turned into navigation in the message loop,
    // which a sent message passes by.
    PostMessageW(First->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_TRUE(First->Focused());
    EXPECT_EQ(First->KeysDown, (std::vector<WORD>{VK_TAB}));

    // With an empty set the same key goes to navigation again and moves on to Second, the next
    // control on the form.
    First->SetFocusFlags({});
    PostMessageW(First->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_TRUE(Second->Focused());
}

TEST_F(ControlBaseWindow, WithoutHitTestTheMouseGoesThroughTheControl) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 40, 30, false);
    POINT Inside{5, 5};
    // Unlike the mouse messages above, WM_NCHITTEST carries screen coordinates, so the client
    // point has to be converted.
    ClientToScreen(Probe->Handle(), &Inside);
    const LPARAM At = MAKELPARAM(Inside.x, Inside.y);
    EXPECT_EQ(SendMessageW(Probe->Handle(), WM_NCHITTEST, 0, At), HTCLIENT);
    Probe->SetHitTest(false);
    // With this answer Windows goes on to the window beneath, so the mouse reaches whatever lies
    // behind the control.
    EXPECT_EQ(SendMessageW(Probe->Handle(), WM_NCHITTEST, 0, At), HTTRANSPARENT);
}

TEST_F(ControlBaseWindow, RightButtonReleaseOpensThePopupMenuAtThePointer) {
    TWinProbe* Probe = Add<TWinProbe>(clRed, 10, 10, 40, 30, false);
    auto* Menu = new TRecordingMenu(Form);
    Probe->SetPopupMenu(Menu);
    SendMessageW(Probe->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, ClientPoint(7, 8));
    SendMessageW(Probe->Handle(), WM_RBUTTONUP, 0, ClientPoint(7, 8));
    // The message carries client coordinates but a menu opens at a screen position, so the control
    // has to convert the point.
    POINT Expected{7, 8};
    ClientToScreen(Probe->Handle(), &Expected);
    ASSERT_EQ(Menu->Opened.size(), 1u);
    EXPECT_EQ(Menu->Opened[0].x, Expected.x);
    EXPECT_EQ(Menu->Opened[0].y, Expected.y);

    delete Menu;  // a freed menu is forgotten
    EXPECT_EQ(Probe->PopupMenu(), nullptr);
    // No check follows: the release only has to pass without touching the menu that was just
    // deleted.
    SendMessageW(Probe->Handle(), WM_RBUTTONUP, 0, ClientPoint(7, 8));
}

// --- Messages -------------------------------------------------------------------------------------------------

TEST_F(ControlBaseWindow, FrameworkWindowMessagesAreRelayedToChildren) {
    TWinContainer* Box = Add<TWinContainer>(clBlue, 10, 10, 100, 80, false);
    TWinProbe* Child = Add<TWinProbe>(clRed, 5, 5, 20, 20, false, Box);
    // The first and the last message sent lie directly outside the framework's range. The child
    // records a wider range, so it would show them if the container had passed them on.
    SendMessageW(Box->Handle(), FXMessageFirst - 1, 0, 0);
    SendMessageW(Box->Handle(), FXMessageFormMoved, 0, 0);
    SendMessageW(Box->Handle(), FXMessageLast + 1, 0, 0);
    EXPECT_EQ(Child->Messages, (std::vector<UINT>{FXMessageFormMoved}));
}
