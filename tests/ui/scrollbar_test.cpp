// The scroll bar without windows: which values it takes (clamping, the range kept in order, the whole 64-bit
// range), the slider's length and place on its track in both orientations, what a form file keeps of the slim
// state, and the colours it resolves.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Colors.h"
#include "Orvex.Scrollbar.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Types.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Graphics.h"
#include "Platform.Streams.h"

using namespace Orvex::Scrollbar;
using Orvex::Colors::ChangeColorLight;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TObject;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;

namespace {

// "(left, top, right, bottom)", so that rectangles compare with readable failures.
std::string RectText(const TRect& R) {
    char Text[64];
    // Four 32-bit numbers take at most 11 characters each, 44 in all, plus 8 of punctuation and
    // the terminator: 53, so 64 is enough.
    snprintf(Text, sizeof Text, "(%ld, %ld, %ld, %ld)", long(R.left), long(R.top), long(R.right), long(R.bottom));
    return Text;
}

// The two ends lie 2^64 - 1 apart, a distance that int64_t cannot hold, so a plain Max - Min in
// the bar would overflow.
constexpr int64_t Lowest = std::numeric_limits<int64_t>::min();
constexpr int64_t Highest = std::numeric_limits<int64_t>::max();

// The theme mode outlives a single test, so it is forced to light both before and after: a test
// that switches to dark cannot change the colours the next one sees.
class ScrollbarLogic : public ::testing::Test {
protected:
    void SetUp() override { ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight); }
    void TearDown() override { ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight); }

    // A bar whose OnChangeValue calls are counted in ValueEvents.
    std::unique_ptr<FXScrollbar> Make() {
        // No form is passed, so the unique_ptr is what deletes the bar.
        auto Bar = std::make_unique<FXScrollbar>(nullptr);
        // The handler captures the fixture. That holds because the bar is a local of the test body
        // and is gone before the fixture is destroyed.
        Bar->SetOnChangeValue([this](TObject*) { ++ValueEvents; });
        return Bar;
    }
    // Layout as a redraw computes it.
    static void Layout(FXScrollbar& Bar) { Bar.UpdateTheme(false); }

    // Google Test builds a new fixture object for each test, so the count starts at 0 every time.
    int ValueEvents = 0;
};

}  // namespace

TEST_F(ScrollbarLogic, StartsAsASlimVerticalBarFromZeroToHundred) {
    // Built directly and left untouched: these are the constructor's own values, which the layout
    // numbers in the later tests start from.
    FXScrollbar Bar(nullptr);
    EXPECT_EQ(Bar.Width(), 12);
    EXPECT_EQ(Bar.Height(), 225);
    EXPECT_EQ(Bar.Orientation(), FXOrientation::Vertical);
    EXPECT_EQ(Bar.Min(), 0);
    EXPECT_EQ(Bar.Max(), 100);
    EXPECT_EQ(Bar.Value(), 0);
    EXPECT_EQ(Bar.SmallChange(), 1);
    EXPECT_EQ(Bar.PageSize(), 1);
    EXPECT_TRUE(Bar.Minimised());
    EXPECT_TRUE(Bar.AutoMinimise());
    EXPECT_TRUE(Bar.EnableButtons());
    EXPECT_TRUE(Bar.Animation());
    EXPECT_TRUE(Bar.TabStop());
    EXPECT_TRUE(Bar.AutoFocusLine());
    EXPECT_EQ(Bar.TrackFade(), 0);
    EXPECT_FALSE(Bar.Animating());
    EXPECT_FALSE(Bar.Repeating());
}

// --- Values and range ------------------------------------------------------------------------------------------

TEST_F(ScrollbarLogic, ValuesAreClampedToTheRangeAndEveryRequestedChangeIsReported) {
    auto Bar = Make();
    struct TCase {
        int64_t Requested;
        int64_t Expected;
        int Events;  // OnChangeValue calls for this request
    };
    // The rows run in order on one bar, so each depends on the value the previous one left. The
    // request, not the clamped result, is compared with the current value: 200 at value 100
    // differs and is reported, while the second 40 equals the value and is not.
    const std::vector<TCase> Cases = {
        {40, 40, 1},   {40, 40, 0},  // the same value: nothing
        {150, 100, 1},               // beyond Max: Max
        {200, 100, 1},               // beyond Max again: the value stays, the request is still reported
        {-5, 0, 1},                  // below Min: Min
        {100, 100, 1},
    };
    for (const TCase& Case : Cases) {
        // The counter keeps running over the rows, so the difference gives the calls of this
        // request alone.
        const int Before = ValueEvents;
        Bar->SetValue(Case.Requested);
        EXPECT_EQ(Bar->Value(), Case.Expected) << Case.Requested;
        EXPECT_EQ(ValueEvents - Before, Case.Events) << Case.Requested;
    }
}

