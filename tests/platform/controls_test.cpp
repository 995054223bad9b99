// test-needs: window
// The window layer's controls: alignment with margins and padding, windows made on demand under the right parent,
// windowless controls painted and clicked through their parent, focus and tab order, mouse enter and leave,
// destruction that frees the children and never reaches a window that is gone, published properties.
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Controls.h"
#include "Platform.Graphics.h"
#include "Platform.Threads.h"
#include "Platform.TypInfo.h"
#include "MessagePump.h"

using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Controls::EInvalidOperation;
using Platform::Controls::TAlign;
using Platform::Controls::TAnchorKind;
using Platform::Controls::TAnchors;
using Platform::Controls::TControl;
using Platform::Controls::TCreateParams;
using Platform::Controls::TCustomControl;
using Platform::Controls::TGraphicControl;
using Platform::Controls::THintWindow;
using Platform::Controls::TMessage;
using Platform::Controls::TMouseButton;
using Platform::Controls::TPanel;
using Platform::Controls::TShiftState;
using Platform::Controls::TWinControl;
using Platform::Graphics::Bounds;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Threads::ProcessMessagesUntil;

namespace Colors = Platform::Graphics;

#include "ScribbleFreedMemory.h"  // a control freed by its own handler must not be used afterwards

namespace {

using TestSupport::Patience;

// The comparison is exact on the four edges. Win32 fills a RECT in several tests, and that is
// passed here in place of a TRect.
bool SameRect(const TRect& A, const TRect& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

// The four numbers are edges, not a size: Bounds(10, 20, 50, 40) reads "(10,20,60,60)" in a
// failure message.
std::string Describe(const TRect& R) {
    return "(" + std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
           std::to_string(R.bottom) + ")";
}

// The condition never becomes true, so the call runs until its limit of 50 and handles whatever
// messages arrive meanwhile. Use it where there is no result to wait for; a wait with a condition
// and Patience suits the rest.
void Pump() {
    ProcessMessagesUntil([] { return false; }, 50);
}

// A top-level window holding the controls of a test (a popup: windows are unmanaged under the test display). Like
// a form it moves the focus on Tab, in tab order.
class THost : public TCustomControl {
public:
    // The tests count on the 300 by 200 size: the popup style has no border, so the client area is
    // just as large, and positions such as (250, 150) still fall inside the host.
    explicit THost(TComponent* AOwner) : TCustomControl(AOwner) {
        SetBounds(40, 40, 300, 200);
        SetColor(Colors::clWhite);
    }

protected:
    // The base class fills the parameters first, then the style and the parent are replaced
    // outright. Setting them before the base call would let it overwrite them, and the host would
    // not become a top-level popup.
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        // WS_CLIPCHILDREN keeps the host's own painting off the area of its child windows.
        // WS_VISIBLE follows the Visible property, so a hidden host is also created hidden.
        Params.Style = WS_POPUP | WS_CLIPCHILDREN | (Visible() ? WS_VISIBLE : 0);
        Params.WndParent = nullptr;
    }
    // The whole client area is filled, so a pixel that no child covers reads white. The picture
    // tests use that to prove that a hidden box left no trace.
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(ClientRect());
    }
    // Handles Tab itself and sets Result to 1 to mark the key as consumed; other keys go on to the
    // base class. The focus tests send WM_KEYDOWN to a pane and rely on the key arriving here.
    void CMDialogKey(TMessage& Message) override {
        if (Message.WParam == VK_TAB) {
            // GetKeyState returns a negative value while the key is down, so ">= 0" means that
            // Shift is up and the search goes forward. The start is the control whose window has
            // the focus.
            SelectNext(TWinControl::FindControl(GetFocus()), GetKeyState(VK_SHIFT) >= 0, true);
            Message.Result = 1;
            return;
        }
        TCustomControl::CMDialogKey(Message);
    }
};

// A windowless control filled with its colour.
class TBox : public TGraphicControl {
public:
    // The tests mostly pass a null owner and leave it to the parent to free the box. A box without
    // a parent and without an owner has to be deleted by the test.
    TBox(TComponent* AOwner, TColor AColor, const TRect& R) : TGraphicControl(AOwner) {
        SetColor(AColor);
        SetBoundsRect(R);
    }
    ~TBox() override {
        if (Destroyed)
            *Destroyed = true;
    }
    // Null unless a test wants to hear of the end of the box; the destructor then sets the flag,
    // which can be read when the box itself can no longer be touched.
    bool* Destroyed = nullptr;

protected:
    // The canvas starts at the top left corner of the box, not of its parent: a box at (10, 10)
    // sized 40 by 40 fills from (0, 0) to (40, 40).
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(TRect{0, 0, Width(), Height()});
    }
};

// A windowed control filled with its colour; it counts the messages that reach it.
class TPane : public TCustomControl {
public:
    TPane(TComponent* AOwner, TColor AColor, const TRect& R) : TCustomControl(AOwner) {
        SetColor(AColor);
        SetBoundsRect(R);
    }
    ~TPane() override {
        if (Destroyed)
            *Destroyed = true;
    }
    // Counts a message before the base class handles it, so messages that nobody acts on are
    // counted too. For a reflected command the WParam is kept, with the notification code in its
    // high word and the identifier in its low word.
    void WndProc(TMessage& Message) override {
        ++Messages;
        if (Message.Msg == Platform::Controls::CN_COMMAND)
            Commands.push_back(Message.WParam);
        TCustomControl::WndProc(Message);
    }
    bool* Destroyed = nullptr;
    // Tests compare two readings of this counter and do not expect an absolute number, since
    // creating and showing a window brings messages of its own.
    int Messages = 0;
    std::vector<WPARAM> Commands;

protected:
    void Paint() override {
        Canvas().Brush().SetColor(Color());
        Canvas().FillRect(ClientRect());
    }
};

