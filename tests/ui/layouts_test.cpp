// The layout and the panel on real windows: the colour each fills with (theme, custom, disabled), the solid fill
// over what lies behind, the fill margins children are aligned in, the accent bar of the panel and its repaint on
// resize, the panel's colour refresh while read, the relay of the framework's messages, and both at 192 DPI.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <tuple>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.Controls.h"
#include "Orvex.Layouts.h"
#include "Orvex.Linker.h"
#include "Orvex.Panels.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"

using namespace Orvex::Layouts;
using namespace Orvex::Panels;
using Orvex::Controls::FXWindowsControl;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TObject;
using Platform::Controls::TAlign;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::clBlue;
using Platform::Graphics::clLime;
using Platform::Graphics::clRed;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TBitmap;
using TestSupport::ColorAt;
using TestSupport::WindowPixel;

namespace {

using TestSupport::TLinkedForm;

constexpr TColor FormBack = MakeColor(10, 20, 30);

// An opaque red block.
class TBlock : public FXWindowsControl {
public:
    explicit TBlock(TComponent* AOwner) : FXWindowsControl(AOwner) { SetTransparent(false); }
    // The window is destroyed while the object is still a TBlock. Messages sent during that
    // teardown can reach no override further down, so a TListeningBlock, whose Heard is already
    // gone by then, no longer gets them in its WndProc.
    ~TBlock() override { DestroyHandle(); }

protected:
    void PaintBuffer() override {
        SetColor(clRed);
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
};

// A transparent block that shows what lies behind it, with a blue mark in its top-left 4 x 4 pixels.
class TSeeThrough : public FXWindowsControl {
public:
    explicit TSeeThrough(TComponent* AOwner) : FXWindowsControl(AOwner) {}
    ~TSeeThrough() override { DestroyHandle(); }

protected:
    void PaintBuffer() override {
        // The background must come before the mark, or it would cover it. FillRect leaves out the
        // right and bottom edges, so the mark covers 0 to 3 and pixel 4 already shows what lies
        // behind.
        PaintBackground(false);
        Buffer().Brush().SetColor(clBlue);
        Buffer().FillRect(TRect{0, 0, 4, 4});
        FXWindowsControl::PaintBuffer();
    }
};

// Records the framework's messages it hears.
class TListeningBlock : public TBlock {
public:
    using TBlock::TBlock;
    std::vector<UINT> Heard;
    void WndProc(TMessage& Message) override {
        // The window is wider on both sides than the range the panel relays (1536 to 2036), so a
        // message relayed by mistake just outside that range would be recorded too and fail the
        // comparison.
        if (Message.Msg >= 1500 && Message.Msg <= 2100)
            Heard.push_back(Message.Msg);
        TBlock::WndProc(Message);
    }
};

// A rectangle as a comparable, printable value.
std::tuple<int, int, int, int> Edges(const TRect& R) {
    return {R.left, R.top, R.right, R.bottom};
}

// Several short rounds instead of one, so that messages posted while others are handled, and the
// paints they cause, are picked up by a later round. Each call costs at least about 25 ms.
void Pump() {
    for (int I = 0; I < 5; ++I) {
        Application().ProcessMessages();
        Sleep(5);
    }
}

// The bitmap takes the control's size at the time of the call, so pixel positions in the checks
// count from the control's own corner. Each call draws afresh; in ColorAt(*Picture(X), ...) the
// temporary lives until the whole expression is done.
std::unique_ptr<TBitmap> Picture(FXWindowsControl* Control) {
    auto Result = std::make_unique<TBitmap>(Control->Width(), Control->Height());
    Control->DrawTo(Result->Canvas(), Control->AbsoluteRect());
    return Result;
}

// The panel as its window paints it.
std::unique_ptr<TBitmap> Picture(FXPanel* Panel) {
    auto Result = std::make_unique<TBitmap>(Panel->Width(), Panel->Height());
    Panel->PaintTo(Result->Canvas(), 0, 0);
    return Result;
}

// Each test gets its own shown form with the theme forced to light. The theme mode is shared
// beyond the form, so SetUp saves it before changing it and TearDown puts it back.
class ContainerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Mode = ThemeManager().DarkThemeMode();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, FormBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 400, 300);
        Form->Show();
        Pump();
    }
    // The form goes first, so the theme mode changes back with the form already gone. The last
    // Pump clears pending messages before the next test starts.
    void TearDown() override {
        delete Form;
        ThemeManager().SetDarkThemeMode(Mode);
        Pump();
    }

    // The form is the owner even when AParent is another control, so tests keep plain pointers and
    // delete nothing themselves. The handle is requested last because a child window is created
    // inside its parent's window.
    template <class T>
    T* Add(int Left, int Top, int Width, int Height, Platform::Controls::TWinControl* AParent = nullptr) {
        T* Control = new T(Form);
        Control->SetBounds(Left, Top, Width, Height);
        Control->SetParent(AParent ? AParent : Form);
        Control->HandleNeeded();
        return Control;
    }

    TLinkedForm* Form = nullptr;
    FXDarkSetting Mode = FXDarkSetting::Auto;
};

}  // namespace

