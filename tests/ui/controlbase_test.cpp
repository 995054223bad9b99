// The framework's control base without windows: buffers painted on demand, transparency from the parent's and the
// lower siblings' pictures, opacity, geometry and side values, key capture, interaction states, DPI scaling, the
// relay of the framework's messages and the theme walk.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Components.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.Controls.h"
#include "Platform.Graphics.h"
#include "Platform.TypInfo.h"

using namespace Orvex::Controls;
using Orvex::Components::FXComponent;
using Platform::Classes::TComponent;
using Platform::Graphics::clBlack;
using Platform::Graphics::clBlue;
using Platform::Graphics::clLime;
using Platform::Graphics::clRed;
using Platform::Graphics::clWhite;
using Platform::Graphics::GetBlue;
using Platform::Graphics::GetGreen;
using Platform::Graphics::GetRed;
using Platform::Graphics::MakeColor;

// Rectangles compare by their edges (found by argument-dependent lookup, so it lives where RECT does).
bool operator==(const RECT& A, const RECT& B) {
    // Two rectangles are equal only when all four edges agree, so two empty ones at different
    // places still differ. The BOOL is turned into a real bool, and EXPECT_EQ on rectangles relies
    // on this operator.
    return EqualRect(&A, &B) != FALSE;
}

namespace {

// A control that paints one colour over its background and tells what the base asked of it.
class TProbe : public FXWindowsControl {
public:
    // ALog may stay null, since UpdateColors checks it before writing. The list is borrowed, so it
    // has to outlive the last colour update of the probe.
    explicit TProbe(TComponent* AOwner, TColor AFill = clRed, std::vector<std::wstring>* ALog = nullptr)
        : FXWindowsControl(AOwner), Fill(AFill), Log(ALog) {}

    // Read anew by each PaintBuffer, so a changed Fill shows only after the next repaint.
    TColor Fill;
    std::vector<std::wstring>* Log;
    // The overrides below count up and nothing resets the counters, so a test either starts with a
    // new probe or compares with a value it took before the step.
    int Paints = 0;
    int Rects = 0;
    int Colors = 0;
    std::vector<FXControlState> States;
    std::vector<UINT> Messages;

    using FXWindowsControl::CanUpdate;
    using FXWindowsControl::EffectiveOpacity;
    using FXWindowsControl::FPreviousInteraction;
    using FXWindowsControl::HandleKeyDown;
    using FXWindowsControl::RedrawIfReady;
    using FXWindowsControl::SortControlsByIndex;
    using FXWindowsControl::UpdateAllAndRedraw;
    using FXWindowsControl::UpdateRectsAndRedraw;

