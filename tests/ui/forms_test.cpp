// The framework's forms on a real display: the custom title bar taken over from the form's panel, closing through
// it, the smoke overlay (also around modal dialogs, including one that raises), dialogs that move their parent,
// theme switches with their repaint, fade and report, the dark title-bar attribute, the form messages, full
// screen, size constraints, backdrop and rounded corners.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ErrorReports.h"
#include "MessagePump.h"
#include "Orvex.Colors.h"
#include "Orvex.Components.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.TitlebarPanel.h"
#include "Orvex.Utilities.h"
#include "Platform.Controls.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"

using namespace Orvex::Forms;
using Orvex::Colors::DefaultDarkBackground;
using Orvex::Colors::DefaultDarkForeground;
using Orvex::Colors::DefaultLightBackground;
using Orvex::Colors::DefaultLightFocusBackground;
using Orvex::Colors::DefaultLightForeground;
using Orvex::Colors::GetTitleBarColors;
using Orvex::ThemeManager::ThemeManager;
using Orvex::TitlebarPanel::FXTitleBarPanel;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXThemeType;
using Platform::Controls::TAlign;
using Platform::Controls::TPanel;
using Platform::Forms::Application;
using Platform::Forms::TTitleBarButton;
using Platform::Forms::TTitleBarPanel;
using Platform::Forms::TWindowState;
using Platform::Threads::ProcessMessagesUntil;
using Platform::Timers::TTimer;
using Platform::UITypes::mrCancel;
using Platform::UITypes::mrOk;

namespace {

using TestSupport::Patience;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

std::string Describe(const TRect& R) {
    return "(" + std::to_string(R.left) + ", " + std::to_string(R.top) + ", " + std::to_string(R.right) + ", " +
           std::to_string(R.bottom) + ")";
}
#define EXPECT_RECT_EQ(A, B) EXPECT_EQ(Describe(A), Describe(B))

// A form laid out like the wizard: a platform title-bar panel 22 pixels high and a panel filling the rest.
class PanelForm : public FXForm {
public:
    explicit PanelForm(TComponent* AOwner) : FXForm(AOwner) {
        SetBorderStyle(TFormBorderStyle::bsSingle);
        SetBounds(120, 90, 520, 360);
        Panel = new TTitleBarPanel(this);
        Panel->SetParent(this);
        Panel->SetBounds(0, 0, 520, 22);
        Content = new TPanel(this);
        Content->SetParent(this);
        Content->SetAlign(TAlign::alClient);
    }
    TTitleBarPanel* Panel;
    TPanel* Content;
};

// Counts the theme updates that reach an owned component.
class CountingComponent : public Orvex::Components::FXComponent {
public:
    using FXComponent::FXComponent;
    void UpdateColors() override {
        ++Updates;
        if (OnUpdate)
            OnUpdate();
    }
    int Updates = 0;
    std::function<void()> OnUpdate;
};

// Records the framework messages a child control receives.
class MessageProbe : public Platform::Controls::TCustomControl {
public:
    using TCustomControl::TCustomControl;
    struct Received {
        UINT Msg;
        LPARAM LParam;
    };
    std::vector<Received> Messages;
    size_t Count(UINT Msg) const {
        return size_t(std::count_if(Messages.begin(), Messages.end(), [&](const Received& R) { return R.Msg == Msg; }));
    }

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg >= FXMessageFirst && Message.Msg <= FXMessageLast)
            Messages.push_back({Message.Msg, Message.LParam});
        TCustomControl::WndProc(Message);
    }
};

// A form that blends itself: its own alpha setting is made after the framework's constructor has run.
class BlendedForm : public FXForm {
public:
    explicit BlendedForm(TComponent* AOwner) : FXForm(AOwner) {
        SetAlphaBlend(true);
        SetAlphaBlendValue(200);
    }
};

// A control that asks for the theme to be switched when a posted message reaches it.
class ThemeSwitcher : public Platform::Controls::TCustomControl {
public:
    using TCustomControl::TCustomControl;
    static constexpr UINT SwitchMessage = WM_APP + 7;
    std::function<void()> OnSwitch;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == SwitchMessage && OnSwitch) {
            OnSwitch();
            return;
        }
        TCustomControl::WndProc(Message);
    }
};

// A dialog whose modal run ends by an exception (its close check fails).
class FailingDialog : public FXDialogForm {
public:
    using FXDialogForm::FXDialogForm;
    bool CloseQuery() override { throw std::runtime_error("the dialog failed"); }
};

