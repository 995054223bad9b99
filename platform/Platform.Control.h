#pragma once
// Controls: components with bounds in a parent, alignment with margins and size constraints, visibility, mouse
// input, scaling and the message chain (TControl), and the margin, padding and constraint objects they carry.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "Platform.Classes.h"
#include "Platform.ControlTypes.h"
#include "Platform.Graphics.h"
#include "Platform.Menus.h"
#include "Platform.TypInfo.h"

namespace Platform::Controls {

class TControl;
class TWinControl;

// ---------------------------------------------------------------------------------------------------------------
// The space kept around an aligned control (with AlignWithMargins). OnChange fires once per change.
class TMargins : public TPersistent {
    PLATFORM_CLASS(TMargins, TPersistent)
public:
    // Control: the control these margins belong to (may be null).
    explicit TMargins(TControl* Control, int Initial = 3);

    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Right() const noexcept { return FRight; }
    int Bottom() const noexcept { return FBottom; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FRight, FBottom); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FRight, FBottom); }
    void SetRight(int Value) { SetBounds(FLeft, FTop, Value, FBottom); }
    void SetBottom(int Value) { SetBounds(FLeft, FTop, FRight, Value); }
    void SetBounds(int ALeft, int ATop, int ARight, int ABottom);

    TControl* Control() const noexcept { return FControl; }
    TPersistent* GetOwner() const override;
    // From another TMargins (or TPadding).
    void Assign(const TPersistent* Source) override;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    TControl* FControl;  // not owned
    int FLeft, FTop, FRight, FBottom;
    TNotifyEvent FOnChange;
};

// The space a container keeps free inside its client area for aligned children; 0 on every side at first.
class TPadding : public TMargins {
    PLATFORM_CLASS(TPadding, TMargins)
public:
    explicit TPadding(TControl* Control) : TMargins(Control, 0) {}
};

// Lower and upper bounds of a control's size; 0 means no bound.
class TSizeConstraints : public TPersistent {
    PLATFORM_CLASS(TSizeConstraints, TPersistent)
public:
    explicit TSizeConstraints(TControl* Control) : FControl(Control) {}

    int MinWidth() const noexcept { return FMinWidth; }
    int MinHeight() const noexcept { return FMinHeight; }
    int MaxWidth() const noexcept { return FMaxWidth; }
    int MaxHeight() const noexcept { return FMaxHeight; }
    void SetMinWidth(int Value);
    void SetMinHeight(int Value);
    void SetMaxWidth(int Value);
    void SetMaxHeight(int Value);
    // Width and Height brought within the bounds.
    void Apply(int& Width, int& Height) const;
    bool Empty() const noexcept { return !FMinWidth && !FMinHeight && !FMaxWidth && !FMaxHeight; }

    TPersistent* GetOwner() const override;
    void Assign(const TPersistent* Source) override;
    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

private:
    void Changed();
    TControl* FControl;  // not owned
    int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
    TNotifyEvent FOnChange;
};

// A control: a component with bounds in its parent, alignment, visibility, mouse input and the message chain.
//
// Messages: Perform(Msg, W, L) passes a TMessage to the virtual WndProc, which dispatches the messages this layer
// knows to the virtual handlers below and everything else to DefaultHandler (a windowed control's window
// procedure). An override of WndProc handles what it wants and calls the inherited WndProc for the rest.
//
// Lifetime: a control belongs to its owner like any component, and to its parent as a child: destroying a
// windowed control destroys its child controls first (they leave their owners' lists as they go). A control
// removes itself from its parent when it is destroyed. Mouse and focus bookkeeping never keeps a destroyed
// control. A handler that frees controls (its own, its parent, a sibling) does so with Release, never delete: the
// code that called the handler goes on with the controls as they were.
class TControl : public TComponent {
    PLATFORM_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // --- Parent and bounds --------------------------------------------------------------------------
    TWinControl* Parent() const noexcept { return FParent; }
    // Moves the control to another parent (null: none). EInvalidOperation when AParent is the control itself or
    // one of its children. (csAcceptsControls is a designer's hint; at run time any windowed control may hold
    // children.) A windowed control gets its window at once when the new parent has one. A control whose
    // CurrentPPI differs from the new parent's is scaled to it (not while it is being loaded).
    virtual void SetParent(TWinControl* AParent);
    // Whether this control has its own window.
    virtual bool IsWindowed() const noexcept { return false; }

