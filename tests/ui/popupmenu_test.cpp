// The popup menu without windows: the item tree and its list operations, radio groups, separators, the stored
// form of the items (a round trip through component streams, damaged data), executing items, the menu that
// OnBeforePopup keeps closed, and what the menu draws (check and radio marks, chevrons, separators, highlight).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvex.PopupMenu.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Graphics.h"
#include "Platform.Streams.h"

using namespace Orvex::PopupMenu;
using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using TestSupport::InkBounds;

namespace {

// Takes the container type, so it fills a menu and the submenu of an item alike. The container
// keeps the item; the returned pointer is for setting it up and dies with it.
FXPopupItem* AddItem(FXPopupContainer& Menu, const std::wstring& Text) {
    FXPopupItem* Item = Menu.Items().AddNew();
    Item->SetText(Text);
    return Item;
}

TEST(PopupItems, ListOperations) {
    FXPopupMenu Menu(nullptr);
    FXPopupItem* A = AddItem(Menu, L"Open");
    FXPopupItem* B = AddItem(Menu, L"Save");
    EXPECT_EQ(Menu.GetMenuItemCount(), 2);
    EXPECT_EQ(A->Owner(), &Menu) << "items belong to the list's owner";
    EXPECT_EQ(Menu.Items().IndexOf(L"Save"), 1);
    EXPECT_EQ(Menu.Items().IndexOf(L"save"), -1) << "exact text only";
    EXPECT_EQ(B->MenuIndex(), 1);

    Menu.Items().Clear(false);
    EXPECT_EQ(Menu.GetMenuItemCount(), 2) << "Clear(false) leaves the items in place";

    // An item taken from another menu moves.
    FXPopupMenu Other(nullptr);
    FXPopupItem* C = AddItem(Other, L"Moved");
    // The item changes owner as well as list. Other is destroyed before Menu, so an item it still
    // owned would be gone while Menu listed it.
    Menu.Items().Add(C);
    EXPECT_EQ(C->Owner(), &Menu);
    EXPECT_EQ(Other.GetMenuItemCount(), 0);
    EXPECT_EQ(Menu.Items().IndexOfItem(C), 2);

    // Deleting without freeing keeps the item alive; an item freed directly leaves the list.
    Menu.Items().Delete(0, false);
    EXPECT_EQ(Menu.GetMenuItemCount(), 2);
    EXPECT_EQ(A->MenuIndex(), -1);
    delete A;
    // B is still listed here, so its destructor has to take it out of the list: the count drops
    // from 2 to 1 and C moves up to index 0.
    delete B;
    EXPECT_EQ(Menu.GetMenuItemCount(), 1);
    EXPECT_EQ(Menu.MenuItem(0), C);
    // An index past the end throws rather than returning null.
    EXPECT_THROW(Menu.MenuItem(5), Platform::Classes::EListError);

    Menu.Items().Clear();
    EXPECT_EQ(Menu.GetMenuItemCount(), 0);
    EXPECT_EQ(Menu.ComponentCount(), 0) << "Clear frees the items";
}

TEST(PopupItems, RadioGroupsAreRunsOfAdjacentRadioItems) {
    FXPopupMenu Menu(nullptr);
    std::vector<FXPopupItem*> Items;
    // The plain item at index 3 splits the radio items into two groups, 0 to 2 and 4 to 5.
    for (const wchar_t* T : {L"a", L"b", L"c", L"plain", L"d", L"e"}) {
        Items.push_back(AddItem(Menu, T));
        Items.back()->SetRadioItem(std::wstring(T) != L"plain");
    }
    Items[0]->SetChecked(true);
    Items[4]->SetChecked(true);
    // Item 0 shares a group with item 2 and loses its check; item 4 is in the other group and
    // keeps its own.
    Items[2]->SetChecked(true);
    EXPECT_FALSE(Items[0]->Checked());
    EXPECT_TRUE(Items[2]->Checked());
    EXPECT_TRUE(Items[4]->Checked()) << "a plain item ends the group";
    Items[3]->SetChecked(true);
    EXPECT_TRUE(Items[2]->Checked()) << "checking a plain item touches no radio item";
}

TEST(PopupItems, SeparatorIsTheDashText) {
    FXPopupMenu Menu(nullptr);
    FXPopupItem* Item = AddItem(Menu, L"x");
    // Turning the flag off on an ordinary item must not touch its text. Turning it on replaces the
    // text, so the "x" is lost.
    Item->SetIsSeparator(false);
    EXPECT_EQ(Item->Text(), L"x");
    Item->SetIsSeparator(true);
    EXPECT_EQ(Item->Text(), L"-");
    EXPECT_TRUE(Item->IsSeparator());
}

TEST(PopupItems, ExecutingFollowsAutoCheckAndTheClosingRulesAndReportsTheItem) {
    FXPopupMenu Menu(nullptr);
    FXPopupItem* Toggle = AddItem(Menu, L"Toggle");
    Toggle->SetAutoCheck(true);
    FXPopupItem* R1 = AddItem(Menu, L"R1");
    FXPopupItem* R2 = AddItem(Menu, L"R2");
    for (FXPopupItem* R : {R1, R2}) {
        R->SetAutoCheck(true);
        R->SetRadioItem(true);
    }
    FXPopupItem* Grey = AddItem(Menu, L"Grey");
    Grey->SetEnabled(false);
    std::vector<std::wstring> Log;
    // The menu-wide handler gets the item and its index, so one log shows which items ran and in
    // what order.
    Menu.SetOnItemClick([&](TObject* Sender, FXPopupComponent* Item, int Index) {
        EXPECT_EQ(Sender, &Menu);
        Log.push_back(L"item " + Item->Text() + L" " + std::to_wstring(Index));
    });
    int Checks = 0;
    // R1 gets no OnCheck handler, so its losing the check to R2 is not part of the count.
    Toggle->SetOnCheck([&](TObject*) { ++Checks; });
    R2->SetOnCheck([&](TObject*) { ++Checks; });
    // Would leave "grey" in the log if the disabled item ran after all.
    Grey->SetOnClick([&](TObject*) { Log.push_back(L"grey"); });

    Menu.ExecuteItem(0);
    EXPECT_TRUE(Toggle->Checked());
    Menu.ExecuteItem(0);
    EXPECT_FALSE(Toggle->Checked());
    EXPECT_EQ(Checks, 2);

    // Set directly, so that R2 has a checked neighbour to uncheck when it is executed.
    R1->SetChecked(true);
    Menu.ExecuteItem(2);
    EXPECT_TRUE(R2->Checked());
    EXPECT_FALSE(R1->Checked()) << "checking the second radio item unchecks the first";
    // The click is still reported, which is why R2 appears twice in the log, but Checks stays at
    // 3: two from Toggle and one from R2.
    Menu.ExecuteItem(2);
    EXPECT_TRUE(R2->Checked()) << "clicking the checked radio item keeps it checked";
    EXPECT_EQ(Checks, 3) << "no OnCheck when nothing toggled";

    Menu.ExecuteItem(3);
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"item Toggle 0", L"item Toggle 0", L"item R2 2", L"item R2 2"}))
        << "a disabled item does nothing";
}

