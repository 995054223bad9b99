#include "Platform.Forms.h"

#include <dwmapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Platform.SysUtils.h"
#include "Platform.Threads.h"
#include "Platform.Timers.h"

namespace Platform::Forms {

using Platform::Classes::EListError;
using Platform::Controls::EInvalidOperation;
using Platform::Controls::TShiftStateFlag;
using Platform::Graphics::ColorToRGB;
using Platform::Graphics::TTextFormat;
using Platform::Graphics::TTextFormatFlag;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// ---------------------------------------------------------------------------------------------------------------
// System functions that not every Windows has (composition, per-monitor DPI). They are looked up once, from the
// system folder only; every caller tests its pointer and falls back to the older call.
struct TSystemApi {
    using TDwmIsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
    using TDwmExtendFrameIntoClientArea = HRESULT(WINAPI*)(HWND, const MARGINS*);
    using TDwmDefWindowProc = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM, LRESULT*);
    using TDwmGetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using TGetSystemMetricsForDpi = int(WINAPI*)(int, UINT);
    using TSystemParametersInfoForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

    TDwmIsCompositionEnabled DwmIsCompositionEnabled = nullptr;
    TDwmExtendFrameIntoClientArea DwmExtendFrameIntoClientArea = nullptr;
    TDwmDefWindowProc DwmDefWindowProc = nullptr;
    TDwmGetWindowAttribute DwmGetWindowAttribute = nullptr;
    TAdjustWindowRectExForDpi AdjustWindowRectExForDpi = nullptr;
    TGetSystemMetricsForDpi GetSystemMetricsForDpi = nullptr;
    TSystemParametersInfoForDpi SystemParametersInfoForDpi = nullptr;
    TGetDpiForMonitor GetDpiForMonitor = nullptr;
};

HMODULE LoadSystemLibrary(const wchar_t* Name) {
    wchar_t Folder[MAX_PATH];
    const UINT Length = GetSystemDirectoryW(Folder, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH)
        return nullptr;
    const std::wstring Path = std::wstring(Folder, Length) + L"\\" + Name;
    return LoadLibraryExW(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);  // kept for the program's life
}

template <class F>
void Resolve(F& Target, HMODULE Module, const char* Name) {
    Target = Module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}

const TSystemApi& Api() {
    static const TSystemApi Table = [] {
        TSystemApi A;
        HMODULE Dwm = LoadSystemLibrary(L"dwmapi.dll");
        Resolve(A.DwmIsCompositionEnabled, Dwm, "DwmIsCompositionEnabled");
        Resolve(A.DwmExtendFrameIntoClientArea, Dwm, "DwmExtendFrameIntoClientArea");
        Resolve(A.DwmDefWindowProc, Dwm, "DwmDefWindowProc");
        Resolve(A.DwmGetWindowAttribute, Dwm, "DwmGetWindowAttribute");
        HMODULE User = GetModuleHandleW(L"user32.dll");
        Resolve(A.AdjustWindowRectExForDpi, User, "AdjustWindowRectExForDpi");
        Resolve(A.GetSystemMetricsForDpi, User, "GetSystemMetricsForDpi");
        Resolve(A.SystemParametersInfoForDpi, User, "SystemParametersInfoForDpi");
        Resolve(A.GetDpiForMonitor, LoadSystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
        return A;
    }();
    return Table;
}

bool CompositionEnabled() {
    BOOL Enabled = FALSE;
    return Api().DwmIsCompositionEnabled && SUCCEEDED(Api().DwmIsCompositionEnabled(&Enabled)) && Enabled;
}

void AdjustRectForPPI(RECT& R, DWORD Style, DWORD ExStyle, int PPI) {
    if (Api().AdjustWindowRectExForDpi && Api().AdjustWindowRectExForDpi(&R, Style, FALSE, ExStyle, UINT(PPI)))
        return;
    AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
}

int SystemMetricForPPI(int Index, int PPI) {
    if (Api().GetSystemMetricsForDpi)
        return Api().GetSystemMetricsForDpi(Index, UINT(PPI));
    return GetSystemMetrics(Index);
}

NONCLIENTMETRICSW NonClientMetrics(int PPI) {
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (PPI > 0 && Api().SystemParametersInfoForDpi &&
        Api().SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0, UINT(PPI)))
        return Metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
        Metrics = NONCLIENTMETRICSW{};
    return Metrics;
}

void FontFromLogFont(Platform::Graphics::TFont& Font, const LOGFONTW& Log) {
    if (Log.lfFaceName[0] == L'\0')
        return;
    Font.SetName(Log.lfFaceName);
    Font.SetHeight(Log.lfHeight);
    Platform::Graphics::TFontStyles Style;
    if (Log.lfWeight >= FW_BOLD)
        Style.Include(Platform::Graphics::TFontStyle::fsBold);
    if (Log.lfItalic)
        Style.Include(Platform::Graphics::TFontStyle::fsItalic);
    Font.SetStyle(Style);
}

// ---------------------------------------------------------------------------------------------------------------
// Window styles of a form, from its properties alone (so that sizes can be computed before the window exists).
bool IsTopLevel(const TCustomForm& Form) {
    return Form.Parent() == nullptr && Form.ParentWindow() == nullptr;
}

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

// The custom title bar changes the frame only where there is a caption to replace.
bool CustomFrameActive(const TCustomForm& Form) {
    return Form.CustomTitleBar().Enabled() && IsTopLevel(Form) && Form.BorderStyle() != TFormBorderStyle::bsNone;
}

std::wstring ExceptionText(const std::exception& E) {
    if (auto* P = dynamic_cast<const Platform::SysUtils::Exception*>(&E))
        return P->Message();
    return Platform::SysUtils::Utf8ToWide(E.what());
}