// SendMessageW returns after the window procedure has run, so a test can check its log right after
// the call. X and Y are client coordinates of Window, even where a windowless child lies under
// them. The button is already up in the second message, hence the 0 for the key state.
void Click(HWND Window, int X, int Y) {
    SendMessageW(Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
    SendMessageW(Window, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Threads::InitMainThread();
        // The pointer rests away from where the tests put their windows, so that no window gets moves of its own.
        SetCursorPos(1200, 780);
        // The handler keeps a pointer to this fixture, so it must be taken out again before the
        // fixture goes; TearDown does that. The text is copied into a string because the exception
        // does not outlive the call.
        Platform::Threads::SetUnhandledExceptionHandler(
            [this](const std::exception& E) { Unhandled.push_back(E.what()); });
    }
    // The locals of the test, the host among them, are gone by now. Pumping comes first so that
    // messages still queued are handled while the exception handler is in place.
    void TearDown() override {
        Pump();
        Platform::Threads::SetUnhandledExceptionHandler(nullptr);
        // These two are shared by the whole program, not held by the fixture. A control left in
        // them would be a pointer to a freed object for the next test.
        EXPECT_EQ(TControl::MouseControl(), nullptr);
        EXPECT_EQ(TControl::CaptureControl(), nullptr);
    }

    // A host whose window exists and shows.
    std::unique_ptr<THost> ShownHost() {
        // There is no owner, so the unique_ptr alone decides when the host goes.
        auto Host = std::make_unique<THost>(nullptr);
        Host->HandleNeeded();
        ShowWindow(Host->Handle(), SW_SHOWNORMAL);
        // UpdateWindow paints at once if anything is invalid, and Pump then handles what showing
        // the window left in the queue. Tests thus begin with a painted host and without leftover
        // messages.
        UpdateWindow(Host->Handle());
        Pump();
        return Host;
    }

    // Filled by the handler that SetUp installs, one text per exception, in the order they were
    // reported.
    std::vector<std::string> Unhandled;
};

// --- Alignment -----------------------------------------------------------------------------------------------

struct TChildSetup {
    TAlign Align;
    // The size before alignment. A top or bottom child keeps its Height and takes the width of the
    // free area, a left or right child the other way round; for alClient both are replaced.
    int Width, Height;
    bool Visible = true;
    bool WithMargins = false;  // AlignWithMargins with the default margins of 3
};

// Children and Expected go together by index, and Expected is read for each child, so it needs an
// entry even for a child that is not checked.
struct TLayoutCase {
    const char* Name;
    int Padding;
    std::vector<TChildSetup> Children;
    std::vector<std::optional<TRect>> Expected;  // nullopt: not checked (a hidden child keeps its own bounds)
};

class AlignmentTest : public ControlsTest, public ::testing::WithParamInterface<TLayoutCase> {};

// Builds the children one after another and compares their bounds at the end. As nothing holds
// back the alignment here, the layout is worked out anew while the children join, and the result
// must not suffer from the steps between.
TEST_P(AlignmentTest, PlacesChildrenInThePlatformOrder) {
    const TLayoutCase& Case = GetParam();
    // No window is needed for alignment: a parent without one aligns in (0, 0, Width, Height).
    TWinControl Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    Parent.Padding()->SetBounds(Case.Padding, Case.Padding, Case.Padding, Case.Padding);
    std::vector<TControl*> Children;
    for (const TChildSetup& Setup : Case.Children) {
        // The size comes from the case and the position is (0, 0) for all of them, so an expected
        // position other than that is the work of the alignment.
        auto* Child = new TBox(nullptr, Colors::clRed, Bounds(0, 0, Setup.Width, Setup.Height));
        // Visibility and margins are set before the parent and the alignment, so that the first
        // layout with this child already knows them.
        Child->SetVisible(Setup.Visible);
        Child->SetAlignWithMargins(Setup.WithMargins);
        Child->SetParent(&Parent);
        Child->SetAlign(Setup.Align);
        Children.push_back(Child);
    }
    for (size_t I = 0; I < Children.size(); ++I) {
        if (!Case.Expected[I])
            continue;
        EXPECT_TRUE(SameRect(Children[I]->BoundsRect(), *Case.Expected[I]))
            << "child " << I << ": " << Describe(Children[I]->BoundsRect()) << ", expected "
            << Describe(*Case.Expected[I]);
    }
}

// Children take strips off the free area, tops and bottoms before lefts and rights, and alClient
// gets the rest. In the third case 200 by 100 loses 20 at the top and 10 at the bottom, then 50
// and 40 at the sides, which leaves (50, 20, 160, 90). With margins the first top takes 3 + 20 + 3
// = 26, the next one lies at 26 to 56, and the client child starts at 56 + 3 = 59.
INSTANTIATE_TEST_SUITE_P(
    Layouts,
    AlignmentTest,
    ::testing::Values(
        TLayoutCase{"TwoTopsStackInCreationOrder",
                    0,
                    {{TAlign::alTop, 10, 20}, {TAlign::alTop, 10, 30}},
                    {TRect{0, 0, 200, 20}, TRect{0, 20, 200, 50}}},
        TLayoutCase{"HiddenChildTakesNoSpace",
                    0,
                    {{TAlign::alTop, 10, 20, false}, {TAlign::alTop, 10, 30}},
                    {std::nullopt, TRect{0, 0, 200, 30}}},
        TLayoutCase{"ClientFillsWhatTheOthersLeave",
                    0,
                    {{TAlign::alTop, 10, 20},
                     {TAlign::alBottom, 10, 10},
                     {TAlign::alLeft, 50, 10},
                     {TAlign::alRight, 40, 10},
                     {TAlign::alClient, 10, 10}},
                    {TRect{0, 0, 200, 20}, TRect{0, 90, 200, 100}, TRect{0, 20, 50, 90}, TRect{160, 20, 200, 90},
                     TRect{50, 20, 160, 90}}},
        TLayoutCase{"BottomsStackUpwardsAndRightsLeftwards",
                    0,
                    {{TAlign::alBottom, 10, 10},
                     {TAlign::alBottom, 10, 20},
                     {TAlign::alRight, 30, 10},
                     {TAlign::alRight, 40, 10}},
                    {TRect{0, 90, 200, 100}, TRect{0, 70, 200, 90}, TRect{170, 0, 200, 70}, TRect{130, 0, 170, 70}}},
        TLayoutCase{
            "MarginsKeepSpaceAroundTheControl",
            0,
            {{TAlign::alTop, 10, 20, true, true}, {TAlign::alTop, 10, 30}, {TAlign::alClient, 10, 10, true, true}},
            {TRect{3, 3, 197, 23}, TRect{0, 26, 200, 56}, TRect{3, 59, 197, 97}}},
        TLayoutCase{"PaddingShrinksTheArea",
                    5,
                    {{TAlign::alLeft, 30, 10}, {TAlign::alClient, 10, 10}},
                    {TRect{5, 5, 35, 95}, TRect{35, 5, 195, 95}}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& Info) { return std::string(Info.param.Name); });

// Lower is created first but stands at 60, Upper second but at 10. The position wins: Upper gets 0
// to 30 and Lower follows from 30 to 50.
TEST_F(ControlsTest, PositionDecidesTheOrderWithinAKindAndResizingRealigns) {
    TWinControl Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    // Without this, Lower would move up to 0 as soon as it became alTop, and its old position
    // could no longer be compared with that of Upper.
    Parent.DisableAlign();
    auto* Lower = new TBox(nullptr, Colors::clRed, Bounds(0, 60, 10, 20));
    auto* Upper = new TBox(nullptr, Colors::clRed, Bounds(0, 10, 10, 30));
    auto* Anchored = new TBox(nullptr, Colors::clRed, Bounds(150, 40, 40, 10));
    for (TControl* C : {static_cast<TControl*>(Lower), static_cast<TControl*>(Upper), static_cast<TControl*>(Anchored)})
        C->SetParent(&Parent);
    Lower->SetAlign(TAlign::alTop);
    Upper->SetAlign(TAlign::alTop);
    // Without akLeft the left edge is free to move, so the control keeps its width and follows the
    // right edge. The distance to keep is 200 - (150 + 40) = 10.
    Anchored->SetAnchors(TAnchors{TAnchorKind::akTop, TAnchorKind::akRight});
    EXPECT_TRUE(SameRect(Lower->BoundsRect(), Bounds(0, 60, 10, 20)));  // held back until EnableAlign
    Parent.EnableAlign();
    EXPECT_TRUE(SameRect(Upper->BoundsRect(), TRect{0, 0, 200, 30})) << Describe(Upper->BoundsRect());
    EXPECT_TRUE(SameRect(Lower->BoundsRect(), TRect{0, 30, 200, 50})) << Describe(Lower->BoundsRect());

    // The parent grows from 200 to 300: the alTop child stretches with it, and the anchored one
    // moves to 300 - 10 - 40 = 250.
    Parent.SetWidth(300);
    EXPECT_EQ(Upper->Width(), 300);
    EXPECT_EQ(Anchored->Left(), 250);  // kept its 10 pixels to the right edge
    EXPECT_EQ(Anchored->Width(), 40);

    // A child that asks for another height gets it and the ones after it move.
    Upper->SetHeight(40);
    EXPECT_EQ(Lower->Top(), 40);
}

// The height is the sum of padding and children: 4 + 20 + 30 + 6 = 60. The width stays at 200,
// because alTop children take theirs from the parent and so ask for none.
TEST_F(ControlsTest, AutoSizeFitsTheChildrenWithThePadding) {
    TWinControl Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    Parent.Padding()->SetBounds(0, 4, 0, 6);
    for (int Height : {20, 30}) {
        auto* Child = new TBox(nullptr, Colors::clRed, Bounds(0, 0, 10, Height));
        Child->SetParent(&Parent);
        Child->SetAlign(TAlign::alTop);
    }
    Parent.SetAutoSize(true);
    EXPECT_TRUE(SameRect(Parent.BoundsRect(), TRect{0, 0, 200, 60})) << Describe(Parent.BoundsRect());
    // Index 1 is the child added second. It grows from 30 to 40, so the total goes from 60 to 70
    // without a further call on the parent.
    Parent.Controls(1)->SetHeight(40);  // a child that grows takes its parent along
    EXPECT_EQ(Parent.Height(), 70);
}

// A parent that keeps a border inside its client area free of aligned children (as containers with padding of
// their own do) and records which children it was asked to place.
class TInsetParent : public TWinControl {
public:
    // The inset is fixed for the life of the parent, so that a change in the layout can come from
    // its size alone.
    explicit TInsetParent(int AInset) : TWinControl(nullptr), Inset(AInset) {}
    const int Inset;
    std::vector<TRect> CustomPlaced;  // where each alCustom child stood when it was offered

protected:
    // Shrinks the rectangle in place before the base class hands it out: with an inset of 10, (0,
    // 0, 200, 100) becomes (10, 10, 190, 90). Shrinking after the call would come too late for the
    // children.
    void AlignControls(TControl* AControl, TRect& Rect) override {
        InflateRect(&Rect, -Inset, -Inset);
        TWinControl::AlignControls(AControl, Rect);
    }
    // The position is passed by reference and could be changed here. It is left as it came, so the
    // child stays where the anchors put it and the record shows the starting point alone.
    void CustomAlignPosition(TControl*, int& L, int& T, int& W, int& H, TRect&) override {
        CustomPlaced.push_back(Bounds(L, T, W, H));
    }
};

// The results are the same for both insets, which proves that anchors measure from the client
// edges and not from the area that AlignControls has shrunk. The parent grows by 100 and 50, so
// Right moves from 150 to 250, while Stretch, anchored on four sides, grows from 100 by 30 to 200
// by 80.
TEST_F(ControlsTest, AnchorsKeepTheDistanceToTheClientEdgesAlsoForCustomAlignedChildren) {
    for (const int Inset : {0, 10})
        for (const TAlign Align : {TAlign::alNone, TAlign::alCustom}) {
            SCOPED_TRACE("inset " + std::to_string(Inset) + (Align == TAlign::alCustom ? ", alCustom" : ", alNone"));
            TInsetParent Parent(Inset);
            Parent.SetBounds(0, 0, 200, 100);
            auto* Right = new TBox(nullptr, Colors::clRed, Bounds(150, 40, 40, 10));  // 10 from the right edge
            // 90 from the right edge, 10 from the bottom edge.
            auto* Stretch = new TBox(nullptr, Colors::clRed, Bounds(10, 60, 100, 30));
            for (TControl* C : {static_cast<TControl*>(Right), static_cast<TControl*>(Stretch)}) {
                C->SetParent(&Parent);
                C->SetAlign(Align);
            }
            // The anchors are set when the child already has its parent and its bounds, so the
            // distances to keep are those of the 200 by 100 parent.
            Right->SetAnchors(TAnchors{TAnchorKind::akTop, TAnchorKind::akRight});
            Stretch->SetAnchors(
                TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
            // Joining the parent and changing the alignment already offered the children for
            // placement. Those records are dropped so that the ones left belong to the resize
            // below.
            Parent.CustomPlaced.clear();

            Parent.SetBounds(0, 0, 300, 150);
            EXPECT_TRUE(SameRect(Right->BoundsRect(), Bounds(250, 40, 40, 10))) << Describe(Right->BoundsRect());
            EXPECT_TRUE(SameRect(Stretch->BoundsRect(), Bounds(10, 60, 200, 80))) << Describe(Stretch->BoundsRect());
            if (Align == TAlign::alCustom) {
                // The custom placement starts from where the anchors took the child.
                ASSERT_EQ(Parent.CustomPlaced.size(), 2u);
                EXPECT_TRUE(SameRect(Parent.CustomPlaced[0], Bounds(250, 40, 40, 10)))
                    << Describe(Parent.CustomPlaced[0]);
            }
        }
}

// Three kinds of control go through the same steps: a windowless one, one with a window, and a
// windowed one whose window was never made. The last shows that a deferred release does not depend
// on the control having a window of its own.
TEST_F(ControlsTest, AControlReleasedByItsOwnResizeEventFinishesTheResizeAndGoesAfterwards) {
    auto Host = ShownHost();
    TWinControl Windowless(nullptr);  // a parent without a window: its windowed children have none either
    Windowless.SetBounds(0, 0, 200, 100);
    bool BoxGone = false, PaneGone = false, LonePaneGone = false;
    auto* Box = new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40));
    Box->Destroyed = &BoxGone;
    Box->SetParent(Host.get());
    auto* Pane = new TPane(nullptr, Colors::clYellow, Bounds(60, 10, 40, 40));
    Pane->Destroyed = &PaneGone;
    Pane->SetParent(Host.get());
    ASSERT_TRUE(Pane->HandleAllocated());
    auto* LonePane = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 40, 40));
    LonePane->Destroyed = &LonePaneGone;
    LonePane->SetParent(&Windowless);
    const std::vector<TControl*> Released{Box, Pane, LonePane};
    for (TControl* C : Released) {
        // The handler runs inside the resize of the control, so that code still needs the object
        // after the handler returns. Release puts off the freeing, where a delete here would pull
        // the object away from under its caller.
        C->SetOnResize([](TObject* Sender) { static_cast<TControl*>(Sender)->Release(); });
        // The width changes from 40 to 50; a resize to the same size would leave the event without
        // a cause.
        C->SetWidth(50);
    }
    // Each resize went on to its end with the control there; the controls wait for the loop.
    EXPECT_FALSE(BoxGone || PaneGone || LonePaneGone);
    // The pointers may still be used here because no messages have been handled since the release.
    // After the wait below they may not, and the flags are asked instead.
    for (TControl* C : Released) {
        EXPECT_EQ(C->Width(), 50);
        EXPECT_TRUE(C->Releasing());
    }
    EXPECT_TRUE(ProcessMessagesUntil([&] { return BoxGone && PaneGone && LonePaneGone; }, Patience));
    // A freed control also takes itself off the list of its parent, with or without a window
    // there.
    EXPECT_EQ(Host->ControlCount(), 0);
    EXPECT_EQ(Windowless.ControlCount(), 0);
}