TEST(PopupMenu, OnBeforePopupCanKeepTheMenuClosed) {
    FXPopupMenu Menu(nullptr);
    AddItem(Menu, L"One");
    bool Popped = false;
    // Starts at 0, 0, so finding 30, 40 afterwards also proves that the event ran.
    TPoint Seen{};
    Menu.SetOnBeforePopup([&](TObject*, bool& CanPopup, TPoint Point) {
        Seen = Point;
        // CanPopup is a reference; the menu reads it back after the event and stops before OnPopup
        // and before making a window.
        CanPopup = false;
    });
    Menu.SetOnPopup([&](TObject*) { Popped = true; });
    Menu.Popup(30, 40);
    EXPECT_EQ(Seen.x, 30);
    EXPECT_EQ(Seen.y, 40);
    EXPECT_FALSE(Popped);
    EXPECT_FALSE(Menu.IsOpen());
    EXPECT_EQ(Menu.MenuWindow(), nullptr) << "no window is made";
}

// --- Stored form ------------------------------------------------------------------------------------------

TEST(PopupStoredForm, ItemsAndSubItemsSurviveARoundTrip) {
    FXPopupMenu Source(nullptr);
    Source.SetFlatMenu(true);
    Source.SetMinimumWidth(300);
    Source.SetAnimationType(Orvex::Types::FXAnimateSelection::Square);
    FXPopupItem* Open = AddItem(Source, L"Open");
    Open->SetShortcut(L"Ctrl+O");
    Open->SetHint(L"Opens a file");
    Open->SetIsDefault(true);
    Open->Image()->SetSelectSegoe(L"\uE8E5");
    Open->Image()->SetIconType(Orvex::Types::FXIconType::SegoeIcon);
    AddItem(Source, L"-");
    FXPopupItem* More = AddItem(Source, L"More");
    // Added to the item instead of the menu, which makes More a submenu and puts nested items into
    // the stream.
    FXPopupItem* Deep = AddItem(*More, L"Deep");
    Deep->SetAutoCheck(true);
    Deep->SetRadioItem(true);
    Deep->SetChecked(true);
    FXPopupItem* Hidden = AddItem(*More, L"Hidden");
    Hidden->SetVisible(false);
    Hidden->SetEnabled(false);

    TMemoryStream Stream;
    Source.SaveToStream(Stream);
    // Writing leaves the position at the end, where a load would find nothing to read.
    Stream.SetPosition(0);
    FXPopupMenu Target(nullptr);
    // Present before the load, to show that loading replaces the items instead of adding to them:
    // 3 afterwards, not 4.
    AddItem(Target, L"replaced");
    ASSERT_NO_THROW(Target.LoadFromStream(Stream));

    EXPECT_TRUE(Target.FlatMenu());
    EXPECT_EQ(Target.MinimumWidth(), 300);
    EXPECT_EQ(Target.AnimationType(), Orvex::Types::FXAnimateSelection::Square);
    ASSERT_EQ(Target.GetMenuItemCount(), 3);
    EXPECT_EQ(Target.MenuItem(0)->Text(), L"Open");
    EXPECT_EQ(Target.MenuItem(0)->Shortcut(), L"Ctrl+O");
    EXPECT_EQ(Target.MenuItem(0)->Hint(), L"Opens a file");
    EXPECT_TRUE(Target.MenuItem(0)->IsDefault());
    EXPECT_TRUE(Target.MenuItem(0)->Image()->Enabled());
    EXPECT_EQ(Target.MenuItem(0)->Image()->SelectSegoe(), L"\uE8E5");
    EXPECT_TRUE(Target.MenuItem(1)->IsSeparator());
    FXPopupItem* ReadMore = Target.MenuItem(2);
    ASSERT_EQ(ReadMore->GetMenuItemCount(), 2);
    // Because sub-items are owned by their item, the component count of the menu below covers the
    // three top-level items and not the two inside More.
    EXPECT_EQ(ReadMore->MenuItem(0)->Owner(), ReadMore) << "sub-items belong to their item";
    EXPECT_TRUE(ReadMore->MenuItem(0)->Checked());
    EXPECT_TRUE(ReadMore->MenuItem(0)->RadioItem());
    EXPECT_TRUE(ReadMore->MenuItem(0)->AutoCheck());
    EXPECT_FALSE(ReadMore->MenuItem(1)->Visible());
    EXPECT_FALSE(ReadMore->MenuItem(1)->Enabled());
    EXPECT_EQ(Target.ComponentCount(), 3) << "the earlier item was replaced, not kept";
}

