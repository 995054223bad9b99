// The button on real windows: the body colour after the state blend has finished (and at its start), the chevron
// that sinks while pressed, underline and accent pill, the keyboard on a real message loop (Space and Enter,
// Default and Cancel, Tab, the drop-down keys), a drop-down button that opens its popup menu and gets the focus
// back, the state timer, click repeat, 192 DPI, and screenshots of a sample form with every kind of button in
// both themes at 96 and 192 DPI (<build>/screenshots/buttons-{light,dark}-{96,192}.png).
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.Button.h"
#include "Orvex.Colors.h"
#include "Orvex.Forms.h"
#include "Orvex.Linker.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.ThemeManager.h"
#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"

using namespace Orvex::Button;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXIconType;
using Platform::Classes::TObject;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TPoint;
using Platform::Threads::ProcessMessagesUntil;
using TestSupport::ColorAt;
using TestSupport::InkBounds;

namespace {

using TestSupport::PumpApplication;
using TestSupport::TLinkedForm;

constexpr TColor FormBack = MakeColor(200, 210, 220);

// A focusable framework control that is not a button (where Enter goes to the form's default button).
class TFocusProbe : public Orvex::Controls::FXWindowsControl {
public:
    using FXWindowsControl::FXWindowsControl;
    ~TFocusProbe() override { DestroyHandle(); }
};

std::unique_ptr<TBitmap> Picture(FXButton* Button) {
    auto Result = std::make_unique<TBitmap>(Button->Width(), Button->Height());
    Button->DrawTo(Result->Canvas(), Button->AbsoluteRect());
    return Result;
}

// The blend finishes on the main thread's message loop.
void FinishBlend(FXButton* Button) {
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Button->Animating(); }, 3000));
    PumpApplication();
}

// Posts a key to the focused window as the system delivers it: down (the message loop's TranslateMessage makes
// its character), then up.
void Key(HWND Window, WORD VirtualKey) {
    PostMessageW(Window, WM_KEYDOWN, VirtualKey, 1);
    PumpApplication();
    PostMessageW(Window, WM_KEYUP, VirtualKey, 0xC0000001);
    PumpApplication();
}