TEST_F(ScrollbarLogic, TheRangeStaysInOrderAndTheValueInsideIt) {
    auto Bar = Make();
    Bar->SetValue(50);
    Bar->SetMax(30);
    EXPECT_EQ(Bar->Value(), 30) << "a lower maximum lowers the value";
    // Min 40 meets Max 30: the bound set last wins and drags the other along, so the range becomes
    // 40..40 and the value has to follow from 30 to 40.
    Bar->SetMin(40);
    EXPECT_EQ(Bar->Min(), 40);
    EXPECT_EQ(Bar->Max(), 40) << "a minimum above the maximum raises it";
    EXPECT_EQ(Bar->Value(), 40);
    // The same rule from the other side: Max 10 pulls Min down from 40, and the value ends at 10.
    Bar->SetMax(10);
    EXPECT_EQ(Bar->Min(), 10) << "a maximum below the minimum lowers it";
    EXPECT_EQ(Bar->Value(), 10);
    Bar->SetMin(-20);
    Bar->SetMax(20);
    EXPECT_EQ(Bar->Value(), 10) << "widening the range keeps the value";
    // The value 10 lies 30 above Min in a range of 40, hence 30 / 40 = 0.75.
    EXPECT_DOUBLE_EQ(Bar->GetPercentage(), 0.75);
}

TEST_F(ScrollbarLogic, TheWholeSixtyFourBitRangeIsUsable) {
    auto Bar = Make();
    Bar->SetMin(Lowest);
    Bar->SetMax(Highest);
    // The value is still the initial 0. Its distance from Min is 2^63 of 2^64 - 1, which as a
    // double comes to 0.5.
    EXPECT_DOUBLE_EQ(Bar->GetPercentage(), 0.5) << "0 lies in the middle";
    Bar->SetValue(Highest);
    EXPECT_EQ(Bar->Value(), Highest);
    EXPECT_DOUBLE_EQ(Bar->GetPercentage(), 1.0);
    Bar->SetValue(Lowest);
    EXPECT_EQ(Bar->Value(), Lowest);
    EXPECT_DOUBLE_EQ(Bar->GetPercentage(), 0.0);
    // Values beyond 32 bits keep every digit.
    Bar->SetValue(int64_t(1) << 40);
    EXPECT_EQ(Bar->Value(), int64_t(1) << 40);
    // Layout turns the value into pixels, so the huge span has to survive that calculation too. An
    // overflow there would put the slider outside the bar.
    Layout(*Bar);
    EXPECT_GE(Bar->SliderRect.top, Bar->DrawRect.top);
    EXPECT_LE(Bar->SliderRect.bottom, Bar->DrawRect.bottom);
}

TEST_F(ScrollbarLogic, PercentageOfAnyValue) {
    auto Bar = Make();
    Bar->SetMin(100);
    Bar->SetMax(300);
    // 200 is 100 above Min in a range of 200. The bar's own value plays no part in the question.
    EXPECT_DOUBLE_EQ(Bar->GetPercentageCustom(200), 0.5);
    EXPECT_DOUBLE_EQ(Bar->GetPercentageCustom(300), 1.0);
    // Unclamped, 50 would give (50 - 100) / 200 = -0.25.
    EXPECT_DOUBLE_EQ(Bar->GetPercentageCustom(50), 0.0) << "below Min counts as Min";
    // Min and Max are both 100 now, so the division would be by zero; the answer is defined as 0.
    Bar->SetMax(100);
    EXPECT_DOUBLE_EQ(Bar->GetPercentage(), 0.0) << "an empty range";
}

TEST_F(ScrollbarLogic, StepAndPageSizesBelowOneAreIgnored) {
    auto Bar = Make();
    // Both are first moved away from their default of 1, so that a refused size which reset them
    // to 1 would be noticed.
    Bar->SetSmallChange(7);
    Bar->SetPageSize(20);
    for (int Refused : {0, -3}) {
        Bar->SetSmallChange(Refused);
        Bar->SetPageSize(Refused);
    }
    EXPECT_EQ(Bar->SmallChange(), 7);
    EXPECT_EQ(Bar->PageSize(), 20);
}