// --- Layout --------------------------------------------------------------------------------------------------

TEST_F(ContainerWindow, LayoutFillsWithTheBackgroundOrTheContentColourOfTheTheme) {
    FXLayout* Layout = Add<FXLayout>(10, 10, 100, 80);
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), ThemeManager().SystemColor.BackGround());
    Layout->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), ThemeManager().SystemColor.BackGroundInterior());
    EXPECT_EQ(Layout->Background(), ThemeManager().SystemColor.BackGround());  // what children ask for

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    Layout->UpdateTheme(true);
    // The expected colour is read after the switch, so this compares with the dark interior
    // colour. The Content choice has to survive the theme change.
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), ThemeManager().SystemColor.BackGroundInterior());
}

TEST_F(ContainerWindow, LayoutTakesItsCustomColoursOnlyWhileEnabled) {
    FXLayout* Layout = Add<FXLayout>(10, 10, 100, 80);
    const TColor Custom = MakeColor(40, 160, 60);
    // Light and dark get the same colour, so the result does not depend on which theme is active.
    Layout->CustomColors()->SetLightBackGround(Custom);
    Layout->CustomColors()->SetDarkBackGround(Custom);
    Layout->CustomColors()->SetEnabled(true);  // notifies the layout, which reloads its colours
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), Custom);
    EXPECT_NE(Layout->DrawColors().ForeGround(), DisabledLayoutForeground);

    // The custom set stays enabled here; being disabled outranks it, and the layout falls back to
    // the theme's background.
    Layout->SetEnabled(false);
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), ThemeManager().SystemColor.BackGround());
    EXPECT_EQ(Layout->DrawColors().ForeGround(), DisabledLayoutForeground);
}

TEST_F(ContainerWindow, KeepSolidHidesWhatLiesBehindEvenWhenTransparent) {
    // The block is added before the layout and so lies behind it. Layout pixel (50, 40) is form
    // pixel (60, 50), well inside the red, which makes red the sign that the layout let its
    // background through.
    Add<TBlock>(0, 0, 200, 200);
    FXLayout* Layout = Add<FXLayout>(10, 10, 100, 80);
    Layout->SetTransparent(true);
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), clRed);
    Layout->SetKeepSolid(true);
    EXPECT_EQ(ColorAt(*Picture(Layout), 50, 40), ThemeManager().SystemColor.BackGround());
}

