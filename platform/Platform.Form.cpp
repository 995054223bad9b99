#include "Platform.Form.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "Platform.Application.h"
#include "Platform.Screen.h"
#include "Platform.SystemFunctions.h"
#include "Platform.TitleBarPanel.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::Controls::EInvalidOperation;
using Platform::Controls::TShiftStateFlag;
using Platform::Graphics::ColorToRGB;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

bool IsTopLevel(const TCustomForm& Form) {
    return Form.Parent() == nullptr && Form.ParentWindow() == nullptr;
}

// The custom title bar changes the frame only where there is a caption to replace.
bool CustomFrameActive(const TCustomForm& Form) {
    return Form.CustomTitleBar().Enabled() && IsTopLevel(Form) && Form.BorderStyle() != TFormBorderStyle::bsNone;
}

// Windows of this thread that a modal form switches off, in the order they were switched off.
std::vector<HWND> DisableThreadWindows(HWND Except) {
    struct TContext {
        HWND Except;
        std::vector<HWND> Windows;
    } Context{Except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Window, LPARAM Param) -> BOOL {
            auto* C = reinterpret_cast<TContext*>(Param);
            if (Window != C->Except && IsWindowVisible(Window) && IsWindowEnabled(Window))
                C->Windows.push_back(Window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Context));
    for (HWND Window : Context.Windows)
        EnableWindow(Window, FALSE);
    return Context.Windows;
}

void EnableWindows(const std::vector<HWND>& Windows) {
    for (auto It = Windows.rbegin(); It != Windows.rend(); ++It)
        if (IsWindow(*It))
            EnableWindow(*It, TRUE);
}

}  // namespace

