#include "Orvex.Forms.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "Orvex.Animation.Main.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.TitlebarPanel.h"
#include "Orvex.ToolTip.h"
#include "Orvex.Utilities.h"
#include "Orvex.Windows.DarkmodeApi.h"
#include "Platform.Application.h"
#include "Platform.Screen.h"
#include "Platform.SystemFunctions.h"

namespace Orvex::Forms {

using Orvex::Animation::Main::FXAsyncIntAnim;
using Orvex::Colors::ColorBlend;
using Orvex::Colors::ColorKindBackground;
using Orvex::Colors::ColorKindBackgroundInterior;
using Orvex::Colors::ColorKindForeground;
using Orvex::Colors::GetColorOfKind;
using Orvex::Colors::GetTitleBarColors;
using Orvex::Linker::Supports;
using Orvex::ThemeManager::ThemeManager;
using Orvex::TitlebarPanel::FXTitleBarPanel;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXThemeType;
using Platform::Forms::Application;
using Platform::Forms::Screen;
using Platform::Forms::TMonitor;
using Platform::Forms::TPosition;
using Platform::Forms::TWindowState;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Window attributes of the system's dark title bar: the documented one from build 18985 on, the earlier number
// before.
constexpr DWORD DarkTitleBarAttribute = 20;
constexpr DWORD DarkTitleBarAttributeBefore18985 = 19;
constexpr uint32_t DarkTitleBarAttributeBuild = 18985;

// The theme fade: four exponential steps over 0.1 s from the old colours (0) to the new ones (255).
constexpr float ThemeFadeDuration = 0.1f;
constexpr int ThemeFadeSteps = 4;
constexpr int ThemeFadeEnd = 255;
// The smoke fades in quickly and goes slowly.
constexpr float SmokeFadeInDuration = 0.1f;
constexpr float SmokeFadeOutDuration = 0.3f;

FXFormSystemCalls& SystemCalls() {
    static FXFormSystemCalls Calls;
    return Calls;
}

HRESULT SetWindowAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size) {
    if (const auto& Hook = SystemCalls().SetWindowAttribute)
        return Hook(Window, Attribute, Value, Size);
    const auto SetAttribute = Platform::SystemFunctions::SystemFunctions().DwmSetWindowAttribute;
    return SetAttribute ? SetAttribute(Window, Attribute, Value, Size) : E_NOTIMPL;
}

