/*
 * Implements the base behaviour of a visual control: its place in a parent, its bounds and layout
 * requests, its inherited look, and mouse input. Setters compare with the present value, store the
 * new one and then send a CM_ message through Perform, so WndProc is the meeting point for window
 * input and internal notices, and derived classes can react to both. A size change runs through
 * SetBounds, which filters it by auto-size, OnCanResize and constraints before UpdateBoundsRect
 * stores it. Windowless controls draw and capture the mouse through the parent's window. Two
 * static pointers, for the mouse and the capture, are shared by all controls and must be cleared
 * when a control goes.
 */
#include "Platform.Control.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "Platform.ControlCanvas.h"
#include "Platform.ControlLifetime.h"
#include "Platform.WinControl.h"

namespace Platform::Controls {

using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

// Neither pointer owns its control. The destructor resets both when they name the dying control,
// since they would otherwise dangle.
TControl* TControl::GMouseControl = nullptr;
TControl* TControl::GCaptureControl = nullptr;

// ---------------------------------------------------------------------------------------------------------------
// TMargins, TPadding, TSizeConstraints

const TClassInfo& TMargins::StaticClassInfo() {
    // The table is built once, on the first call. A property at its declared default is left out
    // of a stream, so each default must equal the value a freshly constructed object has;
    // otherwise the omitted value would come back changed.
    static const TClassInfo Info(TClassInfoBuilder<TMargins>()
                                     .Property(L"Left", &TMargins::Left, &TMargins::SetLeft)
                                     .Default(3)
                                     .Property(L"Top", &TMargins::Top, &TMargins::SetTop)
                                     .Default(3)
                                     .Property(L"Right", &TMargins::Right, &TMargins::SetRight)
                                     .Default(3)
                                     .Property(L"Bottom", &TMargins::Bottom, &TMargins::SetBottom)
                                     .Default(3));
    return Info;
}

// Fills the fields directly rather than through SetBounds, so no notice reaches the control, which
// may still be under construction at this point.
TMargins::TMargins(TControl* Control, int Initial)
    : FControl(Control), FLeft(Initial), FTop(Initial), FRight(Initial), FBottom(Initial) {}

// Changes the four sides as one step, so the owner realigns once instead of up to four times.
// Equal values return early, which also stops needless layout passes.
void TMargins::SetBounds(int ALeft, int ATop, int ARight, int ABottom) {
    if (ALeft == FLeft && ATop == FTop && ARight == FRight && ABottom == FBottom)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FRight = ARight;
    FBottom = ABottom;
    // The control hears first (it realigns); OnChange stays free for other listeners.
    if (FControl)
        FControl->MarginsChanged(this);
    if (FOnChange)
        FOnChange(this);
}

TPersistent* TMargins::GetOwner() const {
    return FControl;
}

// A source of another class goes to the inherited Assign. Going through SetBounds means that
// copying equal margins notifies nobody.
void TMargins::Assign(const TPersistent* Source) {
    if (const auto* Other = dynamic_cast<const TMargins*>(Source)) {
        SetBounds(Other->FLeft, Other->FTop, Other->FRight, Other->FBottom);
        return;
    }
    inherited::Assign(Source);
}

const TClassInfo& TPadding::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TPadding>()
                                     .Property(L"Left", &TPadding::Left, &TPadding::SetLeft)
                                     .Default(0)
                                     .Property(L"Top", &TPadding::Top, &TPadding::SetTop)
                                     .Default(0)
                                     .Property(L"Right", &TPadding::Right, &TPadding::SetRight)
                                     .Default(0)
                                     .Property(L"Bottom", &TPadding::Bottom, &TPadding::SetBottom)
                                     .Default(0));
    return Info;
}