TEST(PopupStoredForm, TheItemListIsACountThenComponentStreams) {
    FXPopupMenu Source(nullptr);
    AddItem(Source, L"A");
    AddItem(Source, L"B");
    TMemoryStream Stream;
    Source.Items().WriteData(Stream);
    const std::vector<uint8_t>& Bytes = Stream.Bytes();
    // Stops the test here if the data is short, as the bytes below are read without a range check.
    ASSERT_GE(Bytes.size(), 8u);
    EXPECT_EQ(Bytes[0], 2);
    // The OR is 0 only when all three bytes are, so the four bytes read 02 00 00 00.
    EXPECT_EQ(Bytes[1] | Bytes[2] | Bytes[3], 0) << "a little-endian count";
    EXPECT_EQ(std::string(Bytes.begin() + 4, Bytes.begin() + 8), "OCS1") << "then a complete component stream";

    // An empty list may be stored as the count alone.
    TMemoryStream Empty(std::vector<uint8_t>{0, 0, 0, 0});
    FXPopupMenu Target(nullptr);
    AddItem(Target, L"old");
    // A count of 0 is valid data, not damage: it empties the list, and "old" goes.
    Target.Items().ReadData(Empty);
    EXPECT_EQ(Target.GetMenuItemCount(), 0);
}