// The colour of a pixel of what the form shows (painted into a bitmap, so no compositor is involved).
TColor PixelOf(FXCustomForm& Form, int X, int Y) {
    Platform::Graphics::TBitmap Picture(Form.Width(), Form.Height());
    Form.PaintTo(Picture.Canvas().Handle(), 0, 0);
    return Picture.Canvas().Pixels(X, Y);
}

class FormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application().Initialize();
        TestSupport::FailOnErrorReports();
    }

    void SetUp() override { ForceLight(); }

    void TearDown() override {
        SetFormSystemCalls({});
        ForceLight();
    }

    static void ForceLight() {
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        ThemeManager().SetDarkTheme(false);
    }

    // As Application().CreateForm makes forms, without making it the main form.
    template <class T>
    static std::unique_ptr<T> MakeForm() {
        auto Form = std::make_unique<T>(nullptr);
        Form->AfterConstruction();
        return Form;
    }

    template <class T>
    static std::unique_ptr<T> ShowForm() {
        auto Form = MakeForm<T>();
        Form->Show();
        EXPECT_TRUE(PumpUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }));
        return Form;
    }
};

// --- Construction and title bar ----------------------------------------------------------------------------------

TEST_F(FormsTest, NewFormDrawsWithMicaAlphaAndTurningMicaOffRestoresTheAlphaBefore) {
    auto Form = MakeForm<FXForm>();
    EXPECT_TRUE(Form->MicaEffect());
    EXPECT_TRUE(Form->AlphaBlend());
    EXPECT_EQ(Form->AlphaBlendValue(), MicaAlphaValue);

    Form->SetMicaEffect(false);
    EXPECT_FALSE(Form->AlphaBlend());
    EXPECT_EQ(Form->AlphaBlendValue(), 255);

    Form->SetAlphaBlend(true);
    Form->SetAlphaBlendValue(200);
    Form->SetMicaEffect(true);
    EXPECT_EQ(Form->AlphaBlendValue(), MicaAlphaValue);
    Form->SetMicaEffect(false);
    EXPECT_TRUE(Form->AlphaBlend());
    EXPECT_EQ(Form->AlphaBlendValue(), 200);
}

TEST_F(FormsTest, ShownFormTakesOverItsTitleBarPanelAtThePanelsHeight) {
    auto Form = ShowForm<PanelForm>();
    ASSERT_EQ(Form->TitleBarPanel(), Form->Panel);
    EXPECT_TRUE(Form->TitlebarInitialized());

    const auto& TitleBar = Form->CustomTitleBar();
    EXPECT_TRUE(TitleBar.Enabled());
    EXPECT_EQ(TitleBar.Control(), Form->Panel);
    EXPECT_FALSE(TitleBar.SystemButtons());
    EXPECT_FALSE(TitleBar.SystemColors());
    EXPECT_FALSE(TitleBar.SystemHeight());
    EXPECT_EQ(TitleBar.Height(), 22);
    EXPECT_EQ(Form->GetTitlebarHeight(), 22);

    // Aligned children start below the title bar, unless they may use its area.
    PumpUntil([&] { return Form->Content->Top() == 22; });
    EXPECT_EQ(Form->Content->Top(), 22);
    Form->SetDisableTitlebarAlign(true);
    EXPECT_EQ(Form->Content->Top(), 0);
    Form->SetDisableTitlebarAlign(false);
    EXPECT_EQ(Form->Content->Top(), 22);

    // The title bar carries the theme's colours.
    const auto Expected = GetTitleBarColors(DefaultLightBackground, DefaultLightForeground);
    EXPECT_EQ(TitleBar.BackgroundColor(), Expected.BackgroundColor);
    EXPECT_EQ(TitleBar.ButtonHoverBackgroundColor(), Expected.ButtonHoverBackgroundColor);
    EXPECT_EQ(TitleBar.InactiveForegroundColor(), Expected.InactiveForegroundColor);
}

TEST_F(FormsTest, AFormThatBlendsItselfKeepsItsAlphaAndGetsNoMica) {
    auto Form = MakeForm<BlendedForm>();
    EXPECT_FALSE(Form->MicaEffect());
    EXPECT_TRUE(Form->AlphaBlend());
    EXPECT_EQ(Form->AlphaBlendValue(), 200);
    Form->Show();
    EXPECT_EQ(Form->AlphaBlendValue(), 200) << "showing leaves the form's own alpha";
}

