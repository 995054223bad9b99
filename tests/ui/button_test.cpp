// The button without windows: the state colours of every look in both themes, the grey of a disabled button, the
// layout of caption, icon and chevron, toggles, the temporary state face, the form's modal result, the checked tag
// of a row of toggles and what the button tells screen readers.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvex.Button.h"
#include "Orvex.Colors.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Types.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Streams.h"

using namespace Orvex::Button;
using Orvex::Colors::ColorToGrayscale;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXIconType;
using Orvex::Types::FXTextFlag;
using Platform::Forms::TForm;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;

namespace {

// Colours chosen away from 0 and 255, so that no shade is clamped.
constexpr TColor LightBack = 0x909090;
constexpr TColor LightInterior = 0x808080;
constexpr TColor LightFore = 0x202020;
constexpr TColor DarkBack = 0x303030;
constexpr TColor DarkInterior = 0x404040;
constexpr TColor DarkFore = 0xE0E0E0;
constexpr TColor Accent = MakeColor(40, 120, 200);

void UseTheme(bool Dark) {
    ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
}

class ButtonLogic : public ::testing::Test {
protected:
    void SetUp() override { UseTheme(false); }
    void TearDown() override { UseTheme(false); }

    // A button with its own base colours, laid out and coloured for the current theme.
    std::unique_ptr<FXButton> Make(FXButtonKind Kind) {
        auto Button = std::make_unique<FXButton>(nullptr);
        auto* Colors = Button->CustomColors();
        Colors->SetLightBackGround(LightBack);
        Colors->SetLightBackGroundInterior(LightInterior);
        Colors->SetLightForeGround(LightFore);
        Colors->SetDarkBackGround(DarkBack);
        Colors->SetDarkBackGroundInterior(DarkInterior);
        Colors->SetDarkForeGround(DarkFore);
        Colors->SetAccent(Accent);
        Colors->SetEnabled(true);
        Button->SetButtonKind(Kind);
        Button->UpdateTheme(false);
        return Button;
    }
};

TColor Shift(TColor C, int N) {
    return Orvex::Colors::ChangeColorLight(C, N);
}

}  // namespace

// --- Colours ---------------------------------------------------------------------------------------------------

TEST_F(ButtonLogic, EveryLookTakesItsStateShadesFromTheBaseColoursInBothThemes) {
    struct Case {
        FXButtonKind Kind;
        bool Checked;
        bool Dark;
        TColor None, Hover, Press, Fore;
        double Border;
    };
    const std::vector<Case> Cases = {
        // Light: a Normal body is 5 levels lighter than the interior, hovered 5 darker, pressed 10 lighter.
        {FXButtonKind::Normal, false, false, 0x858585, 0x7B7B7B, 0x8A8A8A, LightFore, 1},
        // Dark: the signs turn round.
        {FXButtonKind::Normal, false, true, 0x3B3B3B, 0x454545, 0x363636, DarkFore, 1},
        {FXButtonKind::Accent, false, false, Accent, Shift(Accent, 10), Shift(Accent, 15), LightBack, 1},
        {FXButtonKind::Accent, false, true, Accent, Shift(Accent, -10), Shift(Accent, -15), DarkBack, 1},
        {FXButtonKind::Link, false, false, LightBack, Shift(LightBack, -10), Shift(LightBack, 5), Accent, 0},
        {FXButtonKind::Flat, false, true, DarkBack, Shift(DarkBack, 10), Shift(DarkInterior, -10), DarkFore, 0},
        // Toggles and the drop-down button look accented while checked; the flat toggle is flat otherwise.
        {FXButtonKind::Toggle, false, false, 0x858585, 0x7B7B7B, 0x8A8A8A, LightFore, 1},
        {FXButtonKind::Toggle, true, false, Accent, Shift(Accent, 10), Shift(Accent, 15), LightBack, 1},
        {FXButtonKind::Dropdown, true, true, Accent, Shift(Accent, -10), Shift(Accent, -15), DarkBack, 1},
        {FXButtonKind::FlatToggle, false, false, LightBack, Shift(LightBack, -10), Shift(LightInterior, 10), LightFore,
         0},
        {FXButtonKind::FlatToggle, true, false, Accent, Shift(Accent, 10), Shift(Accent, 15), LightBack, 1},
    };
    for (const Case& C : Cases) {
        UseTheme(C.Dark);
        auto Button = Make(C.Kind);
        Button->SetChecked(C.Checked);
        Button->UpdateTheme(false);
        const auto& Colors = Button->ButtonColors();
        SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind) << " checked " << C.Checked << " dark " << C.Dark);
        EXPECT_EQ(Colors.BackgroundNone(), C.None);
        EXPECT_EQ(Colors.BackgroundHover(), C.Hover);
        EXPECT_EQ(Colors.BackgroundPress(), C.Press);
        EXPECT_EQ(Colors.ForeGroundNone(), C.Fore);
        EXPECT_EQ(Colors.ForeGroundHover(), C.Fore);
        EXPECT_EQ(Button->BorderWidth(), C.Border);
    }
}