// The rectangle a window occupies now: the system's when it has a window (the object's bounds may still be
// those before a move that is being handled), else the object's.
TRect WindowBounds(TWinControl* Control) {
    if (Control->HandleAllocated()) {
        RECT R{};
        if (::GetWindowRect(Control->Handle(), &R))
            return TRect{R.left, R.top, R.right, R.bottom};
    }
    return Control->BoundsRect();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

void SendToChildControls(TWinControl* Parent, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // By index on the live list: a handler may remove a control.
    for (int I = 0; I < Parent->ControlCount(); ++I)
        Parent->Controls(I)->Perform(Msg, WParam, LParam);
}

void ApplyTitleBarColors(TTitleBar& TitleBar, TColor Background, TColor Foreground) {
    const Orvex::Colors::FXTitleBarColors Colors = GetTitleBarColors(Background, Foreground);
    TitleBar.SetBackgroundColor(Colors.BackgroundColor);
    TitleBar.SetInactiveBackgroundColor(Colors.InactiveBackgroundColor);
    TitleBar.SetButtonBackgroundColor(Colors.ButtonBackgroundColor);
    TitleBar.SetButtonInactiveBackgroundColor(Colors.ButtonInactiveBackgroundColor);
    TitleBar.SetButtonHoverBackgroundColor(Colors.ButtonHoverBackgroundColor);
    TitleBar.SetButtonPressedBackgroundColor(Colors.ButtonPressedBackgroundColor);
    TitleBar.SetForegroundColor(Colors.ForegroundColor);
    TitleBar.SetButtonForegroundColor(Colors.ButtonForegroundColor);
    TitleBar.SetButtonHoverForegroundColor(Colors.ButtonHoverForegroundColor);
    TitleBar.SetInactiveForegroundColor(Colors.InactiveForegroundColor);
    TitleBar.SetButtonInactiveForegroundColor(Colors.ButtonInactiveForegroundColor);
    TitleBar.SetButtonPressedForegroundColor(Colors.ButtonPressedForegroundColor);
}

void SetFormSystemCalls(FXFormSystemCalls Calls) {
    SystemCalls() = std::move(Calls);
}

void InitializeForms() {
    // Export 135 alone is enough here: the rest of the dark-mode set is not needed to let menus follow the system.
    const Platform::SystemFunctions::TSystemFunctions& F = Platform::SystemFunctions::SystemFunctions();
    if (F.SetPreferredAppMode)
        F.SetPreferredAppMode(1);  // allow dark
    else if (F.AllowDarkModeForApp)
        F.AllowDarkModeForApp(-1);
}

// --- FXCustomForm ----------------------------------------------------------------------------------------------

const TClassInfo& FXCustomForm::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXCustomForm>()
            .Property(L"MicaEffect", &FXCustomForm::MicaEffect, &FXCustomForm::SetMicaEffect)
            .Default(false)
            .Property(L"SmokeEffect", &FXCustomForm::SmokeEffect, &FXCustomForm::SetSmokeEffect)
            .Default(false)
            .Property(L"CustomColors", &FXCustomForm::CustomColors,
                      [](FXCustomForm& Form, FXColorSets* Value) { Form.SetCustomColors(Value); })
            .Property(L"CustomTitlebarColors", &FXCustomForm::CustomTitlebarColors,
                      [](FXCustomForm& Form, FXColorSets* Value) { Form.SetCustomTitlebarColors(Value); })
            .Property(L"AllowThemeChangeAnimation", &FXCustomForm::AllowThemeChangeAnimation,
                      &FXCustomForm::SetAllowThemeChangeAnimation)
            .Default(false)
            .Property(L"Backdrop", &FXCustomForm::Backdrop, &FXCustomForm::SetBackdrop)
            .Property(
                L"CornerPreferenceCustomized", &FXCustomForm::CornerPreferenceCustomized,
                [](FXCustomForm& Form, FXRoundEllipseSettings* Value) { Form.SetCornerPreferenceCustomized(Value); })
            .Property(L"WindowUpdateLocked", &FXCustomForm::WindowUpdateLocked, &FXCustomForm::SetWindowUpdateLocked)
            .Property(L"DisableTitlebarAlign", &FXCustomForm::DisableTitlebarAlign,
                      &FXCustomForm::SetDisableTitlebarAlign)
            .Default(false)
            .Property(L"DisableCustomTitlebar", &FXCustomForm::DisableCustomTitlebar,
                      &FXCustomForm::SetDisableCustomTitlebar)
            .Default(false)
            .Property(L"ManualCustomTitleBar", &FXCustomForm::ManualCustomTitleBar,
                      &FXCustomForm::SetManualCustomTitleBar)
            .Default(false)
            .Property(L"BackgroundColor", &FXCustomForm::BackgroundColor, &FXCustomForm::SetBackgroundColor)
            .Property(L"OnMove", &FXCustomForm::OnMove, &FXCustomForm::SetOnMove)
            .Property(L"OnThemeChange", &FXCustomForm::OnThemeChange, &FXCustomForm::SetOnThemeChange));
    return Info;
}

FXCustomForm::FXCustomForm(TComponent* AOwner)
    : TForm(AOwner),
      FCustomColors(std::make_unique<FXColorSets>(this)),
      FCustomTitlebarColors(std::make_unique<FXColorSets>(this)),
      FDrawColors(std::make_unique<FXColorSet>(this, ThemeManager().SystemColorSet, ThemeManager().DarkTheme())),
      FDrawTitlebarColors(
          std::make_unique<FXColorSet>(this, ThemeManager().SystemColorSet, ThemeManager().DarkTheme())),
      FCornerPreferenceCustomized(std::make_unique<FXRoundEllipseSettings>(this)) {
    Font().SetName(ThemeManager().FormFont());
    Font().SetHeight(ThemeManager().FormFontHeight());

    // The overlay is a borderless black child window over the whole form; it is shown only while SmokeEffect is
    // on, and its alpha is what the smoke fade animates.
    Smoke = std::make_unique<TForm>(nullptr);
    Smoke->SetPosition(TPosition::poDesigned);
    Smoke->SetBorderStyle(TFormBorderStyle::bsNone);
    Smoke->SetBorderIcons({});
    Smoke->SetCaption(L"");
    Smoke->SetAlphaBlend(true);
    Smoke->SetAlphaBlendValue(SmokeAlpha);
    Smoke->SetColor(Platform::Graphics::clBlack);
    Smoke->SetOnCloseQuery([this](TObject*, bool& CanClose) {
        if (FSmokeEffect)
            CanClose = false;
    });
    Smoke->SetVisible(false);
    Smoke->SetParent(this);

    FCornerPreferenceCustomized->SetOnChange([this](TObject*) {
        if (FCornerPreference == CustomCornerPreference)
            ApplyCornerRegion();
    });
}

