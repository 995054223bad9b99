#pragma once
// The framework's top-level windows: forms that follow the theme manager, paint their custom title bar in theme
// colours, switch the system's dark title bar, dim themselves with a smoke overlay and fade between themes;
// application windows (minimum size, full screen) and dialogs that centre on and move with their parent.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.Controls.h"
#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Form.h"
#include "Platform.TitleBarPanel.h"
#include "Platform.WinControl.h"

namespace Orvex::Forms {

using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::ComponentClasses::FXRoundEllipseSettings;
using Orvex::Linker::IFXComponent;
using Orvex::Linker::IFXControl;
using Orvex::Types::FXBackgroundColor;
using Orvex::Types::FXFormBackdropType;
using Orvex::Types::FXThemeChange;
using Orvex::Types::TColor;
using Platform::Classes::TComponent;
using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TOperation;
using Platform::Controls::TCreateParams;
using Platform::Controls::TMessage;
using Platform::Controls::TWinControl;
using Platform::Forms::TCustomForm;
using Platform::Forms::TCustomTitleBarPanel;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Forms::TTitleBar;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::UITypes::TModalResult;

// ---------------------------------------------------------------------------------------------------------------
// The framework's own window messages (declared with the control base): forms pass every message of the range on
// to all their child controls, and send FXMessageFormMoved after they moved and FXMessageFormResized after they
// were resized, with the form (a TCustomForm*) as LParam.
using Orvex::Controls::FXMessageFirst;
using Orvex::Controls::FXMessageFormMoved;
using Orvex::Controls::FXMessageFormResized;
using Orvex::Controls::FXMessageLast;

// Sends the message to every child control of Parent, in child order (each one, whatever the others answer).
void SendToChildControls(TWinControl* Parent, UINT Msg, WPARAM WParam, LPARAM LParam);

// Writes the colours GetTitleBarColors derives from Background and Foreground into the title bar.
void ApplyTitleBarColors(TTitleBar& TitleBar, TColor Background, TColor Foreground);

// Opacity of the smoke overlay at full strength, and the alpha a form with MicaEffect is drawn with.
inline constexpr uint8_t SmokeAlpha = 150;
inline constexpr uint8_t MicaAlphaValue = 251;
// FCornerPreference value that gives the window the rounded region of CornerPreferenceCustomized.
inline constexpr uint8_t CustomCornerPreference = 100;
// The minimum size FXForm gives itself when it has no size constraints.
inline constexpr int DefaultMinWidth = 500;
inline constexpr int DefaultMinHeight = 325;

// The window system calls of the forms that tests need to see; an empty member takes the system's function.
struct FXFormSystemCalls {
    std::function<HRESULT(HWND Window, DWORD Attribute, const void* Value, DWORD Size)> SetWindowAttribute;
};
void SetFormSystemCalls(FXFormSystemCalls Calls);

// The unit's start, after the theme manager's: lets the application's menus follow the system's dark mode on the
// Windows 10 builds that have the uxtheme export for it (the system-function table's export 135). Nothing is undone
// at the end: the library belongs to the table.
void InitializeForms();

using FXFormProcedure = TNotifyEvent;

// A platform form that follows the theme manager.
//
// Construction: the constructor sets the defaults (custom title bar wanted, MicaEffect on for a form without alpha
// blending, the smoke overlay, the corner settings); InitForm, the part that needs the finished form (the title-bar
// panel among the children, the first theme update), runs once from AfterConstruction (Application().CreateForm
// calls it) or, at the latest, when the form is first shown. Derived classes create their children in their
// constructor and extend InitForm (calling the inherited one).
//
// Theme: UpdateTheme reloads the window and title-bar colours (from CustomColors / CustomTitlebarColors when
// enabled, else from the theme manager), switches the system's dark title bar, fades between the old and the new
// colours when AllowThemeChangeAnimation is set and the form is visible, updates every owned component that follows
// the theme and fires OnThemeChange (AppTheme when the background changed, Redraw otherwise).
class FXCustomForm : public TForm, public IFXComponent, public IFXControl {
    PLATFORM_CLASS(FXCustomForm, TForm)
public:
    explicit FXCustomForm(TComponent* AOwner);
    ~FXCustomForm() override;

    // InitForm (once), then the platform's OnCreate.
    void AfterConstruction() override;

