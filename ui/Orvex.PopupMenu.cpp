/*
 * Shows a popup menu in a borderless, stay-on-top window of its own and runs it with mouse, wheel
 * and keyboard. A menu and its items share one component class, so a sub-menu is simply an item
 * that shows its own window, linked upwards through FParentPopup and FParentMenu. PopupAtPoint
 * leads to ShowMenuWindow, which paints once to measure, places the window and animates it; input
 * then comes from the backdrop control to the Handle methods and ends in ExecuteItem. Painting
 * also writes FBounds, on which hit tests, accessibility and sub-menu placement rely, so a paint
 * has to come first. FCanCloseWhenLoseFocus is held false while focus moves between windows of the
 * chain, because a deactivation would otherwise close the menu.
 */
#include "Orvex.PopupMenu.h"

#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <algorithm>
#include <cmath>

#include "Orvex.Animation.Component.h"
#include "Orvex.BlurMaterial.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Form.h"
#include "Platform.Mouse.h"
#include "Platform.Screen.h"
#include "Platform.Threads.h"

namespace Orvex::PopupMenu {

using Orvex::Animation::Component::FXIntAnim;
using Orvex::BlurMaterial::FXBlurMaterial;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXBlurVersion;
using Orvex::Types::FXGlassRefreshMode;
using Orvex::Types::TRoundRect;
using Platform::Classes::EListError;
using Platform::Forms::TForm;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TFontStyle;
using Platform::Graphics::TFontStyles;
using Platform::Graphics::TTextFormat;
using Platform::Graphics::TTextFormatFlag;
using Platform::Streams::EReadError;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Geometry at 96 DPI.
constexpr int ItemHeight = 35;
constexpr int MenuPadding = 5;  // above the first and below the last item
// The measured width starts from this value and only grows, so a menu of short items is still this
// wide.
constexpr int DefaultWindowWidth = 215;
// ShowMenuWindow makes this the window's transparent colour, so whatever PaintMenu draws in it
// becomes a hole in the window.
constexpr TColor TransparentKey = 0xFF0083;  // RGB (131, 0, 255)
constexpr TColor DisabledGrey = 0x808080;
constexpr wchar_t GlyphRadio[] = L"\uE915";
constexpr wchar_t GlyphCheck[] = L"\uE73E";
constexpr wchar_t GlyphChevronRight[] = L"\uE76C";

// Smallest stored item: signature, flags, two empty names, end of properties, end of children.
constexpr int64_t MinimumItemStreamSize = 4 + 1 + 4 + 4 + 4 + 1;

// Vertical centring works for single-line text only, so these two flags belong together. Without
// tfNoPrefix an ampersand in an item's text would turn into an underline.
const TTextFormat ItemTextFormat{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfVerticalCenter,
                                 TTextFormatFlag::tfNoPrefix};

// Hidden children count too: an item whose children are all hidden is still treated as a sub-menu,
// with a chevron and without a shortcut or a click of its own.
bool HasChildren(const FXPopupContainer* Item) {
    return Item->GetMenuItemCount() > 0;
}

// Registration is a side effect of constructing the one constant below, so no caller has to
// register the classes before a menu is streamed.
struct TRegisterStoredClasses {
    TRegisterStoredClasses() {
        Platform::ComponentStreams::RegisterClass<FXPopupContainer>();
        Platform::ComponentStreams::RegisterClass<FXPopupItem>();
        Platform::ComponentStreams::RegisterClass<FXPopupMenu>();
    }
};
const TRegisterStoredClasses RegisterStoredClasses;

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The blur backdrop that fills a menu window: it draws the menu over the blur, hands the window's input to the
// menu, and tells assistive technology that it is a menu whose items are menu items.
class FXPopupWindowBackdrop : public FXBlurMaterial {
public:
    FXPopupWindowBackdrop(TComponent* AOwner, FXPopupComponent* AMenu) : FXBlurMaterial(AOwner), Menu(AMenu) {}
    // The window is destroyed here, while the overrides of this class still apply. In the base
    // destructor its last messages would no longer reach them.
    ~FXPopupWindowBackdrop() override { DestroyHandle(); }

    std::wstring AccessibleName() override { return Menu->Text().empty() ? std::wstring(L"Popup Menu") : Menu->Text(); }
    LONG AccessibleRole() override { return ROLE_SYSTEM_MENUPOPUP; }
    // Hidden items and separators are counted as well, so that a child id is always the item index
    // plus one.
    int AccessibleChildCount() override { return Menu->GetMenuItemCount(); }
    std::wstring AccessibleChildName(int Id) override {
        const FXPopupItem* Item = ChildItem(Id);
        if (!Item || Item->IsSeparator())
            return {};
        // Text and shortcut are joined with a tab, as in the text of a standard Windows menu item.
        return Item->Shortcut().empty() ? Item->Text() : Item->Text() + L"\t" + Item->Shortcut();
    }
    LONG AccessibleChildRole(int Id) override {
        const FXPopupItem* Item = ChildItem(Id);
        if (!Item)
            return 0;
        return Item->IsSeparator() ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_MENUITEM;
    }
    LONG AccessibleChildState(int Id) override {
        const FXPopupItem* Item = ChildItem(Id);
        if (!Item)
            return 0;
        LONG State = 0;
        if (!Item->Visible())
            State |= STATE_SYSTEM_INVISIBLE;
        if (!Item->Enabled())
            State |= STATE_SYSTEM_UNAVAILABLE;
        else if (!Item->IsSeparator())
            State |= STATE_SYSTEM_FOCUSABLE;
        // A check mark is painted only on items without children, so only those are reported as
        // checked.
        if (Item->Checked() && !HasChildren(Item))
            State |= STATE_SYSTEM_CHECKED;
        if (HasChildren(Item))
            State |= STATE_SYSTEM_HASPOPUP;
        // Ids start at 1 and HoverIndex at 0: with HoverIndex 2 the child with id 3 is the focused
        // one.
        if (Id - 1 == Menu->HoverIndex())
            State |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_HOTTRACKED;
        return State;
    }
    // The hit rectangle of the last paint; this control fills the menu window.
    bool AccessibleChildBounds(int Id, TRect& Bounds) override {
        const FXPopupItem* Item = ChildItem(Id);
        // PaintMenu leaves FBounds empty for separators and for items scrolled out of view, so
        // these report no bounds.
        if (!Item || !Item->Visible() || ::IsRectEmpty(&Item->FBounds))
            return false;
        Bounds = Item->FBounds;
        return true;
    }

protected:
    // The blur has to be drawn first, since the menu goes on top of it in the same buffer.
    void PaintBuffer() override {
        FXBlurMaterial::PaintBuffer();
        Menu->PaintMenu(Buffer(), Width());
    }
    void WndProc(Platform::Controls::TMessage& Message) override {
        if (Message.Msg == WM_GETDLGCODE) {
            // Arrows, Tab, Enter and Escape all belong to the menu.
            Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
            return;
        }
        FXBlurMaterial::WndProc(Message);
    }
    void KeyDown(WORD& Key, Platform::Controls::TShiftState Shift) override {
        FXBlurMaterial::KeyDown(Key, Shift);
        // A Key of 0 means that the inherited handler has used it up. Key is cleared before the
        // menu gets its copy, so this method touches nothing more once HandleKeyDown has run; a
        // click handler may have freed the menu and this control by then.
        if (Key != 0) {
            const WORD Pressed = Key;
            Key = 0;
            Menu->HandleKeyDown(Pressed);
        }
    }

private:
    // Turns an accessible id into an item. Id 0, which stands for the menu itself, and ids past
    // the last item give nullptr.
    const FXPopupItem* ChildItem(int Id) const {
        return Id >= 1 && Id <= Menu->GetMenuItemCount() ? Menu->MenuItem(Id - 1) : nullptr;
    }

