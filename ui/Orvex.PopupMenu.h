#pragma once
// The framework's context and drop-down menu: a tree of items shown in borderless, always-on-top windows of their
// own over a blurred backdrop, drawn by the menu itself (check and radio marks, icons, text, shortcut text,
// sub-menu chevrons), driven by mouse and keyboard, scrolled when the screen is too short, animated on opening.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Classes.h"
#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Components.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.ComponentStreams.h"
#include "Platform.Graphics.h"
#include "Platform.Menus.h"
#include "Platform.Streams.h"

namespace Platform::Forms {
class TForm;
}
namespace Orvex::Animation::Component {
class FXIntAnim;
}

namespace Orvex::PopupMenu {

using Orvex::Classes::FXPersistent;
using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::ComponentClasses::FXIconSelect;
using Orvex::Components::FXComponent;
using Orvex::Types::FXAnimateSelection;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Streams::TStream;

class FXPopupContainer;
class FXPopupComponent;
class FXPopupItem;
class FXPopupMenu;
class FXPopupWindowBackdrop;

// Item: the clicked item; Index: its position in its own menu.
using TOnItemClick = std::function<void(TObject* Sender, FXPopupComponent* Item, int Index)>;
// Clearing CanPopup keeps the menu closed. Point: the screen point where it would open.
using TOnBeforePopup = std::function<void(TObject* Sender, bool& CanPopup, TPoint Point)>;

// Text that stands for a separator line.
inline constexpr const wchar_t* PopupSeparatorText = L"-";

// The item list of a menu or an item. Items are components owned by the list's owner (the container that holds
// the list); the list remembers their order.
//
// Stored form (the binary property "Item"): a little-endian Int32 count, then each item as a complete component
// stream (Platform.ComponentStreams); reading creates one FXPopupItem per entry, owned by the list's owner.
class FXPopupItems : public FXPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(FXPopupItems, FXPersistent)
public:
    static constexpr const wchar_t* StoredPropertyName = L"Item";

    explicit FXPopupItems(FXPopupContainer* AOwner);
    ~FXPopupItems() override;

    int Count() const noexcept { return int(FItems.size()); }
    // Platform::Classes::EListError outside 0..Count-1.
    FXPopupItem* Item(int Index) const;
    FXPopupItem* operator[](int Index) const { return Item(Index); }
    // The first item whose Text equals AText exactly; -1 when none does.
    int IndexOf(const std::wstring& AText) const;
    int IndexOfItem(const FXPopupItem* AItem) const;
    // Appends AItem; its owner becomes the list's owner.
    void Add(FXPopupItem* AItem);
    // A new item owned by the list's owner, appended.
    FXPopupItem* AddNew();
    // Frees the item when AndFree, and takes it out of the list. EListError outside 0..Count-1.
    void Delete(int Index, bool AndFree);
    // With AndFree every item is deleted and freed, last first; without it nothing changes.
    void Clear(bool AndFree);
    void Clear() { Clear(true); }

    void ReadData(TStream& Stream);
    void WriteData(TStream& Stream) const;

    const std::vector<FXPopupItem*>& Items() const noexcept { return FItems; }

private:
    friend class FXPopupContainer;
    // Called when an item goes away on its own (freed directly): it leaves the list.
    void Forget(const TComponent* AItem);

    FXPopupContainer* FContainer;      // not owned: the list belongs to it
    std::vector<FXPopupItem*> FItems;  // owned by FContainer as components
};

// One item's data and its children.
//
// Published: Text (default ""), Hint, Image, Shortcut, Enabled (true), Checked (false), AutoCheck (false),
// RadioItem (false), IsDefault (false), Visible (true), IsSeparator, MenuIndex (read-only), OnClick, OnHover,
// OnCheck. The items themselves are stored through the binary property "Item" (DefineProperties below).
class FXPopupContainer : public FXComponent, public Platform::ComponentStreams::IStreamDefinedProperties {
    PLATFORM_CLASS(FXPopupContainer, FXComponent)
public:
    explicit FXPopupContainer(TComponent* AOwner);
    ~FXPopupContainer() override;

