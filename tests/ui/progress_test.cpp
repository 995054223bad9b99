// The progress bar without windows: which values it takes, the track and bar rectangles in both orientations, the
// colours of each kind in both themes (custom, disabled), the designer's still segment and what it tells screen
// readers.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <cmath>
#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.Progress.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Types.h"
#include "Platform.Graphics.h"

using namespace Orvex::Progress;
using Orvex::Colors::ColorToGrayscale;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;

namespace {

// The setting sits in the object that ThemeManager() hands out, not in the bar, so it stays in
// force for every bar made later. Forcing light or dark keeps the expected colours independent of
// how Windows is set up.
void UseTheme(bool Dark) {
    ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
}

// Light is forced before and after each test. KindColoursInBothThemes ends with its dark case, and
// without the second call that choice would leak into whatever runs next.
class ProgressLogic : public ::testing::Test {
protected:
    void SetUp() override { UseTheme(false); }
    void TearDown() override { UseTheme(false); }

    // Returns a bar without parent or window, owned by the caller. Animations are switched off so
    // that SetValue takes effect at once, and UpdateTheme(false) is the step after which the tests
    // read rectangles and colours. They call it again after a new value before looking at
    // FilledRect.
    std::unique_ptr<FXProgress> Make(FXOrientation Orientation = FXOrientation::Horizontal) {
        auto Bar = std::make_unique<FXProgress>(nullptr);
        Bar->SetAnimations(false);
        Bar->SetOrientation(Orientation);
        // A new bar is 200 x 20. The vertical one gets the mirrored size, so the same numbers can
        // be expected with the axes swapped.
        if (Orientation == FXOrientation::Vertical)
            Bar->SetBounds(0, 0, 20, 200);
        Bar->UpdateTheme(false);
        return Bar;
    }
};

}  // namespace

// Builds the bar directly because Make switches animations off and would hide that default.
TEST_F(ProgressLogic, StartsEmptyAnimatedHorizontalAndOutOfTheTabOrder) {
    FXProgress Bar(nullptr);
    EXPECT_EQ(Bar.Width(), 200);
    EXPECT_EQ(Bar.Height(), 20);
    EXPECT_EQ(Bar.Value(), 0);
    EXPECT_TRUE(Bar.Animations());
    EXPECT_FALSE(Bar.TabStop());
    EXPECT_EQ(Bar.ProgressActiveLineSize(), 4);
    EXPECT_EQ(Bar.ProgressLineSize(), 2);
    EXPECT_EQ(Bar.ProgressKind(), FXProgressKind::Normal);
}

TEST_F(ProgressLogic, ValuesOutsideZeroToHundredAndTheCurrentValueChangeNothing) {
    auto Bar = Make();
    Bar->SetValue(40);
    Bar->UpdateTheme(false);
    // A copy, since the bar goes on changing its own rectangle. A refused value must leave both
    // the number and the painted width alone.
    const TRect Before = Bar->FilledRect;
    // 100.5 and -0.01 catch a check that rounds first. NaN compares false with everything, so a
    // test for "below 0 or above 100" alone would let it in.
    for (float Refused : {120.0f, -5.0f, 100.5f, -0.01f, std::nanf("")}) {
        Bar->SetValue(Refused);
        Bar->UpdateTheme(false);
        EXPECT_EQ(Bar->Value(), 40) << Refused;
        EXPECT_EQ(Bar->FilledRect.right, Before.right) << Refused;
    }
    // With animations off no glide could start at all, and the next check would prove nothing.
    Bar->SetAnimations(true);
    Bar->SetValue(40);
    EXPECT_FALSE(Bar->Gliding()) << "the same value starts no glide";
    Bar->SetValue(0);
    Bar->SetValue(100);
    EXPECT_EQ(Bar->Value(), 100) << "both ends are allowed";
}

TEST_F(ProgressLogic, WithoutAnimationsTheBarJumpsAtOnce) {
    auto Bar = Make();
    Bar->SetValue(75);
    EXPECT_FALSE(Bar->Gliding());
    Bar->UpdateTheme(false);
    EXPECT_EQ(Bar->ValueAdd(), 0);
    // The width is a share of the client width less one: 0.75 * 199 = 149.25, so 149 pixels.
    EXPECT_EQ(RectWidth(Bar->FilledRect), std::lround(0.75 * 199));
}

// Client 200 x 20 (or 20 x 200), bar 4 and track 2 pixels thick, centred across the axis.
struct TRectCase {
    FXOrientation Orientation;
    float Value;
    // Order is left, top, right, bottom. Across the axis the bar starts at (20 - 4) / 2 = 8 and
    // ends at 12.
    TRect Filled;
    // The track starts at (20 - 2) / 2 = 9 and covers all 200 pixels, one more than a bar at 100.
    TRect Line;
};