    FXPopupComponent* Menu;  // not owned: the menu owns the window that owns this control
};

// ---------------------------------------------------------------------------------------------------------------
// FXPopupItems

FXPopupItems::FXPopupItems(FXPopupContainer* AOwner) : FXPersistent(AOwner), FContainer(AOwner) {}

// Deletes no items: the entries are plain pointers, and the container frees them with Clear(true)
// before it lets go of the list.
FXPopupItems::~FXPopupItems() = default;

FXPopupItem* FXPopupItems::Item(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FItems[size_t(Index)];
}

// Returns the first item whose text matches exactly, including upper and lower case, or -1.
int FXPopupItems::IndexOf(const std::wstring& AText) const {
    for (int I = 0; I < Count(); ++I)
        if (FItems[size_t(I)]->Text() == AText)
            return I;
    return -1;
}

// Compares pointers only. Null gives -1, which MenuIndex relies on when its cast to an item fails.
int FXPopupItems::IndexOfItem(const FXPopupItem* AItem) const {
    auto It = std::find(FItems.begin(), FItems.end(), AItem);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

// Null and an item already in the list are ignored, so an item is listed at most once. An item
// from elsewhere also changes its owner, because MenuIndex and SetChecked find the menu through
// Owner.
void FXPopupItems::Add(FXPopupItem* AItem) {
    if (!AItem || IndexOfItem(AItem) >= 0)
        return;
    if (AItem->Owner() != FContainer)
        FContainer->InsertComponent(AItem);  // its previous menu forgets it
    FItems.push_back(AItem);
}

// The constructor already makes the container the owner, so the list only has to take the pointer.
// The caller must not free the result as its own.
FXPopupItem* FXPopupItems::AddNew() {
    auto* Item = new FXPopupItem(FContainer);
    FItems.push_back(Item);
    return Item;
}

void FXPopupItems::Delete(int Index, bool AndFree) {
    // Item throws on a bad index, so the erase below never sees one.
    FXPopupItem* Target = Item(Index);
    // The entry leaves the list before it is freed; the removal notice sent by its destructor then
    // finds nothing left to forget. Without AndFree the item stays owned by the container, just
    // unlisted.
    FItems.erase(FItems.begin() + Index);
    if (AndFree)
        delete Target;
}

void FXPopupItems::Clear(bool AndFree) {
    if (!AndFree)
        return;
    // From the back, so that an erase never moves entries that are still to be deleted.
    for (int I = Count() - 1; I >= 0; --I)
        Delete(I, true);
}

// The pointer is compared but not followed, so this also works for a component in the middle of
// its destruction and for one that was never in the list.
void FXPopupItems::Forget(const TComponent* AItem) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
}

// Writes a 4-byte count and then the items in list order. An item's component data contains its
// own items through DefineProperties, so sub-menus are written along with it.
void FXPopupItems::WriteData(TStream& Stream) const {
    const int32_t Number = int32_t(Count());
    Stream.WriteBuffer(&Number, 4);
    for (FXPopupItem* Entry : FItems)
        Platform::ComponentStreams::WriteComponent(Stream, Entry);
}

// Replaces the list with the stored items, or throws and leaves the present list as it was.
void FXPopupItems::ReadData(TStream& Stream) {
    int32_t Number = 0;
    if (Stream.Size() - Stream.Position() < 4)
        throw EReadError(L"Invalid menu items: the count is missing");
    // The count is then checked against the bytes that remain. The smallest item takes 18 bytes,
    // so with 100 bytes left a count of 5 passes and 6 throws.
    Stream.ReadBuffer(&Number, 4);
    // Every entry takes some bytes: a count the data cannot hold is damage, not a reason to make items.
    if (Number < 0 || Number > (Stream.Size() - Stream.Position()) / MinimumItemStreamSize)
        throw EReadError(L"Invalid menu items: impossible count " + std::to_wstring(Number));
    // New items gather here rather than in FItems, so a failure halfway cannot leave a mix of old
    // and new items.
    std::vector<FXPopupItem*> Read;
    try {
        for (int32_t I = 0; I < Number; ++I) {
            auto* Entry = new FXPopupItem(FContainer);
            // Listed before it is read, so that an entry whose reading throws is deleted with the
            // others.
            Read.push_back(Entry);
            Platform::ComponentStreams::ReadComponent(Stream, Entry);
        }
    } catch (...) {
        for (FXPopupItem* Entry : Read)
            delete Entry;
        throw;
    }
    // Reached only when the whole list has been read. Clear frees just the listed items; the new
    // ones belong to the container already but are not listed yet, so they survive.
    Clear(true);
    FItems = std::move(Read);
}

// ---------------------------------------------------------------------------------------------------------------
// FXPopupContainer

const TClassInfo& FXPopupContainer::StaticClassInfo() {
    using C = FXPopupContainer;
    // Built on the first call and shared afterwards. MenuIndex has no setter, since it follows
    // from the item's place in its owner's list.
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"Text", &C::Text, &C::SetText)
                                     .Default(L"")
                                     .Property(L"Hint", &C::Hint, &C::SetHint)
                                     .Default(L"")
                                     .Property(L"Image", &C::Image, &C::SetImage)
                                     .Property(L"Shortcut", &C::Shortcut, &C::SetShortcut)
                                     .Default(L"")
                                     .Property(L"Enabled", &C::Enabled, &C::SetEnabled)
                                     .Default(true)
                                     .Property(L"AutoCheck", &C::AutoCheck, &C::SetAutoCheck)
                                     .Default(false)
                                     .Property(L"RadioItem", &C::RadioItem, &C::SetRadioItem)
                                     .Default(false)
                                     .Property(L"Checked", &C::Checked, &C::SetChecked)
                                     .Default(false)
                                     .Property(L"IsDefault", &C::IsDefault, &C::SetIsDefault)
                                     .Default(false)
                                     .Property(L"Visible", &C::Visible, &C::SetVisible)
                                     .Default(true)
                                     .Property(L"IsSeparator", &C::IsSeparator, &C::SetIsSeparator)
                                     .Default(false)
                                     .Property(L"MenuIndex", &C::MenuIndex)
                                     .Property(L"OnClick", &C::OnClick, &C::SetOnClick)
                                     .Property(L"OnHover", &C::OnHover, &C::SetOnHover)
                                     .Property(L"OnCheck", &C::OnCheck, &C::SetOnCheck));
    return Info;
}

// The child items are stored as one binary block. The last argument is false for an empty list, so
// an item without children has no data to write here.
void FXPopupContainer::DefineProperties(Platform::ComponentStreams::TFiler& Filer) {
    Filer.DefineBinaryProperty(
        FXPopupItems::StoredPropertyName, [this](TStream& S) { FItems->ReadData(S); },
        [this](TStream& S) { FItems->WriteData(S); }, FItems->Count() > 0);
}

FXPopupContainer::FXPopupContainer(TComponent* AOwner) : FXComponent(AOwner) {
    FImage = std::make_unique<FXIconSelect>(this);
    FItems = std::make_unique<FXPopupItems>(this);
    FText = Name();
}