// --- Windows -----------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, WindowsAreMadeOnDemandUnderTheParentsWindow) {
    // The host is neither shown nor asked for its window, so this test sees the very first
    // creation. ShownHost would already have made it.
    auto Host = std::make_unique<THost>(nullptr);
    auto* Child = new TPane(nullptr, Colors::clYellow, Bounds(10, 20, 50, 40));
    Child->SetParent(Host.get());
    EXPECT_FALSE(Host->HandleAllocated());
    EXPECT_FALSE(Child->HandleAllocated());

    // Asking the child for its window makes the parent's first.
    HWND ChildWnd = Child->Handle();
    ASSERT_TRUE(Host->HandleAllocated());
    EXPECT_EQ(GetParent(ChildWnd), Host->Handle());
    EXPECT_EQ(TWinControl::FindControl(ChildWnd), Child);
    EXPECT_EQ(TWinControl::FindControl(GetDesktopWindow()), nullptr);
    RECT R;
    GetWindowRect(ChildWnd, &R);
    // GetWindowRect gives screen coordinates, while the bounds of a control count from the client
    // area of its parent. The two points converted are the top left and bottom right corners of
    // the rectangle.
    MapWindowPoints(HWND_DESKTOP, Host->Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_TRUE(SameRect(R, Bounds(10, 20, 50, 40))) << Describe(R);

    // A child that joins a parent with a window gets its own at once, on top of its siblings.
    auto* Late = new TPane(nullptr, Colors::clLime, Bounds(30, 30, 50, 40));
    Late->SetParent(Host.get());
    ASSERT_TRUE(Late->HandleAllocated());
    // GW_CHILD returns the child window on top of the others, which makes it the way to read the
    // real order of the windows.
    EXPECT_EQ(GetWindow(Host->Handle(), GW_CHILD), Late->Handle());
    // Sending a control to the back has to change two orders alike: the windows of the system and
    // the Controls list, where index 0 is the bottom.
    Late->SendToBack();
    EXPECT_EQ(GetWindow(Host->Handle(), GW_CHILD), ChildWnd);
    EXPECT_EQ(Host->Controls(0), Late);

    // Moving a control moves its window; the bounds follow a window that the system moved.
    Child->SetBounds(5, 6, 70, 80);
    GetWindowRect(ChildWnd, &R);
    MapWindowPoints(HWND_DESKTOP, Host->Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_TRUE(SameRect(R, Bounds(5, 6, 70, 80))) << Describe(R);
    // This goes round the control and straight to its window. The system sends the messages about
    // the change within the call, so the bounds are up to date without pumping.
    MoveWindow(ChildWnd, 12, 14, 30, 20, TRUE);
    EXPECT_TRUE(SameRect(Child->BoundsRect(), Bounds(12, 14, 30, 20))) << Describe(Child->BoundsRect());

    // A child window without a parent window cannot exist.
    TPane Orphan(nullptr, Colors::clRed, Bounds(0, 0, 10, 10));
    EXPECT_THROW(Orphan.Handle(), EInvalidOperation);
    // Accepting this would close a ring of parents, with the host inside the pane that lives
    // inside the host.
    EXPECT_THROW(Host->SetParent(Child), EInvalidOperation);  // inside its own child
}

// A hidden child delays its window, and that makes the order harder to keep: a window created
// later would normally land on top. The test therefore compares the order of the windows with that
// of Controls after each late creation.
TEST_F(ControlsTest, AHiddenChildGetsItsWindowOnlyWhenShownOrAskedForInItsPlaceInTheOrder) {
    auto Host = std::make_unique<THost>(nullptr);
    // In Controls order, bottom first: a hidden page with a child of its own, a visible pane, another hidden one.
    auto* Page = new TPane(nullptr, Colors::clRed, Bounds(0, 0, 100, 100));
    Page->SetVisible(false);
    Page->SetParent(Host.get());
    auto* Inner = new TPane(nullptr, Colors::clBlue, Bounds(10, 10, 20, 20));
    // Inner is visible itself but sits in a hidden page, so it has to wait for the window of the
    // page.
    Inner->SetParent(Page);
    auto* Shown = new TPane(nullptr, Colors::clLime, Bounds(50, 50, 100, 100));
    Shown->SetParent(Host.get());
    auto* Asked = new TPane(nullptr, Colors::clYellow, Bounds(120, 20, 30, 30));
    Asked->SetVisible(false);
    Asked->SetParent(Host.get());

    Host->HandleNeeded();
    EXPECT_TRUE(Shown->HandleAllocated());
    EXPECT_FALSE(Page->HandleAllocated());
    EXPECT_FALSE(Inner->HandleAllocated());
    EXPECT_FALSE(Asked->HandleAllocated());
    EXPECT_EQ(GetWindow(Host->Handle(), GW_CHILD), Shown->Handle());

    // Shown, the page gets its window with its children's, below the pane that lies above it in Controls.
    Page->Show();
    ASSERT_TRUE(Page->HandleAllocated());
    ASSERT_TRUE(Inner->HandleAllocated());
    EXPECT_EQ(GetParent(Inner->Handle()), Page->Handle());
    EXPECT_TRUE(IsWindowVisible(Page->Handle()));
    // GW_HWNDNEXT is the window just below. Page comes before Shown in Controls, so it must lie
    // under it although its window was made later.
    EXPECT_EQ(GetWindow(Shown->Handle(), GW_HWNDNEXT), Page->Handle());
    RECT R;
    GetWindowRect(Inner->Handle(), &R);
    MapWindowPoints(HWND_DESKTOP, Page->Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_TRUE(SameRect(R, Bounds(10, 10, 20, 20))) << Describe(R);

    // Asked for, a hidden control's window is made at once and stays hidden, on top as Controls has it.
    HWND AskedWnd = Asked->Handle();
    ASSERT_NE(AskedWnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(AskedWnd));
    EXPECT_EQ(GetWindow(Host->Handle(), GW_CHILD), AskedWnd);

    // A window made again (recreated) leaves out the children that are hidden by then.
    Page->Hide();
    Host->RecreateWnd();
    EXPECT_TRUE(Shown->HandleAllocated());
    EXPECT_FALSE(Page->HandleAllocated());
    // Hiding alone does not take a window away, recreating the host did. Showing the page now
    // builds its window again together with the one of Inner, which was never hidden itself.
    Page->Show();
    EXPECT_TRUE(Page->HandleAllocated());
    EXPECT_TRUE(Inner->HandleAllocated());
}

// --- Painting ------------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, WindowlessChildrenArePaintedByTheirParentInZOrder) {
    // The picture has to come out the same in several ways of painting. Red covers 10 to 50 and
    // blue 30 to 70 in both directions, so they overlap from 30 to 50.
    auto Host = std::make_unique<THost>(nullptr);
    (new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40)))->SetParent(Host.get());
    (new TBox(nullptr, Colors::clBlue, Bounds(30, 30, 40, 40)))->SetParent(Host.get());  // above the red one
    auto* Hidden = new TBox(nullptr, Colors::clGreen, Bounds(100, 10, 20, 20));
    Hidden->SetVisible(false);
    Hidden->SetParent(Host.get());
    (new TPane(nullptr, Colors::clYellow, Bounds(150, 100, 50, 50)))->SetParent(Host.get());
    // Windowless, later in the order, but under the window of the pane like everything its parent paints.
    (new TBox(nullptr, Colors::clLime, Bounds(160, 110, 20, 20)))->SetParent(Host.get());

    // The points are chosen to tell the layers apart: (35, 35) lies in red and blue, (65, 65) in
    // blue alone, (105, 15) in the hidden box. The last three lie in the pane, which covers 150 to
    // 200 by 100 to 150; (165, 115) is also inside the lime box and must still read yellow.
    const auto Check = [](const std::function<TColor(int, int)>& Pixel, const char* How, bool ChildWindows = true) {
        EXPECT_EQ(Pixel(5, 5), Colors::clWhite) << How;
        EXPECT_EQ(Pixel(15, 15), Colors::clRed) << How;
        EXPECT_EQ(Pixel(35, 35), Colors::clBlue) << How;
        EXPECT_EQ(Pixel(65, 65), Colors::clBlue) << How;
        EXPECT_EQ(Pixel(105, 15), Colors::clWhite) << How;
        if (!ChildWindows)
            return;
        EXPECT_EQ(Pixel(155, 105), Colors::clYellow) << How;
        EXPECT_EQ(Pixel(165, 115), Colors::clYellow) << How;
        EXPECT_EQ(Pixel(185, 115), Colors::clYellow) << How;
    };

    // Without windows: the picture the windows would show.
    TBitmap Picture(300, 200);
    Host->PaintTo(Picture.Canvas(), 0, 0);
    // PaintTo must not create windows as a side effect, as the tree is still without them at this
    // point.
    EXPECT_FALSE(Host->HandleAllocated());
    Check([&](int X, int Y) { return Picture.Canvas().Pixels(X, Y); }, "PaintTo");

    // With windows: the system asks the window to print its client area (WM_PRINT, WM_PRINTCLIENT; whether the
    // child windows come along is the system's business) ...
    Host->HandleNeeded();
    ShowWindow(Host->Handle(), SW_SHOWNORMAL);
    TBitmap Printed(300, 200);
    ASSERT_TRUE(PrintWindow(Host->Handle(), Printed.Canvas().Handle(), 0));
    // The pane has a window of its own, so its pixels are left out of this check.
    Check([&](int X, int Y) { return Printed.Canvas().Pixels(X, Y); }, "PrintWindow", false);

    // ... and paints it (WM_PAINT), double buffered or not.
    for (bool Buffered : {false, true}) {
        Host->SetDoubleBuffered(Buffered);
        // RDW_UPDATENOW makes the windows paint before the call returns, so the pixels can be read
        // at once. RDW_ALLCHILDREN includes the window of the pane.
        RedrawWindow(Host->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HDC DC = GetDC(Host->Handle());
        Check(
            [&](int X, int Y) {
                // The pane's window lies over the host's: read where the system shows it.
                POINT P{X, Y};
                // The result is the host itself where no child window covers the point, so both
                // that and null lead to the reading from the host below.
                HWND Below = ChildWindowFromPoint(Host->Handle(), P);
                if (Below && Below != Host->Handle()) {
                    // The point must be given in the coordinates of the child: (155, 105) in the
                    // host is (5, 5) in the pane. The device context of the host is of no use
                    // there, since WS_CLIPCHILDREN cuts the child windows out of it.
                    MapWindowPoints(Host->Handle(), Below, &P, 1);
                    HDC ChildDC = GetDC(Below);
                    const TColor C = GetPixel(ChildDC, P.x, P.y);
                    ReleaseDC(Below, ChildDC);
                    return C;
                }
                return TColor(GetPixel(DC, X, Y));
            },
            Buffered ? "WM_PAINT, double buffered" : "WM_PAINT");
        ReleaseDC(Host->Handle(), DC);
    }
}

