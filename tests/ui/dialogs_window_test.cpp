// The framework's dialogs on real windows, driven by key and mouse messages on their modal loop: the button that
// ends the run, Enter, Escape, Tab and the close box; the smoke over the parent and the focus given back to the
// parent's control afterwards; placement on the parent and on the screen, and the parent following a moved dialog;
// the size taken from the content at 96 and 192 DPI (saved as <build>/screenshots/dialog-sizing-{96,192}.png for
// looking at); what screen readers reach; and the theme manager's error report and halt question.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MessagePump.h"
#include "Orvex.Button.h"
#include "Orvex.Dialogs.h"
#include "Orvex.Forms.h"
#include "Orvex.Panels.h"
#include "Orvex.StandardIcons.h"
#include "Orvex.TextBox.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"

using namespace Orvex::Dialogs;
using Orvex::Button::FXButton;
using Orvex::Forms::FXForm;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXButtonKind;
using Orvex::Types::FXDarkSetting;
using Platform::Forms::Application;
using Platform::Graphics::TBitmap;
using Platform::UITypes::TModalResult;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
namespace UI = Platform::UITypes;

namespace {

RECT WindowRect(HWND Window) {
    RECT R{};
    GetWindowRect(Window, &R);
    return R;
}
// Halves with integer division, so an odd sum loses half a pixel: edges 100 and 201 give 150.
// Tests that compare centres therefore allow a difference of 1.
POINT Centre(const RECT& R) {
    return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
}
// Takes the control's client origin to the screen and adds its width and height there, so that
// controls with different parents can be compared in one coordinate system.
RECT ScreenRectOf(Platform::Controls::TControl& Control) {
    const Platform::Graphics::TPoint Origin = Control.ClientToScreen(Platform::Graphics::TPoint{0, 0});
    return RECT{Origin.x, Origin.y, Origin.x + Control.Width(), Origin.y + Control.Height()};
}

// A key as the keyboard sends it, to whichever window has the focus, handled before the next step.
void Press(WORD Key) {
    // GetFocus sees the focus of the calling thread, which is the thread that runs the dialog's
    // modal loop. The key is posted and not sent, so it passes through the message loop as a typed
    // key does.
    HWND Target = GetFocus();
    // A failure here leaves Press alone, not the script that called it. If the dialog stays open
    // as a result, WhenShown closes it.
    ASSERT_NE(Target, nullptr) << "no window has the focus";
    PostMessageW(Target, WM_KEYDOWN, Key, 1);
    // The low word is a repeat count of 1; the two top bits say that the key was down before and
    // is now being released, as Windows sets them for a key-up.
    PostMessageW(Target, WM_KEYUP, Key, LPARAM(0xC0000001));
    PumpFor(60);
}

// A left click in the middle of the control's window.
void Click(Platform::Controls::TWinControl& Control) {
    // Client coordinates of the control, x in the low word and y in the high word: a button of 140
    // by 35 is hit at 70, 17.
    const LPARAM At = MAKELPARAM(Control.Width() / 2, Control.Height() / 2);
    // The pointer arrives before the button goes down, as with a real mouse. The messages name the
    // control's window directly, so neither the real cursor position nor a window lying above
    // matters.
    PostMessageW(Control.Handle(), WM_MOUSEMOVE, 0, At);
    PostMessageW(Control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
    PostMessageW(Control.Handle(), WM_LBUTTONUP, 0, At);
    PumpFor(60);
}

std::wstring WindowText(HWND Window) {
    // Zeroed first, so a failed call yields an empty string. The 256 include the terminator: a
    // caption longer than 255 characters comes back cut.
    wchar_t Buffer[256] = {};
    GetWindowTextW(Window, Buffer, 256);
    return Buffer;
}

// Gives each test a visible parent form with two buttons, the first of which has the focus, so
// that a test can tell whether the focus came back to the right control. Execute blocks until the
// dialog ends, so a test installs its script with WhenShown first, gathers what it needs inside
// the script, and checks most of it after Execute has returned.
class DialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Application().Initialize();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        // The form has no owner and is deleted in TearDown; the buttons created below belong to it
        // and go with it.
        Parent = new FXForm(nullptr);
        Parent->AfterConstruction();
        Parent->SetBounds(160, 120, 640, 420);
        Opener = new FXButton(Parent);
        Opener->SetParent(Parent);
        Opener->SetText(L"Opener");
        Opener->SetBounds(40, 80, 140, 35);
        Other = new FXButton(Parent);
        Other->SetParent(Parent);
        Other->SetText(L"Other");
        Other->SetBounds(200, 80, 140, 35);
        Parent->Show();
        Opener->SetFocus();
        // The focus arrives through messages, so it is waited for. If it does not come, this fatal
        // failure makes the test framework skip the test body, while TearDown still runs.
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
    }
    void TearDown() override {
        // The hook holds this fixture's address and the script's references to a test's locals, so
        // it is removed before anything is destroyed. The pumping at the end handles messages
        // still queued, which would otherwise reach the next test.
        SetDialogShownHook({});
        delete Parent;
        PumpFor(50);
    }