TEST_F(FormsTest, ATitleBarHeightSetAfterTheFormWasMadeIsTheOneItShows) {
    // As a dialog sets its title bar up once the form exists: with the system height turned off or not.
    for (const bool SystemHeightOff : {true, false}) {
        SCOPED_TRACE(SystemHeightOff ? "system height off" : "system height left on");
        auto Form = MakeForm<FXForm>();
        Form->SetBorderStyle(TFormBorderStyle::bsSingle);
        if (SystemHeightOff)
            Form->CustomTitleBar().SetSystemHeight(false);
        Form->CustomTitleBar().SetHeight(35);
        Form->Show();
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Form->Handle()) != FALSE; }));
        EXPECT_FALSE(Form->CustomTitleBar().SystemHeight());
        EXPECT_EQ(Form->CustomTitleBar().Height(), 35);
        EXPECT_EQ(Form->GetTitlebarHeight(), 35);
        EXPECT_EQ(Form->TitleBarPanel()->Height(), 35);
    }
}

TEST_F(FormsTest, FormWithoutPanelGetsAFrameworkPanelAndManualTitleBarKeepsTheSystemSettings) {
    auto Form = MakeForm<FXForm>();
    auto* Panel = dynamic_cast<FXTitleBarPanel*>(Form->TitleBarPanel());
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel->Owner(), Form.get());
    EXPECT_EQ(Panel->Parent(), Form.get());
    EXPECT_EQ(Panel->Background(), DefaultLightBackground);

    auto Manual = MakeForm<FXForm>();
    Manual->SetManualCustomTitleBar(true);
    Manual->Show();
    EXPECT_TRUE(Manual->CustomTitleBar().Enabled());
    EXPECT_TRUE(Manual->CustomTitleBar().SystemButtons());
    EXPECT_TRUE(Manual->CustomTitleBar().SystemHeight());
}

TEST_F(FormsTest, DisabledCustomTitleBarGivesTheNormalCaptionAndComesBack) {
    auto Form = ShowForm<PanelForm>();
    Form->SetDisableCustomTitlebar(true);
    EXPECT_FALSE(Form->CustomTitleBar().Enabled());
    EXPECT_FALSE(Form->Panel->Visible());
    EXPECT_EQ(Form->GetTitlebarHeight(), 0);

    Form->SetDisableCustomTitlebar(false);
    EXPECT_TRUE(Form->CustomTitleBar().Enabled());
    EXPECT_TRUE(Form->Panel->Visible());
    EXPECT_EQ(Form->GetTitlebarHeight(), 22);
}

