// The text box on real windows: automatic sizing that measures what painting draws (one line, accelerators,
// margins, wrapped lines, 192 DPI), the anchor point kept while sizing, alignment, wrapped lines, the accent
// colour, what does not repaint, what stays inert while the form is read, and what it tells screen readers.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "LinkedForm.h"
#include "Orvex.Graphics.h"
#include "Orvex.Linker.h"
#include "Orvex.TextBox.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"

using namespace Orvex::TextBox;
using Orvex::Linker::IFXControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXControlState;
using Platform::Classes::TObject;
using Platform::Controls::TAlign;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using TestSupport::InkBounds;

namespace {

using TestSupport::TLinkedForm;

// BoxBack is the colour of the form as well as of the box, and ink is whatever differs from it. A
// test that must tell the two backgrounds apart has to switch the box's custom colours off first.
constexpr TColor BoxBack = MakeColor(250, 250, 250);
constexpr TColor BoxFore = MakeColor(0, 0, 0);
constexpr TColor BoxAccent = MakeColor(0, 0, 230);

// Counts the bounds changes that reach the control.
class TCountingTextBox : public FXTextBox {
public:
    using FXTextBox::FXTextBox;
    // Counts from construction on, including the calls made while Add sets the box up, so a test
    // compares with a value it saved. Calls made inside the base constructor do not reach this
    // override.
    int SetBoundsCalls = 0;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
        ++SetBoundsCalls;
        FXTextBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    }
};

// A rectangle as a comparable, printable value.
std::tuple<int, int, int, int> Edges(const TRect& R) {
    return {R.left, R.top, R.right, R.bottom};
}

// Several rounds with short pauses let messages that arrive as a result of earlier ones be handled
// too. One call takes at least about 25 ms.
void Pump() {
    for (int I = 0; I < 5; ++I) {
        Application().ProcessMessages();
        Sleep(5);
    }
}

// The picture the box presents.
std::unique_ptr<TBitmap> Picture(FXTextBox* Box) {
    // The size is taken at the time of the call, so pixel coordinates are box coordinates. Tests
    // take a fresh picture after each change.
    auto Result = std::make_unique<TBitmap>(Box->Width(), Box->Height());
    Box->DrawTo(Result->Canvas(), Box->AbsoluteRect());
    return Result;
}

// The comparison is exact. Smoothed glyph edges are blends of text and background colour, so
// callers use letters with broad stems, such as HHHH, that contain pixels of the full colour.
bool HasPixel(const TBitmap& Bitmap, TColor Color) {
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            if (TestSupport::ColorAt(Bitmap, X, Y) == Color)
                return true;
    return false;
}

// Width of one line of Text in the box's font, as the system draws it.
int LineWidth(FXTextBox* Box, const std::wstring& Text) {
    // One pixel is enough, because the bitmap just lends a canvas to measure with. The font is
    // taken from the box on each call, so after scaling the result follows the new font.
    TBitmap Measure(1, 1);
    Measure.Canvas().Font().Assign(&Box->Font());
    return Measure.Canvas().TextWidth(Text);
}
// A single bar stands for any text here: the tests expect the same line height whatever the
// characters are.
int LineHeight(FXTextBox* Box) {
    TBitmap Measure(1, 1);
    Measure.Canvas().Font().Assign(&Box->Font());
    return Measure.Canvas().TextHeight(L"|");
}