    // Script runs inside each dialog's modal loop once its window shows. A script that leaves the dialog open
    // fails the test, and the dialog is closed for it, so that nothing waits.
    void WhenShown(std::function<void(FXBaseDialog&)> Script) {
        // Script is copied into the hook, because the hook outlives this call. What the script
        // itself captures by reference is not copied: those variables must live until the last
        // dialog that uses this hook has ended. A later WhenShown replaces the script, it does not
        // add to it.
        SetDialogShownHook([this, Script](FXBaseDialog& Dialog) {
            ++Shown;
            Script(Dialog);
            FXDialogComponentForm* Form = Dialog.Form();
            // Waits on the form's own ModalResult, which is not the same as what Execute returns:
            // a dialog may end here with a result set and still report mrNone or a button index to
            // its caller.
            if (!PumpUntil([&] { return Form->ModalResult() != UI::mrNone; }, 1000)) {
                ADD_FAILURE() << "the script left the dialog open";
                Form->SetModalResult(UI::mrCancel);
            }
        });
    }

    FXForm* Parent = nullptr;
    FXButton* Opener = nullptr;  // owned by Parent
    FXButton* Other = nullptr;   // owned by Parent
    // Counts the dialogs opened through WhenShown hooks in this test. In many scripts a parameter
    // of the same name hides it.
    int Shown = 0;
};

// Runs the dialog with nothing set but title and text, so the button, its highlight and the smoke
// come from the defaults. State that exists only during the run is copied to locals by the script;
// the rest is checked afterwards.
TEST_F(DialogWindow, DefaultModalDialogHasOneHighlightedOkThatEndsItDimsTheParentAndGivesTheFocusBack) {
    bool SmokeWhileShown = false;
    HWND FocusWhileShown = nullptr;
    FXModalDialog Dialog(Parent);
    Dialog.SetTitle(L"Saved");
    Dialog.SetText(L"The settings were saved.");
    // Shown is the dialog here and hides the fixture's counter, which the check after Execute
    // reads.
    WhenShown([&](FXBaseDialog& Shown) {
        auto& Modal = static_cast<FXModalDialog&>(Shown);
        ASSERT_EQ(Modal.ButtonCount(), 1);
        FXButton* Ok = Modal.ButtonControl(0);
        EXPECT_EQ(Ok->Text(), L"Ok");
        EXPECT_EQ(Ok->ButtonKind(), FXButtonKind::Accent);
        SmokeWhileShown = Parent->SmokeEffect();
        FocusWhileShown = GetFocus();
        Click(*Ok);
    });
    EXPECT_EQ(Dialog.Execute(), UI::mrOk);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(SmokeWhileShown);
    // Without this the last check would prove nothing: the focus must have left the opener before
    // it can be given back.
    EXPECT_NE(FocusWhileShown, Opener->Handle());
    EXPECT_EQ(Dialog.Form(), nullptr);  // the form lives only while the dialog runs
    EXPECT_FALSE(Parent->SmokeEffect());
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
}

// What the keyboard does with the button sets of the platform: keys pressed in order, then the result.
struct KeyCase {
    // Serves twice, as the trace printed with a failure and as the text shown in the dialog.
    const char* Name;
    TMsgDlgButtons Buttons;
    // Pressed one after another, each handled before the next; in the table below the last key is
    // the one meant to end the dialog.
    std::vector<WORD> Keys;
    TModalResult Expected;
};

