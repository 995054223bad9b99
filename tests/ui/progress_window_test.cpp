// The progress bar on real windows: the painted track and bar at 0, 50 and 100 in both orientations, the value
// glide and the intermediate sweep on a real message loop (the value is reached, the painted value travels, and no
// thread of the control is left running afterwards), switching the sweep off, and 192 DPI.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "MessagePump.h"
#include "Orvex.Linker.h"
#include "Orvex.Progress.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "ProcessThreads.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"

using namespace Orvex::Progress;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TObject;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using TestSupport::ColorAt;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

using TestSupport::PumpApplication;
using TestSupport::TLinkedForm;

// Far from the light theme's track colour of 43, 43, 43, so a pixel the bar leaves uncovered can
// be told from a painted one.
constexpr TColor FormBack = MakeColor(200, 210, 220);

// Draws the bar into a bitmap of its own size instead of reading the screen, so other windows
// lying over the form cannot change the result. The caller owns the bitmap.
std::unique_ptr<TBitmap> Picture(FXProgress* Bar) {
    auto Result = std::make_unique<TBitmap>(Bar->Width(), Bar->Height());
    Bar->DrawTo(Result->Canvas(), Bar->AbsoluteRect());
    return Result;
}

// Some callers raise the tolerance to 40 where a looser match is enough, such as the row at the
// edge of the bar.
bool Close(TColor A, TColor B, int Tolerance = 8) {
    return TestSupport::NearColor(A, B, Tolerance);
}

// Each test gets its own visible form in the light theme, on which the fixed Paused and Error
// colours below depend. Messages are pumped after showing and after deleting the form, so that
// queued work is done before the next step.
class ProgressWindow : public ::testing::Test {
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

    // Makes a bar at 10, 10 on the form. The parent is set before AllocateHandles because a child
    // window needs its parent when it is created.
    FXProgress* Add(FXOrientation Orientation, bool Animations) {
        auto* Bar = new FXProgress(Form);
        Bar->SetAnimations(Animations);
        Bar->SetLeft(10);
        Bar->SetTop(10);
        Bar->SetParent(Form);
        Bar->AllocateHandles();
        // No bounds are set here: turning the bar must itself swap 200 x 20 to 20 x 200, which the
        // first test asserts before it looks at pixels.
        Bar->SetOrientation(Orientation);
        PumpApplication();
        return Bar;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- What the bar draws ----------------------------------------------------------------------------------------

TEST_F(ProgressWindow, TrackAndBarAtZeroHalfAndFullInBothOrientations) {
    for (FXOrientation Orientation : {FXOrientation::Horizontal, FXOrientation::Vertical}) {
        FXProgress* Bar = Add(Orientation, false);
        const bool Horizontal = Orientation == FXOrientation::Horizontal;
        ASSERT_EQ(Bar->Width(), Horizontal ? 200 : 20);
        ASSERT_EQ(Bar->Height(), Horizontal ? 20 : 200);
        const TColor Track = Bar->DrawColors().BackGroundInterior();
        const TColor Fill = Bar->BarColor();
        // If track and fill looked alike, the pixel checks below could not tell a full bar from an
        // empty one.
        ASSERT_FALSE(Close(Track, Fill));
        // Points along the axis (at 20 %, 80 %, and just before the end) on the centre line, and one beside.
        auto At = [&](TBitmap& B, int Along, int Across) {
            // Swaps the coordinates for a vertical bar, so one set of points serves both
            // orientations. Across 10 is the middle of the 20 pixels.
            return Horizontal ? ColorAt(B, Along, Across) : ColorAt(B, Across, Along);
        };
        for (float Value : {0.0f, 50.0f, 100.0f}) {
            Bar->SetValue(Value);
            PumpApplication();
            auto Shown = Picture(Bar);
            SCOPED_TRACE(std::string(Horizontal ? "horizontal " : "vertical ") + std::to_string(int(Value)));
            // At 50 the fill ends near pixel 100, so 40 shows the fill while 160 and 190 show the
            // track. At 100 it ends at 199 and covers all three.
            const TColor Early = At(*Shown, 40, 10), Late = At(*Shown, 160, 10), End = At(*Shown, 190, 10);
            EXPECT_TRUE(Close(Early, Value > 0 ? Fill : Track)) << TestSupport::ColorText(Early);
            EXPECT_TRUE(Close(Late, Value == 100 ? Fill : Track)) << TestSupport::ColorText(Late);
            EXPECT_TRUE(Close(End, Value == 100 ? Fill : Track)) << TestSupport::ColorText(End);
            // Outside the bar's thickness the form shows through.
            EXPECT_TRUE(Close(At(*Shown, 100, 3), FormBack)) << TestSupport::ColorText(At(*Shown, 100, 3));
            // The bar takes rows 8 to 11, so 3 and 16 lie clear of it on either side.
            EXPECT_TRUE(Close(At(*Shown, 100, 16), FormBack)) << TestSupport::ColorText(At(*Shown, 100, 16));
            // The bar is thicker than the track: the row just outside the track is bar colour or the form.
            EXPECT_TRUE(Close(At(*Shown, 160, 8), Value == 100 ? Fill : FormBack, 40))
                << TestSupport::ColorText(At(*Shown, 160, 8));
        }
        // The next round puts its bar at the same place on the form, so this one has to go first.
        delete Bar;
    }
}

TEST_F(ProgressWindow, PausedPaintsYellowAndErrorRed) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, false);
    // A full bar guarantees that the pixel checked in the middle belongs to the bar and not to the
    // track.
    Bar->SetValue(100);
    for (auto [Kind, Expected] : {std::pair{FXProgressKind::Paused, MakeColor(157, 93, 0)},
                                  std::pair{FXProgressKind::Error, MakeColor(196, 43, 28)}}) {
        Bar->SetProgressKind(Kind);
        PumpApplication();
        auto Shown = Picture(Bar);
        EXPECT_TRUE(Close(ColorAt(*Shown, 100, 10), Expected)) << TestSupport::ColorText(ColorAt(*Shown, 100, 10));
    }
}