// The control whose hint shows for Control: the first one up the parent chain that has a hint.
TControl* HintTarget(TControl* Control) {
    while (Control && Control->Hint().empty())
        Control = Control->Parent();
    if (Control && !Control->ShowHint())
        return nullptr;
    return Control;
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

TColor BlendColor(TColor A, TColor B, int Percent) {
    const TColor X = ColorToRGB(A), Y = ColorToRGB(B);
    auto Mix = [Percent](int P, int Q) { return uint8_t(P + (Q - P) * Percent / 100); };
    return Platform::Graphics::MakeColor(Mix(Platform::Graphics::GetRed(X), Platform::Graphics::GetRed(Y)),
                                         Mix(Platform::Graphics::GetGreen(X), Platform::Graphics::GetGreen(Y)),
                                         Mix(Platform::Graphics::GetBlue(X), Platform::Graphics::GetBlue(Y)));
}

}  // namespace

// ===============================================================================================================
// TGlassFrame

const TClassInfo& TGlassFrame::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TGlassFrame>()
            .Property(L"Enabled", &TGlassFrame::Enabled, &TGlassFrame::SetEnabled)
            .Default(false)
            .Property(L"Left", &TGlassFrame::Left, &TGlassFrame::SetLeft)
            .Default(0)
            .Property(L"Top", &TGlassFrame::Top, &TGlassFrame::SetTop)
            .Default(0)
            .Property(L"Right", &TGlassFrame::Right, &TGlassFrame::SetRight)
            .Default(0)
            .Property(L"Bottom", &TGlassFrame::Bottom, &TGlassFrame::SetBottom)
            .Default(0)
            .Property(L"SheetOfGlass", &TGlassFrame::SheetOfGlass, &TGlassFrame::SetSheetOfGlass)
            .Default(false));
    return Info;
}

void TGlassFrame::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Changed();
}

void TGlassFrame::SetLeft(int Value) {
    if (Value == FLeft)
        return;
    FLeft = Value;
    Changed();
}

void TGlassFrame::SetTop(int Value) {
    if (Value == FTop)
        return;
    FTop = Value;
    Changed();
}

void TGlassFrame::SetRight(int Value) {
    if (Value == FRight)
        return;
    FRight = Value;
    Changed();
}

void TGlassFrame::SetBottom(int Value) {
    if (Value == FBottom)
        return;
    FBottom = Value;
    Changed();
}

void TGlassFrame::SetSheetOfGlass(bool Value) {
    if (Value == SheetOfGlass())
        return;
    const int Margin = Value ? -1 : 0;
    FLeft = FTop = FRight = FBottom = Margin;
    Changed();
}

bool TGlassFrame::FrameExtended() const {
    return FEnabled && CompositionEnabled();
}

TPersistent* TGlassFrame::GetOwner() const {
    return FForm;
}