FXCustomForm::~FXCustomForm() {
    // Message handlers and OnDestroy reach members of this class: the window goes while they still exist.
    BeforeDestruction();
    FCornerPreferenceCustomized->SetOnChange(nullptr);
    Smoke.reset();
    if (TTlCtrl != nullptr)
        TTlCtrl->RemoveFreeNotification(this);
}

void FXCustomForm::AfterConstruction() {
    EnsureFormInitialized();
    TForm::AfterConstruction();
}

void FXCustomForm::EnsureFormInitialized() {
    if (FFormInitialized)
        return;
    FFormInitialized = true;
    InitForm();
}

void FXCustomForm::InitForm() {
    // Decided here, once the form's own settings are known: a form that blends itself keeps its alpha.
    if (!AlphaBlend() && AlphaBlendValue() == 255)
        SetMicaEffect(true);

    FTitlebarInitialized = false;
    if (Orvex::Utilities::GetWindowsVersion() >= 6) {
        FEnableTitlebar = true;
        for (int I = 0; I < ControlCount() && TTlCtrl == nullptr; ++I)
            TTlCtrl = dynamic_cast<TCustomTitleBarPanel*>(Controls(I));
        if (TTlCtrl == nullptr) {
            auto* Panel = new FXTitleBarPanel(this);
            Panel->SetHeight(CustomTitleBar().Height());
            Panel->SetParent(this);
            TTlCtrl = Panel;
        }
        TTlCtrl->FreeNotification(this);
        // Once the title bar is on, the platform sizes the panel to the strip: the panel's own height becomes the
        // strip's own, taken over when the form is shown. A height set on the title bar from here on (or before,
        // with the system height off) is the one it keeps.
        if (CustomTitleBar().SystemHeight())
            CustomTitleBar().SetHeight(TTlCtrl->Height());
        if (CustomTitleBar().Control() == nullptr)
            CustomTitleBar().SetControl(TTlCtrl);
        TTlCtrl->SetVisible(!FDisableCustomTitlebar);
    } else {
        FEnableTitlebar = false;
        FTitlebarInitialized = true;
    }

    FPostTitlebarEnableTransparentValue = TransparentColor();
    EnableCustomTitleBar(!FDisableCustomTitlebar);

    UpdateTheme(true);
}

void FXCustomForm::EnableCustomTitleBar(bool Enabled) {
    CustomTitleBar().SetEnabled(Enabled && FEnableTitlebar);
}

void FXCustomForm::ShowTitleBarPanel(bool Visible) {
    if (TTlCtrl != nullptr)
        TTlCtrl->SetVisible(Visible);
}

void FXCustomForm::DoShow() {
    EnsureFormInitialized();
    TForm::DoShow();
    if (FMicaEffect)
        SetAlphaBlend(true);

    if (FTitlebarInitialized || FDisableCustomTitlebar || TTlCtrl == nullptr)
        return;
    TTitleBar& TitleBar = CustomTitleBar();
    TitleBar.BeginUpdate();
    TitleBar.SetEnabled(true);
    if (!FManualCustomTitleBar) {
        // The strip keeps the height the title bar has now: the panel's, or one set since the form was made.
        TitleBar.SetSystemButtons(false);
        TitleBar.SetSystemColors(false);
        TitleBar.SetSystemHeight(false);
    }
    TitleBar.EndUpdate();
    TitleBar.SetControl(TTlCtrl);
    FTitlebarInitialized = true;
    UpdateTheme(false);
}

void FXCustomForm::WMActivate(TMessage& Message) {
    TForm::WMActivate(Message);
    // While dimmed, the form itself takes no input: the overlay holds the focus (after the platform gave it to the
    // active control, which keeps its place for the time after the smoke).
    if (LOWORD(Message.WParam) != WA_INACTIVE && FSmokeEffect && Smoke != nullptr && Smoke->HandleAllocated() &&
        Smoke->Visible())
        ::SetFocus(Smoke->Handle());
}

void FXCustomForm::CreateWnd() {
    TForm::CreateWnd();
    ApplyDarkTitleBar();
    ApplyBackdrop();
    if (FCornerPreference == CustomCornerPreference)
        ApplyCornerRegion();
    if (FWindowUpdateLock)
        ::LockWindowUpdate(FHandle);
}

bool FXCustomForm::CloseQuery() {
    const bool CanClose = TForm::CloseQuery();
    if (CanClose && FMicaEffect)
        SetAlphaBlend(false);
    return CanClose;
}

bool FXCustomForm::IsResizable() const noexcept {
    return BorderStyle() == TFormBorderStyle::bsSizeable || BorderStyle() == TFormBorderStyle::bsSizeToolWin;
}