// --- The glide and the sweep -----------------------------------------------------------------------------------

TEST_F(ProgressWindow, GlideTravelsToTheNewValueAndLeavesNoThreadBehind) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, true);
    PumpApplication();
    // Counted once the window exists and the queue is empty, so threads that came with the window
    // do not pass for glide threads.
    const int Baseline = TestSupport::ThreadCount();
    ASSERT_GT(Baseline, 0);
    std::vector<int> Widths;
    // Records the bar width at each paint. The handler refers to local variables while the bar
    // outlives this function, which is why it is removed at the end.
    Bar->SetOnPaintBuffer([&](TObject*) { Widths.push_back(RectWidth(Bar->FilledRect)); });
    Bar->SetValue(80);
    EXPECT_TRUE(Bar->Gliding());
    EXPECT_GT(TestSupport::ThreadCount(), Baseline) << "the glide runs on a thread of its own";
    // ValueAdd is the distance of the painted value from the target: 80 + -80 = 0, the old value.
    // It is read before any message is pumped and shrinks to 0 by the end.
    EXPECT_FLOAT_EQ(Bar->ValueAdd(), -80) << "the glide starts at the old value";
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Gliding(); }));
    // Lets the last paint happen before the rectangle and the recorded widths are read.
    PumpApplication();
    // 0.8 * 199 = 159.2, so 159 pixels.
    const int Final = std::lround(0.8 * 199);
    EXPECT_EQ(Bar->ValueAdd(), 0);
    EXPECT_EQ(RectWidth(Bar->FilledRect), Final);
    ASSERT_GE(Widths.size(), 5u) << "the glide paints its steps";
    EXPECT_EQ(Widths.back(), Final);
    for (size_t I = 1; I < Widths.size(); ++I)
        EXPECT_GE(Widths[I], Widths[I - 1]) << "the painted value only travels towards the target";
    // Counts the paints strictly between empty and final. A bar that jumped straight to its target
    // would leave this at 0 and still pass the check on order.
    int InBetween = 0;
    for (int W : Widths)
        InBetween += W > 0 && W < Final;
    EXPECT_GE(InBetween, 3);
    // The thread may take a moment to end after Gliding turns false, so the count is polled and
    // not read once.
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }))
        << "no glide thread stays once it arrived";
    Bar->SetOnPaintBuffer(nullptr);
}