void TGlassFrame::Assign(const TPersistent* Source) {
    if (auto* Other = dynamic_cast<const TGlassFrame*>(Source)) {
        FEnabled = Other->FEnabled;
        FLeft = Other->FLeft;
        FTop = Other->FTop;
        FRight = Other->FRight;
        FBottom = Other->FBottom;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TGlassFrame::Changed() {
    if (!FForm)
        return;
    FForm->UpdateGlassFrame();
    if (FForm->HandleAllocated())
        FForm->Invalidate();
}

// ===============================================================================================================
// TTitleBar

const TClassInfo& TTitleBar::StaticClassInfo() {
    using B = TTitleBar;
    static const TClassInfo Info(
        TClassInfoBuilder<TTitleBar>()
            .Property(L"Enabled", &B::Enabled, &B::SetEnabled)
            .Default(false)
            .Property(L"Height", &B::FHeight, &B::SetHeight)
            .Default(30)
            .Property(L"SystemHeight", &B::SystemHeight, &B::SetSystemHeight)
            .Default(true)
            .Property(L"SystemButtons", &B::SystemButtons, &B::SetSystemButtons)
            .Default(true)
            .Property(L"SystemColors", &B::SystemColors, &B::SetSystemColors)
            .Default(true)
            .Property(L"ShowCaption", &B::ShowCaption, &B::SetShowCaption)
            .Default(true)
            .Property(L"ShowIcon", &B::ShowIcon, &B::SetShowIcon)
            .Default(true)
            .Property(L"Control", &B::Control, &B::SetControl)
            .Property(L"BackgroundColor", &B::BackgroundColor, &B::SetBackgroundColor)
            .Property(L"ForegroundColor", &B::ForegroundColor, &B::SetForegroundColor)
            .Property(L"InactiveBackgroundColor", &B::InactiveBackgroundColor, &B::SetInactiveBackgroundColor)
            .Property(L"InactiveForegroundColor", &B::InactiveForegroundColor, &B::SetInactiveForegroundColor)
            .Property(L"ButtonBackgroundColor", &B::ButtonBackgroundColor, &B::SetButtonBackgroundColor)
            .Property(L"ButtonForegroundColor", &B::ButtonForegroundColor, &B::SetButtonForegroundColor)
            .Property(L"ButtonHoverBackgroundColor", &B::ButtonHoverBackgroundColor, &B::SetButtonHoverBackgroundColor)
            .Property(L"ButtonHoverForegroundColor", &B::ButtonHoverForegroundColor, &B::SetButtonHoverForegroundColor)
            .Property(L"ButtonPressedBackgroundColor", &B::ButtonPressedBackgroundColor,
                      &B::SetButtonPressedBackgroundColor)
            .Property(L"ButtonPressedForegroundColor", &B::ButtonPressedForegroundColor,
                      &B::SetButtonPressedForegroundColor)
            .Property(L"ButtonInactiveBackgroundColor", &B::ButtonInactiveBackgroundColor,
                      &B::SetButtonInactiveBackgroundColor)
            .Property(L"ButtonInactiveForegroundColor", &B::ButtonInactiveForegroundColor,
                      &B::SetButtonInactiveForegroundColor));
    return Info;
}

void TTitleBar::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Changed(true);
}

int TTitleBar::Height() const {
    if (!FSystemHeight || !FForm)
        return FHeight;
    // The strip the system's own caption takes: the top of the standard frame (caption and border).
    DWORD Style = 0, ExStyle = 0;
    FormWindowStyles(*FForm, Style, ExStyle);
    RECT R{0, 0, 0, 0};
    AdjustRectForPPI(R, Style | WS_CAPTION, ExStyle, FForm->CurrentPPI());
    return -R.top;
}

void TTitleBar::SetHeight(int Value) {
    Value = std::max(0, Value);
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed(!FSystemHeight);
}

void TTitleBar::SetSystemHeight(bool Value) {
    if (Value == FSystemHeight)
        return;
    FSystemHeight = Value;
    Changed(true);
}

void TTitleBar::SetSystemButtons(bool Value) {
    if (Value == FSystemButtons)
        return;
    FSystemButtons = Value;
    Changed(true);
}

void TTitleBar::SetSystemColors(bool Value) {
    if (Value == FSystemColors)
        return;
    FSystemColors = Value;
    Changed(false);
}

void TTitleBar::SetShowCaption(bool Value) {
    if (Value == FShowCaption)
        return;
    FShowCaption = Value;
    Changed(false);
}

void TTitleBar::SetShowIcon(bool Value) {
    if (Value == FShowIcon)
        return;
    FShowIcon = Value;
    Changed(false);
}

void TTitleBar::SetControl(TCustomTitleBarPanel* Value) {
    if (Value == FControl)
        return;
    if (FControl && FForm)
        FControl->RemoveFreeNotification(FForm);
    FControl = Value;
    if (FControl && FForm)
        FControl->FreeNotification(FForm);
    if (FForm)
        FForm->PlaceTitleBarControl();
    if (FControl)
        FControl->Invalidate();
}

bool TTitleBar::SystemDrawsButtons() const {
    return FSystemButtons && CompositionEnabled();
}

TPersistent* TTitleBar::GetOwner() const {
    return FForm;
}

void TTitleBar::Assign(const TPersistent* Source) {
    auto* Other = dynamic_cast<const TTitleBar*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    FEnabled = Other->FEnabled;
    FHeight = Other->FHeight;
    FSystemHeight = Other->FSystemHeight;
    FSystemButtons = Other->FSystemButtons;
    FSystemColors = Other->FSystemColors;
    FShowCaption = Other->FShowCaption;
    FShowIcon = Other->FShowIcon;
    FBackgroundColor = Other->FBackgroundColor;
    FForegroundColor = Other->FForegroundColor;
    FInactiveBackgroundColor = Other->FInactiveBackgroundColor;
    FInactiveForegroundColor = Other->FInactiveForegroundColor;
    FButtonBackgroundColor = Other->FButtonBackgroundColor;
    FButtonForegroundColor = Other->FButtonForegroundColor;
    FButtonHoverBackgroundColor = Other->FButtonHoverBackgroundColor;
    FButtonHoverForegroundColor = Other->FButtonHoverForegroundColor;
    FButtonPressedBackgroundColor = Other->FButtonPressedBackgroundColor;
    FButtonPressedForegroundColor = Other->FButtonPressedForegroundColor;
    FButtonInactiveBackgroundColor = Other->FButtonInactiveBackgroundColor;
    FButtonInactiveForegroundColor = Other->FButtonInactiveForegroundColor;
    SetControl(Other->FControl);
    Changed(true);
}

void TTitleBar::SetColorField(TColor& Field, TColor Value) {
    if (Field == Value)
        return;
    Field = Value;
    Changed(false);
}

void TTitleBar::Changed(bool FrameChanged) {
    if (FrameChanged && FForm)
        FForm->UpdateTitleBar();
    else if (FControl)
        FControl->Invalidate();
}

// ===============================================================================================================
// TCustomTitleBarPanel

const TClassInfo& TCustomTitleBarPanel::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TCustomTitleBarPanel>{});
    return Info;
}

const TClassInfo& TTitleBarPanel::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TTitleBarPanel>{});
    return Info;
}

TCustomTitleBarPanel::TCustomTitleBarPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() |
                    Platform::Controls::TControlStyle{Platform::Controls::TControlStyleFlag::csAcceptsControls,
                                                      Platform::Controls::TControlStyleFlag::csOpaque});
    SetDoubleBuffered(true);
    SetBounds(0, 0, 300, 30);
}

TCustomForm* TCustomTitleBarPanel::Form() const {
    return dynamic_cast<TCustomForm*>(Parent());
}

std::vector<TTitleBarButton> TCustomTitleBarPanel::VisibleButtons() {
    std::vector<TTitleBarButton> Buttons;
    TCustomForm* F = Form();
    if (!F || F->CustomTitleBar().SystemDrawsButtons())
        return Buttons;
    // The system shows no caption buttons at all without the system menu; the same here.
    const TBorderIcons Icons = F->BorderIcons();
    if (!Icons.Contains(TBorderIcon::biSystemMenu))
        return Buttons;
    Buttons.push_back(TTitleBarButton::tbClose);
    const TFormBorderStyle Border = F->BorderStyle();
    const bool MinMax = Border == TFormBorderStyle::bsSingle || Border == TFormBorderStyle::bsSizeable ||
                        Border == TFormBorderStyle::bsNone;
    if (MinMax && Icons.Contains(TBorderIcon::biMaximize))
        Buttons.push_back(TTitleBarButton::tbMaximize);
    if (MinMax && Icons.Contains(TBorderIcon::biMinimize))
        Buttons.push_back(TTitleBarButton::tbMinimize);
    return Buttons;
}