int FXCustomForm::GetTitlebarHeight() const {
    return CustomTitleBar().Enabled() ? CustomTitleBar().Height() : 0;
}

TColor FXCustomForm::Background() const {
    return Color();
}

// --- Properties --------------------------------------------------------------------------------------------------

void FXCustomForm::SetMicaEffect(bool Value) {
    if (FMicaEffect == Value)
        return;
    FMicaEffect = Value;
    if (Value) {
        FPostMicaBlend = AlphaBlend();
        FPostMicaBlendValue = AlphaBlendValue();
        SetAlphaBlend(true);
        SetAlphaBlendValue(MicaAlphaValue);
    } else {
        SetAlphaBlend(FPostMicaBlend);
        SetAlphaBlendValue(FPostMicaBlendValue);
    }
}

void FXCustomForm::PlaceSmokeOverlay() {
    // The whole client area, title bar included, above every other child.
    Smoke->SetBounds(0, 0, ClientWidth(), ClientHeight());
    Smoke->BringToFront();
}

void FXCustomForm::SetSmokeEffect(bool Value) {
    if (FSmokeEffect == Value)
        return;
    FSmokeEffect = Value;
    if (Smoke == nullptr)
        return;

    Smoke->SetAlphaBlendValue(Value ? 0 : SmokeAlpha);
    if (Value)
        PlaceSmokeOverlay();

    FXAsyncIntAnim Fade;
    Fade.SetKind(FXAnimationKind::Linear);
    Fade.SetStartValue(0);
    Fade.SetEndValue(SmokeAlpha);
    Fade.SetInverse(!Value);
    Fade.SetDuration(Value ? SmokeFadeInDuration : SmokeFadeOutDuration);
    Fade.SetLatencyAdjustments(true);
    Fade.SetLatencyCanSkipSteps(true);
    Fade.SetOnValue([this](int Alpha) {
        Smoke->SetAlphaBlendValue(uint8_t(std::clamp(Alpha, 0, 255)));
        Smoke->Show();
        // The fade runs without the message loop: paint the overlay now.
        Smoke->Update();
    });
    Fade.Start();

    if (Value)
        return;
    // Hiding the overlay while it holds the focus would leave the focus on the form's own window, where Enter and
    // Space reach no control: it goes back to the control that had it before the smoke.
    const bool OverlayHadFocus = Smoke->HandleAllocated() && ::GetFocus() == Smoke->Handle();
    Smoke->Hide();
    if (OverlayHadFocus && Active() && CanFocus())
        SetFocus();
}

