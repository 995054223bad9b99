// The check box on real windows: the check mark and the dash as they stand once the animation has ended (drawn in
// the box's background colour, told apart here from the form's colour that shows through), the animation timer
// that stops by itself, Space on the focused box (once per press), a click and the hand cursor over the box.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.Checkbox.h"
#include "Orvex.Linker.h"
#include "Orvex.ThemeManager.h"
#include "MessagePump.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Threads.h"

using namespace Orvex::Checkbox;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::Round;
using Orvex::Types::Trunc;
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
using Platform::Threads::ProcessMessagesUntil;
using TestSupport::ColorAt;

namespace {

using TestSupport::PumpApplication;
using TestSupport::TLinkedForm;

constexpr TColor FormBack = MakeColor(200, 210, 220);
// The box's own background: the colour the mark is drawn in, unlike the form's that shows through around it.
constexpr TColor MarkColor = MakeColor(230, 30, 40);

std::unique_ptr<TBitmap> Picture(FXCheckBox* Box) {
    auto Result = std::make_unique<TBitmap>(Box->Width(), Box->Height());
    Box->DrawTo(Result->Canvas(), Box->AbsoluteRect());
    return Result;
}

// The smallest rectangle of the pixels in Area that are close to Color (empty when none is).
TRect InkOf(const TBitmap& Bitmap, const TRect& Area, TColor Color) {
    TRect Ink{Area.right, Area.bottom, Area.left, Area.top};
    for (int Y = Area.top; Y < Area.bottom; ++Y)
        for (int X = Area.left; X < Area.right; ++X) {
            const TColor C = ColorAt(Bitmap, X, Y);
            if (TestSupport::Near(GetRed(C), GetRed(Color), 40) &&
                TestSupport::Near(GetGreen(C), GetGreen(Color), 40) &&
                TestSupport::Near(GetBlue(C), GetBlue(Color), 40)) {
                Ink.left = std::min<LONG>(Ink.left, X);
                Ink.top = std::min<LONG>(Ink.top, Y);
                Ink.right = std::max<LONG>(Ink.right, X + 1);
                Ink.bottom = std::max<LONG>(Ink.bottom, Y + 1);
            }
        }
    return Ink;
}

class CheckBoxWindow : public ::testing::Test {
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

    FXCheckBox* Add(int Left, int Top) {
        auto* Box = new FXCheckBox(Form);
        Box->CustomColors()->SetLightBackGround(MarkColor);
        Box->CustomColors()->SetEnabled(true);
        Box->SetBounds(Left, Top, 180, 60);
        Box->SetParent(Form);
        Box->AllocateHandles();
        PumpApplication();
        return Box;
    }

    TLinkedForm* Form = nullptr;
};

// The box made square on its width and centred vertically, where the mark and the dash are drawn.
TRect MarkSquare(const FXCheckBox& Box) {
    TRect R = Box.IconRect;
    const int W = RectWidth(R);
    R.top += (RectHeight(R) - W) / 2;
    R.bottom = R.top + W;
    return R;
}

}  // namespace

TEST_F(CheckBoxWindow, TheCheckMarkStandsCompleteOnceTheAnimationHasEndedAndTheTimerIsGone) {
    FXCheckBox* Box = Add(10, 10);
    const TRect Square = MarkSquare(*Box);
    const TRect Before = InkOf(*Picture(Box), Square, MarkColor);
    EXPECT_TRUE(IsRectEmpty(&Before)) << "no mark on an unchecked box";

    Box->SetState(FXCheckBoxState::Checked);
    EXPECT_TRUE(Box->Animating());
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Box->Animating(); }, 3000));
    EXPECT_EQ(Box->AnimationStatus(), 100);
    PumpApplication();

    const int W = RectWidth(Square);
    const int CX = (Square.left + Square.right) / 2, CY = (Square.top + Square.bottom) / 2;
    const TRect Expected{CX - Trunc(W / 4.0), CY - Trunc(W / 4.0), CX + Trunc(W / 4.0), CY + Trunc(W / 10.0)};
    const TRect Mark = InkOf(*Picture(Box), Square, MarkColor);
    EXPECT_NEAR(Mark.left, Expected.left, 2);
    EXPECT_NEAR(Mark.right, Expected.right, 2) << "the second stroke reaches its end";
    EXPECT_NEAR(Mark.top, Expected.top, 2);
    EXPECT_NEAR(Mark.bottom, Expected.bottom, 2);

    // Unchecking never animates: the next picture is the empty box again.
    Box->SetState(FXCheckBoxState::Unchecked);
    EXPECT_FALSE(Box->Animating());
    const TRect After = InkOf(*Picture(Box), Square, MarkColor);
    EXPECT_TRUE(IsRectEmpty(&After));
}

TEST_F(CheckBoxWindow, TheGrayedDashGrowsToItsFullLengthAndStops) {
    FXCheckBox* Box = Add(10, 10);
    Box->SetState(FXCheckBoxState::Checked);
    Box->SetAllowGrayed(true);
    Box->SetState(FXCheckBoxState::Grayed);
    EXPECT_TRUE(Box->Animating());
    ASSERT_TRUE(ProcessMessagesUntil([&] { return !Box->Animating(); }, 3000));
    PumpApplication();
    const TRect Square = MarkSquare(*Box);
    const int W = RectWidth(Square);
    const int CX = (Square.left + Square.right) / 2, CY = (Square.top + Square.bottom) / 2;
    const TRect Dash = InkOf(*Picture(Box), Square, MarkColor);
    EXPECT_NEAR(Dash.left, CX - Round(W / 3.0), 2);
    EXPECT_NEAR(Dash.right, CX + Round(W / 3.0) - 1, 2);
    EXPECT_NEAR((Dash.top + Dash.bottom) / 2, CY - 1, 1);
    EXPECT_LE(RectHeight(Dash), 4) << "a dash, not a mark";
}

TEST_F(CheckBoxWindow, SpaceTogglesTheFocusedBoxOncePerPressAndAClickToggles) {
    FXCheckBox* Box = Add(10, 10);
    Box->SetAnimationEnabled(false);
    int Changes = 0;
    Box->SetOnChange([&](TObject*) { ++Changes; });
    Box->SetFocus();
    PumpApplication();
    ASSERT_TRUE(Box->Focused());
    const HWND Window = Box->Handle();

    PostMessageW(Window, WM_KEYDOWN, VK_SPACE, 1);
    PumpApplication();
    PostMessageW(Window, WM_KEYDOWN, VK_SPACE, 0x40000001);  // the held key repeats
    PumpApplication();
    PostMessageW(Window, WM_KEYUP, VK_SPACE, 0xC0000001);
    PumpApplication();
    EXPECT_EQ(Box->State(), FXCheckBoxState::Checked);
    EXPECT_EQ(Changes, 1);

    PostMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 30));
    PumpApplication();
    PostMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(8, 30));
    PumpApplication();
    EXPECT_EQ(Box->State(), FXCheckBoxState::Unchecked);
    EXPECT_EQ(Changes, 2);
}

TEST_F(CheckBoxWindow, AHandCursorOverTheBoxWhenAsked) {
    FXCheckBox* Box = Add(10, 10);
    Box->SetAutomaticCursorPointer(true);
    PostMessageW(Box->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Box->IconRect.left + 2, 30));
    PumpApplication();
    EXPECT_EQ(Box->Cursor(), Platform::Controls::crHandPoint);
    PostMessageW(Box->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(150, 30));
    PumpApplication();
    EXPECT_EQ(Box->Cursor(), Platform::Controls::crDefault);
}
