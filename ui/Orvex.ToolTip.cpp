#include "Orvex.ToolTip.h"

#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>

#include <algorithm>
#include <new>

#include "Orvex.Colors.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Application.h"
#include "Platform.Screen.h"

namespace Orvex::ToolTip {

using Orvex::ThemeManager::ThemeManager;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBrushStyle;
using Platform::Graphics::TCanvas;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

constexpr UINT MeasureFlags = DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
constexpr UINT DrawFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

// The size DrawTextW gives Text in the font selected into DC, wrapped within Width.
SIZE TextExtent(HDC DC, const std::wstring& Text, int Width) {
    RECT R{0, 0, std::max(0, Width), 0};
    if (!Text.empty())
        DrawTextW(DC, Text.c_str(), int(Text.size()), &R, MeasureFlags);
    return SIZE{R.right - R.left, R.bottom - R.top};
}

// --- Accessibility ------------------------------------------------------------------------------------------
//
// The system's own client object of the window answers everything (location, parent, navigation, state, hit
// tests) except what makes the window a tooltip to a screen reader: the role, and the hint text as its name. The
// object holds only the window handle, so a client that keeps it after the window is gone gets the system
// object's answers for a dead window rather than a freed C++ object.

void EnsureComOnThisThread() {
    thread_local bool Done = false;
    if (Done)
        return;
    Done = true;
    const HRESULT Result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (Result == S_FALSE)
        ::CoUninitialize();  // was already started: give back the extra count at once
}

bool IsSelf(const VARIANT& Child) {
    return Child.vt == VT_I4 && Child.lVal == CHILDID_SELF;
}

class FXTooltipAccessible final : public IAccessible {
public:
    explicit FXTooltipAccessible(HWND Window) : FWindow(Window) {
        void* Object = nullptr;
        if (SUCCEEDED(::CreateStdAccessibleObject(Window, OBJID_CLIENT, __uuidof(IAccessible), &Object)))
            FSystem = static_cast<IAccessible*>(Object);
    }
    ~FXTooltipAccessible() {
        if (FSystem)
            FSystem->Release();
    }
    FXTooltipAccessible(const FXTooltipAccessible&) = delete;
    FXTooltipAccessible& operator=(const FXTooltipAccessible&) = delete;

    // --- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        if (Iid == __uuidof(IUnknown) || Iid == __uuidof(IDispatch) || Iid == __uuidof(IAccessible)) {
            *Object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(::InterlockedIncrement(&FReferences)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG Left = ::InterlockedDecrement(&FReferences);
        if (Left == 0)
            delete this;
        return ULONG(Left);
    }