// An opaque layout keeps no bitmap, only its colour: its window, its copies and the background of its transparent
// children all show that colour, at any size and opacity; a layout that somebody paints on keeps its picture.
TEST_F(ContainerWindow, AnOpaqueLayoutIsItsColourWhereverItsPictureIsUsed) {
    // The block reaches beyond the layout even after it grows to 210 x 160 on the form, so a part
    // left unfilled would show red.
    Add<TBlock>(0, 0, 300, 200);
    FXLayout* Layout = Add<FXLayout>(10, 10, 120, 80);
    auto* Child = Add<TSeeThrough>(20, 20, 30, 30, Layout);
    Pump();
    const TColor Back = ThemeManager().SystemColor.BackGround();
    EXPECT_EQ(WindowPixel(Layout->Handle(), 100, 70), Back);
    EXPECT_EQ(WindowPixel(Child->Handle(), 20, 20), Back);
    EXPECT_EQ(WindowPixel(Child->Handle(), 1, 1), clBlue);
    EXPECT_EQ(ColorAt(*Picture(Layout), 110, 5), Back);
    // The child sits at (20, 20): layout pixel (25, 25) is its pixel (5, 5), just past the blue
    // mark, and (21, 21) is its pixel (1, 1), inside the mark.
    EXPECT_EQ(ColorAt(*Picture(Layout), 25, 25), Back);  // the child drawn at its place
    EXPECT_EQ(ColorAt(*Picture(Layout), 21, 21), clBlue);

    // Grown, and the content colour: all of it follows.
    Layout->SetBounds(10, 10, 200, 150);
    Layout->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
    Pump();
    const TColor Interior = ThemeManager().SystemColor.BackGroundInterior();
    // (190, 140) lies outside the former 120 x 80 area, so it proves that the fill follows the new
    // size and not just the new colour.
    EXPECT_EQ(WindowPixel(Layout->Handle(), 190, 140), Interior);
    EXPECT_EQ(WindowPixel(Child->Handle(), 20, 20), Interior);
    EXPECT_EQ(ColorAt(*Picture(Layout), 190, 140), Interior);

    // Half opaque over the red block: the copy blends the colour half over what it is drawn on.
    Layout->SetOpacity(50);
    TBitmap Over(200, 150);
    Over.Canvas().Brush().SetColor(clRed);
    Over.Canvas().FillRect(TRect{0, 0, 200, 150});
    Layout->DrawTo(Over.Canvas(), Layout->AbsoluteRect());
    const TColor Blend = ColorAt(Over, 190, 140);
    // Red is 255 underneath and green is 0, so the two channels are halved differently: an
    // interior of 240 would give (255 + 240) / 2 = 247 for red and 120 for green. The tolerance of
    // 2 allows for rounding in the blend.
    EXPECT_NEAR(GetRValue(Blend), (255 + GetRValue(Interior)) / 2, 2);
    EXPECT_NEAR(GetGValue(Blend), GetGValue(Interior) / 2, 2);
    Layout->SetOpacity(100);

    // Painted on: the layout's picture holds what its handler drew.
    Layout->SetOnPaintBuffer([Layout](TObject*) {
        Layout->Buffer().Brush().SetColor(clLime);
        Layout->Buffer().FillRect(TRect{150, 100, 160, 110});
    });
    // The handler was set after the last paint, so a new one is requested, and Pump lets it reach
    // the window before WindowPixel reads it.
    Layout->Redraw();
    Pump();
    EXPECT_EQ(ColorAt(*Picture(Layout), 155, 105), clLime);
    EXPECT_EQ(WindowPixel(Layout->Handle(), 155, 105), clLime);
    EXPECT_EQ(ColorAt(*Picture(Layout), 190, 140), Interior);
}