class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, FormBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 420, 300);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        delete Form;
        PumpApplication();
    }

    FXButton* Add(FXButtonKind Kind, int Left, int Top, const std::wstring& Text = L"Button") {
        auto* Button = new FXButton(Form);
        Button->SetButtonKind(Kind);
        Button->SetText(Text);
        Button->SetLeft(Left);
        Button->SetTop(Top);
        Button->SetParent(Form);
        Button->AllocateHandles();
        PumpApplication();
        return Button;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- What the button draws -------------------------------------------------------------------------------------

TEST_F(ButtonWindow, BodyStartsAtThePreviousStateColourAndEndsAtTheNewOneWhenTheBlendHasFinished) {
    for (FXButtonKind Kind : {FXButtonKind::Normal, FXButtonKind::Accent}) {
        FXButton* Button = Add(Kind, 10, 10, L"");
        const auto& Colors = Button->ButtonColors();
        SCOPED_TRACE(int(Kind));
        // A point of the body away from the border and the (empty) caption.
        const int X = 20, Y = Button->Height() / 2;
        EXPECT_EQ(ColorAt(*Picture(Button), X, Y), Colors.BackgroundNone());
        for (FXControlState State : {FXControlState::Hover, FXControlState::Press, FXControlState::None}) {
            const TColor Before = ColorAt(*Picture(Button), X, Y);
            Button->SetInteractionState(State);
            EXPECT_EQ(ColorAt(*Picture(Button), X, Y), Before) << "the blend starts at the old colour";
            FinishBlend(Button);
            EXPECT_EQ(ColorAt(*Picture(Button), X, Y), Colors.GetColor(false, State)) << int(State);
        }
        delete Button;
    }
}

TEST_F(ButtonWindow, WithoutAnimationTheColourSwitchesAtOnceAndTheChevronStays) {
    FXButton* Button = Add(FXButtonKind::Dropdown, 10, 10, L"");
    Button->SetAnimation(false);
    Button->SetInteractionState(FXControlState::Hover);
    Button->SetInteractionState(FXControlState::Press);
    EXPECT_FALSE(Button->Animating());
    EXPECT_EQ(ColorAt(*Picture(Button), 20, Button->Height() / 2), Button->ButtonColors().BackgroundPress());
    EXPECT_EQ(Button->ArrowOffset(), 0);
}

TEST_F(ButtonWindow, ChevronSinksByAnEighthOfTheTextHeightWhilePressedAndRisesBack) {
    FXButton* Button = Add(FXButtonKind::Dropdown, 10, 10, L"");
    Button->SetBounds(10, 10, 160, 50);
    PumpApplication();
    const auto Ink = [&] {
        auto Shown = Picture(Button);
        const TRect& R = Button->IndicatorRect;
        TBitmap Area(RectWidth(R), RectHeight(R));
        Area.Canvas().CopyRect(TRect{0, 0, Area.Width(), Area.Height()}, Shown->Canvas(), R);
        return InkBounds(Area, Button->ButtonColors().GetColor(false, Button->InteractionState()));
    };
    Button->SetInteractionState(FXControlState::Hover);
    FinishBlend(Button);
    const TRect Up = Ink();
    ASSERT_GT(RectHeight(Up), 0) << "a chevron is drawn in its area";
    Button->SetInteractionState(FXControlState::Press);
    FinishBlend(Button);
    TBitmap Probe(1, 1);
    Probe.Canvas().Font().Assign(&Button->Font());
    const int Travel = Orvex::Types::Round(Probe.Canvas().TextHeight(L"ABC...") / 8.0);
    ASSERT_GT(Travel, 0);
    EXPECT_EQ(Button->ArrowOffset(), Travel);
    EXPECT_EQ(Ink().top, Up.top + Travel);
    Button->SetInteractionState(FXControlState::Hover);
    FinishBlend(Button);
    EXPECT_EQ(Button->ArrowOffset(), 0);
    EXPECT_EQ(Ink().top, Up.top);
}

TEST_F(ButtonWindow, UnderlineAndAccentPillAreDrawnInTheAccentColour) {
    FXButton* Button = Add(FXButtonKind::Flat, 10, 10, L"");
    Button->SetBounds(10, 10, 140, 50);
    const TColor Accent = Button->DrawColors().Accent();
    auto Plain = Picture(Button);
    EXPECT_NE(ColorAt(*Plain, 70, 48), Accent);
    EXPECT_NE(ColorAt(*Plain, 1, 25), Accent);

    Button->SetDetail(Orvex::Types::FXDetailType::Underline);
    auto Underlined = Picture(Button);
    EXPECT_EQ(ColorAt(*Underlined, 70, 48), Accent) << "the line shows below the body";
    EXPECT_NE(ColorAt(*Underlined, 70, 25), Accent);

    Button->SetDetail(Orvex::Types::FXDetailType::None);
    Button->SetLeftAccentPill(true);
    auto Pill = Picture(Button);
    EXPECT_EQ(ColorAt(*Pill, 1, 25), Accent);  // 3 wide, 30 high, centred
    EXPECT_NE(ColorAt(*Pill, 1, 5), Accent);
    EXPECT_NE(ColorAt(*Pill, 5, 25), Accent);
}

// --- Keyboard --------------------------------------------------------------------------------------------------

TEST_F(ButtonWindow, SpaceAndEnterPressTheFocusedButtonOncePerPress) {
    FXButton* Button = Add(FXButtonKind::Normal, 10, 10);
    FXButton* Other = Add(FXButtonKind::Normal, 10, 60);
    Other->SetDefault(true);
    int Clicks = 0, OtherClicks = 0;
    Button->SetOnClick([&](TObject*) { ++Clicks; });
    Other->SetOnClick([&](TObject*) { ++OtherClicks; });
    Button->SetFocus();
    PumpApplication();
    const HWND Window = Button->Handle();

    PostMessageW(Window, WM_KEYDOWN, VK_SPACE, 1);
    PumpApplication();
    EXPECT_EQ(Button->InteractionState(), FXControlState::Press);
    EXPECT_EQ(Clicks, 1);
    PostMessageW(Window, WM_KEYDOWN, VK_SPACE, 0x40000001);  // the key repeats while held
    PumpApplication();
    PostMessageW(Window, WM_KEYUP, VK_SPACE, 0xC0000001);
    PumpApplication();
    EXPECT_EQ(Button->InteractionState(), FXControlState::None);
    EXPECT_EQ(Clicks, 1);

    Key(Window, VK_RETURN);
    EXPECT_EQ(Clicks, 2) << "Enter presses the focused button";
    EXPECT_EQ(OtherClicks, 0) << "not the form's default button";
}

TEST_F(ButtonWindow, DefaultAndCancelAnswerEnterAndEscapeAnywhereInTheForm) {
    FXButton* Ok = Add(FXButtonKind::Accent, 10, 10, L"OK");
    FXButton* Cancel = Add(FXButtonKind::Normal, 160, 10, L"Cancel");
    Ok->SetDefault(true);
    Ok->SetModalResult(Platform::UITypes::mrOk);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(Platform::UITypes::mrCancel);
    auto* Probe = new TFocusProbe(Form);
    Probe->SetBounds(10, 100, 50, 30);
    Probe->SetParent(Form);
    Probe->AllocateHandles();
    int OkClicks = 0, CancelClicks = 0;
    Ok->SetOnClick([&](TObject*) { ++OkClicks; });
    Cancel->SetOnClick([&](TObject*) { ++CancelClicks; });
    Probe->SetFocus();
    PumpApplication();

    Key(Probe->Handle(), VK_RETURN);
    EXPECT_EQ(OkClicks, 1);
    EXPECT_EQ(Form->ModalResult(), Platform::UITypes::mrOk);
    Key(Probe->Handle(), VK_ESCAPE);
    EXPECT_EQ(CancelClicks, 1);
    EXPECT_EQ(Form->ModalResult(), Platform::UITypes::mrCancel);
    // Escape on a focused button that is not the cancel button still cancels.
    Ok->SetFocus();
    PumpApplication();
    Key(Ok->Handle(), VK_ESCAPE);
    EXPECT_EQ(CancelClicks, 2);
    EXPECT_EQ(OkClicks, 1);

    // A disabled default button cannot be pressed.
    Ok->SetEnabled(false);
    Probe->SetFocus();
    PumpApplication();
    Key(Probe->Handle(), VK_RETURN);
    EXPECT_EQ(OkClicks, 1);
    Form->SetModalResult(Platform::UITypes::mrNone);
}

TEST_F(ButtonWindow, TabMovesTheFocusAlongTheButtonsInTabOrder) {
    FXButton* First = Add(FXButtonKind::Normal, 10, 10);
    FXButton* Second = Add(FXButtonKind::Accent, 10, 60);
    First->SetFocus();
    PumpApplication();
    PostMessageW(First->Handle(), WM_KEYDOWN, VK_TAB, 1);
    PumpApplication();
    EXPECT_TRUE(Second->Focused());
    EXPECT_TRUE(Second->TabStop());
}

TEST_F(ButtonWindow, DropDownButtonOpensOnSpaceEnterF4AndAltDownButNotOnPlainDown) {
    FXButton* Button = Add(FXButtonKind::Dropdown, 10, 10, L"Language");
    int DropDowns = 0;
    Button->SetOnDropDown([&](TObject*) { ++DropDowns; });
    Button->SetFocus();
    PumpApplication();
    const HWND Window = Button->Handle();
    Key(Window, VK_SPACE);
    Key(Window, VK_RETURN);
    Key(Window, VK_F4);
    EXPECT_EQ(DropDowns, 3);
    {
        // Alt held as the keyboard state says (a posted message does not change that state).
        BYTE Keys[256]{};
        GetKeyboardState(Keys);
        Keys[VK_MENU] = Keys[VK_LMENU] = 0x80;
        SetKeyboardState(Keys);
        PostMessageW(Window, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
        PostMessageW(Window, WM_SYSKEYUP, VK_DOWN, 0xE0000001);
        PumpApplication();
        Keys[VK_MENU] = Keys[VK_LMENU] = 0;
        SetKeyboardState(Keys);
    }
    EXPECT_EQ(DropDowns, 4);
    const int Before = DropDowns;
    Key(Window, VK_DOWN);
    EXPECT_EQ(DropDowns, Before) << "a plain Down moves the focus instead";
}

TEST_F(ButtonWindow, DropDownButtonOpensItsMenuUnderItselfAndGetsTheFocusBackOnEscape) {
    FXButton* Button = Add(FXButtonKind::Dropdown, 10, 10, L"Language");
    auto* Menu = new Orvex::PopupMenu::FXPopupMenu(Form);
    Menu->SetAnimationType(Orvex::Types::FXAnimateSelection::Instant);
    Menu->Items().AddNew()->SetText(L"English");
    Menu->Items().AddNew()->SetText(L"Deutsch");
    Button->SetDropDown(Menu);
    Button->SetFocus();
    PumpApplication();
    Key(Button->Handle(), VK_RETURN);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Menu->IsOpen(); }, 3000));
    EXPECT_EQ(Menu->MinimumWidth(), Button->Width());
    EXPECT_NE(Button->InteractionState(), FXControlState::Press) << "the key's release went to the menu";
    RECT MenuRect{};
    GetWindowRect(Menu->MenuWindowHandle(), &MenuRect);
    const TPoint Below = Button->ClientToScreen(TPoint{0, Button->Height() + 5});
    EXPECT_EQ(MenuRect.left, Below.x);
    EXPECT_EQ(MenuRect.top, Below.y);
    PostMessageW(Menu->MenuWindowHandle(), WM_KEYDOWN, VK_ESCAPE, 1);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Menu->IsOpen(); }, 3000));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Button->Focused(); }, 3000)) << "the focus comes back";
    delete Menu;
    EXPECT_EQ(Button->DropDown(), nullptr) << "a freed menu is forgotten";
}