TEST(PopupStoredForm, DamagedItemDataIsRefusedAndTheListStaysAsItWas) {
    FXPopupMenu Source(nullptr);
    AddItem(Source, L"A");
    AddItem(Source, L"B");
    TMemoryStream Stream;
    Source.Items().WriteData(Stream);
    // A copy, so that each damaged variant starts from the same intact bytes.
    const std::vector<uint8_t> Good = Stream.Bytes();

    std::vector<std::vector<uint8_t>> Damaged;
    // The cut falls near the end, so the first item can be read in full before the second fails.
    // That item must be freed again, which the component count below checks.
    Damaged.push_back(std::vector<uint8_t>(Good.begin(), Good.end() - 3));  // cut
    Damaged.push_back(Good);
    // The count bytes become FF 00 00 7F, which is 2130706687 in little-endian order. The reader
    // has to refuse it rather than try to make that many items.
    Damaged.back()[0] = 0xFF;  // a count the data cannot hold
    Damaged.back()[3] = 0x7F;
    Damaged.push_back(Good);
    // With 80 in the top byte the count 02 00 00 80 is below zero as a signed 32-bit number.
    Damaged.back()[3] = 0x80;   // negative
    Damaged.push_back({1, 0});  // shorter than a count
    for (const auto& Bytes : Damaged) {
        TMemoryStream In(Bytes);
        FXPopupMenu Target(nullptr);
        AddItem(Target, L"kept");
        // Each kind of damage ends in the same exception, so a caller has one type to catch. The
        // old items must stay until the new ones have been read completely.
        EXPECT_THROW(Target.Items().ReadData(In), EReadError);
        ASSERT_EQ(Target.GetMenuItemCount(), 1);
        EXPECT_EQ(Target.MenuItem(0)->Text(), L"kept");
        EXPECT_EQ(Target.ComponentCount(), 1) << "half-read items are freed";
    }
}

TEST(PopupStoredForm, TheItemClassesAreRegistered) {
    // The lookup goes by class name and gives null for a name that is not registered.
    EXPECT_NE(Platform::ComponentStreams::FindClass(L"FXPopupContainer"), nullptr);
    EXPECT_NE(Platform::ComponentStreams::FindClass(L"FXPopupItem"), nullptr);
}

// --- Drawing ------------------------------------------------------------------------------------------------

constexpr int MenuWidth = 260;

// Keeps the picture together with the colour it was filled with, so that HasInk can tell drawn
// pixels from untouched ones.
struct Drawn {
    std::unique_ptr<TBitmap> Picture;
    TColor Background;
};

// Paints the menu onto a plain grey bitmap, without a window. The tests read FBounds, FullWidth
// and FullHeight after this call, as they describe the layout of the painted menu.
Drawn Draw(FXPopupMenu& Menu, int Height = 400) {
    Drawn Result;
    Result.Background = 0x7F7F7F;
    Result.Picture = TestSupport::SolidBitmap(MenuWidth, Height, Result.Background);
    Menu.PaintMenu(Result.Picture->Canvas(), MenuWidth);
    return Result;
}

// True if a pixel in Area differs at all from the fill. Right and bottom are exclusive, so an area
// 1 pixel high checks one row and an empty area has no ink.
bool HasInk(const Drawn& D, const TRect& Area) {
    for (int Y = Area.top; Y < Area.bottom; ++Y)
        for (int X = Area.left; X < Area.right; ++X)
            if (TestSupport::ColorAt(*D.Picture, X, Y) != D.Background)
                return true;
    return false;
}