TEST_F(DialogWindow, KeysActOnTheDefaultTheCancelAndTheFocusedButton) {
    using B = TMsgDlgBtn;
    // A lone OK answers Escape as well as Enter, while Yes and No without Cancel leave Escape
    // without effect. That case adds an Enter: mrYes shows both that the dialog was still open and
    // that the default had not moved. Two Tabs over two buttons come round to the first again.
    const KeyCase Cases[] = {
        {"Enter on the only button", {B::mbOK}, {VK_RETURN}, UI::mrOk},
        {"Escape on the only button", {B::mbOK}, {VK_ESCAPE}, UI::mrOk},
        {"Enter on the highlighted Yes", {B::mbYes, B::mbNo}, {VK_RETURN}, UI::mrYes},
        {"Tab to No, then Enter", {B::mbYes, B::mbNo}, {VK_TAB, VK_RETURN}, UI::mrNo},
        {"Tab twice comes back to Yes", {B::mbYes, B::mbNo}, {VK_TAB, VK_TAB, VK_RETURN}, UI::mrYes},
        {"Escape without a cancel button does nothing", {B::mbYes, B::mbNo}, {VK_ESCAPE, VK_RETURN}, UI::mrYes},
        {"Escape on Cancel", {B::mbYes, B::mbNo, B::mbCancel}, {VK_ESCAPE}, UI::mrCancel},
        {"Tab to Cancel, then Space", {B::mbOK, B::mbCancel}, {VK_TAB, VK_SPACE}, UI::mrCancel},
        {"Escape on Close", {B::mbRetry, B::mbClose}, {VK_ESCAPE}, UI::mrClose},
    };
    for (const KeyCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FXModalDialog Dialog(Parent);
        Dialog.SetTitle(L"Question");
        Dialog.SetText(Platform::SysUtils::Utf8ToWide(Case.Name));
        Dialog.SetButtons(Case.Buttons);
        // Installed anew for each case, since the script refers to the loop's current Case.
        WhenShown([&](FXBaseDialog&) {
            for (WORD Key : Case.Keys)
                Press(Key);
        });
        EXPECT_EQ(Dialog.Execute(), Case.Expected);
        // Also prepares the next case, which has to start with the focus back on the opener.
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
    }
}

// The set is written as No, Yes, Cancel but the buttons come as Yes, No, Cancel: the set's own
// order counts, not the order of writing. Index 0 is the rightmost button, so the left edges fall
// as the index rises.
TEST_F(DialogWindow, ButtonsOfTheSetComeInItsOrderRightToLeftWithTheFirstOfYesOkRetryHighlighted) {
    FXModalDialog Dialog(Parent);
    Dialog.SetText(L"Replace the file?");
    Dialog.SetButtons({TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel});
    std::vector<std::wstring> Texts;
    std::vector<bool> Highlighted;
    std::vector<int> Lefts;
    WhenShown([&](FXBaseDialog& Shown) {
        auto& Modal = static_cast<FXModalDialog&>(Shown);
        for (int I = 0; I < Modal.ButtonCount(); ++I) {
            Texts.push_back(Modal.ButtonControl(I)->Text());
            Highlighted.push_back(Modal.ButtonControl(I)->ButtonKind() == FXButtonKind::Accent);
            Lefts.push_back(Modal.ButtonControl(I)->Left());
        }
        // Index 1 is No in the built order, although No is written first in the set; hence mrNo
        // below.
        Click(*Modal.ButtonControl(1));
    });
    EXPECT_EQ(Dialog.Execute(), UI::mrNo);
    EXPECT_EQ(Texts, (std::vector<std::wstring>{L"Yes", L"No", L"Cancel"}));
    EXPECT_EQ(Highlighted, (std::vector<bool>{true, false, false}));
    ASSERT_EQ(Lefts.size(), 3u);
    EXPECT_GT(Lefts[0], Lefts[1]);
    EXPECT_GT(Lefts[1], Lefts[2]);

    // A second run builds its buttons anew, with the labels and highlight asked for now.
    TButtonLabelsArray Labels = DefaultButtonLabels();
    // Labels is a copy of the defaults, indexed by the button's ordinal, so changing Yes leaves
    // the other captions and the shared defaults as they were.
    Labels[size_t(TMsgDlgBtn::mbYes)] = L"Replace";
    Dialog.SetButtonLabels(Labels);
    // Naming a highlight replaces the rule that picked Yes in the first run. It also moves the
    // default button, which the script shows by pressing Enter and getting mrCancel.
    Dialog.SetButtonsHighlighted({TMsgDlgBtn::mbCancel});
    // The scripts append, so what the first run gathered has to go before the second one.
    Texts.clear();
    Highlighted.clear();
    Lefts.clear();
    WhenShown([&](FXBaseDialog& Shown) {
        auto& Modal = static_cast<FXModalDialog&>(Shown);
        for (int I = 0; I < Modal.ButtonCount(); ++I) {
            Texts.push_back(Modal.ButtonControl(I)->Text());
            Highlighted.push_back(Modal.ButtonControl(I)->ButtonKind() == FXButtonKind::Accent);
        }
        Press(VK_RETURN);  // the highlighted button is the default
    });
    EXPECT_EQ(Dialog.Execute(), UI::mrCancel);
    EXPECT_EQ(Texts, (std::vector<std::wstring>{L"Replace", L"No", L"Cancel"}));
    EXPECT_EQ(Highlighted, (std::vector<bool>{false, false, true}));
}