void FXCustomForm::SetCustomColors(const FXColorSets* Value) {
    if (Value != nullptr && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

void FXCustomForm::SetCustomTitlebarColors(const FXColorSets* Value) {
    if (Value != nullptr && Value != FCustomTitlebarColors.get())
        FCustomTitlebarColors->Assign(Value);
}

void FXCustomForm::SetCornerPreferenceCustomized(const FXRoundEllipseSettings* Value) {
    if (Value != nullptr && Value != FCornerPreferenceCustomized.get())
        FCornerPreferenceCustomized->Assign(Value);
}

void FXCustomForm::SetCornerPreference(uint8_t Value) {
    if (FCornerPreference == Value)
        return;
    FCornerPreference = Value;
    if (Value == CustomCornerPreference) {
        ApplyCornerRegion();
    } else if (FRegionSet) {
        if (HandleAllocated())
            ::SetWindowRgn(FHandle, nullptr, TRUE);
        FRegionSet = false;
    }
}

void FXCustomForm::ApplyCornerRegion() {
    if (!HandleAllocated())
        return;  // CreateWnd applies it
    const HRGN Region = ::CreateRoundRectRgn(0, 0, Width(), Height(), FCornerPreferenceCustomized->RoundWidth(),
                                             FCornerPreferenceCustomized->RoundHeight());
    if (Region == nullptr)
        return;
    // The window owns the region once it accepted it.
    if (::SetWindowRgn(FHandle, Region, TRUE) != 0)
        FRegionSet = true;
    else
        ::DeleteObject(Region);
}

void FXCustomForm::SetBackdrop(FXFormBackdropType Value) {
    if (FBackdrop == Value)
        return;
    FBackdrop = Value;
    const bool Glass = Value == FXFormBackdropType::Mica || Value == FXFormBackdropType::Acrylic;
    GlassFrame().SetEnabled(Glass);
    GlassFrame().SetSheetOfGlass(Glass);
    ApplyBackdrop();
}

void FXCustomForm::ApplyBackdrop() {
    if (!HandleAllocated())
        return;  // CreateWnd applies it
    if (FBackdrop == FXFormBackdropType::Mica || FBackdrop == FXFormBackdropType::Acrylic)
        Orvex::Windows::DarkmodeApi::SetBackdropType(FHandle, int(FBackdrop));
}

void FXCustomForm::SetWindowUpdateLocked(bool Value) {
    if (FWindowUpdateLock == Value)
        return;
    FWindowUpdateLock = Value;
    if (HandleAllocated())
        ::LockWindowUpdate(Value ? FHandle : nullptr);
}

void FXCustomForm::SetDisableTitlebarAlign(bool Value) {
    if (FDisableTitlebarAlign == Value)
        return;
    FDisableTitlebarAlign = Value;
    Realign();
}

void FXCustomForm::SetDisableCustomTitlebar(bool Value) {
    if (FDisableCustomTitlebar == Value)
        return;
    FDisableCustomTitlebar = Value;
    const bool CurrentTransparentColor = TransparentColor();
    EnableCustomTitleBar(!Value);
    ShowTitleBarPanel(!Value);
    if (Value)
        SetTransparentColor(FPostTitlebarEnableTransparentValue);
    else
        FPostTitlebarEnableTransparentValue = CurrentTransparentColor;
}

void FXCustomForm::SetBackgroundColor(FXBackgroundColor Value) {
    if (FBackground == Value)
        return;
    FBackground = Value;
    Invalidate();
    UpdateTheme(true);
}

// --- Theme -------------------------------------------------------------------------------------------------------

bool FXCustomForm::LockDrawing() {
    // A lock the form holds on purpose (WindowUpdateLocked) stays; only one window can be locked at a time.
    if (!HandleAllocated() || FWindowUpdateLock)
        return false;
    return ::LockWindowUpdate(FHandle) != FALSE;
}

void FXCustomForm::UnlockDrawing(bool Locked) {
    if (Locked)
        ::LockWindowUpdate(nullptr);
}

void FXCustomForm::ApplyDarkTitleBar() {
    if (!HandleAllocated())
        return;  // CreateWnd applies it
    const bool Dark = ThemeManager().DarkTheme();
    const DWORD Attribute = Orvex::Utilities::IsWindowsBuildOrNewer(DarkTitleBarAttributeBuild)
                                ? DarkTitleBarAttribute
                                : DarkTitleBarAttributeBefore18985;
    const BOOL Value = Dark ? -1 : 0;
    if (SUCCEEDED(SetWindowAttribute(FHandle, Attribute, &Value, sizeof(Value))))
        Orvex::Windows::DarkmodeApi::EnableWindowDarkMode(FHandle, Dark);
}

void FXCustomForm::LoadDrawColors(FXColorSet& Draw, const FXColorSets& Custom, int BackgroundKind) const {
    if (Custom.Enabled()) {
        const bool Dark = ThemeManager().DarkTheme();
        Draw.SetAccent(Custom.Accent());
        Draw.SetBackGround(GetColorOfKind(Custom, BackgroundKind, Dark));
        Draw.SetForeGround(GetColorOfKind(Custom, ColorKindForeground, Dark));
    } else {
        const auto& System = ThemeManager().SystemColor;
        Draw.SetAccent(System.Accent());
        Draw.SetBackGround(GetColorOfKind(System, BackgroundKind));
        Draw.SetForeGround(GetColorOfKind(System, ColorKindForeground));
    }
}

void FXCustomForm::UpdateChildComponents() {
    // Every control placed on the form is owned by it; by index on the live list, since an update may free one.
    for (int I = 0; I < ComponentCount(); ++I)
        if (IFXComponent* Themed = Supports<IFXComponent>(Components(I)))
            Themed->UpdateTheme(true);
}

void FXCustomForm::UpdateTheme(bool UpdateChildren) {
    // The fade lets pending messages run after each step: a close that frees the form waits until the update is
    // over.
    const Platform::Forms::TReleaseHold Hold(*this);
    // A theme change that arrives while an earlier one fades (its steps let messages run) is the one that counts.
    const unsigned Update = ++FThemeUpdates;
    const auto Superseded = [this, Update] { return FThemeUpdates != Update; };
    bool Locked = LockDrawing();
    const int BackgroundKind =
        FBackground == FXBackgroundColor::Content ? ColorKindBackgroundInterior : ColorKindBackground;

    ApplyDarkTitleBar();

    const TColor PreviousBackground = FDrawColors->BackGround();
    const TColor PreviousTitlebarBackground = FDrawTitlebarColors->BackGround();
    LoadDrawColors(*FDrawColors, *FCustomColors, BackgroundKind);
    LoadDrawColors(*FDrawTitlebarColors, *FCustomTitlebarColors, BackgroundKind);
    const TColor NewBackground = FDrawColors->BackGround();
    const TColor NewTitlebarBackground = FDrawTitlebarColors->BackGround();

    // The application's hints follow the theme: the framework's light or dark tooltip.
    Orvex::ToolTip::UseThemedHintWindow(ThemeManager().DarkTheme());

    if (UpdateChildren)
        UpdateChildComponents();

    if (Visible() && FAllowThemeChangeAnim && !FFading) {
        // Each step paints, so the lock of the whole update must not hold while the fade runs.
        UnlockDrawing(Locked);
        Locked = false;
        FFading = true;
        try {
            FXAsyncIntAnim Fade;
            Fade.SetDuration(ThemeFadeDuration);
            Fade.SetKind(FXAnimationKind::Exponential);
            Fade.SetSteps(ThemeFadeSteps);
            Fade.SetLatencyAdjustments(true);
            Fade.SetLatencyCanSkipSteps(true);
            Fade.SetStartValue(0);
            Fade.SetEndValue(ThemeFadeEnd);
            Fade.SetOnValue([&](int Value) {
                if (Superseded())
                    return;
                const TColor WindowColor = ColorBlend(PreviousBackground, NewBackground, Value);
                const TColor TitlebarColor = ColorBlend(PreviousTitlebarBackground, NewTitlebarBackground, Value);
                if (WindowColor == Color())
                    return;
                const bool StepLocked = LockDrawing();
                SetColor(WindowColor);
                if (FEnableTitlebar)
                    ApplyTitleBarColors(CustomTitleBar(), TitlebarColor, FDrawTitlebarColors->ForeGround());
                if (UpdateChildren)
                    UpdateChildComponents();
                Invalidate();
                UnlockDrawing(StepLocked);
                Application().ProcessMessages();
            });
            Fade.Start();
        } catch (...) {
            FFading = false;
            throw;
        }
        FFading = false;
        if (Superseded())
            return;  // the later update has put its colours in place and reported them
    }
    // The end state, also after a fade whose steps left something out (a foreground-only change has no step that
    // differs in the window colour).
    SetColor(NewBackground);
    Invalidate();
    if (FEnableTitlebar)
        ApplyTitleBarColors(CustomTitleBar(), NewTitlebarBackground, FDrawTitlebarColors->ForeGround());

    Font().SetColor(FDrawColors->ForeGround());

    if (UpdateChildren)
        UpdateChildComponents();

    if (FThemeChange)
        FThemeChange(this, NewBackground != PreviousBackground ? FXThemeType::AppTheme : FXThemeType::Redraw);

    UnlockDrawing(Locked);
}

// --- Messages ----------------------------------------------------------------------------------------------------

void FXCustomForm::AdjustClientRect(TRect& Rect) {
    TForm::AdjustClientRect(Rect);
    // The platform keeps the title bar's strip free for aligned children; give it back.
    if (FDisableTitlebarAlign)
        Rect.top = std::max(0L, Rect.top - LONG(GetTitlebarHeight()));
}

void FXCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent != nullptr &&
        AComponent == static_cast<TComponent*>(TTlCtrl))
        TTlCtrl = nullptr;
    TForm::Notification(AComponent, Operation);
}