    // The presented picture (front buffer at the effective opacity, with the children) on Under.
    TColor PresentedPixel(int X, int Y, TColor Under = clBlack) {
        // The target has the size of the control and is first filled with Under, so whatever the
        // control leaves uncovered, or covers only in part, can be told from its own paint. X and
        // Y count from the control's own corner.
        TBitmap Target(Width(), Height());
        Target.Canvas().Brush().SetColor(Under);
        Target.Canvas().FillRect(AbsoluteRect());
        DrawTo(Target.Canvas(), AbsoluteRect());
        return Target.Canvas().Pixels(X, Y);
    }
    // Force is what lets a probe without parent and window paint at all; RedrawBuffer alone leaves
    // Paints at zero there.
    void ForceRedraw() { Redraw(FXRedrawFlags{FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Force}); }

protected:
    // The order matters: the colour is set before the background that uses it, and the base comes
    // last because it fires OnPaintBuffer, whose handler must find the finished fill in the
    // buffer.
    void PaintBuffer() override {
        ++Paints;
        SetColor(Fill);
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
    void UpdateRects() override { ++Rects; }
    // The call is counted even without a log; the name goes into the log so that several controls
    // sharing one list show the order in which they were visited.
    void UpdateColors() override {
        ++Colors;
        if (Log)
            Log->push_back(Name());
    }
    // The state is noted before the base reacts to it, so States holds the announcements in the
    // order they came.
    void InteractionStateChanged(FXControlState AState) override {
        States.push_back(AState);
        FXWindowsControl::InteractionStateChanged(AState);
    }
    // The recorded range is wider than the range the framework relays, so a message that was
    // passed on by mistake, such as 1535 or 2037, would turn up in the list too.
    void WndProc(TMessage& Message) override {
        if (Message.Msg >= 1500 && Message.Msg <= 2100)
            Messages.push_back(Message.Msg);
        FXWindowsControl::WndProc(Message);
        // Set after the base has run, so that nothing the base does with the result can replace
        // this answer.
        if (Message.Msg >= 1500 && Message.Msg <= 2100)
            Message.Result = 1;  // an answer must not stop the relay to later siblings
    }
};

// The container counterpart of the probe. It can write to the same log as the probes, which makes
// the order between parents and children visible.
class TProbeContainer : public FXContainerWindowsControl {
public:
    explicit TProbeContainer(TComponent* AOwner, TColor AFill = clBlue, std::vector<std::wstring>* ALog = nullptr)
        : FXContainerWindowsControl(AOwner), Fill(AFill), Log(ALog) {}
    TColor Fill;
    std::vector<std::wstring>* Log;
    std::vector<UINT> Messages;
    void ForceRedraw() { Redraw(FXRedrawFlags{FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Force}); }
    using FXWindowsControl::EffectiveOpacity;

protected:
    void PaintBuffer() override {
        SetColor(Fill);
        PaintBackground(true);
        FXContainerWindowsControl::PaintBuffer();
    }
    void UpdateColors() override {
        if (Log)
            Log->push_back(Name());
    }
    // Records the same wide range as the probe but leaves Result alone. The relay to the children
    // happens in the base call, so leaving that call out would cut off everything below this
    // container.
    void WndProc(TMessage& Message) override {
        if (Message.Msg >= 1500 && Message.Msg <= 2100)
            Messages.push_back(Message.Msg);
        FXContainerWindowsControl::WndProc(Message);
    }
};

// A themed non-visual component that records the walk.
class TThemedComponent : public FXComponent {
public:
    // Unlike the two controls, this class writes to ALog without checking it, so a null list is
    // not allowed.
    TThemedComponent(TComponent* AOwner, std::vector<std::wstring>* ALog) : FXComponent(AOwner), Log(ALog) {}
    std::vector<std::wstring>* Log;
    void UpdateColors() override { Log->push_back(Name()); }
};

// Compares channel by channel, because blending may round either way by one. The channels become
// int before the subtraction, so a smaller actual value gives a negative difference whatever type
// the getters return.
bool Near(TColor Actual, TColor Expected, int Tolerance = 1) {
    return std::abs(int(GetRed(Actual)) - int(GetRed(Expected))) <= Tolerance &&
           std::abs(int(GetGreen(Actual)) - int(GetGreen(Expected))) <= Tolerance &&
           std::abs(int(GetBlue(Actual)) - int(GetBlue(Expected))) <= Tolerance;
}

// A container with the owner of every control in it, as a form holds them: children own nothing.
struct TScene {
    // Must stay ahead of Parent: members are constructed in the order of declaration, and the
    // parent's initializer already passes the address of Owner to a constructor.
    TComponent Owner{nullptr};
    TProbeContainer* Parent = new TProbeContainer(&Owner, clBlue);