TEST_F(FormsTest, TitleBarCloseButtonClosesTheFormAndAnAllowedCloseEndsTheMicaBlend) {
    auto Form = ShowForm<PanelForm>();
    bool Refuse = true;
    Form->SetOnCloseQuery([&](TObject*, bool& CanClose) { CanClose = !Refuse; });

    const TRect Button = Form->Panel->ButtonRect(TTitleBarButton::tbClose);
    ASSERT_GT(Button.right - Button.left, 0);
    const LPARAM At = MAKELPARAM((Button.left + Button.right) / 2, (Button.top + Button.bottom) / 2);
    auto Click = [&] {
        SendMessageW(Form->Panel->Handle(), WM_MOUSEMOVE, 0, At);
        SendMessageW(Form->Panel->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageW(Form->Panel->Handle(), WM_LBUTTONUP, 0, At);
    };

    Click();
    PumpFor(100);
    EXPECT_TRUE(Form->Visible()) << "the close query refused";
    EXPECT_TRUE(Form->AlphaBlend());

    Refuse = false;
    Click();
    EXPECT_TRUE(PumpUntil([&] { return !Form->Visible(); }));
    EXPECT_TRUE(Form->MicaEffect());
    EXPECT_FALSE(Form->AlphaBlend());

    Form->Show();
    EXPECT_TRUE(Form->AlphaBlend()) << "showing again brings the mica alpha back";
}

// --- Smoke -------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, SmokeCoversTheWholeFormFixesItsSizeAndGoesAgain) {
    auto Form = ShowForm<PanelForm>();
    TForm* Overlay = Form->SmokeOverlay();
    ASSERT_NE(Overlay, nullptr);
    EXPECT_FALSE(Overlay->Visible());

    Form->SetSmokeEffect(true);
    EXPECT_TRUE(Overlay->Visible());
    EXPECT_EQ(Overlay->Parent(), Form.get());
    EXPECT_EQ(Overlay->AlphaBlendValue(), SmokeAlpha);
    EXPECT_RECT_EQ(Overlay->BoundsRect(), (TRect{0, 0, Form->ClientWidth(), Form->ClientHeight()}));
    EXPECT_EQ(Form->Controls(Form->ControlCount() - 1), Overlay) << "above every other child";

    MINMAXINFO Info{};
    Info.ptMaxTrackSize = POINT{5000, 5000};
    SendMessageW(Form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Info.ptMinTrackSize.x, Form->Width());
    EXPECT_EQ(Info.ptMaxTrackSize.x, Form->Width());
    EXPECT_EQ(Info.ptMaxTrackSize.y, Form->Height());

    Overlay->Close();
    EXPECT_TRUE(Overlay->Visible()) << "the overlay refuses to close while the smoke is on";

    Form->SetSmokeEffect(false);
    EXPECT_FALSE(Overlay->Visible());
    Info = MINMAXINFO{};
    Info.ptMaxTrackSize = POINT{5000, 5000};
    SendMessageW(Form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(Info.ptMaxTrackSize.x, 5000);
}

TEST_F(FormsTest, ModalDialogDimsItsFrameworkParentOnlyWhileItRuns) {
    auto Parent = ShowForm<PanelForm>();
    auto* Dialog = new FXDialogForm(Parent.get());  // owned by the parent
    Dialog->SetBounds(0, 0, 300, 200);
    ASSERT_EQ(Dialog->ParentForm(), Parent.get());

    bool Dimmed = false;
    bool OverlayShown = false;
    TRect DialogBounds{};
    TTimer Check(nullptr);
    Check.SetInterval(50);
    Check.SetOnTimer([&](TObject*) {
        Check.SetEnabled(false);
        Dimmed = Parent->SmokeEffect();
        OverlayShown = Parent->SmokeOverlay()->Visible();
        DialogBounds = Dialog->BoundsRect();
        Dialog->SetModalResult(mrOk);
    });
    TTimer Safety(nullptr);
    Safety.SetInterval(10000);
    Safety.SetOnTimer([&](TObject*) { Dialog->SetModalResult(mrCancel); });

    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    EXPECT_TRUE(Dimmed);
    EXPECT_TRUE(OverlayShown);
    EXPECT_FALSE(Parent->SmokeEffect());
    EXPECT_FALSE(Parent->SmokeOverlay()->Visible());

    // Centred on the parent (division truncating).
    const TRect P = Parent->BoundsRect();
    EXPECT_EQ(DialogBounds.left, P.left + (P.right - P.left - 300) / 2);
    EXPECT_EQ(DialogBounds.top, P.top + (P.bottom - P.top - 200) / 2);
}

TEST_F(FormsTest, TheFocusGoesBackToItsControlAfterASmokeDimmedDialog) {
    auto Parent = ShowForm<PanelForm>();
    std::vector<WORD> Keys;
    Parent->Content->SetOnKeyDown([&](TObject*, WORD& Key, Platform::Controls::TShiftState) { Keys.push_back(Key); });
    Parent->SetActiveControl(Parent->Content);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Parent->Content->Handle(); }));

    auto* Dialog = new FXDialogForm(Parent.get());
    Dialog->SetBounds(0, 0, 300, 200);
    bool ActivatedUnderSmoke = false;
    TTimer End(nullptr);
    End.SetInterval(50);
    End.SetOnTimer([&](TObject*) {
        End.SetEnabled(false);
        Dialog->SetModalResult(mrOk);
    });
    // The parent is activated again while the smoke is still on: the overlay takes the focus meanwhile.
    Parent->SetOnActivate([&](TObject*) { ActivatedUnderSmoke = ActivatedUnderSmoke || Parent->SmokeEffect(); });
    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    ASSERT_FALSE(Parent->SmokeEffect());

    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Parent->Content->Handle(); }))
        << "focus on " << GetFocus() << " (the form is " << Parent->Handle() << ")";
    EXPECT_EQ(Parent->ActiveControl(), Parent->Content);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 1);
    PumpUntil([&] { return Keys.size() >= 2; });
    EXPECT_EQ(Keys, (std::vector<WORD>{VK_RETURN, VK_SPACE}));
    EXPECT_TRUE(ActivatedUnderSmoke) << "the parent was not activated under the smoke: the case was not reached";
}