// --- Timers ----------------------------------------------------------------------------------------------------

TEST_F(ButtonWindow, StateTurnsItselfOffAfterItsDuration) {
    FXButton* Button = Add(FXButtonKind::Normal, 10, 10, L"Copy");
    Button->SetStateText(L"Copied");
    Button->SetStateDuration(150);
    int Ended = 0;
    Button->SetOnStateTimeEnded([&](TObject*) { ++Ended; });
    Button->SetStateEnabled(true);
    EXPECT_EQ(Button->ShownText(), L"Copied");
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Button->StateEnabled(); }, 3000));
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(Button->ShownText(), L"Copy");
}

TEST_F(ButtonWindow, HeldButtonRepeatsItsClickUntilReleased) {
    FXButton* Button = Add(FXButtonKind::Normal, 10, 10);
    Button->SetRepeatWhenPressed(true);
    int Clicks = 0;
    Button->SetOnClick([&](TObject*) { ++Clicks; });
    const HWND Window = Button->Handle();
    SendMessageW(Window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Clicks >= 3; }, 3000)) << "500 ms, then every 50 ms";
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    const int AtRelease = Clicks;
    ProcessMessagesUntil([] { return false; }, 200);
    EXPECT_EQ(Clicks, AtRelease);
}

// --- DPI -------------------------------------------------------------------------------------------------------

