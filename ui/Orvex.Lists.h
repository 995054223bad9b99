#pragma once
// Owner-drawn item lists: FXDrawList keeps one rectangle, visibility flag and selection flag per item, scrolls with
// two embedded scroll bars and an animated wheel, tracks the hovered item, selects by mouse and keyboard and paints
// the items that intersect the view through events; FXCustomLinearDrawList arranges the items as wrapping rows or
// columns with flex-box-like justification; FXLinearStringsList shows a string list with it.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Controls.h"
#include "Orvex.Scrollbar.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"

namespace Orvex::Animation::Component {
class FXIntAnim;
}

namespace Orvex::Lists {

using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::ComponentClasses::FXSideValues;
using Orvex::Controls::FXWindowsControl;
using Orvex::Scrollbar::FXScrollbar;
using Orvex::Types::FXBackgroundColor;
using Orvex::Types::FXContentJustify;
using Orvex::Types::FXControlOnDrawRectIndex;
using Orvex::Types::FXControlOnDrawRectIndexDrawDefault;
using Orvex::Types::FXControlState;
using Orvex::Types::FXOrientation;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TStringList;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// One of the two scroll bars a draw list embeds: never a tab stop, and a click on it leaves the keyboard with the
// list, as a list's scroll bar does on the system's own lists.
class FXDrawListScrollBar : public FXScrollbar {
    PLATFORM_CLASS_NO_PROPERTIES(FXDrawListScrollBar, FXScrollbar)
public:
    explicit FXDrawListScrollBar(TComponent* AOwner);

    bool CanFocus() override { return false; }
};

// The item list engine.
//
// Items are numbers 0..ItemCount-1, each with a rectangle in content coordinates (set by a subclass or the
// program), a visibility flag and a selection flag. The content scrolls by the two bars' values; an item's display
// rectangle is its rectangle moved by (-horizontal value, -vertical value). A paint draws every visible item whose
// display rectangle meets the client area (and, without NoOutOfBoundsDraw, the others too) and remembers the ones
// it drew for hit testing.
//
// Selection: ItemIndex is the current item (-1 for none). Setting it selects that item alone. With MultiSelect,
// Ctrl+click toggles an item, Shift+click selects the visible items between the current one and the clicked one,
// Shift with the arrows, Home, End, Page Up and Page Down extends the selection, Space toggles the current item and
// Ctrl+A selects every visible item. With CanDeselect a click on no item and Escape clear the selection.
// OnItemSelect fires for every selection change the user makes, by mouse or keyboard.
//
// Keyboard: the arrows move along a line (one item) or across lines (as many items as a line holds), Home and End
// go to the first and last visible item, Page Up and Page Down move by as many lines as the view shows; with no
// current item these keys start at the first (End: the last) visible item.
//
// Screen readers see a list whose items are its children (ids 1..ItemCount), with their selected, focused,
// hidden and off-screen states; selection and focus changes are announced.
class FXDrawList : public FXWindowsControl {
    PLATFORM_CLASS(FXDrawList, FXWindowsControl)
public:
    // An item painted in the last paint and where it was shown.
    struct TRectSet {
        int Index = -1;
        TRect Rectangle{};
    };

    explicit FXDrawList(TComponent* AOwner);
    ~FXDrawList() override;