TEST_F(FormsTest, ModalDialogThatRaisesStillLiftsTheSmoke) {
    auto Parent = ShowForm<PanelForm>();
    auto* Dialog = new FailingDialog(Parent.get());
    Dialog->SetBounds(0, 0, 300, 200);
    TTimer End(nullptr);
    End.SetInterval(50);
    End.SetOnTimer([&](TObject*) {
        End.SetEnabled(false);
        Dialog->SetModalResult(mrOk);
    });

    EXPECT_THROW(Dialog->ShowModal(), std::runtime_error);
    EXPECT_FALSE(Parent->SmokeEffect());
    EXPECT_FALSE(Parent->SmokeOverlay()->Visible());
}

TEST_F(FormsTest, DraggedDialogMovesItsParentAlongUnlessTheParentIsMaximised) {
    auto Parent = ShowForm<PanelForm>();
    auto* Dialog = new FXDialogForm(Parent.get());
    Dialog->SetBounds(0, 0, 300, 200);
    Dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return Dialog->HandleAllocated() && IsWindowVisible(Dialog->Handle()); }));
    const TRect Start = Parent->BoundsRect();
    const TRect DialogStart = Dialog->BoundsRect();
    ASSERT_EQ(DialogStart.left, Start.left + (Start.right - Start.left - 300) / 2);

    Dialog->SetBounds(DialogStart.left + 40, DialogStart.top + 30, 300, 200);
    PumpFor(50);
    EXPECT_EQ(Parent->Left(), Start.left + 40);
    EXPECT_EQ(Parent->Top(), Start.top + 30);
    EXPECT_EQ(Parent->Width(), Start.right - Start.left);

    Parent->SetWindowState(TWindowState::wsMaximized);
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(Parent->Handle()) != FALSE; }));
    RECT Maximised{};
    GetWindowRect(Parent->Handle(), &Maximised);
    Dialog->SetBounds(5, 5, 300, 200);
    PumpFor(50);
    RECT Now{};
    GetWindowRect(Dialog->Handle(), &Now);
    EXPECT_EQ(Now.left, Maximised.left + (Maximised.right - Maximised.left - 300) / 2) << "snapped back";
    EXPECT_EQ(Now.top, Maximised.top + (Maximised.bottom - Maximised.top - 200) / 2);
    RECT ParentNow{};
    GetWindowRect(Parent->Handle(), &ParentNow);
    EXPECT_EQ(ParentNow.left, Maximised.left) << "a maximised parent stays";
    Dialog->Hide();
}

// --- Theme -------------------------------------------------------------------------------------------------------

TEST_F(FormsTest, ThemeSwitchRepaintsInTheNewColoursAndReportsAppTheme) {
    auto Form = ShowForm<PanelForm>();
    Form->Content->SetVisible(false);  // the form's own colour shows below the title bar
    auto* Themed = new CountingComponent(Form.get());
    std::vector<FXThemeType> Reports;
    Form->SetOnThemeChange([&](TObject* Sender, FXThemeType Change) {
        EXPECT_EQ(Sender, Form.get());
        Reports.push_back(Change);
    });
    const int Center = Form->ClientWidth() / 2;

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back(), FXThemeType::AppTheme);
    EXPECT_EQ(Form->Color(), DefaultDarkBackground);
    EXPECT_EQ(Form->Font().Color(), DefaultDarkForeground);
    EXPECT_EQ(Form->CustomTitleBar().BackgroundColor(), DefaultDarkBackground);
    EXPECT_GE(Themed->Updates, 1);
    PumpFor(50);
    EXPECT_EQ(PixelOf(*Form, Center, Form->ClientHeight() / 2), DefaultDarkBackground);

    Reports.clear();
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back(), FXThemeType::AppTheme);
    PumpFor(50);
    EXPECT_EQ(PixelOf(*Form, Center, Form->ClientHeight() / 2), DefaultLightBackground);

    // An update that leaves the background as it is reports a plain redraw.
    Reports.clear();
    Form->UpdateTheme(true);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0], FXThemeType::Redraw);
}