// Three ways a close request can end: through the Cancel of the platform set, without an answer
// where the set has no Cancel, and through the index named as cancel button in a dialog with free
// buttons.
TEST_F(DialogWindow, TheCloseBoxActsAsCancelOrEndsWithoutAnAnswer) {
    {
        FXModalDialog Dialog(Parent);
        // Off in a new dialog, so it has to be switched on before the run.
        Dialog.SetTitlebarClose(true);
        Dialog.SetButtons({TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel});
        // Posted, so the request is handled by the message loop while WhenShown waits, not in the
        // middle of the script.
        WhenShown([&](FXBaseDialog& Shown) { PostMessageW(Shown.Form()->Handle(), WM_CLOSE, 0, 0); });
        EXPECT_EQ(Dialog.Execute(), UI::mrCancel);
        EXPECT_EQ(Dialog.ClickedButton(), 1);
    }
    {
        FXModalDialog Dialog(Parent);
        Dialog.SetTitlebarClose(true);
        Dialog.SetButtons({TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
        WhenShown([&](FXBaseDialog& Shown) { PostMessageW(Shown.Form()->Handle(), WM_CLOSE, 0, 0); });
        // Closing still has to set some result on the form, or WhenShown would report the dialog
        // as left open; the caller nevertheless gets mrNone and the index -1.
        EXPECT_EQ(Dialog.Execute(), UI::mrNone);
        EXPECT_EQ(Dialog.ClickedButton(), -1);
    }
    {
        FXIconDialog Dialog(Parent);
        Dialog.SetTitlebarClose(true);
        Dialog.AddButton(L"Keep", L"", true, 7);
        Dialog.AddButton(L"Discard", L"", false, 9);
        Dialog.SetButtonCancel(1);
        WhenShown([&](FXBaseDialog& Shown) { PostMessageW(Shown.Form()->Handle(), WM_CLOSE, 0, 0); });
        // An icon dialog returns the index of the button, here 1 for Discard, and not a modal
        // result. The tag 9 given to AddButton is read separately.
        EXPECT_EQ(Dialog.Execute(), 1);
        EXPECT_EQ(Dialog.ClickedButtonTag(), 9);
    }
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
}

TEST_F(DialogWindow, TheFocusGoesBackToTheControlThatHadIt) {
    // Moves the focus away from the fixture's starting control, so that a dialog which simply
    // focused the first button would fail the test.
    Other->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Other->Handle(); }));
    FXModalDialog Dialog(Parent);
    Dialog.SetText(L"Done.");
    WhenShown([&](FXBaseDialog&) { Press(VK_RETURN); });
    EXPECT_EQ(Dialog.Execute(), UI::mrOk);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Other->Handle(); }));
}