    // --- Properties -----------------------------------------------------------------------------------
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    // The resolved colours (after UpdateColors).
    const FXCompleteColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // The control's fill: Background (the form's colour) or Content (the interior colour).
    FXBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(FXBackgroundColor Value);
    // The items' fill.
    FXBackgroundColor BackgroundColorItems() const noexcept { return FBackgroundItems; }
    void SetBackgroundColorItems(FXBackgroundColor Value);
    // Shown centred in the view when no item is visible.
    const std::wstring& NoItemsOutputText() const noexcept { return FNoItemsOutputText; }
    void SetNoItemsOutputText(const std::wstring& Value);
    // Reserve room for the scroll bars and show them when there is something to scroll.
    bool ShowScrollbars() const noexcept { return FShowScrollbars; }
    void SetShowScrollbars(bool Value);
    // Paint only the items that meet the view.
    bool NoOutOfBoundsDraw() const noexcept { return FNoOutOfBoundsDraw; }
    void SetNoOutOfBoundsDraw(bool Value) noexcept { FNoOutOfBoundsDraw = Value; }
    // Extra scroll range beyond the content, in pixels.
    int ScrollExtendX() const noexcept { return FExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const noexcept { return FExtendY; }
    void SetScrollExtendY(int Value);
    // The mouse wheel scrolls the list (Shift or a list without vertical range: horizontally).
    bool HandleScrolling() const noexcept { return FHandleScrolling; }
    void SetHandleScrolling(bool Value) noexcept { FHandleScrolling = Value; }
    // Wheel scrolling glides to its target.
    bool ScrollAnimation() const noexcept { return FScrollAnimation; }
    void SetScrollAnimation(bool Value) noexcept { FScrollAnimation = Value; }
    // Fill each item's rectangle with its background before OnDrawItem.
    bool DefaultDraw() const noexcept { return FDefaultDraw; }
    void SetDefaultDraw(bool Value);
    bool MultiSelect() const noexcept { return FMultiSelect; }
    void SetMultiSelect(bool Value) noexcept { FMultiSelect = Value; }
    // A click on no item (and Escape) clears the selection.
    bool CanDeselect() const noexcept { return FCanDeselect; }
    void SetCanDeselect(bool Value) noexcept { FCanDeselect = Value; }
    // How much of the accent (of 255) hovered and selected items take.
    uint8_t OpacityHover() const noexcept { return FOpacityHover; }
    void SetOpacityHover(uint8_t Value);
    uint8_t OpacitySelected() const noexcept { return FOpacitySelected; }
    void SetOpacitySelected(uint8_t Value);
    bool KeyboardNavigation() const noexcept { return FKeyboardNavigation; }
    void SetKeyboardNavigation(bool Value) noexcept { FKeyboardNavigation = Value; }
    // Shift with a key that crosses lines selects (or deselects) every item passed, not only the one reached.
    bool KeyboardUpDownSelectRow() const noexcept { return FKeyboardUpDownSelectRow; }
    void SetKeyboardUpDownSelectRow(bool Value) noexcept { FKeyboardUpDownSelectRow = Value; }

    // The current item, -1 for none. Setting it (within -1..ItemCount-1) selects it alone and scrolls it into view.
    int ItemIndex() const noexcept { return FItemIndex; }
    void SetItemIndex(int Value);
    // The item under the mouse, -1 for none.
    int ItemIndexHover() const noexcept { return FItemIndexHover; }
    void SetItemIndexHover(int Value);
    // The mouse position relative to the hovered item's top-left corner.
    TPoint ItemHoverLocalPosition() const noexcept { return FItemHoverLocalPosition; }
    int ItemCount() { return GetItemCount(); }
    // A different count clears the selection and the hover (firing OnItemSelect and OnItemHover when there was
    // one) and shows every item.
    void SetItemCount(int Value);

    // Per item; an index outside 0..ItemCount-1 reads as false or an empty rectangle and is not written.
    bool ItemSelected(int Index) const;
    void SetItemSelected(int Index, bool Value);
    bool ItemVisible(int Index) const;
    // Hiding an item deselects it, clears its hover and, when it was the current item, ItemIndex.
    void SetItemVisible(int Index, bool Value);
    bool ItemInBounds(int Index) { return GetInBounds(Index); }
    TRect ItemRect(int Index) { return GetItemRect(Index); }
    TRect ItemDisplayRect(int Index) { return GetItemDisplayRect(Index); }

    // --- Operations -----------------------------------------------------------------------------------
    int SelectedItemCount() const;
    // The selected items' indexes, ascending.
    std::vector<int> GetSelectedItems() const;
    // With Clear every item is shown first; then the listed items are shown or hidden (indexes outside the list
    // are skipped).
    void SetVisibility(const std::vector<int>& Items, bool Visible, bool Clear);
    // ItemIndex -1 and no item selected; no event.
    virtual void ClearSelection();
    // Every item visible.
    virtual void ClearHidden();
    // Every visible item selected, ItemIndex the last visible item.
    virtual void SelectAll();
    // Both scroll values to 0, the wheel glide stopped.
    void ResetView();

    bool IsContainer() const override { return false; }
    TColor Background() const override;

    // The items painted in the last paint with their display rectangles, in item order.
    const std::vector<TRectSet>& VisibleList() const noexcept { return FVisibleList; }
    // The embedded scroll bars (children of the list; owned).
    FXDrawListScrollBar* VertScroll() const noexcept { return FVertScroll.get(); }
    FXDrawListScrollBar* HorzScroll() const noexcept { return FHorzScroll.get(); }
    // A wheel glide is under way, and where it is heading (the bar's value when none runs).
    bool ScrollAnimating() const;
    int64_t ScrollTargetX() const;
    int64_t ScrollTargetY() const;
    // Items per line and whether lines are columns, as the arrangement set them (1 and rows by default).
    int SelectLineItemCount() const noexcept { return FSelectLineItemCount; }
    bool SelectLineIsColumn() const noexcept { return FSelectLineIsColumn; }

    // --- Events ---------------------------------------------------------------------------------------
    const FXControlOnDrawRectIndexDrawDefault& OnBeforeDrawItem() const noexcept { return FOnBeforeDrawItem; }
    void SetOnBeforeDrawItem(FXControlOnDrawRectIndexDrawDefault Value) { FOnBeforeDrawItem = std::move(Value); }
    const FXControlOnDrawRectIndex& OnDrawItem() const noexcept { return FOnDrawItem; }
    void SetOnDrawItem(FXControlOnDrawRectIndex Value) { FOnDrawItem = std::move(Value); }
    const TNotifyEvent& OnAfterDrawItems() const noexcept { return FOnAfterDrawItems; }
    void SetOnAfterDrawItems(TNotifyEvent Value) { FOnAfterDrawItems = std::move(Value); }
    const TNotifyEvent& OnItemClick() const noexcept { return FOnItemClick; }
    void SetOnItemClick(TNotifyEvent Value) { FOnItemClick = std::move(Value); }
    const TNotifyEvent& OnItemDoubleClick() const noexcept { return FOnItemDoubleClick; }
    void SetOnItemDoubleClick(TNotifyEvent Value) { FOnItemDoubleClick = std::move(Value); }
    const TNotifyEvent& OnItemHover() const noexcept { return FOnItemHover; }
    void SetOnItemHover(TNotifyEvent Value) { FOnItemHover = std::move(Value); }
    const TNotifyEvent& OnItemSelect() const noexcept { return FOnItemSelect; }
    void SetOnItemSelect(TNotifyEvent Value) { FOnItemSelect = std::move(Value); }

    // --- Accessibility --------------------------------------------------------------------------------
    LONG AccessibleRole() override;
    LONG AccessibleState() override;
    int AccessibleChildCount() override;
    std::wstring AccessibleChildName(int Id) override;
    LONG AccessibleChildRole(int Id) override;
    LONG AccessibleChildState(int Id) override;
    // The item's display rectangle.
    bool AccessibleChildBounds(int Id, TRect& Bounds) override;
    // Selection flags act as the user's clicks would (OnItemSelect fires when the selection changed): taking the
    // selection selects the item alone and makes it current; adding and removing need MultiSelect. Taking the
    // focus makes the item current (in a single-selection list that selects it, as there the current item is the
    // selected one) and focuses the list.
    HRESULT AccessibleSelectChild(int Id, LONG Flags) override;

    // The client rectangle less the scroll bars (set by UpdateRects).
    TRect DrawRect{};

    void Click() override;
    void DblClick() override;

protected:
    // --- What subclasses override ---------------------------------------------------------------------
    // The item's fill: the items' background blended towards the accent when selected or hovered.
    virtual TColor GetItemBackgroundColor(int Index);
    // OnBeforeDrawItem, the default fill (DefaultDraw), OnDrawItem.
    virtual void DrawItem(int Index, TRect ARect, TCanvas& Canvas);
    virtual void DrawNoItemsText();
    // The scroll ranges follow the visible items, and the view shows the change.
    virtual void ItemVisibilityChanged() { UpdateRectsAndRedraw(); }
    // The item's display rectangle meets the client rectangle.
    virtual bool GetInBounds(int Index);
    virtual int GetItemCount() const { return int(FItemRects.size()); }
    virtual TRect GetItemDisplayRect(int Index);
    virtual TRect GetItemRect(int Index);
    virtual void AfterDrawItems();
    // The text a screen reader reads for the item (none here).
    virtual std::wstring GetItemText(int Index) { return {}; }

    // --- Control base -----------------------------------------------------------------------------------
    TRect GetClientRect() override;
    void PaintBuffer() override;
    void UpdateRects() override;
    void UpdateColors() override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Platform::Controls::TShiftState Shift) override;
    void InteractionStateChanged(FXControlState AState) override;
    void FocusChanged(bool Entered) override;
    void Resize() override;
    bool DoMouseWheel(Platform::Controls::TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) override;
    void MouseDown(Platform::Controls::TMouseButton Button,
                   Platform::Controls::TShiftState Shift,
                   int X,
                   int Y) override;