// The items go while the list still exists, because their destructors notify this container and
// Notification reaches for FItems.
FXPopupContainer::~FXPopupContainer() {
    FItems->Clear(true);
}

// Only stores the text; a menu that is open shows it at its next redraw.
void FXPopupContainer::SetText(const std::wstring& Value) {
    FText = Value;
}

void FXPopupContainer::SetImage(const FXIconSelect* Value) {
    if (Value && Value != FImage.get())
        FImage->Assign(Value);
}

// Works by overwriting the text with PopupSeparatorText, so the item's former text is lost.
void FXPopupContainer::SetIsSeparator(bool Value) {
    if (Value)
        FText = PopupSeparatorText;
}

// The position in the owner's list, hidden items included. It is -1 when the owner is not a menu
// container or does not list this item.
int FXPopupContainer::MenuIndex() const {
    auto* Menu = dynamic_cast<FXPopupContainer*>(Owner());
    if (!Menu)
        return -1;
    return Menu->Items().IndexOfItem(dynamic_cast<const FXPopupItem*>(this));
}

// Checks or clears the item and, for a radio item being checked, clears the rest of its group.
// While loading, the neighbours are left alone, so the stored flags come back as they were saved.
// OnCheck is raised by ExecuteItem, not here.
void FXPopupContainer::SetChecked(bool Value) {
    FChecked = Value;
    if (!FRadioItem || !Value || IsReading())
        return;
    auto* Menu = dynamic_cast<FXPopupContainer*>(Owner());
    if (!Menu)
        return;
    const int Index = MenuIndex();
    if (Index < 0)
        return;
    // A radio group is a run of adjacent radio items.
    const FXPopupItems& List = Menu->Items();
    // With radio items at 2, 3 and 4 and other kinds at 1 and 5, checking 3 clears 2 and stops at
    // 1; the second loop clears 4 and stops at 5. The flag is written directly, without going
    // through SetChecked again.
    for (int I = Index - 1; I >= 0 && List.Item(I)->RadioItem(); --I)
        List.Item(I)->FChecked = false;
    for (int I = Index + 1; I < List.Count() && List.Item(I)->RadioItem(); ++I)
        List.Item(I)->FChecked = false;
}

// Saves the item with its whole tree of sub-items, which DefineProperties adds.
void FXPopupContainer::SaveToStream(TStream& AStream) {
    Platform::ComponentStreams::WriteComponent(AStream, this);
}

void FXPopupContainer::LoadFromStream(TStream& AStream) {
    Platform::ComponentStreams::ReadComponent(AStream, this);
}

// The list is null until the constructor has created it, and a notification can arrive before
// that; hence the test for FItems.
void FXPopupContainer::Notification(TComponent* AComponent, TOperation Operation) {
    // An item that leaves this container (freed, or taken over by another) leaves its list.
    if (Operation == Platform::Classes::opRemove && FItems)
        FItems->Forget(AComponent);
    FXComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------------------------
// FXPopupComponent

const TClassInfo& FXPopupComponent::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXPopupComponent>{});
    return Info;
}

FXPopupComponent::FXPopupComponent(TComponent* AOwner) : FXPopupContainer(AOwner) {
    // The animation gets no owner because the unique_ptr frees it. Its handlers capture this, so
    // it must not outlive the menu.
    FAnim = std::make_unique<FXIntAnim>(nullptr);
    FAnim->SetKind(FXAnimationKind::ReverseExpo);
    FAnim->SetDuration(0.15f);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    FAnim->SetOnStep([this](TObject*, int, int) { AnimationStep(FAnim->CurrentValue()); });
    // Steps may be skipped, so the finish handler applies the end value itself; otherwise the menu
    // could stay slightly too small or too transparent.
    FAnim->SetOnFinish([this](TObject*) { AnimationStep(FAnim->EndValue()); });
    FDrawColors = std::make_unique<FXColorSet>();
    FCustomColors = std::make_unique<FXColorSets>(false);
    // A sub-menu starts with the settings of the menu that owns it. UpdateTheme copies the
    // animation type again later, so a change in the parent still arrives.
    if (auto* Menu = dynamic_cast<FXPopupComponent*>(AOwner)) {
        FAnimType = Menu->FAnimType;
        FCustomColors->Assign(Menu->FCustomColors.get());
    }
}

// Clearing FAlive tells a call queued by WindowDeactivated that the menu is gone. The animation
// ends before the window does, since its steps use FForm. The items, with windows of their own,
// are freed afterwards by the container's destructor.
FXPopupComponent::~FXPopupComponent() {
    *FAlive = false;
    FAnim->Stop();
    FAnim.reset();
    if (FForm) {
        TForm* Window = FForm;
        // Both pointers are cleared before the delete, so a handler fired while the window goes
        // down finds no window. The backdrop is owned by the window and is freed with it.
        FForm = nullptr;
        FGlassBlur = nullptr;
        delete Window;
    }
}

// Null leaves the colours as they are but still refreshes the menu.
void FXPopupComponent::SetCustomColors(const FXColorSets* Value) {
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
    UpdateTheme(false);
}

HWND FXPopupComponent::MenuWindowHandle() const {
    return FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
}

// A closed menu keeps its hidden window for the next opening, so the pointer alone does not mean
// open.
bool FXPopupComponent::IsOpen() const {
    return FForm && FForm->Visible();
}

// Returns the first open child. HandleMouseMove closes an open sub-menu before it opens another
// one, which keeps the open menus a single chain.
FXPopupComponent* FXPopupComponent::OpenSubMenuItem() const {
    for (FXPopupItem* Item : FItems->Items())
        if (Item->IsOpen())
            return Item;
    return nullptr;
}

// Picks the colours from the first source that applies: the owning menu, then the root's enabled
// custom colours, then the system theme. A sub-menu copies its parent's finished colours, so the
// parent has to be updated before its items.
void FXPopupComponent::UpdateTheme(bool UpdateChildren) {
    const bool Dark = ThemeManager().DarkTheme();
    if (auto* Menu = dynamic_cast<FXPopupComponent*>(Owner())) {
        FAnimType = Menu->FAnimType;
        FDrawColors->Assign(Menu->FDrawColors.get());
    } else if (FParentMenu == this && FCustomColors->Enabled()) {
        FDrawColors->LoadFrom(*FCustomColors, Dark);
        if (FGlassBlur)
            FGlassBlur->SetCustomColors(FCustomColors.get());
    } else {
        FDrawColors->LoadFrom(ThemeManager().SystemColorSet, Dark);
    }
    if (FGlassBlur) {
        FGlassBlur->UpdateTheme(true);
        if (!IsReading())
            Redraw();
    }
    // Closed sub-menus are skipped here because OpenSubMenu updates an item right before showing
    // it.
    if (IsOpen() && UpdateChildren)
        for (FXPopupItem* Item : FItems->Items())
            Item->UpdateTheme(UpdateChildren);
}

void FXPopupComponent::Redraw() {
    if (FGlassBlur)
        FGlassBlur->Redraw();
}

int FXPopupComponent::VisibleCount() const {
    int N = 0;
    for (FXPopupItem* Item : FItems->Items())
        if (Item->Visible())
            ++N;
    return N;
}

