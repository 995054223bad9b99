// The check box without windows: the toggle cycle with and without the grayed state, which changes animate, the
// order of its events, a disabled box, the layout of box, icon and text, the accent per interaction state and the
// grey of a disabled box, a stored form that keeps a grayed state, DPI scaling and what screen readers hear.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvex.Checkbox.h"
#include "Orvex.Colors.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Types.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Graphics.h"
#include "Platform.Streams.h"

using namespace Orvex::Checkbox;
using Orvex::Colors::ChangeColorLight;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXIconType;
using Orvex::Types::Round;
using Platform::Classes::TObject;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;

namespace {

// Drives FXCheckBox objects that have no owner and no form, so state, colours and rectangles are
// read straight from the object after a call. The fixture fixes the light theme first, and Make
// hands out a box whose custom accent has already been resolved. Tests that change the layout, the
// size or the enabled state call UpdateTheme again before they read rectangles or colours. No
// messages are processed here, so an animation that has started is still at its first step when it
// is checked.
constexpr TColor Accent = MakeColor(40, 120, 200);
using S = FXCheckBoxState;

class CheckBoxLogic : public ::testing::Test {
protected:
    // Pinned so that the resolved colours do not depend on the theme the machine happens to use.
    void SetUp() override { ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight); }

    std::unique_ptr<FXCheckBox> Make() {
        auto Box = std::make_unique<FXCheckBox>(nullptr);
        Box->CustomColors()->SetAccent(Accent);
        // The custom set is switched on so that its accent is the one the box resolves; the accent
        // test compares against it.
        Box->CustomColors()->SetEnabled(true);
        Box->UpdateTheme(false);
        return Box;
    }
};

// The text line height the box measures its parts with.
int LineHeight(FXCheckBox& Box) {
    // A single pixel is enough, as the bitmap serves just to provide a canvas for measuring. The
    // font is taken from the box at the time of the call, so the height follows a later change of
    // scale, and expected sizes are derived from it because fixed pixel numbers would depend on
    // the installed fonts.
    TBitmap Probe(1, 1);
    Probe.Canvas().Font().Assign(&Box.Font());
    return Probe.Canvas().TextHeight(L"ABC...");
}

}  // namespace

// --- Toggling --------------------------------------------------------------------------------------------------

TEST_F(CheckBoxLogic, ClicksCycleThroughTheStatesAndOnlyCheckingAndGrayingAnimate) {
    struct Step {
        S After;
        bool Animates;
    };
    // Both lists run one click past the full cycle, so the last step proves that the cycle starts
    // over from Unchecked.
    const std::vector<std::pair<bool, std::vector<Step>>> Cases = {
        {false, {{S::Checked, true}, {S::Unchecked, false}, {S::Checked, true}}},
        {true, {{S::Checked, true}, {S::Grayed, true}, {S::Unchecked, false}, {S::Checked, true}}},
    };
    for (const auto& [AllowGrayed, Steps] : Cases) {
        auto Box = Make();
        Box->SetAllowGrayed(AllowGrayed);
        SCOPED_TRACE(AllowGrayed);
        for (const Step& Expected : Steps) {
            Box->Click();
            EXPECT_EQ(Box->State(), Expected.After);
            EXPECT_EQ(Box->Animating(), Expected.Animates);
            // A change that animates has just started, so its status is 0; one that does not is
            // complete at once and reads 100. With grayed allowed the four clicks give 0, 0, 100,
            // 0.
            EXPECT_EQ(Box->AnimationStatus(), Expected.Animates ? 0 : 100);
        }
    }
}