TEST_F(DialogWindow, PlacedOnTheParentsCentreOrTheScreensAndTheParentFollowsAMovedDialog) {
    // The work area of the monitor that holds the parent, without the taskbar; its centre can
    // differ from that of the whole monitor.
    const RECT Work = Platform::Forms::Screen().MonitorFromWindow(Parent->Handle())->WorkareaRect();
    struct PlacementCase {
        const char* Name;
        bool WithParent;
        FXDialogFlags Flags;
        POINT Expected;
    };
    // Measured once for all three cases. That holds because their flags leave out MoveParent, so
    // no dialog shifts the parent between them.
    const POINT ParentCentre = Centre(WindowRect(Parent->Handle()));
    const POINT ScreenCentre = Centre(Work);
    const PlacementCase Cases[] = {
        {"parent centre", true, FXDialogFlags{FXDialogFlag::ParentCenter}, ParentCentre},
        {"screen centre instead of the parent's", true, FXDialogFlags{FXDialogFlag::ScreenCenter}, ScreenCentre},
        {"no parent: the screen's centre", false, FXDialogFlags{FXDialogFlag::ParentCenter}, ScreenCentre},
    };
    for (const PlacementCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FXModalDialog Dialog(Case.WithParent ? Parent : nullptr);
        Dialog.SetFlags(Case.Flags);
        Dialog.SetText(L"Where am I?");
        POINT At{};
        WhenShown([&](FXBaseDialog& Shown) {
            // Has to be read inside the run, as the form and its window are gone once Execute
            // returns.
            At = Centre(WindowRect(Shown.Form()->Handle()));
            Press(VK_RETURN);
        });
        EXPECT_EQ(Dialog.Execute(), UI::mrOk);
        EXPECT_NEAR(At.x, Case.Expected.x, 1);
        EXPECT_NEAR(At.y, Case.Expected.y, 1);
    }

    // Dragging the dialog (here: the window moves as a drag moves it) takes the parent along, centre on centre.
    FXModalDialog Dialog(Parent);
    // The flags stay at their defaults here, which include ParentCenter and MoveParent.
    Dialog.SetText(L"Move me.");
    RECT ParentAfter{}, DialogAfter{};
    WhenShown([&](FXBaseDialog& Shown) {
        const HWND Window = Shown.Form()->Handle();
        const RECT Before = WindowRect(Window);
        // Position alone changes: the flags make Windows ignore the zero size and the null insert
        // position, and the window is not activated.
        SetWindowPos(Window, nullptr, Before.left + 60, Before.top + 40, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpFor(60);
        ParentAfter = WindowRect(Parent->Handle());
        DialogAfter = WindowRect(Window);
        Press(VK_RETURN);
    });
    // Although written below the script, this is read before it runs, since the script starts
    // inside Execute. A parent at 160, 120 is then expected at 220, 160.
    const RECT ParentBefore = WindowRect(Parent->Handle());
    EXPECT_EQ(Dialog.Execute(), UI::mrOk);
    EXPECT_EQ(ParentAfter.left, ParentBefore.left + 60);
    EXPECT_EQ(ParentAfter.top, ParentBefore.top + 40);
    EXPECT_NEAR(Centre(ParentAfter).x, Centre(DialogAfter).x, 1);
    EXPECT_NEAR(Centre(ParentAfter).y, Centre(DialogAfter).y, 1);

    // Without MoveParent the parent stays where it is.
    FXModalDialog Still(Parent);
    Still.SetFlags({FXDialogFlag::ParentCenter});
    Still.SetText(L"Move me alone.");
    const RECT ParentStill = WindowRect(Parent->Handle());
    WhenShown([&](FXBaseDialog& Shown) {
        const HWND Window = Shown.Form()->Handle();
        const RECT Before = WindowRect(Window);
        SetWindowPos(Window, nullptr, Before.left + 30, Before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpFor(60);
        ParentAfter = WindowRect(Parent->Handle());
        Press(VK_RETURN);
    });
    EXPECT_EQ(Still.Execute(), UI::mrOk);
    // The dialog was moved sideways only, so the left edge is the one that could have followed.
    EXPECT_EQ(ParentAfter.left, ParentStill.left);
}

// Finds GDI+'s PNG encoder by its MIME type. GDI+ must already be started. Clsid is written only
// on success; on false the caller's value is unchanged.
bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    // Size is in bytes and covers more than Count structures: the strings they point to lie in the
    // same block. The buffer must therefore live as long as the names are read, and the CLSID is
    // copied out before it goes.
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    if (Gdiplus::GetImageEncoders(Count, Size, Codecs) != Gdiplus::Ok)
        return false;
    for (UINT I = 0; I < Count; ++I)
        if (std::wstring(Codecs[I].MimeType) == L"image/png") {
            Clsid = Codecs[I].Clsid;
            return true;
        }
    return false;
}

// What the screen shows of the window (and a margin of what lies around it), as a person would see it.
void SaveWindowPng(HWND Window, const std::wstring& Name) {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    RECT R = WindowRect(Window);
    // Adds the margin of 20 pixels on each side; the intersection then cuts off what lies beyond
    // the primary screen. A window starting at x = 10 would begin at -10 and is cut to 0.
    InflateRect(&R, 20, 20);
    const RECT ScreenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&R, &R, &ScreenRect);
    TBitmap Picture(R.right - R.left, R.bottom - R.top);
    HDC Screen = GetDC(nullptr);
    // Copies from the screen and not from the window, so the smoked parent and whatever else is
    // visible around the dialog get into the picture.
    BitBlt(Picture.Canvas().Handle(), 0, 0, Picture.Width(), Picture.Height(), Screen, R.left, R.top, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    // Must come before the encoder search and the bitmap below, both of which need a running GDI+.
    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    // This constructor does not copy the pixels but works on Picture's memory. Picture is declared
    // earlier and so destroyed later, which keeps the memory valid until the file is saved.
    Gdiplus::Bitmap Image(Picture.Width(), Picture.Height(), Picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Picture.ScanLine(0)));
    EXPECT_EQ(Image.Save((Folder + L"\\" + Name).c_str(), &Png, nullptr), Gdiplus::Ok);
}