TRect TCustomTitleBarPanel::ButtonRect(TTitleBarButton Button) {
    const std::vector<TTitleBarButton> Buttons = VisibleButtons();
    const auto It = std::find(Buttons.begin(), Buttons.end(), Button);
    if (Button == TTitleBarButton::tbNone || It == Buttons.end())
        return TRect{0, 0, 0, 0};
    const int Index = int(It - Buttons.begin());
    const int ButtonWidth = ScaleValue(46);
    const TRect Client = ClientRect();
    const int Right = Client.right - Index * ButtonWidth;
    return TRect{Right - ButtonWidth, 0, Right, Client.bottom};
}

TTitleBarButton TCustomTitleBarPanel::ButtonAt(TPoint Point) {
    for (TTitleBarButton Button : VisibleButtons()) {
        const TRect R = ButtonRect(Button);
        if (PtInRect(&R, Point))
            return Button;
    }
    return TTitleBarButton::tbNone;
}

void TCustomTitleBarPanel::SetHot(TTitleBarButton Hot, TTitleBarButton Pressed) {
    if (Hot == FHot && Pressed == FPressed)
        return;
    FHot = Hot;
    FPressed = Pressed;
    Invalidate();
}

void TCustomTitleBarPanel::Paint() {
    Platform::Graphics::TCanvas& C = Canvas();
    const TRect Client = ClientRect();
    TCustomForm* F = Form();
    if (!F) {
        C.Brush().SetColor(Color());
        C.FillRect(Client);
        return;
    }
    const TTitleBar& Bar = F->CustomTitleBar();
    const bool Active = F->Active();

    TColor Background, Foreground;
    if (Bar.SystemColors()) {
        Background = ColorToRGB(Active ? Platform::Graphics::clActiveCaption : Platform::Graphics::clInactiveCaption);
        Foreground = ColorToRGB(Active ? Platform::Graphics::clCaptionText : Platform::Graphics::clInactiveCaptionText);
    } else {
        Background = Active ? Bar.BackgroundColor() : Bar.InactiveBackgroundColor();
        Foreground = Active ? Bar.ForegroundColor() : Bar.InactiveForegroundColor();
    }
    C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    C.Brush().SetColor(Background);
    C.FillRect(Client);

    const std::vector<TTitleBarButton> Buttons = VisibleButtons();
    int TextRight = Client.right - int(Buttons.size()) * ScaleValue(46) - ScaleValue(4);
    int X = ScaleValue(8);

    if (Bar.ShowIcon()) {
        HICON Icon = F->Icon().Handle();
        if (!Icon)
            Icon = Application().Icon().Handle();
        if (!Icon)
            Icon = LoadIconW(nullptr, IDI_APPLICATION);
        const int Size = SystemMetricForPPI(SM_CXSMICON, CurrentPPI());
        DrawIconEx(C.Handle(), X, (Client.bottom - Size) / 2, Icon, Size, Size, 0, nullptr, DI_NORMAL);
        X += Size + ScaleValue(6);
    }

    if (Bar.ShowCaption() && X < TextRight) {
        FontFromLogFont(C.Font(), NonClientMetrics(CurrentPPI()).lfCaptionFont);
        C.Font().SetColor(Foreground);
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        C.TextRect(TRect{X, 0, TextRight, Client.bottom}, F->Caption(),
                   TTextFormat{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfVerticalCenter,
                               TTextFormatFlag::tfEndEllipsis, TTextFormatFlag::tfNoPrefix, TTextFormatFlag::tfLeft});
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    }

    if (Bar.SystemDrawsButtons() && F->HandleAllocated() && Api().DwmGetWindowAttribute) {
        // Black is transparent over the extended frame: the system's buttons show through it.
        RECT Bounds{};
        if (SUCCEEDED(Api().DwmGetWindowAttribute(F->Handle(), DWMWA_CAPTION_BUTTON_BOUNDS, &Bounds, sizeof(Bounds)))) {
            RECT Window{};
            GetWindowRect(F->Handle(), &Window);
            POINT TopLeft{Window.left + Bounds.left, Window.top + Bounds.top};
            ::ScreenToClient(Handle(), &TopLeft);
            C.Brush().SetColor(Platform::Graphics::clBlack);
            C.FillRect(TRect{TopLeft.x, 0, TopLeft.x + (Bounds.right - Bounds.left), Client.bottom});
        }
    }

    for (TTitleBarButton Button : Buttons) {
        const TRect R = ButtonRect(Button);
        TColor ButtonBack, ButtonFore;
        const bool Pressed = Button == FPressed && Button == FHot;
        if (Bar.SystemColors()) {
            ButtonBack = Background;
            ButtonFore = Foreground;
            if (Button == TTitleBarButton::tbClose && (Pressed || Button == FHot)) {
                ButtonBack =
                    Pressed ? Platform::Graphics::MakeColor(241, 112, 122) : Platform::Graphics::MakeColor(232, 17, 35);
                ButtonFore = Platform::Graphics::clWhite;
            } else if (Pressed) {
                ButtonBack = BlendColor(Background, Foreground, 20);
            } else if (Button == FHot) {
                ButtonBack = BlendColor(Background, Foreground, 10);
            }
        } else if (Pressed) {
            ButtonBack = Bar.ButtonPressedBackgroundColor();
            ButtonFore = Bar.ButtonPressedForegroundColor();
        } else if (Button == FHot) {
            ButtonBack = Bar.ButtonHoverBackgroundColor();
            ButtonFore = Bar.ButtonHoverForegroundColor();
        } else if (!Active) {
            ButtonBack = Bar.ButtonInactiveBackgroundColor();
            ButtonFore = Bar.ButtonInactiveForegroundColor();
        } else {
            ButtonBack = Bar.ButtonBackgroundColor();
            ButtonFore = Bar.ButtonForegroundColor();
        }
        C.Brush().SetColor(ButtonBack);
        C.FillRect(R);

        // The glyphs of the system's caption buttons: 10 x 10 pixels at 96 DPI, centred.
        const int Glyph = ScaleValue(10);
        const int GX = R.left + (R.right - R.left - Glyph) / 2;
        const int GY = R.top + (R.bottom - R.top - Glyph) / 2;
        C.Pen().SetColor(ButtonFore);
        C.Pen().SetWidth(std::max(1, ScaleValue(1)));
        C.Pen().SetStyle(Platform::Graphics::TPenStyle::psSolid);
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        switch (Button) {
            case TTitleBarButton::tbMinimize:
                C.MoveTo(GX, GY + Glyph / 2);
                C.LineTo(GX + Glyph + 1, GY + Glyph / 2);
                break;
            case TTitleBarButton::tbMaximize:
                if (F->HandleAllocated() && IsZoomed(F->Handle())) {
                    const int Offset = ScaleValue(2);
                    C.Rectangle(GX, GY + Offset, GX + Glyph - Offset + 1, GY + Glyph + 1);
                    C.MoveTo(GX + Offset, GY + Offset);
                    C.LineTo(GX + Offset, GY);
                    C.LineTo(GX + Glyph, GY);
                    C.LineTo(GX + Glyph, GY + Glyph - Offset);
                    C.LineTo(GX + Glyph - Offset, GY + Glyph - Offset);
                } else {
                    C.Rectangle(GX, GY, GX + Glyph + 1, GY + Glyph + 1);
                }
                break;
            case TTitleBarButton::tbClose:
                C.MoveTo(GX, GY);
                C.LineTo(GX + Glyph + 1, GY + Glyph + 1);
                C.MoveTo(GX + Glyph, GY);
                C.LineTo(GX - 1, GY + Glyph + 1);
                break;
            case TTitleBarButton::tbNone:
                break;
        }
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    }
}