TEST_F(ProgressLogic, TrackAndBarRectanglesInBothOrientations) {
    const TRectCase Cases[] = {
        {FXOrientation::Horizontal, 0, {0, 8, 0, 12}, {0, 9, 200, 11}},
        {FXOrientation::Horizontal, 50, {0, 8, 100, 12}, {0, 9, 200, 11}},
        {FXOrientation::Horizontal, 100, {0, 8, 199, 12}, {0, 9, 200, 11}},
        // A vertical bar grows from its top edge downwards.
        {FXOrientation::Vertical, 0, {8, 0, 12, 0}, {9, 0, 11, 200}},
        {FXOrientation::Vertical, 50, {8, 0, 12, 100}, {9, 0, 11, 200}},
        {FXOrientation::Vertical, 100, {8, 0, 12, 199}, {9, 0, 11, 200}},
    };
    for (const TRectCase& C : Cases) {
        // A fresh bar for each case, so no value or orientation carries over from the one before.
        auto Bar = Make(C.Orientation);
        Bar->SetValue(C.Value);
        Bar->UpdateTheme(false);
        const bool Horizontal = C.Orientation == FXOrientation::Horizontal;
        const TRect F = Bar->FilledRect, L = Bar->LineRect;
        SCOPED_TRACE(std::string(Horizontal ? "horizontal " : "vertical ") + std::to_string(int(C.Value)));
        EXPECT_EQ(F.left, C.Filled.left);
        EXPECT_EQ(F.top, C.Filled.top);
        // 50 % of 199 is 99.5: either rounding is a correct half.
        EXPECT_NEAR(F.right, C.Filled.right, Horizontal && C.Value == 50 ? 1 : 0);
        // Only the edge that grows with the value gets the tolerance of one pixel, and only at 50.
        // For a vertical bar that is the bottom; its right edge must match exactly.
        EXPECT_NEAR(F.bottom, C.Filled.bottom, !Horizontal && C.Value == 50 ? 1 : 0);
        EXPECT_EQ(L.left, C.Line.left);
        EXPECT_EQ(L.top, C.Line.top);
        EXPECT_EQ(L.right, C.Line.right);
        EXPECT_EQ(L.bottom, C.Line.bottom);
    }
}

TEST_F(ProgressLogic, LineSizesMoveAndResizeTheRectangles) {
    auto Bar = Make();
    // Both lines stay centred in the 20 pixels: (20 - 8) / 2 = 6 for the bar and (20 - 6) / 2 = 7
    // for the track.
    Bar->SetProgressActiveLineSize(8);
    Bar->SetProgressLineSize(6);
    Bar->UpdateTheme(false);
    EXPECT_EQ(Bar->FilledRect.top, 6);
    EXPECT_EQ(RectHeight(Bar->FilledRect), 8);
    EXPECT_EQ(Bar->LineRect.top, 7);
    EXPECT_EQ(RectHeight(Bar->LineRect), 6);
}

TEST_F(ProgressLogic, KindColoursInBothThemes) {
    struct TCase {
        bool Dark;
        TColor Track, Error, Paused;
    };
    const TCase Cases[] = {
        {false, MakeColor(43, 43, 43), MakeColor(196, 43, 28), MakeColor(157, 93, 0)},
        {true, MakeColor(251, 251, 251), MakeColor(255, 153, 164), MakeColor(252, 225, 0)},
    };
    for (const TCase& C : Cases) {
        // The theme is switched before the bar is made, so the UpdateTheme call inside Make
        // already sees it.
        UseTheme(C.Dark);
        auto Bar = Make();
        SCOPED_TRACE(C.Dark ? "dark" : "light");
        EXPECT_EQ(Bar->DrawColors().BackGroundInterior(), C.Track);
        // The accent is compared with the theme's own answer instead of a fixed colour, unlike the
        // track, Paused and Error colours.
        EXPECT_EQ(Bar->BarColor(), ThemeManager().SystemColor.Accent());
        // The new kind shows in BarColor without another UpdateTheme call.
        Bar->SetProgressKind(FXProgressKind::Paused);
        EXPECT_EQ(Bar->BarColor(), C.Paused);
        Bar->SetProgressKind(FXProgressKind::Error);
        EXPECT_EQ(Bar->BarColor(), C.Error);
        EXPECT_EQ(Bar->Background(), ThemeManager().SystemColor.BackGround());
    }
}