TEST_F(DialogWindow, SizedToItsContentAt96And192Dpi) {
    const std::wstring LongText =
        L"The uninstaller could not remove every file of the installation folder. Some of them are still in use by "
        L"another program, or the folder is protected. Close the programs that may use them and run the uninstaller "
        L"again.";
    // What one run looked like, in pixels. The script fills it while the controls exist; the
    // checks follow after Execute, when they are gone.
    struct Layout {
        SIZE Client{};
        RECT Title{}, Text{}, Icon{}, Panel{}, FirstButton{};
        int ButtonHeight = 0;
    };
    // Filled by the pass at 96 DPI and read by the one at 192, so 96 has to stay first in the
    // loop.
    Layout At96;
    for (int Dpi : {96, 192}) {
        SCOPED_TRACE(Dpi);
        FXIconDialog Dialog(Parent);
        Dialog.SetKind(FXDialogKind::Success);
        Dialog.SetTitle(L"Uninstall finished with warnings");
        Dialog.SetText(LongText);
        Dialog.AddButton(L"Close", L"", true, 0);
        Dialog.AddButton(L"Details", L"", false, 1);
        Dialog.SetButtonDefault(0);
        Dialog.SetPixelsPerInch(Dpi);
        Dialog.SetFlags({FXDialogFlag::ScreenCenter});  // twice as large, it still fits the screen there
        // Asked before the run; the exact formula that uses it is checked at 96 DPI, and the
        // larger layout is measured against the smaller one.
        const SIZE Content = Dialog.ContentSize();
        Layout L;
        WhenShown([&](FXBaseDialog& Shown) {
            auto& Icon = static_cast<FXIconDialog&>(Shown);
            FXDialogComponentForm& Form = *Shown.Form();
            L.Client = SIZE{Form.ClientWidth(), Form.ClientHeight()};
            L.Title = ScreenRectOf(*Icon.TitleBox());
            L.Text = ScreenRectOf(*Icon.TextBox());
            L.Icon = ScreenRectOf(*Icon.Icon());
            L.Panel = ScreenRectOf(*Icon.PanelOfButtons());
            L.FirstButton = ScreenRectOf(*Icon.ButtonControl(0));
            L.ButtonHeight = Icon.ButtonControl(0)->Height();
            EXPECT_EQ(Icon.Icon()->SelectedIcon(), Orvex::Types::FXStandardIconType::Checkmark);
            PumpFor(300);  // the smoke and the first paint
            SaveWindowPng(Form.Handle(), L"dialog-sizing-" + std::to_wstring(Dpi) + L".png");
            Press(VK_RETURN);
        });
        // The index of the Close button, which Enter presses as the default named by
        // SetButtonDefault.
        EXPECT_EQ(Dialog.Execute(), 0);

        // Everything lies inside the window, the text above the buttons, the icon to the left of title and text.
        EXPECT_LE(L.Text.bottom, L.Panel.top);
        // The added 1 lets the title's bottom edge touch the text's top edge, but not pass it.
        EXPECT_LT(L.Title.bottom, L.Text.top + 1);
        EXPECT_LE(L.Icon.right, L.Title.left);
        EXPECT_EQ(L.Icon.top, L.Title.top);
        EXPECT_LE(L.Text.right, L.Panel.right);
        EXPECT_GT(L.Text.bottom - L.Text.top, 2 * (L.Title.bottom - L.Title.top));  // several lines
        if (Dpi == 96) {
            // The padding of 20, the icon of 50 and the gap are counted on both sides of the
            // content width: the first two alone make 140. Below, the vertical padding of 5 counts
            // twice, giving 10, and the title bar is added once.
            EXPECT_EQ(L.Client.cx, 2 * (20 + 50 + DialogIconGap) + Content.cx);
            EXPECT_EQ(L.Client.cy, 2 * 5 + DialogTitlebarHeight + Content.cy);
            EXPECT_EQ(L.ButtonHeight, 35);
            At96 = L;
        } else {
            // Twice as large in every direction; the text still fits above the buttons.
            EXPECT_NEAR(L.Client.cx, 2 * At96.Client.cx, 2);
            // Lengths are rounded when scaled, so sums of several of them may miss the exact
            // double by a pixel or two. The button is a single length and must be exactly 2 * 35 =
            // 70.
            EXPECT_NEAR(L.Client.cy, 2 * At96.Client.cy, 2);
            EXPECT_EQ(L.ButtonHeight, 70);
            EXPECT_NEAR(L.Icon.right - L.Icon.left, 2 * (At96.Icon.right - At96.Icon.left), 1);
        }
    }
}

