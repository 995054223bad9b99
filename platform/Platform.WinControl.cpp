/*
 * Ties windowed controls to their Win32 windows and keeps the two in step. Messages reach
 * StdWndProc, which finds the object in the window's user data and calls WndProc; from there they
 * go to a handler, to a child through Perform, or to the system through DefaultHandler. FControls
 * runs from bottom to top, so painting walks it forwards, hit testing and window creation
 * backwards. SetBounds moves the window and UpdateBounds reads back what it became. Windows are
 * made parent first, and user data is cleared before a window is destroyed, so that no late
 * message reaches the object.
 */
#include "Platform.WinControl.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <tuple>
#include <mutex>
#include <utility>

#include "Platform.ControlCanvas.h"
#include "Platform.ControlLifetime.h"
#include "Platform.Handles.h"
#include "Platform.Threads.h"

#ifndef WM_DPICHANGED_AFTERPARENT
// SDK headers set to target older Windows versions leave this message out; the value is the
// system's own, so the case in WndProc matches either way.
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace Platform::Controls {

// Declared ahead because RegisterControlClass and FindControl compare window procedures with it to
// tell windows of this layer from those of other code.
LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

using Platform::Graphics::ColorToRGB;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Handles::UniqueGdiObject;
using Platform::Handles::UniqueMemoryDC;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// A key that was consumed as a dialog key (Tab moving the focus) must not arrive as a character as well: the
// message loop has already translated it into a WM_CHAR by the time the window procedure sees the key.
thread_local bool GSwallowChar = false;
// The scan code, with its extended-key bit, of the key press that was consumed. A character
// message carries the scan code of the key that made it, so KeyChain can drop the matching
// character and let another one through.
thread_local UINT GSwallowScanCode = 0;

// The window classes of this layer: one per name, class style and icon. A name taken by a class of other code, or
// by one of ours with another style or icon, gets a numbered variant.
std::wstring RegisterControlClass(const std::wstring& Name, UINT Style, HICON Icon, HICON SmallIcon) {
    // The lock covers the lookup and the registration together; otherwise two threads could both
    // find a name free and the second registration would fail. Nothing here unregisters a class,
    // so a name in the map stays usable as long as the process runs.
    static std::mutex Mutex;
    static std::map<std::tuple<std::wstring, UINT, HICON>, std::wstring> Registered;
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto Key = std::make_tuple(Name, Style, Icon);
    if (const auto It = Registered.find(Key); It != Registered.end())
        return It->second;
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    // Ends at the first name that is free or already fits. If "TPanel" is taken by a class with
    // another style, attempt 0 finds it and goes on, and attempt 1 registers "TPanel.1". The map
    // then holds that result under the key for "TPanel", so the next request skips the search.
    for (int Attempt = 0;; ++Attempt) {
        const std::wstring Actual = Attempt == 0 ? Name : Name + L"." + std::to_wstring(Attempt);
        WNDCLASSEXW Existing{};
        Existing.cbSize = sizeof(Existing);
        if (GetClassInfoExW(Instance, Actual.c_str(), &Existing)) {
            // A fitting class can exist although the key is new: one registered as the variant
            // "A.1" of "A" also serves a later request for the plain name "A.1" with the same
            // style and icon.
            if (Existing.lpfnWndProc == StdWndProc && Existing.style == Style && Existing.hIcon == Icon) {
                Registered[Key] = Actual;
                return Actual;
            }
            continue;
        }
        WNDCLASSEXW Class{};
        Class.cbSize = sizeof(Class);
        Class.style = Style;
        Class.lpfnWndProc = StdWndProc;
        Class.hInstance = Instance;
        Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        Class.hIcon = Icon;
        Class.hIconSm = SmallIcon;
        Class.lpszClassName = Actual.c_str();
        if (!RegisterClassExW(&Class))
            Platform::SysUtils::RaiseLastOSError();
        // Stored only after the registration succeeded. After a failure the exception leaves no
        // entry behind, and the next request tries again.
        Registered[Key] = Actual;
        return Actual;
    }
}

// Double clicks count as presses: in a class with CS_DBLCLKS the second press arrives as a
// double-click message in place of the button-down message.
bool IsButtonDown(UINT Msg) {
    return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
           Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}

// These messages carry client coordinates in LParam, which is what IsControlMouseMsg relies on
// when it shifts the point to a child. Wheel and context menu messages carry screen coordinates
// and have cases of their own in WndProc.
bool IsRoutedMouseMessage(UINT Msg) {
    switch (Msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Built on the first call, so hooks can be installed even while other static objects are still
// being initialised. A hook may be empty: the code here tests each one before calling it.
TApplicationHooks& ApplicationHooks() {
    static TApplicationHooks Hooks;
    return Hooks;
}

// ---------------------------------------------------------------------------------------------------------------
// TWinControl

const TClassInfo& TWinControl::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TWinControl>()
            .Property(L"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
            .Default(false)
            .Property(L"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
            .Property(L"Padding", &TWinControl::Padding, &TWinControl::SetPadding)
            .Property(L"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
            .Default(false)
            .Property(L"ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground)
            .Default(false)
            .Property(L"OnKeyDown", &TWinControl::OnKeyDown, &TWinControl::SetOnKeyDown)
            .Property(L"OnKeyUp", &TWinControl::OnKeyUp, &TWinControl::SetOnKeyUp)
            .Property(L"OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::SetOnKeyPress)
            .Property(L"OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter)
            .Property(L"OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit));
    return Info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FPadding(std::make_unique<TPadding>(this)) {}

TWinControl::~TWinControl() {
    // Comes before the rest because CreateHandle and AlignControl do nothing for a control that is
    // being destroyed. Deleting the children below must not start a layout or bring a window back.
    Destroying();
    // Stop dispatching first: the derived parts of this object are gone, so no message of the window may reach
    // it any more.
    if (FHandle)
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    // The children go next, each taking its window with it and leaving its owner's list.
    while (!FControls.empty())
        delete FControls.back();
    // Calls made from a destructor reach this class's own versions of DestroyWnd and
    // DestroyWindowHandle, not the overrides of derived classes. Clean-up that such an override
    // does at this point has to be done in the derived destructor.
    DestroyHandle();
}

HWND TWinControl::Handle() {
    if (!FHandle) {
        // The parents' windows come first; making them makes this one too.
        if (FParent)
            FParent->HandleNeeded();
        // Still without a window when there is no parent, or when this control is hidden, since
        // the parent's CreateHandle skips hidden children. During destruction CreateHandle returns
        // at once, so the result can be null then.
        if (!FHandle)
            CreateHandle();
    }
    return FHandle;
}

void TWinControl::DestroyHandle() {
    if (!FHandle)
        return;
    FControlState.Include(TControlStateFlag::csDestroyingHandle);
    TScopeExit Done([this] { FControlState.Exclude(TControlStateFlag::csDestroyingHandle); });
    // The children's windows go first. DestroyWindow on the parent would take them too, but then
    // they would be forgotten on WM_NCDESTROY instead of going through their own DestroyWnd. The
    // loop runs over a copy, so FControls may change meanwhile.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (C->IsWindowed())
            static_cast<TWinControl*>(C)->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to renew: CreateParams reads the current fields whenever
    // the window is made. For the same reason text, bounds and state survive the exchange. Windows
    // of hidden children are not made again here but when they are shown or asked for.
    if (!FHandle)
        return;
    FControlState.Include(TControlStateFlag::csRecreating);
    TScopeExit Done([this] { FControlState.Exclude(TControlStateFlag::csRecreating); });
    DestroyHandle();
    CreateHandle();
}

void TWinControl::SetParentWindow(HWND Value) {
    if (FParentWindow == Value)
        return;
    FParentWindow = Value;
    // With a parent control the value is only stored, as CreateParams prefers FParent's window.
    // Without one, an existing window moves to the new parent window at once, or is destroyed when
    // there is none left to hold it.
    if (!FParent && FHandle) {
        if (Value)
            ::SetParent(FHandle, Value);
        else
            DestroyHandle();
    }
}

TControl* TWinControl::Controls(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        throw Platform::Classes::EListError(L"Control index out of bounds (" + Platform::SysUtils::IntToStr(Index) +
                                            L")");
    return FControls[size_t(Index)];
}

void TWinControl::InsertControl(TControl* AControl) {
    if (AControl)
        AControl->SetParent(this);
}

void TWinControl::RemoveControl(TControl* AControl) {
    // A control that belongs to another parent is left where it is.
    if (AControl && AControl->Parent() == this)
        AControl->SetParent(nullptr);
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
    return AControl == this || IsParentOf(AControl);
}

// Pos is in client coordinates of this control. The search starts at the end of FControls, so
// where children overlap the upper one is found first. Null means that no child is hit, and
// callers then fall back on this control itself.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls, bool AllLevels) {
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = *It;
        const bool Windowed = C->IsWindowed();
        if (Windowed && !AllowWinControls)
            continue;
        if (!(C->FVisible || C->IsDesigning()) || (!AllowDisabled && !C->FEnabled))
            continue;
        const TRect B = C->BoundsRect();
        if (!RectContains(B, Pos))
            continue;
        TPoint Local{Pos.x - C->FLeft, Pos.y - C->FTop};
        // The child may decline the point, and the search then goes on with the siblings below it.
        // The point is passed in the child's own coordinates: for a child at 10, 20 the position
        // 15, 28 becomes 5, 8.
        if (C->Perform(CM_HITTEST, 0, LParamFromPoint(Local)) == 0)
            continue;
        if (AllLevels && Windowed) {
            auto* W = static_cast<TWinControl*>(C);
            if (W->FHandle) {
                // Inside a framed child the client area starts further in.
                RECT Window;
                POINT Origin{0, 0};
                GetWindowRect(W->FHandle, &Window);
                ::ClientToScreen(W->FHandle, &Origin);
                // Turns a point counted from the window's corner into one counted from the client
                // area. With the window's left edge at 100 on the screen and its client area
                // starting at 102, a Local.x of 5 becomes 3, which is what the nested call
                // expects.
                Local.x -= Origin.x - Window.left;
                Local.y -= Origin.y - Window.top;
            }
            if (TControl* Deeper = W->ControlAtPos(Local, AllowDisabled, true, true))
                return Deeper;
        }
        return C;
    }
    return nullptr;
}

// Looks into the same list as Controls, but an index out of range gives null instead of an
// exception.
TComponent* TWinControl::ContainedControl(int Index) const {
    return Index >= 0 && Index < ControlCount() ? FControls[size_t(Index)] : nullptr;
}

// The children get the same message object, so the result of the one that handles it stays in
// Message for the caller. Result should be 0 on entry, or the round may end after the first child.
// The loop reads the size anew on each turn because a handler may add or remove children.
void TWinControl::Broadcast(TMessage& Message) {
    for (size_t I = 0; I < FControls.size(); ++I) {
        FControls[I]->WndProc(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

// Calls nest and have to be paired with EnableAlign. After two calls here, requests for a layout
// are only noted in FAlignPending, and the second EnableAlign carries them out in a single pass.
void TWinControl::DisableAlign() {
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    // A surplus call is ignored, so the level cannot fall below 0 and let a later DisableAlign go
    // without effect.
    if (FAlignLevel <= 0)
        return;
    if (--FAlignLevel == 0 && FAlignPending) {
        FAlignPending = false;
        Realign();
    }
}

void TWinControl::AlignControl(TControl* AControl) {
    if (IsDestroying() || IsLoading())
        return;
    // Children placed by the alignment under way ask again; the pass places them anyway.
    if (FControlState.Contains(TControlStateFlag::csAligning))
        return;
    if (FAlignLevel > 0) {
        FAlignPending = true;
        return;
    }
    TRect Rect = GetClientRect();
    {
        FControlState.Include(TControlStateFlag::csAligning);
        TScopeExit Done([this] { FControlState.Exclude(TControlStateFlag::csAligning); });
        AlignControls(AControl, Rect);
    }
    // Runs after csAligning has been taken back. If the control changes its own size here, the
    // layout that this calls for must not be refused as part of the pass that has just ended.
    AdjustSize();
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
    // Anchor distances are kept to the edges of the client rectangle (as UpdateAnchorRules measured them), not to
    // those of Rect, which an override may already have shrunk.
    const TRect Client = GetClientRect();
    AnchorChildren(FControls, Client.right, Client.bottom, FAnchorState);
    // The anchored children have been placed by now against the full client area. The padding
    // narrows only the rectangle that AlignChildren shares out.
    AdjustClientRect(Rect);
    AlignChildren(
        FControls, Rect, this,
        [this](TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight, TRect& AlignRect) {
            CustomAlignPosition(Control, NewLeft, NewTop, NewWidth, NewHeight, AlignRect);
        });
}

// With a padding of 4 on each side, a client area of 200 by 100 becomes 4, 4, 196, 96. CanAutoSize
// calls this as well, just to measure, so an override should do no more than change Rect.
void TWinControl::AdjustClientRect(TRect& Rect) {
    Rect.left += FPadding->Left();
    Rect.top += FPadding->Top();
    Rect.right -= FPadding->Right();
    Rect.bottom -= FPadding->Bottom();
}

TRect TWinControl::GetControlExtents() {
    // Starts inside out, so that the first child that counts sets all four edges. Without such a
    // child these extremes must not get out, and an empty rectangle is returned instead.
    TRect Result{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool Any = false;
    for (const TControl* C : FControls) {
        if (!(C->FVisible || C->IsDesigning()))
            continue;
        TRect B = C->BoundsRect();
        // Margins count as part of the child: bounds of 10, 10, 50, 30 with margins of 3 are taken
        // as 7, 7, 53, 33.
        if (C->FAlignWithMargins) {
            B.left -= C->FMargins->Left();
            B.top -= C->FMargins->Top();
            B.right += C->FMargins->Right();
            B.bottom += C->FMargins->Bottom();
        }
        Result.left = std::min(Result.left, B.left);
        Result.top = std::min(Result.top, B.top);
        Result.right = std::max(Result.right, B.right);
        Result.bottom = std::max(Result.bottom, B.bottom);
        Any = true;
    }
    return Any ? Result : TRect{0, 0, 0, 0};
}

// Gives the outer size that just holds the children. False means that no child counts, and the
// sizes passed in stay untouched, so an empty control does not shrink to nothing.
bool TWinControl::CanAutoSize(int& NewWidth, int& NewHeight) {
    const bool AnyVisible = std::any_of(FControls.begin(), FControls.end(),
                                        [](const TControl* C) { return C->FVisible || C->IsDesigning(); });
    if (!AnyVisible)
        return false;
    const TRect Extents = GetControlExtents();
    const TRect Client = GetClientRect();
    TRect Area = Client;
    AdjustClientRect(Area);
    // What lies outside the client area (a frame) and the padding on the far sides stay as they are.
    NewWidth = Extents.right + (Client.right - Area.right) + (FWidth - RectWidth(Client));
    NewHeight = Extents.bottom + (Client.bottom - Area.bottom) + (FHeight - RectHeight(Client));
    return true;
}

int TWinControl::TabOrder() const {
    if (!FParent)
        return -1;
    const auto& List = FParent->FTabList;
    const auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : int(It - List.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) {
        // Without a parent there is no tab list to take a place in. SetParent applies the value
        // once the control has been entered in one.
        FPendingTabOrder = Value;
        return;
    }
    auto& List = FParent->FTabList;
    const auto It = std::find(List.begin(), List.end(), this);
    if (It == List.end())
        return;
    const int Count = int(List.size());
    // A negative or too large value means the last place. It also keeps the insertion below within
    // the list, which is one entry shorter by then.
    if (Value < 0 || Value >= Count)
        Value = Count - 1;
    if (int(It - List.begin()) == Value)
        return;
    // Value is the final position, counted without the entry that moves. In A, B, C, D, moving A
    // to 2 leaves B, C, D after the removal and B, C, A, D after the insertion.
    List.erase(It);
    List.insert(List.begin() + Value, this);
}

bool TWinControl::CanFocus() {
    if (!FVisible || !FEnabled)
        return false;
    // The parent at the very top is not tested: the loop stops at the control that has no parent
    // of its own. A control can therefore be chosen for the focus while its form is still hidden.
    for (const TWinControl* P = FParent; P && P->FParent; P = P->FParent)
        if (!P->FVisible || !P->FEnabled)
            return false;
    return true;
}

bool TWinControl::Focused() const {
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    TWinControl* Top = TopLevelParent();
    // The top-level control is asked first. A result other than 0 means that it has dealt with the
    // request, and the system focus is not touched here. Otherwise Handle makes the window if
    // there is none yet.
    if (Top && Top != this && Top->Perform(CM_FOCUSREQUEST, 0, reinterpret_cast<LPARAM>(this)) != 0)
        return;
    ::SetFocus(Handle());
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // The last argument ties the two searches together: when tab stops are ignored, only direct
    // children of this control are candidates; when they count, the search covers all levels.
    if (TWinControl* Next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
        Next->SetFocus();
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl,
                                          bool GoForward,
                                          bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty())
        return nullptr;
    const int Count = int(List.size());
    const auto Found = std::find(List.begin(), List.end(), CurControl);
    // An unknown or null CurControl starts the search just outside the list. Forwards it starts at
    // Count - 1, so that the first step wraps to 0; backwards it starts at 0 and the first step
    // goes to Count - 1.
    const int Start = Found != List.end() ? int(Found - List.begin()) : (GoForward ? Count - 1 : 0);
    int I = Start;
    do {
        // Adding Count - 1 steps back without a negative remainder: with 4 entries, 0 becomes 3.
        // The loop looks at Start last, so each entry is tested once and the search ends even when
        // none fits.
        I = GoForward ? (I + 1) % Count : (I + Count - 1) % Count;
        TWinControl* C = List[size_t(I)];
        if (C != CurControl && C->CanFocus() && (!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this))
            return C;
    } while (I != Start);
    return nullptr;
}

// A container comes right before its own children: A holding A1 and A2, followed by B, gives A,
// A1, A2, B. Entries are appended, so List should be empty at the outermost call.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* C : FTabList) {
        List.push_back(C);
        C->GetTabOrderList(List);
    }
}

void TWinControl::SetDoubleBuffered(bool Value) {
    if (FDoubleBuffered == Value)
        return;
    FDoubleBuffered = Value;
    Invalidate();
}

void TWinControl::SetParentBackground(bool Value) {
    if (FParentBackground == Value)
        return;
    FParentBackground = Value;
    // The setting is kept in the field, which EraseBackground reads, and in the style flags. Both
    // have to change together.
    TControlStyle Style = ControlStyle();
    if (Value)
        Style.Include(TControlStyleFlag::csParentBackground);
    else
        Style.Exclude(TControlStyleFlag::csParentBackground);
    SetControlStyle(Style);
    Invalidate();
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
    // Remembered because the call may come while this control is already being copied; the inner
    // call must not end the outer one's state.
    const bool WasCopying = FControlState.Contains(TControlStateFlag::csPaintCopy);
    FControlState.Include(TControlStateFlag::csPaintCopy);
    const int Saved = SaveDC(DC);
    TScopeExit Restore([&] {
        RestoreDC(DC, Saved);
        if (!WasCopying)
            FControlState.Exclude(TControlStateFlag::csPaintCopy);
    });
    // The origin moves before the clipping is set, because the clip rectangle is given in
    // coordinates relative to that origin. RestoreDC undoes both.
    OffsetViewportOrgEx(DC, X, Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    if (FHandle) {
        // Inside a frame the client area starts further in; the frame itself is not drawn.
        RECT Window;
        POINT Origin{0, 0};
        GetWindowRect(FHandle, &Window);
        ::ClientToScreen(FHandle, &Origin);
        OffsetViewportOrgEx(DC, Origin.x - Window.left, Origin.y - Window.top, nullptr);
    }
    const TRect Client = GetClientRect();
    IntersectClipRect(DC, 0, 0, Client.right, Client.bottom);
    // Passing the context in both parameters makes a double-buffered control erase too, see
    // WMEraseBkgnd. The context in WM_PAINT makes WMPaint draw straight into it without
    // BeginPaint.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    // Windowless children were drawn with WM_PAINT just now. Those with windows normally get a
    // paint message of their own from the system, so a copy has to visit them itself, from bottom
    // to top.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (C->IsWindowed() && (C->FVisible || C->IsDesigning()))
            static_cast<TWinControl*>(C)->PaintTo(DC, C->FLeft, C->FTop);
}

void TWinControl::PaintTo(TCanvas& Canvas, int X, int Y) {
    Platform::Graphics::TCanvasLock Lock(Canvas);
    Canvas.Changing();
    PaintTo(Canvas.Handle(), X, Y);
    Canvas.Changed();
}

void TWinControl::Invalidate() {
    if (FHandle)
        InvalidateRect(FHandle, nullptr, FControlStyle.Contains(TControlStyleFlag::csOpaque) ? FALSE : TRUE);
}

void TWinControl::Update() {
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    // UpdateWindow sends a paint message only when part of the window is invalid, so this has to
    // come first.
    Invalidate();
    Update();
}

void TWinControl::SetZOrder(bool TopMost) {
    TControl::SetZOrder(TopMost);
    if (FHandle)
        SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Limits are applied before the comparison. A request that they turn back into the present
    // size then counts as no change and causes neither a move nor a layout.
    ConstrainNewSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FreeControlContexts(this);
    // A minimized window does not have its normal bounds on the screen, so in that state, as
    // without a window, only the fields are set.
    if (FHandle && !IsIconic(FHandle)) {
        // The window's WM_WINDOWPOSCHANGED brings the new bounds back (UpdateBounds); a window that the system
        // kept from that size (a top-level window's limits) is taken as it is.
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateBounds();
    } else {
        UpdateBoundsRect(Platform::Graphics::Bounds(ALeft, ATop, AWidth, AHeight));
    }
    // Bounds that the parent's layout gives must not become new anchor distances. Otherwise a
    // child squeezed once by a small client area would keep the squeezed measure when the parent
    // grows again.
    if (!(FParent && FParent->FControlState.Contains(TControlStateFlag::csAligning)))
        UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    TControl::SetParent(AParent);
    // Has to follow the base call, which gives the control its parent. The value is cleared as it
    // is taken, so that it applies to this parent only.
    if (AParent && FPendingTabOrder >= 0) {
        const int Pending = std::exchange(FPendingTabOrder, -1);
        SetTabOrder(Pending);
    }
    // An existing window follows the control to the new parent's window if there is one. Without a
    // parent it goes to FParentWindow if that is set, and in the remaining cases it is destroyed.
    // After a move to another control the bounds are set again, as they now count from another
    // client area, and the place among the siblings is restored.
    if (FHandle) {
        if (AParent && AParent->FHandle) {
            ::SetParent(FHandle, AParent->FHandle);
            SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateZOrder();
        } else if (!AParent && FParentWindow) {
            ::SetParent(FHandle, FParentWindow);
        } else {
            DestroyHandle();
        }
    } else if (AParent && AParent->FHandle) {
        CreateHandle();
    }
}

TPoint TWinControl::ClientOrigin() {
    if (FHandle) {
        POINT P{0, 0};
        ::ClientToScreen(FHandle, &P);
        return P;
    }
    return TControl::ClientOrigin();
}

bool TWinControl::Showing() const {
    // Below the top the fields decide, up through all parents, and only the control at the top
    // asks the system. A child can therefore count as showing before its own window has been made.
    if (FParent)
        return FVisible && FParent->Showing();
    return FHandle && IsWindowVisible(FHandle);
}

void TWinControl::SetText(const std::wstring& Value) {
    if (FText == Value)
        return;
    FText = Value;
    if (FHandle)
        SetWindowTextW(FHandle, FText.c_str());
    Perform(CM_TEXTCHANGED, 0, 0);
}

TWinControl* TWinControl::FindControl(HWND Wnd) noexcept {
    if (!Wnd)
        return nullptr;
    DWORD Process = 0;
    GetWindowThreadProcessId(Wnd, &Process);
    // User data of another process's window would be a pointer into that process and must not be
    // followed here.
    if (Process != GetCurrentProcessId())
        return nullptr;
    // Other code keeps what it likes in its windows' user data, so it is read as a control only
    // when the window procedure is ours. A window whose procedure has been replaced is not
    // recognised. Callers have to expect null, also for a window that is being taken down.
    if (GetWindowLongPtrW(Wnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&StdWndProc))
        return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams{};
    Params.Caption = FText;
    // Clipping the children keeps the parent from painting over them, which is what makes the windows flicker.
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    // A disabled control keeps an enabled window while it is being designed, so that it still
    // receives mouse input there.
    if (!FEnabled && !IsDesigning())
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    if (FControlStyle.Contains(TControlStyleFlag::csAcceptsControls))
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Asking for the parent's window may create it, and the parent's CreateHandle then makes its
    // visible children, this one included. CreateWnd therefore looks at FHandle again after this
    // call.
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    // Without CS_DBLCLKS the system sends no double-click messages. The other two flags make a
    // change of width or height invalidate the whole client area.
    Params.WindowClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
}

void TWinControl::CreateWnd() {
    TCreateParams Params;
    CreateParams(Params);
    if (FHandle)
        return;  // made meanwhile, with the parent's window
    // Only child windows need a parent. An override of CreateParams that clears WS_CHILD makes a
    // window that can stand by itself.
    if ((Params.Style & WS_CHILD) && !Params.WndParent)
        throw EInvalidOperation(L"Control '" + (Name().empty() ? ClassName() : Name()) + L"' has no parent window");
    CreateWindowHandle(Params);
    if (!FHandle) {
        // Read before the texts are put together, since calls made in between could overwrite the
        // thread's last error.
        const DWORD Error = GetLastError();
        throw Platform::SysUtils::EOSError(L"The window of " + ClassName() + L" could not be created", Error);
    }
    if (FParent)
        UpdateZOrder();
    // The system may have given the window another size or place than asked for; the fields take
    // over what it really has.
    UpdateBounds();
    // Contexts taken before there was a window (memory contexts for measuring) give way to the window's.
    FreeControlContexts(this);
    for (const TControl* C : FControls)
        if (!C->IsWindowed())
            FreeControlContexts(C);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    const std::wstring Class =
        RegisterControlClass(Params.WinClassName.empty() ? ClassName() : Params.WinClassName, Params.WindowClassStyle,
                             Params.WindowClassIcon, Params.WindowClassSmallIcon);
    // The window binds itself to this object on WM_NCCREATE (StdWndProc), so FHandle is set from there on.
    HWND Wnd = CreateWindowExW(Params.ExStyle, Class.c_str(), Params.Caption.c_str(), Params.Style, Params.X, Params.Y,
                               Params.Width, Params.Height, Params.WndParent, nullptr, GetModuleHandleW(nullptr),
                               static_cast<TWinControl*>(this));
    // WM_NCCREATE may have set FHandle before the creation failed later on. It is cleared so that
    // CreateWnd sees the failure.
    if (!Wnd)
        FHandle = nullptr;
}

void TWinControl::DestroyWnd() {
    HWND Window = FHandle;
    if (!Window)
        return;
    // Stop dispatching, give back what hangs on the window, then let the window go.
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    FreeWindowContexts(Window);
    // EffectiveWindow also covers windowless children, which live in this window and lose the
    // mouse along with it. The comparison has to happen while FHandle is still set.
    if (GMouseControl && GMouseControl->EffectiveWindow() == Window)
        GMouseControl = nullptr;
    if (GCaptureControl && GCaptureControl->EffectiveWindow() == Window)
        GCaptureControl = nullptr;
    // The user data is cleared by now, so the WM_CAPTURECHANGED that this causes goes to the
    // system's default handling and not to this object.
    if (GetCapture() == Window)
        ReleaseCapture();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    HWND Window = FHandle;
    if (!Window)
        return;
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    // Forgotten before the call, so that code running while the window is destroyed already finds
    // the control without one. Mouse tracking belongs to the window as well, and the next one has
    // to ask for it again.
    FHandle = nullptr;
    FTrackingMouse = false;
    DestroyWindow(Window);
}

void TWinControl::CreateHandle() {
    if (FHandle || IsDestroying())
        return;
    FControlState.Include(TControlStateFlag::csCreating);
    {
        TScopeExit Done([this] { FControlState.Exclude(TControlStateFlag::csCreating); });
        CreateWnd();
    }
    // Top-most first: a new child window starts below its siblings, so each one is made in its place in the order of
    // Controls and none has to be moved there. A hidden child gets its window when it is first shown or asked for
    // (CMVisibleChanged, Handle): windows cost the system time and memory, and a form whose pages start hidden need
    // not pay for them before they appear.
    const std::vector<TControl*> Children(FControls);
    // Creating a window runs code that may move children elsewhere. The test of FParent leaves out
    // those that are in the copied list but no longer belong here.
    for (auto It = Children.rbegin(); It != Children.rend(); ++It)
        if (TControl* C = *It; C->IsWindowed() && C->FParent == this && C->FVisible)
            static_cast<TWinControl*>(C)->CreateHandle();
    // The client area now has its real size and the visible children have their windows, so the
    // layout is done once for all of them.
    Realign();
}

TRect TWinControl::GetClientRect() {
    if (FHandle) {
        RECT R;
        if (::GetClientRect(FHandle, &R))
            return R;
    }
    return TControl::GetClientRect();
}

void TWinControl::ChangeScale(int M, int D, bool IsDpiChange) {
    // M / D is the scale factor: with 120 / 96 a padding of 4 becomes 5. Equal values change
    // nothing, and a D of 0 gives no factor.
    if (M == D || D == 0)
        return;
    // Holds back the layout while this control and its children are scaled one after the other. A
    // pass in between would mix old and new sizes.
    DisableAlign();
    try {
        TControl::ChangeScale(M, D, IsDpiChange);
        FPadding->SetBounds(MulDiv(FPadding->Left(), M, D), MulDiv(FPadding->Top(), M, D),
                            MulDiv(FPadding->Right(), M, D), MulDiv(FPadding->Bottom(), M, D));
        for (TControl* C : std::vector<TControl*>(FControls))
            if (C->FParent == this)
                C->ChangeScale(M, D, IsDpiChange);
    } catch (...) {
        // The level has to come down again on this way out too, or the control would not lay out
        // its children any more.
        EnableAlign();
        throw;
    }
    // Anchor distances measured at the old scale would move the children back.
    for (TControl* C : FControls)
        C->UpdateAnchorRules();
    // Drops the client size remembered at the old scale. The pending flag then makes EnableAlign
    // run a layout even if no child asked for one, unless an outer DisableAlign still holds it
    // back.
    FAnchorState = TAnchorState{};
    FAlignPending = true;
    EnableAlign();
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
}

// --- Painting ----------------------------------------------------------------------------------------------------

void TWinControl::PaintHandler(HDC DC) {
    {
        const int Saved = SaveDC(DC);
        TScopeExit Restore([&] { RestoreDC(DC, Saved); });
        // Opaque windowless children cover their part: the control's own painting leaves it out.
        for (const TControl* C : FControls)
            if (!C->IsWindowed() && C->FVisible && C->FControlStyle.Contains(TControlStyleFlag::csOpaque))
                ExcludeClipRect(DC, C->FLeft, C->FTop, C->FLeft + C->FWidth, C->FTop + C->FHeight);
        PaintWindow(DC);
    }
    // Outside the block above, because the areas of opaque children are cut out of the clipping
    // there. They have to be restored before those children can draw.
    PaintControls(DC, nullptr);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
    // Painting starts at First and covers what lies above it. A null First, or one that is not a
    // child of this control, means all children.
    size_t Start = 0;
    if (First) {
        const auto It = std::find(FControls.begin(), FControls.end(), First);
        if (It != FControls.end())
            Start = size_t(It - FControls.begin());
    }
    const std::vector<TControl*> Children(FControls.begin() + std::ptrdiff_t(Start), FControls.end());
    for (TControl* C : Children) {
        if (C->IsWindowed() || !(C->FVisible || C->IsDesigning()))
            continue;
        const TRect B = C->BoundsRect();
        if (!RectVisible(DC, &B))
            continue;
        const int Saved = SaveDC(DC);
        TScopeExit Restore([&] { RestoreDC(DC, Saved); });
        // The child paints as if it had a window of its own: its top left corner is 0, 0 and
        // nothing it draws gets past its bounds.
        OffsetViewportOrgEx(DC, C->FLeft, C->FTop, nullptr);
        IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
        // One faulty control must not keep the others (and the rest of the window) from being painted.
        try {
            C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        } catch (...) {
            Platform::Threads::HandleUnhandledException(std::current_exception());
        }
    }
}

void TWinControl::EraseBackground(HDC DC) {
    if (FParentBackground && FParent) {
        DrawParentBackground(DC);
        return;
    }
    const TRect Client = GetClientRect();
    UniqueGdiObject Brush(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(DC, &Client, HBRUSH(Brush.get()));
}

void TWinControl::DrawParentBackground(HDC DC) {
    if (!FParent)
        return;
    const TPoint Offset = ClientToParent(TPoint{0, 0});
    const TRect Client = GetClientRect();
    const int Saved = SaveDC(DC);
    TScopeExit Restore([&] { RestoreDC(DC, Saved); });
    // Shifts the parent's picture so that the part behind this control lands on it. For a control
    // at 30, 40 the origin moves by -30, -40, and the parent's point 30, 40 falls on 0, 0. The
    // clip rectangle below is given in the parent's coordinates for that reason.
    OffsetViewportOrgEx(DC, -Offset.x, -Offset.y, nullptr);
    IntersectClipRect(DC, Offset.x, Offset.y, Offset.x + Client.right, Offset.y + Client.bottom);
    // W == L: erase even when the parent is double buffered (this is a copy of its picture, not its window).
    FParent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    FParent->PaintWindow(DC);
    FParent->PaintControls(DC, nullptr);
}

// --- Messages ----------------------------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
    // A case that returns has finished the message; one that breaks hands it on to
    // TControl::WndProc at the end.
    switch (Message.Msg) {
        case WM_PAINT:
            WMPaint(Message);
            return;
        case WM_PRINTCLIENT:
            // Painting into a context the caller gives (PrintWindow, animations of the system).
            if (Message.LParam & PRF_ERASEBKGND)
                Perform(WM_ERASEBKGND, Message.WParam, Message.WParam);
            Perform(WM_PAINT, Message.WParam, 0);
            Message.Result = 0;
            return;
        case WM_ERASEBKGND:
            WMEraseBkgnd(Message);
            return;
        case WM_NCPAINT:
            // A child window without frame or scroll bars has nothing outside its client area to paint; the
            // system's handling would still take a window context and compute its clipping, for every child of
            // a window that appears.
            if (FHandle && (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD)) {
                RECT Window{}, Client{};
                if (::GetWindowRect(FHandle, &Window) && ::GetClientRect(FHandle, &Client) &&
                    Window.right - Window.left == Client.right && Window.bottom - Window.top == Client.bottom) {
                    Message.Result = 0;
                    return;
                }
            }
            break;
        case WM_SIZE:
            WMSize(Message);
            return;
        case WM_MOVE:
            WMMove(Message);
            return;
        case WM_WINDOWPOSCHANGED:
            WMWindowPosChanged(Message);
            return;
        case WM_NCHITTEST:
            WMNCHitTest(Message);
            return;
        case WM_SETCURSOR:
            WMSetCursor(Message);
            return;
        case WM_MOUSEWHEEL:
            WMMouseWheel(Message);
            return;
        case WM_DPICHANGED_AFTERPARENT:
            WMDpiChangedAfterParent(Message);
            return;
        case WM_GETDLGCODE:
            WMGetDlgCode(Message);
            return;
        case WM_KEYDOWN:
            KeyChain(Message, CN_KEYDOWN, &TWinControl::WMKeyDown);
            return;
        case WM_SYSKEYDOWN:
            KeyChain(Message, CN_SYSKEYDOWN, &TWinControl::WMKeyDown);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            KeyChain(Message, CN_KEYUP, &TWinControl::WMKeyUp);
            return;
        case WM_CHAR:
            KeyChain(Message, CN_CHAR, &TWinControl::WMChar);
            return;
        case WM_SYSCHAR:
            // Characters typed with Alt raise no KeyPress. They go to the default handling, which
            // looks for a menu with that letter.
            KeyChain(Message, CN_SYSCHAR, &TWinControl::DefaultHandler);
            return;
        case CN_KEYDOWN:
            CNKeyDown(Message);
            return;
        case CN_KEYUP:
            CNKeyUp(Message);
            return;
        case CN_CHAR:
            CNChar(Message);
            return;
        case CM_DIALOGKEY:
            CMDialogKey(Message);
            return;
        case WM_SETFOCUS:
            WMSetFocus(Message);
            return;
        case WM_KILLFOCUS:
            WMKillFocus(Message);
            return;
        case WM_MOUSELEAVE:
            // The system ends tracking with this message, so the next mouse move has to ask for it
            // again.
            FTrackingMouse = false;
            if (GMouseControl && GMouseControl->EffectiveWindow() == FHandle) {
                UpdateMouseControl(nullptr);
                if (ApplicationHooks().MouseOver)
                    ApplicationHooks().MouseOver(nullptr);
            }
            DefaultHandler(Message);
            return;
        case WM_CAPTURECHANGED:
            // LParam names the window that gains the capture. If it is this one, the capture has
            // only passed between controls that share the window, and the holder stays.
            if (GCaptureControl && reinterpret_cast<HWND>(Message.LParam) != FHandle &&
                GCaptureControl->EffectiveWindow() == FHandle)
                GCaptureControl = nullptr;
            DefaultHandler(Message);
            return;
        case WM_CANCELMODE:
            if (GCaptureControl && GCaptureControl->EffectiveWindow() == FHandle)
                GCaptureControl->SetMouseCapture(false);
            DefaultHandler(Message);
            return;
        case WM_CONTEXTMENU: {
            // A windowless child under the pointer has the first say.
            const TPoint Screen = PointFromLParam(Message.LParam);
            // A menu asked for by keyboard comes with -1, -1 instead of a position, so no child is
            // looked up for it.
            if (!(Screen.x == -1 && Screen.y == -1))
                if (TControl* C = ControlAtPos(ScreenToClient(Screen), false)) {
                    Message.Result = C->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
                    if (Message.Result != 0)
                        return;
                }
            break;
        }
        // Menu items and accelerators send an LParam of 0; they have no control to go back to and
        // take the base handling.
        case WM_COMMAND:
            // Notifications of child windows go back to the control they concern.
            if (Message.LParam)
                if (TWinControl* C = FindControl(reinterpret_cast<HWND>(Message.LParam)); C && C != this) {
                    Message.Result = C->Perform(CN_COMMAND, Message.WParam, Message.LParam);
                    return;
                }
            break;
        case WM_NOTIFY:
            if (const auto* Header = reinterpret_cast<const NMHDR*>(Message.LParam))
                if (TWinControl* C = FindControl(Header->hwndFrom); C && C != this) {
                    Message.Result = C->Perform(CN_NOTIFY, Message.WParam, Message.LParam);
                    return;
                }
            break;
        case WM_DRAWITEM:
            if (const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
                Item && Item->CtlType != ODT_MENU)
                if (TWinControl* C = FindControl(Item->hwndItem); C && C != this) {
                    Message.Result = C->Perform(CN_DRAWITEM, Message.WParam, Message.LParam);
                    return;
                }
            break;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
            // The child may choose its own colours. The message number added to CN_BASE keeps the
            // four kinds apart, and a result of 0 means that the child has no brush to offer, so
            // the normal handling supplies one.
            if (TWinControl* C = FindControl(reinterpret_cast<HWND>(Message.LParam)); C && C != this)
                if (const LRESULT Brush = C->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam)) {
                    Message.Result = Brush;
                    return;
                }
            break;
        case CM_SHOWHINTCHANGED:
            // The value spreads downwards: each child that follows its parent and differs takes it
            // over and passes it on by the same message. Children that already agree are skipped.
            for (TControl* C : std::vector<TControl*>(FControls))
                if (C->FParentShowHint && C->FShowHint != FShowHint) {
                    C->FShowHint = FShowHint;
                    C->Perform(CM_SHOWHINTCHANGED, 0, 0);
                }
            return;
        case WM_NCDESTROY:
            // The window goes from outside (its parent's or owner's window was destroyed): the default handling
            // first, while the handle is still ours, then forget it.
            DefaultHandler(Message);
            WindowDestroyed();
            return;
        case WM_MOUSEMOVE: {
            // WM_MOUSELEAVE is sent only on request and once per request. The flag saves asking
            // again on every move.
            if (FHandle && !FTrackingMouse) {
                TRACKMOUSEEVENT Track{sizeof(Track), TME_LEAVE, FHandle, 0};
                FTrackingMouse = TrackMouseEvent(&Track) != FALSE;
            }
            const TPoint P = PointFromLParam(Message.LParam);
            const TRect Client = GetClientRect();
            TControl* Over = nullptr;
            // While the mouse is captured, moves arrive from outside the client area as well. Over
            // then stays null, and the control that was under the pointer is told that the mouse
            // has left.
            if (RectContains(Client, P)) {
                Over = ControlAtPos(P, false);
                if (!Over)
                    Over = this;
            }
            UpdateMouseControl(Over);
            if (ApplicationHooks().MouseOver)
                ApplicationHooks().MouseOver(Over);
            if (IsControlMouseMsg(Message))
                return;
            break;
        }
        default:
            if (IsRoutedMouseMessage(Message.Msg)) {
                if (IsButtonDown(Message.Msg) && ApplicationHooks().CancelHint)
                    ApplicationHooks().CancelHint();
                if (IsControlMouseMsg(Message))
                    return;
            }
            break;
    }
    TControl::WndProc(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // The layer's own notifications mean nothing to the system.
    if (Message.Msg >= CM_BASE && Message.Msg < CN_BASE + 0x400)
        return;
    // Without a window there is no system handling to call, and Result stays as it was.
    if (FHandle)
        Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* Target = nullptr;
    // While something holds the capture, the position does not matter. If the holder is not a
    // windowless child of this control, there is no target and the message is handled by this
    // control itself.
    if (GCaptureControl) {
        // A windowless child that holds the capture gets everything its parent's window receives.
        if (GCaptureControl->FParent == this && !GCaptureControl->IsWindowed())
            Target = GCaptureControl;
    } else {
        Target = ControlAtPos(PointFromLParam(Message.LParam), false);
    }
    if (!Target)
        return false;
    // The point is shifted to the target: 50, 60 in the window becomes 10, 40 for a child at 40,
    // 20. For a child that holds the capture the values may be negative or beyond its size.
    const TPoint P = PointFromLParam(Message.LParam);
    Message.Result =
        Target->Perform(Message.Msg, Message.WParam, LParamFromPoint(TPoint{P.x - Target->FLeft, P.y - Target->FTop}));
    // The window's default handling of a right release raises WM_CONTEXTMENU, which comes back to the child.
    if (Message.Msg == WM_RBUTTONUP)
        DefaultHandler(Message);
    return true;
}

void TWinControl::UpdateMouseControl(TControl* Target) {
    if (GMouseControl == Target)
        return;
    // The new target is stored before the old one is told, so that a change of GMouseControl made
    // by the leave handler shows up in the test below.
    TControl* Old = GMouseControl;
    GMouseControl = Target;
    if (Old)
        Old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have freed the target (which clears GMouseControl).
    if (Target && GMouseControl == Target)
        Target->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::WindowDestroyed() {
    // Called when the window is already going, so nothing is destroyed here. As FHandle is cleared
    // first, the mouse and capture controls are compared with this object and its windowless
    // children, not by window as in DestroyWnd.
    HWND Window = FHandle;
    FHandle = nullptr;
    FTrackingMouse = false;
    FreeWindowContexts(Window);
    if (GMouseControl && (GMouseControl == this || (GMouseControl->FParent == this && !GMouseControl->IsWindowed())))
        GMouseControl = nullptr;
    if (GCaptureControl &&
        (GCaptureControl == this || (GCaptureControl->FParent == this && !GCaptureControl->IsWindowed())))
        GCaptureControl = nullptr;
}

void TWinControl::KeyChain(TMessage& Message, UINT Notification, void (TWinControl::*Handler)(TMessage&)) {
    // Keeps the scan code and the extended-key bit and drops the repeat count and the other flags.
    // The left arrow key with an LParam of 0x014B0001 gives 0x14B.
    const UINT ScanCode = (UINT(Message.LParam) >> 16) & 0x1FF;
    const bool IsKeyDown = Notification == CN_KEYDOWN || Notification == CN_SYSKEYDOWN;
    if (IsKeyDown) {
        // A new key press ends the wait for the previous key's character. A consumed key that
        // makes no character, such as an arrow, would otherwise leave the flag standing.
        GSwallowChar = false;
        if (ApplicationHooks().CancelHint)
            ApplicationHooks().CancelHint();
    } else if ((Notification == CN_CHAR || Notification == CN_SYSCHAR) && GSwallowChar) {
        // Cleared whether or not the scan code matches, so at most one character is dropped for a
        // consumed key.
        GSwallowChar = false;
        if (ScanCode == GSwallowScanCode) {
            Message.Result = 0;
            return;
        }
    }
    // The control gets the CN_ notification first, which for a key press may lead on to the dialog
    // keys. A result other than 0 means the key is used up, and neither the events nor the default
    // handling see it.
    if (Perform(Notification, Message.WParam, Message.LParam) != 0) {
        if (IsKeyDown) {
            // Kept per thread and not in the control, because a consumed Tab has moved the focus
            // by now: its WM_CHAR arrives at another control, where KeyChain drops it.
            GSwallowChar = true;
            GSwallowScanCode = ScanCode;
        }
        Message.Result = 0;
        return;
    }
    (this->*Handler)(Message);
}

// Runs a key event first on the top-level control, if that previews keys, and then on this one.
// Handlers get the key by reference: setting it to 0 consumes it, and true is returned. Any other
// change is written back to WParam, so a KeyPress that turns "a" into "A" makes the default
// handling see "A".
template <class TKey, class TFire>
bool TWinControl::DoKeyEvent(TMessage& Message, TFire Fire) {
    TKey Key = TKey(Message.WParam);
    TWinControl* Top = TopLevelParent();
    if (Top && Top != this && Top->KeyPreviewActive()) {
        Fire(*Top, Key);
        if (Key == 0)
            return true;
    }
    Fire(*this, Key);
    if (Key == 0)
        return true;
    Message.WParam = WPARAM(Key);
    return false;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    // Read once, so that the previewing form and the control see the same state of the modifier
    // keys.
    const TShiftState Shift = KeyboardShiftState();
    return DoKeyEvent<WORD>(Message, [Shift](TWinControl& Target, WORD& Key) { Target.KeyDown(Key, Shift); });
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    const TShiftState Shift = KeyboardShiftState();
    return DoKeyEvent<WORD>(Message, [Shift](TWinControl& Target, WORD& Key) { Target.KeyUp(Key, Shift); });
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    return DoKeyEvent<wchar_t>(Message, [](TWinControl& Target, wchar_t& Key) { Target.KeyPress(Key); });
}

void TWinControl::DoEnter() {
    if (FOnEnter)
        FireEvent([&] { FOnEnter(this); });
}

void TWinControl::DoExit() {
    if (FOnExit)
        FireEvent([&] { FOnExit(this); });
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (FOnKeyDown)
        FireEvent([&] { FOnKeyDown(this, Key, Shift); });
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (FOnKeyUp)
        FireEvent([&] { FOnKeyUp(this, Key, Shift); });
}

void TWinControl::KeyPress(wchar_t& Key) {
    if (FOnKeyPress)
        FireEvent([&] { FOnKeyPress(this, Key); });
}

// Decides whether a key press is a dialog key. Result 0 lets KeyChain go on to WMKeyDown, and 1
// stops it. Keys other than those listed get no mask and are never offered to the form from here.
void TWinControl::CNKeyDown(TMessage& Message) {
    const WORD Key = WORD(Message.WParam);
    UINT Mask = 0;
    switch (Key) {
        case VK_TAB:
            Mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            Mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            Mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
    }
    Message.Result = 0;
    // A control that needs the key itself says so in its answer to WM_GETDLGCODE. With FWantTabs
    // set, Tab meets DLGC_WANTTAB, the result stays 0 and the key arrives as an ordinary one.
    if (Mask == 0 || IsDesigning() || (UINT(Perform(WM_GETDLGCODE, 0, 0)) & Mask) != 0)
        return;
    if (TWinControl* Top = TopLevelParent())
        if (Top->Perform(CM_DIALOGKEY, Key, Message.LParam) != 0)
            Message.Result = 1;
}

// A result of 0 lets KeyChain carry on with the normal handling; an override returns something
// else to use up the key. The same holds for CNChar.
void TWinControl::CNKeyUp(TMessage& Message) {
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 0;
}

void TWinControl::CMDialogKey(TMessage& Message) {
    // Windowed children answer the message in the same way, so the key passes down through the
    // tree until a control takes it and sets a result.
    Broadcast(Message);
}

void TWinControl::WMGetDlgCode(TMessage& Message) {
    // Speaks for Tab and the arrows only. A control that wants Enter or Escape for itself has to
    // add DLGC_WANTALLKEYS in an override, as CNKeyDown tests that bit for them.
    Message.Result = (FWantTabs ? DLGC_WANTTAB : 0) | (FWantArrows ? DLGC_WANTARROWS : 0);
}

void TWinControl::WMKeyDown(TMessage& Message) {
    // A key that a handler set to 0 ends here and does not reach the system. WMKeyUp and WMChar
    // follow the same rule.
    if (!DoKeyDown(Message))
        DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message))
        DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
    if (!DoKeyPress(Message))
        DefaultHandler(Message);
}

void TWinControl::WMSetFocus(TMessage& Message) {
    // The top-level control hears of the change before OnEnter runs.
    if (TWinControl* Top = TopLevelParent())
        Top->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
    DoEnter();
    DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TMessage& Message) {
    DoExit();
    DefaultHandler(Message);
}

void TWinControl::WMPaint(TMessage& Message) {
    // A context in WParam means painting on request, for a copy, a buffer or a parent's
    // background. Nothing is validated then, and the window's update region stays as it is.
    if (Message.WParam) {
        PaintHandler(reinterpret_cast<HDC>(Message.WParam));
        return;
    }
    HWND Window = FHandle;
    if (!Window)
        return;
    PAINTSTRUCT PS;
    HDC DC = BeginPaint(Window, &PS);
    if (!DC)
        return;
    // The update region is validated even when a paint handler throws, or the window would paint forever.
    TScopeExit End([&] { EndPaint(Window, &PS); });
    FInBeginPaint = true;
    TScopeExit Painted([this] { FInBeginPaint = false; });
    const TRect Area = PS.rcPaint;
    if (FDoubleBuffered && !IsRectEmpty(&Area)) {
        UniqueMemoryDC Memory(CreateCompatibleDC(DC));
        // As large as the area to be painted, not the whole window. It is made to match the
        // window's context; one made from the fresh memory context would be monochrome.
        UniqueGdiObject Picture(CreateCompatibleBitmap(DC, RectWidth(Area), RectHeight(Area)));
        if (Memory && Picture) {
            HDC MemDC = Memory.get();
            HGDIOBJ Old = SelectObject(MemDC, Picture.get());
            // A bitmap cannot be deleted while it is selected. This guard is declared last and so
            // runs first, before Picture and Memory are released.
            TScopeExit Deselect([&] { SelectObject(MemDC, Old); });
            // Lets the painting code keep using window coordinates. For an area of 100, 50, 300,
            // 150 the bitmap is 200 by 100, and the window's point 100, 50 falls on its pixel 0,
            // 0.
            SetViewportOrgEx(MemDC, -Area.left, -Area.top, nullptr);
            IntersectClipRect(MemDC, Area.left, Area.top, Area.right, Area.bottom);
            Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(MemDC), reinterpret_cast<LPARAM>(MemDC));
            Perform(WM_PAINT, reinterpret_cast<WPARAM>(MemDC), 0);
            // Back to plain bitmap coordinates, since the copy below reads its source from 0, 0.
            SetViewportOrgEx(MemDC, 0, 0, nullptr);
            BitBlt(DC, Area.left, Area.top, RectWidth(Area), RectHeight(Area), MemDC, 0, 0, SRCCOPY);
            return;
        }
    }
    PaintHandler(DC);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    // Tells the system that the background is taken care of, also where the erasing is skipped
    // below.
    Message.Result = 1;
    // An opaque control covers everything itself; a double-buffered one erases into its buffer (W == L).
    if (FControlStyle.Contains(TControlStyleFlag::csOpaque))
        return;
    if (FDoubleBuffered && Message.WParam != WPARAM(Message.LParam))
        return;
    if (Message.WParam)
        EraseBackground(reinterpret_cast<HDC>(Message.WParam));
}

void TWinControl::WMSize(TMessage& Message) {
    // A minimized window has no useful size. Bounds and layout are kept for the time it is
    // restored.
    if (Message.WParam != SIZE_MINIMIZED) {
        UpdateBounds();
        const TRect Client = GetClientRect();
        // The layout is repeated only if the client area differs from the one the last anchor pass
        // recorded; SetBounds asks for a layout of its own as well.
        if (Client.right != FAnchorState.LastClientWidth || Client.bottom != FAnchorState.LastClientHeight)
            Realign();
    }
    DefaultHandler(Message);
}

void TWinControl::WMMove(TMessage& Message) {
    UpdateBounds();
    DefaultHandler(Message);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    UpdateBounds();
    DefaultHandler(Message);  // sends WM_SIZE and WM_MOVE
}

void TWinControl::WMNCHitTest(TMessage& Message) {
    DefaultHandler(Message);
}

void TWinControl::WMSetCursor(TMessage& Message) {
    // The system also offers this message to parents of the window under the pointer. The test
    // limits the choice below to this window's own client area.
    if (FHandle && reinterpret_cast<HWND>(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
        // A cursor set for the whole screen wins. Next comes the one of the windowless child under
        // the pointer, or of the child holding the capture, then this control's own. If all are
        // crDefault, the default handling shows the cursor of the window class.
        TCursor Cursor = ApplicationHooks().ScreenCursor ? ApplicationHooks().ScreenCursor() : crDefault;
        if (Cursor == crDefault) {
            POINT Screen;
            GetCursorPos(&Screen);
            TControl* Over = nullptr;
            if (GCaptureControl && GCaptureControl->FParent == this && !GCaptureControl->IsWindowed())
                Over = GCaptureControl;
            else
                Over = ControlAtPos(ScreenToClient(Screen), false);
            Cursor = Over && Over->FCursor != crDefault ? Over->FCursor : FCursor;
        }
        if (Cursor != crDefault) {
            ::SetCursor(CursorHandle(Cursor));
            Message.Result = TRUE;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMMouseWheel(TMessage& Message) {
    // The wheel goes to the windowless child under the pointer, if any; it passes the wheel up to its parents
    // until one handles it.
    TControl* Target = ControlAtPos(ScreenToClient(PointFromLParam(Message.LParam)), false);
    if (!Target)
        Target = this;
    if (Target->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam) != 0) {
        Message.Result = 0;
        return;
    }
    // The whole chain of controls had it; only a window of other code above it may still want it.
    if (!FParent)
        DefaultHandler(Message);
}

void TWinControl::WMDpiChangedAfterParent(TMessage& Message) {
    if (FHandle) {
        const int PPI = WindowPixelsPerInch(FHandle);
        // A control that already has the new resolution is left alone, so that it is not scaled
        // twice.
        if (PPI != FCurrentPPI)
            ScaleForPPI(PPI);
    }
    DefaultHandler(Message);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (FHandle) {
        // The focus moves to the top-level window before this one is disabled. Keys sent to a
        // disabled window would otherwise be lost.
        if (!FEnabled) {
            // A disabled window keeps no focus.
            HWND Focus = GetFocus();
            if (Focus && (Focus == FHandle || IsChild(FHandle, Focus)))
                if (TWinControl* Top = TopLevelParent(); Top && Top != this && Top->FHandle)
                    ::SetFocus(Top->FHandle);
        }
        if (!IsDesigning())
            EnableWindow(FHandle, FEnabled ? TRUE : FALSE);
    }
    TControl::CMEnabledChanged(Message);
}

void TWinControl::CMVisibleChanged(TMessage&) {
    if (!FHandle) {
        // A child that has no window yet (it was hidden when its parent's window was made) or whose window was
        // let go gets one when it shows in a parent that has one.
        if (FVisible && FParent && FParent->FHandle)
            CreateHandle();
        return;
    }
    if (!FVisible) {
        // A hidden window keeps no focus.
        HWND Focus = GetFocus();
        if (Focus && (Focus == FHandle || IsChild(FHandle, Focus)))
            if (TWinControl* Top = TopLevelParent(); Top && Top != this && Top->FHandle)
                ::SetFocus(Top->FHandle);
    }
    // SW_SHOWNA shows the window without activating it, so making a control visible does not take
    // the focus.
    ShowWindow(FHandle, FVisible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::CMColorChanged(Message);
    for (TControl* C : std::vector<TControl*>(FControls))
        C->Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::CMFontChanged(Message);
    for (TControl* C : std::vector<TControl*>(FControls))
        C->Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TWinControl::CMTextChanged(TMessage& Message) {
    TControl::CMTextChanged(Message);
}

void TWinControl::UpdateBounds() {
    // The rectangle of a minimized window would overwrite the bounds it has to return to.
    if (!FHandle || IsIconic(FHandle))
        return;
    RECT R;
    if (!GetWindowRect(FHandle, &R))
        return;
    // Bounds of a child count from its parent's client area, those of other windows from the
    // screen. A child at 510, 340 on the screen, in a client area that starts at 500, 300, gets
    // 10, 40. The style is tested because GetParent returns the owner for a popup window.
    if (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD)
        if (HWND ParentWnd = GetParent(FHandle))
            MapWindowPoints(HWND_DESKTOP, ParentWnd, reinterpret_cast<POINT*>(&R), 2);
    UpdateBoundsRect(R);
}

void TWinControl::UpdateZOrder() {
    if (!FHandle || !FParent)
        return;
    // Below the nearest windowed sibling that lies above this control in Controls; at the top without one.
    HWND After = HWND_TOP;
    const auto& Siblings = FParent->FControls;
    // With siblings A, this, L, B, where L is windowless, the walk passes over L and stops at B,
    // and the window is placed right below B. Siblings that have no window yet are passed over as
    // well.
    auto It = std::find(Siblings.begin(), Siblings.end(), this);
    if (It != Siblings.end())
        for (++It; It != Siblings.end(); ++It)
            if ((*It)->IsWindowed())
                if (HWND Above = static_cast<TWinControl*>(*It)->FHandle) {
                    After = Above;
                    break;
                }
    // Already there (a window made after the siblings above it starts below them): moving it would cost the window
    // system a round of its own for nothing.
    if (::GetWindow(FHandle, GW_HWNDPREV) == (After == HWND_TOP ? nullptr : After))
        return;
    SetWindowPos(FHandle, After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// ---------------------------------------------------------------------------------------------------------------
// The window procedure of every window of this layer.

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWinControl* Control = nullptr;
    // Binds the window to its control, whose pointer CreateWindowHandle passed along. Messages
    // that come even earlier, as top-level windows get, find no user data and take the default
    // handling below.
    if (Msg == WM_NCCREATE) {
        const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
        Control = static_cast<TWinControl*>(Create->lpCreateParams);
        if (Control) {
            SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Control));
            Control->FHandle = Wnd;
        }
    } else {
        Control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    }
    if (!Control)
        return DefWindowProcW(Wnd, Msg, WParam, LParam);
    TMessage Message{Msg, WParam, LParam, 0};
    // Releases that the handlers ask for wait until the message is done. A control freed outright by what it runs
    // (a form freeing itself on its release message, say): past this point only the guard tells whether it is still
    // there.
    TDispatchHold Hold;
    TAliveGuard Guard(Control);
    // An exception must not leave the window procedure, because the callers above it are the
    // system's own frames. It is reported here instead.
    try {
        Control->WndProc(Message);
    } catch (...) {
        Platform::Threads::HandleUnhandledException(std::current_exception());
        // These results make the system give up the creation, so CreateWindowExW returns null and
        // CreateWnd throws. For other messages the window lives on after the report.
        if (Msg == WM_NCCREATE)
            Message.Result = FALSE;
        else if (Msg == WM_CREATE)
            Message.Result = -1;
    }
    if (Msg == WM_NCDESTROY) {
        SetWindowLongPtrW(Wnd, GWLP_USERDATA, 0);
        // Also when an override kept the message from the base handling: the handle must not outlive the window.
        if (Guard.Alive() && Control->FHandle == Wnd)
            Control->WindowDestroyed();
    }
    return Message.Result;
}

}  // namespace Platform::Controls