void FXCustomForm::WndProc(TMessage& Message) {
    // The overlay holds the focus only while the smoke is on: the form never takes it for its active control.
    if (Message.Msg == Platform::Controls::CM_FOCUSCHANGED && Smoke != nullptr &&
        Message.LParam == reinterpret_cast<LPARAM>(static_cast<TWinControl*>(Smoke.get())))
        return;
    TForm::WndProc(Message);
    if (Message.Msg >= FXMessageFirst && Message.Msg <= FXMessageLast)
        SendToChildControls(this, Message.Msg, Message.WParam, Message.LParam);
}

void FXCustomForm::DoMove() {
    if (FOnMove)
        FOnMove(this);
}

void FXCustomForm::WMMove(TMessage& Message) {
    TPoint Position{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    if (!CanMove(Position)) {
        // Not a move of the form's own (a dialog snapping back): keep the bounds true, tell nobody.
        UpdateBounds();
        return;
    }
    TForm::WMMove(Message);
    DoMove();
    SendToChildControls(this, FXMessageFormMoved, 0, reinterpret_cast<LPARAM>(static_cast<TCustomForm*>(this)));
}

void FXCustomForm::WMSize(TMessage& Message) {
    BeforeResize(LOWORD(Message.LParam), HIWORD(Message.LParam));
    TForm::WMSize(Message);
    // The rounded region is cut to the size it was made for: follow the new one.
    if (FCornerPreference == CustomCornerPreference)
        ApplyCornerRegion();
    SendToChildControls(this, FXMessageFormResized, 0, reinterpret_cast<LPARAM>(static_cast<TCustomForm*>(this)));
}

void FXCustomForm::WMGetMinMaxInfo(TMessage& Message) {
    TForm::WMGetMinMaxInfo(Message);
    if (!FSmokeEffect || Message.LParam == 0)
        return;
    auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    Info->ptMinTrackSize = POINT{Width(), Height()};
    Info->ptMaxTrackSize = POINT{Width(), Height()};
}

void FXCustomForm::WMDwmColorizationColorChanged(TMessage& Message) {
    TForm::WMDwmColorizationColorChanged(Message);
    ThemeManager().MeasuredUpdateSettings();
    UpdateTheme(true);
}

// --- FXForm ----------------------------------------------------------------------------------------------------

const TClassInfo& FXForm::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXForm>()
            .Property(L"DefaultConstraints", &FXForm::DefaultConstraints, &FXForm::SetDefaultConstraints)
            .Default(true)
            .Property(L"FullScreen", &FXForm::FullScreen, &FXForm::SetFullScreen)
            .Default(false));
    return Info;
}

