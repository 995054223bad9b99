// The draw lists without a window: the line layout of every justification, the rows and columns the linear list
// arranges, the scroll ranges, and selection by the program and by the navigation keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Orvex.Lists.h"
#include "Platform.Classes.h"

using namespace Orvex::Lists;
using Orvex::Types::FXContentJustify;
using Orvex::Types::FXOrientation;
using Platform::Classes::TObject;
using Platform::Controls::TShiftState;
using Platform::Controls::TShiftStateFlag;

namespace {

// A strings list whose layout and key handling a test runs directly.
class TTestList : public FXLinearStringsList {
public:
    explicit TTestList(int Count) : FXLinearStringsList(nullptr) {
        // With the scroll bars off, the items get the full client size, so a list 300 wide really
        // lays out lines of 300. Tests about scrolling switch them on again.
        SetShowScrollbars(false);
        for (int I = 0; I < Count; ++I)
            Items()->Add(L"item " + std::to_wstring(I));
    }
    // Sizes, visibility and justification are set first, then this runs, and only then do the
    // tests read item rectangles.
    void Layout() { UpdateRects(); }
    // True when the list took the key for itself.
    bool Key(WORD K, TShiftState Shift = {}) {
        // The list answers through the reference: it sets CanHandle to false when it consumes the
        // key. Key turns that round, so false means that the key is left for the form.
        bool CanHandle = true;
        HandleKeyDown(CanHandle, K, Shift);
        return !CanHandle;
    }
    void Scale(float Factor) { ScaleChanged(Factor); }
};

const TShiftState Shift{TShiftStateFlag::ssShift};
const TShiftState Ctrl{TShiftStateFlag::ssCtrl};

bool SameRect(const TRect& A, const TRect& B) {
    return EqualRect(&A, &B) != FALSE;
}

std::string Text(const TRect& R) {
    char Buffer[64];
    // Four 32-bit values need at most 11 characters each, plus 5 for brackets and commas and the
    // final zero: 50 in all, within the 64 of the buffer.
    snprintf(Buffer, sizeof Buffer, "(%ld,%ld,%ld,%ld)", long(R.left), long(R.top), long(R.right), long(R.bottom));
    return Buffer;
}

}  // namespace

// --- Line layout -----------------------------------------------------------------------------------------------

TEST(LinearLine, EveryJustificationOfATwoItemLine) {
    // A line of 300 holding items of 100 8 apart: (300 + 8) div 108 = 2 items, 208 used, 92 free.
    struct TCase {
        FXContentJustify Justify;
        TLinearLine Expected;
    };
    // The numbers are count, offset, gap and stretch. Gap comes on top of the spacing of 8, and
    // Stretch is added to each item. The 92 free pixels become 46 before the line for Center, 92
    // between two items for SpaceBetween, 30 + 32 + 30 for SpaceAround, and 46 more per item for
    // Stretch. SpaceEvenly splits them in three, 92 div 3 = 30, and the remainder of 2 stays at
    // the end.
    const TCase Cases[] = {
        {FXContentJustify::Start, {2, 0, 0, 0}},         {FXContentJustify::Center, {2, 46, 0, 0}},
        {FXContentJustify::SpaceBetween, {2, 0, 92, 0}}, {FXContentJustify::SpaceAround, {2, 30, 32, 0}},
        {FXContentJustify::SpaceEvenly, {2, 30, 30, 0}}, {FXContentJustify::Ending, {2, 92, 0, 0}},
        {FXContentJustify::Stretch, {2, 0, 0, 46}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Justify));
        const TLinearLine Line = ComputeLinearLine(300, 100, 8, Case.Justify);
        EXPECT_EQ(Line.Count, Case.Expected.Count);
        EXPECT_EQ(Line.Offset, Case.Expected.Offset);
        EXPECT_EQ(Line.Gap, Case.Expected.Gap);
        EXPECT_EQ(Line.Stretch, Case.Expected.Stretch);
    }
}

// A line of 150 holds (150 + 8) div 108 = 1 item. One item has no place between items, so a gap
// divided by count - 1 would divide by zero.
TEST(LinearLine, ALineTooShortOrEmptyStillHoldsOneItemAndNeverDividesByZero) {
    // One item per line: SpaceBetween and SpaceAround have no gap to spread and leave it at the start.
    EXPECT_EQ(ComputeLinearLine(150, 100, 8, FXContentJustify::SpaceBetween).Count, 1);
    EXPECT_EQ(ComputeLinearLine(150, 100, 8, FXContentJustify::SpaceBetween).Offset, 0);
    EXPECT_EQ(ComputeLinearLine(150, 100, 8, FXContentJustify::SpaceAround).Offset, 0);
    // A full line in a control of no size: item length and spacing both 0.
    const TLinearLine Empty = ComputeLinearLine(0, 0, 0, FXContentJustify::Stretch);
    // Item length plus spacing is 0 here and cannot serve as a divisor, yet the count is still 1,
    // so code that divides by the count later has a usable value.
    EXPECT_EQ(Empty.Count, 1);
    EXPECT_EQ(Empty.Stretch, 0);
}