TEST_F(ButtonLogic, PressedTextFadesTowardsTheBodyAndTheLinkTakesTheHand) {
    auto Normal = Make(FXButtonKind::Normal);
    EXPECT_EQ(Normal->ButtonColors().ForeGroundPress(), Orvex::Colors::ColorBlend(LightFore, 0x858585, 100));
    EXPECT_EQ(Normal->Cursor(), Platform::Controls::crDefault);
    auto Link = Make(FXButtonKind::Link);
    EXPECT_EQ(Link->ButtonColors().ForeGroundPress(), Shift(Accent, 10));
    EXPECT_EQ(Link->Cursor(), Platform::Controls::crHandPoint);
    Link->SetButtonKind(FXButtonKind::Flat);
    Link->UpdateTheme(false);
    EXPECT_EQ(Link->Cursor(), Platform::Controls::crDefault);
}

TEST_F(ButtonLogic, OwnStateColoursReplaceTheLookOfTheKind) {
    auto Button = Make(FXButtonKind::Accent);
    auto* States = Button->CustomButtonColors();
    States->SetLightBackgroundNone(0x112233);
    States->SetLightBackgroundHover(0x223344);
    States->SetEnabled(true);
    Button->UpdateTheme(false);
    EXPECT_EQ(Button->ButtonColors().BackgroundNone(), 0x112233u);
    EXPECT_EQ(Button->ButtonColors().BackgroundHover(), 0x223344u);
}

TEST_F(ButtonLogic, DisabledAccentButtonPaintsInGreyDerivedFromTheAccent) {
    auto Button = Make(FXButtonKind::Accent);
    Button->SetEnabled(false);
    Button->UpdateTheme(false);
    const TColor Grey = ColorToGrayscale(Accent);
    EXPECT_EQ(Button->DrawColors().Accent(), Grey);
    EXPECT_EQ(Button->ButtonColors().BackgroundNone(), Grey);
    const TColor Text = Button->ButtonColors().ForeGroundNone();
    EXPECT_EQ(GetRed(Text), GetGreen(Text));
    EXPECT_EQ(GetGreen(Text), GetBlue(Text));
    EXPECT_EQ(Text, Orvex::Colors::ColorBlend(Grey, ColorToGrayscale(LightBack), 100));
}

// --- Layout ----------------------------------------------------------------------------------------------------

namespace {

int TextHeightOf(FXButton& Button) {
    TBitmap Probe(1, 1);
    Probe.Canvas().Font().Assign(&Button.Font());
    return Probe.Canvas().TextHeight(L"ABC...");
}

int TextWidthOf(FXButton& Button, const std::wstring& Text) {
    TBitmap Probe(1, 1);
    Probe.Canvas().Font().Assign(&Button.Font());
    return Probe.Canvas().TextWidth(Text);
}

}  // namespace

TEST_F(ButtonLogic, CaptionIsInsetByMarginLineWidthAndFiveOnEverySide) {
    auto Button = Make(FXButtonKind::Normal);
    Button->SetBounds(0, 0, 200, 60);
    Button->SetMargin(4);
    Button->SetLineWidth(2.6);  // rounds to 3
    Button->UpdateTheme(false);
    const TRect Expected{12, 12, 188, 48};
    EXPECT_TRUE(EqualRect(&Button->CaptionRect, &Expected));
    EXPECT_TRUE(EqualRect(&Button->TheTextRect, &Button->CaptionRect));
    EXPECT_TRUE(IsRectEmpty(&Button->IndicatorRect));
}