FXForm::FXForm(TComponent* AOwner) : FXCustomForm(AOwner) {}

void FXForm::InitForm() {
    if (FDefaultConstraints && Constraints()->Empty()) {
        Constraints()->SetMinWidth(DefaultMinWidth);
        Constraints()->SetMinHeight(DefaultMinHeight);
    }
    FXCustomForm::InitForm();
}

void FXForm::SetFullScreen(bool Value) {
    if (FFullScreen == Value)
        return;
    FFullScreen = Value;
    if (Value) {
        FRestoredPosition = BoundsRect();
        FRestoredBorder = BorderStyle();
        EnableCustomTitleBar(false);
        ShowTitleBarPanel(false);
        SetBorderStyle(TFormBorderStyle::bsNone);
        TMonitor* FormMonitor = Monitor();
        SetBoundsRect(FormMonitor != nullptr ? FormMonitor->BoundsRect() : Screen().DesktopRect());
    } else {
        EnableCustomTitleBar(!DisableCustomTitlebar());
        ShowTitleBarPanel(!DisableCustomTitlebar());
        SetBorderStyle(FRestoredBorder);
        SetBoundsRect(FRestoredPosition);
    }
}

// --- FXDialogForm ------------------------------------------------------------------------------------------------

const TClassInfo& FXDialogForm::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<FXDialogForm>{});
    return Info;
}

FXDialogForm::FXDialogForm(TComponent* AOwner) : FXCustomForm(AOwner) {
    if (auto* OwnerForm = dynamic_cast<TCustomForm*>(AOwner))
        SetParentForm(OwnerForm);
}

FXDialogForm::~FXDialogForm() {
    BeforeDestruction();
    SetParentForm(nullptr);
}

void FXDialogForm::SetParentForm(TCustomForm* Value) {
    if (FParentForm == Value)
        return;
    if (FParentForm != nullptr)
        FParentForm->RemoveFreeNotification(this);
    FParentForm = Value;
    if (FParentForm != nullptr)
        FParentForm->FreeNotification(this);
}

void FXDialogForm::InitForm() {
    if (FParentForm == nullptr)
        if (auto* OwnerForm = dynamic_cast<TCustomForm*>(Owner()))
            SetParentForm(OwnerForm);
    FXCustomForm::InitForm();
}

void FXDialogForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == Platform::Classes::opRemove && AComponent != nullptr &&
        AComponent == static_cast<TComponent*>(FParentForm))
        FParentForm = nullptr;
    FXCustomForm::Notification(AComponent, Operation);
}

void FXDialogForm::CreateParams(TCreateParams& Params) {
    FXCustomForm::CreateParams(Params);
    if (Parent() != nullptr)
        return;  // a window inside another keeps its parent
    if (auto* OwnerForm = dynamic_cast<TCustomForm*>(Owner())) {
        Params.WndParent = OwnerForm->Handle();
    } else if (TCustomForm* Active = Screen().ActiveForm(); Active != nullptr && Active != this) {
        Params.WndParent = Active->Handle();
    }
}