TEST_F(CheckBoxLogic, AProgramChangeFiresOnlyOnChangeValueAClickFiresClickValueAndChangeInOrder) {
    auto Box = Make();
    // All three handlers write to one list, so comparing it checks the order of the events as well
    // as their number.
    std::vector<std::string> Events;
    Box->SetOnClick([&](TObject*) { Events.push_back("click"); });
    Box->SetOnChangeValue([&](TObject*) { Events.push_back("value"); });
    Box->SetOnChange([&](TObject*) { Events.push_back("change"); });

    // SetAllowGrayed is not called in this test: the program sets Grayed directly.
    Box->SetState(S::Grayed);
    EXPECT_EQ(Events, (std::vector<std::string>{"value"}));
    EXPECT_FALSE(Box->Animating()) << "Unchecked to Grayed draws the mark complete";
    Box->SetState(S::Grayed);
    EXPECT_EQ(Events.size(), 1u) << "the same state again is no change";

    // Cleared so that the list holds the events of the click alone. The click starts from Grayed
    // and therefore ends at Unchecked.
    Events.clear();
    Box->Click();
    EXPECT_EQ(Events, (std::vector<std::string>{"click", "value", "change"}));
    EXPECT_EQ(Box->State(), S::Unchecked);
}

TEST_F(CheckBoxLogic, CheckedReadsTrueWhenGrayedAndAnimationCanBeTurnedOff) {
    auto Box = Make();
    Box->SetState(S::Grayed);
    // Checked folds three states into two, so Grayed and Checked both read true; State is needed
    // to tell them apart.
    EXPECT_TRUE(Box->Checked());
    Box->SetChecked(false);
    EXPECT_EQ(Box->State(), S::Unchecked);
    // With animation on, going from Unchecked to Checked would start at status 0; switched off,
    // the same change stands at 100 immediately.
    Box->SetAnimationEnabled(false);
    Box->SetChecked(true);
    EXPECT_EQ(Box->State(), S::Checked);
    EXPECT_FALSE(Box->Animating());
    EXPECT_EQ(Box->AnimationStatus(), 100);
}

TEST_F(CheckBoxLogic, TurningAllowGrayedOffUnchecksAGrayedBoxWithoutAnEvent) {
    auto Box = Make();
    Box->SetAllowGrayed(true);
    Box->SetState(S::Grayed);
    int Changes = 0;
    // Attached after the box is already Grayed, so the counter sees nothing but the effect of
    // SetAllowGrayed(false).
    Box->SetOnChangeValue([&](TObject*) { ++Changes; });
    Box->SetAllowGrayed(false);
    EXPECT_EQ(Box->State(), S::Unchecked);
    EXPECT_EQ(Changes, 0);
}

TEST_F(CheckBoxLogic, ADisabledBoxIgnoresClicksAndThePlatformActionAndPaintsGrey) {
    auto Box = Make();
    int Clicks = 0;
    Box->SetOnClick([&](TObject*) { ++Clicks; });
    Box->SetEnabled(false);
    // The grey is resolved here; the colours checked below are read after this call.
    Box->UpdateTheme(false);
    Box->Click();
    EXPECT_FALSE(Box->AccessibleDoDefaultAction());
    EXPECT_EQ(Box->State(), S::Unchecked);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Box->DrawColors().ForeGround(), MakeColor(128, 128, 128));
    // The disabled grey gets the same shift of 25 as a live accent: 128 + 25 = 153 when hovered,
    // 128 - 25 = 103 when pressed.
    EXPECT_EQ(Box->IconAccentColors().None(), MakeColor(128, 128, 128));
    EXPECT_EQ(Box->IconAccentColors().Hover(), MakeColor(153, 153, 153));
    EXPECT_EQ(Box->IconAccentColors().Press(), MakeColor(103, 103, 103));
}

TEST_F(CheckBoxLogic, TheBoxAccentIsLighterWhileHoveredAndDarkerWhilePressed) {
    auto Box = Make();
    const auto& Colors = Box->IconAccentColors();
    EXPECT_EQ(Colors.GetColor(FXControlState::None), Accent);
    EXPECT_EQ(Colors.GetColor(FXControlState::Hover), ChangeColorLight(Accent, 25));
    EXPECT_EQ(Colors.GetColor(FXControlState::Press), ChangeColorLight(Accent, -25));
    // Ties the shift to fixed numbers, since the lines above compare with the same function: 40,
    // 120, 200 plus 25 is 65, 145, 225.
    EXPECT_EQ(ChangeColorLight(Accent, 25), MakeColor(65, 145, 225));
}