TEST_F(ControlsTest, CanvasOutsidePaintingDrawsThroughTheWindowWithinTheBounds) {
    auto Host = ShownHost();
    auto* Box = new TBox(nullptr, Colors::clRed, Bounds(50, 50, 20, 20));
    Box->SetParent(Host.get());
    // Drops the repaint that the new box asked for, so that the pixels read below come from the
    // drawing on the canvas and not from a regular paint in red.
    ValidateRect(Host->Handle(), nullptr);
    Box->Canvas().Brush().SetColor(Colors::clBlue);
    Box->Canvas().FillRect(TRect{0, 0, 100, 100});  // larger than the box: clipped to it
    // GDI may collect drawing calls in a batch. They have to be carried out before the pixels are
    // read through another device context.
    GdiFlush();
    HDC DC = GetDC(Host->Handle());
    EXPECT_EQ(TColor(GetPixel(DC, 55, 55)), Colors::clBlue);
    // The rectangle drawn would reach to 50 + 100 = 150 in the host, but the box ends at 70, so
    // (75, 75) must have stayed white.
    EXPECT_EQ(TColor(GetPixel(DC, 75, 75)), Colors::clWhite);
    ReleaseDC(Host->Handle(), DC);
    // The canvas keeps its device context after drawing, ready for the next use.
    // FreeDeviceContexts takes it back, and the canvas must know that and not go on with the old
    // handle.
    EXPECT_TRUE(Box->Canvas().HandleAllocated());
    Platform::Controls::FreeDeviceContexts();
    EXPECT_FALSE(Box->Canvas().HandleAllocated());

    // Without any window, text can still be measured.
    TPane Alone(nullptr, Colors::clRed, Bounds(0, 0, 10, 10));
    EXPECT_GT(Alone.Canvas().TextWidth(L"Uninstall"), 0);
}