void FXDialogForm::CenterOnParent() {
    if (FParentForm == nullptr)
        return;
    const TRect ParentBounds = WindowBounds(FParentForm);
    const TRect Bounds = WindowBounds(this);
    const int BoundsWidth = Bounds.right - Bounds.left;
    const int BoundsHeight = Bounds.bottom - Bounds.top;
    const int NewLeft = ParentBounds.left + (ParentBounds.right - ParentBounds.left - BoundsWidth) / 2;
    const int NewTop = ParentBounds.top + (ParentBounds.bottom - ParentBounds.top - BoundsHeight) / 2;
    if (NewLeft == Bounds.left && NewTop == Bounds.top)
        return;
    if (HandleAllocated())
        ::SetWindowPos(FHandle, nullptr, NewLeft, NewTop, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    else
        SetBounds(NewLeft, NewTop, Width(), Height());
}

void FXDialogForm::DoShow() {
    FXCustomForm::DoShow();
    if (FAutoCenter && FParentForm != nullptr && Position() == TPosition::poDesigned)
        CenterOnParent();
}

TModalResult FXDialogForm::ShowModal() {
    if (FAutoCenter)
        SetPosition(FParentForm != nullptr ? TPosition::poDesigned : TPosition::poScreenCenter);

    FXCustomForm* Dimmed = FAutoSmoke ? dynamic_cast<FXCustomForm*>(FParentForm) : nullptr;
    // A parent that is dimmed already (by an outer dialog) stays so for that dialog.
    if (Dimmed == nullptr || Dimmed->SmokeEffect())
        return FXCustomForm::ShowModal();

    Dimmed->SetSmokeEffect(true);
    TModalResult Result = Platform::UITypes::mrNone;
    try {
        Result = FXCustomForm::ShowModal();
    } catch (...) {
        if (FParentForm == Dimmed)
            Dimmed->SetSmokeEffect(false);
        throw;
    }
    if (FParentForm == Dimmed)
        Dimmed->SetSmokeEffect(false);
    return Result;
}

void FXDialogForm::CMVisibleChanged(TMessage& Message) {
    FXCustomForm::CMVisibleChanged(Message);
    FCanMoveParent = Visible();
}

bool FXDialogForm::FollowsParent() const noexcept {
    return Visible() && FAutoMoveParent && FCanMoveParent && FAutoCenter && FParentForm != nullptr;
}

bool FXDialogForm::ParentCanFollow() const {
    if (FParentForm->WindowState() != TWindowState::wsNormal)
        return false;
    if (!FParentForm->HandleAllocated())
        return true;
    const HWND Window = FParentForm->Handle();
    if (::IsZoomed(Window) || ::IsIconic(Window))
        return false;
    WINDOWPLACEMENT Placement{};
    Placement.length = sizeof(Placement);
    RECT Current{};
    if (!::GetWindowPlacement(Window, &Placement) || !::GetWindowRect(Window, &Current))
        return true;
    RECT Normal = Placement.rcNormalPosition;
    // The normal position of a top-level window is in work-area coordinates: compare like with like, so that a
    // task bar on the left or at the top does not make every window look snapped.
    if ((::GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0) {
        MONITORINFO Info{};
        Info.cbSize = sizeof(Info);
        if (::GetMonitorInfoW(::MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &Info))
            ::OffsetRect(&Normal, Info.rcWork.left - Info.rcMonitor.left, Info.rcWork.top - Info.rcMonitor.top);
    }
    const bool Horizontal = Normal.left != Current.left && Normal.right != Current.right;
    const bool Vertical = Normal.top != Current.top && Normal.bottom != Current.bottom;
    return !Horizontal && !Vertical;
}

bool FXDialogForm::CanMove(TPoint& Position) {
    bool Result = FXCustomForm::CanMove(Position);
    if (!Result || !FollowsParent())
        return Result;
    if (!ParentCanFollow()) {
        CenterOnParent();
        return false;
    }
    const TRect Bounds = WindowBounds(this);
    const TRect ParentBounds = WindowBounds(FParentForm);
    const int ParentWidth = ParentBounds.right - ParentBounds.left;
    const int ParentHeight = ParentBounds.bottom - ParentBounds.top;
    const int CenterX = Bounds.left + (Bounds.right - Bounds.left) / 2;
    const int CenterY = Bounds.top + (Bounds.bottom - Bounds.top) / 2;
    const int NewLeft = CenterX - ParentWidth / 2;
    const int NewTop = CenterY - ParentHeight / 2;
    if (NewLeft != ParentBounds.left || NewTop != ParentBounds.top)
        FParentForm->SetBounds(NewLeft, NewTop, ParentWidth, ParentHeight);
    return Result;
}

bool FXDialogForm::CanResize(int& NewWidth, int& NewHeight) {
    const bool Result = FXCustomForm::CanResize(NewWidth, NewHeight);
    if (Result && FollowsParent())
        CenterOnParent();
    return Result;
}

}  // namespace Orvex::Forms