TEST_F(ContainerWindow, ChildrenAreAlignedInsideTheFillMargins) {
    FXLayout* Layout = Add<FXLayout>(10, 10, 200, 150);
    Layout->PaddingFill()->SetAround(12);
    Layout->InnerMarginsFill()->SetLeft(5);
    TBlock* Child = Add<TBlock>(0, 0, 10, 10, Layout);
    Child->SetAlign(TAlign::alClient);
    // Left is 12 of padding plus 5 of inner margin; the other sides have the padding alone: 200 -
    // 12 = 188 and 150 - 12 = 138. The child's own 10 x 10 size gives way to alClient.
    EXPECT_EQ(Edges(Child->BoundsRect()), Edges(TRect{17, 12, 188, 138}));

    Layout->ScaleForPPI(192);
    EXPECT_EQ(Layout->PaddingFill()->AbsoluteTop(), 24);
    // 192 is twice 96 DPI, so the layout becomes 400 x 300 and the margins double with it: 2 * 17
    // = 34 on the left, 400 - 24 = 376 and 300 - 24 = 276.
    EXPECT_EQ(Edges(Child->BoundsRect()), Edges(TRect{34, 24, 376, 276}));
}

TEST_F(ContainerWindow, LayoutIsAGroupingThatNeitherTakesFocusNorRepaintsOnHover) {
    FXLayout* Layout = Add<FXLayout>(10, 10, 100, 80);
    int Paints = 0;
    // The counter is attached after the window exists, so paints from its creation are not
    // counted.
    Layout->SetOnPaintBuffer([&](TObject*) { ++Paints; });
    SendMessageW(Layout->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    SendMessageW(Layout->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Paints, 0);
    EXPECT_FALSE(Layout->TabStop());
    EXPECT_FALSE(Layout->Transparent());
    EXPECT_EQ(Layout->AccessibleRole(), 0x14);  // ROLE_SYSTEM_GROUPING
}

// --- Panel ---------------------------------------------------------------------------------------------------

TEST_F(ContainerWindow, PanelAccentBarRunsTenPixelsInsideTheEdges) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 120, 30);
    Panel->SetAccentLine(true);
    const auto Shown = Picture(Panel);
    const TColor Back = ThemeManager().SystemColor.BackGround();
    const TColor Accent = Panel->DrawColors().Accent();
    // In a panel 30 high the bar covers y = 10 up to 20. Rows 11 and 18 test its ends from inside,
    // 8 and 21 from outside; x = 14 lies in the bar, 6 and 20 beside it.
    EXPECT_EQ(ColorAt(*Shown, 14, 15), Accent);
    EXPECT_EQ(ColorAt(*Shown, 14, 11), Accent);
    EXPECT_EQ(ColorAt(*Shown, 14, 18), Accent);
    EXPECT_EQ(ColorAt(*Shown, 14, 8), Back);   // above y = 10
    EXPECT_EQ(ColorAt(*Shown, 14, 21), Back);  // below y = 20
    EXPECT_EQ(ColorAt(*Shown, 6, 15), Back);
    EXPECT_EQ(ColorAt(*Shown, 20, 15), Back);  // the bar is 8 wide

    Panel->SetAccentLine(false);
    EXPECT_EQ(ColorAt(*Picture(Panel), 14, 15), Back);
}

TEST_F(ContainerWindow, PanelAtTwiceTheDpiDrawsATwiceAsLargeBar) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 120, 60);
    Panel->SetAccentLine(true);
    Panel->ScaleForPPI(192);
    EXPECT_EQ(Panel->AccentLineWidth(), 16);
    // The rows below depend on this height, so the test stops here if it is wrong. With the inset
    // doubled to 20, the bar runs from 20 to 100: row 22 is inside, row 16 above it.
    ASSERT_EQ(Panel->Height(), 120);
    const auto Shown = Picture(Panel);
    const TColor Accent = Panel->DrawColors().Accent();
    EXPECT_EQ(ColorAt(*Shown, 28, 60), Accent);
    EXPECT_EQ(ColorAt(*Shown, 28, 22), Accent);
    EXPECT_NE(ColorAt(*Shown, 28, 16), Accent);
    EXPECT_NE(ColorAt(*Shown, 38, 60), Accent);
}