// --- Arrangement -------------------------------------------------------------------------------------------------

TEST(LinearArrangement, RowsWrapAndJustifyAsTheLineSays) {
    struct TCase {
        const char* What;
        FXContentJustify Justify;
        bool FullLine;
        // A case may list fewer than five rectangles; the loop compares those given and leaves the
        // remaining items unchecked.
        std::vector<TRect> Expected;  // items 0..4
    };
    const TCase Cases[] = {
        {"start",
         FXContentJustify::Start,
         false,
         {{0, 0, 100, 40}, {108, 0, 208, 40}, {0, 48, 100, 88}, {108, 48, 208, 88}, {0, 96, 100, 136}}},
        {"center", FXContentJustify::Center, false, {{46, 0, 146, 40}, {154, 0, 254, 40}, {46, 48, 146, 88}}},
        {"space between", FXContentJustify::SpaceBetween, false, {{0, 0, 100, 40}, {200, 0, 300, 40}}},
        {"space around", FXContentJustify::SpaceAround, false, {{30, 0, 130, 40}, {170, 0, 270, 40}}},
        {"ending", FXContentJustify::Ending, false, {{92, 0, 192, 40}, {200, 0, 300, 40}, {92, 48, 192, 88}}},
        {"stretch", FXContentJustify::Stretch, false, {{0, 0, 146, 40}, {154, 0, 300, 40}, {0, 48, 146, 88}}},
        {"full line", FXContentJustify::Start, true, {{0, 0, 300, 40}, {0, 48, 300, 88}, {0, 96, 300, 136}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TTestList List(5);
        List.SetBounds(0, 0, 300, 250);
        // A full line puts one item in a row and stretches it across the list, so the item width
        // of 100 set next has no effect in that case: the rectangles run from 0 to 300. Otherwise
        // (300 + 8) div 108 = 2 items share a row, and rows start 40 + 8 = 48 apart.
        List.SetFullLine(Case.FullLine);
        List.SetItemWidth(100);
        List.SetItemHeight(40);
        List.SetJustifyContent(Case.Justify);
        List.Layout();
        for (size_t I = 0; I < Case.Expected.size(); ++I)
            EXPECT_TRUE(SameRect(List.ItemRect(int(I)), Case.Expected[I]))
                << "item " << I << ": " << Text(List.ItemRect(int(I)));
        EXPECT_EQ(List.SelectLineItemCount(), Case.FullLine ? 1 : 2);
        EXPECT_FALSE(List.SelectLineIsColumn());
    }
}

TEST(LinearArrangement, StretchGrowsTheActualSizeAlongTheLine) {
    TTestList List(2);
    List.SetBounds(0, 0, 300, 250);
    List.SetFullLine(false);
    List.SetItemWidth(100);
    List.SetItemHeight(40);
    List.SetJustifyContent(FXContentJustify::Stretch);
    List.Layout();
    // The 92 free pixels are shared by two items: 100 + 46 = 146. The height lies across the line
    // and stays as set.
    EXPECT_EQ(List.ActualSize().x, 146);
    EXPECT_EQ(List.ActualSize().y, 40);
}

TEST(LinearArrangement, ColumnsFollowEachOtherToTheRight) {
    // A column 200 high holds (200 + 8) div 48 = 4 items of 40.
    TTestList List(6);
    List.SetBounds(0, 0, 400, 200);
    List.SetFullLine(false);
    List.SetOrientation(FXOrientation::Horizontal);
    List.SetItemWidth(100);
    List.SetItemHeight(40);
    List.Layout();
    // Item 3 starts at 3 * 48 = 144 and ends at 184. The 16 pixels left cannot take another item,
    // so item 4 opens the next column at 100 + 8 = 108.
    EXPECT_TRUE(SameRect(List.ItemRect(3), TRect{0, 144, 100, 184})) << Text(List.ItemRect(3));
    EXPECT_TRUE(SameRect(List.ItemRect(4), TRect{108, 0, 208, 40})) << Text(List.ItemRect(4));
    EXPECT_EQ(List.SelectLineItemCount(), 4);
    EXPECT_TRUE(List.SelectLineIsColumn());
}

TEST(LinearArrangement, HiddenItemsLeaveNoGapAndKeepTheirOldRectangles) {
    TTestList List(4);
    List.SetBounds(0, 0, 300, 250);
    List.SetFullLine(false);
    List.SetItemWidth(100);
    List.SetItemHeight(40);
    List.Layout();
    // The rectangle is taken after a first layout so that there is an old value to keep. After
    // hiding, item 2 moves into that same place, so both items report equal rectangles; a hidden
    // item's rectangle says nothing about where it is shown.
    const TRect Before = List.ItemRect(1);
    List.SetItemVisible(1, false);
    List.Layout();
    EXPECT_TRUE(SameRect(List.ItemRect(1), Before));
    EXPECT_TRUE(SameRect(List.ItemRect(2), TRect{108, 0, 208, 40})) << Text(List.ItemRect(2));
}

TEST(LinearArrangement, TheScrollBarsTakeTheirRoomFromTheClientArea) {
    TTestList List(3);
    List.SetShowScrollbars(true);
    List.SetBounds(0, 0, 312, 262);
    List.Layout();
    // Each bar takes 12 pixels: 312 - 12 = 300 and 262 - 12 = 250. Three short lines fit easily,
    // so the room is reserved even when there is nothing to scroll.
    EXPECT_EQ(List.DrawRect.right, 300);
    EXPECT_EQ(List.DrawRect.bottom, 250);
    EXPECT_EQ(List.ItemRect(0).right, 300) << "a full line ends at the vertical bar";
}

TEST(LinearArrangement, ScaleChangedScalesItemSizesSpacingAndTextMargins) {
    TTestList List(1);
    List.SetItemWidth(150);
    List.SetItemHeight(40);
    List.SetSpacingRow(8);
    List.SetSpacingColumn(5);
    List.ItemMargins()->SetAround(5);
    List.Scale(1.5f);
    EXPECT_EQ(List.ItemWidth(), 225);
    EXPECT_EQ(List.ItemHeight(), 60);
    EXPECT_EQ(List.SpacingRow(), 12);
    EXPECT_EQ(List.SpacingColumn(), 8);  // 7.5 rounds to even
    // The margin is 7.5 before rounding, just like the column spacing above, but ends as 7:
    // margins and spacing do not round the same way.
    EXPECT_EQ(List.ItemMargins()->Around(), 7);
}

// --- Scroll ranges -----------------------------------------------------------------------------------------------

TEST(ListScrolling, RangeIsTheOverflowPlusTheExtendAndGoesWhenTheContentFits) {
    TTestList List(10);  // full lines of 40, 8 apart: the last ends at 9 * 48 + 40 = 472
    List.SetShowScrollbars(true);
    List.SetBounds(0, 0, 212, 212);
    List.Layout();
    // The view is 212 - 12 = 200 high, so 272 pixels overflow and the extend adds 100, which makes
    // 372. Full lines are as wide as the view, so nothing overflows sideways.
    EXPECT_EQ(List.VertScroll()->Max(), 472 - 200 + 100);
    EXPECT_EQ(List.HorzScroll()->Max(), 0);

    // Selecting the last item scrolls it into view: its bottom at the view's bottom.
    List.SetItemIndex(9);
    // Scrolling by 272 brings the item's bottom from 472 to 200, without using the extra 100 of
    // the range. Item 0 is then displayed from -272 to -232, outside the view.
    EXPECT_EQ(List.VertScroll()->Value(), 272);
    EXPECT_EQ(List.ItemDisplayRect(9).bottom, 200);
    EXPECT_TRUE(List.ItemInBounds(9));
    EXPECT_FALSE(List.ItemInBounds(0));

    // Content that fits again, with the bar back at its start: no range is left to scroll over empty space.
    List.ResetView();
    List.Items()->Clear();
    List.Items()->Add(L"one");
    List.Layout();
    EXPECT_EQ(List.VertScroll()->Max(), 0);
}

// --- Selection by the program --------------------------------------------------------------------------------------

TEST(ListSelection, ItemCountKeepsTheSelectionOnlyWhenUnchanged) {
    TTestList List(5);
    int Selects = 0;
    List.SetOnItemSelect([&](TObject*) { ++Selects; });
    List.SetItemIndex(2);
    List.SetItemCount(5);
    EXPECT_EQ(List.ItemIndex(), 2);
    // Setting the index from the program raises no event, and neither does setting the count to
    // the value it already has.
    EXPECT_EQ(Selects, 0);

    List.SetItemCount(7);
    // A changed count drops the current item and the whole selection, even when the list grows and
    // item 2 still exists. Losing the current item is what raises the event.
    EXPECT_EQ(List.ItemIndex(), -1);
    EXPECT_EQ(List.SelectedItemCount(), 0);
    EXPECT_EQ(Selects, 1);
    EXPECT_TRUE(List.ItemVisible(6));

    List.SetItemCount(3);
    EXPECT_EQ(Selects, 1) << "no current item, no event";
}

TEST(ListSelection, ItemIndexSelectsOneItemAndIgnoresIndexesOutsideTheList) {
    TTestList List(4);
    List.SetMultiSelect(true);
    List.SetItemSelected(0, true);
    List.SetItemIndex(2);
    // Setting the index replaces the earlier selection even with multi-selection on, so item 0 is
    // gone.
    EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{2});
    // 4 is the first index past the end and -2 lies below -1, the value for no current item. Both
    // leave the selection as it was.
    List.SetItemIndex(4);
    List.SetItemIndex(-2);
    EXPECT_EQ(List.ItemIndex(), 2);
    EXPECT_FALSE(List.ItemSelected(99));
}

TEST(ListSelection, HidingItemsDeselectsThemAndDropsTheCurrentOne) {
    TTestList List(5);
    List.SetMultiSelect(true);
    // The index is set before item 1 is added, because setting it would clear what was selected
    // earlier.
    List.SetItemIndex(3);
    List.SetItemSelected(1, true);
    // 42 is outside the list and is passed over without disturbing the others. Item 3 was current,
    // so the current index falls back to -1.
    List.SetVisibility({1, 3, 42}, false, false);
    EXPECT_EQ(List.ItemIndex(), -1);
    EXPECT_EQ(List.SelectedItemCount(), 0);
    EXPECT_FALSE(List.ItemVisible(3));

    // SelectAll takes the visible items only, and the last of them becomes the current item; with Clear every
    // item shows again first.
    List.SelectAll();
    EXPECT_EQ(List.GetSelectedItems(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(List.ItemIndex(), 4);
    List.SetItemVisible(4, false);
    List.SelectAll();
    // Items 1, 3 and 4 are hidden now, which leaves 2 as the last visible one.
    EXPECT_EQ(List.ItemIndex(), 2) << "never a hidden item";
    List.SetVisibility({0}, false, true);
    EXPECT_TRUE(List.ItemVisible(1));
    EXPECT_FALSE(List.ItemVisible(0));
    List.ClearHidden();
    EXPECT_TRUE(List.ItemVisible(0));
}

TEST(ListSelection, NewTextsOnAsManyLinesKeepTheCountAndAreWhatTheItemsSay) {
    TTestList List(2);
    List.SetItemIndex(1);
    List.Items()->SetStrings(1, L"renamed.exe");
    EXPECT_EQ(List.ItemCount(), 2);
    EXPECT_EQ(List.ItemIndex(), 1);
    // Accessible children count from 1, so child 2 is item 1. Child 3 is past the end and gives an
    // empty name.
    EXPECT_EQ(List.AccessibleChildName(2), L"renamed.exe");
    EXPECT_EQ(List.AccessibleChildName(3), L"");
}

// --- Keyboard ----------------------------------------------------------------------------------------------------

TEST(ListKeyboard, ArrowsMoveAlongAndAcrossRowsAndStopAtTheEnds) {
    // Six items, two per row: 0 1 / 2 3 / 4 5.
    struct TCase {
        int From;
        WORD Key;
        int Expected;
    };
    // Left and Right step by 1, Up and Down by a row of 2, and a page by 2 rows: 0 + 4 = 4 and 5 -
    // 4 = 1. A step that would leave the list stops at its end, so Down from 4 lands on 5 and Up
    // from 1 on 0.
    const TCase Cases[] = {
        {0, VK_RIGHT, 1}, {1, VK_LEFT, 0},  {0, VK_DOWN, 2},  {3, VK_UP, 1}, {4, VK_DOWN, 5},
        {5, VK_DOWN, 5},  {5, VK_RIGHT, 5}, {0, VK_LEFT, 0},  {1, VK_UP, 0}, {3, VK_HOME, 0},
        {1, VK_END, 5},   {0, VK_NEXT, 4},  {5, VK_PRIOR, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "from " << Case.From << " key " << Case.Key);
        TTestList List(6);
        List.SetBounds(0, 0, 300, 100);  // two rows of 40 in view: a page is two lines
        List.SetFullLine(false);
        List.SetItemWidth(100);
        List.SetItemHeight(40);
        List.Layout();
        List.SetItemIndex(Case.From);
        // This holds for the cases that stay where they are as well: Down on the last item is
        // still consumed and does not go on to the form.
        EXPECT_TRUE(List.Key(Case.Key)) << "the key stays in the list";
        EXPECT_EQ(List.ItemIndex(), Case.Expected);
        EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{Case.Expected});
    }
}

TEST(ListKeyboard, HiddenItemsAreSkippedAndAListWithoutCurrentItemStartsAtTheFirst) {
    TTestList List(4);
    List.Layout();
    List.SetItemVisible(0, false);
    int Selects = 0;
    List.SetOnItemSelect([&](TObject*) { ++Selects; });
    // With no current item, Up does not move upwards but selects the first visible item, which is
    // 1 because 0 is hidden.
    EXPECT_TRUE(List.Key(VK_UP));
    EXPECT_EQ(List.ItemIndex(), 1);
    List.SetItemVisible(2, false);
    List.Key(VK_DOWN);
    EXPECT_EQ(List.ItemIndex(), 3);
    EXPECT_EQ(Selects, 2) << "keyboard selection tells the program like a click does";
}

TEST(ListKeyboard, ShiftAcrossRowsSelectsThePassedItemsAndBackDeselectsThem) {
    TTestList List(6);
    // The lines are full here, so each row is one item and Up and Down move by exactly one.
    List.Layout();
    List.SetMultiSelect(true);
    List.SetItemIndex(2);
    List.Key(VK_DOWN, Shift);
    EXPECT_EQ(List.GetSelectedItems(), (std::vector<int>{2, 3}));
    EXPECT_EQ(List.ItemIndex(), 3);
    List.Key(VK_UP, Shift);
    EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{2});
    EXPECT_EQ(List.ItemIndex(), 2);

    // Without the row rule, Shift adds the item reached and, going back, drops the one left.
    List.SetKeyboardUpDownSelectRow(false);
    // The current item is 2 again, so the two steps reach 3 and 4, and Up then leaves 4 and drops
    // it.
    List.Key(VK_DOWN, Shift);
    List.Key(VK_DOWN, Shift);
    EXPECT_EQ(List.GetSelectedItems(), (std::vector<int>{2, 3, 4}));
    List.Key(VK_UP, Shift);
    EXPECT_EQ(List.GetSelectedItems(), (std::vector<int>{2, 3}));
    // Shift without multi-selection moves a single selection.
    List.SetMultiSelect(false);
    List.Key(VK_DOWN, Shift);
    EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{4});
}