// Counts the visible items before Index. With item 1 hidden, item 2 has position 1. Scrolling
// works with these positions, not with item indexes.
int FXPopupComponent::VisiblePosition(int Index) const {
    int Position = 0;
    for (int I = 0; I < Index && I < GetMenuItemCount(); ++I)
        if (MenuItem(I)->Visible())
            ++Position;
    return Position;
}

// With offset 2 and 5 rows, positions 2 to 6 are inside. A hidden item has a position too, so
// callers test Visible separately.
bool FXPopupComponent::InsideScrollWindow(int Index) const {
    if (!FScrollVisible)
        return true;
    const int Position = VisiblePosition(Index);
    return Position >= FScrollOffset && Position < FScrollOffset + FMaxVisibleItems;
}

// Draws the menu and measures it in one pass: it leaves the items' hit rectangles in FBounds and
// the size the window should have in NormalWidth and NormalHeight. ShowMenuWindow therefore calls
// for a paint before it can place the window.
void FXPopupComponent::PaintMenu(TCanvas& Canvas, int WindowWidth) {
    const bool Dark = ThemeManager().DarkTheme();
    const TColor Fore = FDrawColors->ForeGround();
    const std::wstring FontName = FForm ? FForm->Font().Name() : ThemeManager().FormFont();
    const int FontHeight = FForm ? FForm->Font().Height() : S(ThemeManager().FormFontHeight());
    const int WindowHeight = FGlassBlur ? FGlassBlur->Height() : 0;

    Canvas.Font().SetName(FontName);
    Canvas.Font().SetHeight(FontHeight);
    Canvas.Font().SetStyle({});
    Canvas.Font().SetColor(Fore);
    Canvas.Pen().SetColor(Fore);
    Canvas.Brush().SetColor(Fore);
    // A pressed button makes the highlight stronger (weaker in the light theme, where it is darker).
    uint8_t HighlightAlpha = Dark ? 40 : 20;
    // With the button down the alpha drops from 40 to 20 in the dark theme and rises from 20 to 40
    // in the light one.
    if (FItemPressed)
        HighlightAlpha = Dark ? 20 : 40;
    auto HighlightBrush = FXAlphaColor::Make(Fore, HighlightAlpha).MakeSolidBrush();

    // The columns are decided over the full list, including rows outside the scroll window, so the
    // texts do not jump sideways while scrolling.
    bool AnyIcon = false, CheckColumn = false;
    for (FXPopupItem* Item : FItems->Items()) {
        if (Item->Image()->Enabled())
            AnyIcon = true;
        if (!HasChildren(Item) && (Item->AutoCheck() || Item->RadioItem() || Item->Checked()))
            CheckColumn = true;
    }

    int Y = S(MenuPadding);
    const int Item35 = S(ItemHeight);
    int FullWidth = S(DefaultWindowWidth);
    bool LastWasSeparator = true;  // a separator never comes first
    for (int I = 0; I < GetMenuItemCount(); ++I) {
        FXPopupItem* Item = MenuItem(I);
        // Emptied before any skip: a row that is not drawn must not keep the rectangle of an
        // earlier paint, or the mouse could still hit it.
        Item->FBounds = TRect{};
        if (!Item->Visible() || !InsideScrollWindow(I))
            continue;
        if (Item->IsSeparator()) {
            // Adjacent separators collapse into one line, also when the items between them are
            // hidden.
            if (LastWasSeparator)
                continue;
            Orvex::Graphics::GdiFillRect(Canvas, TRect{S(10), Y, WindowWidth - S(10), Y + 1},
                                         FXAlphaColor::Make(Fore, 100));
            // A separator takes a single pixel at every scale, and its FBounds stay empty, so it
            // cannot be hit.
            Y += 1;
            LastWasSeparator = true;
            continue;
        }
        LastWasSeparator = false;
        const TColor TextColor = Item->Enabled() ? Fore : DisabledGrey;
        // The highlight spans 2 to 33 of the 35 pixel row, which leaves a gap of 2 above and
        // below.
        if (I == FHoverOver)
            Orvex::Graphics::GdiRoundRect(Canvas,
                                          TRoundRect(TRect{S(10), Y + S(2), WindowWidth - S(10), Y + S(33)}, S(15)),
                                          HighlightBrush.get(), nullptr);
        const bool Childless = !HasChildren(Item);
        if (Childless && (Item->AutoCheck() || Item->Checked() || Item->RadioItem()) && Item->Checked())
            Orvex::Graphics::DrawGlyphText(Canvas, Item->RadioItem() ? GlyphRadio : GlyphCheck, TextColor,
                                           TRect{S(20), Y, S(40), Y + Item35});
        int X = CheckColumn ? S(55) : S(20);
        const bool ShowsIcon = Item->Image()->Enabled();
        if (ShowsIcon) {
            Canvas.Font().SetName(FontName);
            Canvas.Font().SetHeight(FontHeight);
            Canvas.Font().SetColor(TextColor);
            Item->Image()->DrawIcon(Canvas, TRect{X, Y, X + S(20), Y + Item35});
        }
        // At 96 DPI, without a check column but with an icon somewhere, every text starts at 20 +
        // 35 = 55. With a check column only the rows that show an icon move on, from 55 to 90.
        if (ShowsIcon || (AnyIcon && !CheckColumn))
            X += S(35);

        // Set afresh because the icon was drawn on the same canvas and may have left another font
        // there.
        Canvas.Font().SetName(FontName);
        Canvas.Font().SetHeight(FontHeight);
        Canvas.Font().SetStyle(Item->IsDefault() ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
        Canvas.Font().SetColor(TextColor);
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        // Measured after the bold style is set, so a default item reserves room for its wider
        // letters.
        const int TextWidth = Canvas.TextWidth(Item->Text());
        // The max keeps the rectangle from turning inside out in a narrow window: 50 wide, the
        // right edge would be 40 while a text may start at 55.
        Canvas.TextRect(TRect{X, Y, std::max(X, WindowWidth - S(10)), Y + Item35}, Item->Text(), ItemTextFormat);
        int Needed = X + TextWidth + S(20);
        Canvas.Font().SetStyle({});

        if (Childless && !Item->Shortcut().empty()) {
            const int Size = Canvas.Font().Size();
            // A font size of 9 gives 7.5, which rounds to 8.
            Canvas.Font().SetSize(int(std::lround(Size * 2.5 / 3)));
            const int ShortcutWidth = Canvas.TextWidth(Item->Shortcut());
            TTextFormat Right = ItemTextFormat;
            Right.Include(TTextFormatFlag::tfRight);
            Canvas.TextRect(TRect{X, Y, WindowWidth - S(20), Y + Item35}, Item->Shortcut(), Right);
            // Of the 40 pixels, 20 are the right margin and 20 the gap. With X 20, a text of 100
            // and a shortcut of 40 the row needs 200: the text ends at 120 and the shortcut runs
            // from 140 to 180.
            Needed = X + TextWidth + ShortcutWidth + S(40);
            // Changing the size also changed the height, so the normal height is put back for what
            // follows.
            Canvas.Font().SetHeight(FontHeight);
        }
        if (!Childless) {
            const int Size = Canvas.Font().Size();
            Canvas.Font().SetName(ThemeManager().IconFont());
            Canvas.Font().SetSize(int(std::lround(Size * 2.8 / 3)));
            const int ChevronWidth = Canvas.TextWidth(GlyphChevronRight);
            TTextFormat Right = ItemTextFormat;
            Right.Include(TTextFormatFlag::tfRight);
            Canvas.TextRect(TRect{X, Y, WindowWidth - S(20), Y + Item35}, GlyphChevronRight, Right);
            // Comes on top of the 20 already in Needed, so the chevron too has a gap before it and
            // a margin after it.
            Needed += ChevronWidth + S(20);
            Canvas.Font().SetName(FontName);
            Canvas.Font().SetHeight(FontHeight);
        }
        // The window is as wide as its widest item needs.
        FullWidth = std::max(FullWidth, Needed);
        // The right edge is provisional, as a later row may still widen the menu; the loop below
        // corrects it.
        Item->FBounds = TRect{S(10), Y, FullWidth, Y + Item35};
        Y += Item35;
    }
    // Bounds reach the full width even for items drawn before a wider one was met.
    for (FXPopupItem* Item : FItems->Items())
        if (Item->FBounds.bottom > Item->FBounds.top)
            Item->FBounds.right = FullWidth;
    // Covers only the rows drawn in this pass. Three items and one separator at 96 DPI give 5 + 3
    // * 35 + 1 + 5 = 116.
    NormalHeight = Y + S(MenuPadding);

    if (WindowWidth > 0 && WindowHeight > 0) {
        Canvas.Brush().SetStyle(TBrushStyle::bsClear);
        if (FEnableRadius) {
            // Outlines in the key colour of every smaller corner size make the corners see-through.
            Canvas.Pen().SetColor(TransparentKey);
            Canvas.Pen().SetWidth(1);
            for (int Corner = 0; Corner <= S(18); ++Corner)
                Canvas.RoundRect(TRect{0, 0, WindowWidth, WindowHeight}, Corner, Corner);
            // Drawn after the outlines in the key colour, which run along the same edges and would
            // otherwise cover the border.
            if (FEnableBorder) {
                Canvas.Pen().SetColor(FDrawColors->Accent());
                Canvas.RoundRect(TRect{0, 0, WindowWidth, WindowHeight}, S(19), S(19));
            }
        } else if (FEnableBorder) {
            Canvas.Pen().SetColor(FDrawColors->Accent());
            Canvas.Rectangle(TRect{0, 0, WindowWidth, WindowHeight});
        }
    }
    NormalWidth = std::max(FullWidth, S(FMinimumWidth));
}

// Opens this level at Point, whether it is the root or a sub-menu. The order matters: colours and
// fonts first, then the screen image, then the measuring paints, then placement, and only after
// that is the window shown and animated. For a sub-menu, OpenSubMenu must have set FParentMenu
// before, since the root supplies the flat style and the custom colours.
void FXPopupComponent::ShowMenuWindow(TPoint Point) {
    FDropPoint = Point;
    FScrollOffset = 0;
    FHoverOver = -1;
    FItemPressed = false;
    FXPopupMenu* Root = FParentMenu ? FParentMenu : dynamic_cast<FXPopupMenu*>(this);
    // Sizes are given at 96 DPI and follow the monitor the menu opens on.
    FPixelsPerInch = std::max(96, Platform::Forms::Screen().MonitorFromPoint(Point)->PixelsPerInch());
    // The window is built at the first opening and kept until CloseMenu(true) or the destructor,
    // so the handlers are connected only once.
    if (!FForm) {
        // Without an owner the window is freed by this class alone.
        FForm = new TForm(nullptr);
        FForm->SetBorderStyle(Platform::Forms::TFormBorderStyle::bsNone);
        FForm->SetPosition(Platform::Forms::TPosition::poDesigned);
        FForm->SetCaption(L"Popup Menu");
        FForm->SetAlphaBlend(true);
        FForm->SetDoubleBuffered(true);
        FForm->SetTransparentColorValue(TransparentKey);
        FForm->SetTransparentColor(true);
        FForm->SetFormStyle(Platform::Forms::TFormStyle::fsStayOnTop);
        FForm->SetBounds(Point.x, Point.y, S(DefaultWindowWidth), S(2 * MenuPadding));
        NormalWidth = 0;
        NormalHeight = 0;
        FGlassBlur = new FXPopupWindowBackdrop(FForm, this);
        FGlassBlur->SetRefreshMode(FXGlassRefreshMode::Manual);
        FGlassBlur->SetAlignWithMargins(false);
        FGlassBlur->SetAlign(Platform::Controls::TAlign::alClient);
        FGlassBlur->SetFocusFlags(
            Orvex::Types::FXFocusFlags{Orvex::Types::FXFocusFlag::CatchTab, Orvex::Types::FXFocusFlag::CatchLeft,
                                       Orvex::Types::FXFocusFlag::CatchUp, Orvex::Types::FXFocusFlag::CatchRight,
                                       Orvex::Types::FXFocusFlag::CatchDown});
        FGlassBlur->SetParent(FForm);
        FGlassBlur->SetOnMouseMove(
            [this](TObject*, Platform::Controls::TShiftState, int X, int Y) { HandleMouseMove(X, Y); });
        FGlassBlur->SetOnMouseDown([this](TObject*, Platform::Controls::TMouseButton, Platform::Controls::TShiftState,
                                          int, int) { HandleMouseDown(); });
        FGlassBlur->SetOnMouseUp([this](TObject*, Platform::Controls::TMouseButton, Platform::Controls::TShiftState,
                                        int, int) { HandleMouseUp(); });
        FGlassBlur->SetOnMouseEnter([this](TObject*) { HandleMouseEnter(); });
        // The wheel is marked as handled even when there is nothing to scroll, so it does not go
        // on to something else.
        FForm->SetOnMouseWheel([this](TObject*, Platform::Controls::TShiftState, int Delta, TPoint, bool& Handled) {
            Handled = true;
            HandleMouseWheel(Delta);
        });
        FForm->SetOnActivate([this](TObject*) { WindowActivated(); });
        FForm->SetOnDeactivate([this](TObject*) { WindowDeactivated(); });
        // Does for the window what the backdrop's KeyDown does for itself, for keys that arrive
        // while the window and not the backdrop has the focus.
        FForm->SetOnKeyDown([this](TObject*, WORD& Key, Platform::Controls::TShiftState) {
            const WORD Pressed = Key;
            Key = 0;
            HandleKeyDown(Pressed);
        });
    }
    // Repeated at every opening, because a kept window may now open on a monitor with another DPI
    // or under a changed theme font.
    FForm->Font().SetName(ThemeManager().FormFont());
    FForm->Font().SetHeight(S(ThemeManager().FormFontHeight()));
    FGlassBlur->SetVersion(Root && Root->FlatMenu() ? FXBlurVersion::None : FXBlurVersion::Screenshot);
    if (Root)
        FGlassBlur->SetCustomColors(Root->CustomColors());
    // Needed before the measuring paints, which draw with FDrawColors.
    UpdateTheme(false);
    FForm->HandleNeeded();
    // The screen is taken before the window shows, so the menu does not blur itself.
    FGlassBlur->SyncroniseImage();

    // Scrolling: the items that fit between the drop point and the work area's edge with the more room.
    const TRect Work = Platform::Forms::Screen().MonitorFromPoint(Point)->WorkareaRect();
    const int Visible = VisibleCount();
    const int Needed = Visible * S(ItemHeight) + S(2 * MenuPadding);
    const int RoomBelow = Work.bottom - Point.y;
    const int RoomAbove = Point.y - Work.top;
    // Scrolling starts only when the menu fits neither below nor above. With a work area from 0 to
    // 1040, a drop at 540 and 30 items at 96 DPI, 1060 pixels are needed but only 500 and 540 are
    // free, so (540 - 10) / 35 = 15 rows are shown.
    FScrollVisible = Needed > RoomBelow && Needed > RoomAbove;
    if (FScrollVisible)
        FMaxVisibleItems = std::max(1, (std::max(RoomBelow, RoomAbove) - S(2 * MenuPadding)) / S(ItemHeight));

    // Drawn once to learn the full size, then again at that size (right-aligned parts follow the width). The
    // window is not shown yet, so the drawing is asked for now rather than when the window first paints.
    const Orvex::Types::FXRedrawFlags Measure{Orvex::Types::FXRedrawFlag::RedrawBuffer,
                                              Orvex::Types::FXRedrawFlag::Force};
    FGlassBlur->Redraw(Measure);
    FForm->SetBounds(Point.x, Point.y, NormalWidth, NormalHeight);
    FGlassBlur->Redraw(Measure);
    FForm->SetBounds(Point.x, Point.y, NormalWidth, NormalHeight);

    // Fit to the work area: a menu that would pass the right or bottom edge opens to the left of or above the
    // drop point.
    int Left = Point.x, Top = Point.y;
    if (Left < Work.left)
        Left = Work.left;
    if (Top < Work.top)
        Top = Work.top;
    // With the work area ending at 1920, a drop at 1800 and a width of 215, the right edge would
    // be 2015, so the menu moves to 1585 and ends at the drop point.
    if (Left + NormalWidth > Work.right)
        Left = std::max(Work.left, Point.x - NormalWidth);
    if (Top + NormalHeight > Work.bottom)
        Top = std::max(Work.top, Point.y - NormalHeight);
    FAnimGoesUpwards = Top < Point.y;

    FCanCloseWhenLoseFocus = true;
    // Shown fully transparent, so nothing flashes up before the first animation step or the switch
    // below sets the opacity.
    FForm->SetAlphaBlendValue(0);
    FAnim->Stop();
    switch (FAnimType) {
        case FXAnimateSelection::Instant:
        case FXAnimateSelection::Opacity:
            FForm->SetBounds(Left, Top, NormalWidth, NormalHeight);
            break;
        case FXAnimateSelection::Linear:
        case FXAnimateSelection::Square:
            // Opening starts at an eighth of the height. A menu that goes upwards keeps its lower
            // edge on the drop point, so it starts just above it.
            FForm->SetBounds(Left, FAnimGoesUpwards ? Point.y - NormalHeight / 8 : Top,
                             FAnimType == FXAnimateSelection::Square ? S(50) : NormalWidth,
                             std::max(1, NormalHeight / 8));
            break;
    }
    // The window must be visible before the backdrop can take the focus.
    FForm->Show();
    FGlassBlur->SetFocus();
    FGlassBlur->NotifyAccessibleEvent(EVENT_SYSTEM_MENUPOPUPSTART, 0);
    switch (FAnimType) {
        case FXAnimateSelection::Instant:
            FForm->SetAlphaBlendValue(255);
            break;
        case FXAnimateSelection::Opacity:
            FAnim->SetStartValue(0);
            FAnim->SetEndValue(255);
            FAnim->Start();
            break;
        case FXAnimateSelection::Linear:
        case FXAnimateSelection::Square:
            // Starts from the same height as the bounds set above, so the first step does not
            // jump.
            FAnim->SetStartValue(NormalHeight / 8);
            FAnim->SetEndValue(NormalHeight);
            FAnim->Start();
            break;
    }
}

// Applies one animation value: opacity for a fade, height in pixels for the two growing styles. A
// step that arrives after the menu was closed is ignored.
void FXPopupComponent::AnimationStep(int Value) {
    if (!FForm || !FForm->Visible())
        return;
    switch (FAnimType) {
        case FXAnimateSelection::Instant:
            FForm->SetAlphaBlendValue(255);
            break;
        case FXAnimateSelection::Opacity:
            FForm->SetAlphaBlendValue(uint8_t(std::clamp(Value, 0, 255)));
            break;
        case FXAnimateSelection::Linear:
        case FXAnimateSelection::Square: {
            FForm->SetAlphaBlendValue(255);
            // A start value of NormalHeight / 8 can be 0 for a tiny menu, so the height is kept at
            // 1 or more.
            const int H = std::clamp(Value, 1, std::max(1, NormalHeight));
            int W = NormalWidth;
            // The width grows in step with the height: at half height a 215 wide menu has int(0.5
            // * 165) + 50 = 132 pixels.
            if (FAnimType == FXAnimateSelection::Square && NormalHeight > 0)
                W = int(double(H) / NormalHeight * (NormalWidth - S(50))) + S(50);
            // Going upwards, the top moves while the lower edge stays put: with a drop at 900 and
            // H at 200 the top is 700.
            const int T = FAnimGoesUpwards ? FDropPoint.y - H : FForm->Top();
            FForm->SetBounds(FForm->Left(), T, W, H);
            break;
        }
    }
}

// Closes the sub-menus, then this window, and hands the focus to the parent menu or, from the
// root, to the window that had it before. The window is only hidden unless FreeMem asks for its
// removal.
void FXPopupComponent::CloseMenu(bool FreeMem) {
    CloseWindowsForward(false);
    if (FForm && FForm->Visible()) {
        // Whether the focus is in this menu chain decides where it goes next.
        const HWND Active = GetActiveWindow();
        // GetActiveWindow gives null when no window of this thread is active; that counts as
        // having had the focus.
        bool HadFocus = Active == nullptr;
        for (const FXPopupComponent* M = this; M && !HadFocus; M = M->FParentPopup)
            HadFocus = M->MenuWindowHandle() == Active;
        FAnim->Stop();
        // Cleared before Hide, because hiding deactivates the window and WindowDeactivated must
        // not take that for a loss of focus.
        FCanCloseWhenLoseFocus = false;
        FHoverOver = -1;
        FItemPressed = false;
        if (FGlassBlur)
            FGlassBlur->NotifyAccessibleEvent(EVENT_SYSTEM_MENUPOPUPEND, 0);
        FForm->Hide();
        if (HadFocus) {
            if (FParentPopup && FParentPopup->IsOpen()) {
                // Activating the parent can set off deactivation events as well, so its closing is
                // blocked until the focus has arrived.
                FParentPopup->FCanCloseWhenLoseFocus = false;
                SetForegroundWindow(FParentPopup->MenuWindowHandle());
                FParentPopup->FGlassBlur->SetFocus();
                FParentPopup->FCanCloseWhenLoseFocus = true;
            } else if (auto* Root = dynamic_cast<FXPopupMenu*>(this)) {
                Root->RestoreFocus();
            }
        }
    }
    if (FreeMem && FForm) {
        TForm* Window = FForm;
        FForm = nullptr;
        FGlassBlur = nullptr;
        delete Window;
    }
}

// Goes from this menu up to the root. Each level hands the focus to its parent while that is still
// open, so the root is last and returns it to where it came from.
void FXPopupComponent::CloseWindowsBackwards() {
    CloseMenu(false);
    if (FParentPopup)
        FParentPopup->CloseWindowsBackwards();
}

// Goes the other way, through the open sub-menus down to the deepest one. With CloseSelf false
// this window stays and only those opened from it close. Focus is not moved here; that is left to
// the caller.
void FXPopupComponent::CloseWindowsForward(bool CloseSelf) {
    if (CloseSelf && FForm && FForm->Visible()) {
        FAnim->Stop();
        FCanCloseWhenLoseFocus = false;
        FHoverOver = -1;
        FForm->Hide();
    }
    if (FXPopupComponent* Sub = OpenSubMenuItem())
        Sub->CloseWindowsForward(true);
}

// Changes the highlight without painting; the callers redraw. Clearing it with -1 raises no event.
void FXPopupComponent::SetHover(int Index) {
    if (Index == FHoverOver)
        return;
    FHoverOver = Index;
    if (FGlassBlur && Index >= 0 && FGlassBlur->Focused())
        FGlassBlur->NotifyAccessibleEvent(EVENT_OBJECT_FOCUS, Index + 1);
}

// Finds the item under the mouse from the rectangles of the last paint. Moving off the items
// clears the highlight but leaves an open sub-menu open.
void FXPopupComponent::HandleMouseMove(int X, int Y) {
    int Found = -1;
    for (int I = 0; I < GetMenuItemCount(); ++I) {
        FXPopupItem* Item = MenuItem(I);
        if (!Item->Visible() || !Item->Enabled() || Item->IsSeparator() || !InsideScrollWindow(I))
            continue;
        if (PtInRect(&Item->FBounds, POINT{X, Y})) {
            Found = I;
            break;
        }
    }
    // Moves within the same item end here, without a redraw or another OnHover.
    if (Found == FHoverOver)
        return;
    SetHover(Found);
    if (Found >= 0) {
        FXPopupItem* Item = MenuItem(Found);
        // The focus now passes between this window and its sub-menus, and none of these changes
        // may close the menu.
        FCanCloseWhenLoseFocus = false;
        if (FGlassBlur && FForm->Visible())
            FGlassBlur->SetFocus();
        // A sub-menu belonging to another item is closed; the hovered item's own stays as it is.
        if (FXPopupComponent* Sub = OpenSubMenuItem(); Sub && Sub != Item)
            Sub->CloseWindowsForward(true);
        if (Item->FOnHover)
            Item->FOnHover(Item);
        if (HasChildren(Item) && !Item->IsOpen())
            OpenSubMenu(Found);
        // Takes the focus back only if no sub-menu is open, since a newly opened one has to keep
        // it.
        if (!OpenSubMenuItem() && FGlassBlur && FForm->Visible())
            FGlassBlur->SetFocus();
        FCanCloseWhenLoseFocus = true;
    }
    Redraw();
}

void FXPopupComponent::HandleMouseDown() {
    FItemPressed = true;
    Redraw();
}

// A press still pending from before the mouse left is dropped when it comes back.
void FXPopupComponent::HandleMouseEnter() {
    FItemPressed = false;
    Redraw();
}

// Items act on release, and on the item highlighted at that moment, not on the one where the
// button went down.
void FXPopupComponent::HandleMouseUp() {
    FItemPressed = false;
    Redraw();
    if (FHoverOver < 0 || FHoverOver >= GetMenuItemCount())
        return;
    FXPopupItem* Item = MenuItem(FHoverOver);
    if (HasChildren(Item)) {
        if (!Item->IsOpen())
            OpenSubMenu(FHoverOver);
        return;
    }
    // Nothing may follow this call, because the click handlers may free the menu.
    ExecuteItem(FHoverOver);
}

// Moves by one row per event, whatever the size of the delta. With 20 visible items and 15 rows
// the offset runs from 0 to 5.
void FXPopupComponent::HandleMouseWheel(int WheelDelta) {
    if (!FScrollVisible)
        return;
    if (WheelDelta <= 0) {
        if (FScrollOffset + FMaxVisibleItems < VisibleCount())
            ++FScrollOffset;
        else
            return;
    } else {
        if (FScrollOffset > 0)
            --FScrollOffset;
        else
            return;
    }
    Redraw();
}

void FXPopupComponent::HandleKeyDown(WORD Key) {
    const bool Valid = FHoverOver >= 0 && FHoverOver < GetMenuItemCount();
    switch (Key) {
        case VK_RETURN:
        case VK_SPACE:
            if (Valid)
                ExecuteItem(FHoverOver);
            break;
        // Closes one sub-menu level; the root, having no parent, ignores the key.
        case VK_LEFT:
            if (FParentPopup)
                CloseMenu(false);
            break;
        case VK_ESCAPE:
            CloseMenu(false);
            break;
        case VK_UP:
        case VK_DOWN: {
            const int Step = Key == VK_UP ? -1 : 1;
            // With no highlight, FHoverOver is -1: Down then starts at item 0, while Up lands on
            // -2 and changes nothing. Disabled items can be highlighted this way, but ExecuteItem
            // refuses them.
            int I = FHoverOver + Step;
            // Separators and hidden items cannot hold the highlight; a step that leaves the list keeps it.
            while (I >= 0 && I < GetMenuItemCount() && (MenuItem(I)->IsSeparator() || !MenuItem(I)->Visible()))
                I += Step;
            if (I < 0 || I >= GetMenuItemCount())
                break;
            SetHover(I);
            // Scrolls just far enough to show the item. With 15 rows and offset 0, position 15
            // moves the offset to 1.
            if (FScrollVisible) {
                const int Position = VisiblePosition(I);
                if (Position < FScrollOffset)
                    FScrollOffset = Position;
                else if (Position >= FScrollOffset + FMaxVisibleItems)
                    FScrollOffset = Position - FMaxVisibleItems + 1;
            }
            Redraw();
            break;
        }
        case VK_RIGHT:
            if (Valid)
                OpenSubMenu(FHoverOver, true);
            break;
        default:
            break;
    }
}

void FXPopupComponent::ExecuteItem(int Index) {
    if (Index < 0 || Index >= GetMenuItemCount())
        return;
    FXPopupItem* Item = MenuItem(Index);
    if (HasChildren(Item)) {
        OpenSubMenu(Index, true);
        return;
    }
    // A greyed item does nothing, however it was reached.
    if (!Item->Enabled() || Item->IsSeparator())
        return;
    bool Toggled = false;
    // A plain item toggles; a radio item can only be switched on, and SetChecked then clears its
    // neighbours. Choosing a radio item that is already checked raises no OnCheck.
    if (Item->AutoCheck()) {
        if (!Item->RadioItem()) {
            Item->SetChecked(!Item->Checked());
            Toggled = true;
        } else if (!Item->Checked()) {
            Item->SetChecked(true);
            Toggled = true;
        }
        // The item and the menu are still used after this handler returns, so it must not free
        // them.
        if (Toggled && Item->FOnCheck)
            Item->FOnCheck(Item);
        Redraw();
    }
    FXPopupMenu* Root = FParentMenu ? FParentMenu : dynamic_cast<FXPopupMenu*>(this);
    if (Root) {
        // Three options decide whether the menu closes: CloseOnExecute for an item with OnClick,
        // CloseOnCheck for an AutoCheck item without one, CloseOnNoExecuteClick for the rest. With
        // the declared defaults a check item without OnClick leaves the menu open.
        bool Close = Root->CloseOnNoExecuteClick();
        if (Item->FOnClick)
            Close = Root->CloseOnExecute();
        else if (Item->AutoCheck())
            Close = Root->CloseOnCheck();
        if (Close)
            CloseWindowsBackwards();
        // The handlers come last: they may free the menu.
        const TNotifyEvent Click = Item->FOnClick;
        // The menu's own event runs first, the item's OnClick after it.
        if (const TOnItemClick ItemClick = Root->OnItemClick())
            ItemClick(Root, Item, Index);
        if (Click)
            Click(Item);
    } else if (Item->FOnClick) {
        Item->FOnClick(Item);
    }
}

// Shows an item's children as a menu of their own beside it. Disabled items and items without
// children open nothing.
void FXPopupComponent::OpenSubMenu(int Index, bool FromKeyboard) {
    if (Index < 0 || Index >= GetMenuItemCount() || !FForm)
        return;
    FXPopupItem* Item = MenuItem(Index);
    Item->FEnableRadius = FEnableRadius;
    Item->FEnableBorder = FEnableBorder;
    if (!HasChildren(Item) || !Item->Enabled())
        return;
    Item->UpdateTheme(false);
    // Both links are set before the window shows: ShowMenuWindow looks up the root through them,
    // and closing walks back along them.
    Item->FParentPopup = this;
    Item->FParentMenu = FParentMenu ? FParentMenu : dynamic_cast<FXPopupMenu*>(this);
    Item->FFlatMenu = FFlatMenu;
    FCanCloseWhenLoseFocus = false;
    // The sub-menu overlaps this window by 10 pixels and starts level with its item: a parent at
    // 300 that is 215 wide gives a drop point at 505.
    Item->ShowMenuWindow(TPoint{FForm->Left() + FForm->Width() - S(10), FForm->Top() + Item->FBounds.top});
    FCanCloseWhenLoseFocus = true;
    if (FromKeyboard) {
        // Opened from the keyboard, the sub-menu highlights its first item, so the arrows go on from there.
        Item->HandleKeyDown(VK_DOWN);
    }
}

// When this window is activated, the user has come back from a sub-menu, so the open ones close.
void FXPopupComponent::WindowActivated() {
    if (OpenSubMenuItem())
        for (FXPopupItem* Item : FItems->Items())
            if (Item->IsOpen())
                Item->CloseWindowsForward(true);
}

void FXPopupComponent::WindowDeactivated() {
    // With a sub-menu open the focus has moved within the chain, so the menu stays.
    if (OpenSubMenuItem() || !FCanCloseWhenLoseFocus)
        return;
    FXPopupMenu* Root = FParentMenu ? FParentMenu : dynamic_cast<FXPopupMenu*>(this);
    if (!Root)
        return;
    // The window that takes the focus is only known once the activation has finished.
    std::weak_ptr<bool> Alive = Root->FAlive;
    // The menu may be freed before the queued call runs. The flag is then expired or false, and
    // Root is not touched.
    Platform::Threads::TThread::Queue([Alive, Root] {
        if (auto Flag = Alive.lock(); Flag && *Flag)
            Root->CheckFocusLoss();
    });
}

// ---------------------------------------------------------------------------------------------------------------

FXPopupItem::FXPopupItem(TComponent* AOwner) : FXPopupComponent(AOwner) {}

// ---------------------------------------------------------------------------------------------------------------
// FXPopupMenu

const TClassInfo& FXPopupMenu::StaticClassInfo() {
    using C = FXPopupMenu;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors)
            .Property(L"FlatMenu", &C::FlatMenu, &C::SetFlatMenu)
            .Default(false)
            .Property(L"AnimationType", &C::AnimationType, &C::SetAnimationType)
            .Default(FXAnimateSelection::Linear)
            .Property(L"MinimumWidth", &C::MinimumWidth, &C::SetMinimumWidth)
            .Default(0)
            .Property(L"EnableBorder", &C::EnableBorder, &C::SetEnableBorder)
            .Default(true)
            .Property(L"EnableRadius", &C::EnableRadius, &C::SetEnableRadius)
            .Default(true)
            .Property(L"CloseOnCheck", &C::CloseOnCheck, &C::SetCloseOnCheck)
            .Default(false)
            .Property(L"CloseOnExecute", &C::CloseOnExecute, &C::SetCloseOnExecute)
            .Default(true)
            .Property(L"CloseOnNoExecuteClick", &C::CloseOnNoExecuteClick, &C::SetCloseOnNoExecuteClick)
            .Default(true)
            .Property(L"OnPopup", &C::OnPopup, &C::SetOnPopup)
            .Property(L"OnBeforePopup", &C::OnBeforePopup, &C::SetOnBeforePopup)
            .Property(L"OnItemClick", &C::OnItemClick, &C::SetOnItemClick));
    return Info;
}