TEST_F(FormsTest, ThemeFadeBlendsThroughIntermediateColoursAndEndsOnTheNewOne) {
    auto Form = ShowForm<PanelForm>();
    Form->SetAllowThemeChangeAnimation(true);
    auto* Themed = new CountingComponent(Form.get());
    std::vector<TColor> Seen;
    Themed->OnUpdate = [&] { Seen.push_back(Form->Color()); };

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);

    EXPECT_EQ(Form->Color(), DefaultDarkBackground);
    const bool Intermediate = std::any_of(
        Seen.begin(), Seen.end(), [](TColor C) { return C != DefaultLightBackground && C != DefaultDarkBackground; });
    EXPECT_TRUE(Intermediate) << "the children saw the form in a blended colour";
}

TEST_F(FormsTest, AThemeChangeDuringAThemeFadeHasTheLastWord) {
    auto Form = ShowForm<PanelForm>();
    Form->SetAllowThemeChangeAnimation(true);
    auto* Switcher = new ThemeSwitcher(Form.get());
    Switcher->SetBounds(0, 0, 1, 1);
    Switcher->SetParent(Form.get());
    bool Fading = false;
    bool SwitchedDuringFade = false;
    Switcher->OnSwitch = [&] {
        SwitchedDuringFade = Fading;
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    };
    // The dark theme's fade lets the queue run after its first step: the switch back to light arrives there.
    PostMessageW(Switcher->Handle(), ThemeSwitcher::SwitchMessage, 0, 0);
    Fading = true;
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    Fading = false;
    ASSERT_TRUE(SwitchedDuringFade);

    EXPECT_FALSE(ThemeManager().DarkTheme());
    EXPECT_EQ(Form->Color(), DefaultLightBackground);
    EXPECT_EQ(Form->DrawColors().BackGround(), DefaultLightBackground);
    EXPECT_EQ(Form->Font().Color(), DefaultLightForeground);
    const auto Light = GetTitleBarColors(DefaultLightBackground, DefaultLightForeground);
    EXPECT_EQ(Form->CustomTitleBar().BackgroundColor(), Light.BackgroundColor);
    PumpFor(100);
    EXPECT_EQ(Form->Color(), DefaultLightBackground) << "nothing of the older fade comes after";
}

TEST_F(FormsTest, BackgroundKindAndCustomColoursChooseTheWindowColour) {
    auto Form = MakeForm<FXForm>();
    EXPECT_EQ(Form->Color(), DefaultLightBackground);
    Form->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
    EXPECT_EQ(Form->Color(), DefaultLightFocusBackground);
    Form->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Background);

    Form->CustomColors()->SetLightBackGround(0x102030);
    EXPECT_EQ(Form->Color(), DefaultLightBackground) << "custom colours count only while enabled";
    Form->CustomColors()->SetEnabled(true);
    EXPECT_EQ(Form->Color(), TColor(0x102030));
    EXPECT_EQ(Form->Background(), TColor(0x102030));
}

TEST_F(FormsTest, DarkTitleBarAttributeFollowsTheThemeAndARefusalChangesNothingElse) {
    struct Call {
        DWORD Attribute;
        BOOL Value;
    };
    std::vector<Call> Calls;
    HRESULT Answer = S_OK;
    SetFormSystemCalls({.SetWindowAttribute = [&](HWND, DWORD Attribute, const void* Value, DWORD Size) {
        EXPECT_EQ(Size, sizeof(BOOL));
        Calls.push_back({Attribute, *static_cast<const BOOL*>(Value)});
        return Answer;
    }});
    const DWORD Expected = Orvex::Utilities::IsWindowsBuildOrNewer(18985) ? 20 : 19;

    auto Form = ShowForm<FXForm>();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back().Attribute, Expected);
    EXPECT_EQ(Calls.back().Value, 0);

    ThemeManager().SetDarkTheme(true);
    Form->UpdateTheme(false);
    EXPECT_EQ(Calls.back().Attribute, Expected);
    EXPECT_EQ(Calls.back().Value, -1);

    Answer = E_FAIL;
    ThemeManager().SetDarkTheme(false);
    Form->UpdateTheme(false);
    EXPECT_EQ(Calls.back().Value, 0);
    EXPECT_EQ(Form->Color(), DefaultLightBackground);
}