// --- Layout ----------------------------------------------------------------------------------------------------

TEST_F(ScrollbarLogic, SliderLengthFollowsThePageShareOfItsTrack) {
    // 12 wide with buttons and a spacing of 3: the track is the height less two buttons and 4 x 3.
    auto Bar = Make();
    // 236 - 2 x 12 - 4 x 3 = 200, a round track length that keeps the expected values easy to
    // check.
    Bar->SetBounds(0, 0, 12, 236);
    struct TCase {
        int PageSize;
        int Custom;
        int Length;
    };
    // With the range 0..100, page 25 gives 200 x 25 / 100 = 50, and page 2 gives 4, which is
    // raised to 20. Custom 0 means that no length is fixed. The row with 70 has to stay last,
    // because the refusal below expects to find 70 still in place.
    const std::vector<TCase> Cases = {
        {25, 0, 50},                  // a quarter of 200
        {1, 0, 40},                   // no page: the standard length
        {2, 0, 20},                   // a small share: never below 20
        {100, 0, 200}, {25, 70, 70},  // a fixed length wins
    };
    for (const TCase& Case : Cases) {
        Bar->SetPageSize(Case.PageSize);
        Bar->SetCustomScrollbarSize(Case.Custom);
        Layout(*Bar);
        EXPECT_EQ(Bar->ScrollBarHeight(), Case.Length) << Case.PageSize << " " << Case.Custom;
        EXPECT_EQ(RectHeight(Bar->SliderRect), Case.Length);
    }
    // 300 exceeds the bar's height of 236, so the setter leaves the previous 70 alone.
    Bar->SetCustomScrollbarSize(300);
    EXPECT_EQ(Bar->CustomScrollbarSize(), 70) << "a fixed length longer than the bar is refused";
}

TEST_F(ScrollbarLogic, SliderTravelsBetweenTheButtonsKeepingTheSameGapAtBothEnds) {
    auto Bar = Make();
    Bar->SetBounds(0, 0, 12, 236);
    Layout(*Bar);
    // The buttons are squares as wide as the bar, one at each end.
    EXPECT_EQ(RectText(Bar->Button1), RectText(TRect{0, 0, 12, 12}));
    EXPECT_EQ(RectText(Bar->Button2), RectText(TRect{0, 224, 12, 236}));
    // The spacing of 3 is taken off both sides of the 12 pixel width, leaving 3..9.
    EXPECT_EQ(Bar->SliderRect.left, 3);
    EXPECT_EQ(Bar->SliderRect.right, 9);
    // Taken at value 0, to be compared with the gap under the slider at value 100.
    const int TopGap = Bar->SliderRect.top - Bar->Button1.bottom;
    Bar->SetValue(50);
    Layout(*Bar);
    // Button 12, gap 6, then half of the travel. The travel is the track less the slider, 200 - 40
    // = 160, so the top is at 98.
    EXPECT_EQ(Bar->SliderRect.top, 12 + 6 + (200 - 40) / 2);
    Bar->SetValue(100);
    Layout(*Bar);
    EXPECT_EQ(Bar->Button2.top - Bar->SliderRect.bottom, TopGap);
    EXPECT_EQ(TopGap, 6);

    // Without buttons the track reaches the bar's ends.
    Bar->SetEnableButtons(false);
    Layout(*Bar);
    // The value is still 100, so the slider rests at the far end, with the gap of 6 now measured
    // from the bar's edge instead of the button.
    EXPECT_EQ(Bar->SliderRect.bottom, 236 - 6);
}

TEST_F(ScrollbarLogic, AHorizontalBarExchangesWidthAndHeightAndLaysOutAlongX) {
    auto Bar = Make();
    Bar->SetOrientation(FXOrientation::Horizontal);
    EXPECT_EQ(Bar->Width(), 225);
    EXPECT_EQ(Bar->Height(), 12);
    // Page 50 of the range 0..100 asks for a slider half as long as its track.
    Bar->SetPageSize(50);
    Bar->SetValue(100);
    Layout(*Bar);
    EXPECT_EQ(RectText(Bar->Button1), RectText(TRect{0, 0, 12, 12}));
    EXPECT_EQ(RectText(Bar->Button2), RectText(TRect{213, 0, 225, 12}));
    EXPECT_EQ(Bar->SliderRect.top, 3);
    EXPECT_EQ(Bar->SliderRect.bottom, 9);
    // Two buttons of 12 and four spacings of 3 come off the width, leaving 189. Half of that is
    // cut to 94 by the integer division.
    const int Track = 225 - 24 - 12;
    EXPECT_EQ(RectWidth(Bar->SliderRect), Track / 2);
    EXPECT_EQ(Bar->SliderRect.right, 213 - 6);
    // A fixed length is measured along the bar, not across it.
    Bar->SetCustomScrollbarSize(60);
    EXPECT_EQ(Bar->CustomScrollbarSize(), 60);
}