TEST_F(ButtonWindow, At192DpiTheButtonDoublesAndItsTextStillFits) {
    FXButton* Button = Add(FXButtonKind::Dropdown, 10, 10, L"Uninstall");
    Button->SetDetail(Orvex::Types::FXDetailType::Outline);
    const int TextHeight96 = -Button->Font().Height();
    Button->ScaleForPPI(192);
    PumpApplication();
    EXPECT_EQ(Button->Width(), 280);
    EXPECT_EQ(Button->Height(), 70);
    EXPECT_EQ(-Button->Font().Height(), 2 * TextHeight96);
    EXPECT_EQ(Button->LineWidth(), 6);
    Button->UpdateTheme(false);
    EXPECT_EQ(Button->BorderWidth(), 2) << "a theme update keeps the scaled border";
    EXPECT_EQ(RectWidth(Button->IndicatorRect), 60);
    // The caption's text lies inside its rectangle.
    TBitmap Shown(Button->Width(), Button->Height());
    Button->DrawTo(Shown.Canvas(), Button->AbsoluteRect());
    TBitmap TextArea(RectWidth(Button->CaptionRect), RectHeight(Button->CaptionRect));
    TextArea.Canvas().CopyRect(TRect{0, 0, TextArea.Width(), TextArea.Height()}, Shown.Canvas(), Button->CaptionRect);
    const TRect TextInk = InkBounds(TextArea, Button->ButtonColors().BackgroundNone());
    EXPECT_GT(RectWidth(TextInk), 0);
    EXPECT_LT(RectWidth(TextInk), RectWidth(Button->CaptionRect));
}