TEST(PopupDrawing, CheckAndRadioMarksOnlyForCheckedItemsAndChevronsForSubMenus) {
    ThemeManager().SetDarkTheme(false);
    FXPopupMenu Menu(nullptr);
    FXPopupItem* Checked = AddItem(Menu, L"Checked");
    Checked->SetAutoCheck(true);
    Checked->SetChecked(true);
    FXPopupItem* Unchecked = AddItem(Menu, L"Unchecked");
    // AutoCheck alone must not draw a mark; that takes Checked as well.
    Unchecked->SetAutoCheck(true);
    FXPopupItem* Radio = AddItem(Menu, L"Radio");
    Radio->SetRadioItem(true);
    Radio->SetChecked(true);
    FXPopupItem* Sub = AddItem(Menu, L"Sub");
    AddItem(*Sub, L"Inner");
    Menu.UpdateTheme(false);
    const Drawn D = Draw(Menu);

    for (FXPopupItem* Item : {Checked, Unchecked, Radio, Sub})
        EXPECT_EQ(Item->FBounds.bottom - Item->FBounds.top, 35) << Platform::SysUtils::WideToUtf8(Item->Text());
    EXPECT_EQ(Checked->FBounds.top, 5);
    // The box covers x 20 to 40 and leaves out 4 pixels at the top and bottom of the item, so that
    // nothing at a neighbour's edge counts as a mark. For the first item it runs from y = 9 to 36.
    auto MarkBox = [](const FXPopupItem* Item) {
        return TRect{20, Item->FBounds.top + 4, 40, Item->FBounds.bottom - 4};
    };
    EXPECT_TRUE(HasInk(D, MarkBox(Checked)));
    EXPECT_FALSE(HasInk(D, MarkBox(Unchecked)));
    EXPECT_TRUE(HasInk(D, MarkBox(Radio)));
    EXPECT_FALSE(HasInk(D, MarkBox(Sub))) << "an item with children has no mark";
    // The text starts after the check column at 55.
    EXPECT_FALSE(HasInk(D, TRect{41, Unchecked->FBounds.top, 54, Unchecked->FBounds.bottom}));
    EXPECT_TRUE(HasInk(D, TRect{55, Unchecked->FBounds.top, 120, Unchecked->FBounds.bottom}));
    // The chevron sits right-aligned before the right margin of 20.
    const TRect Right{MenuWidth - 60, Sub->FBounds.top, MenuWidth - 20, Sub->FBounds.bottom};
    EXPECT_TRUE(HasInk(D, Right));
    EXPECT_FALSE(HasInk(D, TRect{MenuWidth - 60, Checked->FBounds.top, MenuWidth - 20, Checked->FBounds.bottom}));
    // 5 above, four items of 35 and 5 below make 150.
    EXPECT_EQ(Menu.FullHeight(), 5 + 4 * 35 + 5);
}

TEST(PopupDrawing, LeadingAndDoubleSeparatorsAreNotDrawn) {
    FXPopupMenu Menu(nullptr);
    AddItem(Menu, L"-");
    FXPopupItem* A = AddItem(Menu, L"A");
    AddItem(Menu, L"-");
    AddItem(Menu, L"-");
    FXPopupItem* B = AddItem(Menu, L"B");
    Menu.UpdateTheme(false);
    const Drawn D = Draw(Menu);
    EXPECT_EQ(A->FBounds.top, 5) << "the leading separator takes no room";
    // A covers 5 to 40, the first separator row 40, and the second takes no room, so B starts at
    // 41.
    EXPECT_EQ(B->FBounds.top, A->FBounds.bottom + 1) << "one separator line of 1 pixel";
    EXPECT_TRUE(HasInk(D, TRect{12, A->FBounds.bottom, MenuWidth - 12, A->FBounds.bottom + 1}));
    // The leading separator would have left its line in the 5 rows above A.
    EXPECT_FALSE(HasInk(D, TRect{12, 0, MenuWidth - 12, 5}));
}