TEST_F(ButtonLogic, DropDownChevronAreaIsTheTextHeightButAtLeastThirty) {
    for (int FontHeight : {-12, -40}) {
        auto Button = Make(FXButtonKind::Dropdown);
        Button->SetBounds(0, 0, 300, 80);
        Button->Font().SetHeight(FontHeight);
        Button->UpdateTheme(false);
        const int H = TextHeightOf(*Button);
        SCOPED_TRACE(testing::Message() << "text height " << H);
        EXPECT_EQ(RectWidth(Button->IndicatorRect), std::max(H, 30));
        EXPECT_EQ(Button->IndicatorRect.right, 300 - 8);
        EXPECT_EQ(Button->CaptionRect.right, Button->IndicatorRect.left - 5);
    }
}

TEST_F(ButtonLogic, CaptionWithoutIconAlwaysWrapsWithAnIconOnlyWhenAsked) {
    auto Button = Make(FXButtonKind::Normal);
    Button->SetWordWrap(false);
    Button->UpdateTheme(false);
    EXPECT_TRUE(Button->TextDrawFlags().Contains(FXTextFlag::WordWrap));
    Button->Image()->SetSelectSegoe(L"\uE710");
    Button->Image()->SetTo(FXIconType::SegoeIcon, true);
    Button->UpdateTheme(false);
    EXPECT_FALSE(Button->TextDrawFlags().Contains(FXTextFlag::WordWrap));
    Button->SetWordWrap(true);
    Button->UpdateTheme(false);
    EXPECT_TRUE(Button->TextDrawFlags().Contains(FXTextFlag::WordWrap));
}

TEST_F(ButtonLogic, IconSitsBesideAboveOrBelowTheTextFiveApartAndTheBlockIsCentred) {
    for (FXDrawLayout Layout : {FXDrawLayout::Left, FXDrawLayout::Right, FXDrawLayout::Top, FXDrawLayout::Bottom}) {
        auto Button = Make(FXButtonKind::Normal);
        Button->SetBounds(0, 0, 240, 120);
        Button->SetText(L"Save");
        Button->Image()->SetSelectSegoe(L"\uE74E");
        Button->Image()->SetTo(FXIconType::SegoeIcon, true);
        Button->SetImageLayout(Layout);
        Button->UpdateTheme(false);
        SCOPED_TRACE(testing::Message() << "layout " << int(Layout));
        const int H = TextHeightOf(*Button);
        const int S = Orvex::Types::Round(H * 1.25);
        const int W = TextWidthOf(*Button, L"Save");
        const TRect& C = Button->CaptionRect;
        const TRect& I = Button->ImageRect;
        const TRect& T = Button->TheTextRect;
        EXPECT_EQ(RectWidth(I), S);
        EXPECT_EQ(RectHeight(I), S);
        switch (Layout) {
            case FXDrawLayout::Left:
                EXPECT_EQ(I.left, C.left + Orvex::Types::Round((RectWidth(C) - W - S) / 2.0));
                EXPECT_EQ(T.left, I.right + 5);
                EXPECT_EQ(I.top, C.top + (RectHeight(C) - S) / 2);
                break;
            case FXDrawLayout::Right:
                EXPECT_EQ(I.left, T.left + W + 5);
                EXPECT_EQ(T.left, C.left + Orvex::Types::Round((RectWidth(C) - W - S) / 2.0));
                break;
            case FXDrawLayout::Top:
                EXPECT_EQ(I.top, C.top + (RectHeight(C) - H - S) / 2);
                EXPECT_EQ(T.top, I.bottom + 5);
                EXPECT_EQ(RectHeight(T), H);
                EXPECT_TRUE(Button->TextDrawFlags().Contains(FXTextFlag::Top));
                EXPECT_EQ(I.left, C.left + (RectWidth(C) - S) / 2);
                break;
            case FXDrawLayout::Bottom:
                EXPECT_EQ(T.top, C.top + (RectHeight(C) - H - S) / 2);
                EXPECT_EQ(I.top, T.bottom + 5);
                EXPECT_TRUE(Button->TextDrawFlags().Contains(FXTextFlag::Bottom));
                break;
        }
    }
}

TEST_F(ButtonLogic, TextTooWideBesideTheIconShrinksAndStaysInsideTheCaption) {
    auto Button = Make(FXButtonKind::Normal);
    Button->SetBounds(0, 0, 90, 35);
    Button->SetText(L"A caption much wider than the button");
    Button->Image()->SetSelectSegoe(L"\uE74E");
    Button->Image()->SetTo(FXIconType::SegoeIcon, true);
    Button->UpdateTheme(false);
    EXPECT_EQ(Button->ImageRect.left, Button->CaptionRect.left);
    EXPECT_LE(Button->TheTextRect.right, Button->CaptionRect.right);
    EXPECT_GE(Button->TheTextRect.left, Button->ImageRect.right);
}