// --- Screenshots -----------------------------------------------------------------------------------------------

namespace {

bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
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

void SavePng(TBitmap& Picture, const std::wstring& FileName) {
    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    Gdiplus::Bitmap Image(Picture.Width(), Picture.Height(), Picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Picture.ScanLine(0)));
    ASSERT_EQ(Image.Save(FileName.c_str(), &Png, nullptr), Gdiplus::Ok) << Platform::SysUtils::WideToUtf8(FileName);
}

// A framework form with one button of every kind and the decorations, in two columns.
class ButtonSampleForm : public Orvex::Forms::FXForm {
public:
    explicit ButtonSampleForm(TComponent* AOwner) : FXForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetBounds(20, 20, 470, 400);
        struct Sample {
            FXButtonKind Kind;
            const wchar_t* Text;
        };
        const Sample Kinds[] = {{FXButtonKind::Normal, L"Normal"},     {FXButtonKind::Accent, L"Accent"},
                                {FXButtonKind::Toggle, L"Toggle"},     {FXButtonKind::FlatToggle, L"Flat toggle"},
                                {FXButtonKind::Dropdown, L"Language"}, {FXButtonKind::Link, L"Link"},
                                {FXButtonKind::Flat, L"Flat"}};
        // Below the form's own title bar.
        const int Top = 44;
        int Row = 0;
        for (const Sample& S : Kinds) {
            FXButton* B = Make(S.Kind, S.Text, 20, Top + Row * 42);
            if (S.Kind == FXButtonKind::Toggle)
                B->SetChecked(true);
            ++Row;
        }
        // The second column: icons in each position, decorations, the state face, a disabled button.
        FXButton* IconLeft = Make(FXButtonKind::Normal, L"Save", 250, Top);
        Icon(IconLeft, FXDrawLayout::Left);
        FXButton* IconRight = Make(FXButtonKind::Accent, L"Next", 250, Top + 42);
        Icon(IconRight, FXDrawLayout::Right);
        FXButton* IconTop = Make(FXButtonKind::Normal, L"Top", 250, Top + 84);
        IconTop->SetHeight(70);
        Icon(IconTop, FXDrawLayout::Top);
        FXButton* Underline = Make(FXButtonKind::Normal, L"Underline", 250, Top + 168);
        Underline->SetDetail(Orvex::Types::FXDetailType::Underline);
        FXButton* Outline = Make(FXButtonKind::Normal, L"Outline", 250, Top + 210);
        Outline->SetDetail(Orvex::Types::FXDetailType::Outline);
        FXButton* Pill = Make(FXButtonKind::Flat, L"Accent pill", 250, Top + 252);
        Pill->SetLeftAccentPill(true);
        FXButton* Disabled = Make(FXButtonKind::Accent, L"Disabled", 20, Top + 7 * 42);
        Disabled->SetEnabled(false);
        FXButton* State = Make(FXButtonKind::Normal, L"Copy", 250, Top + 294);
        State->SetStateText(L"Copied");
        State->SetStateDuration(0);
        State->SetStateEnabled(true);
        SetHeight(Top + 8 * 42 + 10);
    }
    std::vector<FXButton*> Buttons;

