#pragma once
// The base of the framework's windowed controls: a buffered picture painted only when something changed,
// transparency built from the parent's picture and the controls below, opacity, interaction states, focus line,
// key capture, margin and padding sets that take part in alignment, DPI scaling and the theme walk.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvex.ComponentClasses.h"
#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.CustomControl.h"
#include "Platform.Graphics.h"
#include "Platform.Menus.h"

namespace Orvex::Controls {

using Orvex::ComponentClasses::FXPointGeneric;
using Orvex::ComponentClasses::FXSideValues;
using Orvex::Linker::IFXComponent;
using Orvex::Linker::IFXControl;
using Orvex::Types::FXControlOnPaint;
using Orvex::Types::FXControlState;
using Orvex::Types::FXFocusFlag;
using Orvex::Types::FXFocusFlags;
using Orvex::Types::FXPercent;
using Orvex::Types::FXRedrawFlag;
using Orvex::Types::FXRedrawFlags;
using Platform::Classes::TComponent;
using Platform::Classes::TOperation;
using Platform::Controls::TControl;
using Platform::Controls::TCustomControl;
using Platform::Controls::TMessage;
using Platform::Controls::TMouseButton;
using Platform::Controls::TShiftState;
using Platform::Controls::TWinControl;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TFont;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::Menus::TPopupMenuBase;

// The framework's own window messages: forms and containers relay every message in this range to all their child
// controls (a form sends 1537 after it moved and 1538 after it was resized; LParam is the form).
inline constexpr UINT FXMessageFirst = 1536;
inline constexpr UINT FXMessageLast = 2036;
inline constexpr UINT FXMessageFormMoved = 1537;
inline constexpr UINT FXMessageFormResized = 1538;

// The common ancestor of the framework's windowed controls.
class FXCustomControl : public TCustomControl {
    PLATFORM_CLASS_NO_PROPERTIES(FXCustomControl, TCustomControl)
public:
    explicit FXCustomControl(TComponent* AOwner) : TCustomControl(AOwner) {}
};

// A control's size as a point, so that form files carry Size.X and Size.Y (X: Width, Y: Height).
class FXControlSize : public FXPointGeneric {
    PLATFORM_CLASS_NO_PROPERTIES(FXControlSize, FXPointGeneric)
public:
    explicit FXControlSize(TControl* Control);
    int GetX() const override;
    int GetY() const override;
    void SetX(int Value) override;
    void SetY(int Value) override;

private:
    TControl* FParent;  // not owned
};

// A control's position as a point: Position.X is Left, Position.Y is Top.
class FXControlPosition : public FXPointGeneric {
    PLATFORM_CLASS_NO_PROPERTIES(FXControlPosition, FXPointGeneric)
public:
    explicit FXControlPosition(TControl* Control);
    int GetX() const override;
    int GetY() const override;
    void SetX(int Value) override;
    void SetY(int Value) override;

private:
    TControl* FParent;  // not owned
};

// Every visual control of the framework derives from this class and draws only into its buffer.
//
// Painting happens on change, never per window repaint: property setters call RedrawIfReady,
// UpdateRectsAndRedraw or UpdateAllAndRedraw, which do nothing while the control is being read from a stream or
// has no parent or no window. A redraw fills the buffer with Color, calls PaintBuffer and puts the picture on the
// window; a window repaint only copies the picture.
//
// Each control keeps one picture and repaints it in place: painting and presenting both run on the main thread
// only (animation threads hand their steps to it), so nobody can see a picture while it is being painted, and a
// second bitmap per control would only double the memory. A control whose whole picture is one colour (an opaque
// layout) keeps no bitmap at all but that colour (SolidColor).
//
// Transparency: PaintBackground puts behind the control what its parent's picture shows there (or, under a
// form, the form's Background colour) and, on top, the framework controls of the same parent that come earlier in
// the component order. The component index, not the window order, is the stacking order; a redraw therefore
// repaints the transparent children and the transparent controls above in that order.
//
// A concrete control overrides UpdateColors, UpdateRects, PaintBuffer (Color := its background colour,
// PaintBackground(false), draw into Buffer(), then the inherited PaintBuffer) and, when it animates,
// InteractionStateChanged. Every Redraw overload ends in DoRedraw, the one redraw operation to override.
//
// Each property has one state, which the platform's code and the framework's read alike: the font (Font(),
// published as Font, scaled on DPI changes by ScaleChanged alone) and the popup menu (PopupMenu(), opened on the
// right-button release) are the platform control's own.
class FXWindowsControl : public FXCustomControl, public IFXControl, public IFXComponent {
    PLATFORM_CLASS(FXWindowsControl, FXCustomControl)
public:
    explicit FXWindowsControl(TComponent* AOwner);
    ~FXWindowsControl() override;