// Asks each control's window for its accessible object, as a screen reader does, and compares name
// and role. The text has to be reachable as static text, not merely painted.
TEST_F(DialogWindow, ScreenReadersReachTheCaptionTheTitleTheTextAndTheButtons) {
    FXModalDialog Dialog(Parent);
    Dialog.SetTitle(L"Remove settings?");
    Dialog.SetText(L"Your settings and data are removed with the program.");
    Dialog.SetButtons({TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    std::wstring Caption;
    struct Reached {
        std::wstring Name;
        LONG Role = 0;
    };
    std::vector<Reached> Objects;
    WhenShown([&](FXBaseDialog& Shown) {
        auto& Modal = static_cast<FXModalDialog&>(Shown);
        Caption = WindowText(Shown.Form()->Handle());
        // This order fixes the indices checked later: 0 title, 1 text, then the buttons from 2 on.
        std::vector<HWND> Windows{Modal.TitleBox()->Handle(), Modal.TextBox()->Handle()};
        for (int I = 0; I < Modal.ButtonCount(); ++I)
            Windows.push_back(Modal.ButtonControl(I)->Handle());
        for (HWND Window : Windows) {
            IAccessible* Object = nullptr;
            // A failure leaves the whole script, so Enter is not pressed and WhenShown ends the
            // dialog instead.
            ASSERT_EQ(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&Object)),
                      S_OK);
            VARIANT Self;
            // An integer variant with CHILDID_SELF asks about the object itself and not one of its
            // children.
            Self.vt = VT_I4;
            Self.lVal = CHILDID_SELF;
            BSTR Name = nullptr;
            VARIANT Role;
            VariantInit(&Role);
            Reached Item;
            // An object without a name may answer with another success code or a null string.
            // Item.Name then stays empty and the comparison after the run fails with a readable
            // message.
            if (Object->get_accName(Self, &Name) == S_OK && Name != nullptr)
                Item.Name = Name;
            if (Object->get_accRole(Self, &Role) == S_OK && Role.vt == VT_I4)
                Item.Role = Role.lVal;
            // The caller owns the returned string; it has been copied into Item by now, and
            // freeing a null one is allowed. The object's reference is given back next, once per
            // window.
            SysFreeString(Name);
            Object->Release();
            Objects.push_back(Item);
        }
        Press(VK_RETURN);
    });
    EXPECT_EQ(Dialog.Execute(), UI::mrYes);
    // No title bar text was set, so the window's caption is taken from the title.
    EXPECT_EQ(Caption, L"Remove settings?");
    ASSERT_EQ(Objects.size(), 4u);
    EXPECT_EQ(Objects[0].Name, L"Remove settings?");
    EXPECT_EQ(Objects[0].Role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(Objects[1].Name, L"Your settings and data are removed with the program.");
    EXPECT_EQ(Objects[1].Role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(Objects[2].Name, L"Yes");
    EXPECT_EQ(Objects[2].Role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(Objects[3].Name, L"No");
    EXPECT_EQ(Objects[3].Role, ROLE_SYSTEM_PUSHBUTTON);

    // A caption of its own wins over the title.
    FXModalDialog Named(Parent);
    Named.SetTitlebarText(L"Pebblenote");
    Named.SetTitle(L"Remove settings?");
    WhenShown([&](FXBaseDialog& Shown) {
        Caption = WindowText(Shown.Form()->Handle());
        Press(VK_RETURN);
    });
    EXPECT_EQ(Named.Execute(), UI::mrOk);
    EXPECT_EQ(Caption, L"Pebblenote");
}

TEST_F(DialogWindow, AnErrorWhileBuildingStillFreesTheFormAndLiftsTheSmoke) {
    // Throws from AfterShow and records whether FreeForm is reached with a form still there, which
    // shows that Execute cleans up before it passes the error on.
    class TFailingDialog : public FXModalDialog {
    public:
        using FXModalDialog::FXModalDialog;
        bool Freed = false;

    protected:
        void AfterShow() override { throw std::runtime_error("after the run"); }
        void FreeForm() override {
            // Read before the base method, which is what releases the form. A further call without
            // a form would turn the flag back to false.
            Freed = Form() != nullptr;
            FXModalDialog::FreeForm();
        }
    };
    TFailingDialog Dialog(Parent);
    WhenShown([&](FXBaseDialog&) { Press(VK_RETURN); });
    EXPECT_THROW(Dialog.Execute(), std::runtime_error);
    EXPECT_TRUE(Dialog.Freed);
    EXPECT_EQ(Dialog.Form(), nullptr);
    EXPECT_EQ(Dialog.ActualParent(), nullptr);
    EXPECT_FALSE(Parent->SmokeEffect());
}

// --- The theme manager's error report --------------------------------------------------------------------------

class ErrorReportWindow : public DialogWindow {
protected:
    void SetUp() override {
        DialogWindow::SetUp();
        // Records the exit code instead of ending the process, so the test goes on after a
        // confirmed halt. The lambda holds this fixture, which is why TearDown takes it out again
        // first.
        Orvex::ThemeManager::SetThemeManagerDialogs({.Halt = [this](int Code) { Halts.push_back(Code); }});
    }
    void TearDown() override {
        Orvex::ThemeManager::SetThemeManagerDialogs({});
        DialogWindow::TearDown();
    }
    // The codes passed to Halt, in order; empty means that no halt was confirmed.
    std::vector<int> Halts;
};

// Two calls of ShowException with four dialogs: each report leads to a question, which is answered
// No the first time and Yes the second. One hook serves them all and counts the rounds.
TEST_F(ErrorReportWindow, TheReportIsAnErrorIconDialogAndHaltAsksFirst) {
    struct Seen {
        std::wstring Kind;
        std::wstring Title;
        std::vector<std::wstring> Buttons;
        bool FirstHighlighted = false;
        bool HasParent = false;
    };
    std::vector<Seen> Dialogs;
    // The report: Halt; the question: No (Tab from the highlighted Yes); the report again: Halt; the question: Yes.
    int Round = 0;
    WhenShown([&](FXBaseDialog& Shown) {
        // The button methods come from the base that both kinds of dialog share; the dynamic casts
        // below tell a report from a question.
        auto& Buttons = static_cast<FXButtonedDialog&>(Shown);
        Seen Item;
        Item.HasParent = Shown.ActualParent() == Parent;
        if (auto* Icon = dynamic_cast<FXIconDialog*>(&Shown)) {
            Item.Kind = Icon->Kind() == FXDialogKind::Error ? L"error" : L"other";
            Item.Title = Icon->Title();
        } else if (auto* Modal = dynamic_cast<FXModalDialog*>(&Shown)) {
            Item.Kind = L"question";
            Item.Title = Modal->Title();
        }
        for (int I = 0; I < Buttons.ButtonCount(); ++I)
            Item.Buttons.push_back(Buttons.ButtonControl(I)->Text());
        Item.FirstHighlighted = Buttons.ButtonControl(0)->ButtonKind() == FXButtonKind::Accent;
        Dialogs.push_back(Item);
        switch (Round++) {
            case 0:
            case 2:
                // The third button, Halt, after Close and Copy. Rounds 0 and 2 are the reports, 1
                // and 3 the questions.
                Click(*Buttons.ButtonControl(2));
                break;
            case 1:
                Press(VK_TAB);
                Press(VK_RETURN);
                break;
            default:
                Press(VK_RETURN);
                break;
        }
    });
    ThemeManager().SetExceptionDisplayHalt(true);
    ThemeManager().ShowException(std::runtime_error("The disk is full."));
    // Checked between the two calls, so that a halt despite the No cannot be confused with the one
    // confirmed later.
    EXPECT_TRUE(Halts.empty());
    ThemeManager().ShowException(std::runtime_error("The disk is full."));
    // Exactly one code: the second round's Yes, and nothing left over from the first.
    EXPECT_EQ(Halts, std::vector<int>{Orvex::ThemeManager::HaltExitCode});

    ASSERT_EQ(Dialogs.size(), 4u);
    EXPECT_EQ(Dialogs[0].Kind, L"error");
    EXPECT_EQ(Dialogs[0].Title, Orvex::ThemeManager::ExceptionTitle);
    EXPECT_EQ(Dialogs[0].Buttons, (std::vector<std::wstring>{L"Close", L"Copy", L"Halt"}));
    EXPECT_TRUE(Dialogs[0].FirstHighlighted);
    EXPECT_TRUE(Dialogs[0].HasParent);
    EXPECT_EQ(Dialogs[1].Kind, L"question");
    EXPECT_EQ(Dialogs[1].Title, Orvex::ThemeManager::HaltConfirmTitle);
    EXPECT_EQ(Dialogs[1].Buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
    EXPECT_TRUE(Dialogs[1].FirstHighlighted);
    EXPECT_TRUE(Dialogs[1].HasParent);
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
}

TEST_F(ErrorReportWindow, EscapeClosesTheReportWithoutAQuestion) {
    int Reports = 0;
    WhenShown([&](FXBaseDialog&) {
        ++Reports;
        Press(VK_ESCAPE);
    });
    ThemeManager().ShowException(std::runtime_error("Something went wrong."));
    // The script counts whatever dialog opens, so a halt question after Escape would make this 2.
    EXPECT_EQ(Reports, 1);
    EXPECT_TRUE(Halts.empty());
}

}  // namespace