const TClassInfo& TSizeConstraints::StaticClassInfo() {
    // A limit of 0 means no limit, and that is the default for all four.
    static const TClassInfo Info(
        TClassInfoBuilder<TSizeConstraints>()
            .Property(L"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight)
            .Default(0)
            .Property(L"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth)
            .Default(0)
            .Property(L"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight)
            .Default(0)
            .Property(L"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth)
            .Default(0));
    return Info;
}

// Negative input becomes 0, no minimum. The limit set last wins a conflict: with a maximum of 150,
// a minimum of 200 raises the maximum to 200. A maximum of 0 is no limit, so it is left alone.
void TSizeConstraints::SetMinWidth(int Value) {
    Value = std::max(0, Value);
    if (Value == FMinWidth)
        return;
    FMinWidth = Value;
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
        FMaxWidth = FMinWidth;
    Changed();
}

void TSizeConstraints::SetMinHeight(int Value) {
    Value = std::max(0, Value);
    if (Value == FMinHeight)
        return;
    FMinHeight = Value;
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
        FMaxHeight = FMinHeight;
    Changed();
}

// The mirror of SetMinWidth: with a minimum of 150, a maximum of 100 lowers the minimum to 100.
// Setting 0 lifts the limit and keeps the minimum as it is.
void TSizeConstraints::SetMaxWidth(int Value) {
    Value = std::max(0, Value);
    if (Value == FMaxWidth)
        return;
    FMaxWidth = Value;
    if (FMaxWidth > 0 && FMaxWidth < FMinWidth)
        FMinWidth = FMaxWidth;
    Changed();
}

void TSizeConstraints::SetMaxHeight(int Value) {
    Value = std::max(0, Value);
    if (Value == FMaxHeight)
        return;
    FMaxHeight = Value;
    if (FMaxHeight > 0 && FMaxHeight < FMinHeight)
        FMinHeight = FMaxHeight;
    Changed();
}

// Clamps in place. The setters keep a nonzero maximum at or above the minimum, so the two checks
// for one dimension cannot pull against each other.
void TSizeConstraints::Apply(int& Width, int& Height) const {
    if (FMinWidth > 0 && Width < FMinWidth)
        Width = FMinWidth;
    if (FMaxWidth > 0 && Width > FMaxWidth)
        Width = FMaxWidth;
    if (FMinHeight > 0 && Height < FMinHeight)
        Height = FMinHeight;
    if (FMaxHeight > 0 && Height > FMaxHeight)
        Height = FMaxHeight;
}

TPersistent* TSizeConstraints::GetOwner() const {
    return FControl;
}

// Copies the fields directly instead of calling the setters, whose mutual adjustment would act on
// a mix of old and new limits and would notify up to four times. The source's limits already agree
// with each other.
void TSizeConstraints::Assign(const TPersistent* Source) {
    if (const auto* Other = dynamic_cast<const TSizeConstraints*>(Source)) {
        if (Other->FMinWidth == FMinWidth && Other->FMinHeight == FMinHeight && Other->FMaxWidth == FMaxWidth &&
            Other->FMaxHeight == FMaxHeight)
            return;
        FMinWidth = Other->FMinWidth;
        FMinHeight = Other->FMinHeight;
        FMaxWidth = Other->FMaxWidth;
        FMaxHeight = Other->FMaxHeight;
        Changed();
        return;
    }
    inherited::Assign(Source);
}

// The control adjusts its size before OnChange runs, so a listener finds the new limits already
// applied.
void TSizeConstraints::Changed() {
    if (FControl)
        FControl->ConstraintsChanged();
    if (FOnChange)
        FOnChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TControl

const TClassInfo& TControl::StaticClassInfo() {
    using Platform::Graphics::TFont;
    // Anchors cross the property table as a bit mask, hence the two lambdas that convert to and
    // from TAnchors. Position, size, Caption and the sub-objects declare no default here.
    static const TClassInfo Info(
        TClassInfoBuilder<TControl>()
            .Property(L"Left", &TControl::Left, &TControl::SetLeft)
            .Property(L"Top", &TControl::Top, &TControl::SetTop)
            .Property(L"Width", &TControl::Width, &TControl::SetWidth)
            .Property(L"Height", &TControl::Height, &TControl::SetHeight)
            .Property(L"Align", &TControl::Align, &TControl::SetAlign)
            .Default(TAlign::alNone)
            .SetProperty(
                L"Anchors", EnumTypeInfo(TAnchorKind{}), [](TControl& C) { return C.Anchors().Bits(); },
                [](TControl& C, uint32_t Value) { C.SetAnchors(TAnchors::FromBits(Value)); })
            .Default(int64_t(AnchorAlign.Bits()))
            .Property(L"AlignWithMargins", &TControl::AlignWithMargins, &TControl::SetAlignWithMargins)
            .Default(false)
            .Property(L"Margins", &TControl::Margins, &TControl::SetMargins)
            .Property(L"Constraints", &TControl::Constraints, &TControl::SetConstraints)
            .Property(L"AutoSize", &TControl::AutoSize, &TControl::SetAutoSize)
            .Default(false)
            .Property(L"Visible", &TControl::Visible, &TControl::SetVisible)
            .Default(true)
            .Property(L"Enabled", &TControl::Enabled, &TControl::SetEnabled)
            .Default(true)
            .Property(L"Caption", &TControl::Caption, &TControl::SetCaption)
            .Property(L"Hint", &TControl::Hint, &TControl::SetHint)
            .Default(L"")
            .Property(L"ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
            .Default(false)
            .Property(L"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
            .Default(true)
            .Property(L"Cursor", &TControl::Cursor, &TControl::SetCursor)
            .Default(crDefault)
            .Property(L"Color", &TControl::Color, &TControl::SetColor)
            .Default(int64_t(Platform::Graphics::clWindow))
            .Property(L"ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
            .Default(false)
            .Property(
                L"Font", [](TControl& C) { return &C.Font(); }, [](TControl& C, TFont* Value) { C.SetFont(Value); })
            .Property(L"ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
            .Default(true)
            .Property(L"OnClick", &TControl::OnClick, &TControl::SetOnClick)
            .Property(L"OnDblClick", &TControl::OnDblClick, &TControl::SetOnDblClick)
            .Property(L"OnMouseDown", &TControl::OnMouseDown, &TControl::SetOnMouseDown)
            .Property(L"OnMouseUp", &TControl::OnMouseUp, &TControl::SetOnMouseUp)
            .Property(L"OnMouseMove", &TControl::OnMouseMove, &TControl::SetOnMouseMove)
            .Property(L"OnMouseEnter", &TControl::OnMouseEnter, &TControl::SetOnMouseEnter)
            .Property(L"OnMouseLeave", &TControl::OnMouseLeave, &TControl::SetOnMouseLeave)
            .Property(L"OnMouseWheel", &TControl::OnMouseWheel, &TControl::SetOnMouseWheel)
            .Property(L"OnMouseWheelUp", &TControl::OnMouseWheelUp, &TControl::SetOnMouseWheelUp)
            .Property(L"OnMouseWheelDown", &TControl::OnMouseWheelDown, &TControl::SetOnMouseWheelDown)
            .Property(L"OnResize", &TControl::OnResize, &TControl::SetOnResize)
            .Property(L"OnCanResize", &TControl::OnCanResize, &TControl::SetOnCanResize));
    return Info;
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      FMargins(std::make_unique<TMargins>(this)),
      FConstraints(std::make_unique<TSizeConstraints>(this)),
      FFont(std::make_unique<Platform::Graphics::TFont>()) {
    // Hooked up after the font exists, so creating it does not count as a change. From here on a
    // change to the font reaches FontChanged, whoever makes it.
    FFont->SetOnChange([this](TObject*) { FontChanged(); });
}

// The order matters: live guards and the release queue drop the pointer first, then the static
// pointers are cleared, and LeaveParent comes last because the capture code above it still needs
// FParent.
TControl::~TControl() {
    Destroying();
    TAliveGuard::ControlGone(this);
    ForgetRelease(this);
    if (GMouseControl == this)
        GMouseControl = nullptr;
    if (GCaptureControl == this) {
        // A windowed control gave its capture up with its window; a windowless one holds its parent's.
        GCaptureControl = nullptr;
        HWND Window = FParent ? FParent->FHandle : nullptr;
        if (Window && GetCapture() == Window)
            ReleaseCapture();
    }
    LeaveParent();
}

// Undoes SetParent and does nothing without a parent. It is also called from the destructor, so it
// must not rely on the derived part of the object still being there.
void TControl::LeaveParent() {
    TWinControl* OldParent = FParent;
    if (!OldParent)
        return;
    TWinControl* Top = OldParent;
    while (Top->FParent)
        Top = Top->FParent;
    // The top-level container (a form) forgets the control (its active control, ...) while it is still in the tree.
    if (!Top->IsDestroying())
        Top->Perform(CM_CONTROLREMOVING, 0, reinterpret_cast<LPARAM>(this));
    // A parent that is itself being destroyed is neither repainted nor laid out again; both would
    // be work on a tree that is coming down.
    const bool ParentGoing = OldParent->IsDestroying();
    if (!ParentGoing && FVisible)
        InvalidateControl(true);
    // A windowless control holds the mouse through its parent's window: that window lets it go with it.
    if (GCaptureControl == this && !IsWindowed()) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; the handler of
        // that message must not find this control still named as holder.
        GCaptureControl = nullptr;
        if (OldParent->FHandle && GetCapture() == OldParent->FHandle)
            ReleaseCapture();
    }
    auto& Controls = OldParent->FControls;
    Controls.erase(std::remove(Controls.begin(), Controls.end(), this), Controls.end());
    // Entries are compared as TControl addresses rather than by casting this to TWinControl,
    // because during destruction this is no longer a TWinControl. For a windowless control nothing
    // matches and the list stays as it is.
    auto& TabList = OldParent->FTabList;
    TabList.erase(std::remove_if(TabList.begin(), TabList.end(),
                                 [this](const TWinControl* C) { return static_cast<const TControl*>(C) == this; }),
                  TabList.end());
    FParent = nullptr;
    // A context taken through the old parent's window draws there no more.
    FreeControlContexts(this);
    // The siblings can take over the space the aligned control held. By now it is out of the list,
    // so the layout no longer counts it.
    if (!ParentGoing && FAlign != TAlign::alNone)
        OldParent->Realign();
}

// Moves the control to another parent, or detaches it when AParent is null.
void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    // Both checks come before LeaveParent, so a refused move leaves the control where it was. A
    // cycle would make the loops that climb FParent run forever.
    if (AParent) {
        if (static_cast<TControl*>(AParent) == this)
            throw EInvalidOperation(L"A control cannot be its own parent");
        if (IsParentOf(AParent))
            throw EInvalidOperation(L"A control cannot be placed inside one of its own children");
    }
    LeaveParent();
    if (!AParent)
        return;
    // Appending puts the control on top in the z-order, since the end of the list is the front.
    AParent->FControls.push_back(this);
    if (IsWindowed())
        AParent->FTabList.push_back(static_cast<TWinControl*>(this));
    FParent = AParent;
    // A windowless control without a parent measured on a memory context; it draws through the new parent's
    // window from now on.
    if (!IsWindowed())
        FreeControlContexts(this);
    // The inherited values are fetched only after FParent is set, because the message handlers
    // read them from there.
    if (FParentShowHint)
        FShowHint = AParent->FShowHint;
    if (FParentColor)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (FParentFont)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
    // A control made at run time joins a parent at another DPI at the parent's scale; while a stream is read,
    // the whole tree is scaled once it is loaded.
    if (AParent->FCurrentPPI != FCurrentPPI && !IsLoading())
        ScaleForPPI(AParent->FCurrentPPI);
    // Comes after scaling, so the stored distances belong to the final bounds at the new parent's
    // scale.
    UpdateAnchorRules();
    if (FVisible)
        InvalidateControl(true);
    if (FAlign != TAlign::alNone)
        AParent->AlignControl(this);
}

// Turns a requested size into the one to be used. Negative sizes become 0, then auto-size may
// replace the request, then OnCanResize and the constraints have their say. A refusal puts the
// present size back, yet a move requested in the same SetBounds call still takes place.
void TControl::ConstrainNewSize(int& AWidth, int& AHeight) {
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    // While AdjustSize runs, FAutoSizing is set and the size has just been measured, so it is not
    // measured a second time.
    if (FAutoSize && !FAutoSizing) {
        int W = AWidth, H = AHeight;
        if (CanAutoSize(W, H)) {
            AWidth = W;
            AHeight = H;
        }
    }
    if (!CheckNewSize(AWidth, AHeight)) {
        AWidth = FWidth;
        AHeight = FHeight;
    }
}

// The common path for moving and sizing. The comparison uses the filtered size, so a request that
// the constraints undo costs no repaint.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainNewSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    // Invalidates the old rectangle here and the new one after the change; without the first call
    // the control's image would stay behind at its old place.
    if (FVisible)
        InvalidateControl(true);
    // A context taken for drawing outside painting carries the old origin.
    FreeControlContexts(this);
    UpdateBoundsRect(Platform::Graphics::Bounds(ALeft, ATop, AWidth, AHeight));
    if (FVisible)
        InvalidateControl(true);
    // While the parent is laying out its children the distances must stay as they were, because
    // they are what an anchored control is placed by. Any other move sets new ones.
    if (!(FParent && FParent->FControlState.Contains(TControlStateFlag::csAligning)))
        UpdateAnchorRules();
    RequestAlign();
}

// Adds the difference between outer and client size to the request. With a width of 300 and a
// client width of 284, asking for 400 gives 300 - 284 + 400 = 416.
void TControl::SetClientSize(int AWidth, int AHeight) {
    const TRect Client = GetClientRect();
    SetBounds(FLeft, FTop, FWidth - RectWidth(Client) + AWidth, FHeight - RectHeight(Client) + AHeight);
}

// Climbs the parents and sums the offsets. A parent at screen position (100, 50) and a control at
// (10, 20) inside it give (110, 70). Without a parent, the control's own position is taken as the
// origin.
TPoint TControl::ClientOrigin() {
    if (FParent) {
        const TPoint P = FParent->ClientOrigin();
        return TPoint{P.x + FLeft, P.y + FTop};
    }
    return TPoint{FLeft, FTop};
}

TPoint TControl::ClientToScreen(TPoint Point) {
    const TPoint Origin = ClientOrigin();
    return TPoint{Point.x + Origin.x, Point.y + Origin.y};
}

TPoint TControl::ScreenToClient(TPoint Point) {
    const TPoint Origin = ClientOrigin();
    return TPoint{Point.x - Origin.x, Point.y - Origin.y};
}

// Converts by way of screen coordinates, so AParent may be any ancestor, not just the direct
// parent. Null stands for the direct parent; a control that is not an ancestor raises
// EInvalidOperation.
TPoint TControl::ClientToParent(TPoint Point, TWinControl* AParent) {
    if (!AParent)
        AParent = FParent;
    if (!AParent || !AParent->IsParentOf(this))
        throw EInvalidOperation(L"The control is not a child of that parent");
    return AParent->ScreenToClient(ClientToScreen(Point));
}

TPoint TControl::ParentToClient(TPoint Point, TWinControl* AParent) {
    if (!AParent)
        AParent = FParent;
    if (!AParent || !AParent->IsParentOf(this))
        throw EInvalidOperation(L"The control is not a child of that parent");
    return ScreenToClient(AParent->ClientToScreen(Point));
}

// The parent is asked for a layout when alignment is switched off as well, because the space held
// until then becomes free. For alNone and alCustom the present bounds become the base for the
// anchors.
void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value)
        return;
    const TAlign Old = FAlign;
    FAlign = Value;
    if (Value == TAlign::alNone || Value == TAlign::alCustom)
        UpdateAnchorRules();
    if (FParent && (Old != TAlign::alNone || Value != TAlign::alNone))
        FParent->AlignControl(this);
}

// Distances are taken afresh from the present bounds, so changing the anchors does not itself move
// the control.
void TControl::SetAnchors(TAnchors Value) {
    FAnchors = Value;
    UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool Value) {
    if (FAlignWithMargins == Value)
        return;
    FAlignWithMargins = Value;
    if (FParent && FAlign != TAlign::alNone)
        FParent->AlignControl(this);
}

void TControl::SetAutoSize(bool Value) {
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    if (Value)
        AdjustSize();
}

// Fits the control to its content. The flag keeps ConstrainNewSize from measuring again and stops
// a nested call from a resize handler; the scope guard clears it even when something throws.
// During loading it does nothing, and Loaded calls it afterwards.
void TControl::AdjustSize() {
    if (!FAutoSize || FAutoSizing || IsLoading())
        return;
    FAutoSizing = true;
    TScopeExit Done([this] { FAutoSizing = false; });
    int W = FWidth, H = FHeight;
    if (CanAutoSize(W, H))
        SetBounds(FLeft, FTop, W, H);
}

void TControl::SetVisible(bool Value) {
    if (FVisible == Value)
        return;
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    if (FParent && FAlign != TAlign::alNone)
        FParent->AlignControl(this);
}

// Climbs the parents: one hidden ancestor is enough for false, and so is having no parent here.
bool TControl::Showing() const {
    return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Setting the value by hand ends following the parent, even when the value is the same as before.
void TControl::SetShowHint(bool Value) {
    FParentShowHint = false;
    if (FShowHint == Value)
        return;
    FShowHint = Value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

// Turning this on takes over the parent's value at once; turning it off keeps the present one.
void TControl::SetParentShowHint(bool Value) {
    if (FParentShowHint == Value)
        return;
    FParentShowHint = Value;
    if (Value && FParent && FShowHint != FParent->FShowHint) {
        FShowHint = FParent->FShowHint;
        Perform(CM_SHOWHINTCHANGED, 0, 0);
    }
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value)
        return;
    // The shape normally changes with the next mouse move. When the mouse is already over the
    // control, WM_SETCURSOR is sent directly so that the new cursor shows without one.
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
    if (GMouseControl == this)
        if (HWND Window = EffectiveWindow())
            SendMessageW(Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// The menu is not owned. FreeNotification makes the menu report its destruction, and Notification
// then clears the pointers. The cast gives null for a menu that is not a TComponent, and then no
// such report is requested.
void TControl::SetPopupMenu(Menus::TPopupMenuBase* Value) {
    if (FPopupMenu == Value)
        return;
    if (FPopupMenuComponent)
        FPopupMenuComponent->RemoveFreeNotification(this);
    FPopupMenu = Value;
    FPopupMenuComponent = Value ? dynamic_cast<TComponent*>(Value) : nullptr;
    if (FPopupMenuComponent)
        FPopupMenuComponent->FreeNotification(this);
}

// A colour that differs from the present one ends following the parent. CMParentColorChanged
// therefore writes FColor directly instead of calling this.
void TControl::SetColor(TColor Value) {
    if (FColor == Value)
        return;
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value)
        return;
    FParentColor = Value;
    if (Value && FParent)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    if (Value && FParent)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// Reached for each change of the font. A change made while the parent's font is being copied
// leaves ParentFont on; any other is the control's own choice and switches it off.
void TControl::FontChanged() {
    if (!FUpdatingFont)
        FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetText(const std::wstring& Value) {
    if (FText == Value)
        return;
    FText = Value;
    Perform(CM_TEXTCHANGED, 0, 0);
}

// The rectangle is in the parent's client coordinates, because the parent's window is what gets
// repainted. Before that window exists there is nothing to do.
void TControl::InvalidateControl(bool Erase) {
    if (!FParent || !FParent->FHandle)
        return;
    const TRect R = BoundsRect();
    InvalidateRect(FParent->FHandle, &R, Erase ? TRUE : FALSE);
}

// An opaque control covers its whole area, so erasing the background first would only cause
// flicker. At design time a hidden control is repainted too.
void TControl::Invalidate() {
    if (FVisible || IsDesigning())
        InvalidateControl(!FControlStyle.Contains(TControlStyleFlag::csOpaque));
}

// UpdateWindow handles pending painting at once instead of waiting for the message queue. It
// covers what is pending in the whole parent window, not just this control's part.
void TControl::Update() {
    if (FParent && FParent->FHandle)
        UpdateWindow(FParent->FHandle);
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The list order is the z-order: the last entry is on top, the first at the bottom. A control
// already at the requested end is left alone, which saves a repaint.
void TControl::SetZOrder(bool TopMost) {
    if (!FParent)
        return;
    auto& Controls = FParent->FControls;
    const auto It = std::find(Controls.begin(), Controls.end(), this);
    if (It == Controls.end())
        return;
    if ((TopMost && It == Controls.end() - 1) || (!TopMost && It == Controls.begin()))
        return;
    Controls.erase(It);
    if (TopMost)
        Controls.push_back(this);
    else
        Controls.insert(Controls.begin(), this);
    if (FVisible)
        InvalidateControl(true);
}

// Calls WndProc directly, without the message queue, so the result is ready on return. It is 0
// when no handler sets one.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage Message{Msg, WParam, LParam, 0};
    WndProc(Message);
    return Message.Result;
}

// Both real mouse input and the CM_ notices from the setters arrive here. What is not listed goes
// to DefaultHandler.
void TControl::WndProc(TMessage& Message) {
    // A control without double clicks sees the second press of a double click as a plain press.
    if (!FControlStyle.Contains(TControlStyleFlag::csDoubleClicks) &&
        (Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK))
        Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    // One subtraction serves the three buttons, as each double-click code lies 2 above its press
    // code: left 0x203 becomes 0x201, right 0x206 becomes 0x204, middle 0x209 becomes 0x207.
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
            WMLButtonDown(Message);
            return;
        case WM_LBUTTONUP:
            WMLButtonUp(Message);
            return;
        case WM_LBUTTONDBLCLK:
            WMLButtonDblClk(Message);
            return;
        case WM_RBUTTONDOWN:
            WMRButtonDown(Message);
            return;
        case WM_RBUTTONDBLCLK:
            DefaultHandler(Message);
            DoMouseDown(Message, TMouseButton::mbRight, {TShiftStateFlag::ssDouble});
            return;
        case WM_RBUTTONUP:
            WMRButtonUp(Message);
            return;
        case WM_MBUTTONDOWN:
            WMMButtonDown(Message);
            return;
        case WM_MBUTTONDBLCLK:
            DefaultHandler(Message);
            DoMouseDown(Message, TMouseButton::mbMiddle, {TShiftStateFlag::ssDouble});
            return;
        case WM_MBUTTONUP:
            WMMButtonUp(Message);
            return;
        case WM_MOUSEMOVE:
            WMMouseMove(Message);
            return;
        case WM_CONTEXTMENU:
            WMContextMenu(Message);
            return;
        case CM_MOUSEENTER:
            CMMouseEnter(Message);
            return;
        case CM_MOUSELEAVE:
            CMMouseLeave(Message);
            return;
        case CM_MOUSEWHEEL:
            CMMouseWheel(Message);
            return;
        case CM_ENABLEDCHANGED:
            CMEnabledChanged(Message);
            return;
        case CM_VISIBLECHANGED:
            CMVisibleChanged(Message);
            return;
        case CM_COLORCHANGED:
            CMColorChanged(Message);
            return;
        case CM_FONTCHANGED:
            CMFontChanged(Message);
            return;
        case CM_TEXTCHANGED:
            CMTextChanged(Message);
            return;
        case CM_PARENTCOLORCHANGED:
            CMParentColorChanged(Message);
            return;
        case CM_PARENTFONTCHANGED:
            CMParentFontChanged(Message);
            return;
        case CM_HITTEST:
            CMHitTest(Message);
            return;
        default:
            DefaultHandler(Message);
            return;
    }
}

void TControl::DefaultHandler(TMessage&) {}

bool TControl::MouseCapture() const noexcept {
    return GCaptureControl == this;
}

// The system's capture belongs to a window, so GCaptureControl records which control in that
// window is meant. Without a window the request is dropped and MouseCapture stays false.
void TControl::SetMouseCapture(bool Value) {
    if (Value == MouseCapture())
        return;
    if (Value) {
        HWND Window = EffectiveWindow();
        if (!Window)
            return;
        SetCapture(Window);
        // After SetCapture: its WM_CAPTURECHANGED to the previous holder must not clear the new holder.
        GCaptureControl = this;
    } else {
        HWND Window = EffectiveWindow();
        // The pointer is cleared first because ReleaseCapture sends WM_CAPTURECHANGED before it
        // returns. The capture is released only if this window still holds it, so another window's
        // capture is not taken away.
        GCaptureControl = nullptr;
        if (Window && GetCapture() == Window)
            ReleaseCapture();
    }
}

TControl* TControl::MouseControl() noexcept {
    return GMouseControl;
}

TControl* TControl::CaptureControl() noexcept {
    return GCaptureControl;
}

// Ignores a value that is not positive or already in force. Going from 96 to 144 scales by 144/96,
// so a width of 80 becomes 120.
void TControl::ScaleForPPI(int NewPPI) {
    if (NewPPI <= 0 || NewPPI == FCurrentPPI)
        return;
    ChangeScale(NewPPI, FCurrentPPI, true);
}

void TControl::Release() {
    QueueRelease(this);
}

bool TControl::Releasing() const noexcept {
    return ReleaseQueued(this);
}

// Runs an event handler that may destroy the control. The result is false when it did, and the
// caller must then not touch the control's fields.
bool TControl::FireEventCall(void (*Invoke)(void*), void* Call) {
    TDispatchHold Hold;
    TAliveGuard Guard(this);
    Invoke(Call);
    return Guard.Alive();
}

// Makes up for what was held back while loading: anchor distances are taken from the final bounds,
// children are laid out, and AdjustSize, which refuses to work during loading, gets its turn.
void TControl::Loaded() {
    TComponent::Loaded();
    UpdateAnchorRules();
    if (IsWindowed())
        static_cast<TWinControl*>(this)->Realign();
    RequestAlign();
    AdjustSize();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The menu is being destroyed, so both pointers are dropped together; a later right click then
    // finds no menu.
    if (Operation == Platform::Classes::opRemove && AComponent && AComponent == FPopupMenuComponent) {
        FPopupMenu = nullptr;
        FPopupMenuComponent = nullptr;
    }
}

TRect TControl::GetClientRect() {
    return TRect{0, 0, FWidth, FHeight};
}

void TControl::RequestAlign() {
    if (FParent && FAlign != TAlign::alNone)
        FParent->AlignControl(this);
}

// Stores the bounds without any checks or repainting, which are SetBounds' part. Children are laid
// out before Resize, so an OnResize handler sees them in place. A mere move triggers neither.
void TControl::UpdateBoundsRect(const TRect& R) {
    const int W = RectWidth(R), H = RectHeight(R);
    const bool Sized = W != FWidth || H != FHeight;
    if (!Sized && R.left == FLeft && R.top == FTop)
        return;
    FLeft = R.left;
    FTop = R.top;
    FWidth = W;
    FHeight = H;
    if (Sized) {
        if (IsWindowed())
            static_cast<TWinControl*>(this)->Realign();
        if (!IsLoading())
            Resize();
    }
}

// Records the gaps to the parent's right and bottom edges. In a client area 300 wide, a control at
// 200 with a width of 80 has a right gap of 20. Without a parent there is nothing to measure, and
// the rules are marked invalid.
void TControl::UpdateAnchorRules() {
    if (!FParent) {
        FAnchorRulesValid = false;
        return;
    }
    const TRect Client = FParent->GetClientRect();
    FAnchorRight = Client.right - (FLeft + FWidth);
    FAnchorBottom = Client.bottom - (FTop + FHeight);
    FAnchorRulesValid = true;
}

bool TControl::CanAutoSize(int&, int&) {
    return true;
}

// The handler receives the sizes by reference, so it can change them as well as refuse them.
// Without a handler the answer is yes.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    bool Resize = true;
    if (FOnCanResize)
        FireEvent([&] { FOnCanResize(this, NewWidth, NewHeight, Resize); });
    return Resize;
}

// Works on copies, so a refusal leaves the caller's values untouched. Constraints come after the
// handler and so have the last word: with a maximum width of 200, a handler that asks for 500 gets
// 200.
bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
    int W = NewWidth, H = NewHeight;
    if (!CanResize(W, H))
        return false;
    FConstraints->Apply(W, H);
    NewWidth = std::max(0, W);
    NewHeight = std::max(0, H);
    return true;
}

void TControl::Resize() {
    if (FOnResize)
        FireEvent([&] { FOnResize(this); });
}

// Scales by M/D with MulDiv, which rounds to the nearest whole number. The target bounds are
// computed before anything is changed, because new margins or constraints can already move or
// resize the control, and scaling that result would scale twice.
void TControl::ChangeScale(int M, int D, bool IsDpiChange) {
    if (M == D || D == 0)
        return;
    // A top-level window keeps its place on the screen; children scale their place in the parent too.
    const int L = FParent ? MulDiv(FLeft, M, D) : FLeft;
    const int T = FParent ? MulDiv(FTop, M, D) : FTop;
    const int W = MulDiv(FWidth, M, D);
    const int H = MulDiv(FHeight, M, D);
    FMargins->SetBounds(MulDiv(FMargins->Left(), M, D), MulDiv(FMargins->Top(), M, D), MulDiv(FMargins->Right(), M, D),
                        MulDiv(FMargins->Bottom(), M, D));
    {
        // The limits are scaled in a detached object, which has no control to notify, and then
        // copied over in one go. Setting them one by one on the real object would resize the
        // control against half-scaled limits.
        TSizeConstraints& C = *FConstraints;
        TSizeConstraints Scaled(nullptr);
        Scaled.SetMaxWidth(MulDiv(C.MaxWidth(), M, D));
        Scaled.SetMaxHeight(MulDiv(C.MaxHeight(), M, D));
        Scaled.SetMinWidth(MulDiv(C.MinWidth(), M, D));
        Scaled.SetMinHeight(MulDiv(C.MinHeight(), M, D));
        C.Assign(&Scaled);
    }
    // Must come before ChangeFontScale, which hands the new value to the font.
    FCurrentPPI = MulDiv(FCurrentPPI, M, D);
    ChangeFontScale(M, D, IsDpiChange);
    SetBounds(L, T, W, H);
}

void TControl::ChangeFontScale(int M, int D, bool IsDpiChange) {
    // A font that follows the parent's arrives scaled with it.
    if (!FParentFont || !FParent)
        FFont->SetHeight(MulDiv(FFont->Height(), M, D));
    if (IsDpiChange)
        FFont->SetPixelsPerInch(FCurrentPPI);
}

void TControl::Click() {
    if (FOnClick)
        FireEvent([&] { FOnClick(this); });
}

void TControl::DblClick() {
    if (FOnDblClick)
        FireEvent([&] { FOnDblClick(this); });
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseDown)
        FireEvent([&] { FOnMouseDown(this, Button, Shift, X, Y); });
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseUp)
        FireEvent([&] { FOnMouseUp(this, Button, Shift, X, Y); });
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FOnMouseMove)
        FireEvent([&] { FOnMouseMove(this, Shift, X, Y); });
}

// Offers the raw movement to OnMouseWheel first and splits it into steps only when that leaves it
// unhandled. If the handler destroyed the control, the method returns before touching a field.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool Handled = false;
    if (FOnMouseWheel && !FireEvent([&] { FOnMouseWheel(this, Shift, WheelDelta, MousePos, Handled); }))
        return Handled;
    if (Handled)
        return true;
    // Whole notches become up and down steps; a high-resolution wheel's parts add up to notches first.
    FWheelAccumulator += WheelDelta;
    // Three movements of 40 add up to one step up. A movement of -300 gives two steps down and
    // leaves -60 for the next time. The loop ends early once a step is handled, and what remains
    // stays in the accumulator.
    while (!Handled && std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        const bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (FOnMouseWheelDown)
        FireEvent([&] { FOnMouseWheelDown(this, Shift, MousePos, Handled); });
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (FOnMouseWheelUp)
        FireEvent([&] { FOnMouseWheelUp(this, Shift, MousePos, Handled); });
    return Handled;
}

// Extra carries ssDouble for a double click, which the key state in WParam does not tell.
void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra) {
    const TPoint P = PointFromLParam(Message.LParam);
    MouseDown(Button, MouseShiftState(Message.WParam) | Extra, P.x, P.y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    const TPoint P = PointFromLParam(Message.LParam);
    MouseUp(Button, MouseShiftState(Message.WParam), P.x, P.y);
}

// Capturing the mouse brings the release to this control even when it happens outside. csClicked
// remembers that the press began here; without it a release does not count as a click.
void TControl::WMLButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
        FControlState.Include(TControlStateFlag::csClicked);
    DoMouseDown(Message, TMouseButton::mbLeft, {});
}

// A click needs both the press and the release inside the control, so dragging out before letting
// go cancels it. The flag is cleared before Click runs, so one press gives at most one click.
// OnClick comes before OnMouseUp.
void TControl::WMLButtonUp(TMessage& Message) {
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(false);
    if (FControlState.Contains(TControlStateFlag::csClicked)) {
        FControlState.Exclude(TControlStateFlag::csClicked);
        const TRect Client = GetClientRect();
        if (RectContains(Client, PointFromLParam(Message.LParam)))
            Click();
    }
    DoMouseUp(Message, TMouseButton::mbLeft);
    DefaultHandler(Message);
}

// Does not set csClicked, so the second release brings no further OnClick. A double click thus
// gives down, click, up, double click, down with ssDouble, up.
void TControl::WMLButtonDblClk(TMessage& Message) {
    DefaultHandler(Message);
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
        DblClick();
    DoMouseDown(Message, TMouseButton::mbLeft, {TShiftStateFlag::ssDouble});
}

void TControl::WMRButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, TMouseButton::mbRight, {});
}