void FormWindowStyles(const TCustomForm& Form, DWORD& Style, DWORD& ExStyle) {
    const bool TopLevel = IsTopLevel(Form);
    Style = WS_CLIPCHILDREN;
    ExStyle = WS_EX_CONTROLPARENT;
    // A top-level form shows itself (OnShow first); a form inside another window is shown like any child.
    if (!TopLevel)
        Style |= WS_CHILD | WS_CLIPSIBLINGS | (Form.Visible() ? WS_VISIBLE : 0);
    if (!Form.Enabled())
        Style |= WS_DISABLED;

    const TFormBorderStyle Border = Form.BorderStyle();
    switch (Border) {
        case TFormBorderStyle::bsNone:
            if (TopLevel)
                Style |= WS_POPUP;
            break;
        case TFormBorderStyle::bsSingle:
            Style |= WS_CAPTION;
            break;
        case TFormBorderStyle::bsSizeable:
            Style |= WS_CAPTION | WS_THICKFRAME;
            break;
        case TFormBorderStyle::bsDialog:
            Style |= WS_CAPTION | (TopLevel ? WS_POPUP : 0);
            ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            break;
        case TFormBorderStyle::bsToolWindow:
            Style |= WS_CAPTION;
            ExStyle |= WS_EX_TOOLWINDOW;
            break;
        case TFormBorderStyle::bsSizeToolWin:
            Style |= WS_CAPTION | WS_THICKFRAME;
            ExStyle |= WS_EX_TOOLWINDOW;
            break;
    }

    const TBorderIcons Icons = Form.BorderIcons();
    if (Icons.Contains(TBorderIcon::biSystemMenu) && (Border != TFormBorderStyle::bsNone || TopLevel)) {
        Style |= WS_SYSMENU;
        const bool MinMax = Border == TFormBorderStyle::bsSingle || Border == TFormBorderStyle::bsSizeable;
        if (MinMax && Icons.Contains(TBorderIcon::biMinimize))
            Style |= WS_MINIMIZEBOX;
        if (MinMax && Icons.Contains(TBorderIcon::biMaximize))
            Style |= WS_MAXIMIZEBOX;
        // The system shows the help button only where there is no minimise or maximise button.
        if (Icons.Contains(TBorderIcon::biHelp) && !(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
            ExStyle |= WS_EX_CONTEXTHELP;
    }

    if (TopLevel) {
        if (Form.FormStyle() == TFormStyle::fsStayOnTop)
            ExStyle |= WS_EX_TOPMOST;
        // Layered child windows need a newer system; children get the attribute later, where it may fail.
        if (Form.AlphaBlend() || Form.TransparentColor())
            ExStyle |= WS_EX_LAYERED;
        if (Application().MainFormOnTaskBar() && Application().MainForm() == &Form)
            ExStyle |= WS_EX_APPWINDOW;
    }
}

// ===============================================================================================================
// TCustomForm

const TClassInfo& TCustomForm::StaticClassInfo() {
    using F = TCustomForm;
    static const TClassInfo Info(
        TClassInfoBuilder<TCustomForm>()
            .Property(L"Visible", &F::Visible, &F::SetVisible)
            .Default(false)
            .Property(L"Color", &F::Color, &F::SetColor)
            .Default(int64_t(Platform::Graphics::clBtnFace))
            .Property(L"BorderStyle", &F::BorderStyle, &F::SetBorderStyle)
            .Default(TFormBorderStyle::bsSizeable)
            .SetProperty(
                L"BorderIcons", EnumTypeInfo(TBorderIcon{}), [](F& Form) { return Form.BorderIcons().Bits(); },
                [](F& Form, uint32_t Bits) { Form.SetBorderIcons(TBorderIcons::FromBits(Bits)); })
            .Default(int64_t(
                TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize}.Bits()))
            .Property(L"Position", &F::Position, &F::SetPosition)
            .Default(TPosition::poDesigned)
            .Property(L"FormStyle", &F::FormStyle, &F::SetFormStyle)
            .Default(TFormStyle::fsNormal)
            .Property(L"WindowState", &F::WindowState, &F::SetWindowState)
            .Default(TWindowState::wsNormal)
            .Property(
                L"ClientWidth", [](F& Form) { return Form.ClientWidth(); },
                [](F& Form, int Value) { Form.SetClientWidth(Value); })
            .Property(
                L"ClientHeight", [](F& Form) { return Form.ClientHeight(); },
                [](F& Form, int Value) { Form.SetClientHeight(Value); })
            .Property(
                L"Icon", [](F& Form) { return &Form.Icon(); }, [](F& Form, TIcon* Value) { Form.SetIcon(Value); })
            .Property(L"KeyPreview", &F::KeyPreview, &F::SetKeyPreview)
            .Default(false)
            .Property(L"Scaled", &F::Scaled, &F::SetScaled)
            .Default(true)
            .Property(L"AlphaBlend", &F::AlphaBlend, &F::SetAlphaBlend)
            .Default(false)
            .Property(L"AlphaBlendValue", &F::AlphaBlendValue, &F::SetAlphaBlendValue)
            .Default(255)
            .Property(L"TransparentColor", &F::TransparentColor, &F::SetTransparentColor)
            .Default(false)
            .Property(L"TransparentColorValue", &F::TransparentColorValue, &F::SetTransparentColorValue)
            .Default(0)
            .Property(
                L"GlassFrame", [](F& Form) { return &Form.GlassFrame(); },
                [](F& Form, TGlassFrame* Value) { Form.SetGlassFrame(Value); })
            .Property(
                L"CustomTitleBar", [](F& Form) { return &Form.CustomTitleBar(); },
                [](F& Form, TTitleBar* Value) { Form.SetCustomTitleBar(Value); })
            .Property(L"OnCreate", &F::OnCreate, &F::SetOnCreate)
            .Property(L"OnDestroy", &F::OnDestroy, &F::SetOnDestroy)
            .Property(L"OnShow", &F::OnShow, &F::SetOnShow)
            .Property(L"OnHide", &F::OnHide, &F::SetOnHide)
            .Property(L"OnActivate", &F::OnActivate, &F::SetOnActivate)
            .Property(L"OnDeactivate", &F::OnDeactivate, &F::SetOnDeactivate)
            .Property(L"OnClose", &F::OnClose, &F::SetOnClose)
            .Property(L"OnCloseQuery", &F::OnCloseQuery, &F::SetOnCloseQuery));
    return Info;
}

const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TForm>{});
    return Info;
}

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner),
      FIcon(std::make_unique<TIcon>()),
      FGlassFrame(std::make_unique<TGlassFrame>(this)),
      FCustomTitleBar(std::make_unique<TTitleBar>(this)) {
    // A form appears only when it is shown.
    TWinControl::SetVisible(false);
    SetControlStyle(ControlStyle() |
                    Platform::Controls::TControlStyle{Platform::Controls::TControlStyleFlag::csAcceptsControls,
                                                      Platform::Controls::TControlStyleFlag::csSetCaption});
    SetColor(Platform::Graphics::clBtnFace);
    SetBounds(0, 0, 640, 480);
    FIcon->SetOnChange([this](TObject*) { UpdateWindowIcon(); });
    Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
    BeforeDestruction();
    FIcon->SetOnChange(nullptr);
    Screen().RemoveForm(this);
    if (Application().FMainForm == this)
        Application().FMainForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    if (FCreated)
        return;
    FCreated = true;
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    Destroying();
    DoDestroy();
    Screen().RemoveForm(this);
    if (HandleAllocated())
        DestroyHandle();
}

void TCustomForm::Loaded() {
    inherited::Loaded();
    // Visible from a form file means: show once everything is read.
    if (Visible() && !HandleAllocated() && IsTopLevel(*this)) {
        TWinControl::SetVisible(false);
        SetVisible(true);
    }
}

// --- Window --------------------------------------------------------------------------------------------------

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (Value == FBorderStyle)
        return;
    const TRect Client = GetClientRect();
    FBorderStyle = Value;
    UpdateWindowStyles();
    SetClientSize(Client.right, Client.bottom);
    Perform(Platform::Controls::CM_BORDERCHANGED, 0, 0);
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (Value == FBorderIcons)
        return;
    FBorderIcons = Value;
    UpdateWindowStyles();
    Perform(Platform::Controls::CM_BORDERCHANGED, 0, 0);
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
}