// A bevel of width 2 takes 2 pixels from each side of the 100 by 60 panel, which leaves (2, 2, 98,
// 58) for an alClient child.
TEST_F(ControlsTest, PanelPaintsItsBevelAndAlignsInsideIt) {
    auto Host = std::make_unique<THost>(nullptr);
    auto* Panel = new TPanel(nullptr);
    Panel->SetParent(Host.get());
    Panel->SetBounds(10, 10, 100, 60);
    Panel->SetBevelWidth(2);
    auto* Inner = new TBox(nullptr, Colors::clRed, Bounds(0, 0, 10, 10));
    Inner->SetParent(Panel);
    Inner->SetAlign(TAlign::alClient);
    EXPECT_TRUE(SameRect(Inner->BoundsRect(), TRect{2, 2, 98, 58})) << Describe(Inner->BoundsRect());
    // The inner box is moved out of the way so that the face of the panel can be seen. It now
    // covers 40 to 45, which is why (42, 42) is read for red.
    Inner->SetAlign(TAlign::alNone);
    Inner->SetBounds(40, 40, 5, 5);

    TBitmap Picture(120, 80);
    Panel->PaintTo(Picture.Canvas(), 0, 0);
    // Light at the top left corner and dark at the bottom right make the raised look. The colour
    // constants stand for system colours, so ColorToRGB has to turn them into real ones before
    // they can equal a pixel.
    EXPECT_EQ(Picture.Canvas().Pixels(0, 0), Colors::ColorToRGB(Colors::clBtnHighlight));
    EXPECT_EQ(Picture.Canvas().Pixels(99, 59), Colors::ColorToRGB(Colors::clBtnShadow));
    EXPECT_EQ(Picture.Canvas().Pixels(20, 5), Colors::ColorToRGB(Colors::clBtnFace));
    EXPECT_EQ(Picture.Canvas().Pixels(42, 42), Colors::clRed);
}