TEST(ListKeyboard, SpaceCtrlAAndEscape) {
    TTestList List(4);
    List.Layout();
    EXPECT_TRUE(List.Key(VK_SPACE));
    EXPECT_EQ(List.ItemIndex(), 0) << "Space selects the first item when none is current";

    List.SetMultiSelect(true);
    List.Key(VK_DOWN);
    // Down has moved to item 1 and selected it. Space deselects it but keeps it current, which is
    // why the second Space selects the same item again.
    List.Key(VK_SPACE);
    EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{}) << "Space toggles the current item off";
    List.Key(VK_SPACE);
    EXPECT_EQ(List.GetSelectedItems(), std::vector<int>{1});

    EXPECT_TRUE(List.Key('A', Ctrl));
    EXPECT_EQ(List.SelectedItemCount(), 4);
    EXPECT_FALSE(List.Key('A')) << "A alone is no command";

    EXPECT_FALSE(List.Key(VK_ESCAPE)) << "without CanDeselect Escape goes on to the form";
    EXPECT_EQ(List.SelectedItemCount(), 4);
    List.SetCanDeselect(true);
    // Escape clears the selection together with the current item. The next Escape finds nothing to
    // clear and is left for the form.
    EXPECT_TRUE(List.Key(VK_ESCAPE));
    EXPECT_EQ(List.SelectedItemCount(), 0);
    EXPECT_EQ(List.ItemIndex(), -1);
    EXPECT_FALSE(List.Key(VK_ESCAPE)) << "nothing left to clear";
}

TEST(ListKeyboard, WithoutKeyboardNavigationTheKeysGoOnToTheForm) {
    TTestList List(3);
    List.Layout();
    List.SetKeyboardNavigation(false);
    // Both results matter: the key is not consumed, and it has not selected anything on the way.
    EXPECT_FALSE(List.Key(VK_DOWN));
    EXPECT_EQ(List.ItemIndex(), -1);
}