    // --- IDispatch: clients call IAccessible directly
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
        if (!Count)
            return E_POINTER;
        *Count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** Info) override {
        if (Info)
            *Info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // --- IAccessible: what makes it a tooltip
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
        if (!Name)
            return E_POINTER;
        *Name = nullptr;
        if (!IsSelf(Child))
            return E_INVALIDARG;
        if (!::IsWindow(FWindow))
            return CO_E_OBJNOTCONNECTED;
        const int Length = ::GetWindowTextLengthW(FWindow);
        if (Length <= 0)
            return S_FALSE;
        std::wstring Text(size_t(Length) + 1, L'\0');
        const int Got = ::GetWindowTextW(FWindow, Text.data(), Length + 1);
        if (Got <= 0)
            return S_FALSE;
        *Name = ::SysAllocStringLen(Text.data(), UINT(Got));
        return *Name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
        if (!Role)
            return E_POINTER;
        ::VariantInit(Role);
        if (!IsSelf(Child))
            return E_INVALIDARG;
        Role->vt = VT_I4;
        Role->lVal = ROLE_SYSTEM_TOOLTIP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override {
        if (!Count)
            return E_POINTER;
        *Count = 0;
        return S_OK;
    }

    // --- IAccessible: the system's client object
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
        if (Parent)
            *Parent = nullptr;
        return FSystem ? FSystem->get_accParent(Parent) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Result) override {
        if (Result)
            *Result = nullptr;
        return FSystem ? FSystem->get_accChild(Child, Result) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
        if (Value)
            *Value = nullptr;
        return FSystem ? FSystem->get_accValue(Child, Value) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Value) override {
        if (Value)
            *Value = nullptr;
        return FSystem ? FSystem->get_accDescription(Child, Value) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
        if (!State)
            return E_POINTER;
        ::VariantInit(State);
        if (FSystem)
            return FSystem->get_accState(Child, State);
        if (!IsSelf(Child))
            return E_INVALIDARG;
        State->vt = VT_I4;
        State->lVal = STATE_SYSTEM_READONLY | (::IsWindowVisible(FWindow) ? 0 : STATE_SYSTEM_INVISIBLE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Value) override {
        if (Value)
            *Value = nullptr;
        return FSystem ? FSystem->get_accHelp(Child, Value) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* File, VARIANT Child, long* Topic) override {
        if (File)
            *File = nullptr;
        return FSystem ? FSystem->get_accHelpTopic(File, Child, Topic) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Value) override {
        if (Value)
            *Value = nullptr;
        return FSystem ? FSystem->get_accKeyboardShortcut(Child, Value) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Result) override {
        if (!Result)
            return E_POINTER;
        ::VariantInit(Result);
        return FSystem ? FSystem->get_accFocus(Result) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Result) override {
        if (!Result)
            return E_POINTER;
        ::VariantInit(Result);
        return FSystem ? FSystem->get_accSelection(Result) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Value) override {
        if (Value)
            *Value = nullptr;
        return FSystem ? FSystem->get_accDefaultAction(Child, Value) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override {
        return FSystem ? FSystem->accSelect(Flags, Child) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override {
        if (FSystem)
            return FSystem->accLocation(Left, Top, Width, Height, Child);
        if (!Left || !Top || !Width || !Height)
            return E_POINTER;
        RECT R{};
        if (!IsSelf(Child) || !::GetWindowRect(FWindow, &R))
            return E_INVALIDARG;
        *Left = R.left;
        *Top = R.top;
        *Width = R.right - R.left;
        *Height = R.bottom - R.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override {
        if (!End)
            return E_POINTER;
        ::VariantInit(End);
        return FSystem ? FSystem->accNavigate(Direction, Start, End) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long X, long Y, VARIANT* Result) override {
        if (!Result)
            return E_POINTER;
        ::VariantInit(Result);
        return FSystem ? FSystem->accHitTest(X, Y, Result) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
        return FSystem ? FSystem->accDoDefaultAction(Child) : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    HWND FWindow;
    IAccessible* FSystem = nullptr;  // owned (one reference); null when the system has no object for the window
    LONG FReferences = 1;
};

}  // namespace

// ===============================================================================================================
// FXCustomTooltip

const TClassInfo& FXCustomTooltip::StaticClassInfo() {
    using C = FXCustomTooltip;
    static const TClassInfo Info(
        TClassInfoBuilder<C>()
            .Property(
                L"ShowShadow", [](C& T) { return T.ShowShadow(); }, [](C& T, bool Value) { T.SetShowShadow(Value); })
            .Default(true)
            .Property(
                L"BorderThickness", [](C& T) { return T.BorderThickness(); },
                [](C& T, uint8_t Value) { T.SetBorderThickness(Value); })
            .Default(2)
            .Property(
                L"BorderColor", [](C& T) { return T.BorderColor(); },
                [](C& T, TColor Value) { T.SetBorderColor(Value); })
            .Property(
                L"BackColor", [](C& T) { return T.BackColor(); }, [](C& T, TColor Value) { T.SetBackColor(Value); }));
    return Info;
}

FXCustomTooltip::FXCustomTooltip(TComponent* AOwner) : THintWindow(AOwner) {
    Font().SetName(L"Segoe UI");
    Font().SetPixelsPerInch(FHintPPI);
    Font().SetSize(TooltipFontSize);
}

void FXCustomTooltip::SetShowShadow(bool Value) {
    if (Value == FShowShadow)
        return;
    FShowShadow = Value;
    // The shadow is a style of the window class: only a new window takes it.
    if (HandleAllocated())
        RecreateWnd();
}

void FXCustomTooltip::SetBorderThickness(uint8_t Value) {
    if (Value == FBorderThickness)
        return;
    FBorderThickness = Value;
    Invalidate();
}

void FXCustomTooltip::SetBorderColor(TColor Value) {
    if (Value == FBorderColor)
        return;
    FBorderColor = Value;
    Invalidate();
}

void FXCustomTooltip::SetBackColor(TColor Value) {
    if (Value == FBackColor)
        return;
    FBackColor = Value;
    Invalidate();
}

void FXCustomTooltip::ScaleToPPI(int PPI) {
    if (PPI <= 0 || PPI == FHintPPI)
        return;
    // The point size stays; the pixels follow the monitor.
    const int Size = Font().Size();
    FHintPPI = PPI;
    Font().SetPixelsPerInch(PPI);
    Font().SetSize(Size);
}

int FXCustomTooltip::ScaledBorderThickness() const {
    return std::min(255, MulDiv(FBorderThickness, FHintPPI, 96));
}

int FXCustomTooltip::ScaledPaddingX() const {
    return MulDiv(TooltipPaddingX, FHintPPI, 96);
}

int FXCustomTooltip::ScaledPaddingY() const {
    return MulDiv(TooltipPaddingY, FHintPPI, 96);
}

int FXCustomTooltip::MonitorPPI(const TRect* Where) {
    Platform::Forms::TMonitor* Display = nullptr;
    if (Where) {
        Display = Platform::Forms::Screen().MonitorFromRect(*Where);
    } else {
        POINT P{};
        if (!GetCursorPos(&P))
            return 0;
        Display = Platform::Forms::Screen().MonitorFromPoint(P);
    }
    return Display ? Display->PixelsPerInch() : 0;
}

TRect FXCustomTooltip::MeasureHint(int MaxWidth, const std::wstring& AHint) {
    FMeasuredMaxWidth = MaxWidth;
    SIZE Text{0, 0};
    // A memory context of the screen's kind measures as the screen does, with or without a desktop.
    if (HDC DC = CreateCompatibleDC(nullptr)) {
        const HGDIOBJ Old = SelectObject(DC, Font().Handle());
        Text = TextExtent(DC, AHint, MaxWidth);
        SelectObject(DC, Old);
        DeleteDC(DC);
    }
    const int Border = ScaledBorderThickness();
    return TRect{0, 0, Text.cx + (ScaledPaddingX() + Border) * 2, Text.cy + (ScaledPaddingY() + Border) * 2};
}

TRect FXCustomTooltip::CalcHintRect(int MaxWidth, const std::wstring& AHint, void*) {
    ScaleToPPI(MonitorPPI(nullptr));
    return MeasureHint(MaxWidth, AHint);
}

void FXCustomTooltip::ActivateHint(const TRect& Rect, const std::wstring& AHint) {
    TRect R = Rect;
    const int PPI = MonitorPPI(&Rect);
    if (PPI > 0 && PPI != FHintPPI) {
        // Measured for the pointer's monitor but placed on another one: the same hint at that monitor's DPI.
        const int MaxWidth = MulDiv(FMeasuredMaxWidth, PPI, FHintPPI);
        ScaleToPPI(PPI);
        const TRect Size = MeasureHint(MaxWidth, AHint);
        R.right = R.left + RectWidth(Size);
        R.bottom = R.top + RectHeight(Size);
    }
    inherited::ActivateHint(R, AHint);
}

TColor FXCustomTooltip::TextColor() const {
    return Orvex::Colors::GetContrastBackground(FBackColor);
}

TRect FXCustomTooltip::TextRect(int Width, int Height) const {
    const int Border = ScaledBorderThickness();
    const int X = ScaledPaddingX() + Border, Y = ScaledPaddingY() + Border;
    return TRect{X, Y, Width - X, Height - Y};
}

void FXCustomTooltip::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Flat: the outline is painted, the system draws no frame.
    Params.Style &= ~DWORD(WS_BORDER);
    if (FShowShadow)
        Params.WindowClassStyle |= CS_DROPSHADOW;
    else
        Params.WindowClassStyle &= ~UINT(CS_DROPSHADOW);
}

void FXCustomTooltip::Paint() {
    TCanvas& C = Canvas();
    const TRect Client = GetClientRect();
    const int Width = RectWidth(Client), Height = RectHeight(Client);
    C.Brush().SetStyle(TBrushStyle::bsSolid);
    C.Brush().SetColor(FBackColor);
    C.FillRect(Client);
    Orvex::Graphics::DrawBorder(C, Client, FBorderColor, uint8_t(ScaledBorderThickness()),
                                MulDiv(TooltipRoundness, FHintPPI, 96));

    const std::wstring& Text = Caption();
    if (Text.empty())
        return;
    TRect Area = TextRect(Width, Height);
    if (Area.right <= Area.left || Area.bottom <= Area.top)
        return;
    HDC DC = C.Handle();
    const HGDIOBJ OldFont = SelectObject(DC, Font().Handle());
    const COLORREF OldColor = SetTextColor(DC, Platform::Graphics::ColorToRGB(TextColor()));
    const int OldMode = SetBkMode(DC, TRANSPARENT);
    // Wrapped lines are centred as a block: the system centres single lines only.
    const SIZE Extent = TextExtent(DC, Text, RectWidth(Area));
    if (Extent.cy < RectHeight(Area))
        Area.top += (RectHeight(Area) - Extent.cy) / 2;
    DrawTextW(DC, Text.c_str(), int(Text.size()), &Area, DrawFlags);
    SetBkMode(DC, OldMode);
    SetTextColor(DC, OldColor);
    SelectObject(DC, OldFont);
}

void FXCustomTooltip::NCPaint(HDC) {}

void FXCustomTooltip::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_ERASEBKGND:
            // Paint covers the whole window.
            Message.Result = 1;
            return;
        case WM_GETOBJECT:
            // The object id arrives in the low 32 bits; on 64-bit it may or may not be sign-extended.
            if (LONG(DWORD(Message.LParam)) == OBJID_CLIENT && HandleAllocated()) {
                EnsureComOnThisThread();
                auto* Object = new (std::nothrow) FXTooltipAccessible(Handle());
                if (!Object) {
                    Message.Result = LRESULT(E_OUTOFMEMORY);
                    return;
                }
                Message.Result = ::LresultFromObject(__uuidof(IAccessible), Message.WParam, Object);
                Object->Release();
                return;
            }
            break;
        default:
            break;
    }
    inherited::WndProc(Message);
}

// ===============================================================================================================
// FXLightTooltip, FXDarkTooltip

FXLightTooltip::FXLightTooltip(TComponent* AOwner) : FXCustomTooltip(AOwner) {
    ApplyColor();
}

void FXLightTooltip::ApplyColor() {
    const auto& Colors = ThemeManager().SystemToolTip();
    SetBackColor(Colors.LightBackGround());
    SetBorderColor(Colors.LightBackGroundInterior());
}

FXDarkTooltip::FXDarkTooltip(TComponent* AOwner) : FXCustomTooltip(AOwner) {
    ApplyColor();
}

void FXDarkTooltip::ApplyColor() {
    const auto& Colors = ThemeManager().SystemToolTip();
    SetBackColor(Colors.DarkBackGround());
    SetBorderColor(Colors.DarkBackGroundInterior());
}

// ===============================================================================================================

void UseThemedHintWindow(bool Dark) {
    Platform::Forms::TApplication& App = Platform::Forms::Application();
    const TClassInfo* Wanted = Dark ? &FXDarkTooltip::StaticClassInfo() : &FXLightTooltip::StaticClassInfo();
    if (App.HintWindowClass() == Wanted)
        return;
    if (Dark)
        App.SetHintWindowClass<FXDarkTooltip>();
    else
        App.SetHintWindowClass<FXLightTooltip>();
}

}  // namespace Orvex::ToolTip
