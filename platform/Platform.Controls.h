#pragma once
// The window layer's control classes: controls with bounds, alignment and mouse input (TControl), controls that
// own a window with children, keyboard and focus (TWinControl), custom-painted windowed controls
// (TCustomControl), windowless controls painted by their parent (TGraphicControl), the panel, the hint window.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.Menus.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"

namespace Platform::Controls {

using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Classes::TPersistent;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TColor;
using Platform::Graphics::TEnumSet;
using Platform::Graphics::TFont;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;

// An operation that the object cannot do in its state (no parent window, focusing a hidden control, ...).
class EInvalidOperation : public Platform::SysUtils::Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------------------------------------------------------
// Messages. Every message a control handles, the window's own and the layer's notifications alike, travels as a
// TMessage through the virtual WndProc chain; Result is what the window procedure returns.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// The layer's own notifications, sent with Perform. They lie far above the UI framework's range 1536..2036.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
// WParam: the virtual key; to the top-level container when a control does not want Tab, an arrow, Enter or
// Escape itself. Result 1: handled (focus moved, a default button clicked). Windowed controls pass it on to
// their children until one handles it.
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 2;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 3;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 4;  // WParam: the new value
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 5;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 6;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 9;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 10;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 11;
// WParam and LParam of WM_MOUSEWHEEL (screen position); Result 1 when a control handled the wheel.
inline constexpr UINT CM_MOUSEWHEEL = CM_BASE + 12;
// To a windowless control: LParam holds a point (MAKELPARAM) in its coordinates; Result non-zero: it is hit.
inline constexpr UINT CM_HITTEST = CM_BASE + 13;
// To the top-level container: LParam is the windowed control that received the focus.
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 14;
// To the top-level container: LParam is a control asking for focus; Result 1 when the container took note of
// the request itself (a form that is not showing remembers it as its active control).
inline constexpr UINT CM_FOCUSREQUEST = CM_BASE + 15;
// To the top-level container: LParam is a control that leaves the tree (removed or destroyed).
inline constexpr UINT CM_CONTROLREMOVING = CM_BASE + 16;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 17;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 18;
// Posted to a form by Release; the form is freed when the message arrives.
inline constexpr UINT CM_RELEASE = CM_BASE + 19;
// A form's border style or border icons changed.
inline constexpr UINT CM_BORDERCHANGED = CM_BASE + 20;

// Notifications reflected to the control they concern: the key messages of the focused control before its own
// WM_KEYDOWN/WM_KEYUP/WM_CHAR (Result non-zero: consumed as a dialog key), and WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM and the WM_CTLCOLOR* messages that a parent receives for a child window.
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
inline constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
inline constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
inline constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
inline constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
inline constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
inline constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
inline constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
inline constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
inline constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// ---------------------------------------------------------------------------------------------------------------
// Enumerations and sets.
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
PLATFORM_ENUM_INFO(TAlign, L"alNone", L"alTop", L"alBottom", L"alLeft", L"alRight", L"alClient", L"alCustom")

enum class TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
PLATFORM_ENUM_INFO(TAnchorKind, L"akLeft", L"akTop", L"akRight", L"akBottom")
using TAnchors = TEnumSet<TAnchorKind>;
inline constexpr TAnchors AnchorAlign = {TAnchorKind::akLeft, TAnchorKind::akTop};

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
PLATFORM_ENUM_INFO(TMouseButton, L"mbLeft", L"mbRight", L"mbMiddle")

enum class TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
PLATFORM_ENUM_INFO(TShiftStateFlag, L"ssShift", L"ssAlt", L"ssCtrl", L"ssLeft", L"ssRight", L"ssMiddle", L"ssDouble")
using TShiftState = TEnumSet<TShiftStateFlag>;

// What a control class can do; set by constructors.
enum class TControlStyleFlag : uint8_t {
    csAcceptsControls,  // holds child controls (windowed: its window clips them)
    csCaptureMouse,     // keeps the mouse while a button is down on it
    csClickEvents,      // a press and release over it is a click
    csSetCaption,       // the caption follows the name while designing
    csOpaque,           // covers its whole area: nothing behind it is painted
    csDoubleClicks,     // a double click calls DblClick instead of a second press
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,  // can be painted on other canvases as it is
    csParentBackground,
    csPixelHitTest,  // a windowless control decides per pixel (CM_HITTEST) whether it is hit
};
using TControlStyle = TEnumSet<TControlStyleFlag>;

// What a control is doing now.
enum class TControlStateFlag : uint8_t {
    csLButtonDown,
    csClicked,  // a press arrived and the release may still make a click
    csFocusing,
    csCreating,   // its window is being made
    csPaintCopy,  // it paints onto another canvas (PaintTo), not its window
    csCustomPaint,
    csDestroyingHandle,
    csRecreating,
    csAligning,  // its children are being aligned
    csPrintClient,
};
using TControlState = TEnumSet<TControlStateFlag>;

// Cursor identifiers (the system cursors); crDefault leaves the cursor to the parent.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
// The system cursor for an identifier (the arrow for unknown ones, null for crNone).
HCURSOR CursorHandle(TCursor Cursor);

// ---------------------------------------------------------------------------------------------------------------
// Events. Coordinates are the control's client coordinates unless said otherwise.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// MousePos: screen coordinates. Handled starts false.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
// Setting Key to 0 consumes the key.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// Setting Key to 0 consumes the character.
using TKeyPressEvent = std::function<void(TObject* Sender, wchar_t& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// The shift state of the calling thread's keyboard (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();
// Shift state of a mouse message's WParam (MK_ flags) plus Alt from the keyboard.
TShiftState MouseShiftState(WPARAM WParam);

class TControl;
class TWinControl;

// Tells code that called out into handlers (events, virtual methods) whether the control survived: a click
// handler may free the control it was raised for. Guards nest; a control's destructor clears every guard of it.
class TAliveGuard {
public:
    explicit TAliveGuard(const TControl* Control) : FControl(Control), FNext(Head) { Head = this; }
    ~TAliveGuard() { Head = FNext; }
    TAliveGuard(const TAliveGuard&) = delete;
    TAliveGuard& operator=(const TAliveGuard&) = delete;

    bool Alive() const noexcept { return FControl != nullptr; }

    static void ControlGone(const TControl* Control) noexcept {
        for (TAliveGuard* G = Head; G; G = G->FNext)
            if (G->FControl == Control)
                G->FControl = nullptr;
    }

private:
    const TControl* FControl;
    TAliveGuard* FNext;
    static thread_local TAliveGuard* Head;
};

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

// ---------------------------------------------------------------------------------------------------------------
// The canvas of a control. While the control paints (Paint) it draws on the paint context; outside painting it
// asks the window for a context on first use (a windowless control draws through its parent's window, moved and
// clipped to its bounds). Such contexts are given back by FreeDeviceContexts, which the message loop calls when
// it is idle, and whenever the control's window goes. A control without a window (yet) gets a memory context
// compatible with the screen: text can be measured on it, and what is drawn there goes nowhere.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* Control);
    ~TControlCanvas() override;
    TControl* Control() const noexcept { return FControl; }
    // Gives back a context this canvas asked the window for; a borrowed paint context is left alone.
    void FreeHandle();
    // The window whose context this canvas took (null when it holds none, or a memory context), and the thread
    // that took it.
    HWND ContextWindow() const noexcept { return FOwnsDC ? FWindow : nullptr; }
    DWORD ContextThread() const noexcept { return FOwnsDC ? FThreadId : 0; }

protected:
    void CreateHandle() override;

private:
    TControl* FControl;  // not owned
    HWND FWindow = nullptr;
    DWORD FThreadId = 0;
    bool FOwnsDC = false;
};

// Gives back every context that control canvases of the calling thread took outside painting (a window's context
// must be released by the thread that got it; canvases locked by another thread are left alone).
void FreeDeviceContexts();

// ---------------------------------------------------------------------------------------------------------------
// Sizes in pixels are at CurrentPPI (96 at creation); ScaleForPPI rescales a control and its children.
int ScreenPixelsPerInch();
// The DPI of a window (its monitor's on per-monitor aware systems), else the screen's.
int WindowPixelsPerInch(HWND Window);

// A control: a component with bounds in its parent, alignment, visibility, mouse input and the message chain.
//
// Messages: Perform(Msg, W, L) passes a TMessage to the virtual WndProc, which dispatches the messages this layer
// knows to the virtual handlers below and everything else to DefaultHandler (a windowed control's window
// procedure). An override of WndProc handles what it wants and calls the inherited WndProc for the rest.
//
// Lifetime: a control belongs to its owner like any component, and to its parent as a child: destroying a
// windowed control destroys its child controls first (they leave their owners' lists as they go). A control
// removes itself from its parent when it is destroyed. Mouse and focus bookkeeping never keeps a destroyed
// control.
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
    // Opened by a right-click (WM_CONTEXTMENU); not owned.
    Menus::TPopupMenuBase* PopupMenu() const noexcept { return FPopupMenu; }
    virtual void SetPopupMenu(Menus::TPopupMenuBase* Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    // With ParentColor the colour follows the parent's.
    bool ParentColor() const noexcept { return FParentColor; }
    void SetParentColor(bool Value);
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

    // The window that this control draws on and takes the mouse through (its own, or its parent's).
    virtual HWND EffectiveWindow();
    // The top-most parent (or the control itself), the window that stands for the whole tree.
    TWinControl* TopLevelParent();
    bool IsParentOf(const TControl* AControl) const;

    int FCurrentPPI = 96;

private:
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

// ---------------------------------------------------------------------------------------------------------------
// What CreateParams fills in for the window that CreateWnd makes.
struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;  // parent (child windows) or owner (top-level windows)
    UINT WindowClassStyle = CS_DBLCLKS;
    // The class is registered under this name and WindowClassStyle; "" takes the control's class name.
    std::wstring WinClassName;
};

// A control with a window of its own, child controls, keyboard input and focus.
//
// The window is made on demand (Handle, HandleNeeded, or when the parent's window is made) and bound to this
// object on WM_NCCREATE through GWLP_USERDATA; its messages go to WndProc. Destroying the window first unbinds it
// (stop dispatching), then gives back what hangs on it (canvas contexts), then calls DestroyWindow; no message
// reaches the object after that. A derived class whose message handlers use its own members calls DestroyHandle()
// first in its destructor, since those members are gone by the time this class's destructor runs.
//
// Keyboard: a key first goes to the control as CN_KEYDOWN (CNKeyDown); Tab, the arrows, Enter and Escape that
// the control does not ask for through WM_GETDLGCODE (see WantTabs, WantArrows) then go to the top-level
// container as CM_DIALOGKEY, where a form moves the focus in tab order. Keys not consumed there arrive as
// WM_KEYDOWN: first at the form when its KeyPreview is on, then at OnKeyDown. The window procedure runs this chain
// itself, so a plain TranslateMessage/DispatchMessage loop is all it needs (a loop must not send CN_KEYDOWN
// itself); the character that TranslateMessage made of a key consumed on the way (Tab) is dropped.
class TWinControl : public TControl {
    PLATFORM_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    bool IsWindowed() const noexcept override { return true; }