TEST_F(FormsTest, ColorizationBroadcastUpdatesTheForm) {
    auto Form = ShowForm<FXForm>();
    int Reports = 0;
    Form->SetOnThemeChange([&](TObject*, FXThemeType) { ++Reports; });
    SendMessageW(Form->Handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    EXPECT_GE(Reports, 1);
}

// --- Messages, moving and sizing ---------------------------------------------------------------------------------

TEST_F(FormsTest, MovingAndSizingTellTheChildControlsAndFrameworkMessagesAreRelayed) {
    auto Form = ShowForm<FXForm>();
    auto* Probe = new MessageProbe(Form.get());
    Probe->SetParent(Form.get());
    Probe->SetBounds(10, 40, 50, 50);
    int Moves = 0;
    Form->SetOnMove([&](TObject*) { ++Moves; });
    const LPARAM FormParam = reinterpret_cast<LPARAM>(static_cast<TCustomForm*>(Form.get()));

    Form->SetBounds(Form->Left() + 25, Form->Top() + 15, Form->Width(), Form->Height());
    PumpFor(20);
    EXPECT_GE(Moves, 1);
    ASSERT_GE(Probe->Count(FXMessageFormMoved), 1u);
    EXPECT_EQ(Probe->Messages.back().LParam, FormParam);

    Probe->Messages.clear();
    Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 30, Form->Height() + 20);
    PumpFor(20);
    EXPECT_GE(Probe->Count(FXMessageFormResized), 1u);

    Probe->Messages.clear();
    SendMessageW(Form->Handle(), 1600, 0, 7);
    ASSERT_EQ(Probe->Count(1600), 1u);
    SendMessageW(Form->Handle(), FXMessageLast + 1, 0, 0);
    EXPECT_EQ(Probe->Count(FXMessageLast + 1), 0u);
}

TEST_F(FormsTest, FullScreenCoversTheMonitorAndRestoresExactBoundsAndBorder) {
    auto Form = ShowForm<PanelForm>();
    const TRect Before = Form->BoundsRect();
    Form->SetFullScreen(true);
    EXPECT_EQ(Form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_FALSE(Form->CustomTitleBar().Enabled());
    EXPECT_RECT_EQ(Form->BoundsRect(), Form->Monitor()->BoundsRect());

    Form->SetFullScreen(false);
    EXPECT_EQ(Form->BorderStyle(), TFormBorderStyle::bsSingle);
    EXPECT_TRUE(Form->CustomTitleBar().Enabled());
    EXPECT_RECT_EQ(Form->BoundsRect(), Before);
}

TEST_F(FormsTest, DefaultConstraintsApplyOnlyToAFormWithoutAny) {
    struct Case {
        int MinWidth, MinHeight, MaxWidth, MaxHeight;
        bool Default;
        int ExpectedMinWidth, ExpectedMinHeight;
    };
    const Case Cases[] = {
        {0, 0, 0, 0, true, DefaultMinWidth, DefaultMinHeight},
        {0, 0, 900, 0, true, 0, 0},
        {200, 0, 0, 0, true, 200, 0},
        {0, 0, 0, 0, false, 0, 0},
    };
    for (const Case& C : Cases) {
        auto Form = std::make_unique<FXForm>(nullptr);
        Form->Constraints()->SetMinWidth(C.MinWidth);
        Form->Constraints()->SetMinHeight(C.MinHeight);
        Form->Constraints()->SetMaxWidth(C.MaxWidth);
        Form->Constraints()->SetMaxHeight(C.MaxHeight);
        Form->SetDefaultConstraints(C.Default);
        Form->AfterConstruction();
        EXPECT_EQ(Form->Constraints()->MinWidth(), C.ExpectedMinWidth) << C.MinWidth << "," << C.MaxWidth;
        EXPECT_EQ(Form->Constraints()->MinHeight(), C.ExpectedMinHeight);
        EXPECT_EQ(Form->Constraints()->MaxWidth(), C.MaxWidth);
    }
}

TEST_F(FormsTest, BackdropSwitchesOnlyTheGlassFrameWhereTheSystemHasNoBackdrop) {
    auto Form = ShowForm<FXForm>();
    const TColor ColorBefore = Form->Color();
    Form->SetBackdrop(Orvex::Types::FXFormBackdropType::Mica);
    EXPECT_TRUE(Form->GlassFrame().Enabled());
    EXPECT_TRUE(Form->GlassFrame().SheetOfGlass());
    EXPECT_EQ(Form->Color(), ColorBefore);
    EXPECT_EQ(Form->AlphaBlendValue(), MicaAlphaValue);

    Form->SetBackdrop(Orvex::Types::FXFormBackdropType::None);
    EXPECT_FALSE(Form->GlassFrame().Enabled());
    EXPECT_FALSE(Form->GlassFrame().SheetOfGlass());
}

TEST_F(FormsTest, CustomCornersGiveARoundedRegionThatFollowsTheSize) {
    auto Form = ShowForm<FXForm>();
    Form->CornerPreferenceCustomized()->SetRoundWidth(16);
    Form->CornerPreferenceCustomized()->SetRoundHeight(16);
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Region), ERROR) << "no region before the preference asks for one";

    Form->SetCornerPreference(CustomCornerPreference);
    ASSERT_NE(GetWindowRgn(Form->Handle(), Region), ERROR);
    // CreateRoundRectRgn leaves the last column and row out.
    RECT Box{};
    GetRgnBox(Region, &Box);
    EXPECT_NEAR(Box.right, Form->Width(), 1);

    Form->SetBounds(Form->Left(), Form->Top(), Form->Width() + 60, Form->Height());
    ASSERT_NE(GetWindowRgn(Form->Handle(), Region), ERROR);
    GetRgnBox(Region, &Box);
    EXPECT_NEAR(Box.right, Form->Width(), 1);

    Form->SetCornerPreference(0);
    EXPECT_EQ(GetWindowRgn(Form->Handle(), Region), ERROR);
    DeleteObject(Region);
}