// --- Mouse ---------------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, MouseMessagesGoToTheWindowlessChildUnderThePoint) {
    auto Host = ShownHost();
    auto* Red = new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40));
    auto* Blue = new TBox(nullptr, Colors::clBlue, Bounds(30, 30, 40, 40));
    auto* Disabled = new TBox(nullptr, Colors::clGray, Bounds(100, 10, 30, 30));
    for (TControl* C : {static_cast<TControl*>(Red), static_cast<TControl*>(Blue), static_cast<TControl*>(Disabled)})
        C->SetParent(Host.get());
    Disabled->SetEnabled(false);
    std::vector<std::string> Log;
    // The handlers outlive this call, so they copy the name; a reference to it would point to a
    // temporary that is gone. The log lives in the test and is taken by reference.
    const auto Track = [&Log](TControl* C, const std::string& Name) {
        C->SetOnClick([&Log, Name](TObject*) { Log.push_back(Name + " click"); });
        C->SetOnMouseDown([&Log, Name](TObject*, TMouseButton, TShiftState, int X, int Y) {
            Log.push_back(Name + " down " + std::to_string(X) + "," + std::to_string(Y));
        });
        C->SetOnMouseUp([&Log, Name](TObject*, TMouseButton, TShiftState, int X, int Y) {
            Log.push_back(Name + " up " + std::to_string(X) + "," + std::to_string(Y));
        });
    };
    Track(Red, "red");
    Track(Blue, "blue");
    Track(Disabled, "gray");
    Track(Host.get(), "host");
    HWND Wnd = Host->Handle();

    // Both boxes contain the point and the upper one gets it, in its own coordinates: 35 - 30 = 5.
    // The click comes before the mouse-up event, and code that frees a control in its click
    // handler has to reckon with that.
    Click(Wnd, 35, 35);  // where blue covers red
    EXPECT_EQ(Log, (std::vector<std::string>{"blue down 5,5", "blue click", "blue up 5,5"}));
    Log.clear();
    Click(Wnd, 15, 15);
    EXPECT_EQ(Log, (std::vector<std::string>{"red down 5,5", "red click", "red up 5,5"}));
    Log.clear();
    // The coordinates in the log are those of the host, unlike the two clicks before: the point is
    // not converted to the disabled box that lies there.
    Click(Wnd, 110, 20);  // a disabled control takes no clicks: its parent gets them
    EXPECT_EQ(Log, (std::vector<std::string>{"host down 110,20", "host click", "host up 110,20"}));
    Log.clear();

    // A press keeps the mouse: the release elsewhere still goes to the pressed control, without a click.
    SendMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
    // The capture has two levels. The system knows windows alone, so it names the host, while
    // CaptureControl names the windowless control for which the host holds the mouse.
    EXPECT_EQ(TControl::CaptureControl(), Red);
    EXPECT_EQ(GetCapture(), Wnd);
    // The point is far outside the red box, but is still reported from its corner: 250 - 10 = 240
    // and 150 - 10 = 140.
    SendMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(250, 150));
    EXPECT_EQ(Log, (std::vector<std::string>{"red down 5,5", "red up 240,140"}));
    EXPECT_EQ(TControl::CaptureControl(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, AWindowlessControlThatLeavesItsParentGivesTheMouseBack) {
    auto Host = ShownHost();
    TWinControl Elsewhere(nullptr);
    Elsewhere.SetBounds(0, 0, 100, 100);
    auto* Box = new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40));
    Box->SetParent(Host.get());
    HWND Wnd = Host->Handle();
    // Leaving can mean moving to another parent, here one without a window, or to none at all.
    // Either way the capture must end, or the old host would go on sending the mouse to a control
    // that is no longer its child.
    for (TWinControl* NewParent : {static_cast<TWinControl*>(&Elsewhere), static_cast<TWinControl*>(nullptr)}) {
        // In the first round this changes nothing; in the second it brings the box back from the
        // other parent.
        Box->SetParent(Host.get());
        SendMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
        ASSERT_EQ(TControl::CaptureControl(), Box);
        ASSERT_EQ(GetCapture(), Wnd);
        Box->SetParent(NewParent);
        EXPECT_EQ(TControl::CaptureControl(), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The last round left the box without a parent, and it never had an owner, so nobody else
    // frees it.
    delete Box;
}

TEST_F(ControlsTest, MouseEnterAndLeaveFollowThePointer) {
    auto Host = ShownHost();
    auto* Box = new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40));
    Box->SetParent(Host.get());
    std::vector<std::string> Log;
    Box->SetOnMouseEnter([&](TObject*) { Log.push_back("box enter"); });
    Box->SetOnMouseLeave([&](TObject*) { Log.push_back("box leave"); });
    Host->SetOnMouseEnter([&](TObject*) { Log.push_back("host enter"); });
    Host->SetOnMouseLeave([&](TObject*) { Log.push_back("host leave"); });
    HWND Wnd = Host->Handle();
    // The real pointer rests over the host, so that the system's leave tracking agrees with the test's moves.
    const TPoint Inside = Host->ClientToScreen(TPoint{150, 100});
    SetCursorPos(Inside.x, Inside.y);

    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(151, 100));  // no second enter
    // The host counts as the control under the mouse where none of its windowless children lies.
    EXPECT_EQ(TControl::MouseControl(), Host.get());
    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(TControl::MouseControl(), Box);
    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, 100));
    // Host and box share one window, so the system sees no leaving between them; the events come
    // from comparing the control under each move with the last one. The old control hears of its
    // leave before the new one hears of its enter.
    EXPECT_EQ(Log, (std::vector<std::string>{"host enter", "host leave", "box enter", "box leave", "host enter"}));
    Log.clear();

    // Leaving the window: the system's tracking announces it.
    SetCursorPos(Inside.x + 600, Inside.y + 400);
    // The leave message is posted by the system after the pointer has moved, so it takes a running
    // message loop to receive it.
    EXPECT_TRUE(ProcessMessagesUntil([&] { return !Log.empty(); }, Patience));
    EXPECT_EQ(Log, (std::vector<std::string>{"host leave"}));
    EXPECT_EQ(TControl::MouseControl(), nullptr);

    // A control freed while the pointer is over it is forgotten.
    SetCursorPos(Inside.x, Inside.y);
    SendMessageW(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(TControl::MouseControl(), Box);
    delete Box;
    // The destructor must clear this entry. The leave message sent next would otherwise reach for
    // the freed box.
    EXPECT_EQ(TControl::MouseControl(), nullptr);
    SendMessageW(Wnd, WM_MOUSELEAVE, 0, 0);
}

TEST_F(ControlsTest, WheelGoesToTheChildUnderThePointerThenToItsParents) {
    auto Host = ShownHost();
    auto* Box = new TBox(nullptr, Colors::clRed, Bounds(10, 10, 40, 40));
    Box->SetParent(Host.get());
    std::vector<std::string> Log;
    Box->SetOnMouseWheel([&](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
        Log.push_back("box " + std::to_string(Delta));
        // Leaving Handled false is what sends the event on to the parent. The host sets it to
        // true, which ends the search.
        Handled = false;
    });
    Host->SetOnMouseWheelDown([&](TObject*, TShiftState, TPoint, bool& Handled) {
        Log.push_back("host down");
        Handled = true;
    });
    // Wheel messages carry screen coordinates, unlike the button and move messages, which carry
    // client coordinates.
    const TPoint Over = Host->ClientToScreen(TPoint{20, 20});
    // The distance is a signed 16-bit number in the high word, so -120 has to pass through WORD
    // first. A negative distance means down, so the OnMouseWheelDown of the host fires.
    SendMessageW(Host->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), MAKELPARAM(Over.x, Over.y));
    EXPECT_EQ(Log, (std::vector<std::string>{"box -120", "host down"}));
}