// Each test works on a fresh, visible form of 400 x 300. Add puts a box with known font and
// colours on it; the expected sizes come from LineWidth and LineHeight, which measure with the
// box's own font, so no pixel size of a font is written into the tests.
class TextBoxWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TLinkedForm(nullptr, BoxBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 400, 300);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        Pump();
    }

    // A box with known colours, a large font and the given text, on the form with its window.
    template <class T = FXTextBox>
    T* Add(const std::wstring& Text, bool AutoSize = true) {
        // T can be a derived box, as with TCountingTextBox. The box is created with the form, and
        // the tests do not delete it themselves.
        T* Box = new T(Form);
        Box->SetAutoSize(AutoSize);
        Box->SetTransparent(false);
        // A negative height gives the character height without internal leading, as in the
        // system's font structure. The 192 DPI test relies on this value when it expects -48.
        Box->Font().SetHeight(-24);
        // Light and dark get the same colours, so the pictures do not depend on the theme in
        // force.
        Box->CustomColors()->SetLightBackGround(BoxBack);
        Box->CustomColors()->SetDarkBackGround(BoxBack);
        Box->CustomColors()->SetLightForeGround(BoxFore);
        Box->CustomColors()->SetDarkForeGround(BoxFore);
        Box->CustomColors()->SetAccent(BoxAccent);
        Box->CustomColors()->SetEnabled(true);
        Box->SetText(Text);
        // Moves the box to (100, 50) and passes its present size back, so that nothing but the
        // position is asked to change.
        Box->SetBounds(100, 50, Box->Width(), Box->Height());
        Box->SetParent(Form);
        Box->AllocateHandles();
        return Box;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- Automatic size ------------------------------------------------------------------------------------------

TEST_F(TextBoxWindow, MadeAtRunTimeItSizesItselfToHelloWorldOnceItHasAWindow) {
    // Built without Add, to show the defaults: no setter for text or automatic sizing is called,
    // yet the box measures its default text once it has a parent and a window.
    FXTextBox* Box = new FXTextBox(Form);
    EXPECT_EQ(Box->Width(), 180);  // no parent, no window: the designed size
    EXPECT_EQ(Box->Height(), 30);
    Box->SetParent(Form);
    Box->AllocateHandles();
    EXPECT_EQ(Box->Text(), L"Hello World");
    EXPECT_EQ(Box->Width(), LineWidth(Box, L"Hello World"));
    EXPECT_EQ(Box->Height(), LineHeight(Box));
}

// Name becomes the suffix of the test's name, so it must consist of ASCII letters, digits or
// underscores and be unique in the list. The two margins add up on each side of the text.
struct TFitCase {
    const wchar_t* Name;
    std::wstring Text;
    bool ShowAccelChar;
    int InnerMargin;
    int InnerMarginsFill;
};

class TextBoxFit : public TextBoxWindow, public ::testing::WithParamInterface<TFitCase> {};

// What the box draws lies inside what it measured, and fills it: nothing is cut, nothing left over.
TEST_P(TextBoxFit, TheSizeItTakesHoldsExactlyTheTextItDraws) {
    const TFitCase& Case = GetParam();
    // Automatic sizing stays off while the case is set up, so the switch further down has to take
    // text, accelerator setting and both margins into account at once.
    FXTextBox* Box = Add(L"x", false);
    Box->SetShowAccelChar(Case.ShowAccelChar);
    Box->SetInnerMargin(Case.InnerMargin);
    Box->InnerMarginsFill()->SetAround(Case.InnerMarginsFill);
    Box->SetText(Case.Text);
    Box->SetAutoSize(true);
    // Margins of 3 and 5 give a frame of 8, which adds 16 to the width and 16 to the height.
    const int Frame = Case.InnerMargin + Case.InnerMarginsFill;
    // The accelerator mark is not drawn, so it must not be measured: "&Uninstall now" is expected
    // to be as wide as "Uninstall now". A case with ShowAccelChar needs an ampersand in its text,
    // since erase throws when find returns npos.
    std::wstring Drawn = Case.Text;
    if (Case.ShowAccelChar)
        Drawn.erase(Drawn.find(L'&'), 1);
    EXPECT_EQ(Box->Width(), LineWidth(Box, Drawn) + 2 * Frame);
    EXPECT_EQ(Box->Height(), LineHeight(Box) + 2 * Frame);

    const auto Shown = Picture(Box);
    const TRect Ink = InkBounds(*Shown, BoxBack);
    EXPECT_GE(Ink.left, Frame);
    EXPECT_GE(Ink.top, Frame);
    EXPECT_LE(Ink.right, Box->Width() - Frame);
    EXPECT_LE(Ink.bottom, Box->Height() - Frame);
    // Glyphs have some empty space at their sides, so the ink is not required to fill the width
    // exactly. Less than three quarters would mean text that is cut or drawn smaller than it was
    // measured.
    EXPECT_GT(RectWidth(Ink), (Box->Width() - 2 * Frame) * 3 / 4) << "the text fills its width";

    // Sizing again changes nothing.
    const int Width = Box->Width();
    Box->UpdateAutoSize();
    EXPECT_EQ(Box->Width(), Width);
}

TEST_F(TextBoxWindow, AnAutoSizedBoxFollowsItsMarginAndAcceleratorMarks) {
    FXTextBox* Box = Add(L"&Next");
    const int Plain = Box->Width();
    // No call to UpdateAutoSize follows the setters in this test: each of them has to resize the
    // box itself.
    Box->SetShowAccelChar(true);
    EXPECT_EQ(Box->Width(), LineWidth(Box, L"Next"));
    EXPECT_LT(Box->Width(), Plain);
    Box->SetInnerMargin(7);
    // The margin of 7 counts on both sides, hence 14.
    EXPECT_EQ(Box->Width(), LineWidth(Box, L"Next") + 14);
    EXPECT_EQ(Box->Height(), LineHeight(Box) + 14);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         TextBoxFit,
                         ::testing::Values(TFitCase{L"Plain", L"Remove program", false, 0, 0},
                                           TFitCase{L"Accelerator", L"&Uninstall now", true, 0, 0},
                                           TFitCase{L"AmpersandAsItIs", L"Save & close", false, 0, 0},
                                           TFitCase{L"InnerMargin", L"Margins", false, 6, 0},
                                           TFitCase{L"InnerMarginsFill", L"Margins", false, 3, 5}),
                         [](const auto& Info) {
                             // Test names are narrow strings, so each wide character is converted
                             // to a char by itself, which suits the plain ASCII names above.
                             return std::string(Info.param.Name, Info.param.Name + wcslen(Info.param.Name));
                         });

TEST_F(TextBoxWindow, WrappedTextKeepsItsWidthAndTakesTheHeightOfItsLinesAndDrawsEveryLine) {
    FXTextBox* Box = Add(L"x", false);
    // The width of 120 is the one that must survive; the height of 30 is a starting value that
    // sizing replaces.
    Box->SetBounds(100, 50, 120, 30);
    Box->SetWordWrap(true);
    // With the default centring, a change of height would move the box up or down; Beginning keeps
    // its top in place and starts the first line at the top of the text area.
    Box->SetLayoutVertical(Orvex::Types::TLayout::Beginning);
    const std::wstring Text = L"one two three four five six";
    Box->SetText(Text);
    Box->SetAutoSize(true);

    TBitmap Measure(1, 1);
    Measure.Canvas().Font().Assign(&Box->Font());
    // The expected lines come from the wrapping function, given the box's font and its text
    // rectangle after sizing. At least three are required, so a text that did not wrap cannot
    // pass.
    const std::vector<std::wstring> Lines = Orvex::Graphics::WrapTextLines(Measure.Canvas(), Text, Box->TextRect);
    ASSERT_GE(Lines.size(), 3u);
    EXPECT_EQ(Box->Width(), 120);
    EXPECT_EQ(Box->Height(), int(Lines.size()) * LineHeight(Box));

    // Every line band has ink, nothing below the last one.
    const auto Shown = Picture(Box);
    const int Line = LineHeight(Box);
    for (size_t I = 0; I < Lines.size(); ++I) {
        TBitmap Band(Box->Width(), Line);
        Band.Canvas().CopyRect(TRect{0, 0, Box->Width(), Line}, Shown->Canvas(),
                               TRect{0, int(I) * Line, Box->Width(), int(I + 1) * Line});
        EXPECT_GT(RectWidth(InkBounds(Band, BoxBack)), 0) << "line " << I;
    }
}

// Growth is positive when the box starts narrower than its text and negative when it starts wider.
// Centred text moves Left by half the growth the other way, Ending by the full growth, Beginning
// not at all.
struct TAnchorCase {
    Orvex::Types::TLayout Layout;
    int Growth;     // measured width minus the current width
    int LeftShift;  // expected change of Left
};

class TextBoxAnchor : public TextBoxWindow, public ::testing::WithParamInterface<TAnchorCase> {};

TEST_P(TextBoxAnchor, SizingKeepsTheTextsAnchorPoint) {
    const TAnchorCase& Case = GetParam();
    FXTextBox* Box = Add(L"Anchored text", false);
    const int Measured = LineWidth(Box, L"Anchored text");
    Box->SetLayoutHorizontal(Case.Layout);
    Box->SetLayoutVertical(Orvex::Types::TLayout::Beginning);
    // The width is off by Growth while the height already fits. For a measured width of 150 and a
    // growth of 10, the box starts at 100 with width 140 and ends at 95 with width 150; the middle
    // stays at 170.
    Box->SetBounds(100, 50, Measured - Case.Growth, LineHeight(Box));
    Box->SetAutoSize(true);
    EXPECT_EQ(Box->Width(), Measured);
    EXPECT_EQ(Box->Left(), 100 + Case.LeftShift);
    EXPECT_EQ(Box->Top(), 50);
}

// Odd growths pin down the rounding: 11 / 2 is cut to 5, so Left moves by -5, and -11 moves it by
// 5, not 6.
INSTANTIATE_TEST_SUITE_P(Cases,
                         TextBoxAnchor,
                         ::testing::Values(TAnchorCase{Orvex::Types::TLayout::Center, 10, -5},
                                           TAnchorCase{Orvex::Types::TLayout::Center, 11, -5},  // towards zero
                                           TAnchorCase{Orvex::Types::TLayout::Center, -11, 5},
                                           TAnchorCase{Orvex::Types::TLayout::Ending, 7, -7},
                                           TAnchorCase{Orvex::Types::TLayout::Beginning, 7, 0}));

TEST_F(TextBoxWindow, VerticalCentringKeepsTheMiddleWhenTheHeightChanges) {
    FXTextBox* Box = Add(L"Middle", false);
    // The box starts 20 taller than one line. Centring splits the loss evenly, so the top moves
    // from 50 to 60.
    Box->SetBounds(100, 50, 200, LineHeight(Box) + 20);
    Box->SetAutoSize(true);  // LayoutVertical is Center by default
    EXPECT_EQ(Box->Height(), LineHeight(Box));
    EXPECT_EQ(Box->Top(), 60);
}

TEST_F(TextBoxWindow, AlignmentFixesTheSidesItOwns) {
    FXTextBox* Client = Add(L"Client", false);
    // Client alignment owns all four sides, so neither switching sizing on nor a longer text may
    // move an edge.
    Client->SetAlign(TAlign::alClient);
    const TRect Before = Client->BoundsRect();
    Client->SetAutoSize(true);
    Client->SetText(L"A much longer text than before");
    EXPECT_EQ(Edges(Client->BoundsRect()), Edges(Before));

    FXTextBox* Top = Add(L"Top", false);
    Top->SetAlign(TAlign::alTop);
    // Read after aligning, because the alignment sets the width. Top alignment leaves the height
    // free, and sizing still fits that to one line.
    const int TopWidth = Top->Width();
    Top->SetAutoSize(true);
    EXPECT_EQ(Top->Width(), TopWidth);
    EXPECT_EQ(Top->Height(), LineHeight(Top));
}

TEST_F(TextBoxWindow, WrappingAnAlignedBoxRepaintsItsLinesThoughItsSizeStays) {
    FXTextBox* Box = Add(L"A text long enough to need a second line here", false);
    Box->SetAlign(TAlign::alClient);
    Box->SetAutoSize(true);
    // The bounds are the same before and after wrapping, so a changed size cannot be what makes
    // the box lay its lines out again; the picture has to show it.
    const TRect Bounds = Box->BoundsRect();
    const TRect OneLine = InkBounds(*Picture(Box), BoxBack);
    Box->SetWordWrap(true);
    EXPECT_EQ(Edges(Box->BoundsRect()), Edges(Bounds));
    const TRect Wrapped = InkBounds(*Picture(Box), BoxBack);
    // A second line must add more than half the height of the first one's ink: 20 rows of ink
    // would have to become more than 30. Moving a single line would not do that.
    EXPECT_GT(RectHeight(Wrapped), RectHeight(OneLine) * 3 / 2);
}

TEST_F(TextBoxWindow, SizingToTheCurrentSizeAndSettingTheSameTextTouchNothing) {
    auto* Box = Add<TCountingTextBox>(L"Steady");
    int Paints = 0;
    // Attached after Add has finished, so the painting done during the set-up is not counted.
    Box->SetOnPaintBuffer([&](TObject*) { ++Paints; });
    const int Calls = Box->SetBoundsCalls;
    Box->UpdateAutoSize();
    EXPECT_EQ(Box->SetBoundsCalls, Calls);
    Box->SetText(L"Steady");
    EXPECT_EQ(Paints, 0);
    // This change proves that the handler is reached at all; without it, zero paints above would
    // say nothing.
    Box->SetText(L"Changed");
    EXPECT_GT(Paints, 0);
}

TEST_F(TextBoxWindow, WhileReadSettersOnlyStoreTheirValues) {
    FXTextBox* Box = Add(L"Before");
    const TRect Bounds = Box->BoundsRect();
    int Paints = 0;
    Box->SetOnPaintBuffer([&](TObject*) { ++Paints; });
    Box->BeginLoading();
    // The text is longer on purpose: outside loading, an automatically sized box would grow at
    // once and the bounds would differ.
    Box->SetText(L"A longer text that was read");
    Box->SetWordWrap(true);
    Box->SetInnerMargin(4);
    EXPECT_EQ(Edges(Box->BoundsRect()), Edges(Bounds));
    EXPECT_EQ(Paints, 0);
    EXPECT_EQ(Box->Text(), L"A longer text that was read");
    Box->EndReading();
    Box->Loaded();
}

TEST_F(TextBoxWindow, AFormThatStoresAutoSizeOffKeepsTheDesignedSize) {
    FXTextBox* Box = new FXTextBox(Form);
    Box->BeginLoading();
    // Sizing is on by default, so it has to be switched off before the box gets its window; the
    // first measurement would otherwise replace 240 x 44.
    Box->SetAutoSize(false);
    Box->SetBounds(20, 20, 240, 44);
    Box->SetText(L"Read");
    Box->EndReading();
    Box->Loaded();
    Box->SetParent(Form);
    Box->AllocateHandles();
    // Edges compares right and bottom, not width and height: 20 + 240 = 260 and 20 + 44 = 64.
    EXPECT_EQ(Edges(Box->BoundsRect()), Edges(TRect{20, 20, 260, 64}));
}

// --- Painting ------------------------------------------------------------------------------------------------

TEST_F(TextBoxWindow, AlignmentPlacesTheTextInItsRectangle) {
    using Orvex::Types::TLayout;
    FXTextBox* Box = Add(L"Wide", false);
    Box->SetBounds(100, 50, 240, 100);
    const int Text = LineWidth(Box, L"Wide");
    const int Line = LineHeight(Box);
    // Left and Top are worked out from the measured text. For a text 50 wide in a box of 240,
    // Center starts at 95 and Ending at 190.
    struct {
        TLayout Horizontal, Vertical;
        int Left, Top;  // where the text's box starts
    } Cases[] = {{TLayout::Beginning, TLayout::Beginning, 0, 0},
                 {TLayout::Center, TLayout::Center, (240 - Text) / 2, (100 - Line) / 2},
                 {TLayout::Ending, TLayout::Ending, 240 - Text, 100 - Line}};
    for (const auto& Case : Cases) {
        Box->SetLayoutHorizontal(Case.Horizontal);
        Box->SetLayoutVertical(Case.Vertical);
        const TRect Ink = InkBounds(*Picture(Box), BoxBack);
        // The glyphs sit inside the text's box, a few pixels of bearing and leading apart.
        EXPECT_GE(Ink.left, Case.Left - 1) << int(Case.Horizontal);
        EXPECT_LE(Ink.right, Case.Left + Text + 1) << int(Case.Horizontal);
        EXPECT_GE(Ink.top, Case.Top) << int(Case.Vertical);
        EXPECT_LE(Ink.bottom, Case.Top + Line) << int(Case.Vertical);
    }
}

TEST_F(TextBoxWindow, EllipsisEndsATextThatDoesNotFitInsideTheBox) {
    FXTextBox* Box = Add(L"A text far too long for its narrow box", false);
    Box->SetBounds(100, 50, 120, 40);
    // The margin makes 116 the last allowed right edge, so the ellipsis must end inside the margin
    // and not merely inside the box.
    Box->SetInnerMargin(4);
    const auto Cut = Picture(Box);
    Box->SetElipsis(true);
    const auto Ended = Picture(Box);
    const TRect Ink = InkBounds(*Ended, BoxBack);
    EXPECT_LE(Ink.right, 120 - 4);
    bool Differs = false;
    // Both pictures are 120 x 40, and the search stops in both loops at the first pixel that
    // differs.
    for (int X = 0; X < 120 && !Differs; ++X)
        for (int Y = 0; Y < 40 && !Differs; ++Y)
            Differs = TestSupport::ColorAt(*Cut, X, Y) != TestSupport::ColorAt(*Ended, X, Y);
    EXPECT_TRUE(Differs) << "the end of the line is an ellipsis, not the cut text";
}

TEST_F(TextBoxWindow, AccentAsForegroundChangesOnlyTheTextColour) {
    FXTextBox* Box = Add(L"HHHH");
    auto Plain = Picture(Box);
    EXPECT_TRUE(HasPixel(*Plain, BoxFore));
    EXPECT_FALSE(HasPixel(*Plain, BoxAccent));
    Box->SetUseAccentAsForeground(true);
    auto Accent = Picture(Box);
    EXPECT_TRUE(HasPixel(*Accent, BoxAccent));
    // The accent has to replace the text colour completely, while the next two checks hold the
    // background where it was.
    EXPECT_FALSE(HasPixel(*Accent, BoxFore));
    EXPECT_EQ(TestSupport::ColorAt(*Accent, 0, 0), BoxBack);
    EXPECT_EQ(Box->Background(), BoxBack);
}

TEST_F(TextBoxWindow, WithoutCustomColoursTheTextFollowsTheTheme) {
    // The theme manager is shared by all tests, so its mode is saved here and put back at the end.
    // The checks in the loop use EXPECT, which carries on after a failure; an ASSERT would leave
    // before the mode is restored.
    const Orvex::Types::FXDarkSetting Mode = ThemeManager().DarkThemeMode();
    FXTextBox* Box = Add(L"HHHH");
    // Add switched the custom colours on, and they would hide the theme's colours.
    Box->CustomColors()->SetEnabled(false);
    for (Orvex::Types::FXDarkSetting Theme :
         {Orvex::Types::FXDarkSetting::ForceLight, Orvex::Types::FXDarkSetting::ForceDark}) {
        ThemeManager().SetDarkThemeMode(Theme);
        Box->UpdateTheme(true);
        const auto Shown = Picture(Box);
        EXPECT_EQ(TestSupport::ColorAt(*Shown, 0, 0), ThemeManager().SystemColor.BackGround()) << int(Theme);
        EXPECT_TRUE(HasPixel(*Shown, ThemeManager().SystemColor.ForeGround())) << int(Theme);
    }
    ThemeManager().SetDarkThemeMode(Mode);
}

TEST_F(TextBoxWindow, TransparentBoxShowsWhatLiesBehindIt) {
    FXTextBox* Box = Add(L"Over");
    // The box's own background is BoxBack too. Without this line the check below would pass even
    // if the box painted itself and ignored the form.
    Box->CustomColors()->SetEnabled(false);
    Box->SetTransparent(true);
    EXPECT_EQ(TestSupport::ColorAt(*Picture(Box), 0, 0), BoxBack);  // the form's Background, not the theme's
}

TEST_F(TextBoxWindow, HoverAndPressDoNotRepaint) {
    FXTextBox* Box = Add(L"Still");
    const HWND Window = Box->Handle();
    // The first press takes the focus (and ends a focus line, which repaints); the states are what is watched.
    SendMessageW(Window, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    // One full round of hover, press, release and leave is played before counting starts, and Pump
    // handles what it left in the queue.
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageW(Window, WM_MOUSELEAVE, 0, 0);
    Pump();
    int Paints = 0;
    Box->SetOnPaintBuffer([&](TObject*) { ++Paints; });
    // SendMessageW returns after the window has handled the message, so each state can be checked
    // at once, without a real mouse and without pumping.
    SendMessageW(Window, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(Box->InteractionState(), FXControlState::Hover);
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(Box->InteractionState(), FXControlState::Press);
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageW(Window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Box->InteractionState(), FXControlState::None);
    EXPECT_EQ(Paints, 0);
}

// --- Scale and screen readers --------------------------------------------------------------------------------

TEST_F(TextBoxWindow, At192DpiTheBoxDoublesAndTheTextStillFits) {
    FXTextBox* Box = Add(L"Scaled label");
    // An unscaled margin would be hard to miss: 3 has to become 6, which then adds 12 to the
    // width.
    Box->SetInnerMargin(3);
    Box->UpdateAutoSize();
    const int Width96 = Box->Width();
    const int Height96 = Box->Height();
    Box->ScaleForPPI(192);
    Pump();
    EXPECT_EQ(Box->Font().Height(), -48);
    EXPECT_EQ(Box->InnerMargin(), 6);
    // Glyphs at twice the height are not exactly twice as wide.
    EXPECT_NEAR(Box->Width(), 2 * Width96, Width96 / 10);
    EXPECT_NEAR(Box->Height(), 2 * Height96, Height96 / 10);
    EXPECT_EQ(Box->Width(), LineWidth(Box, L"Scaled label") + 12);
    const TRect Ink = InkBounds(*Picture(Box), BoxBack);
    EXPECT_GE(Ink.left, 6);
    EXPECT_LE(Ink.right, Box->Width() - 6);
    EXPECT_LE(Ink.bottom, Box->Height() - 6);
}

TEST_F(TextBoxWindow, ScreenReadersHearStaticTextWithoutAcceleratorMarks) {
    // The text has both kinds of ampersand. With accelerators off it is read out as it stands;
    // with them on, the single mark disappears and the doubled one becomes one literal ampersand.
    FXTextBox* Box = Add(L"&Remove && quit");
    EXPECT_EQ(Box->AccessibleRole(), 0x29);  // ROLE_SYSTEM_STATICTEXT
    EXPECT_EQ(Box->AccessibleName(), L"&Remove && quit");
    Box->SetShowAccelChar(true);
    EXPECT_EQ(Box->AccessibleName(), L"Remove & quit");
    EXPECT_FALSE(Box->TabStop());
}
