#include "Platform.Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "Platform.Threads.h"

#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace Platform::Controls {

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

using Platform::Classes::csDesigning;
using Platform::Graphics::ColorToRGB;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Handles::UniqueGdiObject;
using Platform::Handles::UniqueMemoryDC;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// The control under the mouse and the one holding the capture, as far as this layer's windows know. Both are
// cleared by the control's destructor and when its window goes, so they never point at a destroyed control.
TControl* GMouseControl = nullptr;    // not owned
TControl* GCaptureControl = nullptr;  // not owned


template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F Fn) : FFn(std::move(Fn)) {}
    ~TScopeExit() { FFn(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FFn;
};

// A key that was consumed as a dialog key (Tab moving the focus) must not arrive as a character as well: the
// message loop has already translated it into a WM_CHAR by the time the window procedure sees the key.
thread_local bool GSwallowChar = false;
thread_local UINT GSwallowScanCode = 0;

// Canvases that hold a context they asked a window (or the screen) for.
std::mutex GCanvasMutex;
std::vector<TControlCanvas*> GCanvasesWithContext;

TPoint PointFromLParam(LPARAM LParam) {
    return TPoint{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
}

LPARAM LParamFromPoint(TPoint P) {
    return MAKELPARAM(WORD(P.x & 0xFFFF), WORD(P.y & 0xFFFF));
}

bool Contains(const TRect& R, TPoint P) {
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

// Gives back the contexts that canvases took from Window (all of them for a null window that is not asked).
template <class Pred>
void FreeContextsWhere(Pred Matches) {
    std::vector<TControlCanvas*> Selected;
    {
        std::lock_guard<std::mutex> Lock(GCanvasMutex);
        for (TControlCanvas* C : GCanvasesWithContext)
            if (Matches(C))
                Selected.push_back(C);
    }
    for (TControlCanvas* C : Selected)
        if (C->TryLock()) {
            C->FreeHandle();
            C->Unlock();
        }
}

void FreeWindowContexts(HWND Window) {
    if (Window)
        FreeContextsWhere([Window](const TControlCanvas* C) { return C->ContextWindow() == Window; });
}

void FreeControlContexts(const TControl* Control) {
    FreeContextsWhere([Control](const TControlCanvas* C) { return C->Control() == Control; });
}

// The window classes of this layer: one per name and class style. A name taken by a class of other code, or by
// one of ours with another style, gets a numbered variant.
std::wstring RegisterControlClass(const std::wstring& Name, UINT Style) {
    static std::mutex Mutex;
    static std::map<std::pair<std::wstring, UINT>, std::wstring> Registered;
    std::lock_guard<std::mutex> Lock(Mutex);
    const auto Key = std::make_pair(Name, Style);
    if (const auto It = Registered.find(Key); It != Registered.end())
        return It->second;
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    for (int Attempt = 0;; ++Attempt) {
        const std::wstring Actual = Attempt == 0 ? Name : Name + L"." + std::to_wstring(Attempt);
        WNDCLASSEXW Existing{};
        Existing.cbSize = sizeof(Existing);
        if (GetClassInfoExW(Instance, Actual.c_str(), &Existing)) {
            if (Existing.lpfnWndProc == StdWndProc && Existing.style == Style) {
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
        Class.lpszClassName = Actual.c_str();
        if (!RegisterClassExW(&Class))
            Platform::SysUtils::RaiseLastOSError();
        Registered[Key] = Actual;
        return Actual;
    }
}

using TGetDpiForWindow = UINT(WINAPI*)(HWND);

TGetDpiForWindow GetDpiForWindowFunction() {
    // Windows 10 1607 and later; older systems (and the fallback) use the screen's DPI.
    static const TGetDpiForWindow Fn = reinterpret_cast<TGetDpiForWindow>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return Fn;
}

// Draws Width rings of a raised or sunken edge inside R, shrinking it.
void Frame3D(HDC DC, TRect& R, TColor TopColor, TColor BottomColor, int Width) {
    UniqueGdiObject Top(CreateSolidBrush(ColorToRGB(TopColor)));
    UniqueGdiObject Bottom(CreateSolidBrush(ColorToRGB(BottomColor)));
    for (int I = 0; I < Width && R.right > R.left && R.bottom > R.top; ++I) {
        const TRect TopEdge{R.left, R.top, R.right, R.top + 1};
        const TRect LeftEdge{R.left, R.top, R.left + 1, R.bottom};
        const TRect BottomEdge{R.left, R.bottom - 1, R.right, R.bottom};
        const TRect RightEdge{R.right - 1, R.top, R.right, R.bottom};
        FillRect(DC, &BottomEdge, HBRUSH(Bottom.get()));
        FillRect(DC, &RightEdge, HBRUSH(Bottom.get()));
        FillRect(DC, &TopEdge, HBRUSH(Top.get()));
        FillRect(DC, &LeftEdge, HBRUSH(Top.get()));
        InflateRect(&R, -1, -1);
    }
}

bool IsButtonDown(UINT Msg) {
    return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
           Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}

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

thread_local TAliveGuard* TAliveGuard::Head = nullptr;

// ---------------------------------------------------------------------------------------------------------------
// Free routines.

HCURSOR CursorHandle(TCursor Cursor) {
    LPCWSTR Id = IDC_ARROW;
    switch (Cursor) {
        case crNone:
            return nullptr;
        case crCross:
            Id = IDC_CROSS;
            break;
        case crIBeam:
            Id = IDC_IBEAM;
            break;
        case crSizeNESW:
            Id = IDC_SIZENESW;
            break;
        case crSizeNS:
            Id = IDC_SIZENS;
            break;
        case crSizeNWSE:
            Id = IDC_SIZENWSE;
            break;
        case crSizeWE:
            Id = IDC_SIZEWE;
            break;
        case crUpArrow:
            Id = IDC_UPARROW;
            break;
        case crHourGlass:
            Id = IDC_WAIT;
            break;
        case crNo:
            Id = IDC_NO;
            break;
        case crAppStart:
            Id = IDC_APPSTARTING;
            break;
        case crHelp:
            Id = IDC_HELP;
            break;
        case crHandPoint:
            Id = IDC_HAND;
            break;
        case crSizeAll:
            Id = IDC_SIZEALL;
            break;
        default:
            break;
    }
    return LoadCursorW(nullptr, Id);
}

TShiftState KeyboardShiftState() {
    TShiftState Result;
    if (GetKeyState(VK_SHIFT) < 0)
        Result.Include(TShiftStateFlag::ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        Result.Include(TShiftStateFlag::ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(TShiftStateFlag::ssAlt);
    return Result;
}

TShiftState MouseShiftState(WPARAM WParam) {
    const WORD Keys = LOWORD(WParam);
    TShiftState Result;
    if (Keys & MK_SHIFT)
        Result.Include(TShiftStateFlag::ssShift);
    if (Keys & MK_CONTROL)
        Result.Include(TShiftStateFlag::ssCtrl);
    if (Keys & MK_LBUTTON)
        Result.Include(TShiftStateFlag::ssLeft);
    if (Keys & MK_RBUTTON)
        Result.Include(TShiftStateFlag::ssRight);
    if (Keys & MK_MBUTTON)
        Result.Include(TShiftStateFlag::ssMiddle);
    if (GetKeyState(VK_MENU) < 0)
        Result.Include(TShiftStateFlag::ssAlt);
    return Result;
}

int ScreenPixelsPerInch() {
    HDC DC = GetDC(nullptr);
    const int Result = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
    if (DC)
        ReleaseDC(nullptr, DC);
    return Result > 0 ? Result : 96;
}

int WindowPixelsPerInch(HWND Window) {
    if (Window)
        if (const TGetDpiForWindow Fn = GetDpiForWindowFunction())
            if (const UINT Dpi = Fn(Window))
                return int(Dpi);
    return ScreenPixelsPerInch();
}

void FreeDeviceContexts() {
    const DWORD Thread = GetCurrentThreadId();
    FreeContextsWhere([Thread](const TControlCanvas* C) { return C->ContextThread() == Thread; });
}

TApplicationHooks& ApplicationHooks() {
    static TApplicationHooks Hooks;
    return Hooks;
}

// ---------------------------------------------------------------------------------------------------------------
// TMargins, TPadding, TSizeConstraints

const TClassInfo& TMargins::StaticClassInfo() {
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

TMargins::TMargins(TControl* Control, int Initial)
    : FControl(Control), FLeft(Initial), FTop(Initial), FRight(Initial), FBottom(Initial) {}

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

void TSizeConstraints::Changed() {
    if (FControl)
        FControl->ConstraintsChanged();
    if (FOnChange)
        FOnChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::TControlCanvas(TControl* Control) : FControl(Control) {}

TControlCanvas::~TControlCanvas() {
    FreeHandle();
}

void TControlCanvas::FreeHandle() {
    if (!FOwnsDC)
        return;
    {
        std::lock_guard<std::mutex> Lock(GCanvasMutex);
        const auto It = std::find(GCanvasesWithContext.begin(), GCanvasesWithContext.end(), this);
        if (It != GCanvasesWithContext.end())
            GCanvasesWithContext.erase(It);
    }
    FOwnsDC = false;
    FWindow = nullptr;
    FThreadId = 0;
    SetHandle(nullptr);  // releases the context through the function given with it
}

void TControlCanvas::CreateHandle() {
    if (!FControl)
        return;
    HWND Window = FControl->EffectiveWindow();
    if (Window) {
        HDC DC = GetDC(Window);
        if (!DC)
            return;
        if (!FControl->IsWindowed()) {
            // A windowless control draws on its parent's window, in its own coordinates and within its bounds.
            SetViewportOrgEx(DC, FControl->Left(), FControl->Top(), nullptr);
            IntersectClipRect(DC, 0, 0, FControl->Width(), FControl->Height());
        }
        SetHandle(DC, [Window](HDC D) { ReleaseDC(Window, D); });
    } else {
        HDC DC = CreateCompatibleDC(nullptr);
        if (!DC)
            return;
        SetHandle(DC, [](HDC D) { DeleteDC(D); });
    }
    FWindow = Window;
    FThreadId = GetCurrentThreadId();
    FOwnsDC = true;
    std::lock_guard<std::mutex> Lock(GCanvasMutex);
    GCanvasesWithContext.push_back(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TControl

const TClassInfo& TControl::StaticClassInfo() {
    using Platform::Graphics::TFont;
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
    FFont->SetOnChange([this](TObject*) { FontChanged(); });
}

TControl::~TControl() {
    Destroying();
    TAliveGuard::ControlGone(this);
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
    const bool ParentGoing = OldParent->IsDestroying();
    if (!ParentGoing && FVisible)
        InvalidateControl(true);
    // A windowless control holds the mouse through its parent's window: that window lets it go with it.
    if (GCaptureControl == this && !IsWindowed()) {
        GCaptureControl = nullptr;
        if (OldParent->FHandle && GetCapture() == OldParent->FHandle)
            ReleaseCapture();
    }
    auto& Controls = OldParent->FControls;
    Controls.erase(std::remove(Controls.begin(), Controls.end(), this), Controls.end());
    auto& TabList = OldParent->FTabList;
    TabList.erase(std::remove_if(TabList.begin(), TabList.end(),
                                 [this](const TWinControl* C) { return static_cast<const TControl*>(C) == this; }),
                  TabList.end());
    FParent = nullptr;
    // A context taken through the old parent's window draws there no more.
    FreeControlContexts(this);
    if (!ParentGoing && FAlign != TAlign::alNone)
        OldParent->Realign();
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    if (AParent) {
        if (static_cast<TControl*>(AParent) == this)
            throw EInvalidOperation(L"A control cannot be its own parent");
        if (IsParentOf(AParent))
            throw EInvalidOperation(L"A control cannot be placed inside one of its own children");
    }
    LeaveParent();
    if (!AParent)
        return;
    AParent->FControls.push_back(this);
    if (IsWindowed())
        AParent->FTabList.push_back(static_cast<TWinControl*>(this));
    FParent = AParent;
    // A windowless control without a parent measured on a memory context; it draws through the new parent's
    // window from now on.
    if (!IsWindowed())
        FreeControlContexts(this);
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
    UpdateAnchorRules();
    if (FVisible)
        InvalidateControl(true);
    if (FAlign != TAlign::alNone)
        AParent->AlignControl(this);
}

void TControl::ConstrainNewSize(int& AWidth, int& AHeight) {
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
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

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainNewSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    if (FVisible)
        InvalidateControl(true);
    // A context taken for drawing outside painting carries the old origin.
    FreeControlContexts(this);
    TAliveGuard Guard(this);
    UpdateBoundsRect(Platform::Graphics::Bounds(ALeft, ATop, AWidth, AHeight));
    if (!Guard.Alive())
        return;  // freed by its OnResize
    if (FVisible)
        InvalidateControl(true);
    if (!(FParent && FParent->FControlState.Contains(TControlStateFlag::csAligning)))
        UpdateAnchorRules();
    RequestAlign();
}

void TControl::SetClientSize(int AWidth, int AHeight) {
    const TRect Client = GetClientRect();
    SetBounds(FLeft, FTop, FWidth - RectWidth(Client) + AWidth, FHeight - RectHeight(Client) + AHeight);
}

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

bool TControl::Showing() const {
    return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
    FParentShowHint = false;
    if (FShowHint == Value)
        return;
    FShowHint = Value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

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
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
    if (GMouseControl == this)
        if (HWND Window = EffectiveWindow())
            SendMessageW(Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(Window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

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

void TControl::InvalidateControl(bool Erase) {
    if (!FParent || !FParent->FHandle)
        return;
    const TRect R = BoundsRect();
    InvalidateRect(FParent->FHandle, &R, Erase ? TRUE : FALSE);
}

void TControl::Invalidate() {
    if (FVisible || IsDesigning())
        InvalidateControl(!FControlStyle.Contains(TControlStyleFlag::csOpaque));
}

void TControl::Update() {
    if (FParent && FParent->FHandle)
        UpdateWindow(FParent->FHandle);
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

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

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage Message{Msg, WParam, LParam, 0};
    WndProc(Message);
    return Message.Result;
}

void TControl::WndProc(TMessage& Message) {
    // A control without double clicks sees the second press of a double click as a plain press.
    if (!FControlStyle.Contains(TControlStyleFlag::csDoubleClicks) &&
        (Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK || Message.Msg == WM_MBUTTONDBLCLK))
        Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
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

void TControl::ScaleForPPI(int NewPPI) {
    if (NewPPI <= 0 || NewPPI == FCurrentPPI)
        return;
    ChangeScale(NewPPI, FCurrentPPI, true);
}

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
        TAliveGuard Guard(this);
        if (IsWindowed())
            static_cast<TWinControl*>(this)->Realign();
        if (Guard.Alive() && !IsLoading())
            Resize();
    }
}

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

bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    bool Resize = true;
    if (FOnCanResize)
        FOnCanResize(this, NewWidth, NewHeight, Resize);
    return Resize;
}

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
        FOnResize(this);
}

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
        TSizeConstraints& C = *FConstraints;
        TSizeConstraints Scaled(nullptr);
        Scaled.SetMaxWidth(MulDiv(C.MaxWidth(), M, D));
        Scaled.SetMaxHeight(MulDiv(C.MaxHeight(), M, D));
        Scaled.SetMinWidth(MulDiv(C.MinWidth(), M, D));
        Scaled.SetMinHeight(MulDiv(C.MinHeight(), M, D));
        C.Assign(&Scaled);
    }
    FCurrentPPI = MulDiv(FCurrentPPI, M, D);
    // A font that follows the parent's arrives scaled with it.
    if (!FParentFont || !FParent)
        FFont->SetHeight(MulDiv(FFont->Height(), M, D));
    if (IsDpiChange)
        FFont->SetPixelsPerInch(FCurrentPPI);
    SetBounds(L, T, W, H);
}

void TControl::Click() {
    if (FOnClick)
        FOnClick(this);
}

void TControl::DblClick() {
    if (FOnDblClick)
        FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseDown)
        FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnMouseUp)
        FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (FOnMouseMove)
        FOnMouseMove(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool Handled = false;
    TAliveGuard Guard(this);
    if (FOnMouseWheel)
        FOnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    if (Handled || !Guard.Alive())
        return Handled;
    // Whole notches become up and down steps; a high-resolution wheel's parts add up to notches first.
    FWheelAccumulator += WheelDelta;
    while (!Handled && std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
        const bool Down = FWheelAccumulator < 0;
        FWheelAccumulator += Down ? WHEEL_DELTA : -WHEEL_DELTA;
        Handled = Down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
        if (!Guard.Alive())
            return Handled;
    }
    return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (FOnMouseWheelDown)
        FOnMouseWheelDown(this, Shift, MousePos, Handled);
    return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool Handled = false;
    if (FOnMouseWheelUp)
        FOnMouseWheelUp(this, Shift, MousePos, Handled);
    return Handled;
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra) {
    const TPoint P = PointFromLParam(Message.LParam);
    MouseDown(Button, MouseShiftState(Message.WParam) | Extra, P.x, P.y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    const TPoint P = PointFromLParam(Message.LParam);
    MouseUp(Button, MouseShiftState(Message.WParam), P.x, P.y);
}

void TControl::WMLButtonDown(TMessage& Message) {
    TAliveGuard Guard(this);
    DefaultHandler(Message);
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
        FControlState.Include(TControlStateFlag::csClicked);
    DoMouseDown(Message, TMouseButton::mbLeft, {});
}

void TControl::WMLButtonUp(TMessage& Message) {
    TAliveGuard Guard(this);
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(false);
    if (FControlState.Contains(TControlStateFlag::csClicked)) {
        FControlState.Exclude(TControlStateFlag::csClicked);
        const TRect Client = GetClientRect();
        if (Contains(Client, PointFromLParam(Message.LParam)))
            Click();
        if (!Guard.Alive())
            return;
    }
    DoMouseUp(Message, TMouseButton::mbLeft);
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TControl::WMLButtonDblClk(TMessage& Message) {
    TAliveGuard Guard(this);
    DefaultHandler(Message);
    if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
        DblClick();
    if (Guard.Alive())
        DoMouseDown(Message, TMouseButton::mbLeft, {TShiftStateFlag::ssDouble});
}

void TControl::WMRButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, TMouseButton::mbRight, {});
}

void TControl::WMRButtonUp(TMessage& Message) {
    TAliveGuard Guard(this);
    DoMouseUp(Message, TMouseButton::mbRight);
    // The window's default handling turns the release into WM_CONTEXTMENU.
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TControl::WMMButtonDown(TMessage& Message) {
    DefaultHandler(Message);
    DoMouseDown(Message, TMouseButton::mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& Message) {
    TAliveGuard Guard(this);
    DoMouseUp(Message, TMouseButton::mbMiddle);
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TControl::WMMouseMove(TMessage& Message) {
    TAliveGuard Guard(this);
    DefaultHandler(Message);
    if (Guard.Alive()) {
        const TPoint P = PointFromLParam(Message.LParam);
        MouseMove(MouseShiftState(Message.WParam), P.x, P.y);
    }
}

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
        FOnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage&) {
    if (FOnMouseLeave)
        FOnMouseLeave(this);
}

void TControl::CMMouseWheel(TMessage& Message) {
    const TShiftState Shift = MouseShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
    const int Delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
    TAliveGuard Guard(this);
    if (DoMouseWheel(Shift, Delta, PointFromLParam(Message.LParam))) {
        Message.Result = 1;
        return;
    }
    // Not handled here: the parents have their turn.
    if (Guard.Alive() && FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::CMEnabledChanged(TMessage&) {
    Invalidate();
}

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

void TControl::CMParentColorChanged(TMessage&) {
    if (!FParentColor || !FParent || FColor == FParent->FColor)
        return;
    FColor = FParent->FColor;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::CMParentFontChanged(TMessage&) {
    if (!FParentFont || !FParent)
        return;
    FUpdatingFont = true;
    TScopeExit Done([this] { FUpdatingFont = false; });
    FFont->Assign(&FParent->Font());  // fires CM_FONTCHANGED through the font's change event when it changed
}

void TControl::CMHitTest(TMessage& Message) {
    Message.Result = HTCLIENT;
}

HWND TControl::EffectiveWindow() {
    return FParent ? FParent->FHandle : nullptr;
}

TWinControl* TControl::TopLevelParent() {
    TControl* C = this;
    while (C->FParent)
        C = C->FParent;
    return C->IsWindowed() ? static_cast<TWinControl*>(C) : nullptr;
}

bool TControl::IsParentOf(const TControl* AControl) const {
    for (const TControl* P = AControl ? AControl->FParent : nullptr; P; P = P->FParent)
        if (P == this)
            return true;
    return false;
}

void TControl::MarginsChanged(TMargins* Sender) {
    if (IsWindowed() && Sender == static_cast<TWinControl*>(this)->FPadding.get()) {
        static_cast<TWinControl*>(this)->Realign();
        return;
    }
    if (FAlignWithMargins && FAlign != TAlign::alNone && FParent)
        FParent->AlignControl(this);
}

void TControl::ConstraintsChanged() {
    SetBounds(FLeft, FTop, FWidth, FHeight);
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
    Destroying();
    // Stop dispatching first: the derived parts of this object are gone, so no message of the window may reach
    // it any more.
    if (FHandle)
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    // The children go next, each taking its window with it and leaving its owner's list.
    while (!FControls.empty())
        delete FControls.back();
    DestroyHandle();
}

HWND TWinControl::Handle() {
    if (!FHandle) {
        // The parents' windows come first; making them makes this one too.
        if (FParent)
            FParent->HandleNeeded();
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
    for (TControl* C : std::vector<TControl*>(FControls))
        if (C->IsWindowed())
            static_cast<TWinControl*>(C)->DestroyHandle();
    DestroyWnd();
}

void TWinControl::RecreateWnd() {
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
    if (AControl && AControl->Parent() == this)
        AControl->SetParent(nullptr);
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
    return AControl == this || IsParentOf(AControl);
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls, bool AllLevels) {
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = *It;
        const bool Windowed = C->IsWindowed();
        if (Windowed && !AllowWinControls)
            continue;
        if (!(C->FVisible || C->IsDesigning()) || (!AllowDisabled && !C->FEnabled))
            continue;
        const TRect B = C->BoundsRect();
        if (!Contains(B, Pos))
            continue;
        TPoint Local{Pos.x - C->FLeft, Pos.y - C->FTop};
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

TComponent* TWinControl::ContainedControl(int Index) const {
    return Index >= 0 && Index < ControlCount() ? FControls[size_t(Index)] : nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    TAliveGuard Guard(this);
    for (size_t I = 0; I < FControls.size(); ++I) {
        FControls[I]->WndProc(Message);
        if (Message.Result != 0 || !Guard.Alive())
            return;
    }
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

void TWinControl::DisableAlign() {
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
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
    AdjustSize();
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
    // Anchor distances are kept to the edges of the client rectangle (as UpdateAnchorRules measured them), not to
    // those of Rect, which an override may already have shrunk.
    const TRect Client = GetClientRect();
    const int ClientWidth = Client.right, ClientHeight = Client.bottom;

    // Anchored controls keep their distances to the sides they are anchored to; they take no space. Custom
    // aligned ones follow their anchors first, then CustomAlignPosition has its say.
    const bool WidthChanged = FLastClientWidth >= 0 && ClientWidth != FLastClientWidth;
    const bool HeightChanged = FLastClientHeight >= 0 && ClientHeight != FLastClientHeight;
    if (WidthChanged || HeightChanged) {
        for (TControl* C : std::vector<TControl*>(FControls)) {
            if ((C->FAlign != TAlign::alNone && C->FAlign != TAlign::alCustom) || !C->FAnchorRulesValid ||
                C->FAnchors == AnchorAlign)
                continue;
            int L = C->FLeft, T = C->FTop, W = C->FWidth, H = C->FHeight;
            const bool AL = C->FAnchors.Contains(TAnchorKind::akLeft);
            const bool AR = C->FAnchors.Contains(TAnchorKind::akRight);
            const bool AT = C->FAnchors.Contains(TAnchorKind::akTop);
            const bool AB = C->FAnchors.Contains(TAnchorKind::akBottom);
            if (WidthChanged) {
                if (AR && AL)
                    W = ClientWidth - L - C->FAnchorRight;
                else if (AR)
                    L = ClientWidth - C->FAnchorRight - W;
                else if (!AL && FLastClientWidth > 0)
                    L = MulDiv(L + W / 2, ClientWidth, FLastClientWidth) - W / 2;
            }
            if (HeightChanged) {
                if (AB && AT)
                    H = ClientHeight - T - C->FAnchorBottom;
                else if (AB)
                    T = ClientHeight - C->FAnchorBottom - H;
                else if (!AT && FLastClientHeight > 0)
                    T = MulDiv(T + H / 2, ClientHeight, FLastClientHeight) - H / 2;
            }
            C->SetBounds(L, T, std::max(0, W), std::max(0, H));
        }
    }
    FLastClientWidth = ClientWidth;
    FLastClientHeight = ClientHeight;

    AdjustClientRect(Rect);

    const auto AlignKind = [this, &Rect](TAlign Kind) {
        std::vector<TControl*> List;
        for (TControl* C : FControls)
            if (C->FAlign == Kind && (C->FVisible || C->IsDesigning()))
                List.push_back(C);
        if (List.empty())
            return;
        // Within a kind the order is by the position of the space each control takes (its margins included),
        // from the edge the kind grows from; ties keep the child order.
        const auto Key = [Kind](const TControl* C) {
            const TMargins* M = C->FAlignWithMargins ? C->FMargins.get() : nullptr;
            switch (Kind) {
                case TAlign::alTop:
                    return C->FTop - (M ? M->Top() : 0);
                case TAlign::alBottom:
                    return -(C->FTop + C->FHeight + (M ? M->Bottom() : 0));
                case TAlign::alLeft:
                    return C->FLeft - (M ? M->Left() : 0);
                case TAlign::alRight:
                    return -(C->FLeft + C->FWidth + (M ? M->Right() : 0));
                default:
                    return 0;
            }
        };
        std::stable_sort(List.begin(), List.end(),
                         [&Key](const TControl* A, const TControl* B) { return Key(A) < Key(B); });
        for (TControl* C : List) {
            if (C->FParent != this)
                continue;  // a handler took it elsewhere meanwhile
            const bool UseMargins = C->FAlignWithMargins;
            const int ML = UseMargins ? C->FMargins->Left() : 0;
            const int MT = UseMargins ? C->FMargins->Top() : 0;
            const int MR = UseMargins ? C->FMargins->Right() : 0;
            const int MB = UseMargins ? C->FMargins->Bottom() : 0;
            const int AvailW = std::max(0, RectWidth(Rect) - ML - MR);
            const int AvailH = std::max(0, RectHeight(Rect) - MT - MB);
            int L = C->FLeft, T = C->FTop, W = C->FWidth, H = C->FHeight;
            switch (Kind) {
                case TAlign::alTop:
                    L = Rect.left + ML;
                    T = Rect.top + MT;
                    W = AvailW;
                    break;
                case TAlign::alBottom:
                    L = Rect.left + ML;
                    T = Rect.bottom - MB - H;
                    W = AvailW;
                    break;
                case TAlign::alLeft:
                    L = Rect.left + ML;
                    T = Rect.top + MT;
                    H = AvailH;
                    break;
                case TAlign::alRight:
                    L = Rect.right - MR - W;
                    T = Rect.top + MT;
                    H = AvailH;
                    break;
                case TAlign::alClient:
                    L = Rect.left + ML;
                    T = Rect.top + MT;
                    W = AvailW;
                    H = AvailH;
                    break;
                case TAlign::alCustom:
                    CustomAlignPosition(C, L, T, W, H, Rect);
                    break;
                default:
                    break;
            }
            C->SetBounds(L, T, W, H);
            // The constraints may have given the control another size: the far edges follow what it got.
            if (Kind == TAlign::alBottom && C->FHeight != H)
                C->SetBounds(C->FLeft, Rect.bottom - MB - C->FHeight, C->FWidth, C->FHeight);
            if (Kind == TAlign::alRight && C->FWidth != W)
                C->SetBounds(Rect.right - MR - C->FWidth, C->FTop, C->FWidth, C->FHeight);
            switch (Kind) {
                case TAlign::alTop:
                    Rect.top = C->FTop + C->FHeight + MB;
                    break;
                case TAlign::alBottom:
                    Rect.bottom = C->FTop - MT;
                    break;
                case TAlign::alLeft:
                    Rect.left = C->FLeft + C->FWidth + MR;
                    break;
                case TAlign::alRight:
                    Rect.right = C->FLeft - ML;
                    break;
                default:
                    break;
            }
        }
    };
    for (TAlign Kind :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient, TAlign::alCustom})
        AlignKind(Kind);
}

void TWinControl::AdjustClientRect(TRect& Rect) {
    Rect.left += FPadding->Left();
    Rect.top += FPadding->Top();
    Rect.right -= FPadding->Right();
    Rect.bottom -= FPadding->Bottom();
}

TRect TWinControl::GetControlExtents() {
    TRect Result{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool Any = false;
    for (const TControl* C : FControls) {
        if (!(C->FVisible || C->IsDesigning()))
            continue;
        TRect B = C->BoundsRect();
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
        FPendingTabOrder = Value;
        return;
    }
    auto& List = FParent->FTabList;
    const auto It = std::find(List.begin(), List.end(), this);
    if (It == List.end())
        return;
    const int Count = int(List.size());
    if (Value < 0 || Value >= Count)
        Value = Count - 1;
    if (int(It - List.begin()) == Value)
        return;
    List.erase(It);
    List.insert(List.begin() + Value, this);
}

bool TWinControl::CanFocus() {
    if (!FVisible || !FEnabled)
        return false;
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
    if (Top && Top != this && Top->Perform(CM_FOCUSREQUEST, 0, reinterpret_cast<LPARAM>(this)) != 0)
        return;
    ::SetFocus(Handle());
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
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
    const int Start = Found != List.end() ? int(Found - List.begin()) : (GoForward ? Count - 1 : 0);
    int I = Start;
    do {
        I = GoForward ? (I + 1) % Count : (I + Count - 1) % Count;
        TWinControl* C = List[size_t(I)];
        if (C != CurControl && C->CanFocus() && (!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this))
            return C;
    } while (I != Start);
    return nullptr;
}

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
    TControlStyle Style = ControlStyle();
    if (Value)
        Style.Include(TControlStyleFlag::csParentBackground);
    else
        Style.Exclude(TControlStyleFlag::csParentBackground);
    SetControlStyle(Style);
    Invalidate();
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
    const bool WasCopying = FControlState.Contains(TControlStateFlag::csPaintCopy);
    FControlState.Include(TControlStateFlag::csPaintCopy);
    const int Saved = SaveDC(DC);
    TScopeExit Restore([&] {
        RestoreDC(DC, Saved);
        if (!WasCopying)
            FControlState.Exclude(TControlStateFlag::csPaintCopy);
    });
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
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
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
    ConstrainNewSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FreeControlContexts(this);
    // OnResize may free the control on either path.
    TAliveGuard Guard(this);
    if (FHandle && !IsIconic(FHandle)) {
        // The window's WM_WINDOWPOSCHANGED brings the new bounds back (UpdateBounds); a window that the system
        // kept from that size (a top-level window's limits) is taken as it is.
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!Guard.Alive())
            return;
        UpdateBounds();
    } else {
        UpdateBoundsRect(Platform::Graphics::Bounds(ALeft, ATop, AWidth, AHeight));
    }
    if (!Guard.Alive())
        return;
    if (!(FParent && FParent->FControlState.Contains(TControlStateFlag::csAligning)))
        UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent)
        return;
    TControl::SetParent(AParent);
    if (AParent && FPendingTabOrder >= 0) {
        const int Pending = std::exchange(FPendingTabOrder, -1);
        SetTabOrder(Pending);
    }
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
    if (Process != GetCurrentProcessId())
        return nullptr;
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
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    Params.WindowClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
}

void TWinControl::CreateWnd() {
    TCreateParams Params;
    CreateParams(Params);
    if (FHandle)
        return;  // made meanwhile, with the parent's window
    if ((Params.Style & WS_CHILD) && !Params.WndParent)
        throw EInvalidOperation(L"Control '" + (Name().empty() ? ClassName() : Name()) + L"' has no parent window");
    CreateWindowHandle(Params);
    if (!FHandle) {
        const DWORD Error = GetLastError();
        throw Platform::SysUtils::EOSError(L"The window of " + ClassName() + L" could not be created", Error);
    }
    if (FParent)
        UpdateZOrder();
    UpdateBounds();
    // Contexts taken before there was a window (memory contexts for measuring) give way to the window's.
    FreeControlContexts(this);
    for (const TControl* C : FControls)
        if (!C->IsWindowed())
            FreeControlContexts(C);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    const std::wstring Class =
        RegisterControlClass(Params.WinClassName.empty() ? ClassName() : Params.WinClassName, Params.WindowClassStyle);
    // The window binds itself to this object on WM_NCCREATE (StdWndProc), so FHandle is set from there on.
    HWND Wnd = CreateWindowExW(Params.ExStyle, Class.c_str(), Params.Caption.c_str(), Params.Style, Params.X, Params.Y,
                               Params.Width, Params.Height, Params.WndParent, nullptr, GetModuleHandleW(nullptr),
                               static_cast<TWinControl*>(this));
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
    if (GMouseControl && GMouseControl->EffectiveWindow() == Window)
        GMouseControl = nullptr;
    if (GCaptureControl && GCaptureControl->EffectiveWindow() == Window)
        GCaptureControl = nullptr;
    if (GetCapture() == Window)
        ReleaseCapture();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    HWND Window = FHandle;
    if (!Window)
        return;
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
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
    // Bottom-most first, so that the window order follows the order of Controls.
    for (TControl* C : std::vector<TControl*>(FControls))
        if (C->IsWindowed() && C->FParent == this)
            static_cast<TWinControl*>(C)->CreateHandle();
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
    if (M == D || D == 0)
        return;
    DisableAlign();
    try {
        TControl::ChangeScale(M, D, IsDpiChange);
        FPadding->SetBounds(MulDiv(FPadding->Left(), M, D), MulDiv(FPadding->Top(), M, D),
                            MulDiv(FPadding->Right(), M, D), MulDiv(FPadding->Bottom(), M, D));
        for (TControl* C : std::vector<TControl*>(FControls))
            if (C->FParent == this)
                C->ChangeScale(M, D, IsDpiChange);
    } catch (...) {
        EnableAlign();
        throw;
    }
    // Anchor distances measured at the old scale would move the children back.
    for (TControl* C : FControls)
        C->UpdateAnchorRules();
    FLastClientWidth = FLastClientHeight = -1;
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
    PaintControls(DC, nullptr);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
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
    OffsetViewportOrgEx(DC, -Offset.x, -Offset.y, nullptr);
    IntersectClipRect(DC, Offset.x, Offset.y, Offset.x + Client.right, Offset.y + Client.bottom);
    // W == L: erase even when the parent is double buffered (this is a copy of its picture, not its window).
    FParent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    FParent->PaintWindow(DC);
    FParent->PaintControls(DC, nullptr);
}

// --- Messages ----------------------------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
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
            FTrackingMouse = false;
            if (GMouseControl && GMouseControl->EffectiveWindow() == FHandle) {
                TAliveGuard Guard(this);
                UpdateMouseControl(nullptr);
                if (Guard.Alive() && ApplicationHooks().MouseOver)
                    ApplicationHooks().MouseOver(nullptr);
                if (!Guard.Alive())
                    return;
            }
            DefaultHandler(Message);
            return;
        case WM_CAPTURECHANGED:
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
            if (!(Screen.x == -1 && Screen.y == -1))
                if (TControl* C = ControlAtPos(ScreenToClient(Screen), false)) {
                    TAliveGuard Guard(this);
                    Message.Result = C->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
                    if (Message.Result != 0 || !Guard.Alive())
                        return;
                }
            break;
        }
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
            if (TWinControl* C = FindControl(reinterpret_cast<HWND>(Message.LParam)); C && C != this)
                if (const LRESULT Brush = C->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam)) {
                    Message.Result = Brush;
                    return;
                }
            break;
        case CM_SHOWHINTCHANGED:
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
            if (FHandle && !FTrackingMouse) {
                TRACKMOUSEEVENT Track{sizeof(Track), TME_LEAVE, FHandle, 0};
                FTrackingMouse = TrackMouseEvent(&Track) != FALSE;
            }
            TAliveGuard Guard(this);
            const TPoint P = PointFromLParam(Message.LParam);
            const TRect Client = GetClientRect();
            TControl* Over = nullptr;
            if (Contains(Client, P)) {
                Over = ControlAtPos(P, false);
                if (!Over)
                    Over = this;
            }
            UpdateMouseControl(Over);
            if (Guard.Alive() && ApplicationHooks().MouseOver)
                ApplicationHooks().MouseOver(Over);
            if (!Guard.Alive() || IsControlMouseMsg(Message))
                return;
            break;
        }
        default:
            if (IsRoutedMouseMessage(Message.Msg)) {
                if (IsButtonDown(Message.Msg) && ApplicationHooks().CancelHint) {
                    TAliveGuard Guard(this);
                    ApplicationHooks().CancelHint();
                    if (!Guard.Alive())
                        return;
                }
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
    if (FHandle)
        Message.Result = DefWindowProcW(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* Target = nullptr;
    if (GCaptureControl) {
        // A windowless child that holds the capture gets everything its parent's window receives.
        if (GCaptureControl->FParent == this && !GCaptureControl->IsWindowed())
            Target = GCaptureControl;
    } else {
        Target = ControlAtPos(PointFromLParam(Message.LParam), false);
    }
    if (!Target)
        return false;
    const TPoint P = PointFromLParam(Message.LParam);
    TAliveGuard Guard(this);
    Message.Result =
        Target->Perform(Message.Msg, Message.WParam, LParamFromPoint(TPoint{P.x - Target->FLeft, P.y - Target->FTop}));
    // The window's default handling of a right release raises WM_CONTEXTMENU, which comes back to the child.
    if (Message.Msg == WM_RBUTTONUP && Guard.Alive())
        DefaultHandler(Message);
    return true;
}

void TWinControl::UpdateMouseControl(TControl* Target) {
    if (GMouseControl == Target)
        return;
    TControl* Old = GMouseControl;
    GMouseControl = Target;
    if (Old)
        Old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have freed the target (which clears GMouseControl).
    if (Target && GMouseControl == Target)
        Target->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::WindowDestroyed() {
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
    const UINT ScanCode = (UINT(Message.LParam) >> 16) & 0x1FF;
    const bool IsKeyDown = Notification == CN_KEYDOWN || Notification == CN_SYSKEYDOWN;
    if (IsKeyDown) {
        GSwallowChar = false;
        if (ApplicationHooks().CancelHint)
            ApplicationHooks().CancelHint();
    } else if ((Notification == CN_CHAR || Notification == CN_SYSCHAR) && GSwallowChar) {
        GSwallowChar = false;
        if (ScanCode == GSwallowScanCode) {
            Message.Result = 0;
            return;
        }
    }
    TAliveGuard Guard(this);
    if (Perform(Notification, Message.WParam, Message.LParam) != 0) {
        if (IsKeyDown) {
            GSwallowChar = true;
            GSwallowScanCode = ScanCode;
        }
        Message.Result = 0;
        return;
    }
    if (Guard.Alive())
        (this->*Handler)(Message);
}

template <class TKey, class TFire>
bool TWinControl::DoKeyEvent(TMessage& Message, TFire Fire) {
    TKey Key = TKey(Message.WParam);
    TAliveGuard Guard(this);
    TWinControl* Top = TopLevelParent();
    if (Top && Top != this && Top->KeyPreviewActive()) {
        Fire(*Top, Key);
        if (Key == 0 || !Guard.Alive())
            return true;
    }
    Fire(*this, Key);
    if (Key == 0 || !Guard.Alive())
        return true;
    Message.WParam = WPARAM(Key);
    return false;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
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
        FOnEnter(this);
}

void TWinControl::DoExit() {
    if (FOnExit)
        FOnExit(this);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (FOnKeyDown)
        FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (FOnKeyUp)
        FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(wchar_t& Key) {
    if (FOnKeyPress)
        FOnKeyPress(this, Key);
}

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
    if (Mask == 0 || IsDesigning() || (UINT(Perform(WM_GETDLGCODE, 0, 0)) & Mask) != 0)
        return;
    if (TWinControl* Top = TopLevelParent())
        if (Top->Perform(CM_DIALOGKEY, Key, Message.LParam) != 0)
            Message.Result = 1;
}

void TWinControl::CNKeyUp(TMessage& Message) {
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 0;
}

void TWinControl::CMDialogKey(TMessage& Message) {
    Broadcast(Message);
}

void TWinControl::WMGetDlgCode(TMessage& Message) {
    Message.Result = (FWantTabs ? DLGC_WANTTAB : 0) | (FWantArrows ? DLGC_WANTARROWS : 0);
}

void TWinControl::WMKeyDown(TMessage& Message) {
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
    TAliveGuard Guard(this);
    if (TWinControl* Top = TopLevelParent())
        Top->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
    if (!Guard.Alive())
        return;
    DoEnter();
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TMessage& Message) {
    TAliveGuard Guard(this);
    DoExit();
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TWinControl::WMPaint(TMessage& Message) {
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
        UniqueGdiObject Picture(CreateCompatibleBitmap(DC, RectWidth(Area), RectHeight(Area)));
        if (Memory && Picture) {
            HDC MemDC = Memory.get();
            HGDIOBJ Old = SelectObject(MemDC, Picture.get());
            TScopeExit Deselect([&] { SelectObject(MemDC, Old); });
            SetViewportOrgEx(MemDC, -Area.left, -Area.top, nullptr);
            IntersectClipRect(MemDC, Area.left, Area.top, Area.right, Area.bottom);
            Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(MemDC), reinterpret_cast<LPARAM>(MemDC));
            Perform(WM_PAINT, reinterpret_cast<WPARAM>(MemDC), 0);
            SetViewportOrgEx(MemDC, 0, 0, nullptr);
            BitBlt(DC, Area.left, Area.top, RectWidth(Area), RectHeight(Area), MemDC, 0, 0, SRCCOPY);
            return;
        }
    }
    PaintHandler(DC);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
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
    if (Message.WParam != SIZE_MINIMIZED) {
        TAliveGuard Guard(this);
        UpdateBounds();  // OnResize may free the control
        if (!Guard.Alive())
            return;
        const TRect Client = GetClientRect();
        if (Client.right != FLastClientWidth || Client.bottom != FLastClientHeight)
            Realign();
    }
    DefaultHandler(Message);
}

void TWinControl::WMMove(TMessage& Message) {
    TAliveGuard Guard(this);
    UpdateBounds();
    if (Guard.Alive())
        DefaultHandler(Message);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    TAliveGuard Guard(this);
    UpdateBounds();
    if (Guard.Alive())
        DefaultHandler(Message);  // sends WM_SIZE and WM_MOVE
}

void TWinControl::WMNCHitTest(TMessage& Message) {
    DefaultHandler(Message);
}

void TWinControl::WMSetCursor(TMessage& Message) {
    if (FHandle && reinterpret_cast<HWND>(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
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
    TAliveGuard Guard(this);
    if (Target->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam) != 0) {
        Message.Result = 0;
        return;
    }
    // The whole chain of controls had it; only a window of other code above it may still want it.
    if (Guard.Alive() && !FParent)
        DefaultHandler(Message);
}

void TWinControl::WMDpiChangedAfterParent(TMessage& Message) {
    if (FHandle) {
        const int PPI = WindowPixelsPerInch(FHandle);
        if (PPI != FCurrentPPI)
            ScaleForPPI(PPI);
    }
    DefaultHandler(Message);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (FHandle) {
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
        // A child whose window was let go gets it back when it shows again in a parent that has one.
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
    if (!FHandle || IsIconic(FHandle))
        return;
    RECT R;
    if (!GetWindowRect(FHandle, &R))
        return;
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
    auto It = std::find(Siblings.begin(), Siblings.end(), this);
    if (It != Siblings.end())
        for (++It; It != Siblings.end(); ++It)
            if ((*It)->IsWindowed())
                if (HWND Above = static_cast<TWinControl*>(*It)->FHandle) {
                    After = Above;
                    break;
                }
    SetWindowPos(FHandle, After, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// ---------------------------------------------------------------------------------------------------------------
// The window procedure of every window of this layer.

LRESULT CALLBACK StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWinControl* Control = nullptr;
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
    // The control may be freed by what it runs: past this point only the guard tells whether it is still there.
    TAliveGuard Guard(Control);
    try {
        Control->WndProc(Message);
    } catch (...) {
        Platform::Threads::HandleUnhandledException(std::current_exception());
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

// ---------------------------------------------------------------------------------------------------------------
// TGraphicControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TGraphicControl>{});
    return Info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {
    TControlStyle Style = ControlStyle();
    Style.Include(TControlStyleFlag::csReplicatable);
    SetControlStyle(Style);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& Message) {
    if (Message.Msg == WM_PAINT && Message.WParam) {
        // The parent's paint context, already moved and clipped to this control.
        Platform::Graphics::TCanvasLock Lock(*FCanvas);
        FCanvas->FreeHandle();
        FCanvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
        TScopeExit Release([this] { FCanvas->SetHandle(nullptr); });
        FCanvas->Font().Assign(&Font());
        FCanvas->Brush().SetColor(Color());
        Paint();
        return;
    }
    inherited::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomControl

const TClassInfo& TCustomControl::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TCustomControl>{});
    return Info;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
    Platform::Graphics::TCanvasLock Lock(*FCanvas);
    FCanvas->FreeHandle();
    FCanvas->SetHandle(DC);
    TScopeExit Release([this] { FCanvas->SetHandle(nullptr); });
    FCanvas->Font().Assign(&Font());
    FCanvas->Brush().SetColor(Color());
    FCanvas->Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    Paint();
}

void TCustomControl::DestroyWnd() {
    FCanvas->FreeHandle();
    inherited::DestroyWnd();
}

// ---------------------------------------------------------------------------------------------------------------
// TCustomPanel, TPanel

const TClassInfo& TCustomPanel::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TCustomPanel>()
            .Property(L"Color", &TCustomPanel::Color, &TCustomPanel::SetColor)
            .Default(int64_t(Platform::Graphics::clBtnFace))
            .Property(L"BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
            .Default(TBevelCut::bvRaised)
            .Property(L"BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
            .Default(TBevelCut::bvNone)
            .Property(L"BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
            .Default(1)
            .Property(L"ShowCaption", &TCustomPanel::ShowCaption, &TCustomPanel::SetShowCaption)
            .Default(true)
            .Property(L"Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
            .Default(TAlignment::taCenter)
            .Property(L"FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint)
            .Default(true));
    return Info;
}

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TPanel>{});
    return Info;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                     TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption, TControlStyleFlag::csOpaque,
                     TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(Platform::Graphics::clBtnFace);
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value)
        return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value)
        return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    Value = std::max(1, Value);
    if (FBevelWidth == Value)
        return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool Value) {
    if (FShowCaption == Value)
        return;
    FShowCaption = Value;
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

int TCustomPanel::BorderSize() const {
    return (FBevelOuter != TBevelCut::bvNone ? FBevelWidth : 0) + (FBevelInner != TBevelCut::bvNone ? FBevelWidth : 0);
}

void TCustomPanel::Paint() {
    using namespace Platform::Graphics;
    TCanvas& C = Canvas();
    TRect R = GetClientRect();
    C.Brush().SetColor(Color());
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.FillRect(R);
    HDC DC = C.Handle();
    const auto Bevel = [&](TBevelCut Cut) {
        switch (Cut) {
            case TBevelCut::bvLowered:
                Frame3D(DC, R, clBtnShadow, clBtnHighlight, FBevelWidth);
                break;
            case TBevelCut::bvRaised:
                Frame3D(DC, R, clBtnHighlight, clBtnShadow, FBevelWidth);
                break;
            case TBevelCut::bvSpace:
                Frame3D(DC, R, Color(), Color(), FBevelWidth);
                break;
            default:
                break;
        }
    };
    Bevel(FBevelOuter);
    Bevel(FBevelInner);
    if (FShowCaption && !Caption().empty()) {
        TTextFormat Format{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfVerticalCenter,
                           TTextFormatFlag::tfExpandTabs};
        switch (FAlignment) {
            case TAlignment::taLeftJustify:
                Format.Include(TTextFormatFlag::tfLeft);
                break;
            case TAlignment::taRightJustify:
                Format.Include(TTextFormatFlag::tfRight);
                break;
            case TAlignment::taCenter:
                Format.Include(TTextFormatFlag::tfCenter);
                break;
        }
        C.Brush().SetStyle(TBrushStyle::bsClear);
        if (!Enabled())
            C.Font().SetColor(clGrayText);
        C.TextRect(R, Caption(), Format);
    }
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    inherited::AdjustClientRect(Rect);
    const int Border = BorderSize();
    InflateRect(&Rect, -Border, -Border);
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Without FullRepaint only what a resize uncovers is painted again.
    if (!FFullRepaint)
        Params.WindowClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
    inherited::CMTextChanged(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------------
// THintWindow

const TClassInfo& THintWindow::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<THintWindow>{});
    return Info;
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    SetVisible(false);
    SetColor(Platform::Graphics::clInfoBk);
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        Font().SetName(Metrics.lfStatusFont.lfFaceName);
        if (Metrics.lfStatusFont.lfHeight != 0)
            Font().SetHeight(Metrics.lfStatusFont.lfHeight);
    }
    Font().SetColor(Platform::Graphics::clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | (Visible() ? WS_VISIBLE : 0);
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::wstring& AHint, void*) {
    TRect R{0, 0, std::max(0, MaxWidth), 0};
    HDC DC = GetDC(nullptr);
    if (DC) {
        HGDIOBJ Old = SelectObject(DC, Font().Handle());
        DrawTextW(DC, AHint.c_str(), int(AHint.size()), &R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(DC, Old);
        ReleaseDC(nullptr, DC);
    }
    // Two pixels of space on every side of the text, and the one-pixel frame.
    R.right += 6;
    R.bottom += 6;
    return R;
}

void THintWindow::ActivateHint(const TRect& Rect, const std::wstring& AHint) {
    SetCaption(AHint);
    TRect R = Rect;
    // Within the work area of the monitor the hint appears on.
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    if (GetMonitorInfoW(MonitorFromRect(&R, MONITOR_DEFAULTTONEAREST), &Info)) {
        const TRect& Work = Info.rcWork;
        if (R.right > Work.right)
            OffsetRect(&R, Work.right - R.right, 0);
        if (R.left < Work.left)
            OffsetRect(&R, Work.left - R.left, 0);
        if (R.bottom > Work.bottom)
            OffsetRect(&R, 0, Work.bottom - R.bottom);
        if (R.top < Work.top)
            OffsetRect(&R, 0, Work.top - R.top);
    }
    SetBoundsRect(R);
    HWND Window = Handle();
    SetWindowPos(Window, HWND_TOPMOST, R.left, R.top, RectWidth(R), RectHeight(R), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetVisible(true);
    Invalidate();
    Update();
}

void THintWindow::ReleaseHandle() {
    SetVisible(false);
}

void THintWindow::Paint() {
    using namespace Platform::Graphics;
    TCanvas& C = Canvas();
    TRect R = GetClientRect();
    C.Brush().SetColor(Color());
    C.FillRect(R);
    InflateRect(&R, -2, -2);
    C.Brush().SetStyle(TBrushStyle::bsClear);
    C.TextRect(R, Caption(), {TTextFormatFlag::tfLeft, TTextFormatFlag::tfWordBreak, TTextFormatFlag::tfNoPrefix});
}

void THintWindow::NCPaint(HDC DC) {
    RECT R;
    if (!FHandle || !GetWindowRect(FHandle, &R))
        return;
    OffsetRect(&R, -R.left, -R.top);
    FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
}

void THintWindow::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCPAINT:
            if (FHandle)
                if (HDC DC = GetWindowDC(FHandle)) {
                    TScopeExit Release([&] { ReleaseDC(FHandle, DC); });
                    NCPaint(DC);
                }
            Message.Result = 0;
            return;
        case WM_NCHITTEST:
            // The mouse passes through a hint to whatever lies below.
            Message.Result = HTTRANSPARENT;
            return;
        case WM_MOUSEACTIVATE:
            Message.Result = MA_NOACTIVATE;
            return;
        default:
            inherited::WndProc(Message);
            return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// TMouse

TPoint TMouse::CursorPos() const {
    POINT P{0, 0};
    GetCursorPos(&P);
    return P;
}

void TMouse::SetCursorPos(TPoint Value) {
    ::SetCursorPos(Value.x, Value.y);
}

HWND TMouse::Capture() const {
    return GetCapture();
}

bool TMouse::IsMouseButtonDown(TMouseButton Button) const {
    // GetAsyncKeyState reports the physical buttons: with swapped buttons the left one is VK_RBUTTON.
    const bool Swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    int Key = VK_MBUTTON;
    if (Button == TMouseButton::mbLeft)
        Key = Swapped ? VK_RBUTTON : VK_LBUTTON;
    else if (Button == TMouseButton::mbRight)
        Key = Swapped ? VK_LBUTTON : VK_RBUTTON;
    return (GetAsyncKeyState(Key) & 0x8000) != 0;
}

TMouse& Mouse() {
    static TMouse Instance;
    return Instance;
}

}  // namespace Platform::Controls
