// The alignment pass on its own, over plain lists of controls without windows: the order and space of the aligned
// kinds, margins, constraints, custom placement, children a handler moved away, and the anchors' follow-up of a
// client size change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform.Align.h"
#include "Platform.Control.h"
#include "Platform.WinControl.h"

using Platform::Classes::TObject;
using Platform::Controls::AlignChildren;
using Platform::Controls::AnchorChildren;
using Platform::Controls::TAlign;
using Platform::Controls::TAnchorKind;
using Platform::Controls::TAnchors;
using Platform::Controls::TAnchorState;
using Platform::Controls::TControl;
using Platform::Controls::TWinControl;
using Platform::Graphics::Bounds;
using Platform::Graphics::TRect;

namespace {

std::string Describe(const TRect& R) {
    std::string Text(1, '(');
    for (const LONG Edge : {R.left, R.top, R.right, R.bottom}) {
        if (Text.size() > 1)
            Text += ',';
        Text += std::to_string(Edge);
    }
    return Text += ')';
}
#define EXPECT_RECT_EQ(A, B) EXPECT_EQ(Describe(A), Describe(B))

// Controls without owner or parent, freed with the list.
class Children {
public:
    TControl* Add(TAlign Align, const TRect& R) {
        FOwned.push_back(std::make_unique<TControl>(nullptr));
        TControl* C = FOwned.back().get();
        C->SetBoundsRect(R);
        C->SetAlign(Align);
        List.push_back(C);
        return C;
    }
    std::vector<TControl*> List;

private:
    std::vector<std::unique_ptr<TControl>> FOwned;
};

}  // namespace

TEST(AlignChildren, KindsTakeTheirStripsInOrderAndTheRectKeepsWhatIsLeft) {
    Children C;
    // Listed against the order of the kinds: the pass goes top, bottom, left, right, client whatever the list says.
    TControl* Client = C.Add(TAlign::alClient, Bounds(0, 0, 10, 10));
    TControl* Right = C.Add(TAlign::alRight, Bounds(0, 0, 50, 10));
    TControl* Left = C.Add(TAlign::alLeft, Bounds(0, 0, 40, 10));
    TControl* Bottom = C.Add(TAlign::alBottom, Bounds(0, 0, 10, 30));
    TControl* Top = C.Add(TAlign::alTop, Bounds(0, 0, 10, 20));
    Top->SetAlignWithMargins(true);
    Top->Margins()->SetBounds(5, 4, 3, 2);

    TRect Rect{0, 0, 300, 200};
    AlignChildren(C.List, Rect, nullptr);
    EXPECT_RECT_EQ(Top->BoundsRect(), Bounds(5, 4, 292, 20));
    EXPECT_RECT_EQ(Bottom->BoundsRect(), Bounds(0, 170, 300, 30));
    EXPECT_RECT_EQ(Left->BoundsRect(), Bounds(0, 26, 40, 144));
    EXPECT_RECT_EQ(Right->BoundsRect(), Bounds(250, 26, 50, 144));
    EXPECT_RECT_EQ(Client->BoundsRect(), Bounds(40, 26, 210, 144));
    EXPECT_RECT_EQ(Rect, (TRect{40, 26, 250, 170}));
}

TEST(AlignChildren, WithinAKindByPositionHiddenOnesTakeNoSpaceAndAResizedChildKeepsItsFarEdge) {
    Children C;
    TControl* Lower = C.Add(TAlign::alTop, Bounds(0, 50, 10, 10));
    TControl* Hidden = C.Add(TAlign::alTop, Bounds(0, 0, 10, 15));
    TControl* Upper = C.Add(TAlign::alTop, Bounds(0, 20, 10, 20));
    TControl* Tie = C.Add(TAlign::alTop, Bounds(0, 20, 10, 5));  // the same top as Upper: list order decides
    Hidden->SetVisible(false);
    // Children that keep a shape of their own: the size they end up with is not the one the pass proposes.
    TControl* Short = C.Add(TAlign::alBottom, Bounds(0, 0, 10, 60));
    Short->SetOnCanResize([](TObject*, int& W, int& H, bool&) { H = W / 8; });
    TControl* Narrow = C.Add(TAlign::alRight, Bounds(0, 0, 80, 10));
    Narrow->SetOnCanResize([](TObject*, int& W, int& H, bool&) { W = H / 4; });

    TRect Rect{0, 0, 200, 200};
    AlignChildren(C.List, Rect, nullptr);
    EXPECT_EQ(Upper->Top(), 0);
    EXPECT_EQ(Tie->Top(), 20);
    EXPECT_EQ(Lower->Top(), 25);
    EXPECT_RECT_EQ(Hidden->BoundsRect(), Bounds(0, 0, 10, 15));
    EXPECT_RECT_EQ(Short->BoundsRect(), Bounds(0, 175, 200, 25));
    EXPECT_RECT_EQ(Narrow->BoundsRect(), Bounds(165, 35, 35, 140));
    EXPECT_RECT_EQ(Rect, (TRect{0, 35, 165, 175}));
}