TEST_F(ProgressWindow, ANewValueDuringTheGlideRestartsItTowardsTheNewTarget) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, true);
    Bar->SetValue(90);
    PumpFor(60);
    // Makes sure the first glide is still under way, otherwise the second value would start an
    // ordinary new one.
    ASSERT_TRUE(Bar->Gliding());
    // The new target can lie behind the point already reached, so the glide may have to turn
    // round. It ends at 0.3 * 199 = 59.7, rounded to 60 pixels.
    Bar->SetValue(30);
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Gliding(); }));
    PumpApplication();
    EXPECT_EQ(Bar->ValueAdd(), 0);
    EXPECT_EQ(RectWidth(Bar->FilledRect), std::lround(0.3 * 199));
}

TEST_F(ProgressWindow, IntermediateSegmentSweepsAndStopsWithoutAThreadWhenTheKindChanges) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, true);
    Bar->SetValue(50);
    // The glide to 50 has to finish first, or its thread would be counted in the baseline and hide
    // one left over from the sweep.
    ASSERT_TRUE(PumpUntil([&] { return !Bar->Gliding(); }));
    const int Baseline = TestSupport::ThreadCount();
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    EXPECT_TRUE(Bar->Sweeping());
    ASSERT_TRUE(PumpUntil([&] { return Bar->InterOffset() > 20; }));
    // 200 / 3 = 66.7, rounded up to 67.
    EXPECT_EQ(Bar->InterSize(), 67) << "a short segment is a third of the track";
    EXPECT_EQ(Bar->FilledRect.left, Bar->InterOffset());
    // The segment wraps, comes back longer from before the start, and moves faster.
    ASSERT_TRUE(PumpUntil([&] { return Bar->InterOffset() < 0; }));
    // On its way back in, the segment is 200 / 2.2 = 90.9 pixels long, rounded up to 91.
    EXPECT_EQ(Bar->InterSize(), int(std::ceil(200 / 2.2)));
    {
        auto Shown = Picture(Bar);
        // Only the segment is painted: the track beyond it shows the form.
        const int Beyond = std::max(int(Bar->FilledRect.right) + 5, 150);
        // The point lies at least 5 pixels past the segment and never before 150. With a right
        // edge of 60 it is 150, with 170 it is 175, and with 197 it would be 202, outside the
        // picture, so the check is skipped.
        if (Beyond < 200) {
            EXPECT_TRUE(Close(ColorAt(*Shown, Beyond, 10), FormBack, 40));
        }
    }

    Bar->SetProgressKind(FXProgressKind::Normal);
    EXPECT_FALSE(Bar->Sweeping()) << "switching off waits for the thread";
    // Can be read as the final offset because the kind change returns only after the sweep has
    // ended. If it moved during the next 80 ms, a thread would still be running.
    const int Offset = Bar->InterOffset();
    PumpFor(80);
    EXPECT_EQ(Bar->InterOffset(), Offset);
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }));
    // The track and the value bar are back.
    auto Shown = Picture(Bar);
    // The value of 50 survived the sweep: 40 lies in the filled half and 160 on the bare track.
    EXPECT_TRUE(Close(ColorAt(*Shown, 40, 10), Bar->BarColor()));
    EXPECT_TRUE(Close(ColorAt(*Shown, 160, 10), Bar->DrawColors().BackGroundInterior()));
}