    // --- Accessibility ----------------------------------------------------------------------------------
    // What screen readers are told about the control: its accessible object (the answer to WM_GETOBJECT for
    // OBJID_CLIENT) reports these. Concrete controls override what differs from the defaults. Roles and
    // states are the system's ROLE_SYSTEM_* and STATE_SYSTEM_* values.
    virtual std::wstring AccessibleName() { return Text(); }
    virtual LONG AccessibleRole() { return 0x0A; }  // ROLE_SYSTEM_CLIENT
    // Default: focusable and focused as the window is, unavailable when disabled, invisible when hidden.
    virtual LONG AccessibleState();
    virtual std::wstring AccessibleDefaultAction() { return {}; }
    // The control's value as a screen reader reads it (a progress bar's "60%"); empty when it has none.
    virtual std::wstring AccessibleValue() { return {}; }
    // Performs the default action (a button's press); false when there is none.
    virtual bool AccessibleDoDefaultAction() { return false; }
    // Items inside the control that have no window of their own (menu items, list items): their number,
    // and each one's name, role and state by 1-based id.
    virtual int AccessibleChildCount() { return 0; }
    virtual std::wstring AccessibleChildName(int Id) { return {}; }
    virtual LONG AccessibleChildRole(int Id) { return 0; }
    virtual LONG AccessibleChildState(int Id) { return 0; }
    // An item's rectangle in the control's client coordinates (where it is drawn, scrolled as shown, possibly
    // outside the client area); false when the item has no place to report (hidden, not laid out).
    virtual bool AccessibleChildBounds(int /*Id*/, TRect& /*Bounds*/) { return false; }
    // Selects or focuses an item as a client asks (SELFLAG_TAKEFOCUS, TAKESELECTION, ADDSELECTION,
    // REMOVESELECTION, already checked for contradictions): S_OK when done, S_FALSE when the item cannot take it
    // now (hidden, disabled), E_INVALIDARG for a flag the control does not support, DISP_E_MEMBERNOTFOUND (the
    // default) when its items are not selectable at all. The selection a client reads back is every item whose
    // AccessibleChildState holds STATE_SYSTEM_SELECTED.
    virtual HRESULT AccessibleSelectChild(int /*Id*/, LONG /*Flags*/) { return DISP_E_MEMBERNOTFOUND; }
    // Raises a WinEvent (EVENT_OBJECT_FOCUS, NAMECHANGE, STATECHANGE, ...) for the control or one of its
    // items, when the control has a window.
    void NotifyAccessibleEvent(DWORD Event, LONG ChildId = 0);

    // --- Properties -----------------------------------------------------------------------------------
    bool Transparent() const noexcept { return FTransparent; }
    void SetTransparent(bool Value);
    // Opacity 0.
    bool Invisible() const noexcept { return FOpacity == 0; }
    // True: Opacity 0; False: Opacity 100.
    void SetInvisible(bool Value);
    FXPercent Opacity() const noexcept { return FOpacity; }
    // Values outside 0..100 are refused.
    void SetOpacity(FXPercent Value);
    // False lets the mouse through to whatever lies below (outside design mode).
    bool HitTest() const noexcept { return FHitTest; }
    void SetHitTest(bool Value) { FHitTest = Value; }
    // Navigation keys the control keeps for itself instead of moving the focus.
    FXFocusFlags FocusFlags() const noexcept { return FFocusFlags; }
    void SetFocusFlags(FXFocusFlags Value) { FFocusFlags = Value; }
    // Draw a focus line when the focus arrived and no mouse press happened since.
    bool AutoFocusLine() const noexcept { return FAutoFocusLine; }
    void SetAutoFocusLine(bool Value) { FAutoFocusLine = Value; }

    // (0, 0, Width, Height).
    TRect AbsoluteRect() const noexcept { return TRect{0, 0, Width(), Height()}; }
    // The client rectangle shrunk by PaddingFill.
    TRect ContentRect() { return GetContentRect(); }

    FXSideValues* InnerMarginsFill() const noexcept { return FInnerMargins.get(); }
    void SetInnerMarginsFill(const FXSideValues* Value);
    FXSideValues* MarginsFill() const noexcept { return FMargins.get(); }
    void SetMarginsFill(const FXSideValues* Value);
    FXSideValues* PaddingFill() const noexcept { return FPadding.get(); }
    void SetPaddingFill(const FXSideValues* Value);
    FXControlSize* Size() const noexcept { return FSize.get(); }
    // Copies the other object's point.
    void SetSize(const FXControlSize* Value);
    FXControlPosition* Position() const noexcept { return FPosition.get(); }
    void SetPosition(const FXControlPosition* Value);