void TCustomForm::SetPosition(TPosition Value) {
    if (Value == FPosition)
        return;
    FPosition = Value;
    FPositioned = false;
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (Value == FFormStyle)
        return;
    FFormStyle = Value;
    if (HandleAllocated() && IsTopLevel(*this))
        SetWindowPos(FHandle, Value == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (Value == FWindowState)
        return;
    FWindowState = Value;
    if (HandleAllocated() && IsWindowVisible(FHandle)) {
        const int Command = Value == TWindowState::wsMaximized   ? SW_MAXIMIZE
                            : Value == TWindowState::wsMinimized ? SW_MINIMIZE
                                                                 : SW_RESTORE;
        ShowWindow(FHandle, Command);
    }
}

void TCustomForm::SetIcon(const TIcon* Value) {
    if (Value == FIcon.get())
        return;
    FIcon->Assign(Value);
    UpdateWindowIcon();
}

TMonitor* TCustomForm::Monitor() {
    if (HandleAllocated())
        return Screen().MonitorFromWindow(FHandle, TMonitorDefaultTo::mdNearest);
    return Screen().PrimaryMonitor();
}

void TCustomForm::SetClientSize(int AWidth, int AHeight) {
    int FrameWidth = 0, FrameHeight = 0;
    if (HandleAllocated() && !IsIconic(FHandle)) {
        // The window knows its frame exactly (menus and system extras included).
        RECT Window{}, Client{};
        GetWindowRect(FHandle, &Window);
        ::GetClientRect(FHandle, &Client);
        FrameWidth = (Window.right - Window.left) - Client.right;
        FrameHeight = (Window.bottom - Window.top) - Client.bottom;
    } else {
        const TRect Insets = FrameInsets();
        FrameWidth = Insets.left + Insets.right;
        FrameHeight = Insets.top + Insets.bottom;
    }
    SetBounds(Left(), Top(), AWidth + FrameWidth, AHeight + FrameHeight);
}

TRect TCustomForm::FrameInsets() {
    DWORD Style = 0, ExStyle = 0;
    FormWindowStyles(*this, Style, ExStyle);
    RECT R{0, 0, 0, 0};
    AdjustRectForPPI(R, Style, ExStyle, FCurrentPPI);
    TRect Insets{-R.left, -R.top, R.right, R.bottom};
    if (CustomFrameActive(*this)) {
        // The caption belongs to the client area; a maximised window hangs over the monitor by its frame, which
        // stays out of the client area so that nothing is cut off.
        Insets.top = (HandleAllocated() && IsZoomed(FHandle)) ? Insets.left : 0;
    }
    return Insets;
}

TRect TCustomForm::GetClientRect() {
    if (HandleAllocated() && !IsIconic(FHandle)) {
        RECT R{};
        ::GetClientRect(FHandle, &R);
        return R;
    }
    const TRect Insets = FrameInsets();
    return TRect{0, 0, std::max(0, int(Width() - Insets.left - Insets.right)),
                 std::max(0, int(Height() - Insets.top - Insets.bottom))};
}

void TCustomForm::AdjustClientRect(TRect& Rect) {
    if (CustomFrameActive(*this))
        Rect.top = std::min(Rect.bottom, LONG(Rect.top + FCustomTitleBar->Height()));
    inherited::AdjustClientRect(Rect);
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
    inherited::AlignControls(AControl, Rect);
    PlaceTitleBarControl();
}

void TCustomForm::PlaceTitleBarControl() {
    TCustomTitleBarPanel* Panel = FCustomTitleBar->Control();
    if (!Panel || Panel->Parent() != this || !CustomFrameActive(*this))
        return;
    const TRect Client = GetClientRect();
    const int StripHeight = FCustomTitleBar->Height();
    if (Panel->Left() != 0 || Panel->Top() != 0 || Panel->Width() != Client.right || Panel->Height() != StripHeight)
        Panel->SetBounds(0, 0, Client.right, StripHeight);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    FormWindowStyles(*this, Params.Style, Params.ExStyle);
    // The child part of a form that has a parent; layering for it is applied after creation (where possible).
    if (!IsTopLevel(*this))
        return;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    // A form without an icon of its own shows the application's through its class, so that its window need not
    // be told (every icon a window is told is converted for the window system again).
    if (!FIcon->Handle()) {
        Params.WindowClassIcon = Application().Icon().Handle();
        Params.WindowClassSmallIcon = Application().SmallIcon();
    }
    if (FPosition == TPosition::poDefault && !FPositioned && !(Params.Style & WS_POPUP)) {
        Params.X = CW_USEDEFAULT;
        Params.Y = CW_USEDEFAULT;
    }
    // A centred form is made where it is going to show, so that showing it does not move it (a move of a
    // top-level window costs the window system a round of its own). Show centres it again: its size may have
    // changed meanwhile (a monitor of another pixel density).
    if (TPoint Place{}; !FPositioned && CentredPosition(Place)) {
        Params.X = Place.x;
        Params.Y = Place.y;
    }
    // The owner window: with MainFormOnTaskBar, the main form owns the program's other windows, which keeps them
    // above it and off the taskbar.
    Params.WndParent = nullptr;
    TCustomForm* Main = Application().MainForm();
    if (Application().MainFormOnTaskBar() && Main && Main != this && Main->HandleAllocated())
        Params.WndParent = Main->Handle();
}

void TCustomForm::CreateWnd() {
    const int PPIBefore = FCurrentPPI;
    const TRect ClientBefore = GetClientRect();
    inherited::CreateWnd();
    if (IsTopLevel(*this) && FPosition == TPosition::poDefault && !FPositioned)
        UpdateBounds();  // the system chose the place
    if (FScaled && IsTopLevel(*this)) {
        // Sizes are designed at the PPI the form had; the monitor the window opened on may have another one.
        const int WindowPPI = Platform::Controls::WindowPixelsPerInch(FHandle);
        if (WindowPPI > 0 && WindowPPI != PPIBefore) {
            ScaleForPPI(WindowPPI);
            SetClientSize(MulDiv(ClientBefore.right, WindowPPI, PPIBefore),
                          MulDiv(ClientBefore.bottom, WindowPPI, PPIBefore));
        }
    }
    UpdateWindowIcon();
    // Top-level windows are made layered; a child gets the attribute now, where the system allows it.
    if (FAlphaBlend || FTransparentColor)
        UpdateLayeredAttributes();
    UpdateGlassFrame();
    PlaceTitleBarControl();
}

void TCustomForm::UpdateWindowStyles() {
    if (!HandleAllocated())
        return;
    DWORD Style = 0, ExStyle = 0;
    FormWindowStyles(*this, Style, ExStyle);
    // What the window's state decides stays as it is.
    constexpr DWORD KeepStyle = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD;
    constexpr DWORD KeepExStyle = WS_EX_LAYERED | WS_EX_TOPMOST;
    const DWORD Current = DWORD(GetWindowLongPtrW(FHandle, GWL_STYLE));
    const DWORD CurrentEx = DWORD(GetWindowLongPtrW(FHandle, GWL_EXSTYLE));
    const DWORD NewStyle = (Current & KeepStyle) | (Style & ~KeepStyle);
    const DWORD NewEx = (CurrentEx & KeepExStyle) | (ExStyle & ~KeepExStyle);
    if (NewStyle != Current)
        SetWindowLongPtrW(FHandle, GWL_STYLE, LONG_PTR(NewStyle));
    if (NewEx != CurrentEx)
        SetWindowLongPtrW(FHandle, GWL_EXSTYLE, LONG_PTR(NewEx));
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    UpdateBounds();
}

void TCustomForm::UpdateWindowIcon() {
    if (!HandleAllocated() || !IsTopLevel(*this))
        return;
    HICON Icon = FIcon->Handle();
    if (!Icon) {
        Icon = Application().Icon().Handle();
        // The window's class carries the application's icon: the window shows it unless it was told another one.
        if (!SendMessageW(FHandle, WM_GETICON, ICON_BIG, 0) &&
            reinterpret_cast<HICON>(GetClassLongPtrW(FHandle, GCLP_HICON)) == Icon)
            return;
    }
    SendMessageW(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
    SendMessageW(FHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));
}

// --- Layered window, glass, title bar -------------------------------------------------------------------------

void TCustomForm::SetAlphaBlend(bool Value) {
    if (Value == FAlphaBlend)
        return;
    FAlphaBlend = Value;
    UpdateLayeredAttributes();
}

void TCustomForm::SetAlphaBlendValue(uint8_t Value) {
    if (Value == FAlphaBlendValue)
        return;
    FAlphaBlendValue = Value;
    if (FAlphaBlend)
        UpdateLayeredAttributes();
}

void TCustomForm::SetTransparentColor(bool Value) {
    if (Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    UpdateLayeredAttributes();
}

void TCustomForm::SetTransparentColorValue(TColor Value) {
    if (Value == FTransparentColorValue)
        return;
    FTransparentColorValue = Value;
    if (FTransparentColor)
        UpdateLayeredAttributes();
}

void TCustomForm::UpdateLayeredAttributes() {
    if (!HandleAllocated())
        return;
    const bool Wanted = FAlphaBlend || FTransparentColor;
    const LONG_PTR ExStyle = GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
    if (Wanted) {
        if (!(ExStyle & WS_EX_LAYERED))
            SetWindowLongPtrW(FHandle, GWL_EXSTYLE, ExStyle | WS_EX_LAYERED);
        const DWORD Flags = (FAlphaBlend ? LWA_ALPHA : 0) | (FTransparentColor ? LWA_COLORKEY : 0);
        // A system colour as key means its current RGB value; the key never carries the system-colour marker.
        const COLORREF Key = COLORREF(ColorToRGB(FTransparentColorValue) & 0xFFFFFF);
        SetLayeredWindowAttributes(FHandle, Key, FAlphaBlend ? FAlphaBlendValue : 255, Flags);
    } else if (ExStyle & WS_EX_LAYERED) {
        SetWindowLongPtrW(FHandle, GWL_EXSTYLE, ExStyle & ~LONG_PTR(WS_EX_LAYERED));
        RedrawWindow(FHandle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void TCustomForm::UpdateGlassFrame() {
    const auto ExtendFrame = Platform::SystemFunctions::SystemFunctions().DwmExtendFrameIntoClientArea;
    if (!HandleAllocated() || !IsTopLevel(*this) || !ExtendFrame || !CompositionEnabled())
        return;
    MARGINS Margins{0, 0, 0, 0};
    if (FGlassFrame->Enabled())
        Margins = MARGINS{FGlassFrame->Left(), FGlassFrame->Right(), FGlassFrame->Top(), FGlassFrame->Bottom()};
    // The system draws its caption buttons on the frame: reach it as far down as the title bar.
    const bool Sheet = FGlassFrame->Enabled() && FGlassFrame->SheetOfGlass();
    if (!Sheet && CustomFrameActive(*this) && FCustomTitleBar->SystemButtons())
        Margins.cyTopHeight = std::max(Margins.cyTopHeight, FCustomTitleBar->Height());
    ExtendFrame(FHandle, &Margins);
}

void TCustomForm::UpdateTitleBar() {
    if (HandleAllocated()) {
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        UpdateGlassFrame();
    }
    Realign();
    PlaceTitleBarControl();
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
}

void TCustomForm::EraseBackground(HDC DC) {
    inherited::EraseBackground(DC);
    if (!FGlassFrame->FrameExtended() || !HandleAllocated())
        return;
    // Black is what the system shows as frame over the extended part.
    RECT Client{};
    ::GetClientRect(FHandle, &Client);
    HBRUSH Black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (FGlassFrame->SheetOfGlass()) {
        FillRect(DC, &Client, Black);
        return;
    }
    const RECT Parts[4] = {
        {0, 0, FGlassFrame->Left(), Client.bottom},
        {0, 0, Client.right, FGlassFrame->Top()},
        {Client.right - FGlassFrame->Right(), 0, Client.right, Client.bottom},
        {0, Client.bottom - FGlassFrame->Bottom(), Client.right, Client.bottom},
    };
    for (const RECT& Part : Parts)
        if (Part.right > Part.left && Part.bottom > Part.top)
            FillRect(DC, &Part, Black);
}

void TCustomForm::ChangeScale(int M, int D, bool IsDpiChange) {
    if (!IsTopLevel(*this)) {
        inherited::ChangeScale(M, D, IsDpiChange);
        return;
    }
    // A top-level window keeps its place on the screen; its size follows its client area (set by the caller).
    const int OldLeft = Left(), OldTop = Top();
    inherited::ChangeScale(M, D, IsDpiChange);
    if (!FCustomTitleBar->SystemHeight())
        FCustomTitleBar->FHeight = MulDiv(FCustomTitleBar->FHeight, M, D);
    if (Left() != OldLeft || Top() != OldTop)
        SetBounds(OldLeft, OldTop, Width(), Height());
}

// --- Showing and closing --------------------------------------------------------------------------------------

void TCustomForm::Show() {
    SetVisible(true);
    if (IsTopLevel(*this)) {
        if (HandleAllocated())
            SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        BringToFront();
    }
}

void TCustomForm::Hide() {
    SetVisible(false);
}

void TCustomForm::SetVisible(bool Value) {
    // A form read from a form file is created (OnCreate) once it is read, not by a Visible among its properties.
    if (Value && !FCreated && !IsLoading())
        AfterConstruction();
    inherited::SetVisible(Value);
}

bool TCustomForm::Showing() const {
    if (!IsTopLevel(*this))
        return inherited::Showing();
    return Visible() && FHandle && IsWindowVisible(FHandle);
}

void TCustomForm::CMVisibleChanged(TMessage& Message) {
    const bool Value = Message.WParam != 0;
    if (IsLoading()) {
        inherited::CMVisibleChanged(Message);
        return;
    }
    if (!IsTopLevel(*this)) {
        const bool WasShowing = HandleAllocated() && IsWindowVisible(FHandle);
        if (Value)
            DoShow();
        inherited::CMVisibleChanged(Message);
        if (!Value && WasShowing)
            DoHide();
        return;
    }
    if (Value) {
        HandleNeeded();
        ApplyPosition();
        DoShow();
        if (!Visible())
            return;  // OnShow hid the form again
        const int Command = FWindowState == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                            : FWindowState == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                        : SW_SHOWNORMAL;
        ShowWindow(FHandle, Command);
        // The window appears painted as a whole. Left to the message queue, its child windows would paint one at
        // a time between whatever else waits there (timers, calls from other threads, each taking precedence over
        // painting), and the window would show unpainted parts meanwhile.
        if (Command != SW_SHOWMINIMIZED)
            RedrawWindow(FHandle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        inherited::CMVisibleChanged(Message);
    } else {
        if (HandleAllocated() && IsWindowVisible(FHandle)) {
            DoHide();
            ShowWindow(FHandle, SW_HIDE);
        }
        inherited::CMVisibleChanged(Message);
    }
}

void TCustomForm::ApplyPosition() {
    if (FPositioned || !IsTopLevel(*this))
        return;
    FPositioned = true;
    TPoint Place{};
    if (!CentredPosition(Place))
        return;
    SetBounds(Place.x, Place.y, Width(), Height());
}

bool TCustomForm::CentredPosition(TPoint& Place) {
    if (FPosition == TPosition::poDesigned || FPosition == TPosition::poDefault)
        return false;

    TCustomForm* Main = Application().MainForm();
    if (Main == this)
        Main = nullptr;
    TCustomForm* Reference = nullptr;  // the form to centre on
    if (FPosition == TPosition::poOwnerFormCenter) {
        Reference = dynamic_cast<TCustomForm*>(Owner());
        if (Reference == this)
            Reference = nullptr;
    }
    if (!Reference && (FPosition == TPosition::poOwnerFormCenter || FPosition == TPosition::poMainFormCenter))
        Reference = Main;
    if (Reference && !Reference->HandleAllocated())
        Reference = nullptr;

    // The monitor: the reference form's, else the main form's, else the primary one.
    TMonitor* Display = nullptr;
    if (Reference)
        Display = Screen().MonitorFromWindow(Reference->Handle());
    else if (Main && Main->HandleAllocated())
        Display = Screen().MonitorFromWindow(Main->Handle());
    if (!Display)
        Display = Screen().PrimaryMonitor();
    const TRect Work = Display ? Display->WorkareaRect() : Screen().WorkAreaRect();

    TRect Area = Work;
    if (Reference)
        Area = Reference->BoundsRect();
    else if (FPosition == TPosition::poDesktopCenter)
        Area = Screen().DesktopRect();
    int NewLeft = Area.left + (Platform::Graphics::RectWidth(Area) - Width()) / 2;
    int NewTop = Area.top + (Platform::Graphics::RectHeight(Area) - Height()) / 2;
    if (Reference) {
        // Centred on a form, but never off the monitor's work area (where the form fits).
        NewLeft = std::max(int(Work.left), std::min(NewLeft, int(Work.right) - Width()));
        NewTop = std::max(int(Work.top), std::min(NewTop, int(Work.bottom) - Height()));
    }
    Place = TPoint{NewLeft, NewTop};
    return true;
}

void TCustomForm::Close() {
    if (FModal) {
        FModalResult = Platform::UITypes::mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction Action = TCloseAction::caHide;
    DoClose(Action);
    if (Action == TCloseAction::caNone)
        return;
    if (Application().MainForm() == this) {
        Application().Terminate();
        return;
    }
    switch (Action) {
        case TCloseAction::caHide:
            Hide();
            break;
        case TCloseAction::caMinimize:
            SetWindowState(TWindowState::wsMinimized);
            break;
        case TCloseAction::caFree:
            Release();
            break;
        case TCloseAction::caNone:
            break;
    }
}

bool TCustomForm::CloseQuery() {
    // A close asked for while the question is still open (its handler pumping messages) waits for the answer.
    if (FInCloseQuery)
        return false;
    bool CanClose = true;
    FInCloseQuery = true;
    try {
        if (FOnCloseQuery)
            FOnCloseQuery(this, CanClose);
    } catch (...) {
        FInCloseQuery = false;
        throw;
    }
    FInCloseQuery = false;
    return CanClose;
}

void TCustomForm::CloseModal() {
    TCloseAction Action = TCloseAction::caNone;
    if (CloseQuery()) {
        Action = TCloseAction::caHide;
        DoClose(Action);
    }
    switch (Action) {
        case TCloseAction::caNone:
            FModalResult = Platform::UITypes::mrNone;
            break;
        case TCloseAction::caFree:
            Release();  // the form goes after ShowModal has returned
            break;
        default:
            break;
    }
}

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || FModal || !IsTopLevel(*this))
        throw EInvalidOperation(L"Cannot make a visible window modal");
    if (!FCreated)
        AfterConstruction();
    Application().CancelHint();
    if (HWND Capture = GetCapture()) {
        SendMessageW(Capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    HWND PreviouslyActive = GetActiveWindow();
    HandleNeeded();
    const std::vector<HWND> Disabled = DisableThreadWindows(FHandle);
    FModal = true;
    ++Application().FModalLevel;
    FModalResult = Platform::UITypes::mrNone;
    // The modal loop below runs inside this form: a release asked for meanwhile frees it after the run.
    HoldRelease();

    // The windows that were switched off come back first: re-enabled before this one hides, so that the system
    // can hand the activation back to them instead of to another program.
    auto Finish = [&] {
        EnableWindows(Disabled);
        FModal = false;
        --Application().FModalLevel;
        if (Visible())
            Hide();
        if (PreviouslyActive && IsWindow(PreviouslyActive) && IsWindowVisible(PreviouslyActive))
            SetActiveWindow(PreviouslyActive);
        ResumeRelease();
    };
    try {
        Show();
        while (FModalResult == Platform::UITypes::mrNone) {
            Application().HandleMessage();
            if (Application().Terminated()) {
                if (FModalResult == Platform::UITypes::mrNone)
                    FModalResult = Platform::UITypes::mrCancel;
                break;
            }
            if (FModalResult != Platform::UITypes::mrNone)
                CloseModal();
        }
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return FModalResult;
}

void TCustomForm::Release() {
    if (FReleasing)
        return;
    FReleasing = true;
    PostMessageW(Handle(), Platform::Controls::CM_RELEASE, 0, 0);
}

void TCustomForm::ResumeRelease() {
    if (FReleaseHolds > 0)
        --FReleaseHolds;
    if (FReleaseHolds > 0 || !FReleaseDue)
        return;
    FReleaseDue = false;
    // Through the queue again: the caller is still inside the form.
    PostMessageW(Handle(), Platform::Controls::CM_RELEASE, 0, 0);
}

bool TCustomForm::ReleaseNow() noexcept {
    if (FReleaseHolds == 0)
        return true;
    FReleaseDue = true;
    return false;
}

// --- Focus ----------------------------------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (Control && (Control == this || !ContainsControl(Control)))
        throw EInvalidOperation(L"Invalid active control");
    if (Control && !IsLoading() && !Control->CanFocus())
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    if (Control && FActive && Showing())
        Control->SetFocus();
}

TWinControl* TCustomForm::FindFirstFocusable() {
    std::vector<TWinControl*> Order;
    GetTabOrderList(Order);
    for (TWinControl* Control : Order)
        if (Control->TabStop() && Control->CanFocus())
            return Control;
    return nullptr;
}

TWinControl* TCustomForm::ActivationFocus() {
    if (FActiveControl && FActiveControl->CanFocus())
        return FActiveControl;
    return FindFirstFocusable();
}

void TCustomForm::SetWindowFocus() {
    if (!HandleAllocated())
        return;
    TWinControl* Target = ActivationFocus();
    if (Target && Target->HandleAllocated()) {
        FActiveControl = Target;
        ::SetFocus(Target->Handle());
    } else if (Target) {
        FActiveControl = Target;
        Target->SetFocus();
    } else {
        ::SetFocus(FHandle);
    }
}

void TCustomForm::SetFocus() {
    if (!IsTopLevel(*this)) {
        inherited::SetFocus();
        return;
    }
    if (!CanFocus())
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    HWND Window = Handle();
    if (GetActiveWindow() != Window)
        SetActiveWindow(Window);  // the activation moves the focus to the active control
    else
        SetWindowFocus();
}

bool TCustomForm::CanFocus() {
    if (!IsTopLevel(*this))
        return inherited::CanFocus();
    return Visible() && Enabled();
}

void TCustomForm::CMDialogKey(TMessage& Message) {
    const Platform::Controls::TShiftState Shift = Platform::Controls::KeyboardShiftState();
    if (!Shift.Contains(TShiftStateFlag::ssAlt) && !Shift.Contains(TShiftStateFlag::ssCtrl)) {
        switch (Message.WParam) {
            case VK_TAB:
                SelectNext(FActiveControl, !Shift.Contains(TShiftStateFlag::ssShift), true);
                Message.Result = 1;
                return;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                // Arrows move among the siblings of the focused control (a group of buttons, say).
                if (FActiveControl) {
                    TWinControl* Group = FActiveControl->Parent() ? FActiveControl->Parent() : this;
                    Group->SelectNext(FActiveControl, Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
                    Message.Result = 1;
                    return;
                }
                break;
            default:
                break;
        }
    }
    inherited::CMDialogKey(Message);
}

// --- Events ---------------------------------------------------------------------------------------------------

void TCustomForm::DoCreate() {
    if (!FOnCreate)
        return;
    try {
        FOnCreate(this);
    } catch (...) {
        Application().HandleException(this);
    }
}

void TCustomForm::DoDestroy() {
    if (!FOnDestroy)
        return;
    try {
        FOnDestroy(this);
    } catch (...) {
        Application().HandleException(this);
    }
}

void TCustomForm::DoShow() {
    if (FOnShow)
        FOnShow(this);
}

void TCustomForm::DoHide() {
    if (FOnHide)
        FOnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (FOnClose)
        FOnClose(this, Action);
}

void TCustomForm::Activate() {
    if (FOnActivate)
        FOnActivate(this);
}

void TCustomForm::Deactivate() {
    if (FOnDeactivate)
        FOnDeactivate(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent) {
        if (FCustomTitleBar && AComponent == static_cast<TComponent*>(FCustomTitleBar->FControl))
            FCustomTitleBar->FControl = nullptr;  // its links are already gone with it
        if (AComponent == static_cast<TComponent*>(FActiveControl))
            FActiveControl = nullptr;
    }
    inherited::Notification(AComponent, Operation);
}

// --- Messages -------------------------------------------------------------------------------------------------

void TCustomForm::WndProc(TMessage& Message) {
    const auto DwmDefWindowProc = Platform::SystemFunctions::SystemFunctions().DwmDefWindowProc;
    if (HandleAllocated() && DwmDefWindowProc && CustomFrameActive(*this) && FCustomTitleBar->SystemDrawsButtons()) {
        // The system's caption buttons on the extended frame answer their own hit tests and clicks.
        LRESULT Result = 0;
        if (DwmDefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam, &Result)) {
            Message.Result = Result;
            return;
        }
    }
    switch (Message.Msg) {
        case WM_CLOSE:
            WMClose(Message);
            return;
        case WM_ACTIVATE:
            WMActivate(Message);
            return;
        case WM_NCCALCSIZE:
            WMNCCalcSize(Message);
            return;
        case WM_NCACTIVATE:
            WMNCActivate(Message);
            return;
        case WM_GETMINMAXINFO:
            WMGetMinMaxInfo(Message);
            return;
        case WM_SYSCOMMAND:
            WMSysCommand(Message);
            return;
        case WM_DPICHANGED:
            WMDpiChanged(Message);
            return;
        case WM_SETTINGCHANGE:
            WMSettingChange(Message);
            return;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            WMDwmColorizationColorChanged(Message);
            return;
        case WM_QUERYENDSESSION:
            WMQueryEndSession(Message);
            return;
        case WM_DISPLAYCHANGE:
            Screen().RefreshMonitors();
            break;
        case Platform::Controls::CM_RELEASE:
            // Nothing below may touch the form once it is gone.
            if (ReleaseNow())
                delete this;
            return;
        case Platform::Controls::CM_FOCUSCHANGED:
            if (auto* Control = reinterpret_cast<TWinControl*>(Message.LParam); Control && Control != this)
                FActiveControl = Control;
            break;
        case Platform::Controls::CM_FOCUSREQUEST:
            // Not showing yet: remember the control and focus it on activation.
            if (auto* Control = reinterpret_cast<TWinControl*>(Message.LParam); Control && !Showing()) {
                if (Control != this)
                    FActiveControl = Control;
                Message.Result = 1;
                return;
            }
            break;
        case Platform::Controls::CM_CONTROLREMOVING:
            if (auto* Control = reinterpret_cast<TControl*>(Message.LParam)) {
                auto* Windowed = dynamic_cast<TWinControl*>(Control);
                if (FActiveControl && (static_cast<TControl*>(FActiveControl) == Control ||
                                       (Windowed && Windowed->ContainsControl(FActiveControl))))
                    FActiveControl = nullptr;
            }
            break;
        case Platform::Controls::CM_TEXTCHANGED:
            inherited::WndProc(Message);
            if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
                Panel->Invalidate();
            return;
        default:
            break;
    }
    inherited::WndProc(Message);
}

void TCustomForm::WMClose(TMessage& Message) {
    Close();
    Message.Result = 0;
}

void TCustomForm::WMActivate(TMessage& Message) {
    const WORD State = LOWORD(Message.WParam);
    const bool Minimized = HIWORD(Message.WParam) != 0;
    if (State != WA_INACTIVE) {
        FActive = true;
        Screen().FormActivated(this);
        Activate();
        // The default handling would focus the form's own window; the active control gets it instead.
        if (!Minimized)
            SetWindowFocus();
        Message.Result = 0;
    } else {
        FActive = false;
        Screen().FormDeactivated(this);
        Deactivate();
        inherited::WndProc(Message);
    }
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
}

void TCustomForm::WMNCCalcSize(TMessage& Message) {
    if (Message.WParam && Message.LParam && CustomFrameActive(*this)) {
        // The system takes the frame off the sides and the bottom; the caption stays part of the client area.
        auto* Params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
        const RECT Proposed = Params->rgrc[0];
        inherited::WndProc(Message);
        Params->rgrc[0].top = Proposed.top;
        if (IsZoomed(FHandle))
            Params->rgrc[0].top += Params->rgrc[0].left - Proposed.left;
        Message.Result = 0;
        return;
    }
    inherited::WndProc(Message);
}

void TCustomForm::WMNCHitTest(TMessage& Message) {
    inherited::WMNCHitTest(Message);
    if (Message.Result != HTCLIENT || !CustomFrameActive(*this) || !HandleAllocated())
        return;
    POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    ::ScreenToClient(FHandle, &P);
    if (P.y < 0 || P.y >= FCustomTitleBar->Height())
        return;
    // A windowless control of the form in the strip keeps the mouse.
    if (ControlAtPos(P, false))
        return;
    if ((FBorderStyle == TFormBorderStyle::bsSizeable || FBorderStyle == TFormBorderStyle::bsSizeToolWin) &&
        !IsZoomed(FHandle)) {
        // The top edge lost its frame to the caption: its resize border lies inside the strip.
        const int Border = FrameInsets().left;
        if (P.y < Border) {
            RECT Client{};
            ::GetClientRect(FHandle, &Client);
            Message.Result = P.x < Border ? HTTOPLEFT : P.x >= Client.right - Border ? HTTOPRIGHT : HTTOP;
            return;
        }
    }
    Message.Result = HTCAPTION;
}

void TCustomForm::WMNCActivate(TMessage& Message) {
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
    inherited::WndProc(Message);
}

void TCustomForm::WMGetMinMaxInfo(TMessage& Message) {
    inherited::WndProc(Message);
    auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    const Platform::Controls::TSizeConstraints* Limits = Constraints();
    if (!Info || !Limits)
        return;
    if (Limits->MinWidth() > 0)
        Info->ptMinTrackSize.x = Limits->MinWidth();
    if (Limits->MinHeight() > 0)
        Info->ptMinTrackSize.y = Limits->MinHeight();
    if (Limits->MaxWidth() > 0)
        Info->ptMaxTrackSize.x = Limits->MaxWidth();
    if (Limits->MaxHeight() > 0)
        Info->ptMaxTrackSize.y = Limits->MaxHeight();
    Message.Result = 0;
}

void TCustomForm::WMSysCommand(TMessage& Message) {
    inherited::WndProc(Message);
}

void TCustomForm::WMDpiChanged(TMessage& Message) {
    const int NewPPI = LOWORD(Message.WParam);
    if (FScaled && NewPPI > 0 && NewPPI != FCurrentPPI)
        ScaleForPPI(NewPPI);
    if (const auto* Suggested = reinterpret_cast<const RECT*>(Message.LParam))
        SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top, Suggested->right - Suggested->left,
                     Suggested->bottom - Suggested->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (FCustomTitleBar->Enabled())
        UpdateTitleBar();  // the strip's height was scaled with the rest
    Screen().RefreshMonitors();
    Message.Result = 0;
}

void TCustomForm::WMSettingChange(TMessage& Message) {
    if (Message.WParam == SPI_SETWORKAREA)
        Screen().RefreshMonitors();
    inherited::WndProc(Message);
}

void TCustomForm::WMDwmColorizationColorChanged(TMessage& Message) {
    inherited::WndProc(Message);
}

void TCustomForm::WMQueryEndSession(TMessage& Message) {
    Message.Result = CloseQuery() ? TRUE : FALSE;
}

void TCustomForm::WMSize(TMessage& Message) {
    inherited::WMSize(Message);
    if (IsTopLevel(*this)) {
        switch (Message.WParam) {
            case SIZE_MINIMIZED:
                FWindowState = TWindowState::wsMinimized;
                break;
            case SIZE_MAXIMIZED:
                FWindowState = TWindowState::wsMaximized;
                break;
            case SIZE_RESTORED:
                FWindowState = TWindowState::wsNormal;
                break;
            default:
                break;
        }
    }
    PlaceTitleBarControl();
    if (TCustomTitleBarPanel* Panel = FCustomTitleBar->Control())
        Panel->Invalidate();
}

void TCustomForm::WMMove(TMessage& Message) {
    inherited::WMMove(Message);
}

// ===============================================================================================================

TCustomForm* GetParentForm(TControl* Control, bool TopForm) {
    TCustomForm* Found = nullptr;
    for (TControl* C = Control; C; C = C->Parent()) {
        if (auto* Form = dynamic_cast<TCustomForm*>(C)) {
            Found = Form;
            if (!TopForm)
                return Found;
        }
    }
    return Found;
}

}  // namespace Platform::Forms