TEST_F(ProgressWindow, DestroyingAMovingBarEndsItsThreads) {
    // Taken before the bar exists, unlike in the tests above, because here the whole control goes
    // away again.
    const int Baseline = TestSupport::ThreadCount();
    FXProgress* Bar = Add(FXOrientation::Horizontal, true);
    Bar->SetValue(70);
    // Follows the new value directly, so the bar is deleted shortly after both a glide and a sweep
    // were asked for.
    Bar->SetProgressKind(FXProgressKind::Intermediate);
    PumpFor(30);
    delete Bar;
    EXPECT_TRUE(PumpUntil([&] { return TestSupport::ThreadCount() <= Baseline; }));
    PumpFor(50);  // nothing calls back into the freed control
}

// --- Screen readers ------------------------------------------------------------------------------------------

TEST_F(ProgressWindow, ItsWindowHandsOutAProgressBarObjectWhoseNameCarriesTheValue) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, false);
    Bar->SetHint(L"Uninstalling");
    Bar->SetValue(30);
    IAccessible* Object = nullptr;
    // Asks the window itself for its object, the way a screen reader does, instead of calling the
    // bar's methods. Success hands over a reference, which the Release at the end gives back.
    ASSERT_EQ(AccessibleObjectFromWindow(Bar->Handle(), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&Object)),
              S_OK);
    ASSERT_NE(Object, nullptr);
    VARIANT Self;
    VariantInit(&Self);
    // CHILDID_SELF in a VT_I4 variant addresses the object itself and not one of its children.
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    VARIANT Role;
    VariantInit(&Role);
    ASSERT_EQ(Object->get_accRole(Self, &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_PROGRESSBAR);
    // Asks afresh on each call, so a later change of value shows up. The text belongs to the
    // caller and is freed after copying; SysFreeString accepts null.
    auto Name = [&] {
        BSTR Text = nullptr;
        Object->get_accName(Self, &Text);
        std::wstring Result = Text ? std::wstring(Text, SysStringLen(Text)) : std::wstring();
        SysFreeString(Text);
        return Result;
    };
    // Screen readers read a progress bar's value from its value property.
    auto Value = [&] {
        BSTR Text = nullptr;
        // An answer other than S_OK reads as an empty string, which fails the comparison below.
        const HRESULT Result = Object->get_accValue(Self, &Text);
        std::wstring Read = Result == S_OK && Text ? std::wstring(Text, SysStringLen(Text)) : std::wstring();
        SysFreeString(Text);
        return Read;
    };
    EXPECT_EQ(Name(), L"Uninstalling 30%");
    EXPECT_EQ(Value(), L"30%");
    // The object fetched earlier is kept on purpose: it must report the current value and not the
    // one from when it was handed out.
    Bar->SetValue(65);
    EXPECT_EQ(Name(), L"Uninstalling 65%");
    EXPECT_EQ(Value(), L"65%");
    Object->Release();
}

// --- DPI -------------------------------------------------------------------------------------------------------

TEST_F(ProgressWindow, At192DpiTheBarDoublesButItsLinesKeepTheirThickness) {
    FXProgress* Bar = Add(FXOrientation::Horizontal, false);
    Bar->SetValue(50);
    // 192 is twice the standard 96 DPI, so 200 x 20 becomes 400 x 40.
    Bar->ScaleForPPI(192);
    PumpApplication();
    EXPECT_EQ(Bar->Width(), 400);
    EXPECT_EQ(Bar->Height(), 40);
    EXPECT_EQ(Bar->ProgressActiveLineSize(), 4);
    EXPECT_EQ(RectHeight(Bar->FilledRect), 4);
    // The line keeps its 4 pixels and is centred in the new height: (40 - 4) / 2 = 18.
    EXPECT_EQ(Bar->FilledRect.top, 18);
    // 0.5 * 399 = 199.5, so either neighbour is accepted.
    EXPECT_NEAR(RectWidth(Bar->FilledRect), 200, 1);
    auto Shown = Picture(Bar);
    // Row 20 is the middle of the new height. Pixel 100 lies in the filled half and 300 on the
    // track.
    EXPECT_TRUE(Close(ColorAt(*Shown, 100, 20), Bar->BarColor()));
    EXPECT_TRUE(Close(ColorAt(*Shown, 300, 20), Bar->DrawColors().BackGroundInterior()));
}