    // Scrolls the current item into view (nothing without one).
    void ScrollIntoView();
    // Places the bars at the right and bottom edges and shows those with something to scroll.
    void PositionScrollbars();
    // Scroll ranges from the visible items' extent.
    void UpdateScrollRanges();

    std::vector<TRect> FItemRects;
    std::vector<bool> FItemVisible;
    std::vector<bool> FItemSelected;
    // Set by the arrangement for keyboard navigation.
    int FSelectLineItemCount = 1;
    bool FSelectLineIsColumn = false;

private:
    // Applies a navigation target; Crossing: the key crossed lines.
    void MoveTo(int Target, bool Crossing, bool Extend);
    // The next visible item from From in Direction (+1 / -1), or From when there is none.
    int StepVisible(int From, int Direction) const;
    int FirstVisible() const;
    int LastVisible() const;
    // Hides or shows one item with the rules of SetItemVisible, without ItemVisibilityChanged.
    void ApplyVisibility(int Index, bool Visible);
    // False when a handler freed the list.
    bool FireItemSelect();
    // Tells screen readers the selection changed (the current item when it is the only one).
    void NotifySelection();
    // The wheel's glide on one axis.
    void AnimateScroll(Orvex::Animation::Component::FXIntAnim& Anim, FXDrawListScrollBar& Bar, int Delta);
    void StopScrollAnimations();