    FXControlState InteractionState() const noexcept { return FInteraction; }
    // A new state is remembered with the old one in FPreviousInteraction, then InteractionStateChanged runs.
    void SetInteractionState(FXControlState AState);

    // The buffer's canvas: the only canvas a control draws on while painting.
    TCanvas& Buffer();

    const FXControlOnPaint& OnPaint() const noexcept { return FOnPaint; }
    void SetOnPaint(FXControlOnPaint Value) { FOnPaint = std::move(Value); }
    const FXControlOnPaint& OnPaintBuffer() const noexcept { return FOnPaintBuffer; }
    void SetOnPaintBuffer(FXControlOnPaint Value) { FOnPaintBuffer = std::move(Value); }

    // Time of the last redraw (GetTickCount64, milliseconds).
    uint64_t LastDraw = 0;

    // --- Operations -----------------------------------------------------------------------------------
    // Before a move or resize, the transparent controls above the old place are collected; they are redrawn
    // after it, then BoundsChanged.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // SetBounds(Left - ALeft, Top - ATop, Width + AWidth, Height + AHeight).
    void Inflate(int ALeft, int ATop, int AWidth, int AHeight);
    // The presented picture (at the effective opacity) with the children, onto ACanvas.
    void DrawTo(TCanvas& ACanvas, const TRect& Destination);
    void DrawTo(const TRect& Client, TCanvas& ACanvas, const TRect& Destination);
    void CenterInParent();
    // The parent's Background when the parent offers IFXControl, else Default.
    TColor GetParentBackgroundColor(TColor Default) const;
    // Unless being read and when visible: the picture onto the window, then the platform's invalidate.
    void Invalidate() override;

    // The framework controls of the same parent that come later in the owner's component order and overlap.
    std::vector<TControl*> GetControlsAbove() const;
    std::vector<TControl*> GetChildControls() const;
    // The direct children in order, then the recursive list of each framework child in turn.
    std::vector<TControl*> GetChildControlsRecursively() const;
    std::vector<TComponent*> GetChildComponents() const;
    // The window, then the windows of every framework child, recursively.
    void AllocateHandles();

    // Redraw(true).
    void Redraw() final { Redraw(true); }
    // Repaint the buffer, present it, redraw the transparent children and (with RedrawAbove) the transparent
    // controls above.
    void Redraw(bool RedrawAbove);
    // The steps named by Flags (DoRedraw).
    void Redraw(FXRedrawFlags Flags) { DoRedraw(Flags); }
    // Redraw(false) on every transparent, visible, non-empty framework child, in component order.
    virtual void RedrawChildren();
    // The same for GetControlsAbove.
    virtual void RedrawControlsAbove();
    bool IsContainer() const override { return false; }
    // The colour the control fills its background with (its Color here).
    TColor Background() const override { return Color(); }
    // UpdateColors, UpdateRects, Redraw(false); with UpdateChildren the same walk on every child control, then
    // every owned component, that offers IFXComponent.
    void UpdateTheme(bool UpdateChildren) override;
    virtual void DisableAllAnimations() {}

    void Loaded() override;

protected:
    // --- What concrete controls override --------------------------------------------------------------
    // Where every redraw ends: the steps named by Flags; without Force nothing happens unless the control is
    // buffered, has a parent and a window and is not being read.
    virtual void DoRedraw(FXRedrawFlags Flags);
    // The picture onto the window at the effective opacity, the focus line when due, then OnPaint.
    virtual void PresentBuffer();
    // A control whose picture is one colour alone, whatever its size, gives that colour here and true: then it
    // keeps no bitmap, PaintBuffer is not called, and everything that shows the picture (its window, DrawTo, the
    // background of its transparent children) fills with the colour. The default says no. A subclass that paints
    // anything of its own answers false.
    virtual bool SolidColor(TColor& Fill) { return false; }
    // Fires OnPaintBuffer; a control draws into Buffer() first and calls this last.
    virtual void PaintBuffer();
    virtual void UpdateRects() {}
    virtual void UpdateColors() {}
    // After a size message: UpdateRects unless being read.
    virtual void Sized();
    virtual void Moved() {}
    // The platform's resize event, UpdateRects, RedrawIfReady.
    virtual void InnerMarginsChanged();
    virtual void PaddingChanged();
    virtual void BoundsChanged();
    // Builds in Background the picture of what lies behind the control (Color only when KeepSolid or not
    // transparent).
    virtual void DrawBackground(TBitmap& Background, bool KeepSolid);
    // UpdateColors, UpdateRects, Redraw.
    virtual void HandleCreated();
    // The client rectangle with Right and Bottom reduced by 2.
    virtual void UpdateFocusRect();
    virtual void FontChanged();
    // X, Y in client coordinates.
    virtual void OpenPopupMenu(int X, int Y);
    virtual void ScaleChanged(float Scaling);
    // Clears CanHandle for Tab or an arrow whose flag is in FocusFlags, so that the key reaches the control as
    // an ordinary key instead of moving the focus.
    virtual void HandleKeyDown(bool& CanHandle, WORD Key, TShiftState Shift);
    virtual void HandleKeyUp(bool& CanHandle, WORD Key, TShiftState Shift) {}
    virtual void FocusChanged(bool Entered);
    virtual TRect GetContentRect();
    // Redraw.
    virtual void InteractionStateChanged(FXControlState AState);