void TControl::WMRButtonUp(TMessage& Message) {
    DoMouseUp(Message, TMouseButton::mbRight);
    // The window's default handling turns the release into WM_CONTEXTMENU.
    DefaultHandler(Message);
}

void TControl::WMMButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, TMouseButton::mbMiddle, {});
}

// As with the other buttons, default handling follows the event on a release, while on a press it
// comes first.
void TControl::WMMButtonUp(TMessage& Message) {
    DoMouseUp(Message, TMouseButton::mbMiddle);
    DefaultHandler(Message);
}

void TControl::WMMouseMove(TMessage& Message) {
    DefaultHandler(Message);
    const TPoint P = PointFromLParam(Message.LParam);
    MouseMove(MouseShiftState(Message.WParam), P.x, P.y);
}

// Without a menu of its own the control passes the message on. With one, a control of 100 by 40
// whose origin is at (500, 300) opens it from the keyboard at (550, 320).
void TControl::WMContextMenu(TMessage& Message) {
    if (FPopupMenu) {
        TPoint P = PointFromLParam(Message.LParam);
        // From the keyboard (menu key, Shift+F10) the position is (-1, -1): open at the control's centre.
        if (P.x == -1 && P.y == -1)
            P = ClientToScreen(TPoint{FWidth / 2, FHeight / 2});
        Message.Result = 1;
        FPopupMenu->Popup(P.x, P.y);
        return;
    }
    DefaultHandler(Message);
}