TEST_F(ProgressLogic, CustomColoursReplaceTheThemeAndADisabledBarIsGreyInEveryKind) {
    auto Bar = Make();
    const TColor Accent = MakeColor(40, 120, 200);
    // Two sets of custom colours are in play. CustomColors gives the accent of a Normal bar and
    // the track. In CustomOtherColors the foreground is the Paused colour and the background the
    // Error colour. Each set has its own Enabled switch.
    Bar->CustomColors()->SetAccent(Accent);
    Bar->CustomColors()->SetLightBackGroundInterior(MakeColor(90, 90, 90));
    Bar->CustomColors()->SetEnabled(true);
    Bar->CustomOtherColors()->SetLightForeGround(MakeColor(10, 200, 10));
    Bar->CustomOtherColors()->SetLightBackGround(MakeColor(200, 10, 200));
    Bar->CustomOtherColors()->SetEnabled(true);
    Bar->UpdateTheme(false);
    EXPECT_EQ(Bar->BarColor(), Accent);
    EXPECT_EQ(Bar->DrawColors().BackGroundInterior(), MakeColor(90, 90, 90));
    Bar->SetProgressKind(FXProgressKind::Paused);
    EXPECT_EQ(Bar->BarColor(), MakeColor(10, 200, 10));
    Bar->SetProgressKind(FXProgressKind::Error);
    EXPECT_EQ(Bar->BarColor(), MakeColor(200, 10, 200));

    Bar->SetEnabled(false);
    Bar->UpdateTheme(false);
    // The kind is still Error here, so the grey is made from the custom Error colour.
    EXPECT_EQ(Bar->BarColor(), ColorToGrayscale(MakeColor(200, 10, 200)));
    Bar->SetProgressKind(FXProgressKind::Normal);
    EXPECT_EQ(Bar->BarColor(), ColorToGrayscale(ThemeManager().SystemColor.Accent()));
}

TEST_F(ProgressLogic, InTheDesignerAnIntermediateSegmentFillsTheTrackAndDoesNotMove) {
    auto Bar = Make();
    // The designer flag comes before the kind, so that the switch to Intermediate already finds it
    // set.
    Bar->SetDesigning(true);
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    EXPECT_FALSE(Bar->Sweeping());
    EXPECT_EQ(Bar->InterSize(), 200);
    EXPECT_EQ(Bar->InterOffset(), 0);
    Bar->UpdateTheme(false);
    EXPECT_EQ(Bar->FilledRect.left, 0);
    // The segment takes the full 200 pixels and not the 199 that a value of 100 would give.
    EXPECT_EQ(Bar->FilledRect.right, 200);
    // A plain sleep is enough: a thread that moved the offset would do so without a message loop.
    Sleep(50);
    EXPECT_EQ(Bar->InterOffset(), 0);
}

TEST_F(ProgressLogic, ResetEmptiesTheBarAndStopsTheSegmentButKeepsTheKind) {
    auto Bar = Make();
    Bar->SetValue(60);
    Bar->SetProgressKind(FXProgressKind::Error);
    Bar->UpdateTheme(false);
    // Without a filled bar to begin with, the zero width after Reset would say nothing.
    ASSERT_GT(RectWidth(Bar->FilledRect), 0);
    Bar->Reset();
    EXPECT_EQ(Bar->Value(), 0);
    // Reset empties the rectangle itself; no UpdateTheme call comes in between.
    EXPECT_EQ(RectWidth(Bar->FilledRect), 0);
    EXPECT_EQ(Bar->ProgressKind(), FXProgressKind::Error);
}

TEST_F(ProgressLogic, ScreenReadersHearAProgressBarWithItsValue) {
    auto Bar = Make();
    EXPECT_EQ(Bar->AccessibleRole(), ROLE_SYSTEM_PROGRESSBAR);
    // The state is a set of flags, so single bits are tested and others may be present.
    EXPECT_TRUE(Bar->AccessibleState() & STATE_SYSTEM_READONLY);
    EXPECT_FALSE(Bar->AccessibleState() & STATE_SYSTEM_FOCUSABLE);
    Bar->SetValue(42);
    // Without a hint the name is the percentage alone. A hint goes in front of it, and the Paused
    // kind adds its word at the end.
    EXPECT_EQ(Bar->AccessibleName(), L"42%");
    Bar->SetHint(L"Removing files");
    EXPECT_EQ(Bar->AccessibleName(), L"Removing files 42%");
    Bar->SetProgressKind(FXProgressKind::Paused);
    EXPECT_EQ(Bar->AccessibleName(), L"Removing files 42%, paused");
}