    const std::wstring& Text() const noexcept { return FText; }
    void SetText(const std::wstring& Value);
    const std::wstring& Hint() const noexcept { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }
    FXIconSelect* Image() const noexcept { return FImage.get(); }
    void SetImage(const FXIconSelect* Value);
    // Display text only: the menu shows it; it does not bind a key.
    const std::wstring& Shortcut() const noexcept { return FShortCut; }
    void SetShortcut(const std::wstring& Value) { FShortCut = Value; }
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Checked() const noexcept { return FChecked; }
    // A radio item being checked unchecks the adjacent radio items of its menu on both sides (its group).
    void SetChecked(bool Value);
    bool AutoCheck() const noexcept { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    bool RadioItem() const noexcept { return FRadioItem; }
    void SetRadioItem(bool Value) { FRadioItem = Value; }
    bool IsDefault() const noexcept { return FDefault; }
    void SetIsDefault(bool Value) { FDefault = Value; }
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // Text is exactly "-". Writing true sets Text to "-"; writing false does nothing.
    bool IsSeparator() const noexcept { return FText == PopupSeparatorText; }
    void SetIsSeparator(bool Value);
    // The position in the owner's list; -1 when the owner is no menu container or does not list this item.
    int MenuIndex() const;

    FXPopupItems& Items() const noexcept { return *FItems; }
    int GetMenuItemCount() const noexcept { return FItems->Count(); }
    FXPopupItem* MenuItem(int Index) const { return FItems->Item(Index); }

    // This container (its properties and its items) as one component stream, and back.
    void SaveToStream(TStream& AStream);
    void LoadFromStream(TStream& AStream);

    const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    const TNotifyEvent& OnHover() const noexcept { return FOnHover; }
    void SetOnHover(TNotifyEvent Value) { FOnHover = std::move(Value); }
    const TNotifyEvent& OnCheck() const noexcept { return FOnCheck; }
    void SetOnCheck(TNotifyEvent Value) { FOnCheck = std::move(Value); }

    // The item's hit rectangle in its menu window, set while the menu paints.
    TRect FBounds{};

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The items as the binary property "Item".
    void DefineProperties(Platform::ComponentStreams::TFiler& Filer) override;

protected:
    std::wstring FText;
    std::wstring FHint;
    bool FAutoCheck = false;
    bool FChecked = false;
    bool FEnabled = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FVisible = true;
    std::unique_ptr<FXIconSelect> FImage;
    std::unique_ptr<FXPopupItems> FItems;
    std::wstring FShortCut;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnHover;
    TNotifyEvent FOnCheck;
};

// Window, drawing and input state of a menu level (the root menu or an item's sub-menu).
class FXPopupComponent : public FXPopupContainer {
    PLATFORM_CLASS(FXPopupComponent, FXPopupContainer)
public:
    explicit FXPopupComponent(TComponent* AOwner);
    ~FXPopupComponent() override;

    // Frees the window when FreeMem (and it exists); hides it when it shows.
    void CloseMenu(bool FreeMem);
    // CloseMenu(false) here, then on the menu that opened this one, up to the root.
    void CloseWindowsBackwards();
    // Closes this window when CloseSelf, and every open sub-menu window beyond it.
    void CloseWindowsForward(bool CloseSelf);
    void UpdateTheme(bool UpdateChildren) override;

    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    bool FlatMenu() const noexcept { return FFlatMenu; }
    void SetFlatMenu(bool Value) { FFlatMenu = Value; }
    FXAnimateSelection AnimationType() const noexcept { return FAnimType; }
    void SetAnimationType(FXAnimateSelection Value) { FAnimType = Value; }
    int MinimumWidth() const noexcept { return FMinimumWidth; }
    void SetMinimumWidth(int Value) { FMinimumWidth = Value; }
    bool EnableBorder() const noexcept { return FEnableBorder; }
    void SetEnableBorder(bool Value) { FEnableBorder = Value; }
    bool EnableRadius() const noexcept { return FEnableRadius; }
    void SetEnableRadius(bool Value) { FEnableRadius = Value; }
    // The DPI the menu draws at: sizes are given at 96 DPI. Each opening takes the DPI of the monitor the menu
    // opens on.
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) noexcept { FPixelsPerInch = Value < 96 ? 96 : Value; }

    // --- State the tests and the accessible object read ------------------------------------------------
    // The menu window (created on the first show and kept); null before.
    Platform::Forms::TForm* MenuWindow() const noexcept { return FForm; }
    HWND MenuWindowHandle() const;
    bool IsOpen() const;
    // Index of the highlighted item, -1 for none.
    int HoverIndex() const noexcept { return FHoverOver; }
    int ScrollOffset() const noexcept { return FScrollOffset; }
    bool ScrollVisible() const noexcept { return FScrollVisible; }
    int MaxVisibleItems() const noexcept { return FMaxVisibleItems; }
    // The full window size the last paint computed.
    int FullWidth() const noexcept { return NormalWidth; }
    int FullHeight() const noexcept { return NormalHeight; }
    // The sub-menu window that is open beyond this one, or null.
    FXPopupComponent* OpenSubMenuItem() const;
    FXPopupComponent* ParentPopup() const noexcept { return FParentPopup; }
    FXPopupMenu* ParentMenu() const noexcept { return FParentMenu; }

    // --- Input (the menu window routes its events here) ----------------------------------------------
    void ShowMenuWindow(TPoint Point);
    // Draws the items into the canvas of the given width and computes the full window size.
    void PaintMenu(Platform::Graphics::TCanvas& Canvas, int WindowWidth);
    void HandleMouseMove(int X, int Y);
    void HandleMouseDown();
    void HandleMouseUp();
    void HandleMouseEnter();
    void HandleMouseWheel(int WheelDelta);
    void HandleKeyDown(WORD Key);
    void ExecuteItem(int Index);
    void OpenSubMenu(int Index, bool FromKeyboard = false);

protected:
    friend class FXPopupWindowBackdrop;
    friend class FXPopupContainer;
    friend class FXPopupMenu;