// --- Layout ----------------------------------------------------------------------------------------------------

TEST_F(CheckBoxLogic, BoxSitsBeforeAfterAboveOrBelowTheTextWithItsGaps) {
    auto Box = Make();
    Box->SetBounds(0, 0, 200, 100);
    const int H = LineHeight(*Box);
    // E is the edge of the box, half a line height, and Sp the text gap before any DPI scaling.
    const int E = Round(H * 0.5), Sp = 6;
    struct Case {
        FXDrawLayout Layout;
        TRect Icon, Text;
        TLayout Align;
    };
    // With a line height of 16, E is 8. Left gives the icon 0 to 20 and starts the text at 26;
    // Right gives the icon 186 to 200 and ends the text at 174. Top centres an 8 by 8 square at 96
    // with the text from 26 down, and Bottom puts the square at 92 with the text ending at 74.
    const std::vector<Case> Cases = {
        {FXDrawLayout::Left, {0, 0, E + 2 * Sp, 100}, {E + 3 * Sp, 0, 200, 100}, TLayout::Beginning},
        {FXDrawLayout::Right, {200 - E - Sp, 0, 200, 100}, {0, 0, 200 - E - 3 * Sp, 100}, TLayout::Beginning},
        {FXDrawLayout::Top, {(200 - E) / 2, 0, (200 - E) / 2 + E, E}, {0, E + 3 * Sp, 200, 100}, TLayout::Center},
        {FXDrawLayout::Bottom,
         {(200 - E) / 2, 100 - E, (200 - E) / 2 + E, 100},
         {0, 0, 200, 100 - E - 3 * Sp},
         TLayout::Center},
    };
    for (const Case& C : Cases) {
        Box->SetLayout(C.Layout);
        Box->UpdateTheme(false);
        SCOPED_TRACE(int(C.Layout));
        EXPECT_TRUE(EqualRect(&Box->IconRect, &C.Icon));
        EXPECT_TRUE(EqualRect(&Box->TextRect, &C.Text));
        EXPECT_EQ(Box->TextLayout(), C.Align);
        // No image was chosen, so it must not take up any room between box and text.
        EXPECT_TRUE(IsRectEmpty(&Box->ImageRect));
        TRect Overlap{};
        EXPECT_FALSE(IntersectRect(&Overlap, &Box->IconRect, &Box->TextRect)) << "the text stays clear of the box";
    }
}

TEST_F(CheckBoxLogic, AnIconGoesBeforeTheTextBesideOrAboveIt) {
    auto Box = Make();
    Box->SetBounds(0, 0, 200, 100);
    Box->Image()->SetSelectSegoe(L"\uE74D");
    Box->Image()->SetTo(FXIconType::SegoeIcon, true);
    const int H = LineHeight(*Box);
    // C is the icon's extent, one and a half line heights. With H = 16, E is 8 and C is 24, so the
    // icon runs from 26 to 50 and the text starts at 56, across for Left and downwards for Top.
    const int E = Round(H * 0.5), C = Round(H * 1.5), Sp = 6;

    Box->UpdateTheme(false);
    const TRect Beside{E + 3 * Sp, 0, E + 3 * Sp + C, 100};
    EXPECT_TRUE(EqualRect(&Box->ImageRect, &Beside));
    EXPECT_EQ(Box->TextRect.left, Beside.right + Sp);

    Box->SetLayout(FXDrawLayout::Top);
    Box->UpdateTheme(false);
    // Above the text the icon area spans the full width of the control; its height alone is C.
    const TRect Above{0, E + 3 * Sp, 200, E + 3 * Sp + C};
    EXPECT_TRUE(EqualRect(&Box->ImageRect, &Above));
    EXPECT_EQ(Box->TextRect.top, Above.bottom + Sp);
}