FXPopupMenu::FXPopupMenu(TComponent* AOwner) : FXPopupComponent(AOwner) {
    FAnimType = FXAnimateSelection::Linear;
    // A menu that is its own FParentMenu is the root. UpdateTheme uses custom colours only for
    // such a menu, so this is set before the call below.
    FParentMenu = this;
    UpdateTheme(false);
}

FXPopupMenu::~FXPopupMenu() = default;

void FXPopupMenu::Popup(int X, int Y) {
    PopupAtPoint(TPoint{X, Y});
}

void FXPopupMenu::PopupAtCursor() {
    PopupAtPoint(Platform::Controls::Mouse().CursorPos());
}

// OnBeforePopup can cancel the opening by clearing CanPopup; OnPopup follows once the window is
// shown.
void FXPopupMenu::PopupAtPoint(TPoint Point) {
    bool CanPopup = true;
    if (FOnBeforePopup)
        FOnBeforePopup(this, CanPopup, Point);
    if (!CanPopup)
        return;
    // Remembered only when the menu was closed. Popping up again while it is open would otherwise
    // record the menu's own window as the place to return to.
    if (!IsOpen()) {
        FFocusBefore = GetFocus();
    }
    CloseWindowsForward(false);
    ShowMenuWindow(Point);
    if (FOnPopup)
        FOnPopup(this);
}