    void Redraw();
    void WindowActivated();
    void WindowDeactivated();
    void AnimationStep(int Value);
    // The number of visible items (separators included) and the visible position of the item at Index.
    int VisibleCount() const;
    int VisiblePosition(int Index) const;
    bool InsideScrollWindow(int Index) const;
    void SetHover(int Index);
    int S(int Value) const noexcept { return MulDiv(Value, FPixelsPerInch, 96); }

    std::unique_ptr<Orvex::Animation::Component::FXIntAnim> FAnim;
    FXAnimateSelection FAnimType = FXAnimateSelection::Linear;
    bool FAnimGoesUpwards = false;
    int FMinimumWidth = 0;
    bool FCanCloseWhenLoseFocus = false;
    FXPopupComponent* FParentPopup = nullptr;  // not owned
    FXPopupMenu* FParentMenu = nullptr;        // not owned
    int NormalHeight = 0;
    int NormalWidth = 0;
    TPoint FDropPoint{};
    Platform::Forms::TForm* FForm = nullptr;      // owned: made on the first show, freed with the menu
    FXPopupWindowBackdrop* FGlassBlur = nullptr;  // owned by FForm
    std::unique_ptr<FXColorSets> FCustomColors;
    std::unique_ptr<FXColorSet> FDrawColors;
    int FHoverOver = -1;
    int FScrollOffset = 0;
    bool FScrollVisible = false;
    int FMaxVisibleItems = 10;
    bool FItemPressed = false;
    bool FFlatMenu = false;
    bool FEnableRadius = true;
    bool FEnableBorder = true;
    int FPixelsPerInch = 96;
    // Outlives the menu in queued calls, so that a deferred focus check of a freed menu does nothing.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class FXPopupItem : public FXPopupComponent {
    PLATFORM_CLASS_NO_PROPERTIES(FXPopupItem, FXPopupComponent)
public:
    explicit FXPopupItem(TComponent* AOwner);
};

// The root menu. Published: CustomColors, FlatMenu (false), AnimationType (Linear), MinimumWidth,
// EnableBorder (true), EnableRadius (true), OnPopup, OnBeforePopup, OnItemClick, CloseOnCheck (false),
// CloseOnExecute (true), CloseOnNoExecuteClick (true).
class FXPopupMenu : public FXPopupComponent, public Platform::Menus::TPopupMenuBase {
    PLATFORM_CLASS(FXPopupMenu, FXPopupComponent)
public:
    explicit FXPopupMenu(TComponent* AOwner);
    ~FXPopupMenu() override;

    // Screen coordinates.
    void Popup(int X, int Y) override;
    void PopupAtCursor();
    // OnBeforePopup may keep the menu closed; otherwise the menu window opens at Point and OnPopup fires.
    void PopupAtPoint(TPoint Point);

    const TNotifyEvent& OnPopup() const noexcept { return FOnPopup; }
    void SetOnPopup(TNotifyEvent Value) { FOnPopup = std::move(Value); }
    const TOnBeforePopup& OnBeforePopup() const noexcept { return FOnBeforePopup; }
    void SetOnBeforePopup(TOnBeforePopup Value) { FOnBeforePopup = std::move(Value); }
    const TOnItemClick& OnItemClick() const noexcept { return FOnItemClick; }
    void SetOnItemClick(TOnItemClick Value) { FOnItemClick = std::move(Value); }
    bool CloseOnCheck() const noexcept { return FCloseOnCheck; }
    void SetCloseOnCheck(bool Value) { FCloseOnCheck = Value; }
    bool CloseOnExecute() const noexcept { return FCloseOnExecute; }
    void SetCloseOnExecute(bool Value) { FCloseOnExecute = Value; }
    bool CloseOnNoExecuteClick() const noexcept { return FCloseOnNoExecuteClick; }
    void SetCloseOnNoExecuteClick(bool Value) { FCloseOnNoExecuteClick = Value; }

    // Closes the whole chain when neither the root window nor an open sub-menu window is active.
    void CheckFocusLoss();
    // Called when the root window closes: the focus goes back to the window that had it before the menu opened.
    void RestoreFocus();

private:
    TNotifyEvent FOnPopup;
    TOnBeforePopup FOnBeforePopup;
    TOnItemClick FOnItemClick;
    bool FCloseOnCheck = false;
    bool FCloseOnExecute = true;
    bool FCloseOnNoExecuteClick = true;
    HWND FFocusBefore = nullptr;  // the window that had the focus when the menu opened
};

}  // namespace Orvex::PopupMenu