TEST(AlignChildren, CustomPlacementAndChildrenMovedElsewhereAreLeftToThemselves) {
    TWinControl Elsewhere(nullptr);
    Children C;
    TControl* Custom = C.Add(TAlign::alCustom, Bounds(7, 8, 9, 10));
    TControl* Moved = C.Add(TAlign::alClient, Bounds(1, 2, 3, 4));
    Moved->SetParent(&Elsewhere);
    const TRect MovedBounds = Moved->BoundsRect();

    TRect Rect{0, 0, 100, 100};
    AlignChildren(C.List, Rect, nullptr);  // no placement given: the custom child stays
    EXPECT_RECT_EQ(Custom->BoundsRect(), Bounds(7, 8, 9, 10));
    EXPECT_RECT_EQ(Moved->BoundsRect(), MovedBounds);

    TRect Proposed{}, Area{};
    AlignChildren(C.List, Rect, nullptr, [&](TControl* Control, int& L, int& T, int& W, int& H, TRect& AlignRect) {
        EXPECT_EQ(Control, Custom);
        Proposed = Bounds(L, T, W, H);
        Area = AlignRect;
        L = 60;
        W = 40;
    });
    EXPECT_RECT_EQ(Proposed, Bounds(7, 8, 9, 10));
    EXPECT_RECT_EQ(Area, (TRect{0, 0, 100, 100}));
    EXPECT_RECT_EQ(Custom->BoundsRect(), Bounds(60, 8, 40, 10));
}

TEST(AnchorChildren, AnchoredChildrenFollowAClientSizeChangeAfterTheFirstPass) {
    // The anchors measure their distances against a parent; the pass itself is run by hand with other sizes.
    TWinControl Parent(nullptr);
    Parent.SetBounds(0, 0, 200, 100);
    struct Case {
        const char* Name;
        TAnchors Anchors;
        TAlign Align;
        TRect Expected;  // after the client grows from 200 x 100 to 300 x 150
    };
    const Case Cases[] = {
        {"left top stays", {TAnchorKind::akLeft, TAnchorKind::akTop}, TAlign::alNone, Bounds(20, 10, 40, 20)},
        {"right bottom moves", {TAnchorKind::akRight, TAnchorKind::akBottom}, TAlign::alNone, Bounds(120, 60, 40, 20)},
        {"both sides stretch",
         {TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom},
         TAlign::alNone,
         Bounds(20, 10, 140, 70)},
        {"no side keeps its centre's share", {}, TAlign::alNone, Bounds(40, 20, 40, 20)},
        {"custom aligned follows too",
         {TAnchorKind::akRight, TAnchorKind::akTop},
         TAlign::alCustom,
         Bounds(120, 10, 40, 20)},
        {"aligned ones are the alignment's", {TAnchorKind::akRight}, TAlign::alTop, Bounds(20, 10, 40, 20)},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto* Child = new TControl(nullptr);
        Child->SetBoundsRect(Bounds(20, 10, 40, 20));
        Child->SetParent(&Parent);
        Parent.DisableAlign();  // the parent's own pass stays out of this one
        Child->SetAlign(K.Align);
        Child->SetAnchors(K.Anchors);
        const std::vector<TControl*> List{Child};

        TAnchorState State;
        AnchorChildren(List, 200, 100, State);  // the first pass only takes the size
        EXPECT_RECT_EQ(Child->BoundsRect(), Bounds(20, 10, 40, 20));
        EXPECT_EQ(State.LastClientWidth, 200);
        AnchorChildren(List, 300, 150, State);
        EXPECT_RECT_EQ(Child->BoundsRect(), K.Expected);
        EXPECT_EQ(State.LastClientHeight, 150);
        delete Child;
        Parent.EnableAlign();
    }
}