// --- Clicks ----------------------------------------------------------------------------------------------------

TEST_F(ButtonLogic, ToggleFlipsOnClickUnlessAutomaticCheckIsOffButAlwaysReportsTheCheck) {
    auto Button = Make(FXButtonKind::Toggle);
    int Checks = 0, Clicks = 0;
    Button->SetOnCheck([&](TObject*) { ++Checks; });
    Button->SetOnClick([&](TObject*) { ++Clicks; });
    Button->Click();
    EXPECT_TRUE(Button->Checked());
    Button->SetAutomaticCheck(false);
    Button->Click();
    EXPECT_TRUE(Button->Checked());
    EXPECT_EQ(Checks, 2);
    EXPECT_EQ(Clicks, 2);
    auto Plain = Make(FXButtonKind::Normal);
    Plain->Click();
    EXPECT_FALSE(Plain->Checked());
}

TEST_F(ButtonLogic, AutoStateToggleSwitchesTheFaceWithoutADurationAndTurnsItOnWithOne) {
    auto Button = Make(FXButtonKind::Normal);
    Button->SetText(L"Copy");
    Button->SetStateText(L"Copied");
    Button->SetAutoStateToggle(true);
    Button->SetStateDuration(0);
    Button->Click();
    EXPECT_EQ(Button->ShownText(), L"Copied");
    Button->Click();
    EXPECT_EQ(Button->ShownText(), L"Copy");
    Button->SetStateDuration(5000);
    Button->Click();
    Button->Click();
    EXPECT_TRUE(Button->StateEnabled());
    EXPECT_EQ(Button->AccessibleName(), L"Copied");
    Button->SetStateEnabled(false);
}

TEST_F(ButtonLogic, ClickGivesTheFormItsModalResultUnlessTheHandlerVetoesIt) {
    TForm Form(nullptr);
    auto* Button = new FXButton(&Form);
    Button->SetParent(&Form);
    Button->SetModalResult(Platform::UITypes::mrOk);
    int Clicks = 0;
    Button->SetOnClick([&](TObject*) { ++Clicks; });
    Button->SetOnBeforeModalResult([](TObject*, bool& SendModal) { SendModal = false; });
    Button->Click();
    EXPECT_EQ(Form.ModalResult(), Platform::UITypes::mrNone);
    EXPECT_EQ(Clicks, 1);
    Button->SetOnBeforeModalResult(nullptr);
    Button->Click();
    EXPECT_EQ(Form.ModalResult(), Platform::UITypes::mrOk);
    EXPECT_EQ(Clicks, 2);
    Form.SetModalResult(Platform::UITypes::mrNone);
}

TEST_F(ButtonLogic, CheckedTagIsThatOfTheFirstCheckedSiblingElseTheOwnTag) {
    TForm Form(nullptr);
    std::vector<FXButton*> Row;
    for (int I = 0; I < 3; ++I) {
        auto* Button = new FXButton(&Form);
        Button->SetButtonKind(FXButtonKind::Toggle);
        Button->SetTag(10 * (I + 1));
        Button->SetParent(&Form);
        Row.push_back(Button);
    }
    EXPECT_EQ(Row[2]->GetCheckedTag(), 30);
    Row[1]->SetChecked(true);
    Row[2]->SetChecked(true);
    EXPECT_EQ(Row[0]->GetCheckedTag(), 20);
    FXButton Alone(nullptr);
    Alone.SetTag(0x100000007LL);
    Alone.SetChecked(true);
    EXPECT_EQ(Alone.GetCheckedTag(), 7);  // the low 32 bits
}

// --- Screen readers --------------------------------------------------------------------------------------------