    // --- Published --------------------------------------------------------------------------------------
    // Alpha blending on with 251 (the previous alpha settings are restored when switched off).
    bool MicaEffect() const noexcept { return FMicaEffect; }
    void SetMicaEffect(bool Value);
    // Dims the window with a black overlay (fades in over 0.1 s, out over 0.3 s); while on the window cannot be
    // resized and the overlay keeps the focus.
    bool SmokeEffect() const noexcept { return FSmokeEffect; }
    void SetSmokeEffect(bool Value);
    // Used instead of the theme's colours while enabled (disabled after construction); setting copies them.
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    void SetCustomColors(const FXColorSets* Value);
    FXColorSets* CustomTitlebarColors() const noexcept { return FCustomTitlebarColors.get(); }
    void SetCustomTitlebarColors(const FXColorSets* Value);
    // Fade between the old and new colours on theme changes.
    bool AllowThemeChangeAnimation() const noexcept { return FAllowThemeChangeAnim; }
    void SetAllowThemeChangeAnimation(bool Value) noexcept { FAllowThemeChangeAnim = Value; }
    // The system backdrop: Mica and Acrylic make the window a sheet of glass with that backdrop.
    FXFormBackdropType Backdrop() const noexcept { return FBackdrop; }
    void SetBackdrop(FXFormBackdropType Value);
    // Corner size of the custom rounded region (used while CornerPreference is CustomCornerPreference).
    FXRoundEllipseSettings* CornerPreferenceCustomized() const noexcept { return FCornerPreferenceCustomized.get(); }
    void SetCornerPreferenceCustomized(const FXRoundEllipseSettings* Value);
    // LockWindowUpdate on the form's window.
    bool WindowUpdateLocked() const noexcept { return FWindowUpdateLock; }
    void SetWindowUpdateLocked(bool Value);
    // Aligned children may use the title bar's area.
    bool DisableTitlebarAlign() const noexcept { return FDisableTitlebarAlign; }
    void SetDisableTitlebarAlign(bool Value);
    // The normal window caption instead of the custom title bar.
    bool DisableCustomTitlebar() const noexcept { return FDisableCustomTitlebar; }
    void SetDisableCustomTitlebar(bool Value);
    // Leave the title bar's system buttons, colours and height as they are when the form takes it over.
    bool ManualCustomTitleBar() const noexcept { return FManualCustomTitleBar; }
    void SetManualCustomTitleBar(bool Value) noexcept { FManualCustomTitleBar = Value; }
    // Background: the theme's background colour; Content: its interior colour.
    FXBackgroundColor BackgroundColor() const noexcept { return FBackground; }
    void SetBackgroundColor(FXBackgroundColor Value);
    const FXFormProcedure& OnMove() const noexcept { return FOnMove; }
    void SetOnMove(FXFormProcedure Value) { FOnMove = std::move(Value); }
    const FXThemeChange& OnThemeChange() const noexcept { return FThemeChange; }
    void SetOnThemeChange(FXThemeChange Value) { FThemeChange = std::move(Value); }

    // --- Public ---------------------------------------------------------------------------------------------
    // 0 after creation; CustomCornerPreference gives the window the rounded region of CornerPreferenceCustomized
    // (kept on resizing), any other value removes a region this form set.
    uint8_t CornerPreference() const noexcept { return FCornerPreference; }
    void SetCornerPreference(uint8_t Value);
    // The platform's close query; an allowed close while MicaEffect is on switches alpha blending off.
    bool CloseQuery() override;
    // Sizeable or sizeable tool window.
    bool IsResizable() const noexcept;
    // The custom title bar's height while it is enabled, else 0.
    int GetTitlebarHeight() const;
    // The colours in use for the window and the title bar.
    const FXColorSet& DrawColors() const noexcept { return *FDrawColors; }
    const FXColorSet& DrawTitlebarColors() const noexcept { return *FDrawTitlebarColors; }
    // The panel shown in the title bar (not owned; null on systems without the custom title bar).
    TCustomTitleBarPanel* TitleBarPanel() const noexcept { return TTlCtrl; }
    bool TitlebarInitialized() const noexcept { return FTitlebarInitialized; }
    // The smoke overlay, a child window of this form.
    TForm* SmokeOverlay() const noexcept { return Smoke.get(); }

    // IFXControl
    bool IsContainer() const override { return true; }
    // The form's Color.
    TColor Background() const override;
    void Redraw() override { Invalidate(); }
    // IFXComponent
    void UpdateTheme(bool UpdateChildren) override;

protected:
    // Fires OnMove.
    virtual void DoMove();
    // Before a resize is handled, with the new client size.
    virtual void BeforeResize(WORD NewWidth, WORD NewHeight) {}
    // Whether a move (Position: the new client origin) is handled as a move: DoMove and FXMessageFormMoved.
    virtual bool CanMove(TPoint& Position) { return true; }
    // The part of the initialisation that needs the finished form; runs once.
    virtual void InitForm();