    std::unique_ptr<FXCompleteColorSet> FDrawColors;  // owned
    std::unique_ptr<FXColorSets> FCustomColors;       // owned
    bool FNoOutOfBoundsDraw = true;
    std::vector<TRectSet> FVisibleList;
    FXBackgroundColor FBackground = FXBackgroundColor::Background;
    FXBackgroundColor FBackgroundItems = FXBackgroundColor::Content;
    int FItemIndex = -1;
    int FItemIndexHover = -1;
    bool FMultiSelect = false;
    bool FCanDeselect = false;
    bool FDefaultDraw = true;
    std::wstring FNoItemsOutputText;
    std::unique_ptr<FXDrawListScrollBar> FVertScroll;  // owned; a child of the list
    std::unique_ptr<FXDrawListScrollBar> FHorzScroll;  // owned; a child of the list
    bool FShowScrollbars = true;
    bool FHandleScrolling = true;
    bool FScrollAnimation = true;
    int FExtendX = 100;
    int FExtendY = 100;
    std::unique_ptr<Orvex::Animation::Component::FXIntAnim> FAnimX;  // owned
    std::unique_ptr<Orvex::Animation::Component::FXIntAnim> FAnimY;  // owned
    TPoint FItemHoverLocalPosition{};
    uint8_t FOpacityHover = 35;
    uint8_t FOpacitySelected = 75;
    bool FKeyboardNavigation = true;
    bool FKeyboardUpDownSelectRow = true;
    FXControlOnDrawRectIndexDrawDefault FOnBeforeDrawItem;
    FXControlOnDrawRectIndex FOnDrawItem;
    TNotifyEvent FOnAfterDrawItems;
    TNotifyEvent FOnItemClick;
    TNotifyEvent FOnItemDoubleClick;
    TNotifyEvent FOnItemHover;
    TNotifyEvent FOnItemSelect;
};

// Where one line of a linear arrangement puts its items: the line's item count, the start offset along the line,
// the extra gap between items and the stretch each item gains.
struct TLinearLine {
    int Count = 1;
    int Offset = 0;
    int Gap = 0;
    int Stretch = 0;
};
// The line layout for a line Length long holding items ItemLength long Spacing apart.
TLinearLine ComputeLinearLine(int Length, int ItemLength, int Spacing, FXContentJustify Justify);

// Items arranged in rows that follow each other downwards (Vertical) or columns that follow each other to the right
// (Horizontal); a line holds as many items as fit and then wraps. JustifyContent spreads the free space of a line;
// with FullLine each item takes a whole line. Hidden items keep their old rectangles.
class FXCustomLinearDrawList : public FXDrawList {
    PLATFORM_CLASS_NO_PROPERTIES(FXCustomLinearDrawList, FXDrawList)
public:
    explicit FXCustomLinearDrawList(TComponent* AOwner);

    FXOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    // Values of 0 or below are ignored. ItemHeight is also the vertical bar's step.
    int ItemWidth() const noexcept { return FItemWidth; }
    void SetItemWidth(int Value);
    int ItemHeight() const noexcept { return FItemHeight; }
    void SetItemHeight(int Value);
    // Stored and laid out again; lines always wrap.
    bool Wrap() const noexcept { return FWrap; }
    void SetWrap(bool Value);
    // Gap between rows (vertically) and between columns (horizontally).
    int SpacingRow() const noexcept { return FSpacingRow; }
    void SetSpacingRow(int Value);
    int SpacingColumn() const noexcept { return FSpacingColumn; }
    void SetSpacingColumn(int Value);
    FXContentJustify JustifyContent() const noexcept { return FJustifyContent; }
    void SetJustifyContent(FXContentJustify Value);
    bool FullLine() const noexcept { return FFullLine; }
    void SetFullLine(bool Value);
    // The items' size after stretching.
    TPoint ActualSize() const noexcept { return FActualSize; }

protected:
    void ItemVisibilityChanged() override;
    void UpdateRects() override;
    void ScaleChanged(float Scaling) override;
    // Computes the rectangles of the visible items.
    void ArrangeItems();

private:
    FXOrientation FOrientation = FXOrientation::Vertical;
    int FItemWidth = 150;
    int FItemHeight = 100;
    bool FWrap = true;
    int FSpacingRow = 8;
    int FSpacingColumn = 8;
    FXContentJustify FJustifyContent = FXContentJustify::Start;
    bool FFullLine = false;
    TPoint FActualSize{};
};

// A linear list that shows one line of text per item, inside ItemMargins, vertically centred. The item count
// follows the strings.
class FXLinearStringsList : public FXCustomLinearDrawList {
    PLATFORM_CLASS(FXLinearStringsList, FXCustomLinearDrawList)
public:
    explicit FXLinearStringsList(TComponent* AOwner);
    ~FXLinearStringsList() override;

    // The strings (owned); any change to them sets the item count and repaints.
    TStringList* Items() const noexcept { return FStrings.get(); }
    // Copies the lines.
    void SetItems(const TStringList* Value);
    FXSideValues* ItemMargins() const noexcept { return FItemMargins.get(); }
    void SetItemMargins(const FXSideValues* Value);

protected:
    void DrawItem(int Index, TRect ARect, TCanvas& Canvas) override;
    std::wstring GetItemText(int Index) override;
    void ScaleChanged(float Scaling) override;

private:
    void StringsChanged();

    std::unique_ptr<TStringList> FStrings;       // owned
    std::unique_ptr<FXSideValues> FItemMargins;  // owned
};

}  // namespace Orvex::Lists