private:
    FXButton* Make(FXButtonKind Kind, const wchar_t* Text, int Left, int Top) {
        auto* B = new FXButton(this);
        B->SetButtonKind(Kind);
        B->SetText(Text);
        B->SetBounds(Left, Top, 200, 35);
        B->SetParent(this);
        Buttons.push_back(B);
        return B;
    }
    static void Icon(FXButton* B, FXDrawLayout Layout) {
        B->Image()->SetSelectSegoe(L"\uE74E");
        B->Image()->SetTo(FXIconType::SegoeIcon, true);
        B->SetImageLayout(Layout);
    }
};

std::unique_ptr<TBitmap> Shoot(ButtonSampleForm& Form, bool Dark, const std::wstring& FileName) {
    ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
    Form.UpdateTheme(true);
    ProcessMessagesUntil([] { return false; }, 100);
    auto Result = std::make_unique<TBitmap>(Form.ClientWidth(), Form.ClientHeight());
    Form.PaintTo(Result->Canvas().Handle(), 0, 0);
    SavePng(*Result, FileName);
    return Result;
}

bool HasColour(const TBitmap& Bitmap, TColor Color) {
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            if (ColorAt(Bitmap, X, Y) == Color)
                return true;
    return false;
}

}  // namespace

TEST(ButtonScreenshots, EveryKindInBothThemesAt96And192Dpi) {
    Application().Initialize();
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    for (int Dpi : {96, 192}) {
        auto Form = std::make_unique<ButtonSampleForm>(nullptr);
        Form->AfterConstruction();
        Form->Show();
        ASSERT_TRUE(
            ProcessMessagesUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }, 3000));
        if (Dpi != 96) {
            // What a move to a 192 DPI monitor does: the controls scale, the caller sizes the window.
            const int ClientWidth = Form->ClientWidth(), ClientHeight = Form->ClientHeight();
            Form->ScaleForPPI(Dpi);
            Form->SetClientSize(ClientWidth * Dpi / 96, ClientHeight * Dpi / 96);
        }
        const std::wstring Suffix = L"-" + std::to_wstring(Dpi) + L".png";
        auto Light = Shoot(*Form, false, Folder + L"\\buttons-light" + Suffix);
        auto Dark = Shoot(*Form, true, Folder + L"\\buttons-dark" + Suffix);
        SCOPED_TRACE(Dpi);
        EXPECT_EQ(Form->Buttons[0]->Width(), 200 * Dpi / 96);
        EXPECT_EQ(Light->Width(), Form->ClientWidth());
        // The accent button shows the accent in both themes; the form backgrounds differ.
        EXPECT_TRUE(HasColour(*Light, ThemeManager().SystemColor.Accent()));
        EXPECT_TRUE(HasColour(*Dark, ThemeManager().SystemColor.Accent()));
        EXPECT_NE(ColorAt(*Light, 5, 5), ColorAt(*Dark, 5, 5));
        Form.reset();
        PumpApplication();
    }
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
}