// --- Streaming -------------------------------------------------------------------------------------------------

TEST_F(ScrollbarLogic, AFormFileKeepsTheSlimStateOnlyForABarThatDoesNotMinimiseItself) {
    struct TCase {
        bool AutoMinimise;
        bool ReadMinimised;  // what the copy, which starts minimised, holds afterwards
    };
    // The original is saved expanded both times. With AutoMinimise on, that state is not restored
    // and the copy stays minimised as constructed; with it off, the copy comes back expanded.
    for (const TCase& Case : {TCase{true, true}, TCase{false, false}}) {
        FXScrollbar Original(nullptr);
        Original.SetAutoMinimise(Case.AutoMinimise);
        Original.SetMinimised(false);
        // Range before value: set first, 2^33 would be clamped to the default maximum of 100.
        Original.SetMin(-(int64_t(1) << 40));
        Original.SetMax(int64_t(1) << 41);
        Original.SetValue(int64_t(1) << 33);
        Original.SetOrientation(FXOrientation::Horizontal);

        Platform::Streams::TMemoryStream Stream;
        Platform::ComponentStreams::WriteComponent(Stream, &Original);
        // Writing leaves the position behind the data, so reading has to start again from 0.
        Stream.SetPosition(0);
        FXScrollbar Copy(nullptr);
        Platform::ComponentStreams::ReadComponent(Stream, &Copy);

        SCOPED_TRACE(Case.AutoMinimise);
        EXPECT_EQ(Copy.AutoMinimise(), Case.AutoMinimise);
        EXPECT_EQ(Copy.Minimised(), Case.ReadMinimised);
        EXPECT_EQ(Copy.Min(), -(int64_t(1) << 40));
        EXPECT_EQ(Copy.Max(), int64_t(1) << 41);
        // A reader that clamped at once would hold the value against the copy's default range
        // 0..100 and end with 100.
        EXPECT_EQ(Copy.Value(), int64_t(1) << 33) << "the value survives although it comes before its range";
        EXPECT_EQ(Copy.Orientation(), FXOrientation::Horizontal);
        // The size has to be exchanged once in total. If reading exchanged an already horizontal
        // size again, the copy would be 12 by 225.
        EXPECT_EQ(Copy.Width(), 225);
        EXPECT_EQ(Copy.Height(), 12);
    }
}

// --- Colours and screen readers --------------------------------------------------------------------------------

TEST_F(ScrollbarLogic, SliderStandsOutOfTheTrackInBothThemes) {
    for (bool Dark : {false, true}) {
        // The mode is set before the bar is built, so the bar resolves its colours under the theme
        // being tested.
        ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
        FXScrollbar Bar(nullptr);
        Layout(Bar);
        const TColor Interior = Bar.DrawColors().BackGroundInterior();
        // The slider colour is the track colour shifted by 75, with opposite signs in the two
        // themes.
        EXPECT_EQ(Bar.DrawColors().ForeGround(), ChangeColorLight(Interior, Dark ? 75 : -75)) << Dark;
        EXPECT_EQ(Bar.Background(), Bar.DrawColors().BackGround());
    }
}

TEST_F(ScrollbarLogic, ScreenReadersHearAScrollBarWithItsPosition) {
    auto Bar = Make();
    EXPECT_EQ(Bar->AccessibleRole(), ROLE_SYSTEM_SCROLLBAR);
    Bar->SetMax(200);
    Bar->SetValue(50);
    // Without a hint the name falls back to the orientation; 50 of 200 gives the 25%.
    EXPECT_EQ(Bar->AccessibleName(), L"Vertical scroll bar 25%");
    // The hint replaces the fallback words, while the percentage is still appended from the
    // current value.
    Bar->SetHint(L"Process list");
    Bar->SetValue(200);
    EXPECT_EQ(Bar->AccessibleName(), L"Process list 100%");
}