TEST_F(CheckBoxLogic, At192DpiTheGapDoublesAndTheBoxGrowsWithTheTextNotBeyondIt) {
    auto Box = Make();
    Box->SetBounds(0, 0, 180, 30);
    // Measured before scaling, because ScaleForPPI changes what LineHeight returns for the same
    // box.
    const int E96 = Round(LineHeight(*Box) * 0.5);
    Box->ScaleForPPI(192);
    Box->UpdateTheme(false);
    EXPECT_EQ(Box->Width(), 360);
    EXPECT_EQ(Box->Height(), 60);
    EXPECT_EQ(Box->TextSpacing(), 12);
    // The scale is a ratio to the line height, which has already grown with the DPI. Doubling it
    // too would make the box four times as large.
    EXPECT_FLOAT_EQ(Box->IconScale(), 0.5f);
    const int E192 = Round(LineHeight(*Box) * 0.5);
    // Font heights do not double exactly and both edges are rounded, hence the tolerance of 2.
    EXPECT_NEAR(E192, 2 * E96, 2);
    // The box area in the Left layout is the edge plus two gaps, here 2 * 12.
    EXPECT_EQ(RectWidth(Box->IconRect), E192 + 24);
}

// --- Stored form and screen readers ----------------------------------------------------------------------------

TEST_F(CheckBoxLogic, AStoredGrayedStateWinsOverTheStoredCheckedAndReadingDoesNotAnimate) {
    for (S Stored : {S::Checked, S::Grayed}) {
        FXCheckBox Original(nullptr);
        Original.SetAllowGrayed(true);
        Original.SetState(Stored);
        Original.SetText(L"Remove my data");
        Original.SetLayout(FXDrawLayout::Right);
        // Differs from the gap of 6 a new box has, so a value that was not read back would show.
        Original.SetTextSpacing(9);
        Platform::Streams::TMemoryStream Stream;
        Platform::ComponentStreams::WriteComponent(Stream, &Original);
        // Writing leaves the position at the end of the stream; reading has to start at the
        // beginning.
        Stream.SetPosition(0);
        FXCheckBox Copy(nullptr);
        Platform::ComponentStreams::ReadComponent(Stream, &Copy);
        SCOPED_TRACE(int(Stored));
        EXPECT_EQ(Copy.State(), Stored);
        // True for both stored states, which is why State is compared as well.
        EXPECT_TRUE(Copy.Checked());
        EXPECT_FALSE(Copy.Animating());
        EXPECT_EQ(Copy.AnimationStatus(), 100);
        EXPECT_EQ(Copy.Text(), L"Remove my data");
        EXPECT_EQ(Copy.Layout(), FXDrawLayout::Right);
        EXPECT_EQ(Copy.TextSpacing(), 9);
        EXPECT_TRUE(Copy.AllowGrayed());
    }
}

TEST_F(CheckBoxLogic, ScreenReadersHearACheckButtonWithItsStateAndAction) {
    auto Box = Make();
    Box->SetText(L"Remove my data");
    Box->SetAllowGrayed(true);
    EXPECT_EQ(Box->AccessibleRole(), ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_EQ(Box->AccessibleName(), L"Remove my data");
    struct Case {
        S State;
        LONG Bits;
        const wchar_t* Action;
    };
    // The order matters: Grayed comes last, so the default action after the loop starts from there
    // and ends at Unchecked.
    for (const Case& C : std::vector<Case>{{S::Unchecked, 0, L"Check"},
                                           {S::Checked, STATE_SYSTEM_CHECKED, L"Uncheck"},
                                           {S::Grayed, STATE_SYSTEM_MIXED, L"Uncheck"}}) {
        Box->SetState(C.State);
        // Masked because the state may carry other bits that are not under test here.
        EXPECT_EQ(Box->AccessibleState() & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_MIXED), C.Bits);
        EXPECT_EQ(Box->AccessibleDefaultAction(), C.Action);
    }
    EXPECT_TRUE(Box->AccessibleDoDefaultAction());
    EXPECT_EQ(Box->State(), S::Unchecked);
    EXPECT_TRUE(Box->TabStop());
}