void TCustomTitleBarPanel::WndProc(TMessage& Message) {
    if (Message.Msg == WM_NCHITTEST && HandleAllocated()) {
        // Outside its buttons and its children the strip is the form's caption: let the form answer.
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ScreenToClient(FHandle, &P);
        if (ButtonAt(P) == TTitleBarButton::tbNone && !ControlAtPos(P, true, true)) {
            Message.Result = HTTRANSPARENT;
            return;
        }
    }
    inherited::WndProc(Message);
}

void TCustomTitleBarPanel::MouseDown(Platform::Controls::TMouseButton Button,
                                     Platform::Controls::TShiftState Shift,
                                     int X,
                                     int Y) {
    if (Button == Platform::Controls::TMouseButton::mbLeft) {
        const TTitleBarButton Hit = ButtonAt(TPoint{X, Y});
        SetHot(Hit, Hit);
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomTitleBarPanel::MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) {
    SetHot(ButtonAt(TPoint{X, Y}), FPressed);
    inherited::MouseMove(Shift, X, Y);
}

void TCustomTitleBarPanel::MouseUp(Platform::Controls::TMouseButton Button,
                                   Platform::Controls::TShiftState Shift,
                                   int X,
                                   int Y) {
    if (Button == Platform::Controls::TMouseButton::mbLeft) {
        const TTitleBarButton Hit = ButtonAt(TPoint{X, Y});
        const TTitleBarButton Pressed = FPressed;
        SetHot(Hit, TTitleBarButton::tbNone);
        TCustomForm* F = Form();
        if (F && F->HandleAllocated() && Hit != TTitleBarButton::tbNone && Hit == Pressed) {
            // Posted: the command may close or free the form, which must not happen under this handler.
            HWND Window = F->Handle();
            WPARAM Command = SC_CLOSE;
            if (Hit == TTitleBarButton::tbMinimize)
                Command = SC_MINIMIZE;
            else if (Hit == TTitleBarButton::tbMaximize)
                Command = IsZoomed(Window) ? SC_RESTORE : SC_MAXIMIZE;
            PostMessageW(Window, WM_SYSCOMMAND, Command, 0);
        }
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomTitleBarPanel::CMMouseLeave(TMessage& Message) {
    SetHot(TTitleBarButton::tbNone, FPressed);
    inherited::CMMouseLeave(Message);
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
    if (FPosition == TPosition::poDefault && !FPositioned && !(Params.Style & WS_POPUP)) {
        Params.X = CW_USEDEFAULT;
        Params.Y = CW_USEDEFAULT;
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
    if (!Icon)
        Icon = Application().Icon().Handle();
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
    if (!HandleAllocated() || !IsTopLevel(*this) || !Api().DwmExtendFrameIntoClientArea || !CompositionEnabled())
        return;
    MARGINS Margins{0, 0, 0, 0};
    if (FGlassFrame->Enabled())
        Margins = MARGINS{FGlassFrame->Left(), FGlassFrame->Right(), FGlassFrame->Top(), FGlassFrame->Bottom()};
    // The system draws its caption buttons on the frame: reach it as far down as the title bar.
    const bool Sheet = FGlassFrame->Enabled() && FGlassFrame->SheetOfGlass();
    if (!Sheet && CustomFrameActive(*this) && FCustomTitleBar->SystemButtons())
        Margins.cyTopHeight = std::max(Margins.cyTopHeight, FCustomTitleBar->Height());
    Api().DwmExtendFrameIntoClientArea(FHandle, &Margins);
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
    if (FPosition == TPosition::poDesigned || FPosition == TPosition::poDefault)
        return;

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
    SetBounds(NewLeft, NewTop, Width(), Height());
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

void TCustomForm::SetWindowFocus() {
    if (!HandleAllocated())
        return;
    TWinControl* Target = FActiveControl;
    if (!Target || !Target->CanFocus())
        Target = FindFirstFocusable();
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
    if (HandleAllocated() && Api().DwmDefWindowProc && CustomFrameActive(*this) &&
        FCustomTitleBar->SystemDrawsButtons()) {
        // The system's caption buttons on the extended frame answer their own hit tests and clicks.
        LRESULT Result = 0;
        if (Api().DwmDefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam, &Result)) {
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

// ===============================================================================================================
// TScreen

TScreen::TScreen() : TComponent(nullptr), FHintFont(std::make_unique<Platform::Graphics::TFont>()) {
    FontFromLogFont(*FHintFont, NonClientMetrics(0).lfStatusFont);
}

TScreen::~TScreen() = default;

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount())
        throw EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FForms[size_t(Index)];
}

TWinControl* TScreen::ActiveControl() const {
    return FActiveForm ? FActiveForm->ActiveControl() : nullptr;
}

void TScreen::AddForm(TCustomForm* Form) {
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end())
        FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}

void TScreen::FormActivated(TCustomForm* Form) {
    const auto It = std::find(FForms.begin(), FForms.end(), Form);
    if (It != FForms.end())
        std::rotate(FForms.begin(), It, It + 1);
    FActiveForm = Form;
}

void TScreen::FormDeactivated(TCustomForm* Form) {
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}

const Platform::Classes::TStringList& TScreen::Fonts() {
    if (FFonts)
        return *FFonts;
    auto List = std::make_unique<Platform::Classes::TStringList>();
    List->SetSorted(true);
    List->SetDuplicates(Platform::Classes::dupIgnore);
    HDC DC = GetDC(nullptr);
    if (DC) {
        LOGFONTW Query{};
        Query.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(
            DC, &Query,
            [](const LOGFONTW* Font, const TEXTMETRICW*, DWORD, LPARAM Param) -> int {
                // Vertical faces ("@Name") are the same families turned for vertical text.
                if (Font->lfFaceName[0] != L'@' && Font->lfFaceName[0] != L'\0')
                    reinterpret_cast<Platform::Classes::TStringList*>(Param)->Add(Font->lfFaceName);
                return 1;
            },
            reinterpret_cast<LPARAM>(List.get()), 0);
        ReleaseDC(nullptr, DC);
    }
    FFonts = std::move(List);
    return *FFonts;
}

void TScreen::RefreshMonitors() {
    std::vector<HMONITOR> Handles;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR Monitor, HDC, LPRECT, LPARAM Param) -> BOOL {
            reinterpret_cast<std::vector<HMONITOR>*>(Param)->push_back(Monitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Handles));
    std::vector<std::unique_ptr<TMonitor>> Fresh;
    for (HMONITOR Handle : Handles) {
        std::unique_ptr<TMonitor> Monitor;
        // The objects of displays still attached stay the same objects.
        for (auto& Old : FMonitors)
            if (Old && Old->FHandle == Handle)
                Monitor = std::move(Old);
        if (!Monitor)
            Monitor = std::make_unique<TMonitor>();
        MONITORINFO Info{};
        Info.cbSize = sizeof(Info);
        if (!GetMonitorInfoW(Handle, &Info))
            continue;
        Monitor->FHandle = Handle;
        Monitor->FMonitorNum = int(Fresh.size());
        Monitor->FPrimary = (Info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        Monitor->FBounds = Info.rcMonitor;
        Monitor->FWorkArea = Info.rcWork;
        UINT DpiX = 0, DpiY = 0;
        if (Api().GetDpiForMonitor && SUCCEEDED(Api().GetDpiForMonitor(Handle, 0 /* effective */, &DpiX, &DpiY)) &&
            DpiX > 0)
            Monitor->FPixelsPerInch = int(DpiX);
        else
            Monitor->FPixelsPerInch = Platform::Controls::ScreenPixelsPerInch();
        Fresh.push_back(std::move(Monitor));
    }
    FMonitors = std::move(Fresh);
}

int TScreen::MonitorCount() {
    if (FMonitors.empty())
        RefreshMonitors();
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) {
    if (Index < 0 || Index >= MonitorCount())
        throw EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FMonitors[size_t(Index)].get();
}

TMonitor* TScreen::FindMonitor(HMONITOR Handle) {
    if (!Handle)
        return nullptr;
    for (int Pass = 0; Pass < 2; ++Pass) {
        if (Pass == 1 || FMonitors.empty())
            RefreshMonitors();
        for (auto& Monitor : FMonitors)
            if (Monitor->FHandle == Handle)
                return Monitor.get();
    }
    return nullptr;
}

TMonitor* TScreen::PrimaryMonitor() {
    MonitorCount();
    for (auto& Monitor : FMonitors)
        if (Monitor->FPrimary)
            return Monitor.get();
    return MonitorFromPoint(TPoint{0, 0}, TMonitorDefaultTo::mdPrimary);
}

namespace {
DWORD MonitorFlag(TMonitorDefaultTo Default) {
    switch (Default) {
        case TMonitorDefaultTo::mdNull:
            return MONITOR_DEFAULTTONULL;
        case TMonitorDefaultTo::mdPrimary:
            return MONITOR_DEFAULTTOPRIMARY;
        case TMonitorDefaultTo::mdNearest:
            break;
    }
    return MONITOR_DEFAULTTONEAREST;
}
}  // namespace

TMonitor* TScreen::MonitorFromWindow(HWND Window, TMonitorDefaultTo Default) {
    return FindMonitor(::MonitorFromWindow(Window, MonitorFlag(Default)));
}

TMonitor* TScreen::MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default) {
    return FindMonitor(::MonitorFromPoint(Point, MonitorFlag(Default)));
}

TMonitor* TScreen::MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default) {
    return FindMonitor(::MonitorFromRect(&Rect, MonitorFlag(Default)));
}

TRect TScreen::DesktopRect() const {
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

TRect TScreen::WorkAreaRect() const {
    RECT R{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0))
        R = TRect{0, 0, Width(), Height()};
    return R;
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::PixelsPerInch() const {
    return Platform::Controls::ScreenPixelsPerInch();
}

void TScreen::SetCursor(Platform::Controls::TCursor Value) {
    if (Value == FCursor)
        return;
    FCursor = Value;
    if (Value == Platform::Controls::crDefault) {
        // Moving the mouse onto its own place makes the window under it choose its cursor again.
        POINT P{};
        if (GetCursorPos(&P))
            SetCursorPos(P.x, P.y);
    } else {
        ::SetCursor(Platform::Controls::CursorHandle(Value));
    }
}

// ===============================================================================================================
// TApplication

TApplication::TApplication() : TComponent(nullptr) {
    FTitle = Platform::SysUtils::ChangeFileExt(Platform::SysUtils::ExtractFileName(Platform::SysUtils::GetModuleName()),
                                               L"");
    FHintTimer = new Platform::Timers::TTimer(this);
    FHintTimer->SetEnabled(false);
    FHintTimer->SetOnTimer([this](TObject*) { HintTimerTick(); });
    Platform::Controls::TApplicationHooks& Hooks = Platform::Controls::ApplicationHooks();
    Hooks.MouseOver = [](TControl* Control) { Application().HintMouseOver(Control); };
    Hooks.CancelHint = [] { Application().CancelHint(); };
    Hooks.ScreenCursor = [] { return Screen().Cursor(); };
}

TApplication::~TApplication() {
    Platform::Controls::TApplicationHooks& Hooks = Platform::Controls::ApplicationHooks();
    Hooks.MouseOver = nullptr;
    Hooks.CancelHint = nullptr;
    Hooks.ScreenCursor = nullptr;
    FHintWindow.reset();
}

void TApplication::Initialize() {
    Platform::Threads::InitMainThread();
    Platform::Threads::SetUnhandledExceptionHandler(
        [](const std::exception& E) { Application().HandleException(E, &Application()); });
}

void TApplication::FormCreated(TCustomForm* Form) {
    Form->AfterConstruction();
    if (!FMainForm) {
        FMainForm = Form;
        Form->HandleNeeded();
    }
}

void TApplication::Run() {
    if (FTerminated)
        return;
    FRunning = true;
    try {
        if (FMainForm && FShowMainForm)
            FMainForm->Show();
    } catch (...) {
        HandleException(this);
    }
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
    FRunning = false;
}

bool TApplication::ProcessMessage(MSG& Msg) {
    if (!PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    bool Handled = false;
    if (FOnMessage)
        FOnMessage(Msg, Handled);
    if (Handled)
        return true;
    if (Msg.message == Platform::Controls::CM_RELEASE) {
        // Freed here, outside its own window procedure, when the loop is ours.
        if (auto* Form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(Msg.hwnd))) {
            if (Form->ReleaseNow())
                delete Form;
            return true;
        }
    }
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG Msg;
    while (ProcessMessage(Msg)) {
    }
    if (Platform::Threads::IsMainThread())
        Platform::Threads::TThread::CheckSynchronize();
}

void TApplication::HandleMessage() {
    MSG Msg;
    if (!ProcessMessage(Msg))
        Idle();
}

void TApplication::Idle() {
    bool Done = true;
    if (FOnIdle)
        FOnIdle(this, Done);
    Platform::Controls::FreeDeviceContexts();
    if (Platform::Threads::IsMainThread() && Platform::Threads::TThread::CheckSynchronize())
        Done = false;
    // Posted messages (synchronised calls and timers among them) end the wait.
    if (Done && !FTerminated)
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TApplication::Terminate() {
    FTerminated = true;
    // Wakes the main thread's loop if it waits for the next message (Terminate may come from another thread).
    PostThreadMessageW(Platform::Threads::MainThreadID(), WM_NULL, 0, 0);
}

TIcon& TApplication::Icon() {
    if (!FIcon)
        FIcon = std::make_unique<TIcon>();
    if (!FIconLoaded) {
        FIconLoaded = true;
        HMODULE Module = GetModuleHandleW(nullptr);
        std::wstring Name;
        EnumResourceNamesW(
            Module, RT_GROUP_ICON,
            [](HMODULE, LPCWSTR, LPWSTR ResName, LONG_PTR Param) -> BOOL {
                auto* Target = reinterpret_cast<std::wstring*>(Param);
                *Target = IS_INTRESOURCE(ResName) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(ResName))
                                                  : std::wstring(ResName);
                return FALSE;  // the first one is the program's icon
            },
            reinterpret_cast<LONG_PTR>(&Name));
        if (!Name.empty()) {
            try {
                FIcon->LoadFromResourceName(Module, Name);
            } catch (...) {
                // A damaged icon resource leaves the program without an icon, nothing worse.
            }
        }
    }
    return *FIcon;
}

std::wstring TApplication::ExeName() const {
    return Platform::SysUtils::GetModuleName();
}

void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr Error = std::current_exception();
    if (!Error)
        return;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        HandleException(E, Sender);
    } catch (...) {
        HandleException(Platform::SysUtils::Exception(L"Unknown exception"), Sender);
    }
}

void TApplication::HandleException(const std::exception& E, TObject* Sender) {
    try {
        if (FOnException)
            FOnException(Sender ? Sender : this, E);
        else
            ShowException(E);
    } catch (...) {
        OutputDebugStringW(L"The application's exception handler raised an exception\n");
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::wstring Text = ExceptionText(E);
    if (Text.empty())
        Text = L"Unknown exception";
    MessageBoxW(GetActiveWindow(), Text.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// --- Hints ----------------------------------------------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
    if (Value == FShowHint)
        return;
    FShowHint = Value;
    if (!Value)
        CancelHint();
}

void TApplication::SetHintWindowFactory(THintWindowFactory Factory, const Platform::TypInfo::TClassInfo* ClassInfo) {
    CancelHint();
    FHintWindow.reset();
    FHintFactory = std::move(Factory);
    FHintWindowClass = ClassInfo;
}

namespace {
// A link that tells the application when a control it remembers for a hint goes away.
void LinkHintControl(TApplication& App, TControl*& Field, TControl* Value, TControl* Other) {
    if (Field == Value)
        return;
    if (Field && Field != Other)
        Field->RemoveFreeNotification(&App);
    Field = Value;
    if (Field)
        Field->FreeNotification(&App);
}
}  // namespace

void TApplication::HintMouseOver(TControl* Control) {
    try {
        if (!FShowHint) {
            return;
        }
        TControl* Target = HintTarget(Control);
        if (FHintShowing && Target == FHintControl)
            return;
        if (!FHintShowing && Target == FPendingHint)
            return;
        const bool WasShowing = FHintShowing;
        if (FHintShowing && FHintWindow)
            FHintWindow->ReleaseHandle();
        FHintShowing = false;
        LinkHintControl(*this, FHintControl, nullptr, FPendingHint);
        LinkHintControl(*this, FPendingHint, Target, FHintControl);
        if (!FHintTimer)
            return;
        FHintTimer->SetEnabled(false);
        if (Target) {
            // Moving from one hint to the next is quick; the first one waits.
            FHintTimer->SetInterval(uint32_t(std::max(1, WasShowing ? FHintShortPause : FHintPause)));
            FHintTimer->SetEnabled(true);
        }
    } catch (...) {
        Platform::Threads::HandleUnhandledException(std::current_exception());
    }
}

void TApplication::HintTimerTick() {
    if (FHintTimer)
        FHintTimer->SetEnabled(false);
    if (FHintShowing) {
        CancelHint();  // the hide pause is over
        return;
    }
    if (FPendingHint) {
        POINT P{};
        GetCursorPos(&P);
        ShowHintFor(FPendingHint, P);
    }
}

void TApplication::ShowHintFor(TControl* Control, TPoint CursorPos) {
    if (!Control || Control->Hint().empty())
        return;
    if (!FHintWindow) {
        FHintWindow = FHintFactory ? FHintFactory(nullptr) : std::make_unique<Platform::Controls::THintWindow>(nullptr);
        if (!FHintWindow)
            return;
    }
    FHintWindow->SetColor(FHintColor);
    const int PPI = Control->CurrentPPI();
    TRect R = FHintWindow->CalcHintRect(MulDiv(300, PPI, 96), Control->Hint(), nullptr);
    // Below the cursor, kept on the monitor's work area.
    const int CursorHeight = SystemMetricForPPI(SM_CYCURSOR, PPI) * 2 / 3;
    OffsetRect(&R, CursorPos.x, CursorPos.y + CursorHeight);
    TMonitor* Display = Screen().MonitorFromPoint(CursorPos);
    const TRect Work = Display ? Display->WorkareaRect() : Screen().WorkAreaRect();
    if (R.right > Work.right)
        OffsetRect(&R, Work.right - R.right, 0);
    if (R.left < Work.left)
        OffsetRect(&R, Work.left - R.left, 0);
    if (R.bottom > Work.bottom)
        OffsetRect(&R, 0, (CursorPos.y - (R.bottom - R.top)) - R.top);
    if (R.top < Work.top)
        OffsetRect(&R, 0, Work.top - R.top);
    FHintWindow->ActivateHint(R, Control->Hint());
    LinkHintControl(*this, FHintControl, Control, nullptr);
    LinkHintControl(*this, FPendingHint, nullptr, FHintControl);
    FHintShowing = true;
    if (FHintTimer && FHintHidePause > 0) {
        FHintTimer->SetInterval(uint32_t(FHintHidePause));
        FHintTimer->SetEnabled(true);
    }
}

void TApplication::ActivateHint(TPoint CursorPos) {
    HWND Window = WindowFromPoint(CursorPos);
    TWinControl* Windowed = TWinControl::FindControl(Window);
    if (!Windowed)
        return;
    TControl* Control = Windowed;
    POINT P = CursorPos;
    ::ScreenToClient(Window, &P);
    if (TControl* Inner = Windowed->ControlAtPos(P, false))
        Control = Inner;
    if (TControl* Target = HintTarget(Control))
        ShowHintFor(Target, CursorPos);
}

void TApplication::CancelHint() {
    if (FHintTimer)
        FHintTimer->SetEnabled(false);
    if (FHintShowing && FHintWindow)
        FHintWindow->ReleaseHandle();
    FHintShowing = false;
    LinkHintControl(*this, FHintControl, nullptr, nullptr);
    LinkHintControl(*this, FPendingHint, nullptr, nullptr);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent) {
        if (AComponent == static_cast<TComponent*>(FMainForm))
            FMainForm = nullptr;
        if (AComponent == static_cast<TComponent*>(FHintControl)) {
            FHintControl = nullptr;
            if (FHintShowing && FHintWindow)
                FHintWindow->ReleaseHandle();
            FHintShowing = false;
        }
        if (AComponent == static_cast<TComponent*>(FPendingHint))
            FPendingHint = nullptr;
        if (AComponent == static_cast<TComponent*>(FHintTimer))
            FHintTimer = nullptr;
    }
    inherited::Notification(AComponent, Operation);
}

// ===============================================================================================================

TApplication& Application() {
    static TApplication* Instance = new TApplication;  // never destroyed, see the header
    return *Instance;
}

TScreen& Screen() {
    static TScreen* Instance = new TScreen;
    return *Instance;
}

}  // namespace Platform::Forms