// --- Focus and keys ------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, TabMovesTheFocusInTabOrder) {
    auto Host = ShownHost();
    std::vector<TPane*> Panes;
    std::vector<std::string> Log;
    for (int I = 0; I < 5; ++I) {
        // The panes stand at 10, 60, 110, 160 and 210, so they fit side by side in the 300 of the
        // host.
        auto* P = new TPane(nullptr, Colors::clYellow, Bounds(10 + 50 * I, 10, 40, 40));
        P->SetName(std::wstring(1, wchar_t(L'A' + I)));
        P->SetParent(Host.get());
        P->SetTabStop(I != 3);  // D is left out of Tab
        P->SetOnEnter([&Log, I](TObject*) { Log.push_back(std::string(1, char('A' + I)) + " enter"); });
        P->SetOnExit([&Log, I](TObject*) { Log.push_back(std::string(1, char('A' + I)) + " exit"); });
        Panes.push_back(P);
    }
    TPane *A = Panes[0], *B = Panes[1], *C = Panes[2], *D = Panes[3], *E = Panes[4];
    E->SetVisible(false);
    // Moving C to the front pushes the others back by one: A goes from 0 to 1 and B from 1 to 2,
    // while D and E keep their places.
    C->SetTabOrder(0);
    EXPECT_EQ(C->TabOrder(), 0);
    EXPECT_EQ(A->TabOrder(), 1);
    EXPECT_EQ(B->TabOrder(), 2);
    std::vector<TWinControl*> Order;
    Host->GetTabOrderList(Order);
    // The list holds D and E as well: it gives the plain order, and leaving out controls that
    // cannot take the focus is up to FindNextControl.
    EXPECT_EQ(Order, (std::vector<TWinControl*>{C, A, B, D, E}));
    EXPECT_EQ(Host->FindNextControl(B, true, true, false), C);  // wraps round, skips D (no TabStop) and E (hidden)
    // Backwards from the first control the search also wraps round: E is hidden and D has no
    // TabStop, so it ends at B.
    EXPECT_EQ(Host->FindNextControl(C, false, true, false), B);
    EXPECT_EQ(Host->FindNextControl(B, true, false, false), D);  // without the TabStop check

    SetForegroundWindow(Host->Handle());
    A->SetFocus();
    EXPECT_TRUE(A->Focused());
    // Setting the focus on A already fired its enter event, which does not belong to the check
    // below.
    Log.clear();
    // The key goes to the focused pane, which passes it up to the CMDialogKey of the host. The
    // exit of the old control comes before the enter of the new one.
    SendMessageW(A->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Log, (std::vector<std::string>{"A exit", "B enter"}));
    SendMessageW(B->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(C->Focused());
    // Bit 30 says that the key was already down, as when it is held and repeats, and 0x0F is the
    // scan code of Tab. A repeated Tab must move the focus too.
    SendMessageW(C->Handle(), WM_KEYDOWN, VK_TAB, MAKELPARAM(1, 0x0F) | (LPARAM(1) << 30));  // round to A ...
    EXPECT_TRUE(A->Focused());
    SendMessageW(A->Handle(), WM_KEYDOWN, VK_TAB, 0);  // ... and on to B
    ASSERT_TRUE(B->Focused());

    // The character the system made of the consumed Tab does not arrive; others do.
    std::vector<wchar_t> Chars;
    C->SetOnKeyPress([&](TObject*, wchar_t& Key) { Chars.push_back(Key); });
    const LPARAM TabScan = MAKELPARAM(1, 0x0F);
    SendMessageW(B->Handle(), WM_KEYDOWN, VK_TAB, TabScan);
    ASSERT_TRUE(C->Focused());
    // The focus has moved on between the key and its character, so the tab character arrives at C,
    // which never saw the key. It must be dropped there without taking the following x with it.
    SendMessageW(C->Handle(), WM_CHAR, L'\t', TabScan);
    SendMessageW(C->Handle(), WM_CHAR, L'x', MAKELPARAM(1, 0x2D));
    EXPECT_EQ(Chars, (std::vector<wchar_t>{L'x'}));

    // A control that wants Tab gets it as an ordinary key.
    std::vector<WORD> Keys;
    // With WantTabs the key no longer counts as navigation: the host does not get to move the
    // focus, and OnKeyDown sees VK_TAB.
    C->SetWantTabs(true);
    C->SetOnKeyDown([&](TObject*, WORD& Key, TShiftState) { Keys.push_back(Key); });
    SendMessageW(C->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(C->Focused());
    EXPECT_EQ(Keys, (std::vector<WORD>{VK_TAB}));

    // E is still hidden. Asking for the impossible raises an exception, whereas CanFocus lets a
    // caller find out beforehand.
    EXPECT_THROW(E->SetFocus(), EInvalidOperation);
    A->SetEnabled(false);
    EXPECT_FALSE(A->CanFocus());
}

// --- Lifetime ------------------------------------------------------------------------------------------------------

TEST_F(ControlsTest, DestroyingAParentFreesItsChildrenAndTheirWindows) {
    // Owner and parent are two different relations: the owner is this component, while the parent
    // decides the place on the screen. Destroying the parent has to free controls that somebody
    // else owns.
    TComponent Owner(nullptr);
    auto* Host = new THost(nullptr);
    bool PaneGone = false, BoxGone = false;
    auto* Pane = new TPane(&Owner, Colors::clYellow, Bounds(10, 10, 100, 100));
    Pane->Destroyed = &PaneGone;
    Pane->SetParent(Host);
    auto* Box = new TBox(&Owner, Colors::clRed, Bounds(5, 5, 10, 10));
    Box->Destroyed = &BoxGone;
    Box->SetParent(Pane);
    HWND HostWnd = Host->Handle();
    HWND PaneWnd = Pane->Handle();
    ASSERT_EQ(Owner.ComponentCount(), 2);

    delete Host;
    EXPECT_TRUE(PaneGone);
    EXPECT_TRUE(BoxGone);
    // Had they stayed in the list, the owner would free them a second time at the end of the test.
    EXPECT_EQ(Owner.ComponentCount(), 0);  // they left their owner as they went
    EXPECT_FALSE(IsWindow(HostWnd));
    EXPECT_FALSE(IsWindow(PaneWnd));
    // The handle no longer names a window, so the system refuses the message and returns 0. No
    // window procedure runs, and none could reach the freed pane.
    EXPECT_EQ(SendMessageW(PaneWnd, WM_USER + 600, 0, 0), 0);
}

TEST_F(ControlsTest, AWindowDestroyedFromOutsideIsForgottenAndMadeAgain) {
    auto Host = ShownHost();
    auto* Pane = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 100, 100));
    Pane->SetParent(Host.get());
    HWND OldPane = Pane->Handle();
    // The pane has had messages since its creation, so the count is taken right before the window
    // goes.
    const int Before = Pane->Messages;

    // DestroyWindow is called on the handle directly, behind the back of the control. The objects
    // stay alive and must notice by themselves that their windows are gone.
    DestroyWindow(Host->Handle());  // takes the child window with it
    EXPECT_FALSE(Host->HandleAllocated());
    EXPECT_FALSE(Pane->HandleAllocated());
    const int After = Pane->Messages;
    EXPECT_GT(After, Before);  // it heard of its window's end (WM_DESTROY, WM_NCDESTROY) ...
    // The old handle is kept on purpose: a message to it must not find its way to the pane, whose
    // memory of that window has to be wiped.
    SendMessageW(OldPane, WM_USER + 600, 0, 0);
    Pump();
    EXPECT_EQ(Pane->Messages, After);  // ... and of nothing after it

    // The pane asks for a window and its parent has none either, so both are made anew, the one of
    // the host first.
    HWND NewPane = Pane->Handle();
    EXPECT_NE(NewPane, nullptr);
    EXPECT_EQ(GetParent(NewPane), Host->Handle());
    EXPECT_EQ(TWinControl::FindControl(NewPane), Pane);
}

TEST_F(ControlsTest, AClickHandlerReleasesItsButtonItsParentAndASiblingOnARealMessageLoop) {
    auto Host = ShownHost();
    bool ParentGone = false, ButtonGone = false, SiblingGone = false, KeptGone = false;
    auto* Parent = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 200, 120));
    Parent->Destroyed = &ParentGone;
    Parent->SetParent(Host.get());
    auto* Button = new TPane(nullptr, Colors::clRed, Bounds(10, 10, 60, 30));
    Button->Destroyed = &ButtonGone;
    Button->SetParent(Parent);
    auto* Sibling = new TBox(nullptr, Colors::clBlue, Bounds(80, 10, 40, 30));
    Sibling->Destroyed = &SiblingGone;
    Sibling->SetParent(Parent);
    auto* Kept = new TBox(nullptr, Colors::clLime, Bounds(220, 10, 40, 30));  // beside the parent, not released
    Kept->Destroyed = &KeptGone;
    Kept->SetParent(Host.get());

    std::vector<std::string> Seen;
    Button->SetOnClick([&](TObject*) {
        // The releases overlap: the parent would free the button and the sibling too, and the
        // button is released once more on its own. Each object must still be freed just once.
        Sibling->Release();
        Parent->Release();  // and with it the button
        Button->Release();
        EXPECT_FALSE(ParentGone || ButtonGone || SiblingGone) << "freed while the handler runs";
        // Reading the width of a released control proves that it is whole until the handler is
        // done; 40 is the width it was created with.
        Seen.push_back("click, sibling " + std::to_string(Sibling->Width()));
    });
    // The release of the button goes on after the click: the button is still there for its own mouse-up event.
    Button->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) {
        Seen.push_back(ButtonGone ? "up after the button went" : "up");
    });
    // The handle is saved now because the parent cannot be asked for it after its release has been
    // carried out.
    const HWND ParentWindow = Parent->Handle();
    // Input as the system delivers it: posted to the button's window, dispatched by the loop.
    PostMessageW(Button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(Button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return ParentGone && ButtonGone && SiblingGone; }, Patience));
    EXPECT_EQ(Seen, (std::vector<std::string>{"click, sibling 40", "up"}));
    EXPECT_FALSE(IsWindow(ParentWindow));
    EXPECT_FALSE(KeptGone);
    ASSERT_EQ(Host->ControlCount(), 1);
    EXPECT_EQ(Host->Controls(0), Kept);
    Pump();  // the host's own messages still work
    EXPECT_TRUE(IsWindow(Host->Handle()));
}

TEST_F(ControlsTest, ExceptionsStayInsideTheWindowProcedure) {
    auto Host = ShownHost();
    // An exception must not travel through the system code that called the window procedure. It is
    // caught there and handed to the handler from SetUp, and Click returns as usual.
    Host->SetOnClick([](TObject*) { throw Platform::SysUtils::Exception(L"click failed"); });
    Click(Host->Handle(), 100, 100);
    // Exactly one report: the click fails once, and the mouse-up handling raises nothing further.
    ASSERT_EQ(Unhandled.size(), 1u);
    EXPECT_EQ(Unhandled[0], "click failed");
    Unhandled.clear();
}