    // --- Window ---------------------------------------------------------------------------------------
    // The window, made (with the parents' windows) when there is none yet. EInvalidOperation when a child
    // window has no parent window; EOSError when the system refuses the window.
    HWND Handle();
    bool HandleAllocated() const noexcept { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the windows of the children, then this window (the control stays).
    void DestroyHandle();
    // Destroys the window and makes it again (when there was one).
    void RecreateWnd();
    // A window that is not a control of this layer to be the parent of this one.
    HWND ParentWindow() const noexcept { return FParentWindow; }
    void SetParentWindow(HWND Value);

    // --- Children -------------------------------------------------------------------------------------
    // In z-order, bottom-most first (creation order unless moved).
    int ControlCount() const noexcept { return int(FControls.size()); }
    // EListError outside 0..ControlCount-1.
    TControl* Controls(int Index) const;
    // The same as AControl->SetParent(this) / SetParent(nullptr).
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Whether AControl is this control or lies anywhere below it.
    bool ContainsControl(const TControl* AControl) const;
    // The topmost visible child at Pos (client coordinates); windowless ones only unless AllowWinControls;
    // disabled ones only with AllowDisabled; with AllLevels the search goes down into windowed children.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false, bool AllLevels = false);
    int ContainedControlCount() const override { return ControlCount(); }
    TComponent* ContainedControl(int Index) const override;
    // Sends Message to every child in order until one sets a non-zero Result.
    void Broadcast(TMessage& Message);

    // --- Alignment ------------------------------------------------------------------------------------
    // Aligns the children: top, bottom, left, right, client, custom; within a kind by position (top edges
    // for alTop, bottom edges from the bottom up for alBottom, ...; the outer edges of the margins for a child
    // aligned with margins), equal positions in child order. Hidden children take no space. The area is the
    // client rectangle shrunk by AdjustClientRect (the Padding). Children that are not aligned (and alCustom
    // ones) follow their Anchors when the client size changes, measured to the client rectangle's edges. Works
    // without a window too (the area is then 0, 0, Width, Height).
    void Realign();
    // Holds realignment back until the matching EnableAlign, which realigns once if anything asked for it.
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const noexcept { return FAlignLevel > 0; }
    TPadding* Padding() const noexcept { return FPadding.get(); }
    void SetPadding(const TPadding* Value) { FPadding->Assign(Value); }

    // --- Focus and keyboard ---------------------------------------------------------------------------
    bool TabStop() const noexcept { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    // Position among the parent's windowed children in tab order (-1 without a parent); setting moves it.
    int TabOrder() const;
    void SetTabOrder(int Value);
    // Visible and enabled, and so is every parent below the top-level window.
    virtual bool CanFocus();
    bool Focused() const;
    // EInvalidOperation when the control cannot take the focus. A form that is not showing remembers the
    // control and focuses it when it is activated.
    virtual void SetFocus();
    // Moves the focus to the control after (or before) CurControl in tab order; CheckTabStop skips controls
    // without TabStop.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    // The windowed controls below this one in tab order (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& List);
    // Tab and the arrow keys reach the control as ordinary keys instead of moving the focus.
    bool WantTabs() const noexcept { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool WantArrows() const noexcept { return FWantArrows; }
    void SetWantArrows(bool Value) { FWantArrows = Value; }

    // --- Painting -------------------------------------------------------------------------------------
    // Paints into a memory picture first, so that the window shows only finished frames.
    bool DoubleBuffered() const noexcept { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value);
    // Erases the background with the parent's picture instead of Color.
    bool ParentBackground() const noexcept { return FParentBackground; }
    void SetParentBackground(bool Value);
    // Paints the control and its children onto DC with the control's top-left at (X, Y), as the window would
    // show them (the window need not exist or be visible).
    void PaintTo(HDC DC, int X, int Y);
    void PaintTo(TCanvas& Canvas, int X, int Y);

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void SetZOrder(bool TopMost) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;
    TPoint ClientOrigin() override;
    bool Showing() const override;
    void SetText(const std::wstring& Value) override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    const TKeyEvent& OnKeyDown() const noexcept { return FOnKeyDown; }
    void SetOnKeyDown(TKeyEvent Value) { FOnKeyDown = std::move(Value); }
    const TKeyEvent& OnKeyUp() const noexcept { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent Value) { FOnKeyUp = std::move(Value); }
    const TKeyPressEvent& OnKeyPress() const noexcept { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent Value) { FOnKeyPress = std::move(Value); }
    const TNotifyEvent& OnEnter() const noexcept { return FOnEnter; }
    void SetOnEnter(TNotifyEvent Value) { FOnEnter = std::move(Value); }
    const TNotifyEvent& OnExit() const noexcept { return FOnExit; }
    void SetOnExit(TNotifyEvent Value) { FOnExit = std::move(Value); }

    // The control whose window Wnd is (null for windows of other code).
    static TWinControl* FindControl(HWND Wnd) noexcept;

protected:
    friend class TControl;
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);

    virtual void CreateParams(TCreateParams& Params);
    // Makes the window from CreateParams and places it among its siblings.
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    // Gives back what hangs on the window, then DestroyWindowHandle.
    virtual void DestroyWnd();
    // Unbinds the window from this object, then destroys it.
    virtual void DestroyWindowHandle();
    // CreateWnd, then the children's windows.
    virtual void CreateHandle();

    TRect GetClientRect() override;
    // The alignment area: Rect (the client rectangle) shrunk by the Padding.
    virtual void AdjustClientRect(TRect& Rect);
    // Aligns the children in Rect; AControl (may be null) is the child that asked.
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // Places alCustom children (nothing here).
    virtual void CustomAlignPosition(TControl* Control,
                                     int& NewLeft,
                                     int& NewTop,
                                     int& NewWidth,
                                     int& NewHeight,
                                     TRect& AlignRect) {}
    // The bounding rectangle of the visible children (with their margins when aligned with margins).
    virtual TRect GetControlExtents();
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void ChangeScale(int M, int D, bool IsDpiChange) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    HWND EffectiveWindow() override { return FHandle; }
    void AlignControl(TControl* AControl);

    // Painting: WM_PAINT paints PaintWindow (the control itself), then the windowless children on top.
    virtual void PaintWindow(HDC DC) {}
    void PaintHandler(HDC DC);
    void PaintControls(HDC DC, TControl* First);
    // Fills DC's client area with Color, or with the parent's picture when ParentBackground.
    virtual void EraseBackground(HDC DC);
    // Paints the parent's background and its windowless children under this control onto DC.
    void DrawParentBackground(HDC DC);

    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(wchar_t& Key);
    // A top-level container that previews its children's keys (forms with KeyPreview) answers true.
    virtual bool KeyPreviewActive() { return false; }
    // KeyPreview at the top-level container, then KeyDown; true when the key was consumed.
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    // Their shared path: Fire(Target, Key) raises the key event of Target, first of the previewing top-level
    // container, then of this control; a key set to 0 or a control freed on the way ends it.
    template <class TKey, class TFire>
    bool DoKeyEvent(TMessage& Message, TFire Fire);

    virtual void CNKeyDown(TMessage& Message);
    virtual void CNKeyUp(TMessage& Message);
    virtual void CNChar(TMessage& Message);
    virtual void CMDialogKey(TMessage& Message);
    virtual void WMGetDlgCode(TMessage& Message);
    virtual void WMKeyDown(TMessage& Message);
    virtual void WMKeyUp(TMessage& Message);
    virtual void WMChar(TMessage& Message);
    virtual void WMSetFocus(TMessage& Message);
    virtual void WMKillFocus(TMessage& Message);
    virtual void WMPaint(TMessage& Message);
    virtual void WMEraseBkgnd(TMessage& Message);
    virtual void WMSize(TMessage& Message);
    virtual void WMMove(TMessage& Message);
    virtual void WMWindowPosChanged(TMessage& Message);
    virtual void WMNCHitTest(TMessage& Message);
    virtual void WMSetCursor(TMessage& Message);
    virtual void WMMouseWheel(TMessage& Message);
    virtual void WMDpiChangedAfterParent(TMessage& Message);
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;

    // Reads the bounds back from the window (after the system moved or sized it).
    void UpdateBounds();
    // Places the window among its siblings as the order of the parent's Controls says.
    void UpdateZOrder();

    HWND FHandle = nullptr;

private:
    bool IsControlMouseMsg(TMessage& Message);
    void UpdateMouseControl(TControl* Target);
    void WindowDestroyed();
    void KeyChain(TMessage& Message, UINT Notification, void (TWinControl::*Handler)(TMessage&));

    std::vector<TControl*> FControls;    // children; destroyed with this control
    std::vector<TWinControl*> FTabList;  // windowed children in tab order
    std::unique_ptr<TPadding> FPadding;
    HWND FParentWindow = nullptr;
    int FAlignLevel = 0;
    bool FAlignPending = false;
    // Right and bottom edges of the client rectangle at the last alignment (for the anchors).
    int FLastClientWidth = -1, FLastClientHeight = -1;
    bool FTabStop = false;
    bool FWantTabs = false;
    bool FWantArrows = false;
    bool FDoubleBuffered = false;
    bool FParentBackground = false;
    bool FInBeginPaint = false;
    bool FTrackingMouse = false;
    int FPendingTabOrder = -1;  // a tab order set before the control had a parent
    TKeyEvent FOnKeyDown, FOnKeyUp;
    TKeyPressEvent FOnKeyPress;
    TNotifyEvent FOnEnter, FOnExit;
};

// A windowless control: it draws on its parent's window (Paint, called in z-order after the parent painted
// itself) and takes the mouse through it.
class TGraphicControl : public TControl {
    PLATFORM_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    // Valid during Paint (the parent's paint context, moved and clipped to this control); outside painting it
    // draws through the parent's window when there is one.
    TCanvas& Canvas() noexcept { return *FCanvas; }
    void WndProc(TMessage& Message) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// A windowed control that paints itself: Canvas is valid during Paint.
class TCustomControl : public TWinControl {
    PLATFORM_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    // The paint context during Paint (font and brush set from Font and Color); outside painting a context of
    // the window.
    TCanvas& Canvas() noexcept { return *FCanvas; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    void DestroyWnd() override;

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// ---------------------------------------------------------------------------------------------------------------
enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
PLATFORM_ENUM_INFO(TBevelCut, L"bvNone", L"bvLowered", L"bvRaised", L"bvSpace")
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
PLATFORM_ENUM_INFO(TAlignment, L"taLeftJustify", L"taRightJustify", L"taCenter")

// A container that paints its colour, an optional bevel and its caption.
class TCustomPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);

    TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut BevelInner() const noexcept { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int BevelWidth() const noexcept { return FBevelWidth; }
    void SetBevelWidth(int Value);
    bool ShowCaption() const noexcept { return FShowCaption; }
    void SetShowCaption(bool Value);
    TAlignment Alignment() const noexcept { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Repaint everything on every resize (otherwise only what the resize uncovered).
    bool FullRepaint() const noexcept { return FFullRepaint; }
    void SetFullRepaint(bool Value) { FFullRepaint = Value; }

protected:
    void Paint() override;
    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(TCreateParams& Params) override;
    void CMTextChanged(TMessage& Message) override;

private:
    int BorderSize() const;

    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
    bool FShowCaption = true;
    bool FFullRepaint = true;
    TAlignment FAlignment = TAlignment::taCenter;
};

// The panel with its properties published.
class TPanel : public TCustomPanel {
    PLATFORM_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------------------------------------------
// The small window that shows a control's hint: a top-level window that never takes the activation and lets the
// mouse through. It starts hidden. The application makes one of the class it is given.
class THintWindow : public TCustomControl {
    PLATFORM_CLASS(THintWindow, TCustomControl)
public:
    explicit THintWindow(TComponent* AOwner);

    // The size the hint needs (origin 0, 0), for text wrapped at MaxWidth.
    virtual TRect CalcHintRect(int MaxWidth, const std::wstring& AHint, void* AData);
    // Shows the hint in Rect (screen coordinates) without taking the focus.
    virtual void ActivateHint(const TRect& Rect, const std::wstring& AHint);
    // Hides the window.
    void ReleaseHandle();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // Non-client painting (the frame): the system's here.
    virtual void NCPaint(HDC DC);
    void WndProc(TMessage& Message) override;
};

// ---------------------------------------------------------------------------------------------------------------
// The mouse as the system sees it.
class TMouse {
public:
    TPoint CursorPos() const;
    void SetCursorPos(TPoint Value);
    // The window holding the mouse capture of this thread (null when none).
    HWND Capture() const;
    bool IsMouseButtonDown(TMouseButton Button) const;
};
TMouse& Mouse();

// Hooks through which the application object (Platform.Forms) follows the mouse for hints; set by it.
struct TApplicationHooks {
    // The mouse moved over Control (null: over nothing of ours).
    void (*MouseOver)(TControl* Control) = nullptr;
    // A button or key went down: any hint goes away.
    void (*CancelHint)() = nullptr;
    // The program-wide cursor (the screen's; crDefault: each control's own), asked on WM_SETCURSOR.
    TCursor (*ScreenCursor)() = nullptr;
};
TApplicationHooks& ApplicationHooks();

}  // namespace Platform::Controls