TEST(PopupDrawing, HiddenItemsTakeNoRoomAndTheWindowIsAsWideAsItsWidestItem) {
    FXPopupMenu Menu(nullptr);
    FXPopupItem* Hidden = AddItem(Menu, L"Hidden");
    Hidden->SetVisible(false);
    // Sixty wide letters push the menu well past its minimum of 215.
    FXPopupItem* Long = AddItem(Menu, std::wstring(60, L'W'));
    FXPopupItem* Short = AddItem(Menu, L"S");
    Menu.UpdateTheme(false);
    Draw(Menu);
    EXPECT_EQ(Hidden->FBounds.bottom - Hidden->FBounds.top, 0);
    EXPECT_EQ(Long->FBounds.top, 5);
    EXPECT_GT(Menu.FullWidth(), 215);
    EXPECT_EQ(Short->FBounds.right, Menu.FullWidth()) << "every item reaches the full width";

    FXPopupMenu Narrow(nullptr);
    AddItem(Narrow, L"S");
    Narrow.SetMinimumWidth(400);
    Draw(Narrow);
    // 400 is more than the 260 passed to PaintMenu, so FullWidth comes from the menu's own measure
    // and not from the width it is painted at.
    EXPECT_EQ(Narrow.FullWidth(), 400);
    FXPopupMenu Small(nullptr);
    AddItem(Small, L"S");
    Draw(Small);
    EXPECT_EQ(Small.FullWidth(), 215) << "at least 215 pixels";
}

}  // namespace

namespace {

TEST(PopupDrawing, At192DpiTheItemsAreTwiceAsLargeAndTheirTextFits) {
    // Holds plain values, because the menu and its items are gone when DrawAt returns.
    struct Result {
        TRect Item;
        TRect Ink;
        int FullWidth, FullHeight;
    };
    auto DrawAt = [](int Dpi) {
        FXPopupMenu Menu(nullptr);
        Menu.SetPixelsPerInch(Dpi);
        FXPopupItem* Item = Menu.Items().AddNew();
        Item->SetText(L"Settings");
        Item->SetShortcut(L"Ctrl+S");
        Menu.Items().AddNew()->SetText(L"Quit");
        Menu.UpdateTheme(false);
        // The first paint is for measuring: the bitmap is wide enough for either size, and
        // FullWidth and FullHeight then give the size of the second.
        auto Probe = TestSupport::SolidBitmap(1000, 400, 0x7F7F7F);
        Menu.PaintMenu(Probe->Canvas(), 1000);
        // Drawn again at its own width, as the window is.
        auto Picture = TestSupport::SolidBitmap(Menu.FullWidth(), Menu.FullHeight(), 0x7F7F7F);
        Menu.PaintMenu(Picture->Canvas(), Menu.FullWidth());
        // Cuts out the row of the first item, so that the ink of "Quit" is not counted. Ink
        // positions are then relative to the top of the item.
        TBitmap Band(Menu.FullWidth(), Item->FBounds.bottom - Item->FBounds.top, TPixelFormat::pf24bit);
        Band.Canvas().CopyRect(TRect{0, 0, Band.Width(), Band.Height()}, Picture->Canvas(),
                               TRect{0, Item->FBounds.top, Band.Width(), Item->FBounds.bottom});
        return Result{Item->FBounds, InkBounds(Band, 0x7F7F7F), Menu.FullWidth(), Menu.FullHeight()};
    };
    const Result Normal = DrawAt(96);
    const Result Large = DrawAt(192);
    EXPECT_EQ(Normal.Item.bottom - Normal.Item.top, 35);
    EXPECT_EQ(Large.Item.bottom - Large.Item.top, 70);
    EXPECT_EQ(Large.Item.top, 10);
    EXPECT_EQ(Large.FullHeight, 10 + 2 * 70 + 10);
    // Twice the minimum width of 215.
    EXPECT_GE(Large.FullWidth, 430);
    // The text grows with the rest and stays inside its item, clear of the edges.
    const int NormalInk = Normal.Ink.bottom - Normal.Ink.top;
    const int LargeInk = Large.Ink.bottom - Large.Ink.top;
    // Without any ink at 96 DPI the comparison below could pass with nothing drawn, as 0 is near 2
    // * 0.
    ASSERT_GT(NormalInk, 0);
    // Glyph heights are rounded to whole pixels at each size, so the doubling is not exact.
    EXPECT_NEAR(LargeInk, 2 * NormalInk, 4);
    EXPECT_GE(Large.Ink.top, 1);
    // The band is 70 high, so 1 and 69 leave at least one free row above and below the text.
    EXPECT_LE(Large.Ink.bottom, 69);
    EXPECT_LE(Large.Ink.right, Large.FullWidth - 20) << "the shortcut ends before the right margin";
    EXPECT_GE(Large.Ink.left, 40);
}

}  // namespace