TEST_F(ButtonLogic, ScreenReadersHearTheKindTheStateAndTheAction) {
    struct Case {
        FXButtonKind Kind;
        bool Checked;
        LONG Role;
        LONG StateBits;
        const wchar_t* Action;
    };
    const std::vector<Case> Cases = {
        {FXButtonKind::Normal, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Press"},
        {FXButtonKind::Toggle, true, ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_PRESSED | STATE_SYSTEM_CHECKED, L"Press"},
        {FXButtonKind::FlatToggle, false, ROLE_SYSTEM_PUSHBUTTON, 0, L"Press"},
        {FXButtonKind::Dropdown, false, ROLE_SYSTEM_BUTTONDROPDOWN, 0x40000000 /* has popup */, L"Open"},
        {FXButtonKind::Link, false, ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED, L"Jump"},
    };
    for (const Case& C : Cases) {
        auto Button = Make(C.Kind);
        Button->SetChecked(C.Checked);
        SCOPED_TRACE(int(C.Kind));
        EXPECT_EQ(Button->AccessibleRole(), C.Role);
        EXPECT_EQ(Button->AccessibleState() &
                      (STATE_SYSTEM_PRESSED | STATE_SYSTEM_CHECKED | 0x40000000 | STATE_SYSTEM_LINKED),
                  C.StateBits);
        EXPECT_EQ(Button->AccessibleDefaultAction(), C.Action);
    }
    auto Button = Make(FXButtonKind::Normal);
    Button->SetText(L"Uninstall");
    Button->SetDefault(true);
    EXPECT_EQ(Button->AccessibleName(), L"Uninstall");
    EXPECT_NE(Button->AccessibleState() & STATE_SYSTEM_DEFAULT, 0);
    int Clicks = 0;
    Button->SetOnClick([&](TObject*) { ++Clicks; });
    EXPECT_TRUE(Button->AccessibleDoDefaultAction());
    Button->SetEnabled(false);
    EXPECT_FALSE(Button->AccessibleDoDefaultAction());
    EXPECT_EQ(Clicks, 1);
}

// --- Stored form -----------------------------------------------------------------------------------------------

TEST_F(ButtonLogic, PublishedPropertiesSurviveAComponentStreamRoundTrip) {
    FXButton Original(nullptr);
    Original.SetButtonKind(FXButtonKind::Dropdown);
    Original.SetText(L"Language");
    Original.SetImageLayout(FXDrawLayout::Top);
    Original.SetImageScale(1.5);
    Original.Image()->SetSelectSegoe(L"\uE774");
    Original.Image()->SetTo(FXIconType::SegoeIcon, true);
    Original.SetDetail(Orvex::Types::FXDetailType::Outline);
    Original.SetLineWidth(2.5);
    Original.SetRoundness(6);
    Original.SetWordWrap(false);
    Original.SetStateText(L"Saved");
    Original.SetStateDuration(0);
    Original.SetDefault(true);
    Original.SetModalResult(Platform::UITypes::mrOk);
    Original.SetLayoutHorizontal(Orvex::Types::TLayout::Beginning);
    Original.CustomButtonColors()->SetLightBackgroundPress(0x123456);
    Original.CustomButtonColors()->SetEnabled(true);
    // The default font is in a system colour, whose 32 bits read back as a negative integer: it must survive.
    const auto fontColor = Original.Font().Color();

    Platform::Streams::TMemoryStream Stream;
    Platform::ComponentStreams::WriteComponent(Stream, &Original);
    Stream.SetPosition(0);
    FXButton Copy(nullptr);
    Platform::ComponentStreams::ReadComponent(Stream, &Copy);

    EXPECT_EQ(Copy.ButtonKind(), FXButtonKind::Dropdown);
    EXPECT_EQ(Copy.Text(), L"Language");
    EXPECT_EQ(Copy.ImageLayout(), FXDrawLayout::Top);
    EXPECT_EQ(Copy.ImageScale(), 1.5);
    EXPECT_TRUE(Copy.Image()->Enabled());
    EXPECT_EQ(Copy.Image()->SelectSegoe(), L"\uE774");
    EXPECT_EQ(Copy.Detail(), Orvex::Types::FXDetailType::Outline);
    EXPECT_EQ(Copy.LineWidth(), 2.5);
    EXPECT_EQ(Copy.Roundness(), 6);
    EXPECT_FALSE(Copy.WordWrap());
    EXPECT_EQ(Copy.StateText(), L"Saved");
    EXPECT_EQ(Copy.StateDuration(), 0);
    EXPECT_TRUE(Copy.Default());
    EXPECT_EQ(Copy.ModalResult(), Platform::UITypes::mrOk);
    EXPECT_EQ(Copy.LayoutHorizontal(), Orvex::Types::TLayout::Beginning);
    EXPECT_TRUE(Copy.CustomButtonColors()->Enabled());
    EXPECT_EQ(Copy.CustomButtonColors()->LightBackgroundPress(), 0x123456u);
    EXPECT_EQ(Copy.Font().Color(), fontColor);
}