    // Position in the parent's client area (a top-level window: on the screen) and size of the whole control
    // (for a form, its window with the frame).
    int Left() const noexcept { return FLeft; }
    int Top() const noexcept { return FTop; }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    TRect BoundsRect() const noexcept { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const TRect& Rect) {
        SetBounds(Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
    }
    // Sizes pass the constraints and CanResize first; a change moves the window, realigns the children when the
    // size changed, asks the parent to realign when the control is aligned, and fires OnResize.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // The area children are aligned in and drawn into, in the control's own coordinates.
    TRect ClientRect() { return GetClientRect(); }
    int ClientWidth() { return GetClientRect().right; }
    int ClientHeight() { return GetClientRect().bottom; }
    void SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
    void SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }
    // Changes the size so that the client area gets this size.
    virtual void SetClientSize(int AWidth, int AHeight);
    // Screen position of the client area's origin.
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint Point);
    TPoint ScreenToClient(TPoint Point);
    // Between this control's client coordinates and those of AParent (the direct parent when null), which must
    // be one of its parents.
    TPoint ClientToParent(TPoint Point, TWinControl* AParent = nullptr);
    TPoint ParentToClient(TPoint Point, TWinControl* AParent = nullptr);

    // --- Alignment ------------------------------------------------------------------------------------
    TAlign Align() const noexcept { return FAlign; }
    virtual void SetAlign(TAlign Value);
    // Sides of the parent the control keeps its distance to when the parent is resized (controls not aligned, and
    // alCustom ones before CustomAlignPosition places them).
    TAnchors Anchors() const noexcept { return FAnchors; }
    void SetAnchors(TAnchors Value);
    // The distances to the parent's right and bottom client edges that the anchors keep, as last measured (when
    // the control joined its parent or was moved other than by an alignment); not Valid without a parent.
    struct TAnchorRules {
        bool Valid = false;
        int Right = 0, Bottom = 0;
    };
    TAnchorRules AnchorRules() const noexcept { return TAnchorRules{FAnchorRulesValid, FAnchorRight, FAnchorBottom}; }
    // When set, alignment places the control inside its Margins.
    bool AlignWithMargins() const noexcept { return FAlignWithMargins; }
    void SetAlignWithMargins(bool Value);
    TMargins* Margins() const noexcept { return FMargins.get(); }
    void SetMargins(const TMargins* Value) { FMargins->Assign(Value); }
    TSizeConstraints* Constraints() const noexcept { return FConstraints.get(); }
    void SetConstraints(const TSizeConstraints* Value) { FConstraints->Assign(Value); }
    // With AutoSize the control takes the size CanAutoSize proposes whenever something that affects it changes.
    bool AutoSize() const noexcept { return FAutoSize; }
    virtual void SetAutoSize(bool Value);
    // Applies AutoSize now.
    virtual void AdjustSize();

    // --- State ----------------------------------------------------------------------------------------
    bool Visible() const noexcept { return FVisible; }
    virtual void SetVisible(bool Value);
    virtual void Show() { SetVisible(true); }
    virtual void Hide() { SetVisible(false); }
    // Visible, and every parent up to a top-level window visible (a top-level window: its window is visible).
    virtual bool Showing() const;
    bool Enabled() const noexcept { return FEnabled; }
    virtual void SetEnabled(bool Value);
    const std::wstring& Hint() const noexcept { return FHint; }
    void SetHint(const std::wstring& Value) { FHint = Value; }
    bool ShowHint() const noexcept { return FShowHint; }
    void SetShowHint(bool Value);
    // With ParentShowHint, ShowHint follows the parent's.
    bool ParentShowHint() const noexcept { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(TCursor Value);
    // Opened by a right-click (WM_CONTEXTMENU); not owned. A menu that is also a component is linked by a free
    // notification and forgotten when it goes. The one reference of the control: classes that open it another way
    // (on the button release) override WMContextMenu, not this.
    Menus::TPopupMenuBase* PopupMenu() const noexcept { return FPopupMenu; }
    virtual void SetPopupMenu(Menus::TPopupMenuBase* Value);
    // The popup menu as a component (null when there is none or it is no component), as form files name it.
    TComponent* PopupMenuComponent() const noexcept { return FPopupMenuComponent; }
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    // With ParentColor the colour follows the parent's.
    bool ParentColor() const noexcept { return FParentColor; }
    void SetParentColor(bool Value);
    // The control's one font: what it draws with and what the layer measures with. A change reaches the control
    // as CM_FONTCHANGED.
    TFont& Font() const noexcept { return *FFont; }
    void SetFont(const TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const noexcept { return FParentFont; }
    void SetParentFont(bool Value);
    // The caption or text (the window's text for windowed controls).
    const std::wstring& Caption() const noexcept { return FText; }
    void SetCaption(const std::wstring& Value) { SetText(Value); }
    const std::wstring& Text() const noexcept { return FText; }
    virtual void SetText(const std::wstring& Value);

    TControlStyle ControlStyle() const noexcept { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const noexcept { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }

    // --- Painting -------------------------------------------------------------------------------------
    // Marks the control's area for repainting (a windowless control: its part of the parent's window).
    virtual void Invalidate();
    // Paints what is marked, now.
    virtual void Update();
    // Invalidate, then Update.
    virtual void Repaint();
    void Refresh() { Repaint(); }
    // Topmost (drawn last, hit first) or bottom-most among the parent's children; the order of the parent's
    // Controls follows.
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    virtual void SetZOrder(bool TopMost);

    // --- Messages -------------------------------------------------------------------------------------
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    virtual void WndProc(TMessage& Message);
    // What happens to a message nobody handled: nothing here; a windowed control's window procedure.
    virtual void DefaultHandler(TMessage& Message);

    // --- Mouse ----------------------------------------------------------------------------------------
    bool MouseCapture() const noexcept;
    void SetMouseCapture(bool Value);
    // The control that the mouse is over (as far as this layer's windows know), and the one holding the capture.
    static TControl* MouseControl() noexcept;
    static TControl* CaptureControl() noexcept;

    // --- Scaling --------------------------------------------------------------------------------------
    int CurrentPPI() const noexcept { return FCurrentPPI; }
    // Rescales bounds, margins, constraints and font (children with it) from CurrentPPI to NewPPI.
    void ScaleForPPI(int NewPPI);
    // A size given at 96 DPI, at CurrentPPI.
    int ScaleValue(int Value) const noexcept { return MulDiv(Value, FCurrentPPI, 96); }

    // --- Events ---------------------------------------------------------------------------------------
    const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    const TNotifyEvent& OnDblClick() const noexcept { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    const TMouseEvent& OnMouseDown() const noexcept { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
    const TMouseEvent& OnMouseUp() const noexcept { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }
    const TMouseMoveEvent& OnMouseMove() const noexcept { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
    const TNotifyEvent& OnMouseEnter() const noexcept { return FOnMouseEnter; }
    void SetOnMouseEnter(TNotifyEvent Value) { FOnMouseEnter = std::move(Value); }
    const TNotifyEvent& OnMouseLeave() const noexcept { return FOnMouseLeave; }
    void SetOnMouseLeave(TNotifyEvent Value) { FOnMouseLeave = std::move(Value); }
    const TMouseWheelEvent& OnMouseWheel() const noexcept { return FOnMouseWheel; }
    void SetOnMouseWheel(TMouseWheelEvent Value) { FOnMouseWheel = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelUp() const noexcept { return FOnMouseWheelUp; }
    void SetOnMouseWheelUp(TMouseWheelUpDownEvent Value) { FOnMouseWheelUp = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelDown() const noexcept { return FOnMouseWheelDown; }
    void SetOnMouseWheelDown(TMouseWheelUpDownEvent Value) { FOnMouseWheelDown = std::move(Value); }
    const TNotifyEvent& OnResize() const noexcept { return FOnResize; }
    void SetOnResize(TNotifyEvent Value) { FOnResize = std::move(Value); }
    const TCanResizeEvent& OnCanResize() const noexcept { return FOnCanResize; }
    void SetOnCanResize(TCanResizeEvent Value) { FOnCanResize = std::move(Value); }

    void Loaded() override;

    // --- Lifetime -------------------------------------------------------------------------------------
    // Frees the control once the message loop is back at the top: no window procedure of this layer and no event
    // of a control running any more on the thread. Until then it stays as it is (and may still be freed by its
    // owner or parent, which takes it off the queue). Calling it again changes nothing. Forms have a release of
    // their own.
    virtual void Release();
    // Release was called and the control is waiting to be freed.
    virtual bool Releasing() const noexcept;

protected:
    friend class TWinControl;
    friend class TControlCanvas;
    friend class TMargins;
    friend class TSizeConstraints;

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The client area: (0, 0, Width, Height) here; a windowed control's window client area.
    virtual TRect GetClientRect();
    // Asks the parent to align its children again (when this control is aligned or anchored).
    virtual void RequestAlign();
    // Bounds changed from outside (the window was moved or sized): take them without moving the window.
    void UpdateBoundsRect(const TRect& R);
    // Remembers the distances to the parent's sides for the anchors.
    void UpdateAnchorRules();
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    // Applies constraints and CanResize; false when the resize is refused.
    bool CheckNewSize(int& NewWidth, int& NewHeight);
    // The size SetBounds takes for a requested one: never negative, auto-sized when AutoSize is on, the current
    // size when the resize is refused.
    void ConstrainNewSize(int& AWidth, int& AHeight);
    virtual void Resize();
    virtual void ChangeScale(int M, int D, bool IsDpiChange);
    // ChangeScale's step for the font (after CurrentPPI took its new value): its height scaled by M / D unless it
    // follows the parent's (which arrives scaled), and on a DPI change the font's PixelsPerInch. Classes that scale
    // their font in their own way override it.
    virtual void ChangeFontScale(int M, int D, bool IsDpiChange);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    // MousePos: screen coordinates. True when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

    // Handlers of the messages a control dispatches.
    virtual void WMLButtonDown(TMessage& Message);
    virtual void WMLButtonUp(TMessage& Message);
    virtual void WMLButtonDblClk(TMessage& Message);
    virtual void WMRButtonDown(TMessage& Message);
    virtual void WMRButtonUp(TMessage& Message);
    virtual void WMMButtonDown(TMessage& Message);
    virtual void WMMButtonUp(TMessage& Message);
    virtual void WMMouseMove(TMessage& Message);
    virtual void WMContextMenu(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);
    virtual void CMMouseWheel(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMHitTest(TMessage& Message);

    // Fires an event of this control: Call runs the handler (the caller has checked that one is set). Releases wait
    // until it returns; false when the handler freed the control outright, after which nothing of it may be touched.
    template <class F>
    bool FireEvent(F&& Call) {
        return FireEventCall([](void* Context) { (*static_cast<std::remove_reference_t<F>*>(Context))(); }, &Call);
    }

    // The window that this control draws on and takes the mouse through (its own, or its parent's).
    virtual HWND EffectiveWindow();
    // The top-most parent (or the control itself), the window that stands for the whole tree.
    TWinControl* TopLevelParent();
    bool IsParentOf(const TControl* AControl) const;

    int FCurrentPPI = 96;

private:
    // The control under the mouse and the one holding the capture, as far as this layer's windows know. Both are
    // cleared by the control's destructor and when its window goes, so they never point at a destroyed control.
    static TControl* GMouseControl;    // not owned
    static TControl* GCaptureControl;  // not owned

    bool FireEventCall(void (*Invoke)(void*), void* Call);
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra);
    void DoMouseUp(TMessage& Message, TMouseButton Button);
    void FontChanged();
    // From the margins, the padding (a windowed control's) and the constraints owned by this control.
    void MarginsChanged(TMargins* Sender);
    void ConstraintsChanged();
    // Marks the control's part of its parent's window for repainting, visible or not.
    void InvalidateControl(bool Erase);
    // Takes the control out of its parent's lists (the parent realigns unless it is going too).
    void LeaveParent();

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors = AnchorAlign;
    int FAnchorRight = 0, FAnchorBottom = 0;  // distances to the parent's right and bottom client edges
    bool FAnchorRulesValid = false;
    bool FAlignWithMargins = false;
    bool FAutoSize = false;
    bool FVisible = true;
    bool FEnabled = true;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FParentColor = false;
    bool FParentFont = true;
    bool FUpdatingFont = false;
    std::unique_ptr<TMargins> FMargins;
    std::unique_ptr<TSizeConstraints> FConstraints;
    std::unique_ptr<TFont> FFont;
    std::wstring FHint;
    std::wstring FText;
    TCursor FCursor = crDefault;
    TColor FColor = Platform::Graphics::clWindow;
    Menus::TPopupMenuBase* FPopupMenu = nullptr;  // not owned
    // The popup menu as a component, when it is one: linked by a free notification. Kept apart because a menu
    // that is being destroyed can no longer be cast from one base to the other.
    TComponent* FPopupMenuComponent = nullptr;  // not owned
    bool FAutoSizing = false;
    TControlStyle FControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                                   TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    TControlState FControlState;
    int FWheelAccumulator = 0;

    TNotifyEvent FOnClick, FOnDblClick, FOnMouseEnter, FOnMouseLeave, FOnResize;
    TMouseEvent FOnMouseDown, FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TMouseWheelEvent FOnMouseWheel;
    TMouseWheelUpDownEvent FOnMouseWheelUp, FOnMouseWheelDown;
    TCanResizeEvent FOnCanResize;
};

}  // namespace Platform::Controls