// --- Properties, notifications, scaling --------------------------------------------------------------------------

TEST_F(ControlsTest, PublishedPropertiesSetByNameActOnTheWindow) {
    using namespace Platform::TypInfo;
    auto Host = ShownHost();
    auto* Pane = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 50, 50));
    Pane->SetParent(Host.get());
    HWND Wnd = Pane->Handle();

    // Setting a property by name has to go through its setter and not just change a field, as the
    // window must move as well.
    SetOrdProp(Pane, L"Left", 70);
    EXPECT_EQ(Pane->Left(), 70);
    RECT R;
    GetWindowRect(Wnd, &R);
    MapWindowPoints(HWND_DESKTOP, Host->Handle(), reinterpret_cast<POINT*>(&R), 2);
    EXPECT_EQ(R.left, 70);

    SetStrProp(Pane, L"Caption", L"Pane");
    wchar_t Text[16] = {};
    GetWindowTextW(Wnd, Text, 16);
    EXPECT_EQ(std::wstring(Text), L"Pane");

    // The dot leads into the object behind Margins, where Left is a property in its own right.
    SetPropValue(Pane, L"Margins.Left", 7);
    EXPECT_EQ(Pane->Margins()->Left(), 7);
    SetOrdProp(Pane, L"AlignWithMargins", 1);
    SetEnumProp(Pane, L"Align", L"alClient");
    EXPECT_EQ(GetEnumProp(Pane, L"Align"), L"alClient");
    // The host is 300 by 200. The left margin is 7 from above and the others are at their default
    // of 3, so the bounds run from (7, 3) to (297, 197).
    EXPECT_TRUE(SameRect(Pane->BoundsRect(), TRect{7, 3, 297, 197})) << Describe(Pane->BoundsRect());

    SetEnumProp(Pane, L"Visible", L"False");
    EXPECT_FALSE(IsWindowVisible(Wnd));
    for (const wchar_t* Name : {L"Top", L"Width", L"Height", L"Enabled", L"Hint", L"Tag", L"TabStop", L"Anchors",
                                L"Font", L"Padding", L"OnClick"})
        EXPECT_TRUE(IsPublishedProp(Pane, Name)) << Platform::SysUtils::WideToUtf8(Name);

    EXPECT_EQ(Host->ContainedControlCount(), 1);
    EXPECT_EQ(Host->ContainedControl(0), Pane);
    // An index past the end gives null and no exception, so a caller may count up until nothing
    // comes back.
    EXPECT_EQ(Host->ContainedControl(1), nullptr);
}

TEST_F(ControlsTest, ChildWindowNotificationsAreReflectedToTheChild) {
    auto Host = ShownHost();
    auto* Pane = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 50, 50));
    Pane->SetParent(Host.get());
    // A system control reports to its parent window and names itself by its handle in the last
    // parameter. The host looks up the control for that handle and passes the message down as
    // CN_COMMAND, with the first parameter unchanged.
    SendMessageW(Host->Handle(), WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(Pane->Handle()));
    EXPECT_EQ(Pane->Commands, (std::vector<WPARAM>{MAKEWPARAM(5, BN_CLICKED)}));
}

TEST_F(ControlsTest, ScalingForADpiScalesBoundsAndFontsOfTheTree) {
    auto Host = std::make_unique<THost>(nullptr);
    auto* Pane = new TPane(nullptr, Colors::clYellow, Bounds(10, 10, 100, 20));
    Pane->SetParent(Host.get());
    const int FontHeight = Host->Font().Height();
    // 192 is twice the usual 96, so lengths double: a pane of 100 by 20 at (10, 10) becomes 200 by
    // 40 at (20, 20).
    Host->ScaleForPPI(192);
    EXPECT_EQ(Host->CurrentPPI(), 192);
    EXPECT_EQ(Pane->CurrentPPI(), 192);
    EXPECT_TRUE(SameRect(Pane->BoundsRect(), Bounds(20, 20, 200, 40))) << Describe(Pane->BoundsRect());
    // The comparison is with the height read before, not with a fixed number, because the default
    // font is the system's affair. Doubling also holds for a negative height, which is how Windows
    // gives a character height.
    EXPECT_EQ(Host->Font().Height(), FontHeight * 2);
    EXPECT_EQ(Pane->Font().Height(), FontHeight * 2);  // through ParentFont, scaled once
    EXPECT_EQ(Host->Left(), 40);                       // a top-level window stays where it is
}

// --- Hint window, mouse ------------------------------------------------------------------------------------------

TEST_F(ControlsTest, HintWindowShowsWithoutTakingTheActivation) {
    auto Host = ShownHost();
    SetForegroundWindow(Host->Handle());
    SetActiveWindow(Host->Handle());
    // Read back and not taken for granted, since the system may refuse a window the foreground.
    // The check below asks merely that the hint changed nothing.
    HWND Active = GetActiveWindow();
    THintWindow Hint(nullptr);
    // The second text is longer than its limit of 80 and has to wrap, whereas the first fits into
    // 300 on one line. The greater height of the second shows the wrapping.
    const TRect Short = Hint.CalcHintRect(300, L"Remove", nullptr);
    const TRect Long = Hint.CalcHintRect(80, L"Remove program settings and data", nullptr);
    EXPECT_GT(Short.right, 6);
    EXPECT_GT(Short.bottom, 6);
    EXPECT_GT(Long.bottom, Short.bottom);  // wrapped onto more lines
    // The limit applies to the text, and the rectangle may go beyond it by 6. The short hint has
    // to be larger than those 6, so it is not just an empty frame.
    EXPECT_LE(Long.right, 80 + 6);

    // Right and bottom of the calculated rectangle serve as width and height here, since it is
    // used as starting at (0, 0).
    const TRect At = Bounds(100, 100, Short.right, Short.bottom);
    Hint.ActivateHint(At, L"Remove");
    ASSERT_TRUE(Hint.HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(Hint.Handle()));
    RECT R;
    GetWindowRect(Hint.Handle(), &R);
    EXPECT_TRUE(SameRect(R, At)) << Describe(R);
    EXPECT_EQ(GetActiveWindow(), Active);
    EXPECT_TRUE(GetWindowLongPtrW(Hint.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // HTTRANSPARENT passes the mouse on to the window beneath, so a hint that appears under the
    // pointer does not take clicks from the control it describes.
    EXPECT_EQ(SendMessageW(Hint.Handle(), WM_NCHITTEST, 0, MAKELPARAM(110, 110)), HTTRANSPARENT);
    Hint.ReleaseHandle();
    EXPECT_FALSE(IsWindowVisible(Hint.Handle()));
}

TEST_F(ControlsTest, MouseReportsAndMovesTheCursor) {
    // Both calls use screen coordinates, so the point comes back as it was set. SetUp puts the
    // pointer back to its resting place before the next test.
    Platform::Controls::Mouse().SetCursorPos(TPoint{123, 234});
    const TPoint P = Platform::Controls::Mouse().CursorPos();
    EXPECT_EQ(P.x, 123);
    EXPECT_EQ(P.y, 234);
    EXPECT_EQ(Platform::Controls::Mouse().Capture(), nullptr);
    // A null handle is a valid answer here: Windows shows no pointer at all when it is given one.
    // The hand is a shared system cursor, so loading it again yields the same handle and the two
    // can be compared.
    EXPECT_EQ(Platform::Controls::CursorHandle(Platform::Controls::crNone), nullptr);
    EXPECT_EQ(Platform::Controls::CursorHandle(Platform::Controls::crHandPoint), LoadCursorW(nullptr, IDC_HAND));
}

}  // namespace