    TScene() { Parent->SetBounds(0, 0, 100, 60); }
    // The position counts from the corner of Parent. Each call creates a control with a higher
    // component index than the ones before, so the order of the calls is also the stacking order,
    // lowest first. The probe belongs to Owner, so a test must not delete it.
    TProbe* Add(TColor Fill, int Left, int Top, int Width, int Height, bool Transparent) {
        TProbe* Probe = new TProbe(&Owner, Fill);
        Probe->SetParent(Parent);
        Probe->SetBounds(Left, Top, Width, Height);
        Probe->SetTransparent(Transparent);
        return Probe;
    }
};

}  // namespace

// --- Painting on demand ---------------------------------------------------------------------------------------

TEST(ControlBasePainting, RedrawWithoutParentOrWindowPaintsNothingUnlessForced) {
    TProbe Probe(nullptr, clRed);
    Probe.SetBounds(0, 0, 10, 10);
    Probe.Redraw();
    // Asking for the buffer by name makes no difference: without a parent or a window only Force
    // gets through.
    Probe.Redraw(FXRedrawFlags{FXRedrawFlag::RedrawBuffer});
    EXPECT_EQ(Probe.Paints, 0);

    Probe.ForceRedraw();
    EXPECT_EQ(Probe.Paints, 1);
    EXPECT_EQ(Probe.PresentedPixel(5, 5), clRed);
}

// CanUpdate is false for a probe with neither parent nor window, and the three routines then leave
// all counters at zero. SetBounds is covered as well, since it runs before the counters are read
// and must not have updated the layout.
TEST(ControlBasePainting, UpdateRoutinesAreInertWithoutParentAndWindow) {
    TProbe Probe(nullptr);
    Probe.SetBounds(0, 0, 10, 10);
    EXPECT_FALSE(Probe.CanUpdate());
    Probe.RedrawIfReady();
    Probe.UpdateRectsAndRedraw();
    Probe.UpdateAllAndRedraw();
    EXPECT_EQ(Probe.Paints, 0);
    EXPECT_EQ(Probe.Rects, 0);
    EXPECT_EQ(Probe.Colors, 0);
}

TEST(ControlBasePainting, BuffersFollowTheControlSize) {
    TProbe Probe(nullptr, clLime);
    // The small picture is painted first so that buffers of 4 x 4 already exist. Pixel (29, 19) is
    // the last one of 30 x 20 and lies far outside them, so it is lime only if the buffers grew.
    Probe.SetBounds(0, 0, 4, 4);
    Probe.ForceRedraw();
    Probe.SetBounds(0, 0, 30, 20);
    Probe.ForceRedraw();
    EXPECT_EQ(Probe.PresentedPixel(29, 19), clLime);
}

TEST(ControlBasePainting, OnPaintBufferFiresAfterTheControlsOwnDrawing) {
    TProbe Probe(nullptr, clRed);
    Probe.SetBounds(0, 0, 10, 10);
    Probe.SetTransparent(false);
    // Starts with a colour the probe never paints, so the test fails if the handler is not called
    // as well as if it is called before the fill.
    TColor SeenInBuffer = clBlack;
    Probe.SetOnPaintBuffer([&](Platform::Classes::TObject* Sender) {
        SeenInBuffer = static_cast<TProbe*>(Sender)->Buffer().Pixels(3, 3);
    });
    Probe.ForceRedraw();
    EXPECT_EQ(SeenInBuffer, clRed);
}

// --- Transparency ---------------------------------------------------------------------------------------------

TEST(ControlBaseTransparency, TransparentChildShowsItsParentsPicture) {
    TScene Scene;
    // The probe's own Fill is red, yet a transparent background takes the parent's picture
    // instead. Pixel (5, 5) of the child lies at (15, 15) in the parent, which is blue.
    TProbe* Child = Scene.Add(clRed, 10, 10, 20, 20, true);
    // The parent has to be painted before the child, because the child copies from the parent's
    // picture. Nothing here has a window, so no paint message would do it later.
    Scene.Parent->ForceRedraw();
    Child->ForceRedraw();
    EXPECT_EQ(Child->PresentedPixel(5, 5), clBlue);
}

TEST(ControlBaseTransparency, OpaqueChildIgnoresItsParentsPicture) {
    TScene Scene;
    // The same place and colour as in the test before; only the transparency differs, so the red
    // result comes from that setting alone.
    TProbe* Child = Scene.Add(clRed, 10, 10, 20, 20, false);
    Scene.Parent->ForceRedraw();
    Child->ForceRedraw();
    EXPECT_EQ(Child->PresentedPixel(5, 5), clRed);
}

TEST(ControlBaseTransparency, LowerSiblingShowsThroughWhereItOverlaps) {
    TScene Scene;
    TProbe* Lower = Scene.Add(clRed, 0, 0, 30, 30, false);
    TProbe* Upper = Scene.Add(clLime, 20, 20, 30, 30, true);
    // Painted from the bottom up, since each control takes its background from the pictures of
    // those below it. Were Upper painted first, it would copy from siblings that have no picture
    // yet.
    Scene.Parent->ForceRedraw();
    Lower->ForceRedraw();
    Upper->ForceRedraw();
    EXPECT_EQ(Upper->PresentedPixel(5, 5), clRed);     // (25, 25) in the parent: over the lower sibling
    EXPECT_EQ(Upper->PresentedPixel(15, 15), clBlue);  // (35, 35): only the parent
}

TEST(ControlBaseTransparency, StackingFollowsComponentOrderNotWindowOrder) {
    TScene Scene;
    // Both probes cover the same area. First has the lower index, so Second is not below it and
    // must not show through; going by window order, First would turn lime.
    TProbe* First = Scene.Add(clRed, 0, 0, 30, 30, true);
    TProbe* Second = Scene.Add(clLime, 0, 0, 30, 30, false);
    // The window order now puts the first control on top; the framework still stacks by component index.
    First->BringToFront();
    Scene.Parent->ForceRedraw();
    Second->ForceRedraw();
    First->ForceRedraw();
    EXPECT_EQ(First->PresentedPixel(5, 5), clBlue);
}

TEST(ControlBaseTransparency, DrawToIncludesTheChildrenAtTheirPlaces) {
    TScene Scene;
    // In the target the child covers (40, 20) to (50, 30), so (45, 25) is its own pixel (5, 5),
    // while (5, 5) of the target belongs to the container alone.
    TProbe* Child = Scene.Add(clRed, 40, 20, 10, 10, false);
    Scene.Parent->ForceRedraw();
    Child->ForceRedraw();
    TBitmap Target(100, 60);
    Scene.Parent->DrawTo(Target.Canvas(), Scene.Parent->AbsoluteRect());
    EXPECT_EQ(Target.Canvas().Pixels(45, 25), clRed);
    EXPECT_EQ(Target.Canvas().Pixels(5, 5), clBlue);
}

// --- Opacity --------------------------------------------------------------------------------------------------

TEST(ControlBaseOpacity, SetterAcceptsOnlyValuesWithinZeroToHundred) {
    TProbe Probe(nullptr);
    // One value is far above the range, one just below it and one half a step above it. The
    // opacity is 100 from the start and has to read 100 after them.
    for (FXPercent Refused : {120.0f, -1.0f, 100.5f})
        Probe.SetOpacity(Refused);
    EXPECT_EQ(Probe.Opacity(), 100);
    Probe.SetOpacity(50);
    EXPECT_EQ(Probe.Opacity(), 50);
    // Invisible is no state of its own but another view of opacity zero. Making the control
    // visible again therefore gives 100 and not the 50 it had before.
    Probe.SetOpacity(0);
    EXPECT_TRUE(Probe.Invisible());
    Probe.SetInvisible(false);
    EXPECT_EQ(Probe.Opacity(), 100);
    Probe.SetInvisible(true);
    EXPECT_EQ(Probe.Opacity(), 0);
}

TEST(ControlBaseOpacity, HalfOpacityBlendsThePictureHalfOverWhatLiesBelow) {
    TProbe Probe(nullptr, clRed);
    Probe.SetBounds(0, 0, 10, 10);
    Probe.SetTransparent(false);
    Probe.ForceRedraw();
    // The picture is not painted again after this: opacity is applied when the buffer is drawn.
    // Over black, red becomes 255 * 128 / 255 = 128; over white, red stays 255 while green and
    // blue keep 255 - 128 = 127.
    Probe.SetOpacity(50);  // alpha 128
    EXPECT_TRUE(Near(Probe.PresentedPixel(5, 5, clBlack), MakeColor(128, 0, 0)));
    EXPECT_TRUE(Near(Probe.PresentedPixel(5, 5, clWhite), MakeColor(255, 127, 127)));
    // At zero nothing of the control is drawn, so the colour beneath has to come through exactly
    // and no tolerance is allowed.
    Probe.SetOpacity(0);
    EXPECT_EQ(Probe.PresentedPixel(5, 5, clWhite), clWhite);
}

TEST(ControlBaseOpacity, EffectiveOpacityTakesTheParentChainIntoAccount) {
    struct TCase {
        FXPercent Grand, Parent;
        bool ParentTransparent;
        FXPercent Child, Expected;
    };
    // An opaque parent counts with its own opacity and hides the opacity of the controls it lies on; a
    // transparent parent passes its effective opacity on.
    const TCase Cases[] = {
        {100, 100, false, 50, 50}, {100, 50, false, 50, 25}, {50, 100, false, 100, 100},
        {50, 100, true, 100, 50},  {50, 50, true, 50, 12.5},
    };
    // Traced for three rows: 50 of an opaque parent at 50 gives 25; a grandparent at 50 below an
    // opaque parent at 100 does not count, so the child keeps 100; with a transparent parent all
    // three multiply, 0.5 * 0.5 * 0.5 = 12.5 percent.
    for (const TCase& Case : Cases) {
        // Made anew for each row, so that the three controls of one case do not live on into the
        // next.
        TComponent Owner(nullptr);
        auto* Grand = new TProbeContainer(&Owner);
        auto* Parent = new TProbeContainer(&Owner);
        auto* Child = new TProbe(&Owner);
        Parent->SetParent(Grand);
        Child->SetParent(Parent);
        Grand->SetOpacity(Case.Grand);
        Parent->SetOpacity(Case.Parent);
        Parent->SetTransparent(Case.ParentTransparent);
        Child->SetOpacity(Case.Child);
        EXPECT_FLOAT_EQ(Child->EffectiveOpacity(), Case.Expected)
            << Case.Grand << " " << Case.Parent << " " << Case.ParentTransparent << " " << Case.Child;
    }
}

TEST(ControlBaseOpacity, FullOpacityIsNotStored) {
    TProbe Probe(nullptr);
    // The property is looked up by its published name, and the lookup gives null for an unknown
    // one. The assertion stops the test there, before Info is used.
    const Platform::TypInfo::TPropInfo* Info = Platform::TypInfo::GetPropInfo(&Probe, L"Opacity");
    ASSERT_NE(Info, nullptr);
    EXPECT_TRUE(Info->IsDefaultValue(&Probe));
    Probe.SetOpacity(40);
    EXPECT_FALSE(Info->IsDefaultValue(&Probe));
}

// --- Geometry -------------------------------------------------------------------------------------------------

TEST(ControlBaseGeometry, ClientAndContentRectanglesShrinkByInnerMarginsAndPadding) {
    // Inner margins come off first: left 5, top 2 and bottom 50 - 2 = 48, with the right edge
    // still at 100. The padding of 3 then shrinks that rectangle on every side, to 8, 5, 97 and
    // 45.
    TProbeContainer Box(nullptr);
    Box.SetBounds(0, 0, 100, 50);
    Box.InnerMarginsFill()->SetLeft(5);
    Box.InnerMarginsFill()->SetVertical(2);
    Box.PaddingFill()->SetAround(3);
    EXPECT_EQ(Box.ClientRect(), (TRect{5, 2, 100, 48}));
    EXPECT_EQ(Box.ContentRect(), (TRect{8, 5, 97, 45}));

    // Margins larger than the control do not turn the client rectangle inside out.
    Box.InnerMarginsFill()->SetAround(80);
    // The value for all sides adds to the single ones, so the left edge would be 80 + 5 = 85 and
    // the right one 100 - 80 = 20. The test asks only that the edges do not cross and does not fix
    // where they end up.
    const TRect Client = Box.ClientRect();
    EXPECT_GE(Client.right, Client.left);
    EXPECT_GE(Client.bottom, Client.top);
}

TEST(ControlBaseGeometry, AlignedChildrenKeepInsideInnerMarginsPaddingAndTheirMargins) {
    TProbeContainer Box(nullptr);
    Box.SetBounds(0, 0, 100, 60);
    Box.InnerMarginsFill()->SetAround(5);
    Box.PaddingFill()->SetLeft(3);
    // Without an owner nobody else frees this child. InsertControl only makes it a child of the
    // box, so the test deletes it at the end, while the box still exists.
    auto* Child = new TProbe(nullptr);
    Child->MarginsFill()->SetTop(2);
    Box.InsertControl(Child);
    Child->SetAlign(Platform::Controls::TAlign::alClient);
    // Left is 5 inner margin + 3 padding = 8, top is 5 + the child's own margin of 2 = 7, and
    // right and bottom lose only the inner margin: 100 - 5 = 95 and 60 - 5 = 55.
    EXPECT_EQ(Child->BoundsRect(), (TRect{8, 7, 95, 55}));

    // A change of the container's sets realigns at once.
    Box.PaddingFill()->SetLeft(0);
    EXPECT_EQ(Child->Left(), 5);
    delete Child;
}

TEST(ControlBaseGeometry, MarginsFillIsCopiedIntoThePlatformMargins) {
    TProbe Probe(nullptr);
    // A new control already aligns with margins, with all sides at zero. Without that flag the
    // values copied below would have no effect on aligned controls.
    EXPECT_TRUE(Probe.AlignWithMargins());
    EXPECT_EQ(Probe.Margins()->Left(), 0);
    Probe.MarginsFill()->SetAround(2);
    Probe.MarginsFill()->SetLeft(5);
    Probe.MarginsFill()->SetVertical(1);
    // The parts add up for each side: left is 2 + 5, top and bottom are 2 + 1 through the vertical
    // value, and right has only the 2 for all sides.
    EXPECT_EQ(Probe.Margins()->Left(), 7);
    EXPECT_EQ(Probe.Margins()->Top(), 3);
    EXPECT_EQ(Probe.Margins()->Right(), 2);
    EXPECT_EQ(Probe.Margins()->Bottom(), 3);
}

TEST(ControlBaseGeometry, SizeAndPositionObjectsAreTheBounds) {
    TProbe Probe(nullptr);
    Probe.SetBounds(3, 4, 50, 60);
    EXPECT_EQ(Probe.Size()->GetX(), 50);
    EXPECT_EQ(Probe.Position()->GetY(), 4);
    // The dotted name leads through the Size object to its X. Writing there must move the real
    // bounds, because the object keeps no separate copy that could drift from them.
    Platform::TypInfo::SetOrdProp(&Probe, L"Size.X", 70);
    Platform::TypInfo::SetOrdProp(&Probe, L"Position.Y", 9);
    EXPECT_EQ(Probe.Width(), 70);
    EXPECT_EQ(Probe.Top(), 9);

    TProbe Other(nullptr);
    Other.SetBounds(0, 0, 11, 12);
    Probe.SetSize(Other.Size());
    EXPECT_EQ(Probe.Width(), 11);
    EXPECT_EQ(Probe.Height(), 12);
}

TEST(ControlBaseGeometry, InflateAndCenterInParent) {
    TScene Scene;  // parent 100 x 60
    TProbe* Child = Scene.Add(clRed, 10, 10, 20, 20, false);
    // The last two numbers are growth of width and height, not shifts of the right and bottom
    // edges. Left and top go to 10 - 2 = 8 and 10 - 3 = 7, the size to 24 x 26, which puts the far
    // corner at (32, 33).
    Child->Inflate(2, 3, 4, 6);
    EXPECT_EQ(Child->BoundsRect(), (TRect{8, 7, 32, 33}));
    // Odd sizes are chosen so that the halves are not whole: 69 / 2 and 39 / 2 have to be cut down
    // to 34 and 19.
    Child->SetBounds(0, 0, 31, 21);
    Child->CenterInParent();
    EXPECT_EQ(Child->Left(), 34);  // (100 - 31) div 2
    EXPECT_EQ(Child->Top(), 19);   // (60 - 21) div 2
}

TEST(ControlBaseGeometry, ControlsAboveAreLaterOverlappingFrameworkSiblings) {
    TScene Scene;
    // Base covers 10 to 30 both ways and Overlapping starts at 25, so they share a corner. The
    // other two each miss one condition: one is later but apart, the other overlaps but is
    // earlier.
    TProbe* Base = Scene.Add(clRed, 10, 10, 20, 20, false);
    TProbe* Overlapping = Scene.Add(clRed, 25, 25, 20, 20, true);
    Scene.Add(clRed, 60, 0, 10, 10, true);  // later, apart
    TProbe* Before = Scene.Add(clRed, 10, 10, 5, 5, true);
    // Before was added last, so it would count as above Base until it takes over Base's index and
    // pushes Base behind it.
    Before->SetComponentIndex(Base->ComponentIndex());  // now earlier than Base
    const std::vector<TControl*> Above = Base->GetControlsAbove();
    ASSERT_EQ(Above.size(), 1u);
    EXPECT_EQ(Above[0], Overlapping);

    // Listed in exactly the reverse of the index order, so the sort has to move the outer entries.
    std::vector<TControl*> Sorted = {Overlapping, Base, Before};
    TProbe::SortControlsByIndex(Sorted);
    EXPECT_EQ(Sorted, (std::vector<TControl*>{Before, Base, Overlapping}));
}

TEST(ControlBaseGeometry, ChildListsRecurseThroughFrameworkChildren) {
    TComponent Owner(nullptr);
    auto* Top = new TProbeContainer(&Owner);
    auto* Inner = new TProbeContainer(&Owner);
    auto* A = new TProbe(&Owner);
    auto* B = new TProbe(&Owner);
    Inner->SetParent(Top);
    A->SetParent(Top);
    B->SetParent(Inner);
    EXPECT_EQ(Top->GetChildControls(), (std::vector<TControl*>{Inner, A}));
    // The container's own children come first and the deeper ones after them: B follows A although
    // its parent Inner stands before A.
    EXPECT_EQ(Top->GetChildControlsRecursively(), (std::vector<TControl*>{Inner, A, B}));
}

// --- Keys and states ------------------------------------------------------------------------------------------

TEST(ControlBaseKeys, FocusFlagsKeepTheirNavigationKeys) {
    struct TCase {
        WORD Key;
        FXFocusFlags Flags;
        bool Expected;
    };
    const TCase Cases[] = {
        {VK_TAB, {FXFocusFlag::CatchTab}, false},   {VK_LEFT, {FXFocusFlag::CatchLeft}, false},
        {VK_UP, {FXFocusFlag::CatchUp}, false},     {VK_RIGHT, {FXFocusFlag::CatchRight}, false},
        {VK_DOWN, {FXFocusFlag::CatchDown}, false}, {VK_TAB, {FXFocusFlag::CatchLeft}, true},
        {VK_RETURN, {FXFocusFlag::CatchTab}, true}, {VK_TAB, {}, true},
    };
    TProbe Probe(nullptr);
    for (const TCase& Case : Cases) {
        // Setting the flags replaces the whole set. The rows share one probe, and the last ones
        // expect Tab to pass although the first row had caught it.
        Probe.SetFocusFlags(Case.Flags);
        // Starts as true for each row, since HandleKeyDown reports through this reference: false
        // means the control keeps the key for itself and navigation must not take it.
        bool CanHandle = true;
        Probe.HandleKeyDown(CanHandle, Case.Key, {});
        EXPECT_EQ(CanHandle, Case.Expected) << Case.Key << " flags " << Case.Flags.Bits();
    }
}

TEST(ControlBaseStates, ANewStateIsAnnouncedOnceWithThePreviousOneKept) {
    TProbe Probe(nullptr);
    Probe.SetInteractionState(FXControlState::Hover);
    // Setting the state it already has is no change, so it must not add an entry to States.
    Probe.SetInteractionState(FXControlState::Hover);
    Probe.SetInteractionState(FXControlState::Press);
    EXPECT_EQ(Probe.States, (std::vector<FXControlState>{FXControlState::Hover, FXControlState::Press}));
    EXPECT_EQ(Probe.FPreviousInteraction, FXControlState::Hover);
    EXPECT_EQ(Probe.InteractionState(), FXControlState::Press);
}

// --- One state per property -----------------------------------------------------------------------------------

TEST(ControlBaseProperties, ThePlatformReadsTheFrameworksFontAndPopupMenu) {
    // A menu must be a component, so that its deletion can be noticed, and also offer the popup
    // interface. Popup stays empty because nothing is opened here.
    struct TMenu : TComponent, Platform::Menus::TPopupMenuBase {
        using TComponent::TComponent;
        void Popup(int, int) override {}
    };
    TProbeContainer Box(nullptr);
    auto* Menu = new TMenu(nullptr);
    Box.SetPopupMenu(Menu);
    // Reading through the platform's base class shows that both layers use one property. If the
    // framework kept a menu of its own beside it, this view would still give null.
    const TControl& AsPlatform = Box;
    EXPECT_EQ(AsPlatform.PopupMenu(), Menu);
    // The menu has two bases, so the cast picks the TObject part and the comparison is made
    // between pointers of the same type.
    EXPECT_EQ(Platform::TypInfo::GetObjectProp(&Box, L"PopupMenu"), static_cast<Platform::Classes::TObject*>(Menu));
    delete Menu;
    EXPECT_EQ(AsPlatform.PopupMenu(), nullptr);

    // A platform child that follows its parent's font gets the framework's.
    Box.Font().SetHeight(-19);
    // The panel sets no font itself, so its name and its height of -19 can only come from the box
    // it is placed on.
    Platform::Controls::TPanel Child(nullptr);
    Child.SetParent(&Box);
    EXPECT_EQ(Child.Font().Name(), L"Segoe UI");
    EXPECT_EQ(Child.Font().Height(), -19);
    Child.SetParent(nullptr);
}

TEST(ControlBaseProperties, EveryRedrawEndsInTheOneOverride) {
    struct TCounting : TProbe {
        using TProbe::TProbe;
        std::vector<FXRedrawFlags> Seen;
        // Notes the flags and then lets the probe go on as usual, so the same run shows both which
        // calls arrived and which of them painted.
        void DoRedraw(FXRedrawFlags Flags) override {
            Seen.push_back(Flags);
            TProbe::DoRedraw(Flags);
        }
    };
    TCounting Probe(nullptr);
    Probe.Redraw();
    Probe.Redraw(false);
    Probe.ForceRedraw();
    // The call goes through the interface, which reaches its own Redraw instead of the overloads
    // of the class; it has to end in DoRedraw all the same.
    static_cast<Orvex::Linker::IFXControl&>(Probe).Redraw();
    Probe.Font().SetHeight(-21);  // the font's change redraws too
    ASSERT_EQ(Probe.Seen.size(), 5u);
    // 27 is 16 + 8 + 2 + 1 and 11 is 8 + 2 + 1, so the argument false takes away just the bit
    // worth 16.
    EXPECT_EQ(Probe.Seen[0].Bits(), 27u);  // buffer, paint, children, above
    EXPECT_EQ(Probe.Seen[1].Bits(), 11u);  // without the controls above
    EXPECT_TRUE(Probe.Seen[2].Contains(FXRedrawFlag::Force));
    EXPECT_EQ(Probe.Paints, 1);  // only the forced one had anything to paint on
}

// --- Scaling --------------------------------------------------------------------------------------------------

TEST(ControlBaseScaling, DpiChangeScalesFontAndSideValuesThenUpdatesTheLayout) {
    TProbeContainer Box(nullptr);
    auto* Probe = new TProbe(nullptr);
    Box.InsertControl(Probe);
    Probe->SetBounds(0, 0, 40, 20);
    Probe->Font().SetHeight(-15);
    Probe->InnerMarginsFill()->SetLeft(5);
    Probe->MarginsFill()->SetAround(3);
    // Taken after the setup, because placing the control and setting its sides may already have
    // updated the layout.
    const int RectsBefore = Probe->Rects;
    // The starting values are odd so that 1.5 always leaves a half. The font height is rounded and
    // the side values are cut, so 3 becomes 4.5 and then 4, and the platform's margin has to
    // follow with the same 4.
    Box.ScaleForPPI(144);                             // 1.5
    EXPECT_EQ(Probe->Font().Height(), -22);           // Round(-22.5), ties to even
    EXPECT_EQ(Probe->InnerMarginsFill()->Left(), 7);  // Trunc(7.5)
    EXPECT_EQ(Probe->MarginsFill()->Around(), 4);
    EXPECT_EQ(Probe->Margins()->Left(), 4);
    EXPECT_GT(Probe->Rects, RectsBefore);
    delete Probe;
}

// --- Messages and the theme walk ------------------------------------------------------------------------------

TEST(ControlBaseRelay, FrameworkMessagesReachEveryChildAndGrandchild) {
    TComponent Owner(nullptr);
    auto* Top = new TProbeContainer(&Owner);
    auto* Inner = new TProbeContainer(&Owner);
    auto* First = new TProbe(&Owner);
    auto* Second = new TProbe(&Owner);
    auto* Grandchild = new TProbe(&Owner);
    First->SetParent(Top);
    Second->SetParent(Top);
    Inner->SetParent(Top);
    Grandchild->SetParent(Inner);

    // 1536 and 2036 are the ends of the relayed range and 1538 lies inside it, while 1535 and 2037
    // are the nearest neighbours outside. Perform delivers them without a window.
    for (UINT Msg : {1535u, 1536u, 1538u, 2036u, 2037u})
        Top->Perform(Msg, 0, 0);
    const std::vector<UINT> Relayed = {1536, 1538, 2036};
    EXPECT_EQ(First->Messages, Relayed);
    EXPECT_EQ(Second->Messages, Relayed);  // although the first child answered
    EXPECT_EQ(Inner->Messages, Relayed);
    // Reached only through Inner, which relays what it was given by Top. Comparing whole lists
    // also rules out a message that arrives twice.
    EXPECT_EQ(Grandchild->Messages, Relayed);
}

TEST(ControlBaseTheme, UpdateThemeVisitsTheControlThenChildrenThenOwnedComponents) {
    // Declared before Owner so that it is destroyed after it: the components hold its address for
    // as long as they live.
    std::vector<std::wstring> Log;
    TComponent Owner(nullptr);
    auto* Top = new TProbeContainer(&Owner, clBlue, &Log);
    Top->SetName(L"Top");
    auto* Child = new TProbe(&Owner, clRed, &Log);
    Child->SetName(L"Child");
    Child->SetParent(Top);
    // Created before Inner but placed in it, so its position in the log follows from the parents
    // and not from the order of creation.
    auto* Grandchild = new TProbe(&Owner, clRed, &Log);
    Grandchild->SetName(L"Grandchild");
    auto* Inner = new TProbeContainer(&Owner, clBlue, &Log);
    Inner->SetName(L"Inner");
    Inner->SetParent(Top);
    Grandchild->SetParent(Inner);
    // Has Top as its owner and no parent, so the walk finds it only among the components Top owns.
    // The controls belong to Owner and are found only as children, so none is visited twice.
    auto* Owned = new TThemedComponent(Top, &Log);
    Owned->SetName(L"Owned");

    Top->UpdateTheme(true);
    // The log was not cleared before the walk, so creating, naming and parenting the controls must
    // not have updated any colours.
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"Top", L"Child", L"Inner", L"Grandchild", L"Owned"}));

    Log.clear();
    // With false the walk ends at the control itself and reaches neither children nor owned
    // components.
    Top->UpdateTheme(false);
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"Top"}));
}