TEST_F(ContainerWindow, ResizingAPanelWithItsBarRepaintsAllOfIt) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 120, 100);
    Panel->SetAccentLine(true);
    // The first paint must be over before the resize, or its pending area would be measured
    // instead. There is no Pump after SetHeight, since painting would empty the update area. The
    // bar's end moves from 90 to 50, so rows 50 to 59 would keep old accent pixels if only part
    // were repainted.
    Pump();
    Panel->SetHeight(60);  // the bar's lower end moves up, inside the area that stays
    RECT Dirty{};
    ASSERT_TRUE(GetUpdateRect(Panel->Handle(), &Dirty, FALSE));
    EXPECT_EQ(Dirty.top, 0);
    EXPECT_EQ(Dirty.bottom, 60);
}

TEST_F(ContainerWindow, PanelColoursFollowTheThemeTheCustomSetAndTheChosenColour) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 120, 60);
    EXPECT_EQ(Panel->Color(), ThemeManager().SystemColor.BackGround());
    EXPECT_EQ(Panel->Font().Color(), ThemeManager().SystemColor.ForeGround());
    Panel->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
    EXPECT_EQ(Panel->Color(), ThemeManager().SystemColor.BackGroundInterior());
    // Unlike the layout, whose Background() stays the plain background colour under Content, the
    // panel reports the colour it fills with.
    EXPECT_EQ(Panel->Background(), Panel->Color());
    EXPECT_FALSE(Panel->ParentColor());

    const TColor Custom = MakeColor(200, 100, 50);
    // Content is still chosen, so the interior pair of the custom set is the one that counts;
    // setting the plain background pair would not show here.
    Panel->CustomColors()->SetLightBackGroundInterior(Custom);
    Panel->CustomColors()->SetDarkBackGroundInterior(Custom);
    Panel->CustomColors()->SetEnabled(true);
    Panel->UpdateTheme(true);
    EXPECT_EQ(Panel->Color(), Custom);
    EXPECT_EQ(ColorAt(*Picture(Panel), 60, 30), Custom);

    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    Panel->CustomColors()->SetEnabled(false);
    Panel->UpdateTheme(true);
    EXPECT_EQ(Panel->Color(), ThemeManager().SystemColor.BackGroundInterior());
}

TEST_F(ContainerWindow, PanelReadFromAStreamOnlyStoresItsBackgroundColour) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 120, 60);
    // ParentColor is switched on first so that a setter that did more than store its value would
    // be noticed: it would turn this off or change the colour.
    Panel->SetParentColor(true);
    const TColor Before = Panel->Color();
    Panel->BeginLoading();
    Panel->SetBackgroundColor(Orvex::Types::FXBackgroundColor::Content);
    EXPECT_EQ(Panel->BackgroundColor(), Orvex::Types::FXBackgroundColor::Content);
    EXPECT_TRUE(Panel->ParentColor());
    EXPECT_EQ(Panel->Color(), Before);
    // Ends the loading state begun above, so the panel is not torn down in the middle of a read.
    Panel->EndReading();
    Panel->Loaded();
}

TEST_F(ContainerWindow, PanelPassesThemeUpdatesAndFrameworkMessagesToItsChildren) {
    FXPanel* Panel = Add<FXPanel>(10, 10, 200, 100);
    FXLayout* Inside = Add<FXLayout>(10, 10, 50, 50, Panel);
    auto* Listener = Add<TListeningBlock>(80, 10, 20, 20, Panel);
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceDark);
    Panel->UpdateTheme(true);
    // Only the panel was told to update, so the dark colour in the layout shows that the call was
    // passed down.
    EXPECT_EQ(ColorAt(*Picture(Inside), 5, 5), ThemeManager().SystemColor.BackGround());
    for (UINT Msg : {1535u, 1536u, 2036u, 2037u})
        Panel->Perform(Msg, 0, 0);
    // The four messages straddle both ends of the relayed range: 1536 and 2036 are its first and
    // last, 1535 and 2037 the nearest outside. Equality also demands that each arrives once and in
    // order.
    EXPECT_EQ(Listener->Heard, (std::vector<UINT>{1536, 2036}));
}