    void DoShow() override;
    // While the smoke is on, activating the form gives the focus to the overlay.
    void WMActivate(TMessage& Message) override;
    void CreateWnd() override;
    void AdjustClientRect(TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void WMMove(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMGetMinMaxInfo(TMessage& Message) override;
    void WMDwmColorizationColorChanged(TMessage& Message) override;

    // Applies the platform's title-bar enabling: enabled unless DisableCustomTitlebar (and only where the system
    // supports the custom title bar).
    void EnableCustomTitleBar(bool Enabled);
    // Visibility of the title-bar panel.
    void ShowTitleBarPanel(bool Visible);

    TRect FRestoredPosition{};
    TFormBorderStyle FRestoredBorder = TFormBorderStyle::bsSizeable;

private:
    void EnsureFormInitialized();
    void ApplyDarkTitleBar();
    void ApplyBackdrop();
    void ApplyCornerRegion();
    void PlaceSmokeOverlay();
    void UpdateChildComponents();
    void LoadDrawColors(FXColorSet& Draw, const FXColorSets& Custom, int BackgroundKind) const;
    bool LockDrawing();
    void UnlockDrawing(bool Locked);

    std::unique_ptr<FXColorSets> FCustomColors;          // owned
    std::unique_ptr<FXColorSets> FCustomTitlebarColors;  // owned
    std::unique_ptr<FXColorSet> FDrawColors;             // owned
    std::unique_ptr<FXColorSet> FDrawTitlebarColors;     // owned
    bool FWindowUpdateLock = false;
    bool FMicaEffect = false;
    bool FSmokeEffect = false;
    bool FAllowThemeChangeAnim = false;
    uint8_t FCornerPreference = 0;
    std::unique_ptr<FXRoundEllipseSettings> FCornerPreferenceCustomized;  // owned
    FXThemeChange FThemeChange;
    FXFormProcedure FOnMove;
    FXFormBackdropType FBackdrop = FXFormBackdropType::Automatic;
    bool FTitlebarInitialized = false;
    bool FEnableTitlebar = false;
    TCustomTitleBarPanel* TTlCtrl = nullptr;  // not owned
    bool FDisableTitlebarAlign = false;
    bool FDisableCustomTitlebar = false;
    bool FManualCustomTitleBar = false;
    FXBackgroundColor FBackground = FXBackgroundColor::Background;
    bool FPostTitlebarEnableTransparentValue = false;
    bool FPostMicaBlend = false;
    uint8_t FPostMicaBlendValue = 255;
    bool FFormInitialized = false;
    bool FFading = false;
    // Counts the theme updates: a fade that sees another update begin during its steps leaves the end to it.
    unsigned FThemeUpdates = 0;
    bool FRegionSet = false;
    std::unique_ptr<TForm> Smoke;  // owned; a child window of this form
};

// An application window: a minimum size of 500 x 325 unless it has size constraints, and full screen.
class FXForm : public FXCustomForm {
    PLATFORM_CLASS(FXForm, FXCustomForm)
public:
    explicit FXForm(TComponent* AOwner);

    // Give the form the default minimum size when all four size constraints are 0 (checked by InitForm).
    bool DefaultConstraints() const noexcept { return FDefaultConstraints; }
    void SetDefaultConstraints(bool Value) noexcept { FDefaultConstraints = Value; }
    // Covers the form's monitor without border and title bar; switching back restores bounds and border.
    bool FullScreen() const noexcept { return FFullScreen; }
    void SetFullScreen(bool Value);

protected:
    void InitForm() override;

private:
    bool FFullScreen = false;
    bool FDefaultConstraints = true;
};

// A dialog: centred on its parent form, moving the parent along when dragged, and dimming the parent (smoke)
// while it runs modally. Owned by a form, that form is its parent unless ParentForm says otherwise.
class FXDialogForm : public FXCustomForm {
    PLATFORM_CLASS(FXDialogForm, FXCustomForm)
public:
    explicit FXDialogForm(TComponent* AOwner);
    ~FXDialogForm() override;

    // Not owned; cleared when that form goes.
    TCustomForm* ParentForm() const noexcept { return FParentForm; }
    void SetParentForm(TCustomForm* Value);
    // Centre on the parent (or the screen without one) when shown, and keep the parent centred under the dialog.
    bool AutoCenter() const noexcept { return FAutoCenter; }
    void SetAutoCenter(bool Value) noexcept { FAutoCenter = Value; }
    // Smoke over a framework parent while modal.
    bool AutoSmoke() const noexcept { return FAutoSmoke; }
    void SetAutoSmoke(bool Value) noexcept { FAutoSmoke = Value; }
    // Moving the dialog moves the parent.
    bool AutoMoveParent() const noexcept { return FAutoMoveParent; }
    void SetAutoMoveParent(bool Value) noexcept { FAutoMoveParent = Value; }

    // The platform's modal run; with AutoSmoke the parent is dimmed for its whole length (also when it raises).
    TModalResult ShowModal() override;
    // Moves the dialog to the centre of ParentForm (nothing without one, or when it is there already).
    void CenterOnParent();

protected:
    bool CanResize(int& NewWidth, int& NewHeight) override;
    void CreateParams(TCreateParams& Params) override;
    bool CanMove(TPoint& Position) override;
    void InitForm() override;
    void DoShow() override;
    void CMVisibleChanged(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Visible, AutoMoveParent, AutoCenter, a parent, and the dialog is showing (FCanMoveParent).
    bool FollowsParent() const noexcept;
    // The parent is in its normal state at its normal position (not maximised, minimised or snapped).
    bool ParentCanFollow() const;

    bool FAutoCenter = true;
    bool FAutoSmoke = true;
    bool FAutoMoveParent = true;
    TCustomForm* FParentForm = nullptr;  // not owned
    bool FCanMoveParent = false;
};

}  // namespace Orvex::Forms