// Walks from the root down the open sub-menus. It gives up if a level is in the middle of a focus
// change or if one of the windows is active.
void FXPopupMenu::CheckFocusLoss() {
    if (!IsOpen())
        return;
    const HWND Active = GetActiveWindow();
    FXPopupComponent* Deepest = this;
    for (FXPopupComponent* M = this; M; M = M->OpenSubMenuItem()) {
        if (!M->FCanCloseWhenLoseFocus)
            return;
        // A level without a window handle yields null, so Active is tested too; otherwise null
        // would match null.
        if (M->MenuWindowHandle() == Active && Active)
            return;
        Deepest = M;
    }
    // The focus went elsewhere: the whole chain closes and the focus stays where the user put it.
    const HWND Before = FFocusBefore;
    // With this empty, RestoreFocus does nothing when the root closes, so the focus is not pulled
    // back. The value is put back afterwards.
    FFocusBefore = nullptr;
    Deepest->CloseWindowsBackwards();
    FFocusBefore = Before;
}

// Uses the remembered window once. It may have been destroyed while the menu was open, hence
// IsWindow.
void FXPopupMenu::RestoreFocus() {
    const HWND Target = FFocusBefore;
    FFocusBefore = nullptr;
    if (!Target || !IsWindow(Target))
        return;
    // The top-level window comes to the front first, since the focus is meant for a control inside
    // it.
    const HWND Top = GetAncestor(Target, GA_ROOT);
    if (Top)
        SetForegroundWindow(Top);
    SetFocus(Target);
}

}  // namespace Orvex::PopupMenu
