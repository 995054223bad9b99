// The icon view and the standard icon on a real window: where the icon square lies for each scale and layout,
// the square a proportional standard icon keeps, each symbol's disc colour and its mark in the foreground colour,
// an empty symbol that shows only the background, and what screen readers hear of both.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.IconView.h"
#include "Orvex.Linker.h"
#include "Orvex.StandardIcons.h"
#include "Orvex.ThemeManager.h"
#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"

using Orvex::IconView::FXIconView;
using Orvex::Linker::IFXControl;
using Orvex::StandardIcons::FXStandardIcon;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXStandardIconType;
using Orvex::Types::TLayout;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;
using TestSupport::ColorAt;

namespace {

using TestSupport::PumpApplication;
using TestSupport::TLinkedForm;

// Fore lies at least 88 away from Back and from each disc colour used below in its first channel,
// and at least 133 in its second. A tolerance of 40 can therefore still tell a mark from the disc
// it sits on.
constexpr TColor FormBack = MakeColor(200, 210, 220);
constexpr TColor Fore = MakeColor(20, 20, 90);
constexpr TColor Back = MakeColor(240, 240, 240);

// A wider tolerance loosens a positive check but tightens a negative one: expecting Close to be
// false with 10 demands a clearer difference than with the default 3.
bool Close(TColor A, TColor B, int Tolerance = 3) {
    return TestSupport::NearColor(A, B, Tolerance);
}

// Every test gets a form of its own, already shown, and hands it to the controls it creates.
// AddIcon prepares a standard icon on that form and Picture renders a control off screen, so
// colour checks read a bitmap and do not depend on what covers the window.
class IconsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // AddIcon sets just the light colours, so the light theme is forced; otherwise the result
        // would depend on the theme in force on the machine.
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, FormBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 420, 300);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        delete Form;
        // Messages left over from the form's destruction are handled here, before the next test
        // builds its own form.
        PumpApplication();
    }

    // Colours, symbol and bounds are in place before the icon gets its parent and its window. The
    // 60 x 60 size matters: the sample points in the tests below are worked out for it.
    FXStandardIcon* AddIcon(FXStandardIconType Type) {
        auto* Icon = new FXStandardIcon(Form);
        Icon->CustomColors()->SetLightForeGround(Fore);
        Icon->CustomColors()->SetLightBackGround(Back);
        Icon->CustomColors()->SetEnabled(true);
        Icon->SetSelectedIcon(Type);
        Icon->SetBounds(10, 10, 60, 60);
        Icon->SetParent(Form);
        Icon->AllocateHandles();
        PumpApplication();
        return Icon;
    }

    // The bitmap is as large as the control at the time of the call, so sample points count from
    // the control's top left corner. After a change to the control, take a new picture.
    std::unique_ptr<TBitmap> Picture(Orvex::Controls::FXWindowsControl* Control) {
        auto Result = std::make_unique<TBitmap>(Control->Width(), Control->Height());
        Control->DrawTo(Result->Canvas(), Control->AbsoluteRect());
        return Result;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- Icon view -------------------------------------------------------------------------------------------------

TEST_F(IconsWindow, TheIconViewPlacesASquareOfItsScaleByItsLayouts) {
    struct Case {
        int Width, Height;
        double Scale;
        TLayout Horizontal, Vertical;
        TRect Expected;
    };
    // The square's side is the shorter side of the view times the scale. For 100 x 60 at 0.5 it is
    // 30; Ending puts its left edge at 100 - 30 = 70 and Beginning its top at 0, which gives {70,
    // 0, 100, 30}.
    const std::vector<Case> Cases = {
        {100, 60, 1.0, TLayout::Center, TLayout::Center, {20, 0, 80, 60}},
        {60, 60, 0.5, TLayout::Center, TLayout::Center, {15, 15, 45, 45}},
        {100, 60, 0.5, TLayout::Ending, TLayout::Beginning, {70, 0, 100, 30}},
        {60, 100, 1.0, TLayout::Beginning, TLayout::Ending, {0, 40, 60, 100}},
    };
    auto* View = new FXIconView(Form);
    View->SetParent(Form);
    View->AllocateHandles();
    EXPECT_TRUE(View->Image()->Enabled());
    for (const Case& C : Cases) {
        View->SetBounds(0, 0, C.Width, C.Height);
        View->SetScale(C.Scale);
        View->SetLayoutHorizontal(C.Horizontal);
        View->SetLayoutVertical(C.Vertical);
        // The rectangle is read after this call, when size, scale and both layouts of the case are
        // set.
        View->UpdateTheme(false);
        SCOPED_TRACE(::testing::Message() << C.Width << "x" << C.Height << " scale " << C.Scale);
        EXPECT_TRUE(EqualRect(&View->IconRect, &C.Expected));
    }
    // The glyph is drawn inside the icon square only.
    View->SetBounds(0, 0, 100, 60);
    View->SetScale(1.0);
    View->SetLayoutHorizontal(TLayout::Center);
    View->SetLayoutVertical(TLayout::Center);
    View->UpdateTheme(false);
    PumpApplication();
    auto Shown = Picture(View);
    // Pixel (0, 0) lies in the 20 pixel strip left of the square, so it supplies the plain
    // background. Whatever differs from it counts as ink and has to stay between 20 and 80.
    const TRect Ink = TestSupport::InkBounds(*Shown, ColorAt(*Shown, 0, 0));
    EXPECT_FALSE(IsRectEmpty(&Ink));
    EXPECT_GE(Ink.left, 20);
    EXPECT_LE(Ink.right, 80);
    EXPECT_EQ(View->AccessibleRole(), ROLE_SYSTEM_GRAPHIC);
    EXPECT_FALSE(View->TabStop());
}

// --- Standard icon ---------------------------------------------------------------------------------------------

TEST_F(IconsWindow, AProportionalStandardIconStaysSquare) {
    // AddIcon leaves the proportional setting alone, so the first checks also show that it is on
    // by default.
    FXStandardIcon* Icon = AddIcon(FXStandardIconType::Checkmark);
    // Both sides change from 60 here, and the width wins: 80 x 50 becomes 80 x 80.
    Icon->SetBounds(10, 10, 80, 50);
    EXPECT_EQ(Icon->Width(), 80);
    EXPECT_EQ(Icon->Height(), 80) << "a new width sets the height";
    // Back to 60 x 60 first, so that the next call changes the height alone. Straight from 80 x
    // 80, a request for 60 x 90 would change the width too, and the width would decide.
    Icon->SetBounds(10, 10, 60, 60);
    Icon->SetBounds(10, 10, 60, 90);
    EXPECT_EQ(Icon->Width(), 90) << "a new height alone sets the width";
    EXPECT_EQ(Icon->Height(), 90);
    Icon->SetProportional(false);
    Icon->SetBounds(10, 10, 70, 40);
    EXPECT_EQ(Icon->Width(), 70);
    EXPECT_EQ(Icon->Height(), 40);
    Icon->SetProportional(true);
    EXPECT_EQ(Icon->Height(), 70) << "turning it on squares the control on its width";
}

TEST_F(IconsWindow, EachSymbolIsADiscOfItsColourWithAMarkInTheForegroundColour) {
    struct Case {
        FXStandardIconType Type;
        TColor Disc;
        // A point of the mark, relative to the 60 x 60 icon.
        int MarkX, MarkY;
    };
    // With a side of 60 the corner of the check mark falls at 60 / 2.5 = 24 and 60 / 1.4 = 42.86,
    // cut to 42. A MarkX of -1 means no single point is known to be covered, and the loop counts
    // marked pixels instead.
    const std::vector<Case> Cases = {
        // The check mark's corner (W / 2.5, H / 1.4).
        {FXStandardIconType::Checkmark, MakeColor(108, 203, 95), 24, 42},
        // The crossing of the two strokes.
        {FXStandardIconType::Error, MakeColor(255, 153, 164), 30, 30},
        // The centre of the star, filled by the winding rule.
        {FXStandardIconType::Star, MakeColor(252, 225, 0), 30, 30},
        {FXStandardIconType::Question, MakeColor(176, 197, 214), -1, -1},
        {FXStandardIconType::Information, MakeColor(176, 197, 214), -1, -1},
        {FXStandardIconType::Warning, MakeColor(252, 225, 0), -1, -1},
    };
    for (const Case& C : Cases) {
        FXStandardIcon* Icon = AddIcon(C.Type);
        SCOPED_TRACE(int(C.Type));
        auto Shown = Picture(Icon);
        // For a disc that fills the icon, centre and radius are 30: (30, 3) is 27 from the centre
        // and so inside, while (1, 1) is about 41 away and outside.
        EXPECT_EQ(Icon->DiscColor(), C.Disc);
        // Inside the disc, away from every mark: its top and left; outside it: the corners.
        EXPECT_TRUE(Close(ColorAt(*Shown, 30, 3), C.Disc)) << std::hex << ColorAt(*Shown, 30, 3);
        EXPECT_TRUE(Close(ColorAt(*Shown, 3, 30), C.Disc));
        EXPECT_FALSE(Close(ColorAt(*Shown, 1, 1), C.Disc, 10)) << "the corners lie outside the disc";
        EXPECT_FALSE(Close(ColorAt(*Shown, 58, 58), C.Disc, 10));
        if (C.MarkX >= 0) {
            EXPECT_TRUE(Close(ColorAt(*Shown, C.MarkX, C.MarkY), Fore, 40))
                << std::hex << ColorAt(*Shown, C.MarkX, C.MarkY);
        } else {
            // The text symbol leaves ink of the foreground colour near the middle of the disc.
            int Marked = 0;
            // The square from 10 to 49 holds 1600 pixels; more than 10 close to the foreground
            // colour are enough, whatever the exact shape of the glyph.
            for (int Y = 10; Y < 50; ++Y)
                for (int X = 10; X < 50; ++X)
                    Marked += Close(ColorAt(*Shown, X, Y), Fore, 40) ? 1 : 0;
            EXPECT_GT(Marked, 10);
        }
        // The next icon takes the same place on the form, so this one goes first.
        delete Icon;
    }
}

TEST_F(IconsWindow, TheAccentColourReplacesTheSymbolColourAndNoneShowsOnlyTheBackground) {
    FXStandardIcon* Icon = AddIcon(FXStandardIconType::Warning);
    Icon->CustomColors()->SetAccent(MakeColor(40, 120, 200));
    Icon->UpdateTheme(false);
    Icon->SetUseAccentColor(true);
    EXPECT_TRUE(Close(ColorAt(*Picture(Icon), 30, 3), MakeColor(40, 120, 200)));

    // The accent is switched off again so that the empty symbol is tested without it.
    Icon->SetUseAccentColor(false);
    Icon->SetSelectedIcon(FXStandardIconType::None);
    auto Shown = Picture(Icon);
    // With no symbol, the corner pixel must match the entire picture; one differing pixel would
    // make the ink rectangle non-empty.
    const TColor Ground = ColorAt(*Shown, 0, 0);
    const TRect Ink = TestSupport::InkBounds(*Shown, Ground);
    EXPECT_TRUE(IsRectEmpty(&Ink)) << "nothing beyond the background";
    EXPECT_EQ(Icon->AccessibleName(), L"");
}

TEST_F(IconsWindow, ScreenReadersHearAGraphicNamedByTheSymbolOrTheHint) {
    FXStandardIcon* Icon = AddIcon(FXStandardIconType::Error);
    EXPECT_EQ(Icon->AccessibleRole(), ROLE_SYSTEM_GRAPHIC);
    EXPECT_EQ(Icon->AccessibleName(), L"Error");
    // A hint takes the place of the symbol's name; it is not added to it.
    Icon->SetHint(L"The uninstall failed");
    EXPECT_EQ(Icon->AccessibleName(), L"The uninstall failed");
}