    // --- Helpers for subclasses -----------------------------------------------------------------------
    // Draws the picture of what lies behind the control into the buffer at (0, 0).
    void PaintBackground(bool KeepSolid);
    void RedrawIfReady();
    void UpdateRectsAndRedraw();
    void UpdateAllAndRedraw();
    // Not being read, a parent and a window.
    bool CanUpdate() const noexcept;
    FXPercent EffectiveOpacity() const;
    static void SortControlsByIndex(std::vector<TControl*>& Controls);
    bool IsDestroyingOrNoParent() const noexcept { return IsDestroying() || Parent() == nullptr; }

    // --- Platform overrides ---------------------------------------------------------------------------
    TRect GetClientRect() override;
    void WndProc(TMessage& Message) override;
    void CreateWnd() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    TRect GetControlExtents() override;
    void Paint() override;
    void ChangeScale(int M, int D, bool IsDpiChange) override;
    // Nothing: ScaleChanged scales the font.
    void ChangeFontScale(int M, int D, bool IsDpiChange) override {}
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    // The context menu goes on to the parent: the framework opens its menu on the right-button release.
    void WMContextMenu(TMessage& Message) override;
    void CNKeyDown(TMessage& Message) override;
    void CNKeyUp(TMessage& Message) override;
    void WMNCHitTest(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMMove(TMessage& Message) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;

    bool FBufferedComponent = true;
    TRect FFocusRect{};
    bool FAutoFocusLine = false;
    bool FHasEnteredTab = false;
    FXControlState FInteraction = FXControlState::None;
    FXControlState FPreviousInteraction = FXControlState::None;
    bool FCreated = false;
    FXPercent FOpacity = 100;
    FXControlOnPaint FOnPaint;
    FXControlOnPaint FOnPaintBuffer;
    FXFocusFlags FFocusFlags;
    bool FHitTest = true;
    bool FTransparent = true;
    bool FDoubleClickInProgress = false;
    std::unique_ptr<FXSideValues> FInnerMargins;
    std::unique_ptr<FXSideValues> FMargins;
    std::unique_ptr<FXSideValues> FPadding;
    std::unique_ptr<FXControlSize> FSize;
    std::unique_ptr<FXControlPosition> FPosition;

private:
    void ResizeBuffers();
    void RedrawBuffer();
    // The part of the picture that exists: the control's rectangle for a solid colour, else the bitmap's (which
    // may lag behind the control's size until the next paint).
    TRect PictureRect() const noexcept;
    // Source (in the picture's coordinates) onto Target at Destination with Alpha (the opacity copy); a solid
    // picture fills Destination with its colour.
    void CopyPicture(TCanvas& Target, const TRect& Destination, const TRect& Source, uint8_t Alpha);
    // A control that is not showing (a hidden page, a form not shown yet) only notes that its picture is out of
    // date; the picture is painted when something needs it: its window, a child's background, a parent's copy.
    void EnsureBuffer();
    // A hidden control gives its picture back (and those of its framework children): it is painted again when it
    // shows.
    void ReleaseBuffers();
    // Redraw(false) on the entries that are transparent framework controls, visible (or designing) and not
    // empty, in component order.
    static void RedrawTransparent(std::vector<TControl*> Controls);

    // The picture; empty while the control is hidden, has not painted yet or is solid.
    TBitmap FBuffer;
    bool FBufferStale = false;
    // The last paint found the picture to be one colour (SolidColor): FSolidColor stands for the bitmap.
    bool FSolid = false;
    TColor FSolidColor = 0;
    // PaintBackground's choice, for a picture blended below full opacity on what lies behind it.
    bool FBackgroundSolid = false;
};

// A framework control that holds child controls: PaddingFill published, no tab stop, not transparent.
class FXContainerWindowsControl : public FXWindowsControl {
    PLATFORM_CLASS(FXContainerWindowsControl, FXWindowsControl)
public:
    explicit FXContainerWindowsControl(TComponent* AOwner);
};

}  // namespace Orvex::Controls
