#pragma once
// Controls with a window of their own (TWinControl): the window made on demand and bound to its object, the one
// window procedure of the layer with its class registration, child controls, alignment, keyboard and focus, and
// the hooks through which the application object follows the mouse.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform.Align.h"
#include "Platform.Control.h"
#include "Platform.ControlTypes.h"

namespace Platform::Controls {

// What CreateParams fills in for the window that CreateWnd makes.
struct TCreateParams {
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;  // parent (child windows) or owner (top-level windows)
    UINT WindowClassStyle = CS_DBLCLKS;
    // The class's icon (top-level windows: the caption, the taskbar and the task switcher show it unless the
    // window is given one of its own); part of what tells classes apart, with the name and the class style.
    HICON WindowClassIcon = nullptr;
    // Its small form; null lets the system make one from WindowClassIcon (which costs it a conversion).
    HICON WindowClassSmallIcon = nullptr;
    // The class is registered under this name and WindowClassStyle; "" takes the control's class name.
    std::wstring WinClassName;
};

// A control with a window of its own, child controls, keyboard input and focus.
//
// The window is made on demand (Handle, HandleNeeded, with the parent's window, or, for a control hidden when that
// was made, when it is first shown) and bound to this object on WM_NCCREATE through GWLP_USERDATA; its messages go
// to WndProc. Destroying the window first unbinds it (stop dispatching), then gives back what hangs on it (canvas
// contexts), then calls DestroyWindow; no message reaches the object after that. A derived class whose message
// handlers use its own members calls DestroyHandle() first in its destructor, since those members are gone by the
// time this class's destructor runs.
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
    // The client size at the last alignment (for the anchors).
    TAnchorState FAnchorState;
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