// --- Title-bar panel ---------------------------------------------------------------------------------------------

TEST_F(FormsTest, TitleBarPanelTakesThemeOrCustomColoursAndGreysWhenDisabled) {
    auto Form = MakeForm<FXForm>();
    auto* Panel = dynamic_cast<FXTitleBarPanel*>(Form->TitleBarPanel());
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel->DrawColors().ForeGround(), DefaultLightForeground);

    ThemeManager().SetDarkTheme(true);
    Panel->UpdateTheme(false);
    EXPECT_EQ(Panel->Background(), DefaultDarkBackground);

    Panel->CustomColors()->SetDarkBackGround(0x332211);
    Panel->CustomColors()->SetEnabled(true);
    Panel->UpdateTheme(false);
    EXPECT_EQ(Panel->Background(), TColor(0x332211));

    Panel->SetEnabled(false);
    Panel->UpdateTheme(false);
    EXPECT_EQ(Panel->DrawColors().ForeGround(), Orvex::TitlebarPanel::DisabledForeground);
    EXPECT_RECT_EQ(Panel->DrawRect, (TRect{0, 0, Panel->Width(), Panel->Height()}));
}

TEST_F(FormsTest, TitleBarPanelRelaysFrameworkMessagesToItsControls) {
    auto Form = ShowForm<FXForm>();
    auto* Panel = Form->TitleBarPanel();
    auto* Probe = new MessageProbe(Form.get());
    Probe->SetParent(Panel);
    Probe->SetBounds(0, 0, 10, 10);
    SendMessageW(Panel->Handle(), FXMessageFormMoved, 0, 3);
    ASSERT_EQ(Probe->Count(FXMessageFormMoved), 1u);
    EXPECT_EQ(Probe->Messages[0].LParam, 3);
}

}  // namespace

TEST_F(FormsTest, AFormReleasedDuringItsThemeFadeGoesOnlyAfterTheFade) {
    // The fade lets pending messages run after each step; a close that frees the form arrives among them.
    auto* Form = MakeForm<PanelForm>().release();
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Form->Handle()) != FALSE; }));
    Form->SetAllowThemeChangeAnimation(true);
    Form->SetOnClose(
        [](TObject*, Platform::Forms::TCloseAction& Action) { Action = Platform::Forms::TCloseAction::caFree; });
    bool InThemeChange = false;
    bool Destroyed = false;
    bool DestroyedDuringThemeChange = false;
    Form->SetOnDestroy([&](TObject*) {
        Destroyed = true;
        DestroyedDuringThemeChange = InThemeChange;
    });

    PostMessageW(Form->Handle(), WM_CLOSE, 0, 0);
    InThemeChange = true;
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    InThemeChange = false;

    EXPECT_FALSE(DestroyedDuringThemeChange);
    EXPECT_TRUE(PumpUntil([&] { return Destroyed; })) << "the release still happens after the fade";
}