void TControl::CMMouseEnter(TMessage&) {
    if (FOnMouseEnter)
        FireEvent([&] { FOnMouseEnter(this); });
}

void TControl::CMMouseLeave(TMessage&) {
    if (FOnMouseLeave)
        FireEvent([&] { FOnMouseLeave(this); });
}

// WParam holds the key state in its low half and the signed movement in its high half.
void TControl::CMMouseWheel(TMessage& Message) {
    const TShiftState Shift = MouseShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
    const int Delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
    if (DoMouseWheel(Shift, Delta, PointFromLParam(Message.LParam))) {
        Message.Result = 1;
        return;
    }
    // Not handled here: the parents have their turn.
    if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

// Calls InvalidateControl rather than Invalidate: when the control has just been hidden, FVisible
// is already false and Invalidate would skip the repaint that removes its image.
void TControl::CMVisibleChanged(TMessage&) {
    InvalidateControl(true);
}

void TControl::CMColorChanged(TMessage&) {
    Invalidate();
}

void TControl::CMFontChanged(TMessage&) {
    Invalidate();
}

void TControl::CMTextChanged(TMessage&) {
    Invalidate();
}

// Writes the field directly because SetColor would switch ParentColor off. The message that
// follows lets the control react as to any other colour change.
void TControl::CMParentColorChanged(TMessage&) {
    if (!FParentColor || !FParent || FColor == FParent->FColor)
        return;
    FColor = FParent->FColor;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::CMParentFontChanged(TMessage&) {
    if (!FParentFont || !FParent)
        return;
    // Tells FontChanged that this change comes from the parent, so ParentFont stays on. The scope
    // guard resets the flag even if Assign throws.
    FUpdatingFont = true;
    TScopeExit Done([this] { FUpdatingFont = false; });
    FFont->Assign(&FParent->Font());  // fires CM_FONTCHANGED through the font's change event when it changed
}

// The whole rectangle counts as part of the control; a class with holes or another shape can
// answer differently by handling this message itself.
void TControl::CMHitTest(TMessage& Message) {
    Message.Result = HTCLIENT;
}

HWND TControl::EffectiveWindow() {
    return FParent ? FParent->FHandle : nullptr;
}

// Climbs to the root of the tree, which is the control itself when it has no parent. The result is
// null when that root has no window of its own.
TWinControl* TControl::TopLevelParent() {
    TControl* C = this;
    while (C->FParent)
        C = C->FParent;
    return C->IsWindowed() ? static_cast<TWinControl*>(C) : nullptr;
}

// True for an ancestor at any depth. A control is not its own parent, and null gives false.
bool TControl::IsParentOf(const TControl* AControl) const {
    for (const TControl* P = AControl ? AControl->FParent : nullptr; P; P = P->FParent)
        if (P == this)
            return true;
    return false;
}

// Padding lies inside the control and moves its children, so it realigns itself. Margins lie
// outside and concern the parent's layout, and then only if the control is aligned and uses them.
void TControl::MarginsChanged(TMargins* Sender) {
    if (IsWindowed() && Sender == static_cast<TWinControl*>(this)->FPadding.get()) {
        static_cast<TWinControl*>(this)->Realign();
        return;
    }
    if (FAlignWithMargins && FAlign != TAlign::alNone && FParent)
        FParent->AlignControl(this);
}

// Requests the present bounds again so that ConstrainNewSize applies the new limits: a width of 50
// becomes 80 once the minimum is 80. If the size already fits, SetBounds returns without effect.
void TControl::ConstraintsChanged() {
    SetBounds(FLeft, FTop, FWidth, FHeight);
}

}  // namespace Platform::Controls
